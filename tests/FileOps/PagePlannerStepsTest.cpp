/*
 * Checks the planner's building blocks one at a time: giving a page a new title, rebuilding or
 * locating a folder's .pages file, and correcting links after a move. Pages go in as bytes held in
 * memory, and results come back as new bytes or as write records that pair a path with the old
 * bytes expected there and the new ones. The table-driven suites turn each row's name into a test
 * name, so those names must be unique within a suite and stick to letters, digits and underscores.
 */
#include "FileOpsTestSupport.h"

#include "FileOps/PagePlanner.h"

namespace Tarvel {
namespace {

struct RetitleCase
{
    const char *name;
    QByteArray page;
    QByteArray expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// RetitleCase; a failing row then prints its name, not a dump of the struct.
void PrintTo(const RetitleCase &row, std::ostream *out) { *out << row.name; }

class Retitle : public testing::TestWithParam<RetitleCase> {};

TEST_P(Retitle, MakesTheFirstHeadingReadTheTitle)
{
    EXPECT_EQ(PagePlanner::retitle(GetParam().page, QStringLiteral("New Title")), GetParam().expected);
}

// Level 1 headings count as the title, so "## Sub" gets a new heading above it. A closing run of #
// is kept after text and a space ("# Old ##"), but "# Old#" has the # as part of its text and
// loses it. In a heading underlined with ===, just the first line changes and "more" stays.
// Inserted breaks follow the page's own style, \r\n included.
INSTANTIATE_TEST_SUITE_P(
    Cases, Retitle,
    testing::Values(
        RetitleCase{"Paragraph", "Text\n", "# New Title\n\nText\n"},
        RetitleCase{"FrontMatterThenParagraph", "---\na: b\n---\nText\n", "---\na: b\n---\n# New Title\n\nText\n"},
        RetitleCase{"Empty", "", "# New Title\n"},
        RetitleCase{"OnlyFrontMatter", "---\na: b\n---\n", "---\na: b\n---\n# New Title\n"},
        RetitleCase{"OnlyFrontMatterWithoutLastBreak", "---\na: b\n---", "---\na: b\n---\n# New Title\n"},
        RetitleCase{"AtxText", "#   Old  \nbody\n", "#   New Title  \nbody\n"},
        RetitleCase{"ClosingRunKept", "# Old ##\n", "# New Title ##\n"},
        RetitleCase{"HashAfterTextWithoutSpace", "# Old#\n", "# New Title\n"},
        RetitleCase{"OnlyHashes", "# ##\n", "# New Title\n"},
        RetitleCase{"EmptyHeading", "#\nText\n", "# New Title\nText\n"},
        RetitleCase{"CrLfInsert", "Text\r\n", "# New Title\r\n\r\nText\r\n"},
        RetitleCase{"Level2Kept", "## Sub\n", "# New Title\n\n## Sub\n"},
        RetitleCase{"SetextFirstLine", "Old\nmore\n===\n", "New Title\nmore\n===\n"},
        RetitleCase{"BomAndNoBreak", "\xEF\xBB\xBF# Old", "\xEF\xBB\xBF# New Title"}),
    [](const testing::TestParamInfo<RetitleCase> &info) { return info.param.name; });

struct OrderCase
{
    const char *name;
    QStringList entries;
    // Absent when the folder has no .pages file yet; the planned write then expects none either.
    std::optional<QByteArray> pages;
    std::optional<QString> remove;
    std::optional<QString> insert;
    // Clamped to the list: 99 with one entry puts the new name last.
    std::optional<qsizetype> index;
    std::optional<QByteArray> expected; // absent: no write
};

void PrintTo(const OrderCase &row, std::ostream *out) { *out << row.name; }

class OrderWrite : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderWrite, RebuildsThePagesFile)
{
    const OrderCase &row = GetParam();
    const auto write = PagePlanner::orderWrite({QStringLiteral("guide"), row.entries, row.pages}, row.remove,
                                               row.insert, row.index);
    if (!row.expected) {
        EXPECT_FALSE(write.has_value());
        return;
    }
    ASSERT_TRUE(write.has_value());
    EXPECT_EQ(*write, (PageOperation::Write{QStringLiteral("guide/.pages"), row.pages, *row.expected}));
}

// A row with both names set moves an entry. In UnshownNameStaysAfterItsEntry, ghost.md is not
// among the entries and so sticks to a.md above it; b.md is taken out and put back at 0, giving b,
// a, ghost. In SamePosition the result equals the present order, so there is nothing to write.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderWrite,
    testing::Values(
        OrderCase{"CommentsStayFirst", {"b.md", "a.md"}, QByteArray("# one\n\n# two\nb.md\na.md\n"), "a.md", "a.md", 0,
                  QByteArray("# one\n# two\na.md\nb.md\n")},
        OrderCase{"UnshownNameStaysAfterItsEntry", {"a.md", "b.md"}, QByteArray("a.md\nghost.md\nb.md\n"), "b.md",
                  "b.md", 0, QByteArray("b.md\na.md\nghost.md\n")},
        OrderCase{"SamePosition", {"a.md", "b.md"}, QByteArray("a.md\nb.md\n"), "b.md", "b.md", 1, std::nullopt},
        OrderCase{"CreatedWhenMissing", {"a.md"}, std::nullopt, std::nullopt, "n.md", 0, QByteArray("n.md\na.md\n")},
        OrderCase{"IndexClamped", {"a.md"}, QByteArray("a.md\n"), std::nullopt, "n.md", 99, QByteArray("a.md\nn.md\n")},
        OrderCase{"RemovedName", {"a.md", "b.md"}, QByteArray("a.md\nb.md\n"), "a.md", std::nullopt, std::nullopt,
                  QByteArray("b.md\n")},
        OrderCase{"CrLfThroughout", {"a.md", "b.md"}, QByteArray("a.md\r\nb.md"), "b.md", "b.md", 0,
                  QByteArray("b.md\r\na.md\r\n")}),
    [](const testing::TestParamInfo<OrderCase> &info) { return info.param.name; });

TEST(OrderFilePath, RootAndFolder)
{
    // The root folder is the empty path, and its file must not get a leading slash.
    EXPECT_EQ(PagePlanner::orderFilePath(QString()), QStringLiteral(".pages"));
    EXPECT_EQ(PagePlanner::orderFilePath(QStringLiteral("a/b")), QStringLiteral("a/b/.pages"));
}

TEST(LinkUpdates, RewritesOtherPagesAndTheMovedPage)
{
    const PageSnapshot snapshot{{QStringLiteral("a.md"), "[x](sub/x.md)\n"},
                                {QStringLiteral("o.md"), "[a](a.md#part) [b](b.md)\n"},
                                {QStringLiteral("sub/x.md"), "plain\n"}};
    // The moved page is written under its new path but expects its old bytes, so the move has to
    // happen before the write. Seen from dir/, sub/x.md becomes ../sub/x.md, while #part survives
    // and the link to b.md is left alone.
    const auto planned = PagePlanner::linkUpdates(QStringLiteral("a.md"), {{QStringLiteral("a.md"), QStringLiteral("dir/a.md")}},
                                                  snapshot, true, QStringLiteral("Move"));
    EXPECT_EQ(planned.operation.writes,
              (QList<PageOperation::Write>{{QStringLiteral("dir/a.md"), QByteArray("[x](sub/x.md)\n"),
                                            QByteArray("[x](../sub/x.md)\n")},
                                           {QStringLiteral("o.md"), QByteArray("[a](a.md#part) [b](b.md)\n"),
                                            QByteArray("[a](dir/a.md#part) [b](b.md)\n")}}));
    EXPECT_EQ(planned.summary, (PagePlanner::Summary{{QStringLiteral("o.md")}, 1, 1, QStringLiteral("dir/a.md"), {}, 0}));
}

TEST(LinkUpdates, WithOtherPagesOff_StillFixesTheMovedPage)
{
    const PageSnapshot snapshot{{QStringLiteral("a.md"), "[x](sub/x.md)\n"}, {QStringLiteral("o.md"), "[a](a.md)\n"}};
    const auto planned = PagePlanner::linkUpdates(QStringLiteral("a.md"), {{QStringLiteral("a.md"), QStringLiteral("dir/a.md")}},
                                                  snapshot, false, QStringLiteral("Move"));
    ASSERT_EQ(planned.operation.writes.size(), 1);
    EXPECT_EQ(planned.operation.writes.first().path, QStringLiteral("dir/a.md"));
    EXPECT_TRUE(planned.summary.linkingPages.isEmpty());
}

} // namespace
} // namespace Tarvel

namespace Tarvel {
namespace {

// Plans reuse the links of pages they have seen; a page whose bytes changed under the
// same path is read afresh.
TEST(LinkUpdates, ChangedBytesUnderTheSamePath_ArePlannedAfresh)
{
    const QList<PageOperation::Move> moves{{QStringLiteral("a.md"), QStringLiteral("b.md")}};
    PageSnapshot snapshot{{QStringLiteral("a.md"), "# A\n"}, {QStringLiteral("o.md"), "[a](a.md)\n"}};
    auto planned = PagePlanner::linkUpdates(QStringLiteral("a.md"), moves, snapshot, true, QStringLiteral("Move"));
    ASSERT_EQ(planned.operation.writes.size(), 1);
    EXPECT_EQ(planned.operation.writes.first().bytes, QByteArray("[a](b.md)\n"));

    // The link's target now starts at offset 15 instead of 4, so positions remembered from the
    // earlier bytes would put the new path in the wrong place.
    snapshot.insert(QStringLiteral("o.md"), "text first [a](a.md)\n");
    planned = PagePlanner::linkUpdates(QStringLiteral("a.md"), moves, snapshot, true, QStringLiteral("Move"));
    ASSERT_EQ(planned.operation.writes.size(), 1);
    EXPECT_EQ(planned.operation.writes.first().bytes, QByteArray("text first [a](b.md)\n"));

    snapshot.insert(QStringLiteral("o.md"), "`[a](a.md)`\n");
    planned = PagePlanner::linkUpdates(QStringLiteral("a.md"), moves, snapshot, true, QStringLiteral("Move"));
    EXPECT_TRUE(planned.operation.writes.isEmpty()) << "a link in code is no link";
}

} // namespace
} // namespace Tarvel
