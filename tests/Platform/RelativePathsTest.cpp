#include "Platform/RelativePaths.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

TEST(RelativePaths, JoinedPutsOneSlashBetweenAndLeavesOutEmptyParts)
{
    const struct
    {
        const char *folder;
        const char *name;
        const char *expected;
    } rows[] = {
        {"/docs", "guide/a.md", "/docs/guide/a.md"},
        {"/docs/", "a.md", "/docs/a.md"},
        {"guide", "a.md", "guide/a.md"},
        // The documentation root as a relative path is empty: its pages stay relative.
        {"", "a.md", "a.md"},
        // No relative part: the folder itself, without a trailing slash added.
        {"/docs", "", "/docs"},
        {"", "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.folder) + " + " + row.name);
        EXPECT_EQ(RelativePaths::joined(QString::fromUtf8(row.folder), QString::fromUtf8(row.name)),
                  QString::fromUtf8(row.expected));
    }
}

TEST(RelativePaths, ParentAndLastComponent)
{
    EXPECT_EQ(RelativePaths::parentPath(QStringLiteral("guide/setup/a.md")), QStringLiteral("guide/setup"));
    EXPECT_EQ(RelativePaths::parentPath(QStringLiteral("a.md")), QString());
    EXPECT_EQ(RelativePaths::lastComponent(QStringLiteral("guide/setup/a.md")), QStringLiteral("a.md"));
    EXPECT_EQ(RelativePaths::lastComponent(QStringLiteral("a.md")), QStringLiteral("a.md"));
}

} // namespace
} // namespace Tarvel
