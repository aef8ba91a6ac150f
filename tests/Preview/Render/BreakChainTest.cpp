/*
 * Checks how BreakChain maps positions the Markdown parser reports after backslash line breaks to
 * bytes of the page. The parser goes on counting columns on the earlier line after such a break,
 * so its line and column no longer match the page. Each test builds a line table and a tree from
 * the same bytes and hands the first paragraph to BreakChain::build.
 */
#include "MarkdownCore/LineTable.h"
#include "Platform/MarkdownTree.h"
#include "Preview/Render/BreakChain.h"

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

struct Chained
{
    QByteArray bytes;
    LineTable lines;
    MarkdownTree tree;
    MarkdownNode paragraph;
};

MarkdownNode firstParagraph(const MarkdownTree &tree)
{
    // Walks in document order and goes into containers, so the paragraph inside a list item is
    // found too. Without a paragraph it gives a null node.
    for (MarkdownNode node = tree.root().firstChild(); node; node = node.nextInPreOrder(tree.root())) {
        if (node.type() == MarkdownNode::Type::Paragraph)
            return node;
    }
    return {};
}

} // namespace

TEST(BreakChain, BackslashLinesAreChainedAndMapToTheirBytes)
{
    const QByteArray bytes = "a\\\nb\nc";
    const LineTable lines = LineTable::build(bytes);
    const MarkdownTree tree = MarkdownTree::parse(bytes);
    const auto chain = BreakChain::build(firstParagraph(tree), lines, bytes);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->chained, QSet<qint64>{0});
    // Line and column count from 1. "a", the backslash and the line feed take columns 1 to 3, so
    // "b" is column 4 and byte 3.
    EXPECT_EQ(chain->offset(1, 4, lines), 3); // "b", reported on the first line
    EXPECT_EQ(chain->offset(2, 1, lines), 5); // "c", reported on the second line
}

TEST(BreakChain, ListItemTextKeepsItsBlockOffset)
{
    const QByteArray bytes = "- a\\\n  b";
    const LineTable lines = LineTable::build(bytes);
    const MarkdownTree tree = MarkdownTree::parse(bytes);
    const auto chain = BreakChain::build(firstParagraph(tree), lines, bytes);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->blockOffset, 2);
    // Column 6 counts "- a", the backslash and the line feed, but not the two spaces of indent on
    // the next line: 5 + 2 = 7.
    EXPECT_EQ(chain->offset(1, 6, lines), 7);
}

TEST(BreakChain, CrLfLineEndingCountsTwoBytes)
{
    const QByteArray bytes = "a\\\r\nb";
    const LineTable lines = LineTable::build(bytes);
    const MarkdownTree tree = MarkdownTree::parse(bytes);
    const auto chain = BreakChain::build(firstParagraph(tree), lines, bytes);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->offset(1, 5, lines), 4);
}

struct NoChainCase
{
    const char *name;
    QByteArray bytes;
};

void PrintTo(const NoChainCase &c, std::ostream *out)
{
    *out << c.name;
}

class BreakChainAbsent : public testing::TestWithParam<NoChainCase>
{
};

TEST_P(BreakChainAbsent, GivesNoChain)
{
    const QByteArray bytes = GetParam().bytes;
    const LineTable lines = LineTable::build(bytes);
    const MarkdownTree tree = MarkdownTree::parse(bytes);
    EXPECT_FALSE(BreakChain::build(firstParagraph(tree), lines, bytes));
}

// An even number of backslashes is escaped text and not a break, and a backslash with no line
// after it has nothing to join.
INSTANTIATE_TEST_SUITE_P(Cases, BreakChainAbsent,
                         testing::Values(NoChainCase{"EscapedBackslashes", "a\\\\\nb"},
                                         NoChainCase{"BackslashOnLastLine", "a\nb\\"},
                                         NoChainCase{"SingleLine", "a\\"}),
                         [](const auto &info) { return std::string(info.param.name); });
