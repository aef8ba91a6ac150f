/*
 * Checks that the lengths of the common prefix and suffix of two sequences come out the same for
 * byte views, vectors of bytes, strings and string lists. The prefix is measured first and its
 * length is handed to the suffix call, which may count only what lies beyond it. A table of byte
 * pairs gives the expected lengths, and the byte view results then serve as the reference for the
 * other types.
 */
#include "Platform/CommonEnds.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace Tarvel;

namespace {

struct EndsCase
{
    QByteArray before;
    QByteArray after;
    qsizetype prefix;
    qsizetype suffix;
};

// Bytes are compared a block at a time: cases run across block bounds, and the suffix
// never overlaps the prefix.
TEST(CommonEndsTest, BytesListsAndTextsTrimTheSameEnds)
{
    // One full block of equal bytes puts the first difference exactly at a block bound.
    const QByteArray block(CommonEnds::byteBlock, 'a');
    // "aaa" against "aaaa" has prefix 3, which uses up the shorter side, so the suffix is 0
    // although the last bytes match.
    const std::vector<EndsCase> cases = {
        {"", "", 0, 0},
        {"same", "same", 4, 0},
        {"abc", "abXc", 2, 1},
        {"aaa", "aaaa", 3, 0},
        {"xab", "yab", 0, 2},
        {block + "1" + block, block + "22" + block, CommonEnds::byteBlock, CommonEnds::byteBlock},
        {block + block, block + "b" + block, CommonEnds::byteBlock, CommonEnds::byteBlock},
        {"b" + block + block, block + block, 0, 2 * CommonEnds::byteBlock},
    };
    for (const EndsCase &row : cases) {
        const qsizetype prefix = CommonEnds::prefix(QByteArrayView(row.before), QByteArrayView(row.after));
        const qsizetype suffix = CommonEnds::suffix(QByteArrayView(row.before), QByteArrayView(row.after), prefix);
        EXPECT_EQ(prefix, row.prefix) << row.before.left(8).constData() << " / " << row.after.left(8).constData();
        EXPECT_EQ(suffix, row.suffix) << row.before.left(8).constData() << " / " << row.after.left(8).constData();
        // The same ends as lists of their bytes and as texts.
        const std::vector<char> a(row.before.begin(), row.before.end()), b(row.after.begin(), row.after.end());
        EXPECT_EQ(CommonEnds::prefix(a, b), prefix);
        EXPECT_EQ(CommonEnds::suffix(a, b, prefix), suffix);
        // Latin-1 turns each byte into one UTF-16 unit, so lengths stay comparable.
        const QString textA = QString::fromLatin1(row.before), textB = QString::fromLatin1(row.after);
        EXPECT_EQ(CommonEnds::prefix(textA, textB), prefix);
        EXPECT_EQ(CommonEnds::suffix(textA, textB, prefix), suffix);
    }
}

TEST(CommonEndsTest, ASuffixLeavesTheKeptPartAlone)
{
    const QStringList before{QStringLiteral("a"), QStringLiteral("b")};
    const QStringList after{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(CommonEnds::prefix(before, after), 2);
    // A prefix of 2 takes all of the first list; with 0 kept, the same lists share their last two
    // entries.
    EXPECT_EQ(CommonEnds::suffix(before, after, 2), 0);
    EXPECT_EQ(CommonEnds::suffix(before, after, 0), 2);
}

} // namespace
