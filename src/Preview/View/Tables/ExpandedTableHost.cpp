/*
 * Answers the table controller's questions about the one table a view shows and carries its
 * changes back to that view. What concerns the page comes from the view's editing callbacks;
 * without them there are no page bytes. The view keeps source positions that lag behind the
 * typing, so they are brought up to date before a table or an offset is given out. Keystrokes in a
 * cell go through the callbacks made in cellEditorEnvironment, other changes through commit.
 */
#include "Preview/View/Tables/ExpandedTableHost.h"

#include "Preview/View/Tables/ExpandedTableView.h"
#include "Preview/View/Tables/TableController.h"

#include <QPointer>

namespace Tarvel {

QWidget *ExpandedTableHost::hostView() const
{
    return &m_view;
}

bool ExpandedTableHost::cellsEditable() const
{
    return m_view.editing().has_value();
}

// Without editing the answer is -1. With editing but no revision callback, the last revision noted
// by noteEdited stands in, 0 before the first edit.
qint64 ExpandedTableHost::pageRevision() const
{
    const std::optional<ExpandedTableEditing> &editing = m_view.editing();
    if (!editing)
        return -1;
    return editing->revision ? editing->revision() : m_editedRevision;
}

std::optional<QByteArray> ExpandedTableHost::pageBytes() const
{
    const std::optional<ExpandedTableEditing> &editing = m_view.editing();
    if (!editing || !editing->bytes)
        return std::nullopt;
    return editing->bytes();
}

PageEditing::Style ExpandedTableHost::editStyle() const
{
    return m_view.editing() ? m_view.editing()->style : PageEditing::Style{};
}

CellEditorEnvironment ExpandedTableHost::cellEditorEnvironment()
{
    CellEditorEnvironment environment;
    const std::optional<ExpandedTableView::Configuration> &configuration = m_view.configuration();
    environment.zoom = configuration ? configuration->zoom : 1;
    environment.editStyle = editStyle();
    // A copy, because the undo callback below keeps it and may run after the view's own callbacks
    // have been replaced.
    const std::optional<ExpandedTableEditing> editing = m_view.editing();
    if (!editing)
        return environment;
    environment.bytes = editing->bytes;
    const QPointer<ExpandedTableView> view(&m_view);
    environment.revision = [view] { return view ? view->controllerHost().pageRevision() : qint64(-1); };
    // Each keystroke: the shown cells' source ranges follow it, then it is an edit of
    // the page.
    environment.record = [view, onEdit = editing->onEdit, pageBytes = editing->bytes](
                             const ByteRange &range, const QByteArray &bytes, const QString &actionName,
                             bool typing) -> qint64 {
        // Everything from the old end of the range moves by the growth: replacing bytes 10 to 14
        // with 7 bytes gives offset 14 and a shift of 3.
        if (view)
            view->shiftTables(range.end, bytes.size() - range.size());
        if (!onEdit)
            return 0;
        // The editor writes its cell's text whole; the page hears of the bytes that
        // changed in it only.
        ByteRange changed = range;
        QByteArray replacement = bytes;
        // Read before the edit is made, since the range counts in the bytes as they are now.
        const QByteArray page = pageBytes ? pageBytes() : QByteArray();
        // A range that does not lie within the page cannot be compared, and the replacement then
        // goes out whole.
        if (range.start >= 0 && range.end <= page.size()) {
            const ExpandedTableView::Replacement narrowed =
                ExpandedTableView::smallestChange(page.mid(range.start, range.size()), bytes);
            // The narrowed range counts from the start of the cell. For a cell at 100 whose text
            // goes from "cat" to "cart", it is 2 to 2, so the page is told to insert "r" at 102.
            changed = ByteRange{range.start + narrowed.start, range.start + narrowed.end};
            replacement = narrowed.bytes;
        }
        const qint64 revision = onEdit(changed, replacement, actionName, typing);
        // Checked again, since the edit callback may have run code that removed the view.
        if (view)
            view->controllerHost().noteEdited(revision);
        return revision;
    };
    environment.follow = [view](const RenderLink &link, Qt::KeyboardModifiers) {
        if (view && view->openLink)
            view->openLink(link);
    };
    environment.undo = [editing](bool redo) {
        const std::function<void()> &run = redo ? editing->onRedo : editing->onUndo;
        if (run)
            run();
    };
    environment.checksSpelling = editing->checksSpelling;
    return environment;
}

// The view is its own surface, but only for its own ordinal and once it has a table to show.
QWidget *ExpandedTableHost::tableSurface(qint64 ordinal) const
{
    return ordinal == m_view.ordinal && m_view.shownTable() ? &m_view : nullptr;
}

std::optional<RenderBlock::Table> ExpandedTableHost::tableContent(qint64 ordinal) const
{
    if (ordinal != m_view.ordinal)
        return std::nullopt;
    // Until this call the ranges in the table may still be those from before the last keystrokes.
    m_view.applyPendingShifts();
    return m_view.shownTable();
}

std::optional<qint64> ExpandedTableHost::tableSourceOffset(qint64 ordinal) const
{
    const std::optional<QByteArray> bytes = pageBytes();
    if (ordinal != m_view.ordinal || !bytes)
        return std::nullopt;
    m_view.applyPendingShifts();
    if (const std::optional<MarkdownTable> table = m_view.markdownTable(*bytes))
        return table->range.start;
    return std::nullopt;
}

std::optional<MarkdownTable> ExpandedTableHost::markdownTable(qint64 ordinal, const QByteArray &bytes)
{
    if (ordinal != m_view.ordinal)
        return std::nullopt;
    m_view.applyPendingShifts();
    return m_view.markdownTable(bytes);
}

// The counts are those of the whole table with the header as a row: 5 body rows of 3 cells under a
// header of 3 give 6 and 3.
std::optional<std::pair<int, int>> ExpandedTableHost::tableSize(qint64 ordinal) const
{
    if (ordinal != m_view.ordinal || !m_view.configuration())
        return std::nullopt;
    const PageEditing::Context context = m_view.tableContext();
    return std::pair{int(context.tableRows), int(context.tableColumns)};
}

void ExpandedTableHost::commit(const ListEditing::Edit &edit, const QByteArray &fromBytes,
                               const QList<qint64> &keepingRows)
{
    // A filter keeps showing the rows the change was made from and the one after
    // them, where an inserted or duplicated row lands, and the rows asked for.
    QList<qint64> keeping = keepingRows;
    if (const auto &selected = m_view.controller().lineSelection()) {
        const TableLineSelection &line = selected->line;
        if (line.tag == TableLineSelection::Tag::row) {
            keeping = {line.index, line.index + 1};
        } else if (line.tag == TableLineSelection::Tag::cells) {
            // With rows 2 to 4 selected, 2, 3, 4 and 5 are added. These numbers count the header
            // as 0; the view's commit turns them into body indices.
            const auto [top, bottom] = line.cells.rowSpan();
            for (qint64 row = top; row <= bottom + 1; ++row)
                keeping.append(row);
        }
    }
    m_view.commit(edit.bytes, fromBytes, edit.actionName, keeping);
}

void ExpandedTableHost::rerenderNow()
{
    const std::optional<ExpandedTableEditing> &editing = m_view.editing();
    if (!editing || !editing->renderNow || !editing->bytes)
        return;
    // When the render finds no table, the one shown stays.
    if (const std::optional<RenderBlock::Table> table = editing->renderNow(editing->bytes()))
        m_view.setTable(*table, {});
}

// The table counts as selected as a whole when it has the focus with neither a cell open nor a
// line selected. That is why selectTable only has to give it the focus.
std::optional<qint64> ExpandedTableHost::wholeSelectedTable() const
{
    if (!m_view.editing() || m_view.editingCell() || m_view.controller().lineSelection() || !m_view.hasFocus())
        return std::nullopt;
    return m_view.ordinal;
}

std::optional<qint64> ExpandedTableHost::tableWithOpenCell() const
{
    if (!m_view.editing() || !m_view.hasOpenCell())
        return std::nullopt;
    return m_view.ordinal;
}

void ExpandedTableHost::selectTable(qint64)
{
    if (!m_view.hasFocus())
        m_view.setFocus(Qt::OtherFocusReason);
}

void ExpandedTableHost::reportEditingContext()
{
    m_view.reportEditingContext();
}

} // namespace Tarvel
