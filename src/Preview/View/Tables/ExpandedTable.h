#pragma once

#include "Preview/Render/RenderBlock.h"
#include "Preview/Tables/ExpandedTableModel.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QToolButton;

namespace Tarvel {

class ExpandedTableView;

// One table of a page shown large: a header bar with the row filter, the row and
// column counts, the column-width mode, the frozen-column switch, the zoom and, where
// offered, "Open in New Window"; below it the grid of the shown rows, and a note when
// no row is shown. Without a table it says the table is no longer on the page. The
// controls change the model, and the grid follows the model. Main thread only.
class ExpandedTable final : public QWidget
{
    Q_OBJECT
public:
    explicit ExpandedTable(std::shared_ptr<ExpandedTableModel> model, QWidget *parent = nullptr);
    ~ExpandedTable() override;

    // None: the page no longer has the table.
    void setTable(std::optional<RenderBlock::Table> table);
    const std::optional<RenderBlock::Table> &table() const { return m_table; }
    void setOpenLink(std::function<void(const RenderLink &link)> openLink);
    // Offered in the pane; the table window has none.
    void setOnOpenInNewWindow(std::function<void()> open);
    void setEditing(std::optional<ExpandedTableEditing> editing);
    void setOrdinal(qint64 ordinal);
    const std::shared_ptr<ExpandedTableModel> &model() const { return m_model; }

    // "3 of 12 rows · 4 columns"; columns counts the widest of header and body rows.
    static QString countText(qint64 shown, qint64 total, qint64 columns);
    static qint64 columnCount(const RenderBlock::Table &table);

    ExpandedTableView *grid() const { return m_grid; }
    QLineEdit *filterField() const { return m_filter; }
    QLabel *countLabel() const { return m_count; }
    QLabel *noMatchLabel() const { return m_noMatch; }
    QLabel *unavailableLabel() const { return m_unavailable; }
    QToolButton *openButton() const { return m_open; }
    QToolButton *zoomInButton() const { return m_zoomIn; }
    QToolButton *zoomOutButton() const { return m_zoomOut; }
    QCheckBox *freezeSwitch() const { return m_freeze; }

Q_SIGNALS:
    // Escape in the table with no cell open.
    void escapePressed();

private:
    void refresh();

    std::shared_ptr<ExpandedTableModel> m_model;
    std::optional<RenderBlock::Table> m_table;
    std::function<void()> m_openInNewWindow;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_unavailable = nullptr;
    QLineEdit *m_filter = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_fit = nullptr;
    QToolButton *m_natural = nullptr;
    QButtonGroup *m_widths = nullptr;
    QCheckBox *m_freeze = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QToolButton *m_zoomIn = nullptr;
    QToolButton *m_open = nullptr;
    ExpandedTableView *m_grid = nullptr;
    QLabel *m_noMatch = nullptr;
};

} // namespace Tarvel
