/*
 * Declares the adapter through which a TableController works on a PageTextView without knowing its
 * class. The view creates it on the first call for its table controller, just before the
 * controller that holds a reference to it, and its destructor resets the controller first. Apart
 * from the line selection flag it keeps no state, so answers follow the view's current text and
 * host.
 */
#pragma once

#include "Preview/View/TableHost.h"

namespace Tarvel {

class PageTextView;

// The page view's answers as a table host and preview source. Selection and caret
// moves go through the view; edits through its edit cycle. Main thread only.
class PageTableHost final : public TableControllerHost, public QuickLookSource
{
public:
    explicit PageTableHost(PageTextView &view) : m_view(view) {}

    QWidget *hostView() const override;
    bool cellsEditable() const override;
    std::optional<QByteArray> pageBytes() const override;
    qint64 pageRevision() const override;
    qint64 shownRevision() const override;
    PageEditing::Style editStyle() const override;
    CellEditorEnvironment cellEditorEnvironment() override;
    QWidget *tableSurface(qint64 ordinal) const override;
    std::optional<RenderBlock::Table> tableContent(qint64 ordinal) const override;
    std::optional<qint64> tableSourceOffset(qint64 ordinal) const override;
    std::optional<MarkdownTable> markdownTable(qint64 ordinal, const QByteArray &bytes) override;
    std::optional<std::pair<int, int>> tableSize(qint64 ordinal) const override;
    void commit(const ListEditing::Edit &edit, const QByteArray &fromBytes, const QList<qint64> &keepingRows) override;
    void rerenderNow() override;
    void revealTable(qint64 ordinal) override;
    std::optional<qint64> wholeSelectedTable() const override;
    void selectTable(qint64 ordinal) override;
    void dropAttachmentSelection() override;
    bool spanSelectionFromCell(qint64 ordinal, int row, int column, QPoint windowPoint) override;
    void dropSpanningSelection(qint64 ordinal) override;
    // The page has text around its tables, so the caret may go on from a cell into it; leaveTable
    // makes that move.
    bool caretMayLeaveTable() const override { return true; }
    void leaveTable(qint64 ordinal, bool before) override;
    void setTableLineSelected(bool selected) override { m_tableLineSelected = selected; }
    bool tableLineSelected() const { return m_tableLineSelected; }
    void reportEditingContext() override;

    std::optional<QUrl> quickLookURL() const override;

    // The character of the table's attachment.
    std::optional<qsizetype> tableCharacter(qint64 ordinal) const;

private:
    // Both ends are clamped to the document; length 0 gives a caret without a selection.
    void placeCaret(qsizetype index, qsizetype length = 0);

    // The view owns this object and must outlive it.
    PageTextView &m_view;
    // Only stored here: the controller sets it, and nothing in this class acts on it.
    bool m_tableLineSelected = false;
};

} // namespace Tarvel
