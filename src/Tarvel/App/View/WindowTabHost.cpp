/*
 * Merges several windows into one top-level window, with a QTabBar choosing which of them a
 * QStackedWidget shows. m_tabs mirrors the order of the bar and m_current is the tab shown; a
 * change of the bar's index arrives in showCurrent(), which switches the stack and tells both tabs
 * involved. On insertion and removal m_tabs changes before the bar, because the bar can emit
 * currentChanged in the middle of either. A tab leaves when its widget is destroyed, not when it
 * is asked to close, and the last to leave closes the host.
 */
#include "Tarvel/App/View/WindowTabHost.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace Tarvel {

WindowTabHost::WindowTabHost(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QTabBar(this))
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("windowTabHost"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_bar->setObjectName(QStringLiteral("windowTabBar"));
    m_bar->setDocumentMode(true);
    m_bar->setTabsClosable(true);
    m_bar->setMovable(true);
    m_bar->setExpanding(false);
    m_bar->setElideMode(Qt::ElideRight);
    m_bar->setAccessibleName(tr("Window Tabs"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_stack, 1);
    connect(m_bar, &QTabBar::currentChanged, this, &WindowTabHost::showCurrent);
    connect(m_bar, &QTabBar::tabMoved, this, [this](int from, int to) { m_tabs.move(from, to); });
    connect(m_bar, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (QWidget *window = tab(index))
            window->close();
    });
    updateBar();
}

WindowTabHost::~WindowTabHost()
{
    // The tabs go with the host; they no longer report to it.
    for (QWidget *window : std::as_const(m_tabs)) {
        // The child widgets are deleted after this body, when m_tabs no longer exists; a destroyed
        // signal reaching removeTab() then would still use it.
        disconnect(window, nullptr, this, nullptr);
        window->removeEventFilter(this);
    }
    m_tabs.clear();
    m_current = nullptr;
}

void WindowTabHost::insertTab(int index, QWidget *window)
{
    if (!window || m_tabs.contains(window))
        return;
    const int at = index < 0 || index > count() ? count() : index;
    // A window of its own becomes a widget of the stack.
    window->setParent(m_stack);
    // The stack appends in order of arrival, not in tab order, so it is switched by widget and not
    // by index.
    m_stack->addWidget(window);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, window] { removeTab(window); });
    m_tabs.insert(at, window);
    m_bar->insertTab(at, window->windowTitle());
    m_bar->setTabToolTip(at, window->windowTitle());
    updateBar();
    m_bar->setCurrentIndex(at);
    // Covers the case that the bar's index did not change and no signal came; showCurrent()
    // returns early when this tab is already shown.
    showCurrent(at);
}

int WindowTabHost::indexOf(const QWidget *window) const
{
    for (int index = 0; index < count(); ++index) {
        if (m_tabs[index] == window)
            return index;
    }
    return -1;
}

QWidget *WindowTabHost::currentTab() const
{
    return m_current;
}

void WindowTabHost::setCurrentTab(QWidget *window)
{
    const int index = indexOf(window);
    if (index >= 0)
        m_bar->setCurrentIndex(index);
}

void WindowTabHost::showNextTab()
{
    if (count() > 1)
        m_bar->setCurrentIndex((m_bar->currentIndex() + 1) % count());
}

void WindowTabHost::showPreviousTab()
{
    // Adding count() keeps the remainder from going negative: with three tabs at index 0, (0 + 3 -
    // 1) % 3 is 2.
    if (count() > 1)
        m_bar->setCurrentIndex((m_bar->currentIndex() + count() - 1) % count());
}

WindowTabHost *WindowTabHost::hostOf(const QWidget *window)
{
    for (QWidget *parent = window ? window->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
        // The host is itself a window, so the cast has to come before the test that ends the walk.
        if (auto *host = qobject_cast<WindowTabHost *>(parent))
            return host;
        if (parent->isWindow())
            break;
    }
    return nullptr;
}

bool WindowTabHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange) {
        const int index = indexOf(qobject_cast<QWidget *>(watched));
        if (index >= 0) {
            const QString title = m_tabs[index]->windowTitle();
            m_bar->setTabText(index, title);
            m_bar->setTabToolTip(index, title);
            if (m_tabs[index] == m_current)
                setWindowTitle(title);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WindowTabHost::closeEvent(QCloseEvent *event)
{
    // Every tab closes as its own window would; one that stays keeps the host.
    QList<QPointer<QWidget>> tabs;
    // A copy of guarded pointers is walked because close() can run code that alters m_tabs or
    // deletes a tab. A refusal does not stop the loop: if the second of three tabs stays, the
    // third is still asked to close.
    for (QWidget *window : std::as_const(m_tabs))
        tabs.append(window);
    bool kept = false;
    for (const QPointer<QWidget> &window : tabs) {
        if (window && !window->close())
            kept = true;
    }
    if (kept)
        event->ignore();
    else
        event->accept();
}

void WindowTabHost::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        tellActivation(m_current);
}

void WindowTabHost::removeTab(QWidget *window)
{
    // This runs from the destroyed signal, when the window is no longer a full QWidget, so its
    // pointer is only compared and not used.
    const int index = indexOf(window);
    if (index < 0)
        return;
    m_tabs.removeAt(index);
    if (m_current == window)
        m_current = nullptr;
    m_bar->removeTab(index);
    updateBar();
    if (m_tabs.isEmpty()) {
        close();
        return;
    }
    // If a tab before the shown one went, the index changed but the tab did not, and showCurrent()
    // does nothing.
    showCurrent(m_bar->currentIndex());
}

void WindowTabHost::showCurrent(int index)
{
    QWidget *window = tab(index);
    if (!window || window == m_current)
        return;
    QWidget *previous = m_current;
    m_current = window;
    m_stack->setCurrentWidget(window);
    setWindowTitle(window->windowTitle());
    // A tab left behind is like a window that is no longer active, and the tab shown
    // like one that became active.
    tellActivation(previous);
    tellActivation(window);
    Q_EMIT currentTabChanged(window);
}

void WindowTabHost::tellActivation(QWidget *window)
{
    if (!window || indexOf(window) < 0)
        return;
    QEvent change(QEvent::ActivationChange);
    QCoreApplication::sendEvent(window, &change);
}

void WindowTabHost::updateBar()
{
    m_bar->setVisible(count() >= 2);
}

} // namespace Tarvel
