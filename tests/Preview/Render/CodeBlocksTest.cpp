/*
 * Checks what a code block shows and where its text lies in the page's bytes. Each case renders a
 * small page, finds the first code block in it with firstCode and compares language, text and the
 * container for editing. Some blocks are shown but have no container, because their lines can't be
 * mapped by a fixed prefix or line ending. Pages with a container also go through
 * checkRenderedPage.
 */
#include "PreviewTestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;
using Tag = RenderBlock::Kind::Tag;

// Declared outside the unnamed namespace to keep external linkage; inside it, this would name
// another function, local to this translation unit.
void checkRenderedPage(const QByteArray &page, const QString &name);

namespace {

struct Editable
{
    // Half-open byte range from the first code character to the end of the last code line, without
    // its line ending or the fences.
    ByteRange range;
    QString prefix;
    // Source bytes before the code on each line, one entry a line. A blank quote line holds just
    // ">", so it counts 1 where "> a" counts 2.
    QList<qint64> codePrefixes;
    // True in the cases of an empty fence, where the range is empty and stands right after the
    // opening fence line.
    bool opensLine = false;
};

struct CodeCase
{
    const char *name;
    QByteArray page;
    std::optional<QString> language;
    QString text;
    std::optional<Editable> editable;
};

void PrintTo(const CodeCase &c, std::ostream *out)
{
    *out << c.name;
}

// The first code kind of a page, nested ones included.
std::optional<RenderBlock::Kind> firstCode(const RenderBlock::Kind &kind)
{
    // The search goes depth first in page order. It enters quotes, callouts and list items; code
    // below another kind of block would not be found.
    if (kind.is(Tag::code))
        return kind;
    if (kind.is(Tag::quote) || kind.is(Tag::callout)) {
        for (const auto &child : kind.content()) {
            if (auto code = firstCode(child))
                return code;
        }
    }
    if (kind.is(Tag::list)) {
        for (const auto &item : kind.items()) {
            for (const auto &child : item.content) {
                if (auto code = firstCode(child))
                    return code;
            }
        }
    }
    return std::nullopt;
}

class CodeBlocks : public testing::TestWithParam<CodeCase>
{
};

TEST_P(CodeBlocks, ShowTextAndMapItToTheirBytes)
{
    const CodeCase &c = GetParam();
    std::optional<RenderBlock::Kind> code;
    // The result is kept as a copy, because the rendered list lives no longer than this loop.
    for (const RenderBlock &block : render(c.page)) {
        if ((code = firstCode(block.kind)))
            break;
    }
    ASSERT_TRUE(code);
    EXPECT_EQ(code->language(), c.language);
    EXPECT_EQ(code->text(), c.text);
    const std::optional<TextContainer> container = code->editable().container;
    // Both sides must agree on whether there is a container, so the return below is reached only
    // by cases that expect none, and c.editable may be read after it.
    ASSERT_EQ(container.has_value(), c.editable.has_value()) << (container ? container->byteRange : ByteRange{});
    if (!container)
        return;
    EXPECT_EQ(container->kind, TextContainer::Kind::of(TextContainer::Kind::Tag::code));
    EXPECT_EQ(container->byteRange, c.editable->range);
    // For code the block range equals the byte range: fences belong to neither.
    EXPECT_EQ(container->blockRange, c.editable->range);
    EXPECT_EQ(container->continuationPrefix, c.editable->prefix);
    EXPECT_EQ(container->codePrefixes(), c.editable->codePrefixes);
    EXPECT_EQ(container->opensLine, c.editable->opensLine);
    checkRenderedPage(c.page, QString::fromLatin1(c.name));
}

// In "InsideQuote" the opening line takes 6 bytes and "> " two more, so the code starts at 8 and
// ends after "b" at 15. "CodeBeyondAscii" ends at 8 because "é" takes two bytes.
// "ListItemInsideQuote" has four prefix bytes, the quote mark and three spaces. Tab indents, a
// quote line without its space, a line short of the fence indent and an unclosed empty fence give
// no container, though their text is still shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeBlocks,
    testing::Values(
        CodeCase{"Fenced", "```swift\na\nbc\n```\n", QStringLiteral("swift"), QStringLiteral("a\nbc"),
                 Editable{{9, 13}, {}, {0, 0}}},
        CodeCase{"TildeFence", "~~~\nx\n~~~\n", std::nullopt, QStringLiteral("x"), Editable{{4, 5}, {}, {0}}},
        CodeCase{"InsideQuote", "> ```\n> a\n>\n> b\n> ```\n", std::nullopt, QStringLiteral("a\n\nb"),
                 Editable{{8, 15}, QStringLiteral("> "), {2, 1, 2}}},
        CodeCase{"OnListItemLine", "- ```\n  a\n\n  b\n  ```\n", std::nullopt, QStringLiteral("a\n\nb"),
                 Editable{{8, 14}, QStringLiteral("  "), {2, 0, 2}}},
        CodeCase{"Indented", "    a\n      b\n", std::nullopt, QStringLiteral("a\n  b"), Editable{{4, 13}, QStringLiteral("    "), {4, 4}}},
        CodeCase{"IndentedStartingWithAFenceLine", "    ```\n    x\n", std::nullopt, QStringLiteral("```\nx"),
                 Editable{{4, 13}, QStringLiteral("    "), {4, 4}}},
        CodeCase{"IndentedAfterAParagraph", "para\n\n    a\n", std::nullopt, QStringLiteral("a"),
                 Editable{{10, 11}, QStringLiteral("    "), {4}}},
        CodeCase{"IndentedByTab", "\ta\n", std::nullopt, QStringLiteral("a"), std::nullopt},
        CodeCase{"LineShortOfTheFenceIndent", "  ```\n a\n  ```\n", std::nullopt, QStringLiteral("a"),
                 std::nullopt},
        CodeCase{"TabInsideListItem", "- ```\n\ta\n  ```\n", std::nullopt, QStringLiteral("  a"), std::nullopt},
        CodeCase{"EmptyFence", "```\n```\n", std::nullopt, QString(), Editable{{4, 4}, {}, {}, true}},
        CodeCase{"EmptyFenceInQuote", "> ```\n> ```\n", std::nullopt, QString(),
                 Editable{{6, 6}, QStringLiteral("> "), {}, true}},
        CodeCase{"UnclosedEmptyFence", "```", std::nullopt, QString(), std::nullopt},
        CodeCase{"CarriageReturnLineFeeds", "```c\r\na\r\nb\r\n```\r\n", QStringLiteral("c"), QStringLiteral("a\nb"),
                 Editable{{6, 10}, {}, {0, 0}}},
        CodeCase{"CarriageReturnLineFeedsInQuote", "> ```\r\n> a\r\n>\r\n> b\r\n> ```\r\n", std::nullopt,
                 QStringLiteral("a\n\nb"), Editable{{9, 18}, QStringLiteral("> "), {2, 1, 2}}},
        CodeCase{"CarriageReturnsAlone", "```\ra\rb\r```\r", std::nullopt, QStringLiteral("a\nb"),
                 Editable{{4, 7}, {}, {0, 0}}},
        CodeCase{"IndentedAtTheEndWithoutLineFeed", "    a\n    b", std::nullopt, QStringLiteral("a\nb"),
                 Editable{{4, 11}, QStringLiteral("    "), {4, 4}}},
        CodeCase{"UnclosedFenceAtTheEnd", "```\na\nb", std::nullopt, QStringLiteral("a\nb"), Editable{{4, 7}, {}, {0, 0}}},
        CodeCase{"QuoteLineWithoutItsSpace", "> ```\n> a\n>b\n> ```\n", std::nullopt, QStringLiteral("a\nb"),
                 std::nullopt},
        CodeCase{"CodeBeyondAscii", "```\n\xC3\xA9\nx\n```\n", std::nullopt, QString::fromUtf8("\xC3\xA9\nx"),
                 Editable{{4, 8}, {}, {0, 0}}},
        CodeCase{"ListItemInsideQuote", "> - ```\n>   a\n>   ```\n", std::nullopt, QStringLiteral("a"),
                 Editable{{12, 13}, QStringLiteral(">   "), {4}}},
        // Editing writes the page's own line ending between code lines.
        CodeCase{"BreaksOtherThanThePagesOwn", "a\r\nb\r\nc\r\nd\r\n\r\n```\nx\ny\n```\n", std::nullopt,
                 QStringLiteral("x\ny"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
