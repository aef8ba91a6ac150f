/*
 * Works out a page's place from the slash-separated prefixes of its id. pageAncestorIDs lists the
 * prefixes, build looks them up in the tree to make the crumbs, siblings and titles, and
 * crumbTarget turns a crumb back into the id to open.
 */
#include "Tarvel/PageArea/PageLocation.h"

namespace Tarvel {

QStringList pageAncestorIDs(const QString &id)
{
    // Empty parts are skipped, so a doubled slash adds no ancestor; a top-level id gives an empty
    // list.
    QStringList components = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!components.isEmpty())
        components.removeLast();
    QStringList ancestors;
    for (qsizetype n = 1; n <= components.size(); ++n)
        ancestors.append(components.first(n).join(QLatin1Char('/')));
    return ancestors;
}

std::optional<QString> PageLocation::crumbTarget(const Crumb &crumb, const DocumentationTree &tree)
{
    switch (crumb.kind) {
    case Crumb::Kind::section:
        return crumb.id;
    case Crumb::Kind::documentation:
        if (tree.home())
            return tree.home()->id;
        if (!tree.children().isEmpty())
            return tree.children().first().id;
        return std::nullopt;
    case Crumb::Kind::ellipsis:
        break;
    }
    return std::nullopt;
}

std::optional<PageLocation> PageLocation::build(const QString &id, const DocumentationTree &tree)
{
    // Home is answered before the node lookup, with the documentation's name as its title and its
    // siblings left empty.
    if (tree.home() && tree.home()->id == id) {
        PageLocation home;
        home.id = id;
        home.title = tree.displayName();
        home.isHome = true;
        home.locationTitle = tree.displayName();
        return home;
    }
    const std::optional<TreeNode> node = tree.node(id);
    if (!node)
        return std::nullopt;

    PageLocation location;
    location.id = id;
    location.title = node->title;
    // A section without entries still gets an index, an empty one; for other nodes it stays unset.
    if (node->kind == TreeNode::Kind::section && !node->hasSectionPage())
        location.index = node->children;

    QList<TreeNode> ancestors;
    // A prefix that has no node in the tree is left out, so the trail can be shorter than the
    // path.
    for (const QString &ancestorID : pageAncestorIDs(id)) {
        if (std::optional<TreeNode> ancestor = tree.node(ancestorID))
            ancestors.append(*ancestor);
    }
    const auto sectionCrumb = [](const TreeNode &section) { return Crumb::section(section.id, section.title); };
    location.breadcrumbs.append(Crumb::documentation(tree.displayName()));
    const qsizetype n = ancestors.size();
    // Up to three ancestors are shown in full. With five, a to e, the trail is the documentation,
    // a, the ellipsis, d, e.
    if (n <= 3) {
        for (const TreeNode &ancestor : ancestors)
            location.breadcrumbs.append(sectionCrumb(ancestor));
    } else {
        location.breadcrumbs.append(sectionCrumb(ancestors.first()));
        location.breadcrumbs.append(Crumb::ellipsis());
        location.breadcrumbs.append(sectionCrumb(ancestors.at(n - 2)));
        location.breadcrumbs.append(sectionCrumb(ancestors.at(n - 1)));
    }
    // Taken from the full ancestor list, so shortening the crumbs does not affect it.
    if (n >= 1) {
        location.siblings = ancestors.last().children;
        location.locationTitle = ancestors.last().title;
    } else {
        location.siblings = tree.children();
        location.locationTitle = tree.displayName();
    }
    return location;
}

} // namespace Tarvel
