#pragma once

#include "Tarvel/Sidebar/SidebarDrop.h"
#include "Tarvel/Sidebar/SidebarOutlineState.h"
#include "Tarvel/Sidebar/SidebarRowMenu.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace Tarvel {

class SidebarDelegate;
class SidebarModel;
class StarredPages;
class SidebarPageRules;
class WindowNavigation;

// The sidebar outline of one documentation window: a tree of the Starred and Pages
// groups kept in step with the window's navigation. The window hands in its state
// with setInputs() on every change; rows, expansion, selection and reveal requests
// are brought up to date in that order. The user's expanding, collapsing and
// selecting are written back to the navigation; clicks with modifiers, keys and drops
// go out through the callbacks. Rows are dragged by a press, move and release
// gesture with the mouse grabbed (no drag loop); Ctrl held at the release copies.
// Main thread.
class SidebarView final : public QTreeView
{
    Q_OBJECT

public:
    enum class OpenTarget { tab, window };
    // While a row is dragged within this many points of the top or bottom edge
    // (autoScrollMargin()), the rows scroll every interval, faster nearer the edge.
    static constexpr int dragScrollInterval = 40; // milliseconds

    struct Callbacks
    {
        std::function<void(const std::optional<QString> &section)> onNewPage;
        std::function<void(const std::optional<QString> &section)> onNewSection;
        std::function<void(WindowPresentation::PageRequest::Kind, const QString &page)> onPageOperation;
        std::function<void(const SidebarDrop &)> onDrop;
        std::function<void(const QString &page, OpenTarget)> openElsewhere;
    };

    // `navigation` and `rules` must outlive the view.
    SidebarView(WindowNavigation &navigation, const SidebarPageRules &rules, QWidget *parent = nullptr);
    ~SidebarView() override;

    void setCallbacks(Callbacks callbacks);
    // Where Ctrl-click, Ctrl+Shift-click and the row menu open a page elsewhere.
    void setOpenElsewhere(std::function<void(const QString &page, OpenTarget)> open)
    {
        m_callbacks.openElsewhere = std::move(open);
    }
    void setInputs(const SidebarInputs &inputs);
    // The application's starred pages; the row menu stars and unstars through it.
    void setStarredStore(StarredPages *store) { m_starredStore = store; }

    // The menu entries of a row: the header menu for the Pages group, none for the
    // Starred group.
    QList<SidebarMenuEntry> menuEntries(const QModelIndex &index) const;
    // What assistive technologies offer on a row: its enabled menu entries, then
    // "Move Up" and "Move Down" where the page can move that way among its siblings
    // (not on starred or group rows, nor while filtered or the folder is unavailable).
    struct AccessibilityAction
    {
        QString name;
        std::function<void()> perform;
    };
    QList<AccessibilityAction> accessibilityActions(const QModelIndex &index);
    // A menu of those entries whose actions run performMenuAction(); null when empty.
    QMenu *makeMenu(const QModelIndex &index, QWidget *parent);
    void performMenuAction(const SidebarMenuEntry &entry);
    // What the "+" button of a row does; empty when the row has none.
    std::function<void()> addAction(const QModelIndex &index) const;

    SidebarModel &sidebarModel() const { return *m_model; }
    const Callbacks &callbacks() const { return m_callbacks; }
    // The drop a dragged page would make at a viewport point; Ctrl held copies.
    std::optional<SidebarDrop> dropAt(const QPoint &viewportPoint, const QString &page, bool copy) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct DropPlace
    {
        int row = -1; // -1: onto `parent` itself
        QModelIndex parent;
        QRect indicator;
    };
    DropPlace dropPlace(const QPoint &viewportPoint) const;
    void moveDrag(const QPoint &viewportPoint, Qt::KeyboardModifiers modifiers);
    void endDrag();
    int dragScrollStep(const QPoint &viewportPoint) const;
    void scrollWhileDragging();
    void applyExpansion();
    void expandRows(const QList<const SidebarItem *> &rows);
    void syncSelection();
    void selectPage(const std::optional<QString> &page);
    void handleReveal();
    void userExpanded(const QModelIndex &index, bool expanded);
    const SidebarItem *selectedItem() const;
    void updateHover(const QPoint &viewportPoint);
    void popUpMenu(const QModelIndex &index, const QPoint &globalPoint);

    WindowNavigation &m_navigation;
    const SidebarPageRules &m_rules;
    SidebarModel *m_model;
    SidebarDelegate *m_delegate;
    StarredPages *m_starredStore = nullptr;
    Callbacks m_callbacks;
    bool m_isApplying = false;
    bool m_keyDriven = false;
    // Since a row was chosen here: the page it opens does not take the keyboard from the outline.
    QElapsedTimer m_rowClick;
    qint64 m_handledReveal = 0;
    QRect m_dropIndicator;
    // A row drag inside this outline: a press on a movable row, then a move beyond the
    // drag distance, then the release that drops. The mouse is grabbed meanwhile.
    struct RowDrag
    {
        QString page;
        QPoint pressPoint;
        bool started = false;
        QPoint lastPoint;
        Qt::KeyboardModifiers modifiers;
    };
    std::optional<RowDrag> m_rowDrag;
    QTimer m_dragScroll;
};

} // namespace Tarvel
