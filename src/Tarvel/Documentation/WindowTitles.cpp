/*
 * Works out a window's title and subtitle from a snapshot of its state and the tree, keeping
 * nothing between calls. The selected page is looked up first, and its place feeds both strings.
 * Each string then has its own chain of cases in which the first that applies wins.
 */
#include "Tarvel/Documentation/WindowTitles.h"

#include <QCoreApplication>

namespace Tarvel {

namespace {

// Carries the title of the enclosing place down the recursion and writes place only on a match. A
// page inside section "Guides" gets "Guides"; one at the top level gets the name passed by
// pagePlace.
bool findPlace(const QList<TreeNode> &nodes, const QString &pageID, const QString &container, PagePlace &place)
{
    for (const TreeNode &node : nodes) {
        // Tested before descending, so a section that is itself the page is placed in its
        // container, not in itself.
        if (node.id == pageID) {
            place = {node.title, container};
            return true;
        }
        if (node.kind == TreeNode::Kind::section && findPlace(node.children, pageID, node.title, place))
            return true;
    }
    return false;
}

} // namespace

std::optional<PagePlace> pagePlace(const QString &pageID, const DocumentationTree &tree)
{
    PagePlace place;
    if (tree.home() && tree.home()->id == pageID)
        return PagePlace{tree.home()->title, tree.displayName()};
    if (findPlace(tree.children(), pageID, tree.displayName(), place))
        return place;
    return std::nullopt;
}

WindowTitles windowTitles(const WindowTitleInput &input, const DocumentationTree &tree)
{
    // A selection that is not in the tree gives no place, and the title falls back to the
    // documentation's name.
    const std::optional<PagePlace> place = input.selection ? pagePlace(*input.selection, tree) : std::nullopt;
    WindowTitles titles;
    if (input.expandedTableTitle)
        titles.title = *input.expandedTableTitle;
    else if (place)
        titles.title = place->title;
    else
        titles.title = tree.displayName();

    // The order is the priority: with the folder unavailable and a status text present, the
    // folder's warning is shown. If no case applies, the subtitle stays empty.
    if (input.expandedTableTitle)
        titles.subtitle = QCoreApplication::translate("Tarvel::WindowTitles", "Table in %1")
                             .arg(place ? place->title : QString());
    else if (input.folderUnavailable)
        titles.subtitle = QCoreApplication::translate("Tarvel::WindowTitles", "⚠ Folder Unavailable");
    else if (input.newPageSection)
        titles.subtitle = QCoreApplication::translate("Tarvel::WindowTitles", "New page in %1")
                             .arg(*input.newPageSection);
    else if (std::optional<QString> status = input.selectedState ? input.selectedState->statusText() : std::nullopt)
        titles.subtitle = *status;
    else if (input.selection && input.selectionReadOnly)
        titles.subtitle = QCoreApplication::translate("Tarvel::WindowTitles", "Read Only");
    else if (place)
        titles.subtitle = place->locationTitle;
    return titles;
}

} // namespace Tarvel
