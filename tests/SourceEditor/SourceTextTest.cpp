#include "SourceEditor/SourceText.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

namespace Tarvel {
namespace {

// Replaces the editor range [from, to) of the page with text; checks that the bytes
// still show as the editor text they should and returns the reported edit.
struct EditCase
{
    const char *name;
    QByteArray page;
    QByteArray lineEnding;
    qsizetype from;
    qsizetype to;
    QString text;
    SourceEdit expectedEdit;
    QByteArray expectedPage;
};

class SourceTextEdits : public testing::TestWithParam<EditCase> {};

TEST_P(SourceTextEdits, ReportsTheByteReplacementAndKeepsTheOtherBytes)
{
    const EditCase &row = GetParam();
    SourceText source(row.page, row.lineEnding);
    QString shown = TextOffsets::editorText(row.page);
    shown.replace(row.from, row.to - row.from, TextOffsets::normalizingLineEndings(row.text, QStringLiteral("\n")));

    const SourceEdit edit = source.editFor(row.from, row.to, row.text);
    EXPECT_EQ(edit, row.expectedEdit);
    source.apply(edit);
    EXPECT_EQ(source.bytes(), row.expectedPage);
    EXPECT_EQ(TextOffsets::editorText(source.bytes()), shown);
    EXPECT_EQ(source.table(), TextOffsets::Table::fromBytes(source.bytes()));
}

INSTANTIATE_TEST_SUITE_P(SourceText, SourceTextEdits, testing::Values(
    EditCase{"replaceTwoByteLetter", "a\xc3\xa9 b", "\n", 1, 2, "e", {{1, 3}, "e"}, "ae b"},
    EditCase{"returnOnCrlfPage", "ab\r\ncd", "\r\n", 1, 1, "\n", {{1, 1}, "\r\n"}, "a\r\nb\r\ncd"},
    EditCase{"pastedCrlfOnLfPage", "ab\n", "\n", 1, 1, "x\r\ny\r\n", {{1, 1}, "x\ny\n"}, "ax\ny\nb\n"},
    EditCase{"typingInMixedPageKeepsOtherEndings", "a\r\nb\nc\rd", "\n", 3, 3, "Z",
             {{4, 4}, "Z"}, "a\r\nbZ\nc\rd"},
    EditCase{"deletingACrlfBreakRemovesBothBytes", "a\r\nb", "\n", 1, 2, "", {{1, 3}, ""}, "ab"},
    EditCase{"breakAfterLoneCrDoesNotFuse", "a\rb", "\n", 2, 2, "\n", {{2, 2}, "\r"}, "a\r\rb"},
    EditCase{"breakBeforeLfOnCrPageDoesNotFuse", "a\nb", "\r", 1, 1, "\n", {{1, 1}, "\n"}, "a\n\nb"},
    EditCase{"singleBreakBetweenCrAndLf", "a\rb\nc", "\n", 2, 3, "\n", {{2, 3}, "\r\n"}, "a\r\r\n\nc"},
    EditCase{"deletionBetweenCrAndLf", "a\rb\nc", "\n", 2, 3, "", {{2, 4}, "\r"}, "a\r\rc"}),
    [](const auto &info) { return std::string(info.param.name); });

struct DifferenceCase
{
    const char *name;
    QByteArray before;
    QByteArray after;
    std::optional<SourceEdit> expected;
};

class SourceTextDifference : public testing::TestWithParam<DifferenceCase> {};

TEST_P(SourceTextDifference, IsTheSmallestMiddleOnCharacterBoundaries)
{
    const DifferenceCase &row = GetParam();
    SourceText source(row.before);
    const auto difference = source.differenceTo(row.after);
    EXPECT_EQ(difference, row.expected);
    if (difference) {
        source.apply(*difference);
        EXPECT_EQ(source.bytes(), row.after);
        EXPECT_EQ(source.table(), TextOffsets::Table::fromBytes(row.after));
    }
}

INSTANTIATE_TEST_SUITE_P(SourceText, SourceTextDifference, testing::Values(
    DifferenceCase{"equal", "same", "same", std::nullopt},
    DifferenceCase{"middleLetter", "abc", "aXc", SourceEdit{{1, 2}, "X"}},
    DifferenceCase{"insertion", "ab", "aXYb", SourceEdit{{1, 1}, "XY"}},
    // the two letters share their lead byte: the change takes the whole letter
    DifferenceCase{"sharedLeadByte", "a\xc3\xa9", "a\xc3\xa8", SourceEdit{{1, 3}, "\xc3\xa8"}},
    // an LF becoming CR LF: the whole break changes
    DifferenceCase{"breakGainsCr", "a\nb", "a\r\nb", SourceEdit{{1, 2}, "\r\n"}},
    DifferenceCase{"lfAfterCrRemoved", "a\r\nb", "a\rb", SourceEdit{{1, 3}, "\r"}}),
    [](const auto &info) { return std::string(info.param.name); });


// Edits far apart and close together, large and small, on a page of mixed letters and
// breaks, each checked against the same edit made on one plain array: the bytes, the
// single bytes and ranges read across the gap, the table, and an array read earlier,
// which must keep the bytes it had.
TEST(SourceText, EditsAnywhereKeepBytesAndTableInStepWithAPlainArray)
{
    const QByteArray unit = "ab\xc3\xa9 c\r\nd\xf0\x9f\x98\x80" "e\rf\n";
    const QStringList texts = {QString(), QStringLiteral("x"), QStringLiteral("\u00e9"), QStringLiteral("\n"),
                               QStringLiteral("\U0001F600y"), QStringLiteral("z\r\n")};
    QByteArray expected = unit.repeated(600);
    SourceText source(expected);
    QRandomGenerator random(66);
    for (int step = 0; step < 300; ++step) {
        const qsizetype length = source.table().utf16Length();
        const qsizetype from = random.bounded(int(length + 1));
        const qsizetype to = std::min(length, from + random.bounded(step % 7 == 0 ? 900 : 4));
        // every tenth edit is larger than the room the buffer keeps
        const QString text = step % 10 == 9 ? TextOffsets::editorText(unit).repeated(400)
                                            : texts[random.bounded(int(texts.size()))];
        const SourceEdit edit = source.editFor(from, to, text);
        const QByteArray held = step % 5 == 0 ? source.bytes() : QByteArray();
        const QByteArray heldCopy(held.constData(), held.size());
        source.apply(edit);
        expected.replace(edit.range.start, edit.range.size(), edit.bytes);
        EXPECT_EQ(held, heldCopy) << "step " << step;
        ASSERT_EQ(source.size(), expected.size()) << "step " << step;
        const qsizetype start = edit.range.start;
        const qsizetype probe = std::min<qsizetype>(start, expected.size() - 1);
        EXPECT_EQ(source.at(probe), expected[probe]) << "step " << step;
        const qsizetype before = std::max<qsizetype>(0, start - 5);
        EXPECT_EQ(source.mid({start - 5, start + 40}), expected.mid(before, start + 40 - before)) << "step " << step;
        if (step % 25 == 0) {
            ASSERT_EQ(source.bytes(), expected) << "step " << step;
            ASSERT_EQ(source.table(), TextOffsets::Table::fromBytes(expected)) << "step " << step;
        }
    }
    EXPECT_EQ(source.bytes(), expected);
    EXPECT_EQ(source.table(), TextOffsets::Table::fromBytes(expected));
}

} // namespace
} // namespace Tarvel
