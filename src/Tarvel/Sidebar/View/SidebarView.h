#pragma once

#include "Tarvel/Sidebar/SidebarDrop.h"
#include "Tarvel/Sidebar/SidebarOutlineState.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QPointer>
#include <QTreeView>

#include <functional>

namespace Tarvel {

class SidebarModel;
class SidebarPageRules;
class WindowNavigation;

// The sidebar outline of one documentation window: a tree of the Starred and Pages
// groups kept in step with the window's navigation. The window hands in its state
// with setInputs() on every change; rows, expansion, selection and reveal requests
// are brought up to date in that order. The user's expanding, collapsing and
// selecting are written back to the navigation; clicks with modifiers, keys and drops
// go out through the callbacks. Main thread.
class SidebarView final : public QTreeView
{
    Q_OBJECT

public:
    enum class OpenTarget { tab, window };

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
    void setInputs(const SidebarInputs &inputs);

    SidebarModel &sidebarModel() const { return *m_model; }
    const Callbacks &callbacks() const { return m_callbacks; }
    // The drop a dragged page would make at a viewport point; Ctrl held copies.
    std::optional<SidebarDrop> dropAt(const QPoint &viewportPoint, const QString &page, bool copy) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct DropPlace
    {
        int row = -1; // -1: onto `parent` itself
        QModelIndex parent;
        QRect indicator;
    };
    DropPlace dropPlace(const QPoint &viewportPoint) const;
    std::optional<SidebarDrop> dropFor(const QDropEvent *event, QRect *indicator) const;
    void applyExpansion();
    void expandRows(const QList<const SidebarItem *> &rows);
    void syncSelection();
    void selectPage(const std::optional<QString> &page);
    void handleReveal();
    void userExpanded(const QModelIndex &index, bool expanded);
    const SidebarItem *selectedItem() const;

    WindowNavigation &m_navigation;
    const SidebarPageRules &m_rules;
    SidebarModel *m_model;
    Callbacks m_callbacks;
    bool m_isApplying = false;
    bool m_keyDriven = false;
    qint64 m_handledReveal = 0;
    QRect m_dropIndicator;
};

} // namespace Tarvel
