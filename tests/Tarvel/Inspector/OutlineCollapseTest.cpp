/*
 * Checks how collapsed outline headings are kept per folder and page, and how a click on a chevron
 * changes that set. The store tests go through a real JSON file: one OutlineCollapse writes it on
 * a change, and another built on the same path must read the same state back. Files of a wrong
 * shape are fed in directly to show that loading takes the whole content or none of it. The
 * parameterised test needs no store, because the toggle is a pure function from an outline, a
 * clicked index and the old set to a new set.
 */
#include "StateTestSupport.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Tarvel/Inspector/OutlineCollapse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::fileContents;

// A fatal assertion here only leaves this helper, so the calling test goes on even if the file
// could not be opened.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The levels are chosen for the toggle cases. Alpha, Beta and Gamma share level 2 and Beta alone
// has no children; Alpha one and Gamma one share level 3 and only the latter has a child; Gamma
// deep is alone on level 4.
const QByteArray sections = "# Title\n\n"
                            "## Alpha\n\n### Alpha one\n\n"
                            "## Beta\n\n"
                            "## Gamma\n\n### Gamma one\n\n#### Gamma deep\n";
// Entries: 0 title, 1 alpha, 2 alpha-one, 3 beta, 4 gamma, 5 gamma-one, 6 gamma-deep.

TEST(OutlineCollapse, CollapsedHeadingsSurviveAReloadUnderEverySpellingOfTheFolder)
{
    QTemporaryDir state;
    // The "nested" folder does not exist yet, so the store has to create it before it can write.
    const QString file = state.filePath(QStringLiteral("nested/outline-collapse.json"));
    const QString folder = state.filePath(QStringLiteral("docs"));
    {
        // The first store dies at the end of this block, so what the second one knows can only
        // come from the file.
        OutlineCollapse store(file);
        QSignalSpy changed(&store, &OutlineCollapse::pagesByFolderChanged);
        store.setCollapsed({QStringLiteral("alpha"), QStringLiteral("gamma")}, folder + QStringLiteral("/"),
                           QStringLiteral("guide/a.md"));
        // The path reduces to the same "docs" folder once "." and "x/.." are dropped. Neither
        // "docs" nor "x" exists on disk, so the spellings have to be matched as text.
        store.setCollapsed({QStringLiteral("intro")}, folder + QStringLiteral("/./x/.."), QStringLiteral("b.md"));
        EXPECT_EQ(changed.count(), 2);
    }
    OutlineCollapse reloaded(file);
    EXPECT_EQ(reloaded.collapsed(folder, QStringLiteral("guide/a.md")),
              (QSet<QString>{QStringLiteral("alpha"), QStringLiteral("gamma")}));
    EXPECT_EQ(reloaded.collapsed(folder + QStringLiteral("//"), QStringLiteral("b.md")),
              QSet<QString>{QStringLiteral("intro")});
    EXPECT_TRUE(reloaded.collapsed(folder, QStringLiteral("other.md")).isEmpty());
    // b.md has an entry under "docs", so this shows that the folder is part of the key and not
    // just the page name.
    EXPECT_TRUE(reloaded.collapsed(state.filePath(QStringLiteral("elsewhere")), QStringLiteral("b.md")).isEmpty());
    // Written compactly: one line, no spaces between members.
    EXPECT_FALSE(fileContents(file).contains('\n'));

    // Expanding the last heading of each page takes the page and then the folder out.
    reloaded.setCollapsed({}, folder, QStringLiteral("b.md"));
    // The map is keyed by the normalised spelling, so a direct lookup has to go through folderKey.
    // With b.md gone, guide/a.md is the one page left.
    EXPECT_EQ(reloaded.pagesByFolder().value(OutlineCollapse::folderKey(folder)).size(), 1);
    // Starts counting after b.md was removed, so the two signals expected below are the removal of
    // guide/a.md and its repetition.
    QSignalSpy changed(&reloaded, &OutlineCollapse::pagesByFolderChanged);
    reloaded.setCollapsed({}, folder, QStringLiteral("guide/a.md"));
    EXPECT_TRUE(reloaded.pagesByFolder().isEmpty());
    // An empty store is written as an empty object; the file is not deleted.
    EXPECT_EQ(fileContents(file), QByteArray("{}"));
    // Storing what is already there still notifies and rewrites.
    reloaded.setCollapsed({}, folder, QStringLiteral("guide/a.md"));
    EXPECT_EQ(changed.count(), 2);
}

TEST(OutlineCollapse, AFileOfAnyOtherShapeGivesAnEmptyStore)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool empty;
    };
    // One wrong value rejects the whole file. In the b.md case the valid entry for a.md is lost as
    // well, and the number 3 takes the good slug "x" down with it.
    const Case cases[] = {
        {"not JSON", "{\"/docs\": ", true},
        {"a top-level array", "[]", true},
        {"a folder value that is an array", "{\"/docs\": [\"a\"]}", true},
        {"a page value that is a string", "{\"/docs\": {\"a.md\": [\"x\"], \"b.md\": \"y\"}}", true},
        {"a slug that is a number", "{\"/docs\": {\"a.md\": [\"x\", 3]}}", true},
        {"the right shape", "{\"/docs\": {\"a.md\": [\"x\", \"x\", \"y\"], \"b.md\": []}, \"/empty\": {}}", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no file of an earlier case can be read by a later one.
        QTemporaryDir state;
        const QString file = state.filePath(QStringLiteral("outline-collapse.json"));
        writeBytes(file, c.bytes);
        OutlineCollapse store(file);
        EXPECT_EQ(store.pagesByFolder().isEmpty(), c.empty);
        if (!c.empty) {
            // Duplicates count once; empty pages and folders are not kept.
            EXPECT_EQ(store.collapsed(QStringLiteral("/docs"), QStringLiteral("a.md")),
                      (QSet<QString>{QStringLiteral("x"), QStringLiteral("y")}));
            EXPECT_EQ(store.pagesByFolder().size(), 1);
            EXPECT_EQ(store.pagesByFolder().first().size(), 1);
        }
        // A bad file is left as it is until the next change.
        EXPECT_EQ(fileContents(file), c.bytes);
    }
}

// One click on the outline of `sections`: the collapsed slugs before it and those expected after
// it.
struct ToggleCase
{
    const char *name;
    // Position in the page's seven entries, as listed beside `sections`.
    qsizetype index;
    // True for a click with Alt held, which acts on the headings of the clicked one's level across
    // the whole page.
    bool allAtLevel;
    QSet<QString> before;
    QSet<QString> after;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ToggleCase &c, std::ostream *out)
{
    *out << c.name;
}

class OutlineCollapseToggle : public ::testing::TestWithParam<ToggleCase>
{
};

TEST_P(OutlineCollapseToggle, GivesTheNewSet)
{
    const PageOutline outline{MarkdownDocument(sections, false)};
    // The indexes of the cases go up to 6, so a change to `sections` must stop here before one of
    // them points at another heading.
    ASSERT_EQ(outline.entries.size(), 7);
    EXPECT_EQ(OutlineCollapse::toggled(GetParam().index, GetParam().allAtLevel, outline, GetParam().before),
              GetParam().after);
}

// With Alt, the clicked heading decides the direction. Alt on expanded Alpha with {gamma-one} adds
// alpha and gamma, skips childless beta and leaves gamma-one alone, as that is on another level.
// Alt on collapsed Gamma removes the slugs of its level instead. A plain click does not look at
// children, so it adds beta too.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutlineCollapseToggle,
    ::testing::Values(
        ToggleCase{"a plain click collapses one heading", 1, false, {}, {"alpha"}},
        ToggleCase{"a plain click expands one heading", 4, false, {"alpha", "gamma"}, {"alpha"}},
        ToggleCase{"a plain click on a heading without children still adds it", 3, false, {}, {"beta"}},
        ToggleCase{"alt on an expanded heading collapses its level-mates with children", 1, true, {"gamma-one"},
                   {"alpha", "gamma", "gamma-one"}},
        ToggleCase{"alt on a collapsed heading expands every level-mate", 4, true, {"gamma"}, {}},
        ToggleCase{"alt on a collapsed heading leaves expanded level-mates expanded", 1, true, {"alpha"}, {}},
        ToggleCase{"alt on a childless heading collapses the level-mates with children", 3, true, {},
                   {"alpha", "gamma"}},
        ToggleCase{"alt where no level-mate has children changes nothing", 6, true, {"beta"}, {"beta"}}),
    [](const ::testing::TestParamInfo<ToggleCase> &info) {
        // Test names may hold only letters, digits and underscores, so spaces and hyphens are
        // replaced. The results must still differ from one another, or GoogleTest rejects the
        // suite.
        std::string name = info.param.name;
        // std::isalnum is undefined for negative values, hence the cast to unsigned char inside
        // the loop.
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
} // namespace Tarvel
