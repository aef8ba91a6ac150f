/*
 * Checks the three operations on a folder's order list: reading it from text, sorting entries by
 * it, and working out the new bytes after a reorder. Reading and rewriting are tested with tables,
 * where one test body runs per row and the row's name becomes part of the test's name. The sorting
 * tests go through a small helper that reduces the result to file names, so an expectation reads
 * as a plain list. The tests touch no disk: texts and byte arrays go in, and lists or bytes come
 * out.
 */
#include "Workspace/PageOrder.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Tarvel;

namespace {

struct ParseCase
{
    const char *name;
    const char *text;
    QStringList expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failing row would be printed as raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }

class PageOrderParse : public testing::TestWithParam<ParseCase> {};

TEST_P(PageOrderParse, GivesTheOrderList)
{
    EXPECT_EQ(PageOrder::parse(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// The first row leaves out four of its lines: the comment, the blank line, the path with a slash
// and the second intro.md. In the row with Unicode breaks the literal is split before "e.md" and
// "f.md" because e and f are hex digits and would be read as part of the escape in front of them;
// g is not, so that one needs no split. Row names may hold only letters, digits and underscores,
// and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageOrderParse,
    testing::Values(
        ParseCase{"CommentsBlanksPathsAndRepeatsLeftOut",
                  " intro.md\n# drafts.md\n\nguides/setup.md\nintro.md\nguides\n",
                  {"intro.md", "guides"}},
        ParseCase{"HashAfterSpacesIsAComment", "  #intro.md\nb.md", {"b.md"}},
        ParseCase{"SpacesAndTabsAroundNameDoNotCount", "  intro.md\t", {"intro.md"}},
        ParseCase{"NoBreakSpaceIsTrimmed", "\xc2\xa0page.md\xc2\xa0", {"page.md"}},
        ParseCase{"CrLfReadsLikeLf", "a.md\r\nb.md\r\n\r\nc.md", {"a.md", "b.md", "c.md"}},
        ParseCase{"LoneCrAndUnicodeBreaksSplit", "a.md\rb.md\vc.md\fd.md\xc2\x85" "e.md\xe2\x80\xa8" "f.md\xe2\x80\xa9g.md",
                  {"a.md", "b.md", "c.md", "d.md", "e.md", "f.md", "g.md"}},
        ParseCase{"LastLineWithoutBreakIsRead", "a.md\nlast.md", {"a.md", "last.md"}},
        ParseCase{"CaseMattersForRepeats", "Intro.md\nintro.md", {"Intro.md", "intro.md"}},
        ParseCase{"CanonicalSpellingsAreOneName", "caf\xc3\xa9.md\ncafe\xcc\x81.md", {QString::fromUtf8("caf\xc3\xa9.md")}},
        ParseCase{"OnlyCommentsGiveNothing", "# one\n\n   \n# two", {}},
        ParseCase{"EmptyGivesNothing", "", {}}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

struct Item
{
    QString name;
    QString title;
};

// Hands the sorter two accessors, one for the name matched against the order list and one for the
// title used among the rest.
QStringList displayNames(const QList<Item> &items, const QStringList &order)
{
    QStringList names;
    for (const Item &item : PageOrder::sorted(items, order, [](const Item &i) { return i.name; },
                                              [](const Item &i) { return i.title; }))
        names.append(item.name);
    return names;
}

} // namespace

TEST(PageOrder, ListedEntriesComeFirstInListOrderThenTitlesNumerically)
{
    const QList<Item> items{{"c10.md", "Chapter 10"}, {"c2.md", "chapter 2"}, {"app.md", "Appendix"},
                            {"guides", "Guides"}, {"intro.md", "Introduction"}};
    // missing.md has no entry and leaves no gap. The three unlisted entries follow by title
    // without regard to case, and 2 comes before 10 because digits compare as numbers.
    EXPECT_EQ(displayNames(items, {"intro.md", "missing.md", "guides"}),
              (QStringList{"intro.md", "guides", "app.md", "c2.md", "c10.md"}));
    EXPECT_EQ(displayNames({{"p10.md", "Page 10"}, {"p2.md", "Page 2"}}, {}),
              (QStringList{"p2.md", "p10.md"}));
}

TEST(PageOrder, ListedNamesMatchExactlyIncludingCaseAndExtension)
{
    const QList<Item> items{{"intro.md", "Zeta"}, {"b.md", "Beta"}};
    // Neither spelling matches intro.md, so both entries count as unlisted and Beta precedes Zeta.
    // A loose match would put intro.md first.
    EXPECT_EQ(displayNames(items, {"Intro.md", "intro"}), (QStringList{"b.md", "intro.md"}));
    // A composed é in the list does match a decomposed one in the entry, which therefore comes
    // first in spite of its title Zeta. The result keeps the entry's own spelling, not the list's.
    EXPECT_EQ(displayNames({{QString::fromUtf8("cafe\xcc\x81.md"), "Zeta"}, {"b.md", "Beta"}},
                           {QString::fromUtf8("caf\xc3\xa9.md")})
                  .first(),
              QString::fromUtf8("cafe\xcc\x81.md"));
}

TEST(PageOrder, EqualTitlesAreOrderedByNameInScalarOrder)
{
    // U+1F600 sorts after U+FF5E by scalar value, though its UTF-16 units are smaller.
    const QList<Item> items{{QString::fromUtf8("\xf0\x9f\x98\x80.md"), "Same"},
                            {QString::fromUtf8("\xef\xbd\x9e.md"), "Same"},
                            {"b.md", "same"}};
    // "same" and "Same" tie as titles, so the name decides.
    EXPECT_EQ(displayNames(items, {}), (QStringList{"b.md", QString::fromUtf8("\xef\xbd\x9e.md"),
                                                    QString::fromUtf8("\xf0\x9f\x98\x80.md")}));
    // The same entries in the opposite order must give the same result, which shows that ties
    // don't fall back on input order.
    QList<Item> reversed(items.crbegin(), items.crend());
    EXPECT_EQ(displayNames(reversed, {}), displayNames(items, {}));
}

TEST(PageOrder, EmptyOrCommentOnlyFileOrdersLikeNone)
{
    const QList<Item> items{{"b.md", "B"}, {"a.md", "A"}};
    EXPECT_EQ(displayNames(items, PageOrder::parse("# just a comment\n\n")), displayNames(items, {}));
}

namespace {

struct RewriteCase
{
    const char *name;
    // Absent means that there is no order file yet, which differs from an empty one.
    std::optional<QByteArray> previous;
    QStringList newOrder;
    std::optional<QString> removed;
    std::optional<QByteArray> expected; // absent: nothing to write
};

void PrintTo(const RewriteCase &c, std::ostream *os) { *os << c.name; }

class PageOrderRewrite : public testing::TestWithParam<RewriteCase> {};

TEST_P(PageOrderRewrite, WritesTheExpectedBytes)
{
    const RewriteCase &c = GetParam();
    const std::optional<PageOrder::Rewrite> result = PageOrder::rewrite(c.previous, c.newOrder, c.removed);
    if (!c.expected) {
        EXPECT_FALSE(result);
        return;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->bytes, *c.expected);
    // The rewrite also carries the bytes it was computed from, absent if there was no file.
    EXPECT_EQ(result->expectedBytes, c.previous);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageOrderRewrite,
    testing::Values(
        RewriteCase{"MissingFileIsWrittenWithLf", std::nullopt, {"a.md", "b.md"}, {}, QByteArray("a.md\nb.md\n")},
        RewriteCase{"LeadingCommentsKeptLaterCommentsDropped",
                    QByteArray("# order\n\n  \nb.md\n# between\na.md"), {"a.md", "b.md"}, {},
                    QByteArray("# order\n  \na.md\nb.md\n")},
        RewriteCase{"CrLfIsKept", QByteArray("a.md\r\nb.md\r\n"), {"b.md", "a.md"}, {},
                    QByteArray("b.md\r\na.md\r\n")},
        RewriteCase{"UnknownNameStaysAfterItsPredecessor", QByteArray("a.md\nghost.md\nother.md\nb.md\n"),
                    {"b.md", "a.md"}, {}, QByteArray("b.md\na.md\nghost.md\nother.md\n")},
        RewriteCase{"UnknownFirstNameGoesToTheFront", QByteArray("ghost.md\na.md\n"), {"a.md", "new.md"}, {},
                    QByteArray("ghost.md\na.md\nnew.md\n")},
        RewriteCase{"RemovedNameIsDropped", QByteArray("a.md\ngone.md\nb.md\n"), {"a.md", "b.md"},
                    QString("gone.md"), QByteArray("a.md\nb.md\n")},
        RewriteCase{"UnchangedBytesWriteNothing", QByteArray("# keep\na.md\nb.md\n"), {"a.md", "b.md"}, {},
                    std::nullopt},
        RewriteCase{"MissingFinalBreakIsAdded", QByteArray("a.md"), {"a.md"}, {}, QByteArray("a.md\n")},
        RewriteCase{"InvalidUtf8IsRepaired", QByteArray("# \xff\na.md\n"), {"a.md"}, {},
                    QByteArray("# \xef\xbf\xbd\na.md\n")}),
    [](const testing::TestParamInfo<RewriteCase> &info) { return std::string(info.param.name); });

} // namespace
