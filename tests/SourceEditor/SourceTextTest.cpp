#include "SourceEditor/SourceText.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace Tarvel
