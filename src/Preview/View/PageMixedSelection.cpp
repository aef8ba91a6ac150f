/*
 * Holds one selection made of page text plus a rectangle of cells in one table, kept as a text
 * cursor range and a MixedTableSelection. Two kinds of drag build it: a text drag that reaches a
 * table goes through dragged(), a cell drag that leaves its table through
 * extendCellDragIntoText(). Both call select() for the text range and then set(), which marks the
 * cells. The table is remembered by its ordinal and looked up in the current text whenever its
 * character is needed. pressed() must come before dragged(), because m_selecting gates the drag.
 */
#include "Preview/View/PageMixedSelection.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/PageCommands.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTableHost.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QMouseEvent>
#include <QTextCursor>

namespace Tarvel {

namespace A = PageAttribute;
using PageEditing::CharacterRange;

PageMixedSelection::PageMixedSelection(PageTextView &view) : QObject(&view), m_view(view) {}

// Scans the attachment spans on each call instead of caching an index, since an edit before the
// table would shift its character. The result is nullopt once no attachment carries the ordinal.
std::optional<qsizetype> PageMixedSelection::tableCharacter(qint64 ordinal) const
{
    const AttributedText &text = m_view.cycle().text();
    for (const auto &span : text.spans(A::attachment)) {
        auto attachment = text.object<PageAttachment>(A::attachment, span.start);
        if (attachment && attachment->tableInfo && attachment->tableInfo->ordinal == ordinal)
            return span.start;
    }
    return std::nullopt;
}

// Goes from the widget under the point up to its table view, then back to the attachment hosting
// that view, because only the attachment knows the ordinal.
std::optional<std::pair<qint64, TableCellPosition>> PageMixedSelection::cellUnder(QPoint viewportPoint) const
{
    QWidget *hit = m_view.viewport()->childAt(viewportPoint);
    TableRowsCanvas *canvas = nullptr;
    TableAttachmentView *table = nullptr;
    for (QWidget *up = hit; up && up != m_view.viewport(); up = up->parentWidget()) {
        if (!canvas)
            canvas = qobject_cast<TableRowsCanvas *>(up);
        if ((table = qobject_cast<TableAttachmentView *>(up)))
            break;
    }
    if (!table)
        return std::nullopt;
    const AttributedText &text = m_view.cycle().text();
    for (const auto &span : text.spans(A::attachment)) {
        auto attachment = text.object<PageAttachment>(A::attachment, span.start);
        if (!attachment || !attachment->tableInfo || m_view.hostedView(attachment.get()) != table)
            continue;
        // The point can lie on a part of the table outside any rows canvas; the table's grid is
        // asked then. Either way the point must be mapped into that canvas before cellAt().
        if (!canvas)
            canvas = table->grid();
        const std::optional<TableCellPosition> cell =
            canvas->cellAt(QPointF(canvas->mapFrom(m_view.viewport(), viewportPoint)));
        if (!cell)
            return std::nullopt;
        return std::pair{attachment->tableInfo->ordinal, *cell};
    }
    return std::nullopt;
}

void PageMixedSelection::select(qsizetype anchor, qsizetype position)
{
    QTextCursor cursor(m_view.document());
    // characterCount() includes the final paragraph separator, so the last valid position is one
    // less: 0 in an empty document, where the count is 1.
    const int end = m_view.document()->characterCount() - 1;
    cursor.setPosition(std::clamp(int(anchor), 0, end));
    cursor.setPosition(std::clamp(int(position), 0, end), QTextCursor::KeepAnchor);
    // setTextCursor() emits selectionChanged at once. The flag keeps selectionChanged() from
    // comparing the new cursor with the old m_range and ending the selection being made.
    m_settingMixed = true;
    m_view.setTextCursor(cursor);
    m_settingMixed = false;
    // Stored in document order whatever the drag's direction: select(11, 6) gives start 6 and
    // length 5.
    m_range = {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

// With nullopt this clears the cells of the table still named by m_mixed, so set() has to call it
// before it replaces m_mixed.
void PageMixedSelection::showCells(const std::optional<MixedTableSelection> &mixed) const
{
    const qint64 ordinal = mixed ? mixed->ordinal : m_mixed ? m_mixed->ordinal : -1;
    auto *table = qobject_cast<TableAttachmentView *>(m_view.tableHost().tableSurface(ordinal));
    if (!table)
        return;
    const std::optional<TableLineSelection> selection =
        mixed ? std::optional(TableLineSelection::cellRange(mixed->cells)) : std::nullopt;
    for (TableRowsCanvas *canvas : table->findChildren<TableRowsCanvas *>()) {
        if (canvas->selection == selection)
            continue;
        canvas->selection = selection;
        canvas->redrawTiles();
    }
}

void PageMixedSelection::set(std::optional<MixedTableSelection> mixed)
{
    if (m_mixed == mixed)
        return;
    // Only a change of table needs clearing. Within the same table the call below overwrites the
    // old cells, without a repaint in between.
    if (m_mixed && (!mixed || mixed->ordinal != m_mixed->ordinal))
        showCells(std::nullopt);
    m_mixed = mixed;
    if (m_mixed)
        showCells(m_mixed);
    m_view.commands().paintSelectionTint();
}

bool PageMixedSelection::extendCellDragIntoText(qint64 ordinal, TableCellPosition anchor, QPoint windowPoint)
{
    const std::optional<qsizetype> found = tableCharacter(ordinal);
    const std::optional<std::pair<int, int>> size = m_view.tableHost().tableSize(ordinal);
    if (!found || !size)
        return false;
    const qsizetype m = *found;
    const QPoint point = m_view.viewport()->mapFrom(m_view.window(), windowPoint);
    const qsizetype i = m_view.cursorForPosition(point).position();
    m_view.tableController().clearLineSelection();
    // With the table at character 10 and 3 by 4 cells, a pointer at 14 selects text 10 to 14 and
    // cells from the anchor to {2, 3}. A pointer at 6 selects from 11 back to 6 and cells to {0,
    // 0}. Both ranges contain the table's own character, which copied() requires.
    MixedTableSelection mixed{ordinal, {anchor, {}}, m < i};
    mixed.cells.focus = mixed.textAfter ? TableCellPosition{size->first - 1, size->second - 1} : TableCellPosition{0, 0};
    if (mixed.textAfter)
        select(m, std::max(i, m + 1));
    else
        select(m + 1, i);
    set(mixed);
    return true;
}

void PageMixedSelection::endCellDragInText(qint64 ordinal)
{
    if (m_mixed && m_mixed->ordinal == ordinal)
        set(std::nullopt);
}

void PageMixedSelection::pressed(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = true;
    m_dragAnchor.reset();
    set(std::nullopt);
}

// Runs on every move and rebuilds the selection from the text cursor. Leaving the cells ends only
// the mixed part; m_selecting stays set, so entering a table again starts a new one.
void PageMixedSelection::dragged(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton) || !m_view.cycle().editable() || m_view.isReadOnly())
        return;
    const QTextCursor cursor = m_view.textCursor();
    const qsizetype p = cursor.selectionStart();
    const qsizetype k = cursor.selectionEnd() - p;
    // Taken on the first move only, because select() below sets a cursor with an anchor of its
    // own.
    if (!m_dragAnchor)
        m_dragAnchor = cursor.anchor();
    const auto under = cellUnder(event->position().toPoint());
    const std::optional<qsizetype> found = under ? tableCharacter(under->first) : std::nullopt;
    const std::optional<std::pair<int, int>> size = under ? m_view.tableHost().tableSize(under->first) : std::nullopt;
    if (!found || !size) {
        set(std::nullopt);
        return;
    }
    const qsizetype m = *found;
    const qint64 row = under->second.row;
    // When the selection starts exactly at the table's character, its start no longer tells the
    // direction, so the drag's first anchor decides.
    const bool before = p < m || (p == m && (m_dragAnchor ? *m_dragAnchor < p : p > 0));
    if (before) {
        // Whole rows are taken from the edge the drag came through. From above into row 1 of a 3
        // by 4 table the cells run {0, 0} to {1, 3}; from below, {2, 3} to {1, 0}.
        select(p, m + 1);
        set(MixedTableSelection{under->first, {{0, 0}, {row, size->second - 1}}, false});
    } else {
        select(std::max(m + 1, p + k), m);
        set(MixedTableSelection{under->first, {{size->first - 1, size->second - 1}, {row, 0}}, true});
    }
}

void PageMixedSelection::released(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    // A plain click sets no drag anchor and so leaves no mixed selection; after a drag it stays
    // for copying or deleting.
    if (!m_dragAnchor || !m_mixed)
        set(std::nullopt);
    m_dragAnchor.reset();
}

void PageMixedSelection::selectionChanged()
{
    if (m_settingMixed || m_selecting || !m_mixed)
        return;
    // Any selection other than the one made for the cells ends the mixed selection.
    const QTextCursor cursor = m_view.textCursor();
    if (CharacterRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()} != m_range)
        set(std::nullopt);
}

std::optional<MarkdownClipboard::Copied> PageMixedSelection::copied() const
{
    PageHost *host = m_view.host();
    if (!m_mixed || !host)
        return std::nullopt;
    const QTextCursor cursor = m_view.textCursor();
    const CharacterRange selected{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    const std::optional<qsizetype> t = tableCharacter(m_mixed->ordinal);
    // The end is exclusive: a table at 10 is inside 6 to 11 but not inside 6 to 10.
    if (!t || *t < selected.location || *t >= selected.end())
        return std::nullopt;
    const QByteArray bytes = host->documentBytes();
    const std::optional<MarkdownTable> table = m_view.tableHost().markdownTable(m_mixed->ordinal, bytes);
    if (!table)
        return std::nullopt;
    return MixedSelection::copied(m_view.cycle().text(), bytes, m_view.cycle().editStyle(), selected, *t, *table,
                                  *m_mixed);
}

bool PageMixedSelection::deleteSelection(const QString &typed)
{
    PageHost *host = m_view.host();
    if (!m_mixed || !host || !m_view.cycle().editable() || m_view.isReadOnly())
        return false;
    const std::optional<qsizetype> m = tableCharacter(m_mixed->ordinal);
    const QByteArray bytes = host->documentBytes();
    const std::optional<MarkdownTable> table = m ? m_view.tableHost().markdownTable(m_mixed->ordinal, bytes) : std::nullopt;
    if (!table)
        return false;
    const QTextCursor cursor = m_view.textCursor();
    const CharacterRange selected{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    // Worked out while m_mixed still describes the cells, since it is cleared before the commit
    // changes the text.
    const MixedSelection::Deletion deletion = MixedSelection::deleted(
        m_view.cycle().text(), bytes, m_view.cycle().editStyle(), selected, *m, *table, *m_mixed);
    set(std::nullopt);
    // Nothing would change, so no edit is committed and the typed text is dropped too.
    if (deletion.bytes == bytes) {
        PageSound::beep();
        return true;
    }
    ListEditing::Edit edit;
    edit.bytes = deletion.bytes;
    edit.caret = deletion.caret;
    edit.actionName = QStringLiteral("Delete");
    m_view.commit(edit);
    if (!typed.isEmpty())
        m_view.typeText(typed);
    return true;
}

} // namespace Tarvel
