#include "Tarvel/App/View/WindowManager.h"

#include "Tarvel/State/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>

namespace Tarvel {

WindowManager::WindowManager(AppModel &model, std::unique_ptr<DocumentationWindowFactory> factory, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_factory(std::move(factory))
{
    m_model.setPlacementProvider([this](const QUuid &id) -> std::optional<AppModel::WindowPlacement> {
        QWidget *shown = window(id);
        if (!shown)
            return std::nullopt;
        AppModel::WindowPlacement placement;
        placement.frame = rectText(QRectF(shown->geometry()));
        return placement;
    });
}

WindowManager::~WindowManager()
{
    m_model.setPlacementProvider({});
}

QWidget *WindowManager::window(const QUuid &routeID) const
{
    return m_windows.value(routeID).data();
}

QList<QWidget *> WindowManager::documentationWindows() const
{
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &window : m_windows) {
        if (window)
            windows.append(window);
    }
    return windows;
}

void WindowManager::openWindow(const WindowRoute &route)
{
    if (window(route.id)) {
        bringForward(route);
        return;
    }
    QWidget *created = m_factory->createWindow(m_model, *this, route);
    created->setAttribute(Qt::WA_DeleteOnClose);
    m_windows.insert(route.id, created);
    connect(created, &QObject::destroyed, this, [this, id = route.id] { m_windows.remove(id); });

    created->resize(defaultSize);
    QList<QRectF> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens.append(QRectF(screen->availableGeometry()));
    if (const std::optional<QRectF> frame = restorableFrame(m_model.takeRestoredFrame(route.id), screens))
        created->setGeometry(frame->toRect());
    created->show();
    Q_EMIT windowOpened(created);

    // The first documentation window shown opens the rest of the restored windows.
    for (const WindowRoute &restored : m_model.claimLaunchWindows())
        openWindow(restored);
}

void WindowManager::bringForward(const WindowRoute &route)
{
    QWidget *shown = window(route.id);
    if (!shown) {
        openWindow(route);
        return;
    }
    shown->showNormal();
    shown->raise();
    shown->activateWindow();
}

void WindowManager::showWelcome()
{
    if (!m_welcome && m_welcomeFactory)
        m_welcome = m_welcomeFactory();
    if (!m_welcome)
        return;
    m_welcome->show();
    m_welcome->raise();
    m_welcome->activateWindow();
}

void WindowManager::openNewWindow()
{
    openWindow(m_model.routeForNewWindow());
}

} // namespace Tarvel
