/*
 * Builds the menus of sidebar rows as plain lists of entries, without any view. Titles and
 * shortcuts come from the command catalog or from translated text that names the row, and the page
 * rules supply the reasons why an operation is not possible. An entry is enabled when the window
 * offers its callback and no reason speaks against it; the reason becomes its tool tip. A folder
 * that is unavailable as a whole overrides this for the entries that would change it, so that step
 * comes after those entries are filled in.
 */
#include "Tarvel/Sidebar/SidebarRowMenu.h"

#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Sidebar/SidebarPageRules.h"
#include "Tarvel/Sidebar/SidebarRows.h"
#include "Workspace/DocumentationTree.h"

#include <QCoreApplication>

namespace Tarvel {

namespace {

using Action = SidebarMenuEntry::Action;

// The shortcut is filled in only on request, so most entries show none even if their command has
// one.
SidebarMenuEntry entry(Action action, CommandID command, const QString &page, bool enabled,
                       bool showsShortcut = false)
{
    const CommandInfo &info = commandInfo(command);
    SidebarMenuEntry result{action, info.title, page, enabled, std::nullopt, std::nullopt};
    if (showsShortcut)
        result.shortcutText = info.shortcutText();
    return result;
}

SidebarMenuEntry separator()
{
    // The default entry is a separator, because its action starts out as Action::separator.
    return {};
}

// Replaces whatever enabled state the entry came with, which is why callers pass false. With no
// callback and no reason, the entry is disabled without a tool tip.
SidebarMenuEntry withReason(SidebarMenuEntry item, bool callback, const std::optional<QString> &reason)
{
    item.enabled = callback && !reason;
    item.toolTip = reason;
    return item;
}

// Also replaces a more specific tool tip, so the reason that concerns the whole folder wins.
void withhold(SidebarMenuEntry &item, const QString &reason)
{
    item.enabled = false;
    item.toolTip = reason;
}

} // namespace

QList<SidebarMenuEntry> SidebarRowMenu::forRow(const SidebarItem &item, const DocumentationTree &tree,
                                               const SidebarPageRules &rules, const SidebarMenuContext &context)
{
    if (item.isGroup)
        return {};
    // A starred row's own id carries a prefix. The page id is what the tree and the rules know, so
    // a starred row gets the same menu as the page's normal row.
    const QString &page = item.pageID;
    const bool isHome = tree.home() && tree.home()->id == page;
    QList<SidebarMenuEntry> menu;
    menu.append(entry(Action::openInNewTab, CommandID::openInNewTab, page, true));
    menu.append(entry(Action::openInNewWindow, CommandID::openInNewWindow, page, true));
    menu.append(separator());

    // Positions are kept rather than pointers, since appending to the list may move its entries.
    QList<qsizetype> changing; // entries that change the folder
    // Home takes no child pages here; its two entries create at the top level instead, which the
    // empty page stands for.
    if (isHome) {
        changing.append(menu.size());
        menu.append({Action::newPageAtTopLevel, QCoreApplication::translate("Tarvel::SidebarRowMenu", "New Page in “%1”").arg(tree.displayName()), QString(),
                     context.canNewPage, std::nullopt, std::nullopt});
        changing.append(menu.size());
        menu.append({Action::newSectionAtTopLevel, QCoreApplication::translate("Tarvel::SidebarRowMenu", "New Section in “%1”…").arg(tree.displayName()), QString(),
                     context.canNewSection, std::nullopt, std::nullopt});
    } else {
        const std::optional<TreeNode> node = tree.node(page);
        // A section can take children whatever the rules say; they are asked only about other
        // rows.
        const bool canNest = (node && node->kind == TreeNode::Kind::section) || rules.canHaveChildPages(page, tree);
        // Set only when nesting is impossible. If just the window callback is absent, the entries
        // below are disabled with no tool tip.
        const std::optional<QString> nestReason =
            canNest ? std::nullopt : std::optional(QCoreApplication::translate("Tarvel::SidebarRowMenu", "“%1” can't have child pages; use New Page").arg(item.title));
        SidebarMenuEntry newPage{Action::newChildPage, QCoreApplication::translate("Tarvel::SidebarRowMenu", "New Page in “%1”").arg(item.title), page,
                                 canNest && context.canNewPage, nestReason,
                                 commandInfo(CommandID::newChildPage).shortcutText()};
        SidebarMenuEntry newSection{Action::newSectionInRow, QCoreApplication::translate("Tarvel::SidebarRowMenu", "New Section in “%1”…").arg(item.title), page,
                                    canNest && context.canNewSection, nestReason, std::nullopt};
        changing.append(menu.size());
        menu.append(newPage);
        changing.append(menu.size());
        menu.append(newSection);
    }
    // This entry is left out when the toggle is impossible, unlike the others, which stay visible
    // but disabled.
    if (!rules.sectionPageToggleUnavailableReason(page, tree)) {
        const std::optional<TreeNode> node = tree.node(page);
        const CommandInfo &info = commandInfo(CommandID::turnIntoPage);
        // A section with a page of its own gets the title for turning it back; a plain page, or
        // Home, gets the normal one.
        const bool isSectionWithPage = !isHome && node && node->hasSectionPage();
        changing.append(menu.size());
        menu.append({Action::toggleSectionPage, isSectionWithPage ? info.titleWhenOn.value_or(info.title) : info.title,
                     page, context.canPageOperation, std::nullopt, std::nullopt});
    }
    // Only the present Home row has this entry, so it carries the title for the "on" state.
    // Setting a Home page when there is none is offered on the Pages group.
    if (isHome) {
        const CommandInfo &info = commandInfo(CommandID::homePage);
        changing.append(menu.size());
        menu.append({Action::toggleHomePage, info.titleWhenOn.value_or(info.title), page, context.canPageOperation,
                     std::nullopt, std::nullopt});
    }
    menu.append(separator());

    // Shared by Duplicate, Move and Trash. Duplicate and Trash put their own wording first when
    // the row is Home.
    const std::optional<QString> moveReason = rules.moveUnavailableReason(page, tree);
    changing.append(menu.size());
    menu.append(withReason(entry(Action::rename, CommandID::rename, page, false), context.canPageOperation,
                           rules.pageUnavailableReason(page, tree,
                                                       QCoreApplication::translate("Tarvel::SidebarRowMenu", "Only pages can be renamed; this section has no page"))));
    SidebarMenuEntry duplicate = entry(Action::duplicate, CommandID::duplicate, page, false, true);
    duplicate.title = QCoreApplication::translate("Tarvel::SidebarRowMenu", "Duplicate");
    changing.append(menu.size());
    menu.append(withReason(duplicate, context.canPageOperation,
                           isHome ? std::optional(QCoreApplication::translate("Tarvel::SidebarRowMenu", "Home can't be duplicated")) : moveReason));
    changing.append(menu.size());
    menu.append(withReason(entry(Action::move, CommandID::moveTo, page, false), context.canPageOperation, moveReason));
    // Runs once the positions are complete. Opening, starring, copying and showing the file stay
    // usable, as they are not in the list.
    if (context.unavailableReason)
        for (qsizetype index : changing)
            withhold(menu[index], *context.unavailableReason);
    menu.append(separator());

    SidebarMenuEntry star = entry(Action::toggleStarred, CommandID::addToStarred, page, context.canStar);
    // The title for the "on" state needs a starred store as well; without one the entry is
    // disabled and keeps its normal title.
    if (context.canStar && context.isStarred)
        star.title = commandInfo(CommandID::addToStarred).titleWhenOn.value_or(star.title);
    menu.append(star);
    menu.append(separator());

    // No window callback is needed to copy a link, hence the fixed true: only a page the rules
    // turn down, such as a section without its own page, disables it.
    menu.append(withReason(entry(Action::copyLink, CommandID::copyLink, page, false), true,
                           rules.pageUnavailableReason(
                               page, tree, QCoreApplication::translate("Tarvel::SidebarRowMenu", "Only pages can be linked to; this section has no page"))));
    menu.append(entry(Action::copyFilePath, CommandID::copyFilePath, page, true));
    SidebarMenuEntry show = entry(Action::showInFileManager, CommandID::showInFinder, page, true);
    show.title = QCoreApplication::translate("Tarvel::SidebarRowMenu", "Show in File Manager");
    menu.append(show);
    menu.append(separator());

    SidebarMenuEntry trash = entry(Action::trash, CommandID::moveToTrash, page, false, true);
    const std::optional<QString> trashReason =
        isHome ? std::optional(QCoreApplication::translate("Tarvel::SidebarRowMenu", "Home can't be moved to the Trash")) : moveReason;
    trash = withReason(trash, context.canPageOperation, trashReason);
    // Trash is added after the loop over the changing entries has run, so it has to be withheld
    // separately.
    if (context.unavailableReason)
        withhold(trash, *context.unavailableReason);
    menu.append(trash);
    return menu;
}

// These entries carry an empty page because they act on the whole documentation, not on a row.
QList<SidebarMenuEntry> SidebarRowMenu::forPagesGroup(const DocumentationTree &tree, const SidebarMenuContext &context)
{
    QList<SidebarMenuEntry> menu;
    menu.append({Action::newPageAtTopLevel, QCoreApplication::translate("Tarvel::SidebarRowMenu", "New Page in %1").arg(tree.displayName()), QString(),
                 context.canNewPage, std::nullopt, std::nullopt});
    menu.append(entry(Action::newSectionAtTopLevel, CommandID::newSection, QString(), context.canNewSection));
    // The Home entry appears only while there is no Home page; otherwise the menu has just the two
    // creation entries and no separator.
    if (!tree.home()) {
        menu.append(separator());
        menu.append(entry(Action::toggleHomePage, CommandID::homePage, QString(), context.canPageOperation));
    }
    // Every real entry here changes the folder, so no list of positions is needed. Separators are
    // skipped to keep them free of a tool tip.
    if (context.unavailableReason)
        for (SidebarMenuEntry &item : menu)
            if (!item.isSeparator())
                withhold(item, *context.unavailableReason);
    return menu;
}

} // namespace Tarvel
