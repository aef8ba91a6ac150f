/*
 * Presents the page text view to assistive technology as an editable text whose children are its
 * headings, then its task checkboxes, then the widgets hosted in the page. A factory hands Qt an
 * accessible object for the view. Queries about children first compare the page's current items
 * with the cached ones and rebuild the item objects when they differ. Positions are document
 * offsets that are turned into screen rectangles on request, and pressing a checkbox runs back
 * into the view's hook or its toggle command.
 */
#include "Preview/View/PageAccessibility.h"

#include "Preview/PageText/PageAccessibleItems.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <memory>
#include <variant>

namespace Tarvel {

namespace {

namespace Items = PageAccessibleItems;
using Item = std::variant<Items::Heading, Items::Task>;

// Joins the caret rectangles at both ends of the range. They are in viewport coordinates, so the
// viewport does the mapping to the screen. The character count includes the final paragraph
// separator, so the last valid position is one less: "abc" counts 4 and allows 0 to 3. Offsets
// outside that range are clamped.
QRect screenRect(PageTextView *view, qsizetype start, qsizetype end)
{
    QTextCursor from(view->document());
    const int last = view->document()->characterCount() - 1;
    from.setPosition(int(std::clamp<qsizetype>(start, 0, last)));
    QTextCursor to(view->document());
    to.setPosition(int(std::clamp<qsizetype>(end, 0, last)));
    QRect rect = view->cursorRect(from).united(view->cursorRect(to));
    return QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

// Runs the toggle of a task as a click on its checkbox does, or, without a handler
// for that, the page's own toggle command at the task.
bool toggle(PageTextView *view, const Items::Task &task)
{
    if (!view || !task.index)
        return false;
    const std::optional<PageText> &page = view->cycle().pageText();
    // The task is a copy taken when the items were last listed, so its index is checked against
    // the page as it is now. With three tasks listed, index 3 is refused.
    if (!page || *task.index < 0 || *task.index >= page->tasks.size())
        return false;
    // The handler is asked before the read-only test, so a read-only page with a handler can still
    // toggle its tasks.
    if (view->hooks().onToggleTask) {
        view->hooks().onToggleTask(page->tasks.at(*task.index));
        return true;
    }
    if (view->isReadOnly())
        return false;
    // The caret at the end of the task's line, where the command reads its item.
    const auto [lineStart, lineEnd] = view->cycle().text().paragraphRange(task.start);
    const QString &string = view->cycle().text().string();
    // When the range takes in the line break, its end is already the start of the next line. In
    // "ab\ncd" the first line runs from 0 to 3, and stepping back over the break puts the caret at
    // 2, still on "ab". The test against lineStart keeps the caret from leaving the line
    // backwards.
    qsizetype caret = lineEnd;
    if (caret > lineStart && caret <= string.size() && string.at(caret - 1) == u'\n')
        --caret;
    // This moves the user's own caret and drops any selection; it has to be set on the view before
    // the command runs.
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(int(std::clamp<qsizetype>(caret, 0, view->document()->characterCount() - 1)));
    view->setTextCursor(cursor);
    return view->performCommand("toggleTask");
}

// A heading or a task checkbox of the page; it lives as long as the page lists it.
class PageItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The item is a snapshot: name, state and rectangle come from this copy. A changed page gets
    // new objects rather than updates to this one.
    PageItemAccessible(PageTextView *view, Item item) : m_view(view), m_item(std::move(item)) {}

    bool isValid() const override { return m_view; }
    // No QObject stands behind an item, so Qt can't tie its lifetime to one; PageTextAccessible
    // registers it and deletes it by id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override
    {
        return std::holds_alternative<Items::Heading>(m_item) ? QAccessible::Heading : QAccessible::CheckBox;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invalid = !m_view;
        if (const auto *task = std::get_if<Items::Task>(&m_item)) {
            state.checkable = true;
            state.checked = task->checked;
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (const auto *heading = std::get_if<Items::Heading>(&m_item)) {
            // The level is filled in first and the text last, so a "%1" typed in a heading stays
            // as it is. A level 2 heading "Setup" gives "Heading level 2, Setup".
            if (kind == QAccessible::Name)
                return QCoreApplication::translate("Tarvel::PageAccessibility", "Heading level %1, %2")
                    .arg(heading->level)
                    .arg(heading->text);
            return {};
        }
        const auto &task = std::get<Items::Task>(m_item);
        if (kind == QAccessible::Name)
            return task.label;
        if (kind == QAccessible::Value)
            return task.checked ? QStringLiteral("1") : QStringLiteral("0");
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_view)
            return {};
        const auto [start, length] = std::visit([](const auto &i) { return std::pair(i.start, i.length); }, m_item);
        return screenRect(m_view, start, start + length);
    }
    // Only tasks offer actions. doAction relies on this, because its std::get would throw for a
    // heading.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface && std::holds_alternative<Items::Task>(m_item))
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // Both names lead to the same toggle, so pressing and toggling a checkbox have one effect.
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() || name == toggleAction())
            toggle(m_view, std::get<Items::Task>(m_item));
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    const Item &item() const { return m_item; }

private:
    // Becomes null when the view is destroyed, which the methods here test before using it.
    QPointer<PageTextView> m_view;
    Item m_item;
};

// The page text view: its text, with its headings and task checkboxes as children,
// worked out from the page text each time they are asked for.
class PageTextAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    // The ids are held through a shared pointer so that the handler for the view's destruction can
    // own the list without capturing this object, which may already be gone when the signal
    // arrives.
    explicit PageTextAccessible(PageTextView *view)
        : QAccessibleWidget(view, QAccessible::EditableText), m_ids(std::make_shared<QList<QAccessible::Id>>())
    {
        // The items go with the view.
        QObject::connect(view, &QObject::destroyed, [ids = m_ids] {
            for (QAccessible::Id id : std::as_const(*ids))
                QAccessible::deleteAccessibleInterface(id);
            ids->clear();
        });
    }

    PageTextView *view() const { return static_cast<PageTextView *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !view()->isReadOnly();
        state.readOnly = view()->isReadOnly();
        state.multiLine = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return view()->document()->toPlainText();
        return QAccessibleWidget::text(kind);
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override
    {
        refresh();
        // With two headings, one task and one visible table this is 4: the items take indexes 0 to
        // 2 and the table takes 3. child() and indexOfChild() use the same order and must stay in
        // step with it.
        return int(m_ids->size() + hosted().size());
    }
    QAccessibleInterface *child(int index) const override
    {
        refresh();
        if (index < 0)
            return nullptr;
        // The pointer returned for an item is good only until a later refresh finds a different
        // list and deletes it.
        if (index < m_ids->size())
            return QAccessible::accessibleInterface(m_ids->at(index));
        // value() gives null past the end, so an index that is too large needs no test of its own.
        return hosted().value(index - m_ids->size());
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The refresh may delete the very item being asked about. The pointer is therefore only
        // compared, never followed, and a deleted item normally ends as -1.
        refresh();
        for (qsizetype i = 0; i < m_ids->size(); ++i)
            if (QAccessible::accessibleInterface(m_ids->at(i)) == child)
                return int(i);
        const qsizetype found = hosted().indexOf(const_cast<QAccessibleInterface *>(child));
        return found < 0 ? -1 : int(m_ids->size() + found);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        refresh();
        // The open cell editor lies over its table, so it is asked first.
        for (QAccessibleInterface *widget : hosted())
            if (widget->rect().contains(x, y))
                return widget;
        // Screen coordinates are compared with the items' screen rectangles; a point on ordinary
        // text matches none and yields null.
        for (QAccessible::Id id : std::as_const(*m_ids))
            if (QAccessibleInterface *item = QAccessible::accessibleInterface(id); item && item->rect().contains(x, y))
                return item;
        return nullptr;
    }

    // The text.
    void selection(int index, int *start, int *end) const override
    {
        const QTextCursor cursor = view()->textCursor();
        *start = *end = 0;
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // A text cursor has a single selection, so the index is ignored here and in setSelection.
    void removeSelection(int) override
    {
        QTextCursor cursor = view()->textCursor();
        cursor.clearSelection();
        view()->setTextCursor(cursor);
    }
    void setSelection(int, int start, int end) override
    {
        // The anchor goes to start and the caret to end, so a start beyond end selects backwards.
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(clamped(start));
        cursor.setPosition(clamped(end), QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = view()->textCursor();
        cursor.setPosition(clamped(position));
        view()->setTextCursor(cursor);
    }
    QString text(int start, int end) const override
    {
        const QString all = view()->document()->toPlainText();
        // start is clamped first because it is the lower bound for end. In "abc", 2 to 10 gives
        // "c", and a reversed range such as 2 to 1 gives an empty string.
        start = std::clamp(start, 0, int(all.size()));
        end = std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    // Leaves out the document's final paragraph separator, so the count is also the last caret
    // position.
    int characterCount() const override { return view()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override { return screenRect(view(), offset, offset + 1); }
    int offsetAtPoint(const QPoint &point) const override
    {
        return view()->cursorForPosition(view()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int) override
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(clamped(start));
        const QRect rect = view()->cursorRect(cursor);
        QScrollBar *bar = view()->verticalScrollBar();
        // Scrolls only when the line is not fully in view, and then puts its top a third of the
        // way down. In a viewport 600 high, a line at 900 moves the bar by 700 and ends up at 200.
        if (rect.top() < 0 || rect.bottom() > view()->viewport()->height())
            bar->setValue(bar->value() + rect.top() - view()->viewport()->height() / 3);
    }
    // Reports the whole text as one run without attributes. The end never lies before the offset
    // asked for: offset 5 in a text of 3 characters gives 0 to 5.
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = 0;
        *end = std::max(offset, characterCount());
        return {};
    }

private:
    int clamped(int position) const { return std::clamp(position, 0, characterCount()); }

    // The views the page hosts in its text: the open cell editor, then the tables
    // shown; none in a cell editor.
    QList<QAccessibleInterface *> hosted() const
    {
        QList<QAccessibleInterface *> widgets;
        PageTextView *page = view();
        // The cell editor is a PageTextView too and gets this same accessible class; returning
        // here ends the nesting.
        if (page->cellController())
            return widgets;
        if (PageTextView *editor = page->tableController().cellEditor(); editor && editor->isVisibleTo(page))
            widgets.append(QAccessible::queryAccessibleInterface(editor));
        // Only direct children of the viewport count, so a table view nested inside another widget
        // is not listed as a child of the page.
        for (TableAttachmentView *table :
             page->viewport()->findChildren<TableAttachmentView *>(QString(), Qt::FindDirectChildrenOnly))
            if (table->isVisibleTo(page))
                if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(table))
                    widgets.append(accessible);
        return widgets;
    }

    // The page's items now; the interfaces of an unchanged list are kept.
    void refresh() const
    {
        const AttributedText &text = view()->cycle().text();
        QList<Item> items;
        for (const Items::Heading &heading : Items::headings(text))
            items.append(heading);
        for (const Items::Task &task : Items::tasks(text))
            items.append(task);
        // The size test catches ids that were cleared while m_items kept its content. Otherwise an
        // equal list returns early, so the ids and pointers clients hold stay valid between
        // queries.
        if (items == m_items && m_ids->size() == items.size())
            return;
        // One changed item replaces them all. The old interfaces are deleted before their ids are
        // dropped, since nothing else here could find them afterwards.
        for (QAccessible::Id id : std::as_const(*m_ids))
            QAccessible::deleteAccessibleInterface(id);
        m_ids->clear();
        for (const Item &item : items)
            m_ids->append(QAccessible::registerAccessibleInterface(new PageItemAccessible(view(), item)));
        m_items = items;
    }

    // Mutable because the const queries refresh it. The id list needs no such mark: a const
    // shared_ptr still gives access to a list that can be changed.
    mutable QList<Item> m_items;
    std::shared_ptr<QList<QAccessible::Id>> m_ids;
};

// Qt offers class names to its factories; null for any other class leaves the object to the
// remaining ones.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Tarvel::PageTextView"))
        if (auto *view = qobject_cast<PageTextView *>(object))
            return new PageTextAccessible(view);
    return nullptr;
}

} // namespace

void PageAccessibility::install()
{
    // The static initialiser runs once, so repeated calls don't install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace Tarvel
