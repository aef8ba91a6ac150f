#include "CorpusPages.h"
#include "MarkdownCore/HouseStyle.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/CodeEditing.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextLookups_p.h"
#include "PreviewTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;
namespace A = PageAttribute;

namespace {

PageText build(const QByteArray &markdown) { return PageTextBuilder::build(render(markdown), PageStyle{}); }

// The page bytes at the source offset of a plain character are its own source (after
// the backslash that escapes it), and at the first character of an atom the atom's
// source, inside styles and link texts too.
void expectSourceAt(const QByteArray &markdown, const AttributedText &text, qsizetype index, qint64 offset,
                    const std::string &name)
{
    ASSERT_TRUE(offset >= 0 && offset <= markdown.size()) << name << " at " << index;
    const QByteArrayView rest = QByteArrayView(markdown).sliced(offset);
    AttributedText::Span atomSpan;
    if (const auto atom = text.object<AtomBox>(A::atom, index)) {
        text.attribute(A::atom, index, &atomSpan);
        if (atomSpan.start == index) {
            EXPECT_TRUE(rest.startsWith(atom->source.toUtf8()))
                << name << ": atom at " << index << " is not at byte " << offset;
        }
        return;
    }
    const QChar c = text.string().at(index);
    if (c == u'\n' || c.isSurrogate())
        return;
    const QByteArray own = QString(c).toUtf8();
    EXPECT_TRUE(rest.startsWith(own) || (rest.startsWith('\\') && rest.sliced(1).startsWith(own)))
        << name << ": character " << index << " '" << QString(c).toStdString() << "' is not at byte " << offset
        << " (" << rest.first(std::min<qsizetype>(12, rest.size())).toByteArray().toStdString() << ")";
}

// Every character of every container whose source position moves on from the one
// before maps to a source offset that leads back to it. With checkSources, plain
// characters and atoms also stand at their own source.
void expectRoundTrip(const QByteArray &markdown, const std::string &name, bool checkSources)
{
    const PageText page = build(markdown);
    const PageEditing::Style style(HouseStyle::infer(MarkdownDocument(markdown, true)));
    const AttributedText &text = page.string;
    for (const AttributedText::Span &span : text.spans(A::container)) {
        std::optional<qint64> previous;
        for (qsizetype index = span.start; index < span.end; ++index) {
            const auto offset = sourceOffsetForCharacterIndex(index, style, text);
            ASSERT_TRUE(offset) << name << " at " << index;
            if (checkSources)
                expectSourceAt(markdown, text, index, *offset, name);
            if (previous && *offset == *previous)
                continue;
            previous = offset;
            const auto back = characterIndexForSourceOffset(*offset, style, text);
            // Another container may claim a shared boundary offset; it must then
            // hold that offset itself.
            ASSERT_TRUE(back) << name << " at " << index;
            if (*back != index) {
                const auto box = text.object<TextContainerBox>(A::container, *back);
                const auto own = text.object<TextContainerBox>(A::container, index);
                ASSERT_TRUE(box) << name << " at " << index;
                if (box == own && text.string().at(index) == u'\n' && *back == index - 1)
                    continue;
                EXPECT_NE(box, own) << name << ": character " << index << " (offset " << *offset << ") maps to "
                                    << *back;
                EXPECT_TRUE(box->byteRange().start <= *offset && *offset <= box->byteRange().end)
                    << name << " at " << index;
            }
        }
    }
}

} // namespace

TEST(PageTextOffsets, PlainTextMapsByCounting)
{
    const QByteArray page("abcd\n\nhello\n");
    const PageText text = build(page);
    EXPECT_EQ(characterIndexForSourceOffset(9, {}, text.string), 5 + 3);
    EXPECT_EQ(sourceOffsetForCharacterIndex(8, {}, text.string), 9);
}

TEST(PageTextOffsets, HeadingMarksMapToTheFirstCharacter)
{
    const PageText text = build("para\n\n### Head\n");
    EXPECT_EQ(characterIndexForSourceOffset(7, {}, text.string), 5);
    EXPECT_EQ(characterIndexForSourceOffset(10, {}, text.string), 5);
}

TEST(PageTextOffsets, StylesAndWideCharactersCountTheirBytes)
{
    const PageText text = build("é **bold** 😀 end\n");
    // Shown "é bold 😀 end": "end" starts at shown 10 and at byte 17.
    EXPECT_EQ(characterIndexForSourceOffset(17, {}, text.string), 10);
    EXPECT_EQ(sourceOffsetForCharacterIndex(10, {}, text.string), 17);
}

struct StyledOffsetCase
{
    std::string name;
    QByteArray page;
    QString shown;         // the text of the one paragraph
    QList<qint64> offsets; // source offset of every shown character
};

void PrintTo(const StyledOffsetCase &c, std::ostream *out) { *out << c.name; }

class StyledRunsMapToTheirOwnBytes : public testing::TestWithParam<StyledOffsetCase>
{
};

// A character inside a style or a link text stands at its own bytes, after the
// opening delimiter; the character after the run stands after the closing one.
TEST_P(StyledRunsMapToTheirOwnBytes, OffsetsOfEveryCharacter)
{
    const StyledOffsetCase &c = GetParam();
    const PageText page = build(c.page);
    ASSERT_EQ(page.string.string().left(c.shown.size()), c.shown);
    for (qsizetype i = 0; i < c.offsets.size(); ++i) {
        EXPECT_EQ(sourceOffsetForCharacterIndex(i, {}, page.string), c.offsets[i]) << "character " << i;
        EXPECT_EQ(characterIndexForSourceOffset(c.offsets[i], {}, page.string), i) << "offset " << c.offsets[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StyledRunsMapToTheirOwnBytes,
    testing::Values(StyledOffsetCase{"bold", "a **bc** d\n", QStringLiteral("a bc d"), {0, 1, 4, 5, 8, 9}},
                    StyledOffsetCase{"code", "a `bc` d\n", QStringLiteral("a bc d"), {0, 1, 3, 4, 6, 7}},
                    StyledOffsetCase{"link", "a [bc](u) d\n", QStringLiteral("a bc d"), {0, 1, 3, 4, 9, 10}},
                    StyledOffsetCase{"atom", "a[^n] d\n\n[^n]: x\n", QStringLiteral("a"), {0, 1}}));

TEST(PageTextOffsets, CodeLinesCountTheirPrefixesAndLineEnding)
{
    const QByteArray page("> ```\r\n> ab\r\n> c\r\n> ```\r\n");
    const PageText text = build(page);
    PageEditing::Style style;
    style.lineEnding = QStringLiteral("\r\n");
    const qsizetype c = text.string.string().indexOf(u'c');
    ASSERT_GE(c, 0);
    EXPECT_EQ(sourceOffsetForCharacterIndex(c, style, text.string), page.indexOf('c'));
    EXPECT_EQ(characterIndexForSourceOffset(page.indexOf('c'), style, text.string), c);
}

TEST(PageTextOffsets, PageWithoutContainersFallsBackToBlockOffsets)
{
    const PageText text = build("| a |\n|---|\n| b |\n");
    EXPECT_EQ(characterIndexForSourceOffset(8, {}, text.string), 0);
}

// Found by fuzzing: a page holding only a blank line shows only its view-only title
// line, whose source offset led back to no character.
TEST(PageTextOffsets, ViewOnlyTitleLineOfABlankPageMapsBothWays)
{
    for (const QByteArray &page : {QByteArray("\n"), QByteArray(""), QByteArray("\r\n\r\n")}) {
        const PageText text = PageTextBuilder::build(render(page, true, QStringLiteral("Title")), PageStyle{});
        const auto offset = sourceOffsetForCharacterIndex(0, {}, text.string);
        ASSERT_TRUE(offset) << page.toHex().toStdString();
        EXPECT_EQ(characterIndexForSourceOffset(*offset, {}, text.string), 0) << page.toHex().toStdString();
    }
}

TEST(PageTextOffsets, RoundTripOverFixturePages)
{
    const QByteArray pages[] = {
        "# Title\n\nPlain *em* **strong** `code` ~~gone~~ text.\n",
        "Line one\nline two é 😀\n\n> quoted\n> lines\n\n- item\n  more\n- [ ] task\n",
        "```cpp\nint a;\n  int b;\n```\n\n1. one\n2. two\n\n   ```\n   nested\n   ```\n",
        "> [!TIP]\n> A tip with [a link](other.md) and text.\n\nText[^1].\n\n[^1]: The note.\n",
    };
    int n = 0;
    for (const QByteArray &page : pages)
        expectRoundTrip(page, "fixture " + std::to_string(n++), true);
}

// Characters stand at their own bytes where the writer would write the text
// otherwise (escapes it adds, a closing tag it appends), never past the page.
TEST(PageTextOffsets, CharactersMapToTheirOwnBytesWhereTheWriterDiffers)
{
    const QByteArray pages[] = {"<u>- [x] done\n*", "a [b] c_d *e*\n", "1. a\n   2) b # c\n", "a <x@y.net>. b\n",
                                "- a\n   c\n", "> a\n>  c\n", ":   text\n    more\n",
                                "- a [`b`][`c`] or\n  d\n\n[`c`]: u\n", "* [ ] a\n  `b`.\n", "- `a\n  b` c\n",
                                "1. a\n   `b\n   c` d\n", "a `b\n    c` d\n", "- [ ] a `b\n  c` d\n"};
    int n = 0;
    for (const QByteArray &page : pages)
        expectRoundTrip(page, "page " + std::to_string(n++), true);
    const QByteArray page("<u>- [x] done\n*");
    const PageText text = build(page);
    for (qsizetype i = 0; i < text.string.length(); ++i) {
        if (const auto offset = sourceOffsetForCharacterIndex(i, {}, text.string)) {
            EXPECT_LE(*offset, page.size()) << "character " << i;
        }
    }
}

// A line ending shown as a space maps to the line ending's first byte, and the next
// character to its own byte past the line's prefix, whatever stands before the break.
TEST(PageTextOffsets, LineEndingsShownAsSpacesMapToTheirOwnBytes)
{
    const struct
    {
        const char *name;
        QByteArray page;
        const char *after; // the shown text that follows the space
    } cases[] = {
        {"softBreak", "a word\nnext b\n", "next"},
        {"softBreakCRLF", "a word\r\nnext b\r\n", "next"},
        {"indentedLine", "a word\n   next b\n", "next"},
        {"afterUnderline", "a <u>word</u>\nnext b\n", "next"},
        {"afterTwoTags", "a <u>w</u> <u>x</u>\n  next b\n", "next"},
        {"afterEmphasis", "a *word*\nnext b\n", "next"},
        {"afterCodeSpan", "a `code`\n  next b\n", "next"},
        {"afterLink", "a [word](x.md)\nnext b\n", "next"},
        {"secondBreak", "a <u>w</u>\nx\n  next b\n", "next"},
        {"inQuote", "> a <u>w</u>\n> next b\n", "next"},
        {"inItem", "- a <u>w</u>\n  next b\n", "next"},
    };
    for (const auto &c : cases) {
        const PageText page = build(c.page);
        const AttributedText &text = page.string;
        const qsizetype next = text.string().indexOf(QLatin1StringView(c.after));
        ASSERT_GT(next, 0) << c.name;
        ASSERT_EQ(text.string().at(next - 1), u' ') << c.name;
        const qsizetype nextByte = c.page.lastIndexOf(QByteArray(c.after));
        const qsizetype lineEnd = c.page.lastIndexOf(c.page.contains('\r') ? '\r' : '\n', nextByte);
        EXPECT_EQ(sourceOffsetForCharacterIndex(next - 1, {}, text), lineEnd) << c.name;
        EXPECT_EQ(sourceOffsetForCharacterIndex(next, {}, text), nextByte) << c.name;
    }
}

TEST(PageTextOffsets, RoundTripOverCorpus)
{
    for (const CorpusPage &page : corpusPages({.systemPages = true}))
        expectRoundTrip(page.bytes, page.path.toStdString(), true);
}

// The index answers as the walk over every container run does, at offsets anywhere
// in and around the page, on pages with code, quotes, lists, tables and footnotes.
TEST(PageTextOffsets, IndexAgreesWithTheWalkOverEveryRun)
{
    QList<CorpusPage> pages = corpusPages({.maxPageBytes = 64 * 1024, .maxPages = 40, .systemPages = true});
    const QByteArray fixtures[] = {
        "# T\n\na *b* `c`\n\n> q\n> r\n\n- [ ] t\n  u\n\n| a | b |\n|---|---|\n| c | d |\n\nx[^1]\n\n[^1]: n\n",
        "```\r\ncode\r\n  more\r\n```\r\n\r\n1. one\r\n\r\n   ```\r\n   in\r\n   ```\r\n",
        "a\n\n\n\nb\n\n---\n\n<div>\nhtml\n</div>\n\nc\n",
    };
    for (const QByteArray &page : fixtures)
        pages.append({QStringLiteral("fixture"), page});
    QRandomGenerator random(27);
    for (const CorpusPage &page : pages) {
        SCOPED_TRACE(page.path.toStdString());
        const PageText text = build(page.bytes);
        const PageEditing::Style style(HouseStyle::infer(MarkdownDocument(page.bytes, true)));
        const qint64 size = page.bytes.size();
        for (int n = 0; n < 400; ++n) {
            const qint64 offset = n < 20 ? size - 10 + n : qint64(random.bounded(size + 20)) - 4;
            ASSERT_EQ(characterIndexForSourceOffset(offset, style, text.string),
                      characterIndexForSourceOffsetScanning(offset, style, text.string))
                << "offset " << offset;
        }
    }
}

// Code characters map as CodeEditing::sourceByteCount counts them.
TEST(PageTextOffsets, CodeOffsetsAreTheCountedSourceBytes)
{
    const QByteArray page("> ```\r\n> ab 😀\r\n>  c\r\n>\r\n> ```\r\n\r\n- x\r\n\r\n  ```\r\n  y\r\n  z\r\n  ```\r\n");
    const PageText text = build(page);
    PageEditing::Style style;
    style.lineEnding = QStringLiteral("\r\n");
    int code = 0;
    for (const AttributedText::Span &span : text.string.spans(A::container)) {
        const auto box = text.string.object<TextContainerBox>(A::container, span.start);
        if (!box || box->held().kind.tag != TextContainer::Kind::Tag::code)
            continue;
        ++code;
        const QString run = text.string.string().mid(span.start, span.length());
        for (qsizetype k = 0; k < span.length(); ++k)
            EXPECT_EQ(sourceOffsetForCharacterIndex(span.start + k, style, text.string),
                      CodeEditing::sourceByteCount(k, run, box->container(), 2))
                << "character " << k;
    }
    EXPECT_EQ(code, 2);
}

// A container moved in place is found where it now stands once the move is noted.
TEST(PageTextOffsets, LookupsFollowContainersMovedInPlace)
{
    const PageText text = build("ab\n\ncd\n");
    ASSERT_EQ(characterIndexForSourceOffset(5, {}, text.string), 4);
    const auto box = text.string.object<TextContainerBox>(A::container, 3);
    ASSERT_TRUE(box);
    box->move(10);
    noteContainersChanged();
    EXPECT_EQ(characterIndexForSourceOffset(15, {}, text.string), 4);
    EXPECT_EQ(sourceOffsetForCharacterIndex(4, {}, text.string), 15);
}
