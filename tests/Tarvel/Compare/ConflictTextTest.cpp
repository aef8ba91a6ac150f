/*
 * Checks the two text functions of ConflictText against tables of cases: the text a conflict is
 * prefilled with, and the bytes that come back once a text is accepted. Both tests build their
 * conflict through one helper that tags each unit as a paragraph, so the cases differ only in
 * bytes and their order. Expected values are whole strings, so a line break too many or too few
 * fails.
 */
#include "Tarvel/Compare/ConflictText.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

BlockMerge::Conflict conflict(QList<QByteArray> disk, QList<QByteArray> mine)
{
    // Only the two lists are filled; what else a conflict holds, such as its id, keeps its
    // default.
    BlockMerge::Conflict result;
    MarkdownBlock::Kind paragraph;
    paragraph.tag = MarkdownBlock::Kind::Tag::paragraph;
    for (const QByteArray &bytes : disk)
        result.disk.append({bytes, paragraph});
    for (const QByteArray &bytes : mine)
        result.mine.append({bytes, paragraph});
    return result;
}

TEST(ConflictText, PrefillPutsTheDiskVersionFirstWithOneEmptyLineAtMost)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> disk;
        QList<QByteArray> mine;
        // One line break goes between the sides unless the disk text already ends in an empty
        // line: "Disk.\n" gains one, "Disk.\n\n" none.
        QString expected;
    } const cases[] = {
        {"disk ends in a line break", {"Disk.\n"}, {"Mine.\n\n"}, "Disk.\n\nMine.\n\n"},
        {"disk ends in an empty line", {"Disk.\n\n"}, {"Mine.\n"}, "Disk.\n\nMine.\n"},
        {"disk without a final line break", {"Disk."}, {"Mine."}, "Disk.\nMine."},
        {"units joined without separator", {"A\n", "B\n\n"}, {"C\n", "D"}, "A\nB\n\nC\nD"},
        {"no disk units", {}, {"Mine.\n"}, "\nMine.\n"},
        {"invalid bytes are replaced", {"Bad \xff" "."}, {"M"}, QStringLiteral("Bad \uFFFD.\nM")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ConflictText::prefill(conflict(test.disk, test.mine)), test.expected);
    }
}

TEST(ConflictText, AcceptedTextEndsWithABlankLineLikeThePassageItReplaces)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> disk;
        QList<QByteArray> mine;
        QString text;
        // The last unit of mine decides, or that of the disk if mine is empty. If it ends in
        // "\n\n", the text is filled up to two line breaks, otherwise it stays as typed.
        QByteArray expected;
    } const cases[] = {
        {"no line break: two added", {"D\n"}, {"M\n\n"}, "Text", "Text\n\n"},
        {"one line break: one added", {"D\n"}, {"M\n\n"}, "Text\n", "Text\n\n"},
        {"already blank: unchanged", {"D\n"}, {"M\n\n"}, "Text\n\n", "Text\n\n"},
        {"mine ends without a blank line", {"D\n\n"}, {"M\n"}, "Text", "Text"},
        {"the last mine unit decides", {"D\n\n"}, {"M1\n\n", "M2\n"}, "Text", "Text"},
        {"no mine units: the disk decides", {"D\n\n"}, {}, "Text", "Text\n\n"},
        {"empty text", {"D\n"}, {"M\n\n"}, "", "\n\n"},
        {"no units at all", {}, {}, "Text", "Text"},
        {"non-ASCII text is UTF-8", {"D"}, {"M"}, QStringLiteral("Grüße"), "Gr\xc3\xbc\xc3\x9f" "e"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ConflictText::accepted(conflict(test.disk, test.mine), test.text), test.expected);
    }
}

} // namespace
} // namespace Tarvel
