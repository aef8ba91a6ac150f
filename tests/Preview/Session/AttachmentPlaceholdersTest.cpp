/*
 * Inserts placeholder lines into a two-paragraph text and checks the resulting string, the moved
 * selection and the number of callbacks. The offset given with a line is a byte offset in the
 * source, not a position in the shown text, and decides where the line goes.
 */
#include "Preview/Session/AttachmentPlaceholders.h"

#include "Preview/PageText/PageText.h"
#include "Preview/PreviewTestSupport.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::sourceOffsetAt;

// "One" at bytes [0, 3), "Two" at [5, 8), without a final line break.
AttributedText page()
{
    AttributedText text;
    text.append(QStringLiteral("One\n"), sourceOffsetAt(0));
    // Byte 4 is not shown, so from here offsets run one ahead of positions: T is character 4 but
    // byte 5.
    text.append(QStringLiteral("Two"), sourceOffsetAt(5));
    return text;
}

AttachmentPlaceholders::Line line(const QString &name, qsizetype offset)
{
    return {AttributedText(name + u'\n'), offset};
}

TEST(AttachmentPlaceholders, GoInAtTheirSourceOffsetsInJobOrder)
{
    struct Row
    {
        const char *name;
        QList<AttachmentPlaceholders::Line> lines;
        QString expected;
        // Lines put in before the selection push it on by their length: a and b with their breaks
        // are 4 characters, so 4 becomes 8. In TwoPlaces only early counts, 6 characters, giving
        // 10, as late lands behind.
        qsizetype selectionAfter; // from a selection start of 4, at "Two"
    } rows[] = {
        {"TwoDroppedAtOnePlace", {line(QStringLiteral("a"), 5), line(QStringLiteral("b"), 5)}, QStringLiteral("One\na\nb\nTwo"), 8},
        {"BeforeEveryRun", {line(QStringLiteral("a"), 0)}, QStringLiteral("a\nOne\nTwo"), 6},
        {"AtTheEndWithoutALineBreak", {line(QStringLiteral("a"), 9), line(QStringLiteral("b"), 9)},
         QStringLiteral("One\nTwo\na\nb\n"), 4},
        {"TwoPlaces", {line(QStringLiteral("late"), 9), line(QStringLiteral("early"), 2)},
         QStringLiteral("One\nearly\nTwo\nlate\n"), 10},
    };
    for (const Row &row : rows) {
        AttributedText text = page();
        qsizetype selection = 4;
        int told = 0;
        AttachmentPlaceholders::insert(row.lines, text, selection, [&](qsizetype, qsizetype, qsizetype) { ++told; });
        EXPECT_EQ(text.string(), row.expected) << row.name;
        EXPECT_EQ(selection, row.selectionAfter) << row.name;
        EXPECT_GE(told, int(row.lines.size())) << row.name;
    }
}

} // namespace
} // namespace Tarvel
