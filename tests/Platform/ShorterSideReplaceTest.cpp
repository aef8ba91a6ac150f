#include "Platform/ShorterSideReplace.h"
#include "Platform/StringSlices.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tarvel;

namespace {

struct Edit
{
    qsizetype start;
    qsizetype end;
    const char *replacement;
};

// Edits before, at and after the middle that grow, shrink or keep the text's size, at
// its first and last unit, one after another on the same array (its room at the
// front taken and given back): each gives what the plain replacement gives.
const std::vector<Edit> edits = {
    {2, 2, "x"},   {3, 3, "yz"},  {0, 0, "#"},       {4, 7, ""},  {1, 5, "ab"},   {0, 2, ""},
    {5, 5, "long insertion here"}, {6, 24, "w"},     {2, 3, "Q"}, {40, 44, "12"}, {60, 60, "tail"},
    {0, 1, ""},    {3, 3, "\r\n"}, {1, 1, "\xc3\xa9"}, {7, 8, "xyz"},
};

template<class Text>
Text sharedReplacement()
{
    if constexpr (std::is_same_v<Text, QString>)
        return QStringLiteral("shared");
    else
        return QByteArray("shared");
}

template<class Text>
void checkEdits(const Text &start)
{
    Text text = start;
    Text plain = start;
    text.detach();
    for (size_t i = 0; i < edits.size(); ++i) {
        const Edit &edit = edits[i];
        Text replacement;
        if constexpr (std::is_same_v<Text, QString>)
            replacement = QString::fromUtf8(edit.replacement);
        else
            replacement = QByteArray(edit.replacement);
        replaceMovingShorterSide(text, edit.start, edit.end, replacement);
        plain.replace(edit.start, edit.end - edit.start, replacement);
        ASSERT_EQ(text, plain) << "edit " << i;
        using Unit = std::remove_cvref_t<decltype(text.constData()[0])>;
        ASSERT_TRUE(text.constData()[text.size()] == Unit()) << "edit " << i << ": no terminator";
    }
    // A copy shares the data: the replacement copies it and leaves the copy as it was.
    const Text copy = text;
    replaceMovingShorterSide(text, 1, 2, sharedReplacement<Text>());
    EXPECT_EQ(copy, plain);
}

} // namespace

TEST(ShorterSideReplace, GivesThePlainReplacementForEachEdit)
{
    QByteArray bytes;
    for (int line = 0; line < 6; ++line)
        bytes += "line " + QByteArray::number(line) + " of the text\n";
    checkEdits(bytes);
    checkEdits(QString::fromUtf8(bytes));
}

// A string with room at its front (units removed there, or a replacement that moved
// its head) takes appends into the room after its units only: its capacity counts both.
TEST(ShorterSideReplace, AppendsGoIntoTheRoomAfterTheUnits)
{
    QString text(32, QLatin1Char('a'));
    text.remove(0, 12); // room at the front, none after
    ASSERT_GE(text.capacity() - text.size(), 12);
    StringSlices::append(text, QString(12, QLatin1Char('b')));
    EXPECT_EQ(text, QString(20, QLatin1Char('a')) + QString(12, QLatin1Char('b')));
    EXPECT_GE(text.data_ptr().freeSpaceAtEnd(), 0);
    replaceMovingShorterSide(text, 1, 1, QStringLiteral("cc"));
    StringSlices::append(text, QStringLiteral("d"));
    EXPECT_EQ(text, QStringLiteral("a") + QStringLiteral("cc") + QString(19, QLatin1Char('a')) + QString(12, QLatin1Char('b'))
                  + QStringLiteral("d"));
    EXPECT_GE(text.data_ptr().freeSpaceAtEnd(), 0);
}

// The first edit of a text that shares its data copies it once, with room on the side
// the edit moves: the edits after it on that side go into the room, in the same
// allocation, and a copy taken before keeps the old text.
TEST(ShorterSideReplace, AFirstEditOfSharedTextLeavesRoomForTheNext)
{
    struct Side
    {
        const char *name;
        qsizetype at; // where the edits fall, from the start
        const char *replacement;
        qsizetype removed;
    };
    const Side sides[] = {
        {"growing near the front", 40, "xy", 0},
        {"growing near the back", 90000, "xy", 0},
        {"shrinking near the front", 40, "", 3},
        {"shrinking near the back", 90000, "", 3},
    };
    QByteArray start;
    for (int line = 0; line < 5000; ++line)
        start += "line " + QByteArray::number(line) + " of the text\n";
    const auto check = [&](auto original, const Side &side) {
        using Text = decltype(original);
        Text replacement;
        if constexpr (std::is_same_v<Text, QString>)
            replacement = QString::fromUtf8(side.replacement);
        else
            replacement = QByteArray(side.replacement);
        Text text = original;
        Text plain = original;
        plain.detach();
        const void *allocation = nullptr;
        for (int edit = 0; edit < 4; ++edit) {
            SCOPED_TRACE(testing::Message() << side.name << " edit " << edit);
            const qsizetype at = side.at + edit * 5;
            replaceMovingShorterSide(text, at, at + side.removed, replacement);
            plain.replace(at, side.removed, replacement);
            ASSERT_EQ(text, plain);
            if (edit == 0)
                allocation = text.data_ptr().d_ptr();
            else
                EXPECT_EQ(text.data_ptr().d_ptr(), allocation) << "moved to a new allocation";
        }
        EXPECT_NE(text.data_ptr().d_ptr(), original.data_ptr().d_ptr());
        EXPECT_EQ(original.size(), start.size());
    };
    for (const Side &side : sides) {
        check(QByteArray(start), side);
        check(QString::fromUtf8(start), side);
    }
}
