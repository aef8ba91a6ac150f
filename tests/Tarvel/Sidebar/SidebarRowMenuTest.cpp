/*
 * Builds sidebar context menus from a small documentation tree and compares each one as a list of
 * strings, so a changed title, order, separator or disabled reason fails the test. A row is looked
 * up by id in SidebarRows and goes to forRow with the tree, the page rules and a context. The
 * rules answer for a single page, while the context says what the window can do and whether the
 * whole folder is unavailable. The menu of the pages group needs no row and is built from the tree
 * and context alone.
 */
#include "SidebarTestSupport.h"
#include "Tarvel/Sidebar/SidebarRowMenu.h"
#include "Tarvel/Sidebar/SidebarRows.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::SidebarTest;
using Action = SidebarMenuEntry::Action;

namespace {

// The "bare" section is given neither title nor own page: its title falls back to its id, and the
// entries which need a page file come out disabled. Passing false leaves out README.md, which is
// what makes the pages group offer a home page.
DocumentationTree fixture(bool withHome = true)
{
    return treeOf({section(QStringLiteral("guide"), {page(QStringLiteral("guide/setup.md"))}, true,
                           QStringLiteral("Guide")),
                   section(QStringLiteral("bare"), {page(QStringLiteral("bare/b.md"))}),
                   page(QStringLiteral("notes.md"), QStringLiteral("Notes"))},
                  withHome ? std::optional(page(QStringLiteral("README.md"))) : std::nullopt);
}

// "title" for enabled entries, "title (off: reason)" for disabled ones, "-" for separators.
QStringList describe(const QList<SidebarMenuEntry> &menu)
{
    QStringList lines;
    for (const SidebarMenuEntry &entry : menu) {
        if (entry.isSeparator()) {
            lines.append(QStringLiteral("-"));
            continue;
        }
        QString line = entry.title;
        // A disabled entry without a tooltip prints as "(off: )", so a forgotten reason shows up
        // as a mismatch in the comparison.
        if (!entry.enabled)
            line += QStringLiteral(" (off: %1)").arg(entry.toolTip.value_or(QString()));
        lines.append(line);
    }
    return lines;
}

// The most permissive context: each capability is on and no reason is set. Tests copy it and
// change one field, so a difference in the menu comes from that field.
SidebarMenuContext everything()
{
    return {.canNewPage = true, .canNewSection = true, .canPageOperation = true, .canStar = true, .unavailableReason = std::nullopt};
}

} // namespace

TEST(SidebarRowMenu, EntriesForEachKindOfRow)
{
    // The menus read both the rows and the tree, so both come from the same fixture and their ids
    // agree.
    const DocumentationTree tree = fixture();
    const SidebarRows rows(tree, {}, false);
    const TreePageRules rules;
    struct Case
    {
        const char *name;
        QString row;
        SidebarMenuContext context;
        QStringList expected;
    };
    SidebarMenuContext starred = everything();
    starred.isStarred = true;
    SidebarMenuContext unavailable = everything();
    // A reason set here disables the entries that would change files, such as new pages, renaming
    // and the Trash. Opening, starring, copying and showing the page stay enabled, as the last
    // case lists.
    unavailable.unavailableReason = QStringLiteral("“Docs” is unavailable");
    const QString off = QStringLiteral(" (off: “Docs” is unavailable)");
    // Home has no folder of its own, so its new pages go to the top level and its entries name
    // "Docs", the title of the tree. The bare section has no "Turn into" entry at all, while its
    // other page-only entries stay in place with a reason.
    const Case cases[] = {
        {"Home row", QStringLiteral("README.md"), everything(),
         {"Open in New Tab", "Open in New Window", "-", "New Page in “Docs”", "New Section in “Docs”…",
          "Turn into Page", "Remove Home Page…", "-", "Rename…",
          "Duplicate (off: Home can't be duplicated)",
          "Move To… (off: Home stays at the top of the documentation)", "-", "Add to Starred", "-",
          "Copy Link to Page", "Copy File Path", "Show in File Manager", "-",
          "Move to Trash (off: Home can't be moved to the Trash)"}},
        {"plain page, starred", QStringLiteral("notes.md"), starred,
         {"Open in New Tab", "Open in New Window", "-", "New Page in “Notes”", "New Section in “Notes”…",
          "Turn into Page", "-", "Rename…", "Duplicate", "Move To…", "-", "Remove from Starred", "-",
          "Copy Link to Page", "Copy File Path", "Show in File Manager", "-", "Move to Trash"}},
        {"section with a page", QStringLiteral("guide"), everything(),
         {"Open in New Tab", "Open in New Window", "-", "New Page in “Guide”", "New Section in “Guide”…",
          "Turn into Folder…", "-", "Rename…", "Duplicate", "Move To…", "-", "Add to Starred", "-",
          "Copy Link to Page", "Copy File Path", "Show in File Manager", "-", "Move to Trash"}},
        {"section without a page", QStringLiteral("bare"), everything(),
         {"Open in New Tab", "Open in New Window", "-", "New Page in “bare”", "New Section in “bare”…", "-",
          "Rename… (off: Only pages can be renamed; this section has no page)", "Duplicate (off: Only pages can be moved; this section has no page)",
          "Move To… (off: Only pages can be moved; this section has no page)", "-", "Add to Starred", "-",
          "Copy Link to Page (off: Only pages can be linked to; this section has no page)", "Copy File Path",
          "Show in File Manager", "-", "Move to Trash (off: Only pages can be moved; this section has no page)"}},
        {"unavailable folder", QStringLiteral("notes.md"), unavailable,
         {"Open in New Tab", "Open in New Window", "-", "New Page in “Notes”" + off,
          "New Section in “Notes”…" + off, "Turn into Page" + off, "-", "Rename…" + off, "Duplicate" + off,
          "Move To…" + off, "-", "Add to Starred", "-", "Copy Link to Page", "Copy File Path",
          "Show in File Manager", "-", "Move to Trash" + off}},
    };
    for (const Case &c : cases) {
        const SidebarItem *item = rows.item(c.row);
        // Stops before the dereference below if an id in the table matches no row.
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(describe(SidebarRowMenu::forRow(*item, tree, rules, c.context)), c.expected) << c.name;
    }
    // forRow gives nothing for a group row; the group's menu comes from forPagesGroup.
    EXPECT_TRUE(SidebarRowMenu::forRow(*rows.pagesGroup(), tree, rules, everything()).isEmpty());
}

TEST(SidebarRowMenu, PagesWhichCannotNestSayWhy)
{
    const DocumentationTree tree = fixture();
    const SidebarRows rows(tree, {}, false);
    const TreePageRules rules;
    // The child of a section page can't nest in these rules (a README-less name would be needed).
    class NoNesting final : public SidebarPageRules
    {
    public:
        std::optional<Subject> subject(const QString &p, const DocumentationTree &t) const override { return base.subject(p, t); }
        // The one answer that differs from TreePageRules. The other methods forward to base, so a
        // changed menu can only come from this refusal.
        bool canHaveChildPages(const QString &, const DocumentationTree &) const override { return false; }
        QStringList folderOrder(const QString &f, const DocumentationTree &t) const override { return base.folderOrder(f, t); }
        std::optional<QString> pageUnavailableReason(const QString &p, const DocumentationTree &t, const QString &s) const override { return base.pageUnavailableReason(p, t, s); }
        std::optional<QString> sectionPageToggleUnavailableReason(const QString &p, const DocumentationTree &t) const override { return base.sectionPageToggleUnavailableReason(p, t); }
        std::optional<QString> moveUnavailableReason(const QString &p, const DocumentationTree &t) const override { return base.moveUnavailableReason(p, t); }
        TreePageRules base;
    } noNesting;
    const QList<SidebarMenuEntry> menu = SidebarRowMenu::forRow(*rows.item(QStringLiteral("notes.md")), tree, noNesting, everything());
    // The menu starts with two open entries and a separator at 0 to 2, so 3 is New Page and 4 is
    // New Section.
    for (int i : {3, 4}) {
        EXPECT_FALSE(menu[i].enabled);
        EXPECT_EQ(menu[i].toolTip, QStringLiteral("“Notes” can't have child pages; use New Page"));
    }
    // A section nests whatever the rules say about pages.
    const QList<SidebarMenuEntry> section = SidebarRowMenu::forRow(*rows.item(QStringLiteral("bare")), tree, noNesting, everything());
    // The rules refuse child pages here too, yet the entry stays enabled and carries the section's
    // id as the place for the new page.
    EXPECT_TRUE(section[3].enabled);
    EXPECT_EQ(section[3].action, Action::newChildPage);
    EXPECT_EQ(section[3].page, QStringLiteral("bare"));
}

TEST(SidebarRowMenu, PagesGroupOffersHomeOnlyWithoutOne)
{
    // With a home page in the tree the last separator and "Add Home Page" are both left out, so
    // the menu does not end in a separator.
    EXPECT_EQ(describe(SidebarRowMenu::forPagesGroup(fixture(true), everything())),
              (QStringList{"New Page in Docs", "New Section…"}));
    EXPECT_EQ(describe(SidebarRowMenu::forPagesGroup(fixture(false), everything())),
              (QStringList{"New Page in Docs", "New Section…", "-", "Add Home Page"}));
    // The reason of the context disables the home entry as well, and its text appears unchanged as
    // the tooltip.
    SidebarMenuContext unavailable = everything();
    unavailable.unavailableReason = QStringLiteral("gone");
    EXPECT_EQ(describe(SidebarRowMenu::forPagesGroup(fixture(false), unavailable)),
              (QStringList{"New Page in Docs (off: gone)", "New Section… (off: gone)", "-", "Add Home Page (off: gone)"}));
}
