/*
 * Keeps one widget per route id, creates it through the factory, and settles whether it stands
 * alone or becomes a tab in a WindowTabHost. A new window is entered in m_windows first, then
 * sized, then offered to placeAsTab(); only when that declines is it shown by itself. The model
 * supplies saved frames, tab neighbours and pending parents, and asks back through a placement
 * provider where a window is now. That provider captures this object until the destructor clears
 * it, so the model has to outlive the manager.
 */
#include "Tarvel/App/View/WindowManager.h"

#include "Tarvel/App/View/WindowTabHost.h"
#include "Tarvel/State/WindowFrame.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <variant>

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
        // Tabs of one host all report the host's frame. geometry() leaves out the window
        // decorations, and setGeometry() in openWindow() does the same.
        placement.frame = rectText(QRectF(frameWindow(shown)->geometry()));
        if (WindowTabHost *host = WindowTabHost::hostOf(shown)) {
            // The host's address serves only as an identity: windows reporting the same number
            // share a tab bar.
            placement.tabBar = quintptr(host);
            placement.tabBarSize = host->count();
            placement.tabIndex = std::max(host->indexOf(shown), 0);
        }
        return placement;
    });
    if (qApp)
        qApp->installEventFilter(this);
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees the events of all its objects, so the cheap type
    // test comes first; isWidgetType() also makes the static_cast below valid. Every path returns
    // false, so no event is held back.
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    auto *sheet = static_cast<QWidget *>(watched);
    if (!sheet->isWindow() || sheet->windowModality() != Qt::WindowModal || !sheet->parentWidget())
        return false;
    // Without a window manager to hand the keyboard back, a closed sheet would leave
    // its window without it.
    QMetaObject::invokeMethod(
        this,
        [owner = QPointer<QWidget>(sheet->parentWidget()->window())] {
            // Another sheet or alert shown meanwhile keeps the keyboard.
            const QWidget *active = QApplication::activeWindow();
            // A hidden window can still be on record as the active one, so it counts as none. The
            // owner may be destroyed before this queued call runs, hence the QPointer.
            if (owner && owner->isVisible() && !QApplication::activeModalWidget() && (!active || !active->isVisible()))
                owner->activateWindow();
        },
        Qt::QueuedConnection);
    return false;
}

WindowManager::~WindowManager()
{
    m_model.setPlacementProvider({});
}

// Null for an unknown id and also for a window already destroyed, since the QPointer clears
// itself.
QWidget *WindowManager::window(const QUuid &routeID) const
{
    return m_windows.value(routeID).data();
}

// The order is that of the hash, not of opening or of tabs.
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
    const std::optional<QString> savedFrame = m_model.takeRestoredFrame(route.id);
    if (const std::optional<QRectF> frame = restorableFrame(savedFrame, screens))
        created->setGeometry(frame->toRect());
    if (!placeAsTab(route.id, created)) {
        created->show();
        // A window opened now takes the keyboard; windows of the last session come
        // back in their own order.
        if (!savedFrame) {
            created->raise();
            created->activateWindow();
        }
    }
    Q_EMIT windowOpened(created);

    // The first documentation window shown opens the rest of the restored windows.
    for (const WindowRoute &restored : m_model.claimLaunchWindows())
        openWindow(restored);
}

bool WindowManager::placeAsTab(const QUuid &id, QWidget *created)
{
    // A restored window goes back beside the members of its saved tab group already shown.
    QSet<QUuid> placed;
    // The new window is already in m_windows and is left out, so it is not offered as its own
    // neighbour.
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it.value() && it.value() != created)
            placed.insert(it.key());
    }
    const TabRegrouping::Placement restored = m_model.restoredTabPlacement(id, placed);
    if (const auto *tab = std::get_if<TabRegrouping::Tab>(&restored)) {
        if (QWidget *anchor = window(tab->relativeTo)) {
            addTab(anchor, created, tab->after);
            return true;
        }
    }
    // A new tab joins its parent window, right after it, and comes forward.
    if (const std::optional<QUuid> parentID = m_model.takePendingTabParent(id)) {
        QWidget *parent = window(*parentID);
        if (parent && parent != created) {
            addTab(parent, created, true);
            QWidget *frame = frameWindow(created);
            frame->raise();
            frame->activateWindow();
            return true;
        }
    }
    return false;
}

void WindowManager::addTab(QWidget *anchor, QWidget *window, bool after)
{
    WindowTabHost *host = WindowTabHost::hostOf(anchor);
    if (!host) {
        // The anchor's frame becomes the host's; the host shows before the anchor moves
        // in, so the program is never without a window.
        host = new WindowTabHost;
        // Read before insertTab() makes the anchor a child widget, whose geometry would be
        // relative to its parent.
        host->setGeometry(anchor->geometry());
        host->show();
        host->insertTab(0, anchor);
    }
    // With the anchor at 2, "after" gives 3; "before" gives 2 and pushes the anchor to 3.
    const int at = host->indexOf(anchor) + (after ? 1 : 0);
    host->insertTab(at, window);
}

void WindowManager::openTab(const WindowRoute &route, const QUuid &parentID)
{
    // The pending parent has to be set before openWindow(), which picks it up in placeAsTab().
    if (window(parentID))
        m_model.setPendingTabParent(route.id, parentID);
    openWindow(route);
}

void WindowManager::showNextTab(QWidget *shown)
{
    if (WindowTabHost *host = WindowTabHost::hostOf(shown))
        host->showNextTab();
}

void WindowManager::showPreviousTab(QWidget *shown)
{
    if (WindowTabHost *host = WindowTabHost::hostOf(shown))
        host->showPreviousTab();
}

QWidget *WindowManager::frameWindow(QWidget *shown)
{
    WindowTabHost *host = WindowTabHost::hostOf(shown);
    return host ? static_cast<QWidget *>(host) : shown;
}

// openWindow() calls this only when the window exists, and this calls openWindow() only when it
// does not, so the two cannot loop.
void WindowManager::bringForward(const WindowRoute &route)
{
    QWidget *shown = window(route.id);
    if (!shown) {
        openWindow(route);
        return;
    }
    if (WindowTabHost *host = WindowTabHost::hostOf(shown))
        host->setCurrentTab(shown);
    QWidget *frame = frameWindow(shown);
    frame->showNormal();
    frame->raise();
    frame->activateWindow();
}

void WindowManager::showWelcome()
{
    // m_welcome turns null when the widget is destroyed, so the next call makes a fresh one; with
    // no factory, or one returning null, nothing is shown.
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
