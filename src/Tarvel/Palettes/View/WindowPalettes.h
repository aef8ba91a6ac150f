#pragma once

#include "Tarvel/Palettes/PageFilter.h"
#include "Tarvel/Palettes/PaletteModels.h"
#include "Tarvel/Palettes/View/PaletteFrame.h"
#include "Tarvel/Window/WindowContext.h"

#include <QMenuBar>
#include <QObject>
#include <QPointer>

#include <functional>

namespace Tarvel {

class OpenFolder;
class WindowNavigation;
class WindowPresentation;
struct WindowRoute;

// The palettes and the sidebar filter of one documentation window. It follows the
// presentation's palette: every opening makes a fresh model and shows its frame over
// the page column, 48 points below its top, above a layer that closes the palette
// when clicked; closing drops the model. Opening a row closes the palette first.
class WindowPalettes final : public QObject
{
    Q_OBJECT

public:
    // Opens a page in another window; without one, Ctrl+Shift rows open here.
    using OpenElsewhere = std::function<void(const QString &page, OpenTarget target)>;

    WindowPalettes(OpenFolder &folder, WindowNavigation *navigation, WindowPresentation *presentation,
                   QWidget *pageColumn, QObject *parent = nullptr);
    ~WindowPalettes() override;

    void showQuickOpen();
    void showSearch();
    void close();

    // The menu bar whose enabled items the search palette offers as commands.
    void setMenuBar(QMenuBar *menuBar) { m_menuBar = menuBar; }
    void setOpenElsewhere(OpenElsewhere open) { m_openElsewhere = std::move(open); }
    // Replaces what the new-page row does: by default it starts a page titled by the
    // query through the window's page flows.
    void setNewPageFromQuery(std::function<void(const QString &)> start) { m_newPage = std::move(start); }

    SearchPanelModel *searchPanel() const { return m_searchPanel; }
    QuickOpenModel *quickOpen() const { return m_quickOpen; }
    PaletteFrame *frame() const { return m_frame; }
    QWidget *overlay() const { return m_overlay; }
    // The sidebar filter: its query and matches.
    PageFilter *filter() const { return m_filter; }

    void openRow(const PaletteRow &row, Qt::KeyboardModifiers modifiers);

    // The enabled items of a menu bar matching every word of the query (at most 4).
    static QList<PaletteRow> menuCommandRows(QMenuBar *menuBar, const QString &query);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paletteChanged();
    void dropModels();
    void showFrame(PaletteModel *model, bool search);
    void placeOverlay();
    void updateStatus();
    QList<RecentPage> recent() const;

    OpenFolder &m_folder;
    QPointer<WindowNavigation> m_navigation;
    QPointer<WindowPresentation> m_presentation;
    QPointer<QWidget> m_pageColumn;
    QPointer<QMenuBar> m_menuBar;
    OpenElsewhere m_openElsewhere;
    std::function<void(const QString &)> m_newPage;
    QPointer<SearchPanelModel> m_searchPanel;
    QPointer<QuickOpenModel> m_quickOpen;
    QPointer<QWidget> m_overlay;
    QPointer<PaletteFrame> m_frame;
    PageFilter *m_filter = nullptr;
};

} // namespace Tarvel
