#pragma once

#include <QList>
#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace Tarvel {

// A top-level window holding documentation windows as tabs: a tab bar, shown from two
// tabs on, over the tabs' own windows. A tab closes through its own window's close
// (so its close confirmation runs); the host goes once its last tab is gone.
class WindowTabHost final : public QWidget
{
    Q_OBJECT

public:
    explicit WindowTabHost(QWidget *parent = nullptr);
    ~WindowTabHost() override;

    // Takes `window` in as the tab at `index` (at the end when out of range) and shows it.
    void insertTab(int index, QWidget *window);
    int count() const { return int(m_tabs.size()); }
    int indexOf(const QWidget *window) const;
    QWidget *tab(int index) const { return m_tabs.value(index); }
    QWidget *currentTab() const;
    void setCurrentTab(QWidget *window);
    // Wraps around at either end.
    void showNextTab();
    void showPreviousTab();
    QTabBar *tabBar() const { return m_bar; }

    // The host that holds `window` as a tab; null for a window of its own.
    static WindowTabHost *hostOf(const QWidget *window);

Q_SIGNALS:
    // The tab shown changed (also when the tabs change around it).
    void currentTabChanged(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void removeTab(QWidget *window);
    void showCurrent(int index);
    void tellActivation(QWidget *window);
    void updateBar();

    QTabBar *m_bar;
    QStackedWidget *m_stack;
    // In tab order, as the bar shows them.
    QList<QWidget *> m_tabs;
    QWidget *m_current = nullptr;
};

} // namespace Tarvel
