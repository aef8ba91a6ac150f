#pragma once

#include <QFrame>
#include <QPointer>

class QListWidget;

namespace Tarvel {

class WindowNavigation;
class WindowPresentation;

// The heading outline of the shown page in a popup below the toolbar's "Outline"
// button in focus mode: one row per heading, indented by its level within the page,
// the heading at the top of the visible page highlighted. Choosing a row jumps to its
// heading and closes the popup. It is shown while the presentation's
// isOutlinePopoverShown holds; closing it by any means clears that.
class OutlinePopover final : public QFrame
{
    Q_OBJECT

public:
    static constexpr int width = 280;
    static constexpr int height = 420;

    OutlinePopover(WindowNavigation *navigation, WindowPresentation *presentation, QWidget *parent = nullptr);

    // Shows the popup centred below `anchor`, or hides it, as the presentation says.
    void follow(QWidget *anchor);
    QListWidget *list() const { return m_list; }
    void refresh();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void fill();
    void jumpTo(int row);

    QPointer<WindowNavigation> m_navigation;
    QPointer<WindowPresentation> m_presentation;
    QPointer<QWidget> m_anchor;
    QListWidget *m_list = nullptr;
};

} // namespace Tarvel
