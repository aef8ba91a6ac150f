/*
 * Runs a nested page editor over one table cell and writes its edits into the host page. Typing
 * reaches the page host's edit(), which checks the page revision and the cell's byte range before
 * recording anything; a refused edit only reports the editor stale. Key presses pass through the
 * frame's event filter first, where the table controller may take them to move between cells or
 * extend a selection. The frame's geometry follows the text: placeOver() gives the cell, and later
 * changes of the document's size fit the height again. The editor keeps a pointer to the host, so
 * it must be destroyed before it.
 */
#include "Preview/View/Tables/CellEditorFrame.h"

#include "Preview/Editing/PageEditingContext.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableController.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace Tarvel {

CellEditorPageHost::CellEditorPageHost(CellEditorEnvironment environment) : m_environment(std::move(environment))
{
    // The page's revision at opening is the baseline, so the first edit is accepted if the page
    // has not changed since.
    markSynced();
}

QByteArray CellEditorPageHost::documentBytes() const
{
    return m_environment.bytes ? m_environment.bytes() : QByteArray();
}

qint64 CellEditorPageHost::revision() const
{
    return m_environment.revision ? m_environment.revision() : -1;
}

void CellEditorPageHost::markSynced()
{
    m_synced = revision();
}

// Writes only if the page is still at the synced revision, a recorder is set and the range lies in
// the cell. Both ends are inclusive: in a cell at 10 to 15, an insertion at 15 to 15 passes, while
// 14 to 16 is refused. Without a known cell range every edit is refused. A refusal returns the
// page's current revision and leaves the synced one as it was.
qint64 CellEditorPageHost::edit(const ByteRange &range, const QByteArray &bytes, const QString &actionName, bool typing)
{
    const qint64 now = revision();
    const std::optional<ByteRange> cell = cellRange ? cellRange() : std::nullopt;
    const bool inCell = cell && range.start >= cell->start && range.end <= cell->end;
    if (now != m_synced || !m_environment.record || !inCell) {
        // The page changed under the editor, or the edit would reach past the cell:
        // nothing is written, and the editor closes.
        if (onStale)
            onStale();
        return now;
    }
    // The edit itself moves the page to a new revision. Taking it as synced lets the next
    // keystroke through.
    m_synced = m_environment.record(range, bytes, actionName, typing);
    return m_synced;
}

namespace {

Qt::Alignment qtAlignment(RenderBlock::Table::Alignment alignment)
{
    switch (alignment) {
    case RenderBlock::Table::Alignment::center: return Qt::AlignHCenter;
    case RenderBlock::Table::Alignment::trailing: return Qt::AlignRight;
    case RenderBlock::Table::Alignment::leading: break;
    }
    return Qt::AlignLeft;
}

} // namespace

CellEditorFrame::CellEditorFrame(const QList<InlineRun> &runs, RenderBlock::Table::Alignment alignment, bool header,
                                 CellEditorEnvironment environment, TableController *owner, QWidget *parent)
    : QWidget(parent), m_host(std::move(environment)), m_owner(owner)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    m_editor = new PageTextView(this);
    m_editor->setCellController(owner);
    m_editor->setHost(&m_host);
    // Looked up at each edit and not stored, since typing changes the cell's length. When the text
    // does not start in a cell box there is no range, and edit() refuses.
    m_host.cellRange = [this]() -> std::optional<ByteRange> {
        const BoxPointer box = PageEditing::boxAt(m_editor->cycle().text(), 0);
        if (!box || box->held().kind.tag != TextContainer::Kind::Tag::cell)
            return std::nullopt;
        return box->byteRange();
    };
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cell's padding is laid around the editor by fitHeight(); a document margin would add to
    // it and shift the text.
    m_editor->document()->setDocumentMargin(0);
    m_editor->setAccessibleName(tr("Table cell"));
    m_editor->cycle().setEditStyle(m_host.environment().editStyle);
    QTextOption option = m_editor->document()->defaultTextOption();
    option.setAlignment(qtAlignment(alignment));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_editor->document()->setDefaultTextOption(option);
    // The page draws body text at 15 points and cells at 14: the cell's paragraph is
    // built at 14/15 of the zoom so that the editor's body text is the cell's size.
    PageStyle style;
    // At zoom 1.5 the style's zoom is 1.4: body text of 15 points becomes 21, the same as a cell's
    // 14 points at 1.5.
    style.zoom = m_host.environment().zoom * 14 / 15;
    // The header's weight is the table's drawing: in the editor the runs stay as they
    // are, so that what is typed is written as plain cell text.
    Q_UNUSED(header);
    RenderBlock block;
    block.kind = RenderBlock::Kind::paragraph(runs);
    PageText text = PageTextBuilder::build({block}, style);
    m_editor->show(text, style, true, m_host.revision());
    m_editor->hooks().onLink = m_host.environment().follow;
    // Undo and redo are passed to onUndo, because the cell's edits are recorded as edits of the
    // page.
    const auto undo = [this](bool redo) -> std::optional<qsizetype> {
        if (onUndo)
            onUndo(redo);
        return std::nullopt;
    };
    m_editor->hooks().onUndo = [undo] { return undo(false); };
    m_editor->hooks().onRedo = [undo] { return undo(true); };
    // The filter sees each key before the editor does, so a key taken by the controller never
    // changes the text.
    m_editor->installEventFilter(this);
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
}

// Left to QWidget, the child editor would be deleted only after the member m_host was already
// gone.
CellEditorFrame::~CellEditorFrame()
{
    // The view goes first: it reads its host while it is taken down.
    delete m_editor;
}

qsizetype CellEditorFrame::textLength() const
{
    const QString &text = m_editor->cycle().text().string();
    // For "ab" and a line break this gives 2, so a caret after the b counts as being at the end of
    // the cell.
    return text.endsWith(u'\n') ? text.size() - 1 : text.size();
}

void CellEditorFrame::placeOver(const QRectF &cell, QSizeF padding)
{
    m_cell = cell;
    m_padding = padding;
    fitHeight();
}

void CellEditorFrame::fitHeight()
{
    // The document can report a new size before placeOver() has given a cell; there is nothing to
    // fit to yet.
    if (m_cell.isEmpty())
        return;
    // A cell narrower than its padding would give a negative width, which a text document takes as
    // no wrapping at all.
    const double textWidth = std::max(1.0, m_cell.width() - 2 * m_padding.width());
    // Set before the height is read, since the width decides where lines wrap.
    m_editor->document()->setTextWidth(textWidth);
    QTextDocument *document = m_editor->document();
    double used = document->size().height();
    // An empty cell is held by a line break: the empty line after it and the spacing
    // before that line are not the cell's, and would cover the row below.
    if (const QTextBlock last = document->lastBlock(); document->blockCount() > 1 && last.length() <= 1) {
        const QTextBlock text = last.previous();
        used = document->documentLayout()->blockBoundingRect(text).top() + text.layout()->boundingRect().bottom();
    }
    used = std::ceil(used);
    // With a cell 24 high, padding 4 and text 17.2 high, the text counts as 18 and the frame
    // becomes 26. Shorter text leaves the frame at the cell's height.
    const double height = std::max(m_cell.height(), used + 2 * m_padding.height());
    setGeometry(QRectF(m_cell.topLeft(), QSizeF(m_cell.width(), height)).toAlignedRect());
    m_editor->setGeometry(QRectF(QPointF(m_padding.width(), m_padding.height()),
                                 QSizeF(textWidth, height - 2 * m_padding.height()))
                              .toAlignedRect());
}

// Offers a key to the controller as a cell key, then as a selection key, and leaves it to the
// editor if neither is taken. Once the controller is gone, keys go straight to the editor.
bool CellEditorFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor || event->type() != QEvent::KeyPress || !m_owner)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Keypad keys, and arrow keys on macOS, carry this modifier; with it the comparisons below
    // would fail.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const QTextCursor cursor = m_editor->textCursor();
    // Tries the move on a copy of the cursor, so the real caret stays where it is.
    const auto cannotMove = [&](QTextCursor::MoveOperation operation) {
        QTextCursor probe = cursor;
        probe.clearSelection();
        return !probe.movePosition(operation);
    };
    using Key = TableController::CellKey;
    std::optional<Key> cellKey;
    switch (key->key()) {
    case Qt::Key_Tab:
        if (modifiers == Qt::NoModifier)
            cellKey = Key::tab;
        break;
    // Shift-Tab arrives as Backtab with Shift still set, so the modifiers are not compared.
    case Qt::Key_Backtab: cellKey = Key::backtab; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier)
            cellKey = Key::newline;
        break;
    case Qt::Key_Escape: cellKey = Key::escape; break;
    case Qt::Key_Up:
        if (modifiers == Qt::NoModifier && !cursor.hasSelection() && cannotMove(QTextCursor::Up))
            cellKey = Key::up;
        break;
    case Qt::Key_Down:
        // A block of one line counts as the last line even if the probe can move: in an empty cell
        // it could still step onto the empty line after the break.
        if (modifiers == Qt::NoModifier && !cursor.hasSelection()
            && (cannotMove(QTextCursor::Down) || cursor.block().layout()->lineCount() <= 1))
            cellKey = Key::down;
        break;
    case Qt::Key_Left:
        if (modifiers == Qt::NoModifier && !cursor.hasSelection() && cursor.position() == 0)
            cellKey = Key::left;
        break;
    case Qt::Key_Right:
        if (modifiers == Qt::NoModifier && !cursor.hasSelection() && cursor.position() >= textLength())
            cellKey = Key::right;
        break;
    default: break;
    }
    if (cellKey && m_owner->handleCellKey(*cellKey))
        return true;
    // Shift and an arrow at the cell's edge grow a range of cells from it.
    if (modifiers == Qt::ShiftModifier) {
        using Extend = TableController::SelectionKey;
        // Unlike the plain arrows, selected text does not prevent this: the cursor's position is
        // the moving end of the selection, and only that end must be at the edge.
        std::optional<Extend> extend;
        if (key->key() == Qt::Key_Up && cannotMove(QTextCursor::Up))
            extend = Extend::extendUp;
        else if (key->key() == Qt::Key_Down && cannotMove(QTextCursor::Down))
            extend = Extend::extendDown;
        else if (key->key() == Qt::Key_Left && cursor.position() == 0)
            extend = Extend::extendLeft;
        else if (key->key() == Qt::Key_Right && cursor.position() >= textLength())
            extend = Extend::extendRight;
        if (extend && m_owner->extendSelectionFromEditor(*extend))
            return true;
    }
    // Return never splits a cell: a table row is one line.
    if (cellKey == Key::newline)
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace Tarvel
