#pragma once

class QSplitter;
class QWidget;

namespace Tarvel {

class SidebarView;

// Finds a window's sidebar and the splitter pane that holds it.
namespace SidebarSplit {

// The first sidebar in the widget's subtree, the widget itself included.
SidebarView *outlineView(QWidget *widget);

struct Pane
{
    QSplitter *splitter = nullptr;
    QWidget *pane = nullptr; // the splitter's child that contains the sidebar
};
// The nearest splitter above the window's sidebar that lists, among its own
// widgets, the child the search came up through.
Pane sidebarPane(QWidget *window);
// Moves the handle after the sidebar's pane to `width`; nothing when there is no
// such pane or it is the splitter's last widget.
void setSidebarWidth(int width, QWidget *window);

} // namespace SidebarSplit
} // namespace Tarvel
