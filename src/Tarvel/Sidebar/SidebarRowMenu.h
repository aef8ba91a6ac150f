#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Tarvel {

class DocumentationTree;
class SidebarPageRules;
struct SidebarItem;

// One entry of a sidebar row's menu, as the view shows it.
struct SidebarMenuEntry
{
    enum class Action {
        separator,
        openInNewTab,
        openInNewWindow,
        newPageAtTopLevel,
        newSectionAtTopLevel,
        newChildPage,
        newSectionInRow,
        toggleSectionPage,
        toggleHomePage,
        rename,
        duplicate,
        move,
        toggleStarred,
        copyLink,
        copyFilePath,
        showInFileManager,
        trash,
    };

    Action action = Action::separator;
    QString title;
    QString page; // the page acted on; empty for the whole documentation
    bool enabled = false;
    std::optional<QString> toolTip; // why a disabled entry is disabled
    std::optional<QString> shortcutText;

    bool isSeparator() const { return action == Action::separator; }
    friend bool operator==(const SidebarMenuEntry &, const SidebarMenuEntry &) = default;
};

// What a menu can offer: which window callbacks exist and the folder's state.
struct SidebarMenuContext
{
    bool canNewPage = false;
    bool canNewSection = false;
    bool canPageOperation = false;
    bool canStar = false;  // a starred-pages store exists
    bool isStarred = false; // the row's page is starred in this folder
    std::optional<QString> unavailableReason;
};

namespace SidebarRowMenu {

// The menu of a page row (page, section, Home or starred row). Group rows get none.
QList<SidebarMenuEntry> forRow(const SidebarItem &item, const DocumentationTree &tree, const SidebarPageRules &rules,
                               const SidebarMenuContext &context);
// The menu of the Pages group row.
QList<SidebarMenuEntry> forPagesGroup(const DocumentationTree &tree, const SidebarMenuContext &context);

} // namespace SidebarRowMenu

} // namespace Tarvel
