/*
 * Checks the facts shown about a page: its place in the folder, its size, its update time and its
 * Markdown-only parts. A fixture writes a small folder, scans it once into a tree and loads each
 * page's information against that tree, waiting for the result. Since the tree is a snapshot, a
 * file removed later is still known to it, and one test depends on that. The last test checks the
 * texts made from these values and needs no folder.
 */
#include "Flows/FlowsTestSupport.h"

#include "Tarvel/Inspector/PageInfo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

class PageInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Testing::ensureApplication();
        ASSERT_TRUE(root.isValid());
        write("README.md", "# Field Guide\n\nWelcome home.\n");
        // Front matter and code are not counted; the heading and the paragraph are.
        write("intro.md", "---\ntitle: Intro\n---\n# Intro\n\nOne two three.\n\n<!-- a note -->\n\n"
                          "```\nnot counted here\n```\n\n| Cell words | two |\n|---|---|\n| x | y |\n");
        write("plain.md", "# Plain\n\nJust words, nothing else.\n");
        write("guide/a.md", "# A\n\nalpha\n");
        write("guide/deep/b.md", "# B\n\nbeta\n");
        // Five sections deep, enough for the location to leave out the middle ones.
        write("s1/s2/s3/s4/s5/page.md", "# Far Away\n\nfar\n");
        // Must follow the writes, because a page written later would be missing from the tree.
        tree = FlowsTest::scanTree(root.path());
    }

    void write(const char *relative, const QByteArray &bytes)
    {
        FlowsTest::writeFile(root.filePath(QString::fromUtf8(relative)), bytes);
    }

    // Uses EXPECT and not ASSERT, since a fatal assertion is only possible in a function that
    // returns void.
    std::optional<PageInfo> load(const QString &page)
    {
        QFuture<std::optional<PageInfo>> future = PageInfo::load(page, tree);
        EXPECT_TRUE(Testing::waitFor(future));
        return future.result();
    }

    QTemporaryDir root;
    DocumentationTree tree;
};

TEST_F(PageInfoTest, CountsAndPlacesEachKindOfPage)
{
    // `page` is a path in the tree and may name a section, which then has a count of pages as its
    // size and no Markdown note.
    struct Case
    {
        QString page;
        QString locationPath;
        QString relativePath;
        PageInfo::Size size;
        bool hasNote;
    };
    // The title counts as words: README.md has "Field Guide" and "Welcome home", so 4. In intro.md
    // the heading and paragraph give 4 and the table cells another 5, so 9. The section "guide"
    // counts a.md and deep/b.md, so 2. The last location drops S2 and S3.
    const Case cases[] = {
        {"README.md", "Field Guide", "README.md", PageInfo::Words{4}, true},
        {"intro.md", "Intro", "intro.md", PageInfo::Words{9}, true},
        {"guide/a.md", "Guide › A", "guide/a.md", PageInfo::Words{2}, true},
        // A section without a page of its own counts the pages below it.
        {"guide", "Guide", "guide", PageInfo::Pages{2}, false},
        // Four or more sections: the outermost and the two innermost.
        {"s1/s2/s3/s4/s5/page.md", "S1 › S4 › S5 › Far Away", "s1/s2/s3/s4/s5/page.md", PageInfo::Words{3}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        const std::optional<PageInfo> info = load(c.page);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->locationPath, c.locationPath);
        EXPECT_EQ(info->relativePath, c.relativePath);
        EXPECT_EQ(info->size, c.size);
        EXPECT_EQ(info->markdownNote.has_value(), c.hasNote);
        // Holds for the section as well, although it has no file of its own.
        EXPECT_TRUE(info->updated.has_value());
    }
    const std::optional<PageInfo> section = load(QStringLiteral("guide"));
    ASSERT_TRUE(section);
    // The URL of a section ends in a slash, and QUrl treats one without it as different.
    EXPECT_EQ(section->url, QUrl::fromLocalFile(root.filePath(QStringLiteral("guide/"))));
}

TEST_F(PageInfoTest, TheMarkdownNoteNamesTheMarkdownOnlyParts)
{
    // intro.md has front matter, which makes pageProperties true, and one HTML comment.
    const std::optional<PageInfo> intro = load(QStringLiteral("intro.md"));
    ASSERT_TRUE(intro && intro->markdownNote);
    EXPECT_TRUE(intro->markdownNote->pageProperties);
    EXPECT_EQ(intro->markdownNote->comments, 1);
    const std::optional<PageInfo> plain = load(QStringLiteral("plain.md"));
    ASSERT_TRUE(plain && plain->markdownNote);
    EXPECT_TRUE(plain->markdownNote->isEmpty());
    // An unchanged page loads to an equal value.
    EXPECT_EQ(load(QStringLiteral("plain.md")), plain);
}

TEST_F(PageInfoTest, APageOutsideTheTreeHasNoInfoAndAMissingFileCountsPages)
{
    EXPECT_EQ(load(QStringLiteral("nowhere.md")), std::nullopt);
    // Removed after the scan, so the tree still lists the page while its file can no longer be
    // read. It then has information but no words, note or update time, and its size falls back to
    // one page, itself.
    QFile::remove(root.filePath(QStringLiteral("plain.md")));
    const std::optional<PageInfo> gone = load(QStringLiteral("plain.md"));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->size, PageInfo::Size(PageInfo::Pages{1}));
    EXPECT_EQ(gone->markdownNote, std::nullopt);
    EXPECT_EQ(gone->updated, std::nullopt);
    EXPECT_EQ(gone->relativePath, QStringLiteral("plain.md"));
}

TEST(PageInfoTexts, SizesAndProblemsInTheUsersWords)
{
    EXPECT_EQ(PageInfo::sizeText(PageInfo::Words{12}), QStringLiteral("12 words"));
    EXPECT_EQ(PageInfo::sizeText(PageInfo::Pages{4}), QStringLiteral("4 pages"));
    // Zero has a text of its own; other sizes count in thousands, so 2500 bytes give 2.5 kB.
    EXPECT_EQ(PageInfo::fileSizeText(0), QStringLiteral("Zero KB"));
    EXPECT_EQ(PageInfo::fileSizeText(2500), QStringLiteral("2.5 kB"));
    // The anchor is passed without "#", and the text adds the sign and the quotation marks.
    EXPECT_EQ(PageInfo::problemText(ResolvedLink::Problem::missingAnchor(QStringLiteral("setup"))),
              QStringLiteral("No heading “#setup” on that page"));
    EXPECT_EQ(PageInfo::problemText(ResolvedLink::Problem::caseMismatch(QStringLiteral("Guide/A.md"))),
              QStringLiteral("Letter case differs from Guide/A.md"));
}

} // namespace
} // namespace Tarvel
