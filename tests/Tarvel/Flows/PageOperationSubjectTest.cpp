/*
 * Checks the questions the page operation flows answer before anything on disk changes: which file
 * and folder an operation acts on, why a command is unavailable, where a page can go, and which
 * page is shown once another is removed. The fixture writes a folder into a temporary directory
 * and scans it into a tree, which its tests pass to the PageOperationFlow functions. The tree
 * holds what the scan found, so a test that adds a page the tree must know scans again. The last
 * two tests need no folder and work on page bytes alone.
 */
#include "FlowsTestSupport.h"
#include "Tarvel/Flows/PageOperationSubject.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using FlowsTest::scanTree;
using FlowsTest::writeFile;

// A small documentation folder on disk: a Home page, a plain page, a section with its
// own page and a child, a folder without a section page, and a ".pages" order file.
class SubjectFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // folder that could not be created.
        ASSERT_TRUE(root.isValid());
        write("README.md", "# Welcome\n\nHello.\n");
        write("setup.md", "# Setup\n");
        write("guide/README.md", "# Guide\n");
        write("guide/install.md", "# Install\n");
        write("guide/deep/first.md", "# First\n");
        write("notes/a.md", "# A\n");
        write("notes/.pages", "a.md\n");
        write(".hidden", "x");
        // The scan comes last: a file written after it is on disk but not in the tree.
        tree = scanTree(root.path());
    }
    // Paths are relative to the root. No folder is created beforehand, so writeFile has to make
    // missing parents such as guide/deep.
    void write(const char *path, const QByteArray &bytes) { writeFile(root.path() + u'/' + QString::fromUtf8(path), bytes); }

    // googletest builds a new fixture for each test, and the directory is removed with it, so
    // files added by one test don't reach the next.
    QTemporaryDir root;
    DocumentationTree tree;
};

TEST_F(SubjectFolder, SubjectOfPagesAndSections_NamesFileFolderParentAndTitle)
{
    struct Row
    {
        const char *id;
        const char *file;
        // Set only when the page is a section's own page; a plain page has a file and no folder.
        std::optional<QString> folder;
        const char *name;
        const char *parent;
        const char *title;
        bool isHome;
    };
    // A section goes by its folder: the id "guide" leads to the file guide/README.md, but its name
    // is "guide". An empty parent stands for the top level.
    const Row rows[] = {
        {"setup.md", "setup.md", std::nullopt, "setup.md", "", "Setup", false},
        {"guide", "guide/README.md", QStringLiteral("guide"), "guide", "", "Guide", false},
        {"guide/install.md", "guide/install.md", std::nullopt, "install.md", "guide", "Install", false},
        {"README.md", "README.md", std::nullopt, "README.md", "", "Welcome", true},
    };
    for (const Row &row : rows) {
        const std::optional<PageOperationSubject> subject = PageOperationFlow::subject(QString::fromUtf8(row.id), tree);
        // This has to be an ASSERT, because the lines below dereference the optional.
        ASSERT_TRUE(subject) << row.id;
        EXPECT_EQ(subject->page.file, QString::fromUtf8(row.file)) << row.id;
        EXPECT_EQ(subject->page.folder, row.folder) << row.id;
        EXPECT_EQ(subject->name, QString::fromUtf8(row.name)) << row.id;
        EXPECT_EQ(subject->parent, QString::fromUtf8(row.parent)) << row.id;
        EXPECT_EQ(subject->title, QString::fromUtf8(row.title)) << row.id;
        EXPECT_EQ(subject->isHome, row.isHome) << row.id;
    }
    // The first row of the loop has already shown that this subject exists, so it is dereferenced
    // without another check.
    const std::optional<PageOperationSubject> top = PageOperationFlow::subject(QStringLiteral("setup.md"), tree);
    EXPECT_TRUE(top->namesInFolder.contains(QStringLiteral(".hidden"))) << "hidden entries count as taken names";
    EXPECT_TRUE(top->namesInFolder.contains(QStringLiteral("guide")));
}

TEST_F(SubjectFolder, HomeWithoutTitleLine_TakesTheDocumentationName)
{
    // The tree is not scanned again, so the subject is asked for while README.md on disk has lost
    // its heading and the tree still dates from SetUp.
    write("README.md", "Just text.\n");
    const std::optional<PageOperationSubject> home = PageOperationFlow::subject(QStringLiteral("README.md"), tree);
    ASSERT_TRUE(home);
    EXPECT_EQ(home->title, tree.displayName());
}

TEST_F(SubjectFolder, UntitledPagesAndFolderlessSections_HaveNoSubject)
{
    // Three ways to have no file: a pending page that was never saved, a folder without README.md,
    // and an id the tree doesn't hold.
    EXPECT_FALSE(PageOperationFlow::subject(QStringLiteral("new-page:0F2A"), tree));
    EXPECT_FALSE(PageOperationFlow::subject(QStringLiteral("guide/deep"), tree));
    EXPECT_FALSE(PageOperationFlow::subject(QStringLiteral("missing.md"), tree));
}

TEST_F(SubjectFolder, Availability_GivesTheReasonForEachKindOfPage)
{
    using Reason = std::optional<QString>;
    const Reason none;
    struct Row
    {
        // No value means that no page is open, which has its own reason text.
        std::optional<QString> page;
        Reason move;
        Reason duplicate;
        Reason trash;
        Reason toggle;
    };
    const QString untitled = QStringLiteral("Type a title first; the page gets its file then");
    // An empty expectation means the command is available. The section without a page, guide/deep,
    // can't be moved, duplicated or trashed, yet its toggle is available; for setup.md it is the
    // other way round, because it has no children.
    const Row rows[] = {
        {std::nullopt, QStringLiteral("Open a page first"), QStringLiteral("Open a page first"),
         QStringLiteral("Open a page first"), QStringLiteral("Open a page first")},
        {QStringLiteral("new-page:1"), untitled, untitled, untitled, untitled},
        {QStringLiteral("README.md"), QStringLiteral("Home stays at the top of the documentation"),
         QStringLiteral("Home can't be duplicated"), QStringLiteral("Home can't be moved to the Trash"),
         QStringLiteral("Home stays the documentation's page")},
        {QStringLiteral("guide/deep"), QStringLiteral("Only pages can be moved; this section has no page"),
         QStringLiteral("Only pages can be moved; this section has no page"),
         QStringLiteral("Only pages can be moved; this section has no page"), none},
        {QStringLiteral("setup.md"), none, none, none, QStringLiteral("“Setup” has no child pages; it is a page already")},
        {QStringLiteral("guide"), none, none, none, none},
    };
    for (const Row &row : rows) {
        const std::string name = row.page.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(PageOperationFlow::moveUnavailableReason(row.page, tree), row.move) << name;
        EXPECT_EQ(PageOperationFlow::duplicateUnavailableReason(row.page, tree), row.duplicate) << name;
        EXPECT_EQ(PageOperationFlow::trashUnavailableReason(row.page, tree), row.trash) << name;
        EXPECT_EQ(PageOperationFlow::sectionPageToggleUnavailableReason(row.page, tree), row.toggle) << name;
    }
    // Of these ids only the plain page passes: Home, a page that is a section already, a folder
    // without a page, a pending page and an unknown id are all refused.
    EXPECT_TRUE(PageOperationFlow::canHaveChildPages(QStringLiteral("setup.md"), tree));
    for (const char *id : {"README.md", "guide", "guide/deep", "new-page:1", "missing.md"})
        EXPECT_FALSE(PageOperationFlow::canHaveChildPages(QString::fromUtf8(id), tree)) << id;
}

TEST_F(SubjectFolder, MoveDestinations_ListSectionsDepthFirstWithLastEntryOnlyWhereOrdered)
{
    // Each destination is written as "id:depth". The top level has an empty id and depth 0, so it
    // reads ":0", and guide/deep follows guide directly because the list goes depth first.
    const QList<MoveDestination> destinations = PageOperationFlow::moveDestinations(tree);
    QStringList ids;
    for (const MoveDestination &destination : destinations)
        ids.append(destination.id + u':' + QString::number(destination.depth));
    EXPECT_EQ(ids, (QStringList{QStringLiteral(":0"), QStringLiteral("guide:1"), QStringLiteral("guide/deep:2"),
                                QStringLiteral("notes:1")}));
    EXPECT_TRUE(destinations.at(1).isPageWithChildren);
    EXPECT_FALSE(destinations.at(2).isPageWithChildren);
    EXPECT_EQ(destinations.at(1).lastPage, std::nullopt) << "no .pages file";
    // The last page is given by its title: notes/.pages ends with a.md, whose heading is "A".
    EXPECT_EQ(destinations.at(3).lastPage, QStringLiteral("A"));
}

TEST_F(SubjectFolder, FolderOrderAndMovedIndex_StopAtEitherEnd)
{
    // An order holds both the entries and the raw bytes of the .pages file. Without such a file
    // the bytes are nullopt, which differs from an empty file.
    const PagePlanner::FolderOrder notes = PageOperationFlow::folderOrder(QStringLiteral("notes"), tree);
    EXPECT_EQ(notes.entries, QStringList{QStringLiteral("a.md")});
    EXPECT_EQ(notes.pages, QByteArray("a.md\n"));
    EXPECT_EQ(PageOperationFlow::folderOrder(QStringLiteral("guide"), tree).pages, std::nullopt);

    // The top level has no .pages file, yet its entries are still listed. The test looks up where
    // setup.md stands instead of assuming a place.
    const QStringList top = PageOperationFlow::folderOrder(QString(), tree).entries;
    const qsizetype setup = top.indexOf(QStringLiteral("setup.md"));
    ASSERT_GE(setup, 0);
    // If setup.md is first there is nowhere to go and the result is empty; from index 2, for
    // example, it would be 1.
    EXPECT_EQ(PageOperationFlow::movedIndex(QStringLiteral("setup.md"), -1, tree),
              setup == 0 ? std::optional<qsizetype>() : std::optional<qsizetype>(setup - 1));
    EXPECT_EQ(PageOperationFlow::movedIndex(top.first(), -1, tree), std::nullopt) << "never -1";
    EXPECT_EQ(PageOperationFlow::movedIndex(top.last(), 1, tree), std::nullopt);
    EXPECT_EQ(PageOperationFlow::movedIndex(QStringLiteral("README.md"), 1, tree), std::nullopt) << "Home stays";
}

TEST_F(SubjectFolder, PageAfterRemoval_PrefersNextThenPreviousThenParent)
{
    struct Row
    {
        const char *page;
        std::optional<QString> after;
    };
    // The two children are guide/install.md and guide/deep; the section's own README.md is not
    // among them. Their order is taken from the tree, so the checks below hold whichever comes
    // first.
    const QList<TreeNode> guide = tree.node(QStringLiteral("guide"))->children;
    ASSERT_EQ(guide.size(), 2);
    const Row rows[] = {
        {"notes/a.md", QStringLiteral("notes")},          // only child
        {"guide/deep/first.md", QStringLiteral("guide/deep")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PageOperationFlow::pageAfterRemoval(QString::fromUtf8(row.page), tree), row.after) << row.page;
    // Removing the first child selects the next one. Removing the last has no next, so the
    // previous one is taken.
    EXPECT_EQ(PageOperationFlow::pageAfterRemoval(guide.at(0).id, tree), guide.at(1).id);
    EXPECT_EQ(PageOperationFlow::pageAfterRemoval(guide.at(1).id, tree), guide.at(0).id);
}

TEST_F(SubjectFolder, TitleDiffersFromFileName_ComparesStems)
{
    write("setup-guide.md", "# Setup Guide\n");
    // The new page must be in the tree before its id can be asked about.
    tree = scanTree(root.path());
    EXPECT_FALSE(PageOperationFlow::titleDiffersFromFileName(QStringLiteral("setup-guide.md"), "# Setup Guide\n", tree));
    // The title comes from the bytes passed in, not from the file, which still says "Setup Guide".
    // "Installing" gives another stem than setup-guide, so the two differ.
    EXPECT_TRUE(PageOperationFlow::titleDiffersFromFileName(QStringLiteral("setup-guide.md"), "# Installing\n", tree));
    // Home and a pending page report no difference whatever their title, since neither has a file
    // name that follows it.
    EXPECT_FALSE(PageOperationFlow::titleDiffersFromFileName(QStringLiteral("README.md"), "# Other\n", tree));
    EXPECT_FALSE(PageOperationFlow::titleDiffersFromFileName(QStringLiteral("new-page:1"), "# Other\n", tree));
}

TEST(PageTitleFromFirstLine, ReadsOnlyALevelOneHeadingOnTheFirstLine)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        std::optional<QString> title;
    };
    // The space after the hash is optional, and closing hashes, outer blanks and the carriage
    // return are dropped. A byte order mark is not skipped, so the line no longer starts with a
    // hash and gives no title.
    const Row rows[] = {
        {"heading", "# Hello world\nbody", QStringLiteral("Hello world")},
        {"closing hashes, no space", "#Word##\n", QStringLiteral("Word")},
        {"indented", "  \t# Title  \r\n", QStringLiteral("Title")},
        {"level two", "## Title\n", std::nullopt},
        {"lone hash", "#\n", std::nullopt},
        {"plain text", "Title\n", std::nullopt},
        {"byte order mark", "\xEF\xBB\xBF# Title\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PageOperationFlow::pageTitleFromFirstLine(row.bytes), row.title) << row.name;

    // The line has 5002 bytes. Only the first 4096 are read, and the "# " takes two of them, which
    // leaves 4094 letters.
    const QByteArray longLine = "# " + QByteArray(5000, 'a');
    EXPECT_EQ(PageOperationFlow::pageTitleFromFirstLine(longLine)->size(), 4094) << "cut at the 4096th byte";
}

TEST(PageText, BlankAndContentBeyondTitle)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        bool blank;
        bool content;
    };
    // The two answers are not opposites. A page with only a title is neither blank nor has
    // content, while text made only of hashes and white space is blank and still counts as
    // content.
    const Row rows[] = {
        {"nothing", "", true, false},
        {"hashes and breaks", "#  \n\r\n\t#", true, true}, // a lone "#" is no title line
        {"title only", "# Home\n\n", false, false},
        {"title and text", "# Home\n\nMore.\n", false, true},
        {"text without title", "Words\n", false, true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(PageOperationFlow::isBlankPageText(row.bytes), row.blank) << row.name;
        EXPECT_EQ(PageOperationFlow::hasContentBeyondTitle(row.bytes), row.content) << row.name;
    }
}

} // namespace
} // namespace Tarvel
