#pragma once

#include "Tarvel/Menus/MenuServices.h"

#include <QWidget>

namespace Tarvel {

class AppSettings;
class OpenFolder;
class PageFilter;
class PageOperationFlows;
class StarredPages;
class WindowNavigation;
class WindowPresentation;

namespace SidebarFlows {

// The window's sidebar outline bound to its page operation flows: row actions and
// drops go to the flows, page requests that need no sheet start their flow, untitled
// pages show in the tree and are finished when left, and the operation footer floats
// over the window. The flows live as long as the returned sidebar.
QWidget *makeSidebar(OpenFolder &folder, WindowNavigation &navigation, WindowPresentation &presentation,
                     QWidget *window);

// What the window hands its sidebar beside the folder: the window's page filter, the
// application's starred pages (also starred and unstarred from the row menu) and the
// settings whose file-extension choice makes rows show file names. Each may be null.
struct Sources
{
    PageFilter *filter = nullptr;
    StarredPages *starred = nullptr;
    AppSettings *settings = nullptr;
};

// Feeds a sidebar made by makeSidebar (or a widget holding one) from `sources`, which
// must outlive it or be destroyed first; does nothing for any other widget.
void setSources(QWidget *sidebar, const Sources &sources);

// The flows of a sidebar made by makeSidebar, or of the one a widget holds; null for
// any other widget.
PageOperationFlows *flowsOf(QWidget *sidebar);

// The flows of the window whose navigation this is; null when its sidebar has none.
PageOperationFlows *flowsOf(const WindowNavigation &navigation);

} // namespace SidebarFlows

// The File menu's page flows: the flows' own rules, and new pages started by the
// flows of the window the menu acts on.
class WindowPageFlows final : public MenuPageFlows
{
public:
    const SidebarPageRules &rules() const override;
    void startNewPage(const WindowContext &window, const std::optional<QString> &section) override;
};

} // namespace Tarvel
