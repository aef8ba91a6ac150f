#pragma once

#include "Preview/Session/PageSnapshot.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace Tarvel {

class ExpandedTablePane;
class PageDocument;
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void expandedChanged();
    void updateCurrentTable();

    QPointer<PageAreaView> m_area;
    QPointer<WindowPresentation> m_presentation;
    std::function<PageRenderSettings()> m_settings;
    QPointer<ExpandedTablePane> m_pane;
};

} // namespace Tarvel
