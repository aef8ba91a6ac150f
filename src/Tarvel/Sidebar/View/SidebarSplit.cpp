/*
 * Climbs from the sidebar to the first splitter that holds the branch it came up through, then
 * resizes that pane by trading width with the next pane alone.
 */
#include "Tarvel/Sidebar/View/SidebarSplit.h"

#include "Tarvel/Sidebar/View/SidebarView.h"

#include <QSplitter>

namespace Tarvel {

SidebarView *SidebarSplit::outlineView(QWidget *widget)
{
    if (!widget)
        return nullptr;
    if (auto *view = qobject_cast<SidebarView *>(widget))
        return view;
    return widget->findChild<SidebarView *>();
}

SidebarSplit::Pane SidebarSplit::sidebarPane(QWidget *window)
{
    QWidget *child = outlineView(window);
    if (!child)
        return {};
    for (QWidget *up = child->parentWidget(); up; child = up, up = up->parentWidget()) {
        auto *splitter = qobject_cast<QSplitter *>(up);
        if (splitter && splitter->indexOf(child) >= 0)
            return {splitter, child};
        // Checked after the splitter test, so `window` may itself be the splitter.
        if (up == window)
            break;
    }
    return {};
}

void SidebarSplit::setSidebarWidth(int width, QWidget *window)
{
    const Pane found = sidebarPane(window);
    if (!found.splitter)
        return;
    const int at = found.splitter->indexOf(found.pane);
    if (at < 0 || at >= found.splitter->count() - 1)
        return;
    QList<int> sizes = found.splitter->sizes();
    const int total = sizes[at] + sizes[at + 1];
    // The pair's sum is kept: 200 and 600 with `width` 250 become 250 and 550, and a `width` of
    // 900 is clamped to 800 and 0.
    sizes[at] = std::clamp(width, 0, total);
    sizes[at + 1] = total - sizes[at];
    found.splitter->setSizes(sizes);
}

} // namespace Tarvel
