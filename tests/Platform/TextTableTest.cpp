#include "Platform/TextTable.h"

#include <gtest/gtest.h>

using namespace Tarvel;

// The table moves its texts from its list to its hash table as it grows past a few.
TEST(TextTable, FindsEveryTextAsItGrows)
{
    TextTable<int> table;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(table.find(QString::number(i)), nullptr) << i;
        EXPECT_EQ(table.insert(QString::number(i), i), i);
        for (int j = 0; j <= i; ++j) {
            const int *found = table.find(QString::number(j));
            ASSERT_NE(found, nullptr) << j << " after " << i;
            EXPECT_EQ(*found, j);
        }
    }
}
