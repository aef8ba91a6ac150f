#pragma once

#include "Tarvel/App/AppModel.h"
#include "Tarvel/App/View/UnsavedPagesDialog.h"
#include "Tarvel/App/View/WindowManager.h"

#include <QLabel>
#include <QMainWindow>

namespace Tarvel {

// Builds the application's menus into a window's menu bar.
class AppActions
{
public:
    virtual ~AppActions() = default;
    virtual void addMenus(QMainWindow &window) = 0;
};

// The documentation window until the page view is built: the folder's name as its
// title and a short text on what the folder holds. It opens its folder when it is
// not open yet, registers with the model while shown, and asks before a close
// would lose unsaved pages.
class PlaceholderWindow final : public QMainWindow
{
    Q_OBJECT

public:
    PlaceholderWindow(AppModel &model, WindowManager &windows, const WindowRoute &route, AppActions *actions);
    ~PlaceholderWindow() override;

    const WindowRoute &route() const { return m_route; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void openFolder();
    void showFolder();
    void showOpeningFailed();

    AppModel &m_model;
    WindowManager &m_windows;
    WindowRoute m_route;
    QLabel *m_text = nullptr;
    UnsavedPagesDialog m_prompter{this};
    bool m_registered = false;
    bool m_allowClose = false;
    bool m_closing = false;
};

// Makes PlaceholderWindows.
class PlaceholderWindowFactory final : public DocumentationWindowFactory
{
public:
    explicit PlaceholderWindowFactory(AppActions *actions = nullptr) : m_actions(actions) {}
    QWidget *createWindow(AppModel &model, WindowManager &windows, const WindowRoute &route) override;

private:
    AppActions *m_actions;
};

} // namespace Tarvel
