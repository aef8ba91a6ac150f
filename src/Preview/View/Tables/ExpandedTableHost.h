#pragma once

#include "Preview/View/TableHost.h"

namespace Tarvel {

class ExpandedTableView;

// The expanded table's answers as the host of its table controller: one table, the
// page reached through the view's editing callbacks, every change committed as the
// smallest byte-range edit of the page. Main thread only.
class ExpandedTableHost final : public TableControllerHost
{
public:
    explicit ExpandedTableHost(ExpandedTableView &view) : m_view(view) {}

    QWidget *hostView() const override;
    bool cellsEditable() const override;
    std::optional<QByteArray> pageBytes() const override;
    qint64 pageRevision() const override;
    // The table shown stands for the page as it was when it was last given; the cell
    // editor's keystrokes move the page past it.
    qint64 shownRevision() const override { return m_shownRevision; }
    void noteTableShown() { m_shownRevision = pageRevision(); }
    void noteEdited(qint64 revision) { m_editedRevision = revision; }
    PageEditing::Style editStyle() const override;
    CellEditorEnvironment cellEditorEnvironment() override;
    QWidget *tableSurface(qint64 ordinal) const override;
    std::optional<RenderBlock::Table> tableContent(qint64 ordinal) const override;
    std::optional<qint64> tableSourceOffset(qint64 ordinal) const override;
    std::optional<MarkdownTable> markdownTable(qint64 ordinal, const QByteArray &bytes) override;
    std::optional<std::pair<int, int>> tableSize(qint64 ordinal) const override;
    void commit(const ListEditing::Edit &edit, const QByteArray &fromBytes, const QList<qint64> &keepingRows) override;
    void rerenderNow() override;
    void revealTable(qint64) override {}
    std::optional<qint64> wholeSelectedTable() const override;
    std::optional<qint64> tableWithOpenCell() const override;
    void selectTable(qint64 ordinal) override;
    void dropAttachmentSelection() override {}
    bool spanSelectionFromCell(qint64, int, int, QPoint) override { return false; }
    void dropSpanningSelection(qint64) override {}
    bool caretMayLeaveTable() const override { return false; }
    void leaveTable(qint64, bool) override {}
    void setTableLineSelected(bool) override {}
    void reportEditingContext() override;

private:
    ExpandedTableView &m_view;
    // Without a revision from the page: the last one its edits answered.
    qint64 m_editedRevision = 0;
    qint64 m_shownRevision = 0;
};

} // namespace Tarvel
