#include "Preview/Editing/CodeEditing.h"

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// A fenced block inside a quote: "> ```\n> ab\n> cé\n> ```\n", code text at byte 8.
TextContainer quotedCode()
{
    TextContainer container({8, 18}, TextContainer::Kind::of(TextContainer::Kind::Tag::code), QStringLiteral("> "),
                            false);
    return container;
}

TEST(CodeEditingSourceByteCount, CountsLinePrefixesAndTheLineEnding)
{
    const QString run = QStringLiteral("ab\ncé\n");
    const TextContainer container = quotedCode();
    EXPECT_EQ(CodeEditing::sourceByteCount(0, run, container, 1), 8);
    EXPECT_EQ(CodeEditing::sourceByteCount(2, run, container, 1), 10);
    EXPECT_EQ(CodeEditing::sourceByteCount(3, run, container, 1), 13); // after "\n> "
    EXPECT_EQ(CodeEditing::sourceByteCount(5, run, container, 1), 16); // é is two bytes
    EXPECT_EQ(CodeEditing::sourceByteCount(3, run, container, 2), 14); // CR LF
}

TEST(CodeEditingSourceByteCount, PrefersPerLinePrefixes)
{
    TextContainer container = quotedCode();
    container.setCodePrefixes({0, 4, 1});
    const QString run = QStringLiteral("a\nb\nc");
    EXPECT_EQ(CodeEditing::sourceByteCount(2, run, container, 1), 8 + 1 + 1 + 4);
    EXPECT_EQ(CodeEditing::sourceByteCount(4, run, container, 1), 8 + 2 + 4 + 2 + 1);
}

TEST(CodeEditingSourceByteCount, NeverCountsHalfASurrogatePair)
{
    const QString run = QStringLiteral("😀x");
    const TextContainer container = quotedCode();
    EXPECT_EQ(CodeEditing::sourceByteCount(1, run, container, 1), 8);
    EXPECT_EQ(CodeEditing::sourceByteCount(2, run, container, 1), 12);
    EXPECT_EQ(CodeEditing::sourceByteCount(99, run, container, 1), 13);
}

} // namespace
