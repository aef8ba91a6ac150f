#pragma once

#include "Workspace/DocumentationTree.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tarvel {

// Where a page sits in the documentation tree: the trail of sections above it (long
// trails shortened), the entries of its place, its title and, for a section without
// a page of its own, its entries. Computed on demand; pure functions of their input.
struct PageLocation
{
    struct Crumb
    {
        enum class Kind { documentation, section, ellipsis };
        Kind kind = Kind::documentation;
        QString id;    // a section's id
        QString title; // the documentation's or section's title

        static Crumb documentation(const QString &title) { return {Kind::documentation, {}, title}; }
        static Crumb section(const QString &id, const QString &title) { return {Kind::section, id, title}; }
        static Crumb ellipsis() { return {Kind::ellipsis, {}, {}}; }
        friend bool operator==(const Crumb &, const Crumb &) = default;
    };

    QString id;
    QList<Crumb> breadcrumbs; // down to the place holding the page; empty for Home
    QList<TreeNode> siblings; // the entries of that place, the page among them
    QString title;
    std::optional<QList<TreeNode>> index; // a section without its own page: its entries
    bool isHome = false;
    QString locationTitle; // the containing section's title, else the documentation's

    // None when the id is neither the Home page nor a node of the tree.
    static std::optional<PageLocation> build(const QString &id, const DocumentationTree &tree);
    // The page a click on a crumb goes to: a section's id; for the documentation the
    // Home page, else the first top-level entry; none for the ellipsis or an empty tree.
    static std::optional<QString> crumbTarget(const Crumb &crumb, const DocumentationTree &tree);

    friend bool operator==(const PageLocation &, const PageLocation &) = default;
};

// The ids of the folders holding the id, outermost first: "a/b/c.md" gives "a", "a/b".
QStringList pageAncestorIDs(const QString &id);

} // namespace Tarvel
