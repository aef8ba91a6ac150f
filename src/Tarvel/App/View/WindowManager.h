#pragma once

#include "Tarvel/App/AppModel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

namespace Tarvel {

class WindowManager;

// Makes the documentation window for a route. The window registers itself with the
// model when shown and leaves when it goes.
class DocumentationWindowFactory
{
public:
    virtual ~DocumentationWindowFactory() = default;
    virtual QWidget *createWindow(AppModel &model, WindowManager &windows, const WindowRoute &route) = 0;
};

// The documentation windows by route id, and the welcome window.
class WindowManager final : public QObject, public WindowOpening
{
    Q_OBJECT

public:
    WindowManager(AppModel &model, std::unique_ptr<DocumentationWindowFactory> factory, QObject *parent = nullptr);
    ~WindowManager() override;

    // The welcome window is made on first use by this function.
    void setWelcomeFactory(std::function<QWidget *()> factory) { m_welcomeFactory = std::move(factory); }

    void openWindow(const WindowRoute &route) override;
    void bringForward(const WindowRoute &route) override;
    void showWelcome() override;
    // A window with no route of its own: the model's route for a new window.
    void openNewWindow();
    // Opens `route` as a new tab of the window `parentID`, directly after it; as a
    // window of its own when that window is gone.
    void openTab(const WindowRoute &route, const QUuid &parentID);
    // Shows the next or previous tab of the window's tab bar; nothing for a window alone.
    void showNextTab(QWidget *window);
    void showPreviousTab(QWidget *window);
    // The top-level window showing a documentation window: its tab host, or itself.
    static QWidget *frameWindow(QWidget *window);

    QWidget *window(const QUuid &routeID) const;
    QList<QWidget *> documentationWindows() const;
    QWidget *welcomeWindow() const { return m_welcome; }
    AppModel &model() { return m_model; }

    static constexpr QSize defaultSize{1100, 750};

Q_SIGNALS:
    void windowOpened(QWidget *window);

protected:
    // A window whose sheet closes takes the keyboard back.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool placeAsTab(const QUuid &id, QWidget *window);
    void addTab(QWidget *anchor, QWidget *window, bool after);

    AppModel &m_model;
    std::unique_ptr<DocumentationWindowFactory> m_factory;
    std::function<QWidget *()> m_welcomeFactory;
    QHash<QUuid, QPointer<QWidget>> m_windows;
    QPointer<QWidget> m_welcome;
};

} // namespace Tarvel
