/*
 * Pins down when a PageOperation counts as empty and how two of them compare: by value, with list
 * order included and missing bytes told apart from empty ones.
 */
#include "FileOps/PageOperation.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

TEST(PageOperation, OnlyFoldersToRemove_IsEmpty)
{
    PageOperation operation{QStringLiteral("Rename"), {}, {}, {}, {}, {QStringLiteral("assets/x")}, {}};
    EXPECT_TRUE(operation.isEmpty());
    // The entry for assets/x is still there, so it is the trash entry alone that turns the answer.
    operation.trash.append(QStringLiteral("a.md"));
    EXPECT_FALSE(operation.isEmpty());
}

TEST(PageOperation, SameEntriesInAnotherOrder_AreNotEqual)
{
    PageOperation first{QStringLiteral("Trash"), {}, {}, {}, {QStringLiteral("a.md"), QStringLiteral("b.md")}, {}, {}};
    PageOperation second = first;
    EXPECT_EQ(first, second);
    second.trash = {QStringLiteral("b.md"), QStringLiteral("a.md")};
    EXPECT_NE(first, second);
}

TEST(PageOperation, AbsentAndEmptyBytes_Differ)
{
    // std::nullopt means no bytes at all, QByteArray() means zero bytes.
    const PageOperation::Write absent{QStringLiteral("a.md"), std::nullopt, QByteArray("x")};
    const PageOperation::Write empty{QStringLiteral("a.md"), QByteArray(), QByteArray("x")};
    EXPECT_NE(absent, empty);
}

} // namespace
} // namespace Tarvel
