/*
 * Checks how a window's title and subtitle are chosen from the selection, the page's state and the
 * documentation tree. A small tree built in memory serves both tests: the first asks for a page's
 * place in it, the second runs a table of inputs through windowTitles(). Several inputs set more
 * than one condition at once, which is what fixes the order in which the rules win.
 */
#include "Tarvel/Documentation/WindowTitles.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// The file URL is just the id below /docs, so "guide/setup.md" gets /docs/guide/setup.md.
TreeNode page(const QString &id, const QString &title)
{
    TreeNode node;
    node.id = id;
    node.title = title;
    node.fileURL = QUrl::fromLocalFile(QStringLiteral("/docs/") + id);
    return node;
}

// The tree has README.md as home page, then install.md and the section "guide" at the top. "guide"
// holds setup.md and the section "guide/deep", which holds dive.md.
DocumentationTree guideTree()
{
    TreeNode section;
    section.id = QStringLiteral("guide");
    section.kind = TreeNode::Kind::section;
    section.title = QStringLiteral("User Guide");
    TreeNode inner;
    inner.id = QStringLiteral("guide/deep");
    inner.kind = TreeNode::Kind::section;
    inner.title = QStringLiteral("Deep");
    // Children are filled in before the node goes into its parent's list, because the list takes a
    // copy and later changes would not reach it.
    inner.children = {page(QStringLiteral("guide/deep/dive.md"), QStringLiteral("Dive"))};
    section.children = {page(QStringLiteral("guide/setup.md"), QStringLiteral("Setup")), inner};
    return DocumentationTree(QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("Field Notes"),
                             page(QStringLiteral("README.md"), QStringLiteral("Welcome")),
                             {page(QStringLiteral("install.md"), QStringLiteral("Install")), section});
}

TEST(PagePlaceTest, ThePlaceIsTheNearestSectionOrTheDocumentationAtTheTop)
{
    const DocumentationTree tree = guideTree();
    EXPECT_EQ(pagePlace(QStringLiteral("README.md"), tree), (PagePlace{"Welcome", "Field Notes"}));
    EXPECT_EQ(pagePlace(QStringLiteral("install.md"), tree), (PagePlace{"Install", "Field Notes"}));
    EXPECT_EQ(pagePlace(QStringLiteral("guide/setup.md"), tree), (PagePlace{"Setup", "User Guide"}));
    // The nearest section counts, not the outermost: "Deep" rather than "User Guide".
    EXPECT_EQ(pagePlace(QStringLiteral("guide/deep/dive.md"), tree), (PagePlace{"Dive", "Deep"}));
    // A section has a place too. "guide" lies at the top, so the documentation's title stands in
    // for a parent section.
    EXPECT_EQ(pagePlace(QStringLiteral("guide"), tree), (PagePlace{"User Guide", "Field Notes"}));
    // An id outside the tree gives no place at all, rather than one with empty names.
    EXPECT_EQ(pagePlace(QStringLiteral("missing.md"), tree), std::nullopt);
}

struct TitleCase
{
    const char *name;
    WindowTitleInput input;
    WindowTitles expected;
};

// Everything but the selection keeps its default, so a case states only what differs from a plain
// selected page.
WindowTitleInput selecting(const char *page)
{
    WindowTitleInput input;
    input.selection = QString::fromUtf8(page);
    return input;
}

// Works on its own copy and returns it, which lets a case set its fields inside the table's
// initializer.
template<typename Fn>
WindowTitleInput with(WindowTitleInput input, Fn change)
{
    change(input);
    return input;
}

TEST(WindowTitlesTest, TheFirstRuleThatAppliesGivesTitleAndSubtitle)
{
    // Taken together, the cases fix this order: an expanded table, an unavailable folder, the
    // page's state, read only, and last the page's place. An unavailable folder changes only the
    // subtitle, so the title stays "Install", or "Field Notes" with nothing selected.
    const TitleCase cases[] = {
        {"nothing selected", {}, {"Field Notes", ""}},
        {"nothing selected, folder unavailable", with({}, [](auto &i) { i.folderUnavailable = true; }),
         {"Field Notes", "⚠ Folder Unavailable"}},
        {"expanded table wins over an unavailable folder",
         with(selecting("guide/setup.md"), [](auto &i) {
             // Three conditions hold at once here, and only the table may show. Its subtitle names
             // the page it belongs to, "Setup", instead of the section.
             i.expandedTableTitle = QStringLiteral("Table");
             i.folderUnavailable = true;
             i.selectedState = PageDocumentState::unsaved();
         }),
         {"Table", "Table in Setup"}},
        {"expanded table on a page outside the tree",
         with(selecting("gone.md"), [](auto &i) { i.expandedTableTitle = QStringLiteral("Prices"); }),
         {"Prices", "Table in "}},
        {"home page at rest", selecting("README.md"), {"Welcome", "Field Notes"}},
        {"page in a nested section", selecting("guide/deep/dive.md"), {"Dive", "Deep"}},
        {"untitled page", with(selecting("new-page:1"), [](auto &i) { i.newPageSection = QStringLiteral("User Guide"); }),
         {"Field Notes", "New page in User Guide"}},
        {"unsaved page", with(selecting("install.md"), [](auto &i) { i.selectedState = PageDocumentState::unsaved(); }),
         {"Install", "● Unsaved Changes"}},
        {"conflict shows even when read only",
         with(selecting("install.md"), [](auto &i) {
             // A conflict outranks read only, whereas in the next case a page at rest has nothing
             // to report and "Read Only" appears.
             i.selectedState = PageDocumentState::conflict(std::nullopt);
             i.selectionReadOnly = true;
         }),
         {"Install", "⚠ Changed on Disk — autosave paused"}},
        {"read only page at rest",
         with(selecting("install.md"), [](auto &i) {
             i.selectedState = PageDocumentState::rest();
             i.selectionReadOnly = true;
         }),
         {"Install", "Read Only"}},
        {"unavailable folder wins over the page state",
         with(selecting("install.md"), [](auto &i) {
             i.folderUnavailable = true;
             i.selectedState = PageDocumentState::saving();
         }),
         {"Install", "⚠ Folder Unavailable"}},
        {"page neither in the tree nor open", selecting("gone.md"), {"Field Notes", ""}},
    };
    const DocumentationTree tree = guideTree();
    for (const TitleCase &test : cases) {
        SCOPED_TRACE(test.name);
        const WindowTitles titles = windowTitles(test.input, tree);
        // Title and subtitle are compared apart, so a failure tells which of the two is wrong.
        EXPECT_EQ(titles.title, test.expected.title);
        EXPECT_EQ(titles.subtitle, test.expected.subtitle);
    }
}

} // namespace
} // namespace Tarvel
