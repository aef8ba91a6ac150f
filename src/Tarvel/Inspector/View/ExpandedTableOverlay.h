#pragma once

#include "Preview/Session/PageSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Tarvel {

class ExpandedTableModel;
class ExpandedTablePane;
class PageDocument;
class TableAttachmentView;
class PageAreaView;
class WindowPresentation;

// Shows the window's expanded table as a pane over the whole page area while the
// presentation has one, and takes it away when the table is closed or another page
// is shown; the page's table buttons expand their table, and the table at the
// caret is the presentation's current table. Lives as long as the page area.
class ExpandedTableOverlay final : public QObject
{
    Q_OBJECT
public:
    ExpandedTableOverlay(PageAreaView &area, WindowPresentation &presentation,
                         std::function<PageRenderSettings()> settings);
    ~ExpandedTableOverlay() override;

    ExpandedTablePane *pane() const;
    // Another page is shown in the area: an expanded table of the last one closes.
    void pageShown(const std::shared_ptr<PageDocument> &document);
    // The ordinal of the table whose Markdown holds the page's caret, if any.
    static std::optional<qint64> tableAtCaret(const PageAreaView &area);
    // The ordinal of a table view of the area's rendered page.
    static std::optional<qint64> tableOfView(const PageAreaView &area, const TableAttachmentView &table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void expandedChanged();
    void updateCurrentTable(QWidget *clicked);

    QPointer<PageAreaView> m_area;
    QPointer<WindowPresentation> m_presentation;
    std::function<PageRenderSettings()> m_settings;
    QPointer<ExpandedTablePane> m_pane;
    std::weak_ptr<ExpandedTableModel> m_paneModel;
    // The event last handled and its time: compared, never read.
    std::pair<const void *, quint64> m_lastEvent{nullptr, 0};
};

} // namespace Tarvel
