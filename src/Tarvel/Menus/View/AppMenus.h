#pragma once

#include "Tarvel/App/View/AppActions.h"
#include "Tarvel/Window/View/FocusTracker.h"

#include <QObject>

#include <functional>
#include <memory>

class QMenu;

namespace Tarvel {

class AppModel;
class MenuPageFlows;
class MenuPrinting;
class StarredPages;
class WindowManager;

// The menu bar of every documentation window: File, Edit, View, Insert, Format,
// Navigate and Help, built from the command catalog. Each command is one QAction per
// window; the commands the window already answers from the keyboard keep the window's
// own action, so a shortcut fires once. Titles, enabled states and help texts are
// recomputed from the window's state when a menu is about to show, when the focus
// moves and soon after the window's state changes, so shortcuts of disabled items
// stay silent. Each action is named "command:" followed by the command's name.
class AppMenus final : public QObject, public AppActions
{
    Q_OBJECT

public:
    // What the menus ask of the application.
    struct Services
    {
        std::function<void()> newDocumentation;
        std::function<void()> openFolder;
        std::function<void()> quit;
        // Adds the application's own items (update checks) to a window's Help menu.
        std::function<void(QMenu &help)> extendHelp;
        // The settings window (Edit ▸ Settings…) and the release notes (Help).
        std::function<void()> showSettings;
        std::function<void()> showWhatsNew;
    };

    AppMenus(AppModel &model, WindowManager &windows, Services services, QObject *parent = nullptr);
    ~AppMenus() override;

    void addMenus(QMainWindow &window) override;

    // Both may be null (the default): the items that need them are disabled and say why.
    void setPageFlows(MenuPageFlows *flows) { m_flows = flows; }
    void setPrinting(MenuPrinting *printing) { m_printing = printing; }
    MenuPageFlows *pageFlows() const { return m_flows; }
    MenuPrinting *printing() const { return m_printing; }

    AppModel &model() const { return m_model; }
    WindowManager &windows() const { return m_windows; }
    const Services &services() const { return m_services; }
    FocusTracker &focusTracker() { return m_focus; }
    // The starred pages of every folder ("starred.json" in the state folder).
    StarredPages &starredPages() const;

    // Help: opens the copy of the user guide in the state folder, making it first.
    void openUserGuide();
    bool hasUserGuide() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppModel &m_model;
    WindowManager &m_windows;
    Services m_services;
    FocusTracker m_focus;
    MenuPageFlows *m_flows = nullptr;
    MenuPrinting *m_printing = nullptr;
    bool m_altAlone = false; // Alt is down and no other key came with it
};

} // namespace Tarvel
