/*
 * Answers a table controller's questions about the shown page and carries its edits and caret
 * moves to the PageTextView. Tables are named by ordinal: tableCharacter finds the attachment's
 * index in the cycle's text, and the surface, source offset and caret placement start from that
 * index. Document bytes and their revision come from the view's PageHost, which may be null; text,
 * style and shown revision come from the edit cycle. Committing, rendering again and selecting
 * save the vertical scroll value first and put it back last, because the view scrolls to follow
 * its caret.
 */
#include "Preview/View/PageTableHost.h"

#include "Preview/Editing/PageReturn.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/Tables/TableEditing.h"
#include "Preview/View/PageCommands.h"
#include "Preview/View/PageMixedSelection.h"
#include "Preview/View/PagePointer.h"
#include "Preview/View/PageTextView.h"

#include <QPointer>
#include <QScrollBar>

namespace Tarvel {

namespace A = PageAttribute;
using Tag = PageAttachment::Content::Tag;

QWidget *PageTableHost::hostView() const
{
    return &m_view;
}

bool PageTableHost::cellsEditable() const
{
    return m_view.cycle().editable() && !m_view.isReadOnly();
}

std::optional<QByteArray> PageTableHost::pageBytes() const
{
    // Without a host the result is nullopt, which a caller can tell from an empty document.
    if (!m_view.host())
        return std::nullopt;
    return m_view.host()->documentBytes();
}

qint64 PageTableHost::pageRevision() const
{
    return m_view.host() ? m_view.host()->revision() : -1;
}

qint64 PageTableHost::shownRevision() const
{
    return m_view.cycle().shownRevision();
}

PageEditing::Style PageTableHost::editStyle() const
{
    return m_view.cycle().editStyle();
}

CellEditorEnvironment PageTableHost::cellEditorEnvironment()
{
    CellEditorEnvironment environment;
    // Zoom and edit style are read once, here; bytes and revision are asked of the host at each
    // call.
    environment.zoom = m_view.cycle().style().zoom;
    environment.editStyle = m_view.cycle().editStyle();
    // The closures hold a guarded pointer instead of this object, so one that outlives the view
    // finds null. They then answer with empty bytes, revision -1 or recorded revision 0, or do
    // nothing.
    const QPointer<PageTextView> view(&m_view);
    environment.bytes = [view] {
        return view && view->host() ? view->host()->documentBytes() : QByteArray();
    };
    environment.revision = [view] { return view && view->host() ? view->host()->revision() : qint64(-1); };
    environment.record = [view](const ByteRange &range, const QByteArray &bytes, const QString &action, bool typing) {
        if (!view || !view->host())
            return qint64(0);
        const qint64 revision = view->host()->edit(range, bytes, action, typing);
        // The number comes from the edit just made, so the host must record the edit before the
        // cycle hears of its revision.
        view->cycle().setEditedRevision(revision);
        return revision;
    };
    environment.undo = [view](bool redo) {
        if (!view)
            return;
        const auto &step = redo ? view->hooks().onRedo : view->hooks().onUndo;
        if (step) {
            // A step that returns no offset leaves the cycle's caret offset as it was. An unset
            // hook does nothing here, without the beep that the view's own undo key gives.
            if (std::optional<qsizetype> offset = step())
                view->cycle().setCaretSourceOffset(offset);
        }
    };
    environment.follow = [view](const RenderLink &link, Qt::KeyboardModifiers modifiers) {
        if (!view)
            return;
        // The view's constructor creates the PagePointer as a child and keeps no member for it, so
        // it is looked up by type.
        if (auto *pointer = view->findChild<PagePointer *>())
            pointer->followLink(link, modifiers);
    };
    return environment;
}

std::optional<qsizetype> PageTableHost::tableCharacter(qint64 ordinal) const
{
    // Walks the attachment runs from the top and stops at the first whose tableInfo has this
    // ordinal. The index holds only for the text as it is now: look it up again after an edit or a
    // render.
    const AttributedText &text = m_view.cycle().text();
    for (const auto &span : text.spans(A::attachment)) {
        auto attachment = text.object<PageAttachment>(A::attachment, span.start);
        if (attachment && attachment->tableInfo && attachment->tableInfo->ordinal == ordinal)
            return span.start;
    }
    return std::nullopt;
}

QWidget *PageTableHost::tableSurface(qint64 ordinal) const
{
    const std::optional<qsizetype> index = tableCharacter(ordinal);
    if (!index)
        return nullptr;
    auto attachment = m_view.cycle().text().object<PageAttachment>(A::attachment, *index);
    // The view is null while none has been made for the table, or after it was released offscreen;
    // revealTable places one.
    return attachment && attachment->content.tag == Tag::table ? m_view.hostedView(attachment.get()) : nullptr;
}

std::optional<RenderBlock::Table> PageTableHost::tableContent(qint64 ordinal) const
{
    if (auto found = findTableAttachment(ordinal, m_view.cycle().text()))
        return found->first;
    return std::nullopt;
}

std::optional<qint64> PageTableHost::tableSourceOffset(qint64 ordinal) const
{
    const std::optional<qsizetype> index = tableCharacter(ordinal);
    if (!index)
        return std::nullopt;
    return sourceOffsetAtCharacter(*index, m_view.cycle().text());
}

std::optional<MarkdownTable> PageTableHost::markdownTable(qint64 ordinal, const QByteArray &bytes)
{
    const std::optional<qint64> offset = tableSourceOffset(ordinal);
    if (!offset)
        return std::nullopt;
    // The page as last parsed, when those are its bytes: a long page is not parsed
    // again for each table command.
    const std::shared_ptr<const PageSnapshot> snapshot = m_view.cycle().currentSnapshot();
    // A parsed document's positions fit only the bytes it was parsed from, so other bytes go to
    // the overload that takes no document.
    if (snapshot && snapshot->document && snapshot->bytes == bytes)
        return TableEditing::tableAt(*offset, *snapshot->document, bytes);
    return TableEditing::tableAt(*offset, bytes);
}

std::optional<std::pair<int, int>> PageTableHost::tableSize(qint64 ordinal) const
{
    const std::optional<RenderBlock::Table> table = tableContent(ordinal);
    if (!table)
        return std::nullopt;
    // Rows may differ in length, so the widest one counts, and the header adds one row. A header
    // of 2 cells over rows of 3 and 1 cells gives 3 rows and 3 columns.
    qsizetype columns = table->header.size();
    for (const auto &row : table->rows)
        columns = std::max(columns, row.size());
    return std::pair{int(table->rows.size() + 1), int(columns)};
}

void PageTableHost::commit(const ListEditing::Edit &edit, const QByteArray &, const QList<qint64> &)
{
    // The caret the edit leaves lies after the table: followed, it would scroll the
    // page to the table's end, away from the cell the controller opens next.
    const int scrolled = m_view.verticalScrollBar()->value();
    m_view.commit(edit);
    // The scroll bar keeps the value within its range, so a page that became shorter stops at its
    // new end.
    m_view.verticalScrollBar()->setValue(scrolled);
}

void PageTableHost::rerenderNow()
{
    PageHost *host = m_view.host();
    if (!host)
        return;
    // The caret kept at the table is set again: followed, it would scroll the page
    // to the table's end, away from the cell being edited.
    const int scrolled = m_view.verticalScrollBar()->value();
    // A null snapshot leaves the page as it is shown.
    if (std::shared_ptr<const PageSnapshot> snapshot = host->renderNow(host->documentBytes()))
        m_view.show(snapshot, m_view.cycle().style(), true);
    m_view.verticalScrollBar()->setValue(scrolled);
}

void PageTableHost::revealTable(qint64 ordinal)
{
    if (const std::optional<qsizetype> index = tableCharacter(ordinal)) {
        QTextCursor cursor(m_view.document());
        cursor.setPosition(int(*index));
        // Scrolled to without moving the caret, which would end a line selection.
        const QRect shown = m_view.cursorRect(cursor);
        // The rectangle is in viewport coordinates, so its top is added to the scroll value. With
        // height 800, scroll 1000 and top 1500 the new value is 1000 + 1500 - 200 = 2300, which
        // puts the table a quarter of the way down. A caret rectangle that is even partly in view
        // causes no scrolling.
        const int height = m_view.viewport()->height();
        if (shown.bottom() < 0 || shown.top() > height)
            m_view.verticalScrollBar()->setValue(m_view.verticalScrollBar()->value() + shown.top() - height / 4);
        // Its view is placed now, so that the table has a surface.
        m_view.placeAttachmentViews();
    }
}

std::optional<qint64> PageTableHost::wholeSelectedTable() const
{
    const QTextCursor cursor = m_view.textCursor();
    // A table is one character in the text, so it is wholly selected when the selection is exactly
    // that character.
    if (cursor.selectionEnd() - cursor.selectionStart() != 1)
        return std::nullopt;
    auto attachment = m_view.cycle().text().object<PageAttachment>(A::attachment, cursor.selectionStart());
    if (!attachment || !attachment->tableInfo)
        return std::nullopt;
    return attachment->tableInfo->ordinal;
}

void PageTableHost::placeCaret(qsizetype index, qsizetype length)
{
    QTextCursor cursor(m_view.document());
    // Qt counts the final paragraph separator, so the last caret position is one less: 10
    // characters count as 11 and end at 10. Index 9 with length 5 then selects 9 to 10.
    const int end = m_view.document()->characterCount() - 1;
    cursor.setPosition(std::clamp(int(index), 0, end));
    // The first call moved the anchor along with the caret; keeping it there now makes the
    // selection, or a bare caret at length 0.
    cursor.setPosition(std::clamp(int(index + length), 0, end), QTextCursor::KeepAnchor);
    m_view.setTextCursor(cursor);
}

void PageTableHost::selectTable(qint64 ordinal)
{
    // The page stays where it is: the table is on screen already.
    const int scrolled = m_view.verticalScrollBar()->value();
    if (const std::optional<qsizetype> index = tableCharacter(ordinal))
        placeCaret(*index, 1);
    m_view.verticalScrollBar()->setValue(scrolled);
}

void PageTableHost::dropAttachmentSelection()
{
    const QTextCursor cursor = m_view.textCursor();
    const int scrolled = m_view.verticalScrollBar()->value();
    // This applies to an attachment of any kind, not only a table. The caret lands just before it.
    if (cursor.selectionEnd() - cursor.selectionStart() == 1
        && m_view.cycle().text().object<PageAttachment>(A::attachment, cursor.selectionStart()))
        placeCaret(cursor.selectionStart());
    m_view.verticalScrollBar()->setValue(scrolled);
}

void PageTableHost::leaveTable(qint64 ordinal, bool before)
{
    const std::optional<qsizetype> found = tableCharacter(ordinal);
    if (!found)
        return;
    const qsizetype i = *found;
    const qsizetype length = m_view.cycle().text().length();
    PageHost *host = m_view.host();
    if (!before) {
        // With the table at 0 and a length of 4 the caret goes to 2, the next paragraph's start.
        // With a length of 2 nothing follows the line break, so a paragraph is opened instead.
        if (i + 2 < length) {
            placeCaret(i + 2); // past the attachment and the line break after it
            return;
        }
        // The table ends the page: a paragraph opens after it.
        if (host) {
            if (auto change = PageEditing::openParagraph(i + 1, m_view.cycle().text(), host->documentBytes(),
                                                         m_view.cycle().bodyTypingAttributes()))
                m_view.apply(*change);
        }
        return;
    }
    if (i > 0) {
        // One back from the attachment is before the line break that precedes it, at the end of
        // the paragraph above.
        placeCaret(i - 1);
        return;
    }
    // The table starts the page, so a paragraph is opened at index 0. Without a host there are no
    // bytes to work on and nothing happens.
    if (host) {
        if (auto change = PageEditing::openParagraph(0, m_view.cycle().text(), host->documentBytes(),
                                                     m_view.cycle().bodyTypingAttributes()))
            m_view.apply(*change);
    }
}

bool PageTableHost::spanSelectionFromCell(qint64 ordinal, int row, int column, QPoint windowPoint)
{
    return m_view.mixedSelection().extendCellDragIntoText(ordinal, {row, column}, windowPoint);
}

void PageTableHost::dropSpanningSelection(qint64 ordinal)
{
    m_view.mixedSelection().endCellDragInText(ordinal);
}

void PageTableHost::reportEditingContext()
{
    m_view.commands().reportEditingContext();
}

std::optional<QUrl> PageTableHost::quickLookURL() const
{
    const QTextCursor cursor = m_view.textCursor();
    if (cursor.selectionEnd() - cursor.selectionStart() != 1)
        return std::nullopt;
    auto attachment = m_view.cycle().text().object<PageAttachment>(A::attachment, cursor.selectionStart());
    if (!attachment)
        return std::nullopt;
    switch (attachment->content.tag) {
    case Tag::image:
        // The image's URL is optional and tested before use; a remote or missing image has no
        // preview.
        if (attachment->content.image->url && attachment->content.image->url->isLocalFile()
            && !attachment->content.image->isMissing)
            return *attachment->content.image->url;
        return std::nullopt;
    case Tag::fileChip:
        if (attachment->content.chip->url.isLocalFile())
            return attachment->content.chip->url;
        return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace Tarvel
