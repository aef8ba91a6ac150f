/*
 * Checks the rules for dropping a sidebar row by running one table of cases through
 * SidebarDragging::computeDrop. A case names the dragged page, the target row, a child index and
 * whether it is a copy, and expects either a finished SidebarDrop or a refusal. Tree and rows are
 * built once and only read, so the cases do not depend on each other.
 */
#include "SidebarTestSupport.h"
#include "Tarvel/Sidebar/SidebarDrop.h"
#include "Tarvel/Sidebar/SidebarRows.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::SidebarTest;

namespace {

// The section guide and the page guide.md sit side by side on purpose, for the namesake case.
// README.md is passed apart from the children, as Home.
DocumentationTree fixture()
{
    return treeOf({page(QStringLiteral("a.md")), page(QStringLiteral("b.md")), page(QStringLiteral("c.md")),
                   section(QStringLiteral("guide"),
                           {page(QStringLiteral("guide/setup.md")),
                            section(QStringLiteral("guide/part"), {page(QStringLiteral("guide/part/p.md"))}, true)},
                           true),
                   page(QStringLiteral("notes.md")), page(QStringLiteral("guide.md")),
                   section(QStringLiteral("loose"), {page(QStringLiteral("loose/l.md"))})},
                  page(QStringLiteral("README.md")));
}

} // namespace

TEST(SidebarDrop, ComputesOrRefusesTheDrop)
{
    const DocumentationTree tree = fixture();
    // a.md is starred so that a starred row exists to drop onto. That row has its own id, distinct
    // from the page's row under Pages.
    const SidebarRows rows(tree, {*tree.node(QStringLiteral("a.md"))}, false);
    const TreePageRules rules;
    const QString pages = SidebarIDs::pages();
    // An empty folder means the top level, and no index means the drop gives no position.
    auto drop = [](const char *page, const char *folder, std::optional<int> index, bool copy,
                   std::optional<QString> converting = std::nullopt) {
        return std::optional(SidebarDrop{QString::fromUtf8(page), QString::fromUtf8(folder), index, copy, converting});
    };
    const std::optional<SidebarDrop> refused;
    struct Case
    {
        const char *name;
        const char *page;
        QString target; // row id; empty: no row
        // -1 is a drop onto the row itself; 0 and up is the gap before that child.
        int childIndex;
        bool copy;
        std::optional<SidebarDrop> expected;
    };
    // Under Pages the rows are Home 0, a 1, b 2, c 3, guide 4. Moving b to gap 4 gives 4, less 1
    // for Home, less 1 for b itself, so index 2. Gaps 2 and 3 both leave b where it is and are
    // refused, while a copy at gap 2 only discounts Home and gets index 1. Dropping onto notes.md
    // converts it to the folder notes.
    const Case cases[] = {
        {"gap after c counts without Home and without itself", "b.md", pages, 4, false, drop("b.md", "", 2, false)},
        {"gap just above itself", "b.md", pages, 2, false, refused},
        {"gap just below itself", "b.md", pages, 3, false, refused},
        {"copy into the gap above itself", "b.md", pages, 2, true, drop("b.md", "", 1, true)},
        {"gap above Home is the top level at 0", "guide/setup.md", pages, 0, false, drop("guide/setup.md", "", 0, false)},
        {"into another section's gap", "a.md", QStringLiteral("guide"), 1, false, drop("a.md", "guide", 1, false)},
        {"onto its own section", "guide/setup.md", QStringLiteral("guide"), -1, false, refused},
        {"copy onto its own section", "guide/setup.md", QStringLiteral("guide"), -1, true,
         drop("guide/setup.md", "guide", std::nullopt, true)},
        {"top page onto the Pages row", "a.md", pages, -1, false, refused},
        {"copy onto the Pages row", "a.md", pages, -1, true, drop("a.md", "", std::nullopt, true)},
        {"onto a plain page converts it", "a.md", QStringLiteral("notes.md"), -1, false,
         drop("a.md", "notes", std::nullopt, false, QStringLiteral("notes.md"))},
        {"into a gap below a page", "a.md", QStringLiteral("notes.md"), 0, false, refused},
        {"onto Home", "a.md", QStringLiteral("README.md"), -1, false, refused},
        {"section onto its namesake page", "guide", QStringLiteral("guide.md"), -1, false, refused},
        {"section into its own subsection", "guide", QStringLiteral("guide/part"), 0, false, refused},
        {"section elsewhere", "guide", QStringLiteral("loose"), 0, false, drop("guide", "loose", 0, false)},
        {"onto itself", "notes.md", QStringLiteral("notes.md"), -1, true, refused},
        {"onto a starred row", "b.md", SidebarIDs::starredRow(QStringLiteral("a.md")), -1, false, refused},
        {"onto the Starred group", "b.md", SidebarIDs::starred(), 0, false, refused},
        {"dragging Home", "README.md", pages, 3, false, refused},
        {"page not in the tree", "gone.md", pages, 1, false, refused},
        {"no row", "a.md", QString(), 0, false, refused},
    };
    for (const Case &c : cases) {
        // Stays null for the "no row" case, which computeDrop must refuse. The two groups come
        // from their own accessors, all other rows from item().
        const SidebarItem *target = nullptr;
        if (c.target == pages)
            target = rows.pagesGroup();
        else if (c.target == SidebarIDs::starred())
            target = rows.starredGroup();
        else if (!c.target.isEmpty())
            target = rows.item(c.target);
        // Without this check a mistyped row id would give a null target and pass unnoticed in the
        // cases that expect a refusal.
        if (!c.target.isEmpty()) {
            ASSERT_NE(target, nullptr) << c.name;
        }
        EXPECT_EQ(SidebarDragging::computeDrop(QString::fromUtf8(c.page), target, c.childIndex, c.copy, tree, rules),
                  c.expected)
            << c.name;
    }
}
