/*
 * Checks the lookups that answer questions about a page's attributed text: which code lines belong
 * together, whether a range is a view-only line break, where the first settled block or marked run
 * is, and where lines end. The code block test uses a real render from an in-memory host; the
 * others build their texts by hand to control each container and offset.
 */
#include "Preview/Session/TextLookups.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/MemoryPageHost.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
namespace A = PageAttribute;

// The text is returned by value, so it outlives the host that rendered it.
AttributedText rendered(const QByteArray &bytes)
{
    MemoryPageHost host(bytes);
    return host.renderCurrent()->pageText.string;
}

TEST(TextLookups, CodeLinesAndTheCodeHeaderAreFoundOnlyInACodeBlock)
{
    const AttributedText text = rendered("Intro\n\n```\none\ntwo\n```\n\nText\n");
    const QString &string = text.string();
    const qsizetype one = string.indexOf(QStringLiteral("one"));
    ASSERT_GE(one, 0);

    // An index inside "one" gives the ranges of both code lines, not just the one it falls in. The
    // first range includes its line feed; for the second only the start is checked.
    const auto lines = TextLookups::containerSubstringRanges(text, one + 1);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2);
    EXPECT_EQ(string.mid(lines->at(0).location, lines->at(0).length), QStringLiteral("one\n"));
    EXPECT_TRUE(string.mid(lines->at(1).location, lines->at(1).length).startsWith(QStringLiteral("two")));
    EXPECT_FALSE(TextLookups::containerSubstringRanges(text, string.indexOf(QStringLiteral("Intro"))));
    // Past the end: the last character, in a paragraph.
    EXPECT_FALSE(TextLookups::containerSubstringRanges(text, string.size() + 5));
    // An empty text has no last character to fall back on, so the answer is empty.
    EXPECT_FALSE(TextLookups::containerSubstringRanges(AttributedText(), 0));

    const qsizetype header = string.indexOf(QChar(PageAttachment::character));
    ASSERT_GE(header, 0);
    // The header's attachment character stands before the code, and it alone counts as the header:
    // the code itself and the index just past the text do not.
    ASSERT_LT(header, one);
    EXPECT_TRUE(TextLookups::isCodeHeaderAttachment(text, header));
    EXPECT_FALSE(TextLookups::isCodeHeaderAttachment(text, one));
    EXPECT_FALSE(TextLookups::isCodeHeaderAttachment(text, string.size()));
}

AttributeValue object(std::shared_ptr<AttributeObject> value) { return AttributeValue(std::move(value)); }

std::shared_ptr<TextContainerBox> box(qsizetype start, TextContainer::Kind::Tag kind, bool pending = false,
                                      const QString &insertPrefix = {})
{
    // A pending container gets an empty range at start, a settled one three bytes, so start 10
    // gives {10, 13}.
    TextContainer container({start, pending ? start : start + 3}, TextContainer::Kind::of(kind), {}, false);
    if (pending)
        container.pending = TextContainer::Pending::after;
    container.setInsertPrefix(insertPrefix);
    return std::make_shared<TextContainerBox>(container);
}

TEST(TextLookups, APendingLineBreakIsTheLineFeedOfAViewOnlyLineWithoutAListMarker)
{
    using Tag = TextContainer::Kind::Tag;
    struct Row
    {
        const char *name;
        std::shared_ptr<TextContainerBox> line;
        qsizetype length;
        bool expected;
    };
    // The insert prefix is the source text a pending line would bring. A quote prefix still counts
    // as a plain line break, but "\n- " carries a list marker and does not. A title is refused by
    // its kind, and a settled paragraph because it is not pending.
    const Row rows[] = {
        {"an opened empty line", box(4, Tag::paragraph, true, QStringLiteral("\n\n")), 1, true},
        {"an opened quote line", box(4, Tag::nested, true, QStringLiteral("\n>\n> ")), 1, true},
        {"a pending list item", box(4, Tag::nested, true, QStringLiteral("\n- ")), 1, false},
        {"a pending title", box(4, Tag::title, true, QStringLiteral("\n")), 1, false},
        {"a line of the source", box(4, Tag::paragraph), 1, false},
        {"more than the line feed", box(4, Tag::paragraph, true, QStringLiteral("\n\n")), 2, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        AttributedText text(QStringLiteral("One\n"), {{A::container, object(box(0, Tag::paragraph))}});
        text.append(QStringLiteral("\n"), {{A::container, object(row.line)}});
        // "One\n" fills 0 to 3, so the tested line feed is at 4. The two-character range starts at
        // 3 and also takes in the line feed of "One".
        const qsizetype at = row.length == 1 ? 4 : 3;
        EXPECT_EQ(TextLookups::isPendingLineBreak({at, row.length}, text), row.expected);
    }
}

TEST(TextLookups, SearchesStopAtTheFirstMatchInTextOrder)
{
    using Tag = TextContainer::Kind::Tag;
    // This line has a container but no source offset, and it takes character 4, which puts "Two"
    // at character 5 while its source byte is 10. The different numbers show which lookups answer
    // in bytes and which in characters.
    const auto pending = box(4, Tag::paragraph, true, QStringLiteral("\n\n"));
    const auto first = box(0, Tag::paragraph);
    const auto second = box(10, Tag::paragraph);
    AttributedText text(QStringLiteral("One\n"), {{A::container, object(first)},
                                                 {A::sourceOffset, object(std::make_shared<SourceOffsetBox>(0))}});
    text.append(QStringLiteral("\n"), {{A::container, object(pending)}});
    text.append(QStringLiteral("Two"), {{A::container, object(second)},
                                        {A::sourceOffset, object(std::make_shared<SourceOffsetBox>(10))},
                                        {A::anchor, QStringLiteral("two")}});

    EXPECT_EQ(TextLookups::firstSettledContainerStart(text), 0);
    EXPECT_EQ(TextLookups::firstSettledContainerStart(text, 4), 10); // past the pending line
    EXPECT_FALSE(TextLookups::firstSettledContainerStart(text, text.length()));
    // The object is found by its pointer, so this must be the very box stored in the text.
    EXPECT_EQ(TextLookups::sourceOffsetOfObject(text, A::container, second.get()), 10);
    EXPECT_FALSE(TextLookups::sourceOffsetOfObject(text, A::container, nullptr));
    EXPECT_EQ(TextLookups::firstMarkedRun(text, A::anchor), 5);
    EXPECT_FALSE(TextLookups::firstMarkedRun(text, A::link));
}

TEST(TextLookups, LineBreaksAndLineBytes)
{
    // The Unicode line and paragraph separators count as breaks like CR and LF, while tabs and
    // no-break spaces do not.
    const struct
    {
        QString text;
        bool breaks;
    } texts[] = {
        {QStringLiteral("a\nb"), true},         {QStringLiteral("a\rb"), true},
        {QStringLiteral("a\r\nb"), true},       {QStringLiteral("a\u2028b"), true},
        {QStringLiteral("a\u2029"), true},      {QStringLiteral(" \t \u00a0"), false},
        {QString(), false},
    };
    for (const auto &row : texts)
        EXPECT_EQ(TextLookups::containsLineBreak(row.text), row.breaks) << row.text.toStdString();

    // The result runs from the offset to the line's end without CR or LF. Offset 3 in "one\ntwo"
    // is the line feed itself and gives an empty result, as does an offset past the end.
    EXPECT_EQ(TextLookups::lineBytesFrom("one\r\ntwo", 0), "one");
    EXPECT_EQ(TextLookups::lineBytesFrom("one\r\ntwo", 5), "two");
    EXPECT_EQ(TextLookups::lineBytesFrom("one\ntwo", 3), "");
    EXPECT_EQ(TextLookups::lineBytesFrom("one", 9), "");
}

} // namespace
} // namespace Tarvel
