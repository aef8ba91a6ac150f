#include "MarkdownCore/BytePairs.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace Tarvel;

TEST(BytePairs, HoldsAPairOnlyWhereItsTwoBytesMeet)
{
    const struct
    {
        QByteArrayView bytes;
        bool holds;
    } cases[] = {
        {{}, false},
        {"]", false},
        {":]", false},
        {"]:", true},
        {"text]", false},            // the first byte last, nothing after it
        {"] : ]", false},
        {"]]]:", true},               // after runs of the first byte
        {"a]b]c]:", true},
        {"[x]: /url", true},
        {QByteArrayView("]\0:", 3), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(holdsPair(c.bytes, ']', ':'), c.holds) << c.bytes.toByteArray().constData();
    // A view that stops between the two bytes does not hold them.
    const QByteArray page("see [x]: here");
    EXPECT_FALSE(holdsPair(QByteArrayView(page).first(page.indexOf(':')), ']', ':'));
    EXPECT_TRUE(holdsPair(QByteArrayView(page).first(page.indexOf(':') + 1), ']', ':'));
}
