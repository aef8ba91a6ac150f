#include "Platform/StringSlices.h"


#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <algorithm>

using namespace Tarvel;

namespace {

// A buffer written slice by slice, as the render's arenas are: each slice reads its own
// units, shares the one allocation, and outlives the buffer's own string.
TEST(StringSlicesTest, SlicesShareTheirBufferAndOutliveIt)
{
    QList<QString> slices;
    {
        QString buffer(12, Qt::Uninitialized);
        qsizetype used = 0;
        for (const QString &text : {QStringLiteral("alpha"), QStringLiteral("be"), QStringLiteral("")}) {
            char16_t *const at = StringSlices::roomOf(buffer) + used;
            std::copy(StringSlices::unitsOf(text), StringSlices::unitsOf(text) + text.size(), at);
            at[text.size()] = u'\0';
            slices.append(StringSlices::slice(buffer, at, text.size()));
            used += text.size() + 1;
            // Writing the room after a slice leaves the slices as they were.
            EXPECT_EQ(slices.first(), QStringLiteral("alpha"));
        }
        for (const QString &slice : slices)
            EXPECT_TRUE(StringSlices::isSliceOf(slice, buffer));
        EXPECT_FALSE(StringSlices::isSliceOf(QStringLiteral("alpha"), buffer));
        EXPECT_FALSE(StringSlices::isSliceOf(QString(), QString()));
    }
    EXPECT_EQ(slices, (QList<QString>{QStringLiteral("alpha"), QStringLiteral("be"), QStringLiteral("")}));
    EXPECT_EQ(StringSlices::unitsOf(slices[1])[2], u'\0');
    // Changing a slice copies it: its neighbours keep their text.
    slices[0][0] = u'A';
    slices[1].append(QStringLiteral("ta"));
    EXPECT_EQ(slices, (QList<QString>{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("")}));
}

TEST(StringSlicesTest, TailSharesAStringsDataAndCopiesALiteral)
{
    const QString held = QString::fromLatin1("page text");
    const QString tail = StringSlices::tail(held, 5);
    EXPECT_EQ(tail, QStringLiteral("text"));
    EXPECT_TRUE(StringSlices::isSliceOf(tail, held));
    EXPECT_EQ(StringSlices::tail(held, 0), held);
    EXPECT_EQ(StringSlices::tail(held, held.size()), QString());

    const QString literal = QStringLiteral("literal");
    EXPECT_EQ(StringSlices::heldData(literal), nullptr);
    EXPECT_EQ(StringSlices::tail(literal, 3), QStringLiteral("eral"));
}

// Appending writes into the room where the text is its own, and never into data
// another string shares.
TEST(StringSlicesTest, AppendNeverWritesIntoSharedData)
{
    QString text;
    text.reserve(16);
    text += QStringLiteral("ab");
    const QChar *const room = text.constData();
    StringSlices::append(text, QStringLiteral("cd"));
    EXPECT_EQ(text, QStringLiteral("abcd"));
    EXPECT_EQ(text.constData(), room);
    EXPECT_EQ(StringSlices::unitsOf(text)[text.size()], u'\0');

    const QString shared = text;
    StringSlices::append(text, QStringLiteral("ef"));
    EXPECT_EQ(text, QStringLiteral("abcdef"));
    EXPECT_EQ(shared, QStringLiteral("abcd"));

    QString small = QStringLiteral("x");
    StringSlices::append(small, QString(40, u'y'));
    EXPECT_EQ(small, QStringLiteral("x") + QString(40, u'y'));
    StringSlices::append(small, QString());
    EXPECT_EQ(small.size(), 41);
}

} // namespace
