/*
 * Checks the byte edits that put a block into a page or take one out, and the helpers that find
 * line ends and write link destinations. The insertion rows use the one-letter block M, so the
 * expected pages show just the line breaks added around it. Offsets and carets are byte positions,
 * and pages with LF, CRLF and lone CR endings are covered.
 */
#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/Images/ImageMarkdown.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

struct InsertCase
{
    const char *name;
    QByteArray page;
    qsizetype offset;
    const char *lineEnding;
    QByteArray expected;
    // Byte offset of the inserted block's first byte in the new page, not of its end.
    qsizetype caret;
};

void PrintTo(const InsertCase &c, std::ostream *out)
{
    *out << c.name;
}

class InsertBlock : public testing::TestWithParam<InsertCase>
{
};

TEST_P(InsertBlock, KeepsOneBlankLineOnEachSide)
{
    const InsertCase &c = GetParam();
    const ListEditing::Edit edit = AttachmentInsertion::insertBlock(QStringLiteral("M"), c.offset, c.page,
                                                                    QString::fromLatin1(c.lineEnding),
                                                                    QStringLiteral("Insert"));
    EXPECT_EQ(edit.bytes, c.expected);
    EXPECT_EQ(edit.caret, c.caret);
    EXPECT_EQ(edit.actionName, QStringLiteral("Insert"));
}

// In inBlankGap the page already has two blank lines, and M takes its place with one left on each
// side. In betweenCRAndLF offset 4 falls inside a CRLF pair; the pair stays whole and M lands at
// 5. An empty page gets no blank lines, just M and a line ending.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertBlock,
    testing::Values(InsertCase{"insideParagraph", "P\n", 0 + 1, "\n", "P\n\nM\n", 3},
                    InsertCase{"noFinalBreak", "P", 1, "\n", "P\n\nM\n", 3},
                    InsertCase{"emptyPage", "", 0, "\n", "M\n", 0},
                    InsertCase{"inBlankGap", "P\n\n\nQ\n", 3, "\n", "P\n\nM\n\nQ\n", 3},
                    InsertCase{"betweenCRAndLF", "P\r\n\r\nQ\r\n", 4, "\r\n", "P\r\n\r\nM\r\n\r\nQ\r\n", 5},
                    InsertCase{"crOnly", "P\r\rQ\r", 2, "\r", "P\r\rM\r\rQ\r", 3},
                    InsertCase{"atStart", "P\n", 0, "\n", "M\n\nP\n", 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RemoveBlock, TakesOneBlankLineAlong)
{
    struct Case
    {
        QByteArray page;
        qsizetype offset;
        QByteArray expected;
    };
    // A block in the middle leaves one blank line between its neighbours; the last block takes the
    // blank line before it. The first row's offset 4 is inside the image block, which starts at 3.
    const Case cases[] = {
        {"P\n\n![](a.png)\n\nQ\n", 4, "P\n\nQ\n"},
        {"P\n\nQ\n", 3, "P\n"},
        {"P\r\n\r\nQ\r\n", 5, "P\r\n"},
        {"P\r\rQ\r", 3, "P\r"},
    };
    for (const Case &c : cases) {
        const auto edit = AttachmentInsertion::removeBlock(c.offset, c.page, QStringLiteral("Delete"));
        ASSERT_TRUE(edit) << c.page.toStdString();
        EXPECT_EQ(edit->bytes, c.expected) << c.page.toStdString();
    }
    EXPECT_FALSE(AttachmentInsertion::removeBlock(100, "P\n", QStringLiteral("Delete")));
}

TEST(InsertionOffset, BlockEdgesGiveTheTextEnd)
{
    const QByteArray page = "Para one\n\nTwo\n";
    // The line break after "Para one" is byte 8 and the one after "Two" is byte 13, so the result
    // is the end of the text, before its break.
    EXPECT_EQ(AttachmentInsertion::insertionOffset(0, page), 8);
    EXPECT_EQ(AttachmentInsertion::insertionOffset(10, page), 13);
    EXPECT_EQ(nextLineStart(11, "ab\ncd"), 11); // past the end: unchanged
    EXPECT_EQ(nextLineStart(3, "ab\ncd"), 5);
    EXPECT_EQ(nextLineStart(0, "ab\r\ncd"), 4);
}

TEST(LinkDestinationText, WrapsWhatCannotStandBare)
{
    // Spaces, an unbalanced parenthesis or angle brackets bring the enclosing brackets; balanced
    // parentheses stay bare. Line breaks are percent-encoded, since a link destination cannot hold
    // them even in brackets. A final backslash is doubled, or it would escape what follows, such
    // as the closing bracket.
    const std::pair<const char *, const char *> cases[] = {
        {"page.md#top", "page.md#top"},
        {"a (b).md", "<a (b).md>"},
        {"f(x).md", "f(x).md"},
        {"a)b", "<a)b>"},
        {"<odd>", "<\\<odd\\>>"},
        {"two\nlines", "two%0Alines"},
        {"cr\r", "cr%0D"},
        {"dir\\", "dir\\\\"},
        {"a b\\", "<a b\\\\>"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(linkDestinationText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
} // namespace Tarvel
