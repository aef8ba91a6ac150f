/*
 * Feeds small Markdown pages, and then a corpus of real ones, through the code that gives headings
 * their plain text and slugs, and compares the results with exact lists. The slug tests go from
 * one heading to repeats on a page, then to headings read together, where the rule is that a
 * heading reads just as its own bytes do alone. The outline tests build on the same kind of pages
 * and check parents, lookup by byte offset, collapsing and search. Expected byte offsets are
 * counted by hand from the page literals, so changing a literal means recounting them.
 */
#include "TestSupport.h"

#include "CorpusPages.h"
#include "MarkdownCore/BlockWalk.h"
#include "MarkdownCore/HeadingSlugs.h"
#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/PageOutline.h"
#include "Platform/MarkdownTree.h"

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// Returns one slug per anchor in the order they are reported, so comparing the whole list also
// catches a missing, extra or misplaced heading.
QStringList slugsOf(const char *page)
{
    QStringList slugs;
    for (const auto &anchor : HeadingSlugs::anchors(MarkdownDocument(QByteArray(page))))
        slugs.append(anchor.slug);
    return slugs;
}

struct SlugCase
{
    const char *name;
    // GoogleTest finds PrintTo by argument-dependent lookup; without it a failing parameter would
    // be printed as a raw byte dump of the struct.
    friend void PrintTo(const SlugCase &c, std::ostream *out) { *out << c.name; }
    const char *heading; // after "# "
    // The heading's readable text, with markup, escapes and entities already resolved. Letter case
    // and punctuation survive here and change only in the slug.
    QString text;
    QString slug;
};

class HeadingAnchors : public testing::TestWithParam<SlugCase>
{
};

TEST_P(HeadingAnchors, GiveTextAndSlug)
{
    // The marker and the line end are added here, so a case holds only the heading's content. The
    // empty case becomes "# " and a newline, which must still yield one anchor.
    const MarkdownDocument document(QByteArray("# ") + GetParam().heading + "\n");
    const auto anchors = HeadingSlugs::anchors(document);
    // Must be an ASSERT: the lines below index the first anchor, which an empty list would not
    // have.
    ASSERT_EQ(anchors.size(), 1);
    EXPECT_EQ(anchors[0].text, GetParam().text);
    EXPECT_EQ(anchors[0].slug, GetParam().slug);
}

// Dropped characters leave their neighbouring spaces behind, and each space gives its own hyphen:
// in "Q&A + Tips" the "&" and "+" go, the two spaces around "+" stay, and the slug is "qa--tips".
// Some literals are split after a hex escape because the escape would otherwise swallow following
// hex digits, such as the "be" of "ber".
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadingAnchors,
    testing::Values(
        SlugCase{"plain", "Hello World", u"Hello World"_qs, u"hello-world"_qs},
        SlugCase{"punctuationDropped", "Hello, World!", u"Hello, World!"_qs, u"hello-world"_qs},
        SlugCase{"symbolsVanishSpacesStay", "Q&A + Tips", u"Q&A + Tips"_qs, u"qa--tips"_qs},
        SlugCase{"numbered", "1. Setup", u"1. Setup"_qs, u"1-setup"_qs},
        SlugCase{"lettersOutsideAscii", "\xC3\x9C" "ber Stra\xC3\x9F" "e", u"Über Straße"_qs, u"über-straße"_qs},
        SlugCase{"emojiDropped", "Launch \xF0\x9F\x9A\x80 now", u"Launch 🚀 now"_qs, u"launch--now"_qs},
        SlugCase{"markup", "`code` and [link](x.md)", u"code and link"_qs, u"code-and-link"_qs},
        SlugCase{"inlineHtml", "A <b>b</b>", u"A b"_qs, u"a-b"_qs},
        SlugCase{"noBreakSpaceIsDropped", "a\xC2\xA0" "b", u"a\u00A0b"_qs, u"ab"_qs},
        SlugCase{"ideographicSpaceIsDropped", "a\xE3\x80\x80" "b", u"a\u3000b"_qs, u"ab"_qs},
        SlugCase{"underscoreAndHyphenKept", "snake_case-name", u"snake_case-name"_qs, u"snake_case-name"_qs},
        SlugCase{"combiningMarkKept", "e\xCC\x81t\xC3\xA9", u"e\u0301té"_qs, u"e\u0301té"_qs},
        SlugCase{"spacesInsideKept", "a   b (c)?", u"a   b (c)?"_qs, u"a---b-c"_qs},
        SlugCase{"closingSequenceDropped", "Title ##  ", u"Title"_qs, u"title"_qs},
        SlugCase{"hashInsideKept", "C# and F#", u"C# and F#"_qs, u"c-and-f"_qs},
        SlugCase{"escapeRead", "a\\*b\\*", u"a*b*"_qs, u"ab"_qs},
        SlugCase{"entityRead", "AT&amp;T", u"AT&T"_qs, u"att"_qs},
        SlugCase{"quotesKept", "It's \"on\"", u"It's \"on\""_qs, u"its-on"_qs},
        SlugCase{"empty", "", u""_qs, u""_qs}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HeadingSlugs, RepeatsGetCountersAndSkipTakenCandidates)
{
    EXPECT_EQ(slugsOf("# Intro\n# Intro\n# Intro\n"), (QStringList{"intro", "intro-1", "intro-2"}));
    // The second heading already took "intro-1", so the third, whose own slug is "intro-1", counts
    // from that and becomes "intro-1-1".
    EXPECT_EQ(slugsOf("# Intro\n# Intro\n# Intro-1\n"), (QStringList{"intro", "intro-1", "intro-1-1"}));
    // Here "intro-1" is taken before any repeat occurs, so the second "Intro" skips that candidate
    // and gets "intro-2".
    EXPECT_EQ(slugsOf("# Intro-1\n# Intro\n# Intro\n"), (QStringList{"intro-1", "intro", "intro-2"}));
    // A heading without text has an empty slug, and its repeat follows the same rule: nothing,
    // then "-1".
    EXPECT_EQ(slugsOf("#\n#\n"), (QStringList{"", "-1"}));
}

// Pages of many headings keep their taken slugs otherwise than pages of a few;
// the repeats after forty other headings get the same counters.
TEST(HeadingSlugs, RepeatsAmongManyHeadingsGetTheSameCounters)
{
    QByteArray others;
    QStringList otherSlugs;
    // Gives the slugs other-0 to other-39, none of which collides with the "intro" family. Only
    // the last case repeats one of them on purpose.
    for (int i = 0; i < 40; ++i) {
        others += "# Other " + QByteArray::number(i) + "\n";
        otherSlugs.append(u"other-"_qs + QString::number(i));
    }
    // The lists hold just the slugs that follow the forty. "Other 3" is already among those, so
    // both of its headings in the last case are repeats and start at "other-3-1".
    const struct
    {
        const char *page;
        QStringList slugs;
    } cases[] = {
        {"# Intro\n# Intro\n# Intro\n", {"intro", "intro-1", "intro-2"}},
        {"# Intro\n# Intro\n# Intro-1\n", {"intro", "intro-1", "intro-1-1"}},
        {"# Intro-1\n# Intro\n# Intro\n", {"intro-1", "intro", "intro-2"}},
        {"# Other 3\n# Other 3\n", {"other-3-1", "other-3-2"}},
    };
    // The joined page is a temporary that lives until the end of the full expression, long enough
    // for slugsOf to read it through constData().
    for (const auto &c : cases)
        EXPECT_EQ(slugsOf((others + c.page).constData()), otherSlugs + c.slugs) << c.page;
}

TEST(HeadingSlugs, NestedAndSetextHeadingsAreAnchored)
{
    // A setext title may span lines, so "Two" and "lines" are one heading whose break becomes a
    // space in the text and a hyphen in the slug. The other two headings sit in a quote and in a
    // list item.
    const MarkdownDocument document(QByteArray("Two\nlines\n===\n\n> ## Quoted\n\n- # In list\n"));
    const auto anchors = HeadingSlugs::anchors(document);
    ASSERT_EQ(anchors.size(), 3);
    EXPECT_EQ(anchors[0], (HeadingSlugs::Anchor{0, 1, u"Two lines"_qs, u"two-lines"_qs}));
    EXPECT_EQ(anchors[1].slug, u"quoted"_qs);
    EXPECT_EQ(anchors[1].level, 2);
    EXPECT_EQ(anchors[2].slug, u"in-list"_qs);
}

TEST(HeadingSlugs, CrOnlyPage)
{
    // A lone carriage return must count as a line break; otherwise "===" would not stand on its
    // own line and "Two" would be no heading.
    EXPECT_EQ(slugsOf("# One\r\rTwo\r===\r"), (QStringList{"one", "two"}));
}

// Heading blocks over the given bytes, each a block of its own, one after another
// with a blank line between them.
std::pair<QByteArray, QList<MarkdownBlock>> headingBlocks(const QList<QByteArray> &headings)
{
    QByteArray bytes;
    QList<MarkdownBlock> blocks;
    for (const QByteArray &heading : headings) {
        // The separator goes between headings only and stays outside the ranges. With "# `a` one"
        // first, its block is [0, 9) and the next one starts at 11.
        if (!bytes.isEmpty())
            bytes += "\n\n";
        const qsizetype start = bytes.size();
        bytes += heading;
        // Every block is declared an atx heading of level 1, even when its bytes are a setext
        // title, a fence or a comment. The expected texts therefore depend on the bytes, not on
        // this kind.
        blocks.append(MarkdownBlock(int(blocks.size()), MarkdownBlock::Kind::heading(1, MarkdownBlock::HeadingStyle::atx),
                                    {start, bytes.size()}));
    }
    return {bytes, blocks};
}

struct TogetherCase
{
    const char *name;
    friend void PrintTo(const TogetherCase &c, std::ostream *out) { *out << c.name; }
    QList<QByteArray> headings;
    QStringList texts; // as each heading's bytes parsed alone give them
};

class HeadingsOfAPage : public testing::TestWithParam<TogetherCase>
{
};

// The page's headings that need the library are read in few parses; each must still
// read as its bytes do alone.
TEST_P(HeadingsOfAPage, ReadAsEachAlone)
{
    const auto &[bytes, blocks] = headingBlocks(GetParam().headings);
    const auto anchors = HeadingSlugs::anchors(bytes, blocks);
    ASSERT_EQ(anchors.size(), GetParam().headings.size());
    for (qsizetype i = 0; i < anchors.size(); ++i) {
        // Two checks on purpose: this one ties the joint reading to the reading alone, and the
        // literal below catches both going wrong in the same way.
        EXPECT_EQ(anchors[i].text, HeadingSlugs::headingText(GetParam().headings[i])) << "heading " << i;
        EXPECT_EQ(anchors[i].text, GetParam().texts[i]) << "heading " << i;
    }
}

// A run of ")" after ":" that the autolink extension's work grows with.
QByteArray costlyHeading(qsizetype closers)
{
    return "# a:" + QByteArray(closers, ')');
}

// With the autolink extension the address takes the "*" in; without, they are emphasis.
constexpr const char *addressHeading = "# www.a.com/*x*";

// Each case puts something in one heading that could leak into the next if their bytes were parsed
// as one text: a link definition that would resolve "[x]", or a fence or comment left open that
// would swallow what follows. In the two autolink cases the address after the long runs must still
// keep its "*x*" as plain characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadingsOfAPage,
    testing::Values(
        TogetherCase{"markup", {"# `a` one", "## [b](x.md) two", "Three *c*\n===="}, {"a one", "b two", "Three c"}},
        TogetherCase{"definitionServesNoOther", {"[x]: /u\nTitle `t`\n===", "# See [x] `s`"}, {"Title t", "See [x] s"}},
        // Decoding drops the first mark; a parse skips the second only at its start.
        TogetherCase{"byteOrderMarks", {"# One `a`", "\xEF\xBB\xBF\xEF\xBB\xBF# Two `b`"}, {"One a", "Two b"}},
        TogetherCase{"unclosedFence", {"# Before `b`", "```\nTitle\n===", "# After `a`"}, {"Before b", "", "After a"}},
        TogetherCase{"unclosedComment", {"<!--\nTitle\n===", "# After `a`", "# Last `l`"}, {"", "After a", "Last l"}},
        TogetherCase{"indentedAfterList", {"- item `a`\n  ===", "  # Indented `b`"}, {"", "Indented b"}},
        TogetherCase{"loneCarriageReturns", {"Two\rlines `l`\r===\r", "# Next `n`\r"}, {"Two lines l", "Next n"}},
        TogetherCase{"autolinkOverTheBudgetAlone",
                     {costlyHeading(6000), addressHeading},
                     {"a:" + QString(6000, u')'), u"www.a.com/*x*"_qs}},
        TogetherCase{"autolinkOverTheBudgetTogether",
                     {costlyHeading(4200), costlyHeading(4200), addressHeading},
                     {"a:" + QString(4200, u')'), "a:" + QString(4200, u')'), u"www.a.com/*x*"_qs}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HeadingSlugs, CorpusHeadingsReadAsEachAlone)
{
    for (const CorpusPage &page : corpusPages({.systemPages = true})) {
        const MarkdownDocument document(page.bytes);
        const auto anchors = HeadingSlugs::anchors(document);
        qsizetype index = 0;
        forEachBlock(document.blocks(), [&](const MarkdownBlock &block) {
            if (!block.kind.is(MarkdownBlock::Kind::Tag::heading))
                return;
            // ASSERT_LT returns from this lambda only, so the walk continues with the next block;
            // it keeps the index below within the list.
            ASSERT_LT(index, anchors.size()) << page.path.toStdString();
            EXPECT_EQ(anchors[index].text, HeadingSlugs::headingText(document, block))
                << page.path.toStdString() << " block " << block.id;
            ++index;
        });
        // Catches anchors left over after the last heading block, which the loop itself would not
        // notice.
        EXPECT_EQ(index, anchors.size()) << page.path.toStdString();
    }
}

TEST(InlinePlainText, JoinsLineBreaksWithSpacesAndDropsHtml)
{
    // The plain break after "b" and the two-space hard break after "c" each give a single space.
    // The <i> tags vanish but their content stays, and the image is replaced by its alt text.
    const auto tree = MarkdownTree::parse("a *b*\nc  \nd <i>e</i> ![alt](x.png) `f`\n");
    EXPECT_EQ(inlinePlainText(tree.root().firstChild()), u"a b c d e alt f"_qs);
}

// Levels 2, 3, 1, 3, 2, 4 at offsets 0, 5, ...
PageOutline outlineOf(const char *page)
{
    return PageOutline(MarkdownDocument(QByteArray(page)));
}

TEST(PageOutline, ParentsAreTheNearestShallowerEarlierHeading)
{
    const PageOutline outline = outlineOf("## a\n### b\n# c\n### d\n## e\n#### f\n");
    QList<std::optional<qint64>> parents;
    for (const auto &entry : outline.entries)
        parents.append(entry.parent);
    // Entry 4, "## e", skips "### d" because that is deeper and takes "# c" at index 2. Entries 0
    // and 2 have nothing shallower before them and so no parent.
    EXPECT_EQ(parents, (QList<std::optional<qint64>>{std::nullopt, 0, std::nullopt, 2, 2, 4}));
    EXPECT_EQ(outline.entries[1], (PageOutline::Entry{3, u"b"_qs, u"b"_qs, 5, 0}));
    // Counted from the shallowest level on the page, here 1, so a level 2 heading is at 1 even
    // though it has no parent.
    EXPECT_EQ(outline.relativeLevel(0), 1);
    EXPECT_EQ(outline.relativeLevel(2), 0);
    EXPECT_TRUE(outline.hasChildren(0));
    EXPECT_FALSE(outline.hasChildren(1));
    EXPECT_FALSE(outline.hasChildren(5));
}

TEST(PageOutline, EntryIndexAtOffset)
{
    const PageOutline outline = outlineOf("Intro paragraph\n\n# a\n\nText of more than twenty bytes.\n\n# b\n");
    ASSERT_EQ(outline.entries.size(), 2);
    const qint64 first = outline.entries[0].byteOffset;
    const qint64 second = outline.entries[1].byteOffset;
    // "Intro paragraph" is 15 bytes, and two line breaks follow it.
    EXPECT_EQ(first, 17);
    // An offset belongs to the last heading that starts at or before it. Text ahead of the first
    // heading belongs to none, and an offset past the page's end still gives the last one.
    EXPECT_EQ(outline.entryIndex(first - 1), std::nullopt);
    EXPECT_EQ(outline.entryIndex(first), 0);
    EXPECT_EQ(outline.entryIndex(second - 1), 0);
    EXPECT_EQ(outline.entryIndex(second), 1);
    EXPECT_EQ(outline.entryIndex(1'000), 1);
    EXPECT_EQ(PageOutline().entryIndex(0), std::nullopt);
}

TEST(PageOutline, CollapsingHidesDescendantsOnly)
{
    const PageOutline outline = outlineOf("# A\n## B\n### C\n## D\n# E\n");
    EXPECT_EQ(outline.visibleIndices({}), (QList<qsizetype>{0, 1, 2, 3, 4}));
    // Collapsed headings are named by slug and stay visible themselves. "b" hides only "C", since
    // "D" is a sibling at the same level; collapsing "a" hides everything up to "E".
    EXPECT_EQ(outline.visibleIndices({u"b"_qs}), (QList<qsizetype>{0, 1, 3, 4}));
    EXPECT_EQ(outline.visibleIndices({u"a"_qs}), (QList<qsizetype>{0, 4}));
}

TEST(PageOutline, MatchingIgnoresCaseAndSurroundingBlanks)
{
    const PageOutline outline = outlineOf("# Setup\n## Install Steps\n## Usage\n");
    // A query of nothing but blanks is empty once trimmed, and so matches every entry instead of
    // none.
    EXPECT_EQ(outline.matchingIndices(u"  "_qs), (QList<qsizetype>{0, 1, 2}));
    EXPECT_EQ(outline.matchingIndices(u" \tSTEP "_qs), (QList<qsizetype>{1}));
    EXPECT_EQ(outline.matchingIndices(u"s"_qs), (QList<qsizetype>{0, 1, 2}));
    EXPECT_TRUE(outline.matchingIndices(u"zzz"_qs).isEmpty());
}

} // namespace
