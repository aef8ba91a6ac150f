/*
 * Builds page texts from markdown, or from render blocks made by hand, and checks the characters,
 * attributes, boxes and attachments that come out. Most tests go the same way: markdown through
 * render, the blocks through PageTextBuilder::build, then lookups by character index in the
 * resulting AttributedText. The dump cases turn a page into one readable line per paragraph and
 * compare whole pages at once, while the later tests look at single attributes. Character indexes
 * written as bare numbers count the text as built, where a code block starts with its header
 * attachment and a newline, so its code begins at index 2. The tests on copies and boxes compare
 * shared pointers, since there identity matters as much as value.
 */
#include "Preview/Editing/PageEditing.h"
#include "Preview/PageText/BoxOfType.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextBuilder_p.h"
#include "Preview/PageText/TextMeasurer.h"
#include "PreviewTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using namespace Tarvel;
using namespace Tarvel::Testing;
namespace A = PageAttribute;

namespace {

// Each replacement is one UTF-16 unit for one unit, so an index into the visible text is also an
// index into the page text. U+FFFC is the object replacement character, which stands in the text
// where an attachment sits.
QString visible(QString text)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("⏎"));
    text.replace(QLatin1Char('\t'), QStringLiteral("⇥"));
    text.replace(QChar(0xFFFC), QStringLiteral("▣"));
    return text;
}

// Six significant digits hide the rounding left by sums of doubles, so a spacing can be written as
// 13.8 in the expected lines.
QString number(double value) { return QString::number(value, 'g', 6); }

// One line per paragraph: text, spacing, indents and the key attributes at its start.
QStringList dump(const PageText &page)
{
    const AttributedText &text = page.string;
    QStringList lines;
    // Steps from paragraph to paragraph: paragraphRange gives an end past the paragraph's own
    // newline, so at grows on each turn and end - 1 is a character of the same paragraph. An empty
    // text gives no lines.
    for (qsizetype at = 0; at < text.length();) {
        const auto [start, end] = text.paragraphRange(at);
        QString line = visible(text.string().mid(start, end - start));
        // Attributes are read at the first character of the paragraph, so a value that begins
        // further in does not show in the dump. The pointer is null where the attribute is
        // missing, and that part of the line is then left out.
        if (const auto *style = text.value<ParagraphStyle>(A::paragraphStyle, start)) {
            line += QStringLiteral(" | ") + number(style->spacingBefore) + "/" + number(style->spacingAfter) + " @"
                + number(style->firstLineHeadIndent) + "," + number(style->headIndent);
        }
        if (const auto *style = text.value<ParagraphStyle>(A::paragraphStyle, start);
            style && style->alignment == ParagraphStyle::Alignment::center)
            line += " centre";
        if (const auto *level = text.value<qint64>(A::headingLevel, start))
            line += " h" + QString::number(*level);
        if (const auto *position = text.value<qint64>(A::decorationPosition, start))
            line += " pos" + QString::number(*position);
        if (const auto *codeLine = text.value<qint64>(A::codeLine, start))
            line += " line" + QString::number(*codeLine);
        // An empty editable line: its container sits on the newline alone.
        if (text.string().at(end - 1) == u'\n' && text.attribute(A::container, end - 1)
            && (end - 1 == start || text.object<TextContainerBox>(A::container, start)
                                        != text.object<TextContainerBox>(A::container, end - 1)))
            line += " container⏎";
        // Content inside a list item that begins with an attachment has no marker characters in
        // the text. The marker hangs on the attachment instead, and is written here so that the
        // dump still shows it.
        if (const auto attachment = text.object<PageAttachment>(A::attachment, start); attachment && attachment->listMarker)
            line += " marker=" + visible(attachment->listMarker->string());
        lines.append(line);
        at = end;
    }
    return lines;
}

// One page and the paragraphs expected of it. The name becomes part of the test's name, so it has
// to be unique in the table and made of letters and digits.
struct DumpCase
{
    const char *name;
    const char *markdown;
    std::vector<const char *> expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of DumpCase. With it a failure shows the case's name rather than the bytes of the struct.
void PrintTo(const DumpCase &c, std::ostream *out) { *out << c.name; }

class PageTextDump : public testing::TestWithParam<DumpCase>
{
};

TEST_P(PageTextDump, ParagraphsCarryTheirSpacingAndAttributes)
{
    const PageText page = PageTextBuilder::build(render(GetParam().markdown), PageStyle{});
    QStringList expected;
    // The expected lines hold characters outside ASCII, such as the newline and tab signs, so they
    // are decoded as UTF-8 before the comparison.
    for (const char *line : GetParam().expected)
        expected.append(QString::fromUtf8(line));
    EXPECT_EQ(dump(page), expected);
}

// An expected line reads text | before/after @first,head, followed by the attributes found. In
// "one⏎ | 13.8/8 @14,14 pos1" the quote's first paragraph has 13.8 above, 8 below and both indents
// at 14. The pos value is 1 on the first paragraph of a decoration, 0 between, 2 on the last, and
// 3 where a single paragraph is both. The last paragraph of a page has no newline sign unless the
// newline itself carries something, as the code block's does.
const DumpCase dumpCases[] = {
    {"HeadingAndParagraph", "# Title\n\n## Part\n\nSome text.\n",
     {"Title⏎ | 4/20 @0,0 h1", "Part⏎ | 30/10 @0,0 h2", "Some text. | 0/14 @0,0"}},
    {"QuoteOfThreeParagraphs", "> one\n>\n> two\n>\n> three\n",
     {"one⏎ | 13.8/8 @14,14 pos1", "two⏎ | 0/8 @14,14 pos0", "three | 0/25.8 @14,14 pos2"}},
    {"TwoQuotesAreTwoDecorations", "> one\n\npara\n\n> two\n",
     {"one⏎ | 13.8/25.8 @14,14 pos3", "para⏎ | 0/14 @0,0", "two | 13.8/25.8 @14,14 pos3"}},
    {"OrderedListKeepsDotAndStart", "3) a\n4) b\n5) c\n",
     {"3.⇥a⏎ | 0/6 @0,26", "4.⇥b⏎ | 0/6 @0,26", "5.⇥c | 0/14 @0,26"}},
    {"BulletsAlternateByDepth", "- a\n  - b\n    - c\n",
     {"•⇥a⏎ | 0/6 @0,26", "◦⇥b⏎ | 0/6 @26,52", "•⇥c | 0/14 @52,78"}},
    {"CodeBlockLines", "```\nx\ny\nz\n```\n",
     {"▣⏎ | 0/0 @0,0", "x⏎ | 8.4/0 @14,14 pos1 line1", "y⏎ | 0/0 @14,14 pos0 line2",
      // An editable code block keeps its last newline: it carries the container.
      "z⏎ | 0/24.4 @14,14 pos2 line3"}},
    {"CalloutTitleThenBody", "> [!WARNING]\n> Careful.\n",
     {"▣ Warning⏎ | 13.8/4 @14,14 pos1", "Careful. | 0/25.8 @14,14 pos2"}},
    {"ImageInsideListCarriesTheMarker", "- ![a](pic.png)\n",
     {"▣ | 0/14 @26,26 marker=•"}},
    {"ImageAtTopLevelIsCentred", "![a](pic.png)\n", {"▣ | 0/18 @0,0 centre"}},
    {"ImageRow", "![a](a.png) ![b](b.png)\n", {"▣▣ | 0/18 @0,0 centre"}},
    {"EmptyItemKeepsItsContainer", "- \n- b\n", {"•⇥⏎ | 0/6 @0,26 container⏎", "•⇥b | 0/14 @0,26"}},
    {"CodeInsideListItem", "- ```\n  x\n  ```\n", {"▣⏎ | 0/0 @26,26 marker=•", "x⏎ | 8.4/24.4 @40,40 pos3 line1"}},
    {"TableAndDivider", "| a |\n|---|\n| b |\n\n---\n", {"▣⏎ | 0/16 @0,0", "▣ | 0/14 @0,0"}},
};

INSTANTIATE_TEST_SUITE_P(Pages, PageTextDump, testing::ValuesIn(dumpCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Link and task values are written with their own digits: the same as the prefix and
// QString::number, from one digit to the widest, negative numbers included.
TEST(PageTextSupport, NumberedTextsReadAsQStringNumberGivesThem)
{
    // The smallest qint64 is the hard one: its magnitude is one more than the largest qint64, so
    // writing the digits by negating the number first would overflow.
    const qint64 numbers[] = {0, 7, 10, 99, 100, 12345, 1000000007, std::numeric_limits<qint64>::max(), -1,
                              std::numeric_limits<qint64>::min()};
    for (const qint64 number : numbers) {
        EXPECT_EQ(PageTextSupport::numbered(QLatin1String("tarvel-link:"), number),
                  QStringLiteral("tarvel-link:") + QString::number(number));
        EXPECT_EQ(PageTextSupport::numbered(QLatin1String(""), number), QString::number(number));
    }
}

// The values kept for the process read as the prefix and QString::number: at the
// ends of their blocks, where the digits widen, and past the indexes they keep.
TEST(PageTextSupport, LinkAndTaskValuesReadAsTheirPrefixAndNumber)
{
    // Pairs such as 63 and 64 or 1023 and 1024 lie on both sides of a power of two, while 9 and 10
    // or 999 and 1000 lie on both sides of a new digit. The widest value and -1 must read
    // correctly too, though no table could hold an entry for them.
    const qint64 indexes[] = {0, 1, 9, 10, 63, 64, 65, 127, 128, 999, 1000, 1023, 1024, 1025, 9999, 10000, 99999,
                              100000, 123456, 4194303, 4194304, std::numeric_limits<qint64>::max(), -1};
    for (const qint64 index : indexes) {
        EXPECT_EQ(PageTextSupport::linkValue(index), QStringLiteral("tarvel-link:") + QString::number(index)) << index;
        EXPECT_EQ(PageTextSupport::taskValue(index), QStringLiteral("tarvel-task:") + QString::number(index)) << index;
    }
    // Asked again, and after its neighbours, a value reads the same.
    EXPECT_EQ(PageTextSupport::linkValue(1024), QStringLiteral("tarvel-link:1024"));
}

PageStyle zoomed(double zoom)
{
    PageStyle style;
    style.zoom = zoom;
    return style;
}

// Callers that give no style get the default one, so the plain numbers they expect, such as an
// indent of 14, hold for that style.
PageText build(const char *markdown, PageStyle style = {}) { return PageTextBuilder::build(render(markdown), style); }

} // namespace

// Measures double at zoom 2: the nesting indent is 52 here against the 26 seen in the list cases
// above. The line height multiple and the greatest text width are static members, so no style's
// zoom can reach them.
TEST(PageStyle, ZoomScalesMeasuresButNotMultiplesOrWidths)
{
    const PageStyle style = zoomed(2.0);
    EXPECT_EQ(style.bodyFont().pointSize, 30);
    EXPECT_EQ(style.headingFont(5).pointSize, 26);
    EXPECT_EQ(style.headingFont(6).weight, FontWeight::semibold);
    EXPECT_EQ(style.headingSpacing(6), (std::pair{36.0, 16.0}));
    EXPECT_EQ(style.headingSpacing(4), (std::pair{36.0, 16.0}));
    EXPECT_EQ(style.nestingIndent(), 52);
    EXPECT_EQ(PageStyle::lineHeightMultiple, 1.35);
    EXPECT_EQ(PageStyle::maxTextWidth, 760);
    // A whole number is written with a trailing ".0" and other values with their own digits, so 15
    // gives "15.0" and 10.625 stays "10.625".
    EXPECT_EQ(cacheNumber(15), QStringLiteral("15.0"));
    EXPECT_EQ(cacheNumber(0), QStringLiteral("0.0"));
    EXPECT_EQ(cacheNumber(10.625), QStringLiteral("10.625"));
}

// Each font the cache gives is the one its arguments describe, however close to an
// earlier one, and asking again gives the same characters of its family.
TEST(PageStyle, FontCacheGivesTheFontAskedFor)
{
    // The two weights differ only in the seventh decimal. Rounded to six digits both become
    // 0.123457, so a cache keyed by such a text would hand out one font for both.
    const double weight = 0.1234567;
    const double nearWeight = 0.1234568;
    const FontDescriptor base = FontCache::systemFont(15, weight);
    const FontDescriptor near = FontCache::systemFont(15, nearWeight);
    EXPECT_EQ(base, (FontDescriptor{QStringLiteral("system"), 15, weight, 0}));
    EXPECT_EQ(near, (FontDescriptor{QStringLiteral("system"), 15, nearWeight, 0}));
    EXPECT_EQ(FontCache::withTraits(near, FontDescriptor::boldTrait),
              (FontDescriptor{QStringLiteral("system"), 15, nearWeight, FontDescriptor::boldTrait}));
    // The bold font was first asked for from the near weight. Asking from the base weight must not
    // find that entry.
    EXPECT_EQ(FontCache::withTraits(base, FontDescriptor::boldTrait).weight, weight);
    EXPECT_EQ(FontCache::resized(FontCache::withTraits(base, FontDescriptor::italicTrait), 9.5),
              (FontDescriptor{QStringLiteral("system"), 9.5, weight, FontDescriptor::italicTrait}));
    EXPECT_EQ(FontCache::monospacedFont(12.5, FontWeight::regular),
              (FontDescriptor{QStringLiteral("monospaced"), 12.5, FontWeight::regular, 0}));
    // Negative zero compares equal to zero, so this holds whichever sign the cached size has.
    EXPECT_EQ(FontCache::systemFont(-0.0, weight).pointSize, 0);
    // constData is the address of the characters, not their value: it is equal only where both
    // strings share one buffer. Comparing the families themselves would pass for separate copies
    // as well.
    EXPECT_EQ(FontCache::systemFont(15, weight).family.constData(), base.family.constData());
    // A font reached by another route, from 13 points resized to 15, shares the same family
    // characters as one asked for directly.
    EXPECT_EQ(FontCache::resized(FontCache::systemFont(13, weight), 15).family.constData(), base.family.constData());
    // NaN is not equal to itself, so the two fonts could not be compared as values, and a lookup
    // by plain equality would miss each time. The family's address shows that both requests still
    // end at the same characters.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(FontCache::systemFont(notANumber, weight).family.constData(),
              FontCache::systemFont(notANumber, weight).family.constData());
}

// A page built for the dark appearance takes the dark values of every colour it
// uses: text, secondary text, code fills, callout titles, checkboxes and tokens.
TEST(PageStyle, DarkAppearanceResolvesEveryPageColourForDark)
{
    // The page is put together to reach many colours at once: inline code, a broken link for the
    // underline colour, a checked task, a callout, a code block with a keyword, a number and a
    // comment, and a footnote.
    const QByteArray markdown = "Text `code` and [x](missing.md).\n\n- [x] done\n\n> [!TIP]\n> tip\n\n"
                                "```cpp\nint a = 1; // c\n```\n\n[^1]\n\n[^1]: note\n";
    PageStyle dark;
    dark.appearance = PageAppearance::dark;
    const PageText light = build(markdown.constData());
    const PageText shaded = build(markdown.constData(), dark);
    // The spans below come from the light page and their starts are used as indexes into the dark
    // one, which means something only if both hold the same characters.
    ASSERT_EQ(light.string.string(), shaded.string.string());
    int compared = 0;
    for (const QString &key : {A::foregroundColor, A::backgroundColor, A::underlineColor}) {
        for (const auto &span : light.string.spans(key)) {
            const Color *colour = valueOfType<Color>(&span.value);
            const Color *other = shaded.string.value<Color>(key, span.start);
            // Both pointers are checked before they are followed: one is null if the span holds
            // another type, the other if the dark page has no such colour at that index.
            ASSERT_TRUE(colour && other) << key.toStdString() << " at " << span.start;
            EXPECT_NE(*colour, *other) << key.toStdString() << " at " << span.start;
            ++compared;
        }
    }
    // Without a lower bound the test would pass on a page with no colours at all, since the loops
    // would then compare nothing.
    EXPECT_GE(compared, 8);
    EXPECT_EQ(SemanticColor::label(PageAppearance::dark), (Color{1, 1, 1, 0.85}));
    EXPECT_EQ(SemanticColor::secondaryLabel(PageAppearance::dark), (Color{1, 1, 1, 0.55}));
    EXPECT_EQ(calloutColor(MarkdownBlock::AlertType::note, PageAppearance::dark),
              SemanticColor::systemBlue(PageAppearance::dark));
    // The appearance takes part in the equality of styles, so a dark style does not count as the
    // default one even when the rest is equal.
    EXPECT_FALSE(PageStyle{} == dark);
}

// One address with the index that each of the two functions should read from it; nullopt means the
// function must refuse it.
struct UrlCase
{
    const char *name;
    const char *url;
    std::optional<qint64> link;
    std::optional<qint64> task;
};
void PrintTo(const UrlCase &c, std::ostream *out) { *out << c.name; }
class InternalUrl : public testing::TestWithParam<UrlCase>
{
};
// Every address goes to both functions, so a link read as a task, or a task as a link, fails as
// well as a wrong number.
TEST_P(InternalUrl, GivesTheIndexOfItsOwnScheme)
{
    const QUrl url(QString::fromUtf8(GetParam().url));
    EXPECT_EQ(linkIndexFromURL(url), GetParam().link);
    EXPECT_EQ(taskIndexFromURL(url), GetParam().task);
}
// An index needs digits straight after the scheme. An empty tail, a letter and a plus sign each
// give none, and so does a web address that happens to end in a digit.
const UrlCase urlCases[] = {
    {"Link", "tarvel-link:12", 12, std::nullopt},  {"Task", "tarvel-task:3", std::nullopt, 3},
    {"Empty", "tarvel-link:", std::nullopt, std::nullopt}, {"Letter", "tarvel-link:a", std::nullopt, std::nullopt},
    {"Sign", "tarvel-link:+1", std::nullopt, std::nullopt}, {"Other", "https://x.org/1", std::nullopt, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Urls, InternalUrl, testing::ValuesIn(urlCases),
                         [](const auto &info) { return std::string(info.param.name); });

// No blocks give no characters, not even a closing newline, and no entries in the lists that link
// and task values point into.
TEST(PageTextBuilder, EmptyPageIsEmpty)
{
    const PageText page = PageTextBuilder::build({}, PageStyle{});
    EXPECT_TRUE(page.string.isEmpty());
    EXPECT_TRUE(page.links.isEmpty());
    EXPECT_TRUE(page.tasks.isEmpty());
}

// The block key depends on content, so the two equal paragraphs share it, while the source block
// tells them apart. The second begins at character 5 but at byte 6, because the blank line between
// them is one newline more in the source than in the text. The index just past the last character
// belongs to no source offset.
TEST(PageTextBuilder, BlocksAreTaggedWithTheirSource)
{
    const PageText page = build("same\n\nsame\n");
    const auto &text = page.string;
    ASSERT_EQ(visible(text.string()), QStringLiteral("same⏎same"));
    EXPECT_EQ(*text.value<qint64>(A::blockKey, 0), *text.value<qint64>(A::blockKey, 5));
    EXPECT_NE(*text.value<qint64>(A::sourceBlock, 0), *text.value<qint64>(A::sourceBlock, 5));
    EXPECT_EQ(sourceOffsetAtCharacter(5, text), 6);
    EXPECT_EQ(sourceOffsetAtCharacter(text.length(), text), std::nullopt);
}

// Zoom is 2 here, so a space of 20 has to come out as 40; scaling it a second time would give 80.
// A title with a hint keeps a larger space after it, 100 at this zoom.
TEST(PageTextBuilder, TitleLineSpacingUsesTheZoomOnce)
{
    RenderBlock::TitleLine line{QStringLiteral("Title"), QStringLiteral("hint"), {}};
    RenderBlock block{std::nullopt, RenderBlock::Kind::titleLine(line), std::nullopt};
    const PageText withHint = PageTextBuilder::build({block}, zoomed(2.0));
    EXPECT_EQ(withHint.string.value<ParagraphStyle>(A::paragraphStyle, 0)->spacingAfter, 100);
    EXPECT_EQ(*withHint.string.value<QString>(A::hint, 0), QStringLiteral("hint"));
    line.hint.reset();
    const PageText plain = PageTextBuilder::build({{std::nullopt, RenderBlock::Kind::titleLine(line), std::nullopt}},
                                                  zoomed(2.0));
    EXPECT_EQ(plain.string.value<ParagraphStyle>(A::paragraphStyle, 0)->spacingAfter, 40);
    EXPECT_TRUE(plain.string.attribute(A::container, plain.string.length() - 1)) << "an empty editable line keeps its newline";
}

// The bold part splits the first link into three runs, yet it must count as one link. The text
// reads "a b c and d end": the first link ends at index 4 and the second at index 10, and the kern
// sits on just those two characters to leave room for one mark each.
TEST(PageTextBuilder, LinkSplitOverRunsIsOneLinkWithOneMark)
{
    const PageText page = build("[a **b** c](https://x.org) and [d](https://y.org) end\n");
    ASSERT_EQ(page.links.size(), 2);
    const auto &text = page.string;
    QList<qsizetype> kerned;
    for (const auto &span : text.spans(A::kern))
        kerned.append(span.start);
    // The character before the word that follows is the link's last one. Searching with the
    // leading space keeps the match outside the link.
    const qsizetype firstEnd = text.string().indexOf(QStringLiteral(" and")) - 1;
    const qsizetype secondEnd = text.string().indexOf(QStringLiteral(" end")) - 1;
    EXPECT_EQ(kerned, (QList<qsizetype>{firstEnd, secondEnd}));
    EXPECT_EQ(std::get<double>(text.spans(A::kern).front().value), 9);
    EXPECT_EQ(*text.value<QString>(A::link, 0), QStringLiteral("tarvel-link:0"));
    EXPECT_EQ(*text.value<QString>(A::link, 2), QStringLiteral("tarvel-link:0"));
    EXPECT_EQ(*text.value<QString>(A::link, secondEnd), QStringLiteral("tarvel-link:1"));
}

// In "plain bold plain" index 8 lies inside the bold word. EXPECT_EQ on the two shared pointers
// compares addresses, so an equal box made for each run would fail.
TEST(PageTextBuilder, RunsOfOneContainerShareOneBox)
{
    const PageText page = build("plain **bold** plain\n");
    const auto first = page.string.object<TextContainerBox>(A::container, 0);
    const auto later = page.string.object<TextContainerBox>(A::container, 8);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, later);
    EXPECT_EQ(page.string.value<FontDescriptor>(A::font, 8)->traits, FontDescriptor::boldTrait);
}

// The runs of a container on either side of a run outside it, and on the empty
// line after, hold its box in one place: a change of the container values asks for
// it once, as the move of a kept block's boxes does.
TEST(PageTextBuilder, BoxOfRunsAroundAnotherIsHeldOnce)
{
    const SharedOptional<TextContainer> container{TextContainer{}};
    InlineRun before(QStringLiteral("ab"), {});
    before.container = container;
    InlineRun outside(QStringLiteral("x"), {});
    InlineRun after(QStringLiteral("cd"), {});
    after.container = container;
    // A byte range of its own makes this container unequal to the first, so the empty paragraph
    // cannot end up with the box of the runs above.
    TextContainer another;
    another.byteRange = {10, 10};
    InlineRun empty;
    empty.container = SharedOptional<TextContainer>(another);
    const QList<RenderBlock> blocks{
        {std::nullopt, RenderBlock::Kind::paragraph({before, outside, after}), std::nullopt},
        {std::nullopt, RenderBlock::Kind::paragraph({empty}), std::nullopt}};
    PageText page = PageTextBuilder::build(blocks, PageStyle{});
    // The first newline ends the first paragraph; the second belongs to the empty paragraph and is
    // the character that carries its container.
    ASSERT_EQ(visible(page.string.string()), QStringLiteral("abxcd⏎⏎"));
    const auto box = [&](qsizetype index) { return page.string.object<TextContainerBox>(A::container, index); };
    ASSERT_TRUE(box(0));
    // Index 3 is the c after the x, so the same box has to be found on both sides of a character
    // that has none.
    ASSERT_EQ(box(0), box(3));
    int asked = 0;
    page.string.changeValues(A::container, 0, [&](const AttributeValue &value, qsizetype) {
        ++asked;
        return std::optional<AttributeValue>(
            std::shared_ptr<AttributeObject>(boxOfType<const TextContainerBox>(value)->moved(0)));
    });
    // Two calls are one for the box shared by ab and cd and one for the empty paragraph's box. A
    // call for every stretch of text would make at least three.
    EXPECT_EQ(asked, 2);
    // Each call returns a new value, so this also shows that the replacement was put into both
    // places its box was held.
    EXPECT_EQ(box(0), box(3));
}

// Typing in a copy of a page text moves the containers after the caret; the page
// text it was copied from keeps its own boxes where they were.
TEST(PageTextBuilder, CopiesHoldContainerBoxesOfTheirOwn)
{
    const PageText original = build("first **bold** paragraph\n\nsecond paragraph\n");
    PageText copy = original;
    const auto box = [](const PageText &page, qsizetype index) {
        return page.string.object<TextContainerBox>(A::container, index);
    };
    const qsizetype second = original.string.string().indexOf(QStringLiteral("second"));
    ASSERT_TRUE(box(original, 0) && box(original, second));
    // A copy of the value, not a reference into the box, so that the checks further down compare
    // against the state before the move.
    const TextContainer before = box(original, second)->container();
    // Within the copy, runs of one container still share one box.
    EXPECT_EQ(box(copy, 0), box(copy, 8));
    // Copying a page text gives the copy new boxes. Were they shared, typing in one page would
    // move the containers of the other.
    EXPECT_NE(box(copy, 0), box(original, 0));
    EXPECT_EQ(box(copy, second)->container(), before);

    // A byte typed into the first paragraph of the copy.
    PageEditing::shiftContainers(PageEditing::containerBoxes(copy.string), 2, 2, 1, {}, {});
    // The insertion at byte 2 lies before the second paragraph, so that container starts one byte
    // later in the copy and stays put in the original.
    EXPECT_EQ(box(copy, second)->byteRange().start, before.byteRange.start + 1);
    EXPECT_EQ(box(original, second)->container(), before);

    // Declared first and assigned afterwards, so that the assignment operator runs and not the
    // copy constructor; both have to give boxes of their own.
    PageText assigned;
    assigned = copy;
    EXPECT_NE(box(assigned, second), box(copy, second));
    // The new box takes over the value as it stands after the move, not the one the page was built
    // with.
    EXPECT_EQ(box(assigned, second)->container(), box(copy, second)->container());
    EXPECT_EQ(assigned.string.string(), copy.string.string());
}

// The boxes hold the render's container values rather than copies; moving a box or a
// copy's box changes only that box, never the render it was built from.
TEST(PageTextBuilder, BoxesShareTheRenderContainersAndMoveAlone)
{
    const QList<RenderBlock> blocks = render("first paragraph\n\nsecond paragraph\n");
    ASSERT_EQ(blocks.size(), 2);
    // Refers to the render's own container, so that a change made through any box would show here.
    // The blocks have to stay alive and unchanged for the rest of the test.
    const SharedOptional<TextContainer> &rendered = blocks[1].kind.runs().first().container;
    ASSERT_TRUE(rendered);
    const TextContainer before = *rendered;
    const PageText original = PageTextBuilder::build(blocks, {});
    const qsizetype second = original.string.string().indexOf(QStringLiteral("second"));
    const auto box = original.string.object<TextContainerBox>(A::container, second);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->sharesContainerWith(rendered));

    PageText copy = original;
    const auto copied = copy.string.object<TextContainerBox>(A::container, second);
    // The copy's box is a new object, yet it still holds the same container as the render: making
    // a box for a copy costs no copy of the container.
    ASSERT_NE(copied, box);
    EXPECT_TRUE(copied->sharesContainerWith(rendered));
    PageEditing::shiftContainers(PageEditing::containerBoxes(copy.string), 2, 2, 3, {}, {});
    // The box reports both ranges moved by 3, while the container it was built from keeps its
    // numbers, as the checks on box and rendered show.
    EXPECT_EQ(copied->byteRange(), (ByteRange{before.byteRange.start + 3, before.byteRange.end + 3}));
    EXPECT_EQ(copied->blockRange(), (ByteRange{before.blockRange.start + 3, before.blockRange.end + 3}));
    EXPECT_EQ(box->container(), before);
    EXPECT_EQ(box->byteRange(), before.byteRange);
    EXPECT_EQ(*rendered, before);
    EXPECT_EQ(rendered->byteRange, before.byteRange);

    // An update stores a new container in the box alone.
    TextContainer typed = copied->container();
    // Starts from the container as already moved by 3 and lets it grow by the one byte being typed
    // at its start.
    typed.byteRange.end += 1;
    PageEditing::shiftContainers({copied}, typed.byteRange.start, typed.byteRange.start, 1,
                                 {{copied, typed}}, {});
    // The box holds the given container exactly: the same call shifts by 1, but that shift is not
    // added to a box whose new value was passed in.
    EXPECT_EQ(copied->container(), typed);
    // A value of its own ends the sharing, which is what leaves the render and the original page
    // untouched.
    EXPECT_FALSE(copied->sharesContainerWith(rendered));
    EXPECT_EQ(rendered->byteRange, before.byteRange);
    EXPECT_EQ(box->container(), before);
}

// A task's byte range covers the character between its brackets: in "- [ ] open" the bracket opens
// at byte 2, so the range is 3 to 4. The value in the text is an index into page.tasks, counted in
// page order.
TEST(PageTextBuilder, TaskItemsAreLinksIntoTasks)
{
    const PageText page = build("- [ ] open\n- [x] done\n  more\n\n  second\n");
    ASSERT_EQ(page.tasks.size(), 2);
    EXPECT_EQ(page.tasks[0], (ByteRange{3, 4}));
    const auto &text = page.string;
    EXPECT_EQ(*text.value<QString>(A::link, 0), QStringLiteral("tarvel-task:0"));
    EXPECT_EQ(*text.value<QString>(A::toolTip, 0), QStringLiteral("Mark as done"));
    // The checkbox symbol and one separator stand before the item's words, so two characters back
    // from "done" is the symbol.
    const qsizetype done = text.string().indexOf(QStringLiteral("done")) - 2;
    EXPECT_EQ(*text.value<QString>(A::link, done), QStringLiteral("tarvel-task:1"));
    EXPECT_EQ(*text.value<bool>(A::taskChecked, done), true);
    EXPECT_EQ(text.object<SymbolAttachment>(A::attachment, done)->symbolName, QStringLiteral("checkmark.square.fill"));
    EXPECT_TRUE(text.value<qint64>(A::strikethroughStyle, done + 2));
    // The strike-through of a done item covers its first paragraph; a second paragraph of the same
    // item stays plain.
    const qsizetype second = text.string().indexOf(QStringLiteral("second"));
    EXPECT_FALSE(text.value<qint64>(A::strikethroughStyle, second));
}

// Offsets are counted within "int x = 1; // c": the keyword is at 0, the number at 8 and the
// comment at 11. Adding 2 skips the header attachment and its newline.
TEST(PageTextBuilder, CodeLinesAreHighlighted)
{
    const PageText page = build("```cpp\nint x = 1; // c\n```\n");
    const auto &text = page.string;
    const qsizetype start = 2;
    EXPECT_EQ(*text.value<Color>(A::foregroundColor, start), SemanticColor::systemPink());
    EXPECT_EQ(*text.value<Color>(A::foregroundColor, start + 8), SemanticColor::systemPurple());
    EXPECT_EQ(*text.value<Color>(A::foregroundColor, start + 11), SemanticColor::secondaryLabel());
    EXPECT_EQ(text.object<PageAttachment>(A::attachment, 0)->content.tag, PageAttachment::Content::Tag::codeHeader);
}

// First and last lines of every length up to a few blocks of eight units, some cut
// by a paragraph break: the first and last lines' positions are their paragraphs.
TEST(PageTextBuilder, CodeEdgeLinePositionsAreTheirParagraphs)
{
    // The lengths run past two blocks of eight, so a break search that works in blocks is tried
    // with the cut at each place in a block and in the remainder after it.
    for (int length = 0; length < 20; ++length) {
        for (const char *cut : {"", "\u2029", "\r"}) {
            const std::string line = std::string(size_t(length), 'x') + cut + "y";
            const PageText page = build(("```\n" + line + "\nsecond\nthird\n" + line + "\n```\n").c_str());
            const auto &text = page.string;
            const qsizetype start = 2;
            const AttributedText::SpanList positions = text.spans(A::decorationPosition);
            ASSERT_FALSE(positions.empty());
            // Looks for the span that starts at the first code character. One that started
            // earlier, on the header, or later would not be found.
            const auto first = std::find_if(positions.begin(), positions.end(),
                                            [&](const AttributedText::Span &span) { return span.start == start; });
            ASSERT_NE(first, positions.end()) << length << " " << cut;
            EXPECT_EQ(std::get<qint64>(first->value), DecorationPosition::first) << length << " " << cut;
            // Where the line is cut, the first span has to stop at the end of the paragraph before
            // the cut, and the rest of the line must not count as first.
            EXPECT_EQ(first->end, text.paragraphRange(start).second) << length << " " << cut;
            const auto last = std::find_if(positions.begin(), positions.end(), [](const AttributedText::Span &span) {
                return std::get<qint64>(span.value) == DecorationPosition::last;
            });
            ASSERT_NE(last, positions.end()) << length << " " << cut;
            // last->end is one past the span, so the character before it is asked for its
            // paragraph. The span must begin where that paragraph does, not where the uncut line
            // did.
            EXPECT_EQ(last->start, text.paragraphRange(last->end - 1).first) << length << " " << cut;
        }
    }
}

// Plain code is indented by 14, as in the dump cases; the column of numbers adds 30, which gives
// 44. The decoration carries the font the numbers are drawn with.
TEST(PageTextBuilder, LineNumbersWidenTheCodeIndent)
{
    PageStyle numbered;
    numbered.codeLineNumbers = true;
    const PageText page = build("```\nx\n```\n", numbered);
    EXPECT_EQ(page.string.value<ParagraphStyle>(A::paragraphStyle, 2)->headIndent, 44);
    EXPECT_EQ(page.string.object<BlockDecoration>(A::decoration, 2)->numberFont->pointSize, 10.625);
}

// At the top level the whole fence turns into one attachment and its newline, and the source goes
// into the attachment. A fence inside a list item keeps its code as text even when the style draws
// diagrams.
TEST(PageTextBuilder, TopLevelDiagramBecomesOneAttachmentLine)
{
    PageStyle diagrams;
    diagrams.drawsDiagrams = true;
    const PageText page = build("```mermaid\ngraph A\n```\n\n- x\n\n  ```mermaid\n  graph B\n  ```\n", diagrams);
    const auto attachment = page.string.object<PageAttachment>(A::attachment, 0);
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->content.tag, PageAttachment::Content::Tag::diagram);
    EXPECT_EQ(attachment->content.diagram->source, QStringLiteral("graph A"));
    EXPECT_EQ(page.string.string().at(1), u'\n');
    EXPECT_TRUE(page.string.string().contains(QStringLiteral("graph B"))) << "inside a list it stays code";
}

// Several fence words may lead to one notation, as "dot" and "graphviz" do, and "Vega-Lite" shows
// that case does not matter. The " x" added after each word checks that further text on the fence
// line does not hide the word.
TEST(PageTextBuilder, EveryDiagramFenceWordIsDrawn)
{
    PageStyle diagrams;
    diagrams.drawsDiagrams = true;
    const struct
    {
        const char *word;
        const char *notation;
    } cases[] = {{"puml", "plantuml"}, {"graphviz", "graphviz"}, {"dot", "graphviz"}, {"bob", "svgbob"},
                 {"Vega-Lite", "vega-lite"}, {"math", "math"}};
    for (const auto &c : cases) {
        const PageText page = build((QByteArray("```") + c.word + " x\nA\n```\n").constData(), diagrams);
        const auto attachment = page.string.object<PageAttachment>(A::attachment, 0);
        ASSERT_TRUE(attachment) << c.word;
        EXPECT_EQ(attachment->content.tag, PageAttachment::Content::Tag::diagram) << c.word;
        EXPECT_EQ(attachment->content.diagram->notation, QLatin1String(c.notation)) << c.word;
    }
    // A word that is not a diagram's leaves a code block. Its header is an attachment at index 0
    // too, so the pointer can be followed and only the tag differs.
    EXPECT_FALSE(build("```bpmn\nA\n```\n", diagrams).string.object<PageAttachment>(A::attachment, 0)->content.tag
                 == PageAttachment::Content::Tag::diagram);
}

// Kinds that equality tells apart get different block keys.
TEST(PageTextBuilder, BlockKeysSeparateKindsThatDifferInAnyField)
{
    using Kind = RenderBlock::Kind;
    // The variants are made by copying a kind and changing as little as possible, so a key that
    // leaves out the changed field gives both the same value and fails.
    RenderBlock::Image image;
    image.destination = QStringLiteral("a.png");
    RenderBlock::Image wide = image;
    wide.width = ImageMarkdown::Width::pixels(300);
    RenderBlock::Image placed = image;
    placed.offset = 4;
    RenderBlock::Table table;
    table.alignments = {RenderBlock::Table::Alignment::leading};
    table.header = {{InlineRun(QStringLiteral("h"), {})}};
    RenderBlock::Table centred = table;
    centred.alignments = {RenderBlock::Table::Alignment::center};
    RenderBlock::FileChip chip;
    chip.name = QStringLiteral("f.pdf");
    RenderBlock::FileChip movedChip = chip;
    movedChip.offset = 2;
    RenderBlock::ListItem item;
    item.content = {Kind::paragraph({InlineRun(QStringLiteral("x"), {})})};
    RenderBlock::ListItem task = item;
    // An unchecked task is false, not an unset optional, which would be a plain list item.
    task.checked = false;
    task.taskMarker = ByteRange{3, 4};
    RenderBlock::ListItem otherTask = task;
    otherTask.taskMarker = ByteRange{3, 5};
    // The last two pairs test the shape of a value rather than its text: two equal items against
    // one, and a language that is unset against one that is set but has no characters.
    const std::pair<Kind, Kind> pairs[] = {
        {Kind::image(image), Kind::image(wide)},
        {Kind::image(image), Kind::image(placed)},
        {Kind::table(table), Kind::table(centred)},
        {Kind::fileChip(chip), Kind::fileChip(movedChip)},
        {Kind::list(false, 1, {task}), Kind::list(false, 1, {otherTask})},
        {Kind::list(false, 1, {item, item}), Kind::list(false, 1, {item}) },
        {Kind::code(std::nullopt, QStringLiteral("x"), {}), Kind::code(QString(), QStringLiteral("x"), {})},
    };
    for (const auto &[a, b] : pairs) {
        // A precondition of the test: a pair that equality takes for the same kind would say
        // nothing about the keys.
        ASSERT_FALSE(a == b);
        EXPECT_NE(blockKeyOf(a), blockKeyOf(b)) << int(a.tag());
    }
}

// Ordinals count tables from 0 in page order. A title comes from the nearest heading above, also
// across a paragraph in between, so the second and third tables both take "Part" and the first,
// with no heading above it, has none.
TEST(PageTextBuilder, TablesTakeOrdinalsAndTheLastHeading)
{
    const PageText page = build("| a |\n|---|\n| b |\n\n# Part\n\n| c |\n|---|\n| d |\n\ntext\n\n| e |\n|---|\n| f |\n");
    const auto first = findTableAttachment(0, page.string);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->second.title, std::nullopt);
    EXPECT_EQ(findTableAttachment(1, page.string)->second.title, QStringLiteral("Part"));
    EXPECT_EQ(findTableAttachment(2, page.string)->second.title, QStringLiteral("Part"));
    EXPECT_FALSE(findTableAttachment(3, page.string));
}

// The anchor is found by the note's label and points at the start of the note itself, where its
// number is written, not at the mark in the text. A label with no note gives no index.
TEST(PageTextBuilder, FootnotesGetAnchorsAndPlaceholders)
{
    const PageText page = build("Text[^1] here.\n\n[^1]: The note.\n");
    const auto anchor = characterIndexOfAnchor(QStringLiteral("fn-1"), page.string);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(page.string.string().mid(*anchor, 3), QStringLiteral("1. "));
    EXPECT_EQ(*page.string.value<ParagraphStyle>(A::paragraphStyle, *anchor), PageStyle{}.paragraphStyle(0, 6, 0, 1.35));
    EXPECT_FALSE(characterIndexOfAnchor(QStringLiteral("fn-2"), page.string));
}

namespace {
// Plain text lines are 20 points; a line holding a raised mark, 12.
class FakeMeasurer : public TextMeasurer
{
public:
    // Looks at the first character alone and ignores the width, so a paragraph counts as raised
    // just when it begins with a mark.
    double firstLineHeight(const AttributedText &text, double) const override
    {
        return text.attribute(A::baselineOffset, 0) ? 12 : 20;
    }
};
} // namespace

TEST(PageTextBuilder, LineOfOnlyFootnoteMarksGetsCompensation)
{
    setTextMeasurer(std::make_shared<FakeMeasurer>());
    const PageText page = build("[^1]\n\nword [^1]\n\n[^1]: note\n");
    // The page keeps the spacings it was built with, so the measurer can be taken out before the
    // checks, and a failing check does not leave it installed.
    setTextMeasurer(nullptr);
    // The first line holds nothing but a mark, so it measures 12 instead of 20, and the missing 8
    // points are added to the usual 14 after the paragraph.
    EXPECT_EQ(page.string.value<ParagraphStyle>(A::paragraphStyle, 0)->spacingAfter, 14 + 8);
    const qsizetype word = page.string.string().indexOf(QStringLiteral("word"));
    // This paragraph begins with plain text and measures the full 20, so nothing is added.
    EXPECT_EQ(page.string.value<ParagraphStyle>(A::paragraphStyle, word)->spacingAfter, 14);
}

// An open diagram takes three parts in the text: the code header, the source as ordinary code
// lines, and the preview as the last character. The preview has its chrome although the style here
// does not set diagramChrome.
TEST(PageTextBuilder, OpenDiagramShowsItsCodeAbovePreview)
{
    PageStyle diagrams;
    diagrams.drawsDiagrams = true;
    diagrams.openDiagrams = {0};
    const PageText page = build("```mermaid\ngraph A\n```\n", diagrams);
    const AttributedText &text = page.string;
    ASSERT_EQ(visible(text.string()), QStringLiteral("▣⏎graph A⏎▣"));
    EXPECT_EQ(text.object<PageAttachment>(A::attachment, 0)->content.tag, PageAttachment::Content::Tag::codeHeader);
    const auto preview = text.object<PageAttachment>(A::attachment, text.length() - 1);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->content.diagram->isPreview);
    EXPECT_TRUE(preview->content.diagram->chrome);
    EXPECT_EQ(text.value<ParagraphStyle>(A::paragraphStyle, 2)->headIndent, 14);
}

// The link's text is a single y, found by its character; its underline takes the colour for errors
// instead of following the text colour.
TEST(PageTextBuilder, BrokenLinkIsUnderlinedRedEvenWhenUnderlined)
{
    const PageText page = build("<u>[x](missing.md)</u> [y](missing.md)\n");
    const qsizetype y = page.string.string().indexOf(u'y');
    ASSERT_GE(y, 0);
    EXPECT_EQ(*page.string.value<qint64>(A::underlineStyle, y), 257);
    EXPECT_EQ(*page.string.value<Color>(A::underlineColor, y), SemanticColor::systemRed());
}

// Code in a heading is set in the heading's size and weight, so that a heading of
// code alone still reads as a heading; in body text it stays a little smaller.
TEST(PageTextBuilder, CodeInAHeadingKeepsTheHeadingsSizeAndWeight)
{
    const PageText page = build("Intro\n\n#### `name`\n\n### A `call` here\n\nBody `code`.\n");
    // Gives the font at the first match, so each word asked for has to occur once in the page. A
    // failed EXPECT_GE does not stop the lambda, and the index is used right after it.
    const auto fontAt = [&](const QString &needle) {
        const qsizetype at = page.string.string().indexOf(needle);
        EXPECT_GE(at, 0) << needle.toStdString();
        return *page.string.value<FontDescriptor>(A::font, at);
    };
    const PageStyle style;
    const FontDescriptor name = fontAt(QStringLiteral("name"));
    EXPECT_EQ(name.family, QStringLiteral("monospaced"));
    EXPECT_EQ(name.pointSize, style.headingFont(4).pointSize);
    EXPECT_EQ(name.weight, FontWeight::semibold);
    const FontDescriptor call = fontAt(QStringLiteral("call"));
    // Compared with the plain word beside it in the same heading, so the check holds whatever size
    // that level has.
    EXPECT_EQ(call.pointSize, fontAt(QStringLiteral("here")).pointSize);
    EXPECT_EQ(call.weight, fontAt(QStringLiteral("here")).weight);
    const FontDescriptor body = fontAt(QStringLiteral("code"));
    // Body text is 15 points, so inline code comes to about 12.9. The product is not exact in
    // binary, hence the comparison for doubles.
    EXPECT_DOUBLE_EQ(body.pointSize, style.bodyFont().pointSize * 0.86);
    EXPECT_EQ(body.weight, FontWeight::regular);
}

// A slot is the file's path, "#" and a count of that file's earlier uses on the page. The count
// runs on from a single image into an image row, so the second use gets "#1", and a picture that
// is no diagram gets no slot.
TEST(PageTextBuilder, ImagesOfOneDiagramFileGetTheirOwnSlots)
{
    RenderBlock::Image diagram;
    diagram.url = QUrl::fromLocalFile(QStringLiteral("/docs/flow.drawio"));
    RenderBlock::Image picture;
    picture.url = QUrl::fromLocalFile(QStringLiteral("/docs/pic.png"));
    const QList<RenderBlock> blocks = {
        {std::nullopt, RenderBlock::Kind::image(diagram), std::nullopt},
        {std::nullopt, RenderBlock::Kind::image(picture), std::nullopt},
        {std::nullopt, RenderBlock::Kind::imageRow({diagram}), std::nullopt},
    };
    const PageText page = PageTextBuilder::build(blocks, PageStyle{});
    QStringList slots;
    // Spans come in text order and each attachment has its own, so the slots are listed in the
    // order in which the images appear.
    for (const auto &span : page.string.spans(A::attachment)) {
        const auto attachment =
            std::dynamic_pointer_cast<PageAttachment>(std::get<std::shared_ptr<AttributeObject>>(span.value));
        slots.append(attachment->diagramSlot.value_or(QStringLiteral("none")));
    }
    EXPECT_EQ(slots, (QStringList{"/docs/flow.drawio#0", "none", "/docs/flow.drawio#1"}));
}

// An attachment keeps its larger parts in boxes of their own: a copy, as the page text's
// update makes to move one, changes alone, and parts never set read as empty.
TEST(PageAttachment, ACopyChangesItsBoxedPartsAlone)
{
    PageAttachment::Content content;
    content.tag = PageAttachment::Content::Tag::table;
    content.table->header = {{InlineRun(QStringLiteral("h"), {})}};
    PageAttachment original(content, PageStyle{});
    // The table information is given its own copy of the table, apart from the one in the content.
    original.tableInfo = PageAttachment::TableInfo{2, QStringLiteral("Title"), *original.content.table, QStringLiteral("2-x")};
    original.listMarker = AttributedText(QStringLiteral("1."));

    PageAttachment copy = original;
    // Each of these lines writes through a different boxed part of the copy. The image was not set
    // in the original, so writing to it also must not make one appear there.
    copy.content.table->shift += 5;
    copy.content.image->destination = QStringLiteral("a.png");
    copy.tableInfo->ordinal = 3;
    copy.listMarker->append(QStringLiteral(")"));
    EXPECT_EQ(original.content.table->shift, 0);
    EXPECT_EQ(copy.content.table->shift, 5);
    EXPECT_EQ(original.content.table->header, copy.content.table->header);
    // Read through a const reference, so that the look itself goes by the const access and not by
    // the one meant for writing.
    EXPECT_EQ(std::as_const(original).content.image->destination, QString());
    EXPECT_EQ(original.tableInfo->ordinal, 2);
    EXPECT_EQ(original.listMarker->string(), QStringLiteral("1."));
    EXPECT_EQ(copy.listMarker->string(), QStringLiteral("1.)"));

    // Built from an empty content: the optional parts test as unset, while the table, chip and
    // diagram can still be read and equal default values.
    const PageAttachment plain(PageAttachment::Content{}, PageStyle{});
    EXPECT_FALSE(plain.tableInfo);
    EXPECT_FALSE(plain.listMarker);
    EXPECT_EQ(plain.content.table.get(), RenderBlock::Table{});
    EXPECT_EQ(plain.content.chip.get(), RenderBlock::FileChip{});
    EXPECT_EQ(plain.content.diagram.get(), DiagramBlock{});
    PageAttachment moved = plain;
    // Clearing a part that was not set has to be harmless, and a value assigned afterwards from
    // another attachment has to arrive whole.
    moved.tableInfo = std::nullopt;
    EXPECT_FALSE(moved.tableInfo);
    moved.tableInfo = original.tableInfo;
    ASSERT_TRUE(moved.tableInfo);
    EXPECT_EQ(moved.tableInfo->title, QStringLiteral("Title"));
}
