#include "SourceEditor/TextOffsets.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <vector>

namespace Tarvel {
namespace {

std::vector<qsizetype> entries(const QByteArray &bytes)
{
    const auto table = TextOffsets::Table::fromBytes(bytes);
    std::vector<qsizetype> result;
    for (qsizetype k = 0; k <= table.byteCount(); ++k)
        result.push_back(table.utf16Offset(k));
    return result;
}

struct TableCase
{
    const char *name;
    QByteArray bytes;
    std::vector<qsizetype> expected;
};

class TableEntries : public testing::TestWithParam<TableCase> {};

TEST_P(TableEntries, EveryByteCarriesItsCharactersEditorOffset)
{
    EXPECT_EQ(entries(GetParam().bytes), GetParam().expected);
    // The editor text has exactly as many units as the table's end says.
    EXPECT_EQ(TextOffsets::editorText(GetParam().bytes).size(), GetParam().expected.back());
}

INSTANTIATE_TEST_SUITE_P(TextOffsets, TableEntries, testing::Values(
    TableCase{"empty", "", {0}},
    TableCase{"twoByteLetter", "a\xc3\xa9", {0, 1, 1, 2}},
    TableCase{"astralScalar", "\xf0\x9f\x98\x80", {0, 0, 0, 0, 2}},
    TableCase{"crlfIsOneBreak", "a\r\nb", {0, 1, 1, 2, 3}},
    TableCase{"mixedBreaks", "a\nb\r\nc\rd", {0, 1, 2, 3, 3, 4, 5, 6, 7}},
    TableCase{"invalidByteIsOneUnit", "a\xff" "b", {0, 1, 2, 3}},
    TableCase{"truncatedSequence", "\xe2\x82", {0, 1, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextOffsets, ByteOffsetRoundsIntoCharactersUpwardsAndClamps)
{
    const auto table = TextOffsets::Table::fromBytes("\xf0\x9f\x98\x80x\r\ny");
    EXPECT_EQ(table.byteOffset(-3), 0);
    EXPECT_EQ(table.byteOffset(0), 0);
    EXPECT_EQ(table.byteOffset(1), 4); // inside the surrogate pair
    EXPECT_EQ(table.byteOffset(2), 4);
    EXPECT_EQ(table.byteOffset(3), 5); // the break
    EXPECT_EQ(table.byteOffset(4), 7);
    EXPECT_EQ(table.byteOffset(99), 8);
    EXPECT_EQ(table.utf16Offset(-1), 0);
    EXPECT_EQ(table.utf16Offset(6), 3); // the LF of CR LF belongs to the break
    EXPECT_EQ(table.utf16Offset(99), 5);
}

TEST(TextOffsets, ByteRangeOfAReplacedLetter)
{
    const auto table = TextOffsets::Table::fromBytes("a\xc3\xa9 b");
    EXPECT_EQ(table.byteRange(1, 2), (ByteRange{1, 3}));
}

TEST(TextOffsets, EditorTextShowsEveryBreakAsOneLineFeed)
{
    EXPECT_EQ(TextOffsets::editorText("a\r\nb\rc\nd\xc3\xa9"), QStringLiteral("a\nb\nc\nd\u00e9"));
    EXPECT_EQ(TextOffsets::editorText("a\xff"), QStringLiteral("a\ufffd"));
}

TEST(TextOffsets, NormalizingLineEndings)
{
    EXPECT_EQ(TextOffsets::normalizingLineEndings(QStringLiteral("a\r\nb\rc\nd\u2029e"), QStringLiteral("\n")),
              QStringLiteral("a\nb\nc\nd\ne"));
    EXPECT_EQ(TextOffsets::normalizingLineEndings(QStringLiteral("a\nb"), QStringLiteral("\r\n")),
              QStringLiteral("a\r\nb"));
    EXPECT_EQ(TextOffsets::normalizingLineEndings(QStringLiteral("plain"), QStringLiteral("\r\n")),
              QStringLiteral("plain"));
}

TEST(TextOffsets, EditablePagesAreValidUtf8WithoutNul)
{
    EXPECT_TRUE(TextOffsets::isEditable("a\xc3\xa9\r\n"));
    EXPECT_FALSE(TextOffsets::isEditable(QByteArray("a\0b", 3)));
    EXPECT_FALSE(TextOffsets::isEditable("\xc0\xaf")); // overlong
    EXPECT_FALSE(TextOffsets::isEditable("\xed\xa0\x80")); // surrogate
    // Long ASCII stretches are read by the word: a fault at any place of a word, or
    // in the bytes after the last whole word, is still found.
    const struct
    {
        const char *name;
        QByteArray inserted;
        bool editable;
    } faults[] = {
        {"NUL", QByteArray(1, '\0'), false},
        {"lone continuation byte", "\x80", false},
        {"cut sequence", "\xc3", false},
        {"two-byte character", "\xc3\xa9", true},
        {"DEL", "\x7f", true},
    };
    for (const auto &fault : faults) {
        for (qsizetype at = 0; at <= 26; ++at) {
            QByteArray page(26, 'a');
            page.insert(at, fault.inserted);
            EXPECT_EQ(TextOffsets::isEditable(page), fault.editable) << fault.name << " at " << at;
        }
    }
}

// Patching the table after random replacements must agree with building it anew.
TEST(TextOffsets, PatchedTableMatchesRebuiltTable)
{
    QRandomGenerator random(35);
    const QByteArray pieces[] = {"a", "\xc3\xa9", "\xf0\x9f\x98\x80", "\n", "\r\n", "\r", "xyz"};
    const auto piece = [&] { return pieces[random.bounded(int(std::size(pieces)))]; };
    QByteArray bytes;
    for (int i = 0; i < 40; ++i)
        bytes += piece();
    auto table = TextOffsets::Table::fromBytes(bytes);
    for (int round = 0; round < 300; ++round) {
        // Ends on character boundaries, and no CR and LF fusing across them.
        const qsizetype from = table.byteOffset(random.bounded(int(table.utf16Length()) + 1));
        const qsizetype to = table.byteOffset(table.utf16Offset(from) + random.bounded(4));
        QByteArray replacement;
        for (int k = random.bounded(3); k > 0; --k)
            replacement += pieces[random.bounded(3)];
        table.replace({from, to}, replacement.size(), bytes.replace(from, to - from, replacement));
        ASSERT_EQ(table, TextOffsets::Table::fromBytes(bytes)) << "round " << round;
    }
}

// A page of many chunks: edits inside one, across several, at the ends and over the
// whole page agree with building the table anew, in both directions of lookup.
TEST(TextOffsets, PatchedTableOfALongPageMatchesRebuiltTable)
{
    QByteArray line("ab\xc3\xa9 \xf0\x9f\x98\x80 c\r\nd\re\n");
    QByteArray bytes;
    while (bytes.size() < 30000)
        bytes += line;
    const QByteArray big = QByteArray("x\xe2\x82\xac\n").repeated(3000);
    const struct
    {
        const char *name;
        qsizetype from; // editor offsets, mapped to bytes before the edit
        qsizetype to;
        QByteArray replacement;
    } edits[] = {
        {"letterInTheMiddle", 9000, 9000, "q"},
        {"deletionAcrossChunks", 2000, 14000, ""},
        {"largeInsertion", 5000, 5000, big},
        {"replacementAtTheStart", 0, 3, "\xc3\xa9"},
        {"appendAtTheEnd", 1 << 30, 1 << 30, "tail\r\n"},
        {"deleteTheLastCharacters", -1, 1 << 30, ""},
        {"everything", 0, 1 << 30, ""},
        {"intoTheEmptyPage", 0, 0, big},
    };
    auto table = TextOffsets::Table::fromBytes(bytes);
    for (const auto &edit : edits) {
        const qsizetype to = table.byteOffset(edit.to);
        const qsizetype from = edit.from < 0 ? table.byteOffset(table.utf16Length() - 5) : table.byteOffset(edit.from);
        table.replace({from, to}, edit.replacement.size(), bytes.replace(from, to - from, edit.replacement));
        const auto rebuilt = TextOffsets::Table::fromBytes(bytes);
        ASSERT_EQ(table, rebuilt) << edit.name;
        ASSERT_EQ(table.utf16Length(), rebuilt.utf16Length()) << edit.name;
        for (qsizetype u = -1; u <= rebuilt.utf16Length() + 1; u += 7)
            ASSERT_EQ(table.byteOffset(u), rebuilt.byteOffset(u)) << edit.name << " at " << u;
    }
}


// Entry k as the editor counts it, computed byte by byte from the editor text of the
// bytes before each character.
std::vector<qsizetype> countedEntries(const QByteArray &bytes)
{
    std::vector<qsizetype> result(size_t(bytes.size()) + 1);
    qsizetype unit = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length =
            bytes.mid(i, 2) == "\r\n" ? 2 : std::max<qsizetype>(TextOffsets::sequenceLength(bytes, i), 1);
        for (qsizetype k = 0; k < length; ++k)
            result[size_t(i + k)] = unit;
        unit += TextOffsets::editorText(bytes.mid(i, length)).size();
        i += length;
    }
    result.back() = unit;
    return result;
}

// Long stretches of plain ASCII among other characters: edits that bring a letter of
// two bytes, a CR LF or an astral scalar into such a stretch, and take them out
// again, give the entries and byte offsets the editor counts.
TEST(TextOffsets, PlainStretchesAndTheirEditsGiveCountedEntries)
{
    const QByteArray plain = QByteArray("plain ascii line\n").repeated(2000);
    const QByteArray bytes0 = plain + "\xc3\xa9\r\n" + plain + "\xf0\x9f\x98\x80" + plain;
    const struct
    {
        const char *name;
        qsizetype from; // byte offsets
        qsizetype to;
        QByteArray replacement;
    } edits[] = {
        {"letterIntoAPlainStretch", 20000, 20000, "\xc3\xa9"},
        {"letterTakenOutAgain", 20000, 20002, ""},
        {"crlfAtAChunksEnd", 16384, 16384, "\r\n"},
        {"astralAtTheStart", 0, 0, "\xf0\x9f\x98\x80"},
        {"plainOverTheMixedMiddle", 30000, 40000, "x"},
        {"plainStretchJoinsTheNext", 100, 50000, ""},
        {"everythingPlain", 0, 1 << 30, plain},
    };
    QByteArray bytes = bytes0;
    auto table = TextOffsets::Table::fromBytes(bytes);
    const auto check = [&](const char *name) {
        const std::vector<qsizetype> expected = countedEntries(bytes);
        ASSERT_EQ(table.utf16Length(), expected.back()) << name;
        for (qsizetype k = 0; k <= bytes.size(); ++k)
            ASSERT_EQ(table.utf16Offset(k), expected[size_t(k)]) << name << " at byte " << k;
        // The first byte whose character starts at or after each editor offset.
        qsizetype byte = 0;
        for (qsizetype u = 0; u <= expected.back(); ++u) {
            const auto startsCharacter = [&](qsizetype k) { return k == 0 || expected[size_t(k)] != expected[size_t(k - 1)]; };
            while (byte < bytes.size() && (expected[size_t(byte)] < u || !startsCharacter(byte)))
                ++byte;
            ASSERT_EQ(table.byteOffset(u), byte) << name << " at unit " << u;
        }
    };
    check("built");
    for (const auto &edit : edits) {
        const qsizetype to = std::min(edit.to, bytes.size());
        table.replace({edit.from, to}, edit.replacement.size(), bytes.replace(edit.from, to - edit.from, edit.replacement));
        check(edit.name);
    }
}

} // namespace
} // namespace Tarvel
