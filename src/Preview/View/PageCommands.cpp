/*
 * Runs the editing commands of a page view and draws what follows its selection, its callouts and
 * the files dragged over it. A command goes through run, which copies the view's selection into
 * the edit cycle, gathers the page as a PageCommandInput and gives the resulting outcome to the
 * view's perform. Changes of caret, selection and text come back as signals that report the
 * editing context, move the format bar and repaint the tint. A drag keeps an order: dragEnter
 * measures the blocks, dragMove and drop rely on them, and dragLeave or drop discards them.
 */
#include "Preview/View/PageCommands.h"
#include "Preview/View/PageMixedSelection.h"
#include "Preview/View/PageLayout.h"

#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/QuoteCommands.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/Diagrams/DiagramActions.h"
#include "Preview/View/Diagrams/DiagramAttachmentView.h"
#include "Preview/View/PageFormatBar.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/SpellChecking.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRailsView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace Tarvel {

namespace A = PageAttribute;
using PageEditing::CharacterRange;

namespace {

// One row of the fallback table. The title is the untranslated text: QT_TRANSLATE_NOOP only marks
// it for the translation tools, and PageCommands::title translates it each time it is asked for.
// An empty shortcut means that the command has no key of its own here.
struct CommandDefault
{
    PageCommand command;
    const char *title;
    QKeySequence shortcut;
};

// The desktop's shortcuts of the window's command catalog, for a view without one.
const QList<CommandDefault> &commandDefaults()
{
    // commandDefault reads this list by the command's number, so the rows have to stand in the
    // order of the PageCommand values, with none left out. A value added to the enum alone would
    // shift the title and the shortcut of each command after it.
    static const QList<CommandDefault> defaults{
        {PageCommand::paragraph, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Paragraph"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0)},
        {PageCommand::heading1, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Heading 1"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1)},
        {PageCommand::heading2, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Heading 2"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_2)},
        {PageCommand::heading3, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Heading 3"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_3)},
        {PageCommand::heading4, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Heading 4"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_4)},
        {PageCommand::bold, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Bold"), QKeySequence(Qt::CTRL | Qt::Key_B)},
        {PageCommand::italic, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Italic"), QKeySequence(Qt::CTRL | Qt::Key_I)},
        {PageCommand::strikethrough, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Strikethrough"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X)},
        {PageCommand::code, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Code"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {PageCommand::bulletedList, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Bulleted List"), {}},
        {PageCommand::numberedList, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Numbered List"), {}},
        {PageCommand::taskList, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Task List"), {}},
        {PageCommand::toggleTask, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Toggle Task"), QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {PageCommand::quote, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Quote"), {}},
        {PageCommand::noteCallout, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Note"), {}},
        {PageCommand::tipCallout, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Tip"), {}},
        {PageCommand::importantCallout, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Important"), {}},
        {PageCommand::warningCallout, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Warning"), {}},
        {PageCommand::cautionCallout, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Caution"), {}},
        {PageCommand::insertQuote, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Quote"), {}},
        {PageCommand::divider, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Divider"), {}},
        {PageCommand::footnote, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Insert Footnote"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_N)},
        {PageCommand::link, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Link…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)},
        {PageCommand::moveBlockUp, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Move Block Up"), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Up)},
        {PageCommand::moveBlockDown, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Move Block Down"), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Down)},
        {PageCommand::moveSectionUp, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Move Section Up"), {}},
        {PageCommand::moveSectionDown, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Move Section Down"), {}},
        {PageCommand::codeBlock, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Code Block"), {}},
        {PageCommand::insertCodeBlock, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Code Block"), {}},
        {PageCommand::mermaidDiagram, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Mermaid Diagram"), {}},
        {PageCommand::plantumlDiagram, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "PlantUML Diagram"), {}},
        {PageCommand::graphvizDiagram, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Graphviz Diagram"), {}},
        {PageCommand::vegaLiteChart, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Vega-Lite Chart"), {}},
        {PageCommand::vegaChart, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Vega Chart"), {}},
        {PageCommand::wavedromDiagram, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "WaveDrom Timing Diagram"), {}},
        {PageCommand::nomnomlDiagram, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "nomnoml Diagram"), {}},
        {PageCommand::pikchrDiagram, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Pikchr Diagram"), {}},
        {PageCommand::svgbobDiagram, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Svgbob Diagram"), {}},
        {PageCommand::d2Diagram, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "D2 Diagram"), {}},
        {PageCommand::formula, QT_TRANSLATE_NOOP("Tarvel::PageCommands", "Formula"), {}},
    };
    return defaults;
}

const CommandDefault &commandDefault(PageCommand command)
{
    // The number has to lie inside the table: QList::at checks that only with an assertion, in
    // debug builds.
    return commandDefaults().at(int(command));
}

bool isMoveCommand(PageCommand command)
{
    return command == PageCommand::moveBlockUp || command == PageCommand::moveBlockDown
        || command == PageCommand::moveSectionUp || command == PageCommand::moveSectionDown;
}

bool isDiagramCommand(PageCommand command)
{
    // A range test over the enum, with both ends included. A command of another kind declared
    // between mermaidDiagram and formula would count as a diagram, and run would then ask for its
    // source to be opened.
    return int(command) >= int(PageCommand::mermaidDiagram) && int(command) <= int(PageCommand::formula);
}

// Sends a key to the view as the keyboard would, so that menu items take the view's
// own road for it (cut, copy and paste).
void sendKey(QWidget *view, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The event is sent, not posted, so the view has handled it when this function returns. That
    // is why the event can live on the stack, and why a selection set just before the call is the
    // one the key acts on.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view, &press);
}

// The message a table item of the cell editor's menu sends.
QByteArray tableMessage(PageMenuItem item)
{
    // The names are those that PageTextView::performCommand and TableController::commandNamed
    // take, and they differ from the enum's in places: duplicateRow becomes duplicateTableRow. An
    // empty result marks an item that is no table command, for which makeContextMenu adds no
    // action.
    switch (item) {
    case PageMenuItem::insertRowAbove: return "insertRowAbove";
    case PageMenuItem::insertRowBelow: return "insertRowBelow";
    case PageMenuItem::insertColumnLeft: return "insertColumnLeft";
    case PageMenuItem::insertColumnRight: return "insertColumnRight";
    case PageMenuItem::duplicateRow: return "duplicateTableRow";
    case PageMenuItem::clearContents: return "clearTableRow";
    case PageMenuItem::deleteRow: return "deleteTableRow";
    case PageMenuItem::deleteColumn: return "deleteTableColumn";
    case PageMenuItem::deleteTable: return "deleteTable";
    case PageMenuItem::selectRow: return "selectTableRow";
    case PageMenuItem::selectColumn: return "selectTableColumn";
    case PageMenuItem::sortAscending: return "sortTableAscending";
    case PageMenuItem::copyAsSpreadsheetData: return "copyAsSpreadsheetData";
    default: return {};
    }
}

QString menuTitle(PageMenuItem item)
{
    using Item = PageMenuItem;
    // There is no default case, so that a compiler which checks switches over enums can point out
    // an item added without a title.
    switch (item) {
    case Item::separator: return {};
    case Item::code: return PageCommands::tr("Code");
    case Item::insertFootnote: return PageCommands::tr("Insert Footnote");
    case Item::cut: return PageCommands::tr("Cut");
    case Item::copy: return PageCommands::tr("Copy");
    case Item::paste: return PageCommands::tr("Paste");
    case Item::selectAll: return PageCommands::tr("Select All");
    case Item::insertRowAbove: return PageCommands::tr("Insert Row Above");
    case Item::insertRowBelow: return PageCommands::tr("Insert Row Below");
    case Item::insertColumnLeft: return PageCommands::tr("Insert Column Left");
    case Item::insertColumnRight: return PageCommands::tr("Insert Column Right");
    case Item::duplicateRow: return PageCommands::tr("Duplicate Row");
    case Item::clearContents: return PageCommands::tr("Clear Contents");
    case Item::deleteRow: return PageCommands::tr("Delete Row");
    case Item::deleteColumn: return PageCommands::tr("Delete Column");
    case Item::deleteTable: return PageCommands::tr("Delete Table");
    case Item::selectRow: return PageCommands::tr("Select Row");
    case Item::selectColumn: return PageCommands::tr("Select Column");
    case Item::sortAscending: return PageCommands::tr("Sort A→Z");
    case Item::copyAsSpreadsheetData: return PageCommands::tr("Copy as Spreadsheet Data");
    case Item::editSource: return PageCommands::tr("Edit Source");
    case Item::copySource: return PageCommands::tr("Copy Source");
    case Item::copyImage: return PageCommands::tr("Copy Image");
    case Item::openDiagram: return PageCommands::tr("Open Diagram");
    case Item::openFile: return PageCommands::tr("Open");
    case Item::showInFolder: return PageCommands::tr("Show in Folder");
    case Item::copyFile: return PageCommands::tr("Copy");
    case Item::removeFromPage: return PageCommands::tr("Remove from Page");
    }
    return {};
}

QString calloutDescription(MarkdownBlock::AlertType type)
{
    using T = MarkdownBlock::AlertType;
    switch (type) {
    case T::note: return PageCommands::tr("Neutral information · Confluence “Info”");
    case T::tip: return PageCommands::tr("Optional advice");
    case T::important: return PageCommands::tr("Must-know information · Confluence “Note”");
    case T::warning: return PageCommands::tr("Risk of a problem");
    case T::caution: return PageCommands::tr("Risk of harm or data loss · Confluence “Error”");
    }
    return {};
}

QString calloutName(MarkdownBlock::AlertType type)
{
    using T = MarkdownBlock::AlertType;
    switch (type) {
    case T::note: return PageCommands::tr("Note");
    case T::tip: return PageCommands::tr("Tip");
    case T::important: return PageCommands::tr("Important");
    case T::warning: return PageCommands::tr("Warning");
    case T::caution: return PageCommands::tr("Caution");
    }
    return {};
}

} // namespace

PageCommands::PageCommands(PageTextView *view) : QObject(view), m_view(view)
{
    // The text edit's own selection is drawn clear: the tint, which leaves attachments
    // out, stands in for it.
    clearNativeSelection();
    view->installEventFilter(this);
    // The spelling gets functions instead of values: it asks the cycle for the text it holds at
    // that moment, and asks the view each time whether the marks may show.
    m_spelling = new PageSpelling(view->document(), [view]() -> const AttributedText & { return view->cycle().text(); },
                                  this, [view] { return !view->isReadOnly(); });
    connect(view, &QTextEdit::cursorPositionChanged, this, &PageCommands::reportEditingContext);
    connect(view, &QTextEdit::selectionChanged, this, [this] {
        reportEditingContext();
        paintSelectionTint();
    });
    connect(view, &PageTextView::textShown, this, [this] {
        // The first text shown with that source closed selects its diagram, if any.
        if (m_diagramToSelect && !m_view->cycle().style().openDiagrams.contains(*m_diagramToSelect)) {
            // handleKey sets m_diagramToSelect when Escape closes a diagram's source. The drawn
            // diagram can be selected only once a text without that open source is shown, so texts
            // shown before then leave the value waiting.
            DiagramActions::selectDiagram(*m_view, *m_diagramToSelect);
            m_diagramToSelect.reset();
        }
        reportEditingContext();
        paintSelectionTint();
        scheduleCalloutButtons();
    });
    // A button's place depends on the layout, the scroll position and the text, so a change of any
    // of them asks for a new placement. scheduleCalloutButtons folds these requests into one pass.
    connect(view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PageCommands::scheduleCalloutButtons);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &PageCommands::scheduleCalloutButtons);
    // The format bar follows its selection as the page scrolls.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Without a bar there is nothing to move, and working out the editing context at each
        // scroll step would be wasted.
        if (m_formatBar)
            reportEditingContext();
    });
    connect(view->document(), &QTextDocument::contentsChanged, this, &PageCommands::scheduleCalloutButtons);
}

void PageCommands::clearNativeSelection()
{
    // The colours are taken from the application's palette, because the view's own highlight is
    // cleared below. After a change of theme this method runs again, and the view's palette would
    // then have no highlight colour left to read.
    m_tint = QApplication::palette(m_view);
    QPalette clear = m_view->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // No brush at all: Qt fills a selected inline object with the highlight's
        // colour at half opacity, which would grey a transparent black over media.
        clear.setBrush(group, QPalette::Highlight, QBrush(Qt::NoBrush));
        // Qt draws selected text in this colour, and no highlight lies behind it any more. With
        // the usual highlighted-text colour, often white, the text could vanish against the page
        // wherever the tint does not cover it.
        clear.setColor(group, QPalette::HighlightedText, m_tint.color(group, QPalette::Text));
    }
    m_view->setPalette(clear);
}

bool PageCommands::eventFilter(QObject *watched, QEvent *event)
{
    // A new application palette (a change of theme) brings new selection colours.
    if (watched == m_view && event->type() == QEvent::ApplicationPaletteChange) {
        // clearNativeSelection refreshes m_tint, which paintSelectionTint reads, so the order
        // matters. Its setPalette sends a PaletteChange and not the ApplicationPaletteChange
        // tested here, so the filter does not set itself off again.
        clearNativeSelection();
        paintSelectionTint();
    }
    // Spelling marks show only where the page can be edited.
    if (watched == m_view && event->type() == QEvent::ReadOnlyChange)
        m_spelling->marksShownChanged();
    // The filter only watches: QObject's version returns false, and the view still gets each event
    // itself.
    return QObject::eventFilter(watched, event);
}

void PageCommands::scheduleCalloutButtons()
{
    // One edit can bring textShown, contentsChanged and documentSizeChanged together. The first
    // starts a zero timer and the others return here, so the placement runs once, from the event
    // loop, after the signals that asked for it.
    if (m_calloutButtonsScheduled)
        return;
    m_calloutButtonsScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the pass, so that a change of layout which the pass itself
        // causes can ask for another one.
        m_calloutButtonsScheduled = false;
        placeCalloutButtons();
    });
}

namespace {

// The characters of the laid-out blocks that reach into [top, bottom) of the
// document, found by halving over block numbers: block tops rise with the numbers,
// and no block past those laid out is asked for its place. Only blocks within a
// viewport's height of [top, bottom) are asked, which lays them out: their places are
// those of the layout's advances but for the lines' rounding.
std::pair<qsizetype, qsizetype> laidOutCharactersBetween(const QTextDocument &document, double top, double bottom)
{
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    const auto *pageLayout = qobject_cast<const PageLayout *>(layout);
    const int laidOut = pageLayout ? std::min(pageLayout->laidOutBlocks(), document.blockCount()) : document.blockCount();
    if (laidOut <= 0)
        return {0, 0};
    const double margin = bottom - top;
    // The layout's own estimate narrows the search first. With top 2000 and bottom 2600 the margin
    // is 600, so the search covers the blocks from the one at 1400 to the one at 3200. A negative
    // block number becomes 0, and without a PageLayout all blocks are searched.
    const int nearFirst = pageLayout ? std::max(pageLayout->laidOutBlockAt(top - margin), 0) : 0;
    const int nearEnd = pageLayout ? std::min(pageLayout->laidOutBlockAt(bottom + margin) + 1, laidOut) : laidOut;
    const auto firstBlockWhere = [&](const auto &past) {
        // Gives the first block number for which past holds, or nearEnd when there is none. past
        // has to be false up to some block and true from there on. With blocks 4 to 7 and past
        // true from 6, the middles tried are 6 and 5, and the result is 6.
        int low = nearFirst;
        int high = nearEnd;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (past(layout->blockBoundingRect(document.findBlockByNumber(middle))))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    // A block whose bottom only touches top still counts, while one whose top is at bottom does
    // not. When no block lies between them, first is not below end and the range is empty.
    const int first = firstBlockWhere([top](const QRectF &rect) { return rect.bottom() >= top; });
    const int end = firstBlockWhere([bottom](const QRectF &rect) { return rect.top() >= bottom; });
    if (first >= end)
        return {0, 0};
    // length() counts the block's separator, so the range ends where the next block begins: a last
    // block at position 40 with 9 letters has a length of 10 and gives 50.
    const QTextBlock last = document.findBlockByNumber(end - 1);
    return {document.findBlockByNumber(first).position(), last.position() + last.length()};
}

} // namespace

void PageCommands::placeCalloutButtons()
{
    const AttributedText &text = m_view->cycle().text();
    QSet<const AttributeObject *> present;
    const QPoint scroll(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
    // Only the callouts in the viewport have their button: every scroll moves every
    // child of the viewport, so buttons of a whole page would make each one slow.
    const auto [from, to] = laidOutCharactersBetween(*m_view->document(), scroll.y(),
                                                     scroll.y() + m_view->viewport()->height());
    const auto spans = text.spans(A::calloutTitle);
    // The spans come in text order, so halving can find the first that ends after from. One that
    // ends exactly at from lies above the viewport and is passed over.
    auto span = std::lower_bound(spans.begin(), spans.end(), from,
                                 [](const auto &run, qsizetype at) { return run.end <= at; });
    for (; span != spans.end() && span->start < to; ++span) {
        const auto title = text.object<CalloutTitle>(A::calloutTitle, span->start);
        // A title met again in a later span is skipped, so that each title has one button, placed
        // by its first span in the viewport.
        if (!title || present.contains(title.get()))
            continue;
        const QTextBlock block = m_view->document()->findBlock(int(span->start));
        const QTextLayout *lines = PageLayout::ownLines(block);
        // Without a line there is nothing to stand beside. The title is not added to present, so a
        // button it already had is removed by the loop at the end.
        if (!lines || lines->lineCount() == 0)
            continue;
        present.insert(title.get());
        CalloutButton &entry = m_calloutButtons[title.get()];
        if (!entry.button) {
            auto *button = new QToolButton(m_view->viewport());
            button->setObjectName(QStringLiteral("calloutTypeButton"));
            button->setFocusPolicy(Qt::NoFocus);
            button->setAutoRaise(true);
            button->setToolTip(tr("Callout type"));
            button->setAccessibleName(tr("Callout type"));
            button->setAccessibleDescription(calloutName(title->type));
            button->setText(calloutName(title->type) + QStringLiteral(" ▾"));
            QFont font = button->font();
            font.setPointSizeF(font.pointSizeF() * 0.85);
            button->setFont(font);
            QPointer<PageCommands> self(this);
            // The click handler holds the title weakly, so that it does not itself keep alive a
            // title the text has dropped. It holds no position either, since edits above the
            // callout move it: the click searches the current text for the same object.
            const std::weak_ptr<const AttributeObject> weak = title;
            connect(button, &QToolButton::clicked, this, [self, weak, button] {
                const auto held = weak.lock();
                if (!self || !held)
                    return;
                // The title's first character where the text holds it now.
                const AttributedText &now = self->m_view->cycle().text();
                for (const auto &at : now.spans(A::calloutTitle)) {
                    if (now.object<CalloutTitle>(A::calloutTitle, at.start).get() == held.get()) {
                        if (QMenu *menu = self->makeCalloutMenu(at.start, self->m_view))
                            menu->popup(button->mapToGlobal(QPoint(0, button->height() + 4)));
                        return;
                    }
                }
            });
            entry = {title, button};
        }
        const QTextLine line = lines->lineAt(0);
        const QPointF origin = m_view->document()->documentLayout()->blockBoundingRect(block).topLeft();
        const QSize size = entry.button->sizeHint();
        const QPointF topLeft(origin.x() + line.x() + line.naturalTextWidth() + 8,
                              origin.y() + line.y() + (line.height() - size.height()) / 2);
        entry.button->setGeometry(QRect((topLeft - QPointF(scroll)).toPoint(), size));
        entry.button->show();
    }
    // A button whose title has left the viewport is destroyed, not hidden, and is built anew when
    // the title comes back. This keeps the viewport's children few, and it also clears away the
    // buttons of titles that the text no longer holds.
    for (auto it = m_calloutButtons.begin(); it != m_calloutButtons.end();) {
        if (!present.contains(it.key())) {
            if (it->button)
                it->button->deleteLater();
            it = m_calloutButtons.erase(it);
        } else {
            ++it;
        }
    }
}

QList<QWidget *> PageCommands::calloutButtons() const
{
    QList<QWidget *> buttons;
    for (const CalloutButton &entry : m_calloutButtons) {
        if (entry.button)
            buttons.append(entry.button);
    }
    return buttons;
}

PageCommands::~PageCommands() = default;

void PageCommands::setLabels(const PageCommandLabels *labels)
{
    // The labels are asked again at each call of title and shortcut, so they have to stay alive
    // while they are set. The key map was built from the former labels' shortcuts; dropping it
    // makes the next key press build a new one.
    m_labels = labels;
    m_keys.reset();
}

QString PageCommands::title(PageCommand command) const
{
    if (m_labels) {
        if (QString title = m_labels->title(command); !title.isEmpty())
            return title;
    }
    return tr(commandDefault(command).title);
}

QKeySequence PageCommands::shortcut(PageCommand command) const
{
    // An empty sequence from the labels does not take the key away: the default shortcut stays in
    // force. Labels can therefore cover a part of the commands only, but cannot switch off a
    // default key.
    if (m_labels) {
        if (QKeySequence shortcut = m_labels->shortcut(command); !shortcut.isEmpty())
            return shortcut;
    }
    return commandDefault(command).shortcut;
}

void PageCommands::takeSelection()
{
    const QTextCursor cursor = m_view->textCursor();
    // input() and the cycle's key rules read the cycle's selection, not the widget's, so this has
    // to run before them. The range is a start and a length: a selection from 5 to 9 becomes {5,
    // 4}, whichever end the caret is at.
    m_view->cycle().setSelection({cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
}

PageCommandInput PageCommands::input() const
{
    const PageEditCycle &cycle = m_view->cycle();
    PageHost *host = cycle.host();
    // A page counts as editable only with a host, an editable cycle and a view that is not
    // read-only. Without a host the bytes are empty as well, so a command should look at the
    // editable flag before it relies on them.
    PageCommandInput input{cycle.text(), cycle.selection(), host ? host->documentBytes() : QByteArray(),
                           cycle.editStyle(), host && cycle.editable() && !m_view->isReadOnly()};
    // A view that has a cell controller is itself the editor of a table cell, and commands are
    // told so.
    input.cellEditor = m_view->cellController() != nullptr;
    return input;
}

void PageCommands::refuse()
{
    QApplication::beep();
    Q_EMIT m_view->refused();
}

bool PageCommands::perform(const EditOutcome &outcome)
{
    return m_view->perform(outcome);
}

bool PageCommands::run(PageCommand command)
{
    // Opening the link editor changes nothing in the page yet, so the answer is false, the same as
    // for a command that could not be performed. beginLinkEditing takes the selection itself.
    if (command == PageCommand::link) {
        beginLinkEditing();
        return false;
    }
    takeSelection();
    PageCommandInput in = input();
    // The moves read the page's parse of the edit cycle, kept across keys.
    if (isMoveCommand(command) && in.editable)
        in.document = m_view->cycle().currentSnapshot()->document;
    // The outcome and the anchor below both describe the page as it stands before the edit, so
    // they are worked out from one input before perform changes the text and the selection.
    const EditOutcome outcome = pageCommandOutcome(command, in);
    // A selected attachment stays selected when its block moves.
    const auto anchor = isMoveCommand(command) ? moveAnchor(in) : std::nullopt;
    const bool attachmentSelected = anchor && !anchor->caret;
    if (!perform(outcome))
        return false;
    // A new diagram shows as its source with the drawing under it, the caret in the code.
    if (isDiagramCommand(command) && outcome.tag == EditOutcome::Tag::structural
        && m_view->cycle().style().drawsDiagrams && m_view->hooks().onDiagramSource)
        m_view->hooks().onDiagramSource(outcome.structural.caret, true);
    if (attachmentSelected) {
        // After the move the cycle's selection tells where the attachment went. The widget gets
        // the one-character selection again only when an attachment really stands at that place.
        const qsizetype at = m_view->cycle().selection().location;
        if (m_view->cycle().text().object<PageAttachment>(A::attachment, at)) {
            QTextCursor cursor = m_view->textCursor();
            cursor.setPosition(int(at));
            cursor.setPosition(int(at + 1), QTextCursor::KeepAnchor);
            m_view->setTextCursor(cursor);
        }
    }
    return true;
}

bool PageCommands::runCallout(CalloutAction action, qsizetype titleCharacter, MarkdownBlock::AlertType type)
{
    // The choice was made in a menu, so the page takes the focus back first and typing goes on
    // there. The selection is then read anew, as it may have changed since the menu was built.
    m_view->setFocus(Qt::OtherFocusReason);
    takeSelection();
    return perform(calloutOutcome(action, titleCharacter, type, input()));
}

QMenu *PageCommands::makeCalloutMenu(qsizetype titleCharacter, QWidget *parent)
{
    const auto current = calloutTypeAt(m_view->cycle().text(), titleCharacter);
    // Null when no callout title stands at the character, which callers have to test. A menu that
    // is returned deletes itself when it closes, so it only needs to be shown.
    if (!current)
        return nullptr;
    auto *menu = new QMenu(tr("Callout type"), parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    QPointer<PageCommands> self(this);
    for (MarkdownBlock::AlertType type : MarkdownBlock::allAlertTypes()) {
        QAction *action = menu->addAction(QStringLiteral("■ ") + calloutName(type));
        action->setToolTip(calloutDescription(type));
        action->setStatusTip(calloutDescription(type));
        action->setCheckable(true);
        action->setChecked(type == *current);
        // The item is chosen after this method has returned, so the character and the type are
        // captured by value. The character is not looked up again: it is the one for which the
        // menu was built.
        connect(action, &QAction::triggered, this, [self, titleCharacter, type] {
            if (self)
                self->runCallout(CalloutAction::changeType, titleCharacter, type);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(tr("Remove Callout Style — Keep Text")), &QAction::triggered, this,
            [self, titleCharacter, type = *current] {
                if (self)
                    self->runCallout(CalloutAction::removeStyle, titleCharacter, type);
            });
    connect(menu->addAction(tr("Delete Callout and Its Text")), &QAction::triggered, this,
            [self, titleCharacter, type = *current] {
                // Of the three actions only this one removes text, so it alone offers an undo, and
                // only when the deletion was performed.
                if (self && self->runCallout(CalloutAction::deleteCallout, titleCharacter, type))
                    self->showUndoNotice(tr("Callout deleted."));
            });
    menu->addSeparator();
    QAction *stored = menu->addAction(tr("Saved as GitHub alert %1")
                                          .arg(QStringLiteral("[!") + QuoteEditing::typeName(*current) + u']'));
    stored->setEnabled(false);
    return menu;
}

void PageCommands::showUndoNotice(const QString &message)
{
    if (m_undoNotice)
        m_undoNotice->deleteLater();
    auto *notice = new QFrame(m_view);
    notice->setObjectName(QStringLiteral("pageUndoNotice"));
    notice->setFrameShape(QFrame::StyledPanel);
    notice->setAutoFillBackground(true);
    // Neither the notice nor its button takes the keyboard focus, so a click on Undo leaves the
    // caret in the page and typing goes on.
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setAccessibleName(tr("%1 Undo with Ctrl+Z").arg(message));
    auto *layout = new QHBoxLayout(notice);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(10);
    layout->addWidget(new QLabel(message, notice));
    auto *undo = new QToolButton(notice);
    undo->setText(tr("Undo"));
    undo->setAutoRaise(true);
    undo->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(undo);
    QPointer<PageCommands> self(this);
    // The button, the timer and the change handler each hold this notice by a pointer of their
    // own. Through m_undoNotice, the timer of an earlier notice would close a newer one before its
    // four seconds were over.
    QPointer<QWidget> shown(notice);
    connect(undo, &QToolButton::clicked, this, [self, shown] {
        if (!self)
            return;
        // The hook undoes the change and returns the place for the caret, which the cycle takes as
        // a source offset.
        if (self->m_view->hooks().onUndo)
            self->m_view->cycle().setCaretSourceOffset(self->m_view->hooks().onUndo());
        else
            self->refuse();
        if (shown)
            shown->deleteLater();
    });
    const QSize size = notice->sizeHint();
    const QRect area = m_view->viewport()->geometry();
    // Centred, 20 pixels above the bottom of the viewport. With a viewport of 800 by 600 at the
    // origin and a notice of 200 by 40, the centre is at 399 and QRect::bottom() is 599, so the
    // corner is at (299, 539).
    notice->setGeometry(QRect(QPoint(area.center().x() - size.width() / 2, area.bottom() - 20 - size.height()), size));
    notice->show();
    notice->raise();
    m_undoNotice = notice;
    QTimer::singleShot(4000, this, [shown] {
        if (shown)
            shown->deleteLater();
    });
    // Any later change of the page ends the notice.
    connect(m_view->document(), &QTextDocument::contentsChange, notice, [shown](int, int removed, int added) {
        if (shown && (removed || added))
            shown->deleteLater();
    });
}

QWidget *PageCommands::undoNotice() const
{
    return m_undoNotice;
}

void PageCommands::beginLinkEditing()
{
    takeSelection();
    if (!input().editable || !m_hooks.onEditLink) {
        refuse();
        return;
    }
    m_hooks.onEditLink(m_view->cycle().selection());
}

void PageCommands::moveFocusToSidebar()
{
    // The signal goes out before any focus moves. After it the sidebar of the view's window is
    // tried by its object name, and only if it is missing, hidden or disabled does the search
    // along the focus chain follow.
    Q_EMIT leaveForSidebar();
    if (QWidget *window = m_view->window()) {
        if (auto *sidebar = window->findChild<QWidget *>(QStringLiteral("TarvelSidebar"));
            sidebar && sidebar->isVisible() && sidebar->isEnabled()) {
            sidebar->setFocus(Qt::BacktabFocusReason);
            return;
        }
    }
    // The focus chain is a ring, so the walk ends when it comes back to the view. Children of the
    // view are part of the chain and are passed over; otherwise Shift+Tab could end inside the
    // page it was meant to leave.
    for (QWidget *widget = m_view->previousInFocusChain(); widget && widget != m_view;
         widget = widget->previousInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled()
            && !m_view->isAncestorOf(widget)) {
            widget->setFocus(Qt::BacktabFocusReason);
            return;
        }
    }
}

bool PageCommands::handleKey(QKeyEvent *event)
{
    // The map is built at the first key and kept until setLabels drops it. When two commands share
    // a key, the first in the order of allPageCommands has it. Sequences of several strokes are
    // left out, because a single key event cannot match them.
    if (!m_keys) {
        m_keys.emplace();
        for (PageCommand command : allPageCommands()) {
            const QKeySequence bound = shortcut(command);
            if (bound.count() == 1 && !m_keys->contains(bound[0].toCombined()))
                m_keys->insert(bound[0].toCombined(), command);
        }
    }
    if (const auto found = m_keys->constFind(event->keyCombination().toCombined()); found != m_keys->constEnd()) {
        // The key counts as used even when run returns false, so that the key of a refused command
        // is not handled a second time as ordinary input.
        run(*found);
        return true;
    }
    // Ctrl+K, the link key of other editors, opens the link editor as well: the page has
    // no delete-to-end-of-line for it to shadow.
    if (event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_K)) {
        run(PageCommand::link);
        return true;
    }
    // Escape is tried in three steps, and the first that applies ends it: an open diagram source,
    // a selected attachment, then the format bar. If none applies, the method returns false and
    // leaves the key to the caller.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_view->hooks().onDiagramSource) {
        // In an open diagram source: the source closes and the drawn diagram is selected.
        if (const std::optional<qint64> open = DiagramActions::openDiagramAtCaret(*m_view)) {
            // Set before the hook is called, because the hook may show the new text at once, and
            // the textShown handler reads this value.
            m_diagramToSelect = *open;
            m_view->hooks().onDiagramSource(qsizetype(*open), false);
            return true;
        }
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // A selected image, file, diagram or table: the caret goes just after it.
        const QTextCursor cursor = m_view->textCursor();
        const int start = cursor.selectionStart();
        // An attachment takes up one character of the text, so only a selection of length 1 can be
        // a selected attachment, and the position just after it is start + 1.
        if (cursor.selectionEnd() - start == 1 && m_view->cycle().text().object<PageAttachment>(A::attachment, start)) {
            QTextCursor after = cursor;
            after.setPosition(start + 1);
            m_view->setTextCursor(after);
            return true;
        }
    }
    if (event->key() == Qt::Key_Escape && m_formatBar && m_formatBar->isVisible()) {
        const QTextCursor cursor = m_view->textCursor();
        // updateFormatBar compares the selection with this range and keeps the bar hidden while
        // they are equal. Without it, the next scroll or context report would bring the dismissed
        // bar back; a different selection shows it again.
        m_formatBarDismissed = CharacterRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        m_formatBar->hide();
        return true;
    }
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        // Tab indents where a list or code takes it; elsewhere the focus moves on.
        takeSelection();
        // An outcome tagged passed means that no rule wants the Tab at this place. Any other
        // outcome uses up the key, even if perform then refuses it, so that a failed indent does
        // not throw the focus out of the page.
        const EditOutcome outcome = m_view->cycle().ruleForKey(PageEditCycle::Key::indent);
        if (outcome.tag != EditOutcome::Tag::passed) {
            perform(outcome);
            return true;
        }
        for (QWidget *widget = m_view->nextInFocusChain(); widget && widget != m_view;
             widget = widget->nextInFocusChain()) {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled()
                && !m_view->isAncestorOf(widget)) {
                widget->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        // The key is used up even when no other widget can take the focus; false would hand the
        // Tab back to the caller as ordinary input.
        return true;
    }
    // Qt reports Shift+Tab as a key of its own, so no modifier is tested here.
    if (event->key() == Qt::Key_Backtab) {
        takeSelection();
        const EditOutcome outcome = m_view->cycle().ruleForKey(PageEditCycle::Key::outdent);
        if (outcome.tag == EditOutcome::Tag::passed)
            moveFocusToSidebar();
        else
            perform(outcome);
        return true;
    }
    // The typed text is compared, not the key code, because the slash lies on different keys in
    // different keyboard layouts, often together with Shift. Ctrl and Meta make it a shortcut
    // instead. When the menu may not open here, the method returns false and the slash can be
    // typed.
    if (event->text() == QLatin1String("/") && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        && m_view->hooks().onInsertMenu) {
        takeSelection();
        const PageEditCycle &cycle = m_view->cycle();
        if (mayOpenInsertMenu(cycle.text(), cycle.selection(), input().editable, false, cycle.composing())) {
            m_view->hooks().onInsertMenu(int(cycle.selection().location));
            return true;
        }
    }
    return false;
}

void PageCommands::afterMove(QKeyEvent *event)
{
    // Arrow keys can carry the keypad modifier on some platforms, so that one is let through.
    // Shift, Ctrl and the others mean selecting or moving by larger steps, which must not open a
    // cell.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return;
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return;
    const QTextCursor cursor = m_view->textCursor();
    if (cursor.hasSelection() || !input().editable || !m_hooks.onOpenTableCell)
        return;
    const bool fromAbove = key == Qt::Key_Right || key == Qt::Key_Down;
    const auto tableAt = [this](qsizetype at) -> std::shared_ptr<PageAttachment> {
        auto attachment = m_view->cycle().text().object<PageAttachment>(A::attachment, at);
        if (attachment && attachment->content.tag == PageAttachment::Content::Tag::table && attachment->tableInfo)
            return attachment;
        return nullptr;
    };
    // Moving back, the caret stops just after the table, before its line break.
    auto attachment = tableAt(cursor.position());
    // With a table at character 10, moving back stops the caret at 11, so character 10 is looked
    // at as well. Moving forward looks only at the caret's own character, since otherwise leaving
    // a table downwards would open it again.
    if (!attachment && !fromAbove && cursor.position() > 0)
        attachment = tableAt(cursor.position() - 1);
    if (!attachment)
        return;
    const qint64 row = fromAbove ? 0 : attachment->tableInfo->table.rows.size();
    m_hooks.onOpenTableCell(attachment->tableInfo->ordinal, row, 0);
}

void PageCommands::reportEditingContext()
{
    const QTextCursor cursor = m_view->textCursor();
    const PageEditCycle &cycle = m_view->cycle();
    // The positions belong to the widget's document. The limit keeps them inside the cycle's text,
    // should the two differ in length for a moment.
    const qsizetype start = std::min<qsizetype>(cursor.selectionStart(), cycle.text().length());
    const qsizetype end = std::min<qsizetype>(cursor.selectionEnd(), cycle.text().length());
    PageEditing::Context context =
        input().editable ? PageEditing::context(cycle.text(), start, end - start) : PageEditing::Context{};
    if (input().editable && !m_view->cellController()) {
        // An open cell editor formats its own text; the table fields come from the controller.
        TableController &tables = m_view->tableController();
        if (PageTextView *editor = tables.editedCell() ? tables.cellEditor() : nullptr) {
            const QTextCursor inCell = editor->textCursor();
            context = PageEditing::context(editor->cycle().text(), inCell.selectionStart(),
                                           inCell.selectionEnd() - inCell.selectionStart());
        }
        // Has to come last: the context may just have been replaced by that of the cell's text,
        // which would take the table fields with it.
        tables.fillContext(context);
    }
    // This method runs at each move of the caret, but listeners are told only when update reports
    // a change. The format bar is updated in any case, since the same context can belong to a
    // selection at another place.
    if (m_report.update(context)) {
        if (m_hooks.onEditingContext)
            m_hooks.onEditingContext(context);
        Q_EMIT editingContextChanged(context);
    }
    updateFormatBar(context);
}

void PageCommands::setShowsFormatBar(bool shows)
{
    if (m_showsFormatBar == shows)
        return;
    m_showsFormatBar = shows;
    // Reporting again runs updateFormatBar, so the bar appears or goes at once and not at the next
    // move of the caret.
    reportEditingContext();
}

QWidget *PageCommands::formatBar() const
{
    return m_formatBar;
}

void PageCommands::updateFormatBar(const PageEditing::Context &context)
{
    const QTextCursor cursor = m_view->textCursor();
    const CharacterRange selected{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    // All of these are needed for the bar to show. The last one compares with the range stored by
    // Escape, so a dismissed bar stays away until the selection is a different one.
    const bool shows = m_showsFormatBar && input().editable && context.formatsText && context.hasSelection
                    && m_formatBarDismissed != selected;
    if (!shows) {
        if (m_formatBar)
            m_formatBar->hide();
        return;
    }
    if (!m_formatBar) {
        m_formatBar = new PageFormatBar(m_view);
        QPalette palette = m_formatBar->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // The bar is a child of the view and would inherit the palette whose highlight
            // clearNativeSelection emptied. The colours saved in m_tint are put back for it.
            palette.setColor(group, QPalette::Highlight, m_tint.color(group, QPalette::Highlight));
            palette.setColor(group, QPalette::HighlightedText, m_tint.color(group, QPalette::HighlightedText));
        }
        m_formatBar->setPalette(palette);
        QPointer<PageCommands> self(this);
        const auto focusThenRun = [self](PageCommand command) {
            if (!self)
                return;
            // Text selected in an open cell editor is formatted there.
            if (PageTextView *cell = self->m_view->tableController().cellEditor()) {
                cell->setFocus(Qt::OtherFocusReason);
                cell->commands().run(command);
                return;
            }
            self->m_view->setFocus(Qt::OtherFocusReason);
            self->run(command);
        };
        m_formatBar->onLevel = [focusThenRun](int level) {
            // Counts on paragraph and heading1 to heading4 following one another in the enum:
            // level 0 gives paragraph, level 2 gives heading2. Deeper levels are held at 4, as
            // there is no command for them.
            focusThenRun(PageCommand(int(PageCommand::paragraph) + std::clamp(level, 0, 4)));
        };
        m_formatBar->onStyle = [focusThenRun](qint64 bits) {
            // Expects a single style. Whatever is not exactly strikethrough, emphasis or strong
            // runs the code command, a combination of several bits included.
            focusThenRun(bits == InlineRun::Style::strikethrough ? PageCommand::strikethrough
                         : bits == InlineRun::Style::emphasis    ? PageCommand::italic
                         : bits == InlineRun::Style::strong      ? PageCommand::bold
                                                                 : PageCommand::code);
        };
        m_formatBar->onLink = [self] {
            if (self)
                self->beginLinkEditing();
        };
    }
    m_formatBar->setContext(context);
    m_formatBar->setLinkEditingAvailable(bool(m_hooks.onEditLink));
    const QSize size = m_formatBar->sizeHint();
    // Text selected in an open cell editor is that editor's; the page's caret stands
    // at the table.
    PageTextView *selecting = m_view->tableController().cellEditor();
    if (!selecting)
        selecting = m_view;
    const QTextCursor selection = selecting->textCursor();
    // The cursors are copies, so moving them leaves the view's own selection alone. Together they
    // give the rectangles of both ends, whichever of them holds the caret.
    QTextCursor first = selection;
    first.setPosition(selection.selectionStart());
    QTextCursor last = selection;
    last.setPosition(selection.selectionEnd());
    const auto inView = [&](QRect rect) {
        // cursorRect answers in the coordinates of its own viewport. Mapped to the page view, the
        // rectangles of a cell editor and of the page can be compared with the same visible area.
        return QRect(selecting->viewport()->mapTo(m_view, rect.topLeft()), rect.size());
    };
    const QRect top = inView(selecting->cursorRect(first));
    const QRect bottom = inView(selecting->cursorRect(last));
    const QRect visible = m_view->viewport()->geometry();
    // A selection scrolled out of sight takes its bar with it.
    if (!visible.intersects(top.united(bottom))) {
        m_formatBar->hide();
        return;
    }
    // The rails of the table edited stay free: the bar goes right of the row rail and
    // above the column rail, or below the selection where there is no room above.
    QRect rowRail;
    QRect columnRail;
    if (const TableRailsView *rails = m_view->tableController().rails(); rails && rails->isVisible()) {
        if (const std::optional<TableRails::Geometry> geometry = rails->railsGeometry()) {
            for (const TableRails::Segment &segment : geometry->segments()) {
                const QRect rect = segment.rect.toAlignedRect();
                // Uniting an empty rectangle with another gives the other, so each rail grows from
                // its first segment. A rail without segments stays empty, and the placement below
                // then takes no notice of it.
                QRect &rail = segment.line.tag == TableLineSelection::Tag::row ? rowRail : columnRail;
                rail |= QRect(rails->mapTo(m_view, rect.topLeft()), rect.size());
            }
        }
    }
    // The bar starts 40 pixels left of the selection and keeps 4 pixels from both edges. With a
    // visible area from 0 to 799, a bar 300 wide and a selection at 700, the smaller of 660 and
    // 495 is taken. For a bar wider than the page, the left edge wins.
    int x = std::max(visible.left() + 4, std::min(top.left() - 40, visible.right() - size.width() - 4));
    if (!rowRail.isEmpty())
        x = std::max(x, rowRail.right() + 5);
    // Above the selection, or 2 pixels above the column rail when there is one. If that would
    // reach over the top of the viewport, the bar goes just below the last line of the selection
    // instead.
    int y = columnRail.isEmpty() ? top.top() - size.height() : columnRail.top() - size.height() - 2;
    if (y < visible.top())
        y = bottom.bottom() + 1;
    m_formatBar->setGeometry(QRect(QPoint(x, y), size));
    m_formatBar->show();
    m_formatBar->raise();
}

void PageCommands::paintSelectionTint()
{
    if (m_paintingTint)
        return;
    // The flag keeps out calls that the changes below could cause through signals. It is cleared
    // only in the last line, so a return added in between would stop the tint from ever being
    // painted again.
    m_paintingTint = true;
    const QTextCursor cursor = m_view->textCursor();
    QList<QTextEdit::ExtraSelection> tint;
    const QString &string = m_view->cycle().text().string();
    const int start = cursor.selectionStart();
    // The loop below reads single characters of the cycle's string, so the end must not lie past
    // it, even if the document is longer.
    const int end = std::min<int>(cursor.selectionEnd(), int(string.size()));
    const QPalette::ColorGroup group = m_view->hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat format;
    format.setBackground(m_tint.color(group, QPalette::Highlight));
    format.setForeground(m_tint.color(group, QPalette::HighlightedText));
    // Splits the selection at attachment characters. With two letters, an attachment and two more
    // letters selected from 0 to 5, the tint covers 0 to 2 and 3 to 5.
    for (int i = start; i < end;) {
        if (string.at(i) == QChar(PageAttachment::character)) {
            ++i;
            continue;
        }
        int runEnd = i;
        while (runEnd < end && string.at(runEnd) != QChar(PageAttachment::character))
            ++runEnd;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(m_view->document());
        selection.cursor.setPosition(i);
        selection.cursor.setPosition(runEnd, QTextCursor::KeepAnchor);
        selection.format = format;
        tint.append(selection);
        i = runEnd;
    }
    // This replaces the whole former list, so an empty selection clears the tint without a step of
    // its own.
    m_view->setExtraSelections(tint);

    // Hosted views wholly inside a selection of two or more characters get a
    // translucent tint of their own.
    QSet<QWidget *> tinted;
    if (end - start >= 2) {
        const AttributedText &text = m_view->cycle().text();
        const std::optional<MixedTableSelection> &mixed = m_view->mixedSelection().current();
        for (const auto &span : text.spans(A::attachment)) {
            if (span.start < start || span.start >= end)
                continue;
            const auto attachment = text.object<PageAttachment>(A::attachment, span.start);
            QWidget *hosted = attachment ? m_view->hostedView(attachment.get()) : nullptr;
            if (!hosted)
                continue;
            // A table whose cells a mixed selection holds shows those cells instead.
            if (mixed && attachment->tableInfo && attachment->tableInfo->ordinal == mixed->ordinal)
                continue;
            tinted.insert(hosted);
            // The overlay is found again by its name, so that repainting reuses it. Only direct
            // children are searched, because a hosted view may contain other views that have an
            // overlay themselves.
            auto *overlay = hosted->findChild<QWidget *>(QStringLiteral("tarvelSelectionTint"), Qt::FindDirectChildrenOnly);
            if (!overlay) {
                overlay = new QWidget(hosted);
                overlay->setObjectName(QStringLiteral("tarvelSelectionTint"));
                // Clicks have to pass through to the hosted view below, which would otherwise be
                // dead while it is selected.
                overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
                overlay->setAutoFillBackground(true);
                overlay->setBackgroundRole(QPalette::Window); // not the viewport's Base
            }
            QPalette palette = overlay->palette();
            QColor color = m_tint.color(group, QPalette::Highlight);
            color.setAlphaF(0.45f);
            palette.setColor(QPalette::Window, color);
            overlay->setPalette(palette);
            overlay->setGeometry(hosted->rect());
            overlay->show();
            overlay->raise();
        }
    }
    // The list of the last pass is needed to find overlays to remove, since the loop above looks
    // only at attachments inside the selection as it is now.
    for (QWidget *hosted : std::as_const(m_tintedViews)) {
        if (hosted && !tinted.contains(hosted)) {
            if (auto *overlay = hosted->findChild<QWidget *>(QStringLiteral("tarvelSelectionTint"),
                                                             Qt::FindDirectChildrenOnly))
                overlay->deleteLater();
        }
    }
    m_tintedViews.clear();
    for (QWidget *hosted : std::as_const(tinted))
        m_tintedViews.append(hosted);
    m_paintingTint = false;
}

void PageCommands::setSpellChecker(std::shared_ptr<const SpellChecker> checker)
{
    m_spelling->setChecker(std::move(checker));
}

QMenu *PageCommands::makeContextMenu(const QPoint &viewportPoint, QWidget *parent)
{
    using Item = PageMenuItem;
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PageCommands> self(this);
    const PageEditCycle &cycle = m_view->cycle();
    const bool editable = input().editable;

    // An attachment under the pointer: a diagram block or a file chip has a menu of its own.
    const int hit = m_view->document()->documentLayout()->hitTest(
        QPointF(viewportPoint) + QPointF(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value()),
        Qt::ExactHit);
    std::shared_ptr<PageAttachment> attachment;
    qsizetype attachmentIndex = -1;
    // A point on the right half of an attachment can give the position behind it, so the character
    // before the hit is tried as well. The frame of the hosted view decides whether the pointer is
    // really on it. Positions outside the text are skipped.
    for (int at : {hit, hit - 1}) {
        if (at < 0 || at >= cycle.text().length())
            continue;
        if (auto found = cycle.text().object<PageAttachment>(A::attachment, at)) {
            if (QWidget *hosted = m_view->hostedView(found.get());
                hosted && hosted->isVisible() && hosted->geometry().contains(viewportPoint)) {
                attachment = found;
                attachmentIndex = at;
                break;
            }
        }
    }
    // The index is captured by value, so this function has to be made after the search above. Menu
    // items call it later, when the selection may be elsewhere.
    const auto selectAttachment = [self, attachmentIndex] {
        if (!self)
            return;
        QTextCursor cursor = self->m_view->textCursor();
        cursor.setPosition(int(attachmentIndex));
        cursor.setPosition(int(attachmentIndex + 1), QTextCursor::KeepAnchor);
        self->m_view->setTextCursor(cursor);
    };
    // A diagram marked isPreview does not get this menu; it goes on to the text menu below.
    if (attachment && attachment->content.tag == PageAttachment::Content::Tag::diagram
        && !attachment->content.diagram->isPreview) {
        if (editable)
            selectAttachment();
        const QString source = attachment->content.diagram->source;
        // The offset and the source are copied now, because the menu's items run later, when the
        // cycle may hold another text. The offset can be missing, and Edit Source is then
        // disabled.
        const auto offset = sourceOffsetAtCharacter(attachmentIndex, cycle.text());
        for (Item item : diagramMenuItems(editable)) {
            QAction *action = menu->addAction(menuTitle(item));
            switch (item) {
            case Item::editSource:
                action->setEnabled(offset && m_view->hooks().onDiagramSource);
                connect(action, &QAction::triggered, this, [self, offset] {
                    if (self && offset && self->m_view->hooks().onDiagramSource)
                        self->m_view->hooks().onDiagramSource(qsizetype(*offset), true);
                });
                break;
            case Item::copySource:
                connect(action, &QAction::triggered, this, [source] { QApplication::clipboard()->setText(source); });
                break;
            case Item::copyImage:
            case Item::openDiagram: {
                // Only a drawn block has a picture to copy or open.
                QPointer<DiagramAttachmentView> drawn = DiagramActions::viewOf(*m_view, attachment.get());
                action->setEnabled(drawn && drawn->drawn());
                const bool copies = item == Item::copyImage;
                connect(action, &QAction::triggered, this, [self, drawn, copies] {
                    if (!self)
                        return;
                    if (copies)
                        DiagramActions::copyImage(drawn);
                    else
                        DiagramActions::openDiagram(*self->m_view, drawn);
                });
                break;
            }
            default: action->setEnabled(false); break;
            }
        }
        return menu;
    }
    if (attachment && attachment->content.tag == PageAttachment::Content::Tag::fileChip) {
        const RenderLink link = attachment->content.chip->link;
        const QUrl url = attachment->content.chip->url;
        for (Item item : fileChipMenuItems(editable)) {
            if (item == Item::separator) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(menuTitle(item));
            switch (item) {
            case Item::openFile:
                action->setEnabled(bool(m_view->hooks().onLink));
                connect(action, &QAction::triggered, this, [self, link] {
                    if (self && self->m_view->hooks().onLink)
                        self->m_view->hooks().onLink(link, QApplication::keyboardModifiers());
                });
                break;
            case Item::showInFolder:
                // Needs a listener and a local file: a link to a web address has no folder that
                // could be shown.
                action->setEnabled(bool(m_hooks.onShowInFolder) && url.isLocalFile());
                connect(action, &QAction::triggered, this, [self, url] {
                    if (self && self->m_hooks.onShowInFolder)
                        self->m_hooks.onShowInFolder(url);
                });
                break;
            case Item::copyFile:
                connect(action, &QAction::triggered, this, [self, selectAttachment] {
                    if (!self)
                        return;
                    // The key acts on the selection, so the chip is selected first. Copying then
                    // takes the same road in the view as Ctrl+C, and removing the same one as
                    // Delete.
                    selectAttachment();
                    sendKey(self->m_view, Qt::Key_C, Qt::ControlModifier);
                });
                break;
            case Item::removeFromPage:
                connect(action, &QAction::triggered, this, [self, selectAttachment] {
                    if (!self)
                        return;
                    selectAttachment();
                    sendKey(self->m_view, Qt::Key_Delete, Qt::NoModifier);
                });
                break;
            default: break;
            }
        }
        return menu;
    }

    // The text menu.
    const QTextCursor cursor = m_view->textCursor();
    const bool selected = cursor.hasSelection();
    TextMenuState state;
    state.kind = m_view->cellController() ? PageViewKind::cellEditor : PageViewKind::page;
    state.editable = editable;
    state.hasSelection = selected;
    state.selectionInOneContainer =
        selected && PageEditing::containerBoxFor(cycle.text(), cursor.selectionStart(),
                                                 cursor.selectionEnd() - cursor.selectionStart());
    if (!cycle.text().isEmpty()) {
        // At the end of the text no character follows the caret, so the last one is taken: a caret
        // at 10 in a text of length 10 looks at 9. An empty text has no such character and skips
        // this part.
        const qsizetype at = std::min<qsizetype>(cursor.selectionStart(), cycle.text().length() - 1);
        // The anchor is read at the paragraph's first character, so the answer is the same
        // wherever in the paragraph the caret stands. A prefix of fn- marks a footnote definition,
        // and the menu's items are chosen with that in mind.
        const QString *anchor = cycle.text().value<QString>(A::anchor, cycle.text().paragraphRange(at).first);
        state.inFootnoteDefinition = anchor && anchor->startsWith(QLatin1String("fn-"));
    }
    const auto addCommand = [&](PageCommand command, const QString &title) {
        QAction *action = menu->addAction(title);
        action->setShortcut(shortcut(command));
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, [self, command] {
            if (self)
                self->run(command);
        });
        return action;
    };
    for (Item item : textMenuItems(state)) {
        switch (item) {
        case Item::separator: menu->addSeparator(); break;
        case Item::code: addCommand(PageCommand::code, menuTitle(item)); break;
        case Item::insertFootnote: addCommand(PageCommand::footnote, menuTitle(item)); break;
        case Item::cut:
            menu->addAction(menuTitle(item), this, [self] {
                    if (self)
                        sendKey(self->m_view, Qt::Key_X, Qt::ControlModifier);
                })->setEnabled(selected && editable);
            break;
        case Item::copy:
            menu->addAction(menuTitle(item), this, [self] {
                    if (self)
                        sendKey(self->m_view, Qt::Key_C, Qt::ControlModifier);
                })->setEnabled(selected);
            break;
        case Item::paste: {
            const QMimeData *data = QApplication::clipboard()->mimeData();
            menu->addAction(menuTitle(item), this, [self] {
                    if (self)
                        sendKey(self->m_view, Qt::Key_V, Qt::ControlModifier);
                })->setEnabled(editable && data && (data->hasText() || data->hasUrls()));
            break;
        }
        case Item::selectAll: menu->addAction(menuTitle(item), m_view, &QTextEdit::selectAll); break;
        default:
            // The table commands of a cell editor, run by the controller that owns it.
            if (const QByteArray message = tableMessage(item); !message.isEmpty()) {
                TableController *tables = m_view->cellController();
                const std::optional<TableController::TableCommand> command = TableController::commandNamed(message);
                QAction *action = menu->addAction(menuTitle(item), this, [self, message] {
                    if (self && !self->m_view->performCommand(message))
                        PageSound::beep();
                });
                // Outside a cell editor there is no controller and the item is disabled. A message
                // that commandNamed does not know is enabled with any controller, while a known
                // one also asks the controller whether it can be performed now.
                action->setEnabled(tables && (!command || tables->canPerform(*command)));
            }
            break;
        }
    }
    return menu;
}

QList<DropBlock> PageCommands::measureDropBlocks() const
{
    PageHost *host = m_view->cycle().host();
    if (!host)
        return {};
    const QByteArray bytes = host->documentBytes();
    // Also stores the end of the front matter in m_frontMatterEnd, although the method is const.
    // dropTargetAt passes that value on, so the blocks have to be measured before it is read.
    QList<DropBlock> blocks = dropBlocksOf(bytes, const_cast<qsizetype *>(&m_frontMatterEnd));
    const AttributedText &text = m_view->cycle().text();
    // Source offsets of the text's runs, in text order.
    QList<std::pair<qint64, qsizetype>> runs;
    for (const auto &span : text.spans(A::sourceOffset)) {
        if (const auto offset = sourceOffsetAtCharacter(span.start, text))
            runs.append({*offset, span.start});
    }
    // Takes the run with the greatest source offset that is not past the byte. With runs at 0, 12
    // and 30, byte 20 gives the run at 12. Of several runs with one offset the first wins, and a
    // byte before all runs gives character 0.
    const auto firstCharacter = [&](qsizetype byte) {
        qsizetype found = 0;
        qint64 best = -1;
        for (const auto &[offset, location] : runs) {
            if (offset <= byte && offset > best) {
                best = offset;
                found = location;
            }
        }
        return found;
    };
    QAbstractTextDocumentLayout *layout = m_view->document()->documentLayout();
    const double scroll = m_view->verticalScrollBar()->value();
    QList<DropBlock> placed;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const qsizetype from = firstCharacter(blocks[i].range.start);
        // A block reaches to the first character of the next one, and the last block to the end of
        // the text. A block that shows no characters gives an empty range and is left out, so
        // nothing can be dropped beside it.
        const qsizetype to = i + 1 < blocks.size() ? firstCharacter(blocks[i + 1].range.start) : text.length();
        if (from >= to)
            continue;
        QRectF frame;
        for (QTextBlock block = m_view->document()->findBlock(int(from)); block.isValid() && block.position() < to;
             block = block.next())
            frame = frame.united(layout->blockBoundingRect(block));
        if (frame.isEmpty())
            continue;
        DropBlock drop = blocks[i];
        // Stored in viewport coordinates, as the pointer's position in a drag is, so the two can
        // be compared directly.
        drop.top = frame.top() - scroll;
        drop.bottom = frame.bottom() - scroll;
        placed.append(drop);
    }
    return placed;
}

std::optional<DropTarget> PageCommands::dropTargetAt(double viewportY, bool refusesInside)
{
    PageHost *host = m_view->cycle().host();
    if (!host)
        return std::nullopt;
    // During a drag dragEnter has measured already, and each move of the pointer reuses the
    // result. Measuring goes through all runs and blocks of the page and would be slow at every
    // step.
    if (!m_dropBlocks)
        m_dropBlocks = measureDropBlocks();
    // The top of the page's content as seen in the viewport: a margin of 20 and a scroll of 300
    // give -280.
    const double top = m_view->document()->documentMargin() - m_view->verticalScrollBar()->value();
    return dropTarget(*m_dropBlocks, viewportY, refusesInside, host->documentBytes(), top, m_frontMatterEnd);
}

void PageCommands::placeDropLine(std::optional<double> viewportY)
{
    if (!viewportY) {
        if (m_dropLine)
            m_dropLine->hide();
        return;
    }
    if (!m_dropLine) {
        m_dropLine = new QWidget(m_view->viewport());
        m_dropLine->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_dropLine->setAutoFillBackground(true);
        m_dropLine->setBackgroundRole(QPalette::Window); // not the viewport's Base
        QPalette palette = m_dropLine->palette();
        palette.setColor(QPalette::Window, m_tint.color(QPalette::Active, QPalette::Highlight));
        m_dropLine->setPalette(palette);
    }
    const double margin = m_view->document()->documentMargin();
    // The line is 2 pixels high and starts one above the given place, so a y of 100 covers the
    // rows 99 and 100. The width is held at 0 when the viewport is narrower than both margins.
    m_dropLine->setGeometry(QRect(int(margin), int(*viewportY) - 1, std::max(0, m_view->viewport()->width() - int(2 * margin)), 2));
    m_dropLine->show();
    m_dropLine->raise();
}

namespace {

QList<QUrl> draggedFiles(const QMimeData *data)
{
    QList<QUrl> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        // A single URL that is not a local file gives an empty list, so a mixed drag is not taken
        // as files at all and no part of it is dropped here.
        if (!url.isLocalFile())
            return {};
        files.append(url);
    }
    return files;
}

} // namespace

bool PageCommands::dragEnter(QDragEnterEvent *event)
{
    // False leaves the event to the caller, so that drags of text or of web addresses are not
    // handled here.
    if (draggedFiles(event->mimeData()).isEmpty())
        return false;
    // The measured blocks also mark a drag of files in progress: dragMove, dragLeave and drop
    // return false without them.
    m_dropBlocks = measureDropBlocks();
    return dragMove(event);
}

void PageCommands::placeDropCell(std::optional<QRect> frame)
{
    if (!frame) {
        if (m_dropCell)
            m_dropCell->hide();
        return;
    }
    if (!m_dropCell) {
        m_dropCell = new QFrame(m_view->viewport());
        m_dropCell->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QColor accent = m_tint.color(QPalette::Active, QPalette::Highlight);
        m_dropCell->setStyleSheet(QStringLiteral("QFrame { border: 2px solid %1; border-radius: 3px; background: transparent; }")
                                      .arg(accent.name()));
    }
    m_dropCell->setGeometry(frame->adjusted(1, 1, -1, -1));
    m_dropCell->show();
    m_dropCell->raise();
}

bool PageCommands::dragMove(QDragMoveEvent *event)
{
    if (!m_dropBlocks)
        return false;
    // Over a table cell the files go into the cell.
    const auto cell = input().editable && m_hooks.onAddAttachments ? m_view->dropCellAt(event->position().toPoint())
                                                                   : std::nullopt;
    // A cell wins over a place between blocks, and the two marks never show together: the frame is
    // hidden here when there is no cell, and the line is hidden below when there is one.
    placeDropCell(cell ? std::optional<QRect>(cell->frame) : std::nullopt);
    if (cell) {
        placeDropLine(std::nullopt);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }
    const auto target = input().editable && m_hooks.onAddAttachments
                            ? dropTargetAt(event->position().y(), true)
                            : std::nullopt;
    placeDropLine(target ? std::optional<double>(target->lineY) : std::nullopt);
    if (target) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    // True even where nothing can be dropped: the drag is one of files, and the event has been
    // answered, with ignore() in that case.
    return true;
}

bool PageCommands::dragLeave()
{
    if (!m_dropBlocks)
        return false;
    m_dropBlocks.reset();
    placeDropLine(std::nullopt);
    placeDropCell(std::nullopt);
    return true;
}

bool PageCommands::drop(QDropEvent *event)
{
    if (!m_dropBlocks)
        return false;
    const QList<QUrl> files = draggedFiles(event->mimeData());
    // Checked again at the drop, because the page may have become read-only since the drag began.
    // A drop that cannot be taken still clears the marks below.
    const bool takes = input().editable && m_hooks.onAddAttachments && !files.isEmpty();
    const auto cell = takes ? m_view->dropCellAt(event->position().toPoint()) : std::nullopt;
    const auto target = takes && !cell ? dropTargetAt(event->position().y(), true) : std::nullopt;
    // The places are worked out before this line, since dropTargetAt uses the measured blocks. The
    // drag's state and marks are cleared before the hook runs, so that an edit it makes does not
    // leave outdated blocks behind.
    m_dropBlocks.reset();
    placeDropLine(std::nullopt);
    placeDropCell(std::nullopt);
    if (!cell && !target) {
        event->ignore();
        return true;
    }
    if (cell)
        m_hooks.onAddAttachments(files, cell->offset, true);
    else
        m_hooks.onAddAttachments(files, target->offset, false);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace Tarvel
