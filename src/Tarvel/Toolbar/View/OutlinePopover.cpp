/*
 * Shows the page's headings in a popup whose visibility is driven by a flag in the presentation. A
 * change of that flag runs follow, which fills, places and shows the popup or hides it, while
 * changes to the outline, page or position run refresh, which refills it if it is open. Choosing a
 * row makes the navigation jump and clears the flag, and hideEvent clears it when the popup closes
 * in some other way. The owner has to call follow with a button first, since without an anchor the
 * popup stays hidden.
 */
#include "Tarvel/Toolbar/View/OutlinePopover.h"

#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace Tarvel {

namespace {

// Each heading row carries its own target under these roles, so jumpTo needs no second look at the
// outline.
constexpr int slugRole = Qt::UserRole;
constexpr int offsetRole = Qt::UserRole + 1;

} // namespace

OutlinePopover::OutlinePopover(WindowNavigation *navigation, WindowPresentation *presentation, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_navigation(navigation)
    , m_presentation(presentation)
{
    setObjectName(QStringLiteral("outlinePopover"));
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(width, height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("outlineList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAccessibleName(tr("Outline"));
    layout->addWidget(m_list);
    // Activation covers the keyboard, and the click below makes one click enough where the
    // platform activates on a double click.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { jumpTo(m_list->row(item)); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { jumpTo(m_list->row(item)); });
    for (auto signal : {&WindowPresentation::outlineChanged, &WindowPresentation::outlinePageChanged,
                        &WindowPresentation::currentSourceOffsetChanged})
        connect(presentation, signal, this, &OutlinePopover::refresh);
    connect(navigation, &WindowNavigation::selectionChanged, this, &OutlinePopover::refresh);
    // Reuses the last button. The QPointer turns null when that button is deleted, and follow then
    // hides the popup until it is given a new one.
    connect(presentation, &WindowPresentation::isOutlinePopoverShownChanged, this, [this] { follow(m_anchor); });
}

void OutlinePopover::refresh()
{
    m_list->clear();
    // Hidden, it holds no rows (a long page has thousands): they are made when it opens.
    if (!m_presentation || !m_navigation || !isVisible())
        return;
    fill();
}

// Appends to the list, so callers clear it first. Row numbers equal entry indexes, which
// setCurrentRow relies on at the end.
void OutlinePopover::fill()
{
    PageOutline outline;
    outline.entries = m_presentation->outlineForPage(m_navigation->selection());
    for (qsizetype index = 0; index < outline.entries.size(); ++index) {
        const PageOutline::Entry &entry = outline.entries[index];
        auto *item = new QListWidgetItem(entry.text.isEmpty() ? tr("Untitled") : entry.text, m_list);
        item->setData(slugRole, entry.slug);
        item->setData(offsetRole, entry.byteOffset);
        // Indented by the heading's level below the page's top level.
        QFont font = item->font();
        if (outline.relativeLevel(index) == 0)
            font.setBold(true);
        item->setFont(font);
        // Two spaces per level: a heading two levels below the top gets four.
        item->setText(QString(int(2 * outline.relativeLevel(index)), u' ') + item->text());
    }
    if (outline.entries.isEmpty()) {
        auto *none = new QListWidgetItem(tr("No Headings"), m_list);
        // Without flags the row cannot be chosen, and jumpTo turns it away because it is not
        // enabled; it carries no slug or offset.
        none->setFlags(Qt::NoItemFlags);
        return;
    }
    if (const std::optional<qint64> offset = m_presentation->currentSourceOffset())
        if (const std::optional<qsizetype> current = outline.entryIndex(*offset))
            m_list->setCurrentRow(int(*current));
}

void OutlinePopover::follow(QWidget *anchor)
{
    m_anchor = anchor;
    // The button may not be laid out yet when the toolbar has just been rebuilt.
    const bool shown = m_presentation && m_presentation->isOutlinePopoverShown() && anchor && parentWidget()
        && parentWidget()->isVisible();
    if (!shown) {
        // Hiding runs hideEvent, which clears the flag. A popup that is not yet open skips this,
        // so the flag survives until a button arrives.
        if (isVisible())
            hide();
        return;
    }
    if (isVisible())
        return;
    // Calls fill directly, because refresh adds no rows until the popup is visible.
    m_list->clear();
    if (m_presentation && m_navigation)
        fill();
    // Centred below the button, kept on its screen.
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2 - width / 2, anchor->height()));
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // Here `width` is the class constant 280. With a room from 0 to 1919 the left edge may
        // reach 1639. The inner max keeps the upper bound from falling below the lower one on a
        // narrow screen, which std::clamp requires.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width)));
    }
    move(at);
    show();
    m_list->setFocus(Qt::PopupFocusReason);
}

void OutlinePopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // A click outside, Esc or a jump: the presentation learns that the popup is gone.
    if (m_presentation)
        m_presentation->setOutlinePopoverShown(false);
}

void OutlinePopover::jumpTo(int row)
{
    QListWidgetItem *item = m_list->item(row);
    if (!item || !(item->flags() & Qt::ItemIsEnabled) || !m_navigation || !m_presentation)
        return;
    // The item must not be used after the jump: a change of selection or offset runs refresh,
    // which deletes the rows.
    m_navigation->jump(item->data(slugRole).toString(), item->data(offsetRole).toLongLong(),
                       m_presentation->topSourceOffset, false);
    m_presentation->setOutlinePopoverShown(false);
}

} // namespace Tarvel
