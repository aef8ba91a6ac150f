/*
 * These tests parse short Markdown pages and check the resulting tree: node types, texts,
 * destinations and source positions, as well as link definitions lent to a parse from outside.
 * Nodes are handles into their tree, so a test keeps the tree in a variable while it walks the
 * nodes, mostly in pre-order from the root. Expected positions are counted by hand, with lines and
 * columns from 1 and an exclusive end. Larger generated pages check running time, deep nesting and
 * memory reuse, often by comparing two parses with each other rather than with fixed values.
 */
#include "Platform/MarkdownReferences.h"
#include "Platform/MarkdownTree.h"
#include "TimeLimits.h"

#include <QElapsedTimer>

#include <vector>

#include <gtest/gtest.h>

using namespace Tarvel;
using Type = MarkdownNode::Type;

namespace {

// Searches in pre-order below the root, so an outer node is found before the nodes inside it, and
// the root itself is never returned. Without a match the result is a null node, which converts to
// false; tests use that to check that a type is absent.
MarkdownNode firstOfType(const MarkdownTree &tree, Type type)
{
    const MarkdownNode root = tree.root();
    // Passing the root as the limit makes the walk end with a null node once everything below it
    // has been visited.
    for (MarkdownNode node = root.firstChild(); node; node = node.nextInPreOrder(root)) {
        if (node.type() == type)
            return node;
    }
    return {};
}

// Start line and column, then end line and column, the end being exclusive: "hello" on the first
// line is range(1, 1, 1, 6).
MarkdownNode::SourceRange range(int l1, int c1, int l2, int c2)
{
    return {{l1, c1}, {l2, c2}};
}

} // namespace

// A hint to the processor: it changes nothing and takes any node, null ones too.
TEST(MarkdownTree, PrefetchContentTakesAnyNode)
{
    const MarkdownTree tree = MarkdownTree::parse("- a *b* `c`\n\n      code\n");
    MarkdownNode().prefetchContent();
    for (MarkdownNode node = tree.root(); node; node = node.nextInPreOrder(tree.root()))
        node.prefetchContent();
    tree.root().prefetchContent();
    EXPECT_EQ(tree.root().firstChild().type(), MarkdownNode::Type::List);
}

TEST(MarkdownTree, ParagraphEndColumnIsExclusive)
{
    const auto tree = MarkdownTree::parse("hello\n");
    const MarkdownNode paragraph = tree.root().firstChild();
    ASSERT_EQ(paragraph.type(), Type::Paragraph);
    EXPECT_EQ(paragraph.sourceRange(), range(1, 1, 1, 6));
}

TEST(MarkdownTree, InlineCodeRangeExcludesBackticks)
{
    const auto tree = MarkdownTree::parse("a `code` b\n");
    const MarkdownNode code = firstOfType(tree, Type::Code);
    ASSERT_TRUE(code);
    EXPECT_EQ(code.literal(), "code");
    ASSERT_TRUE(code.sourceRange());
    // In "a `code` b" the opening backtick is column 3, so the text fills columns 4 to 7 and its
    // exclusive end is 8.
    EXPECT_EQ(code.sourceRange()->start.column, 4);
    EXPECT_EQ(code.sourceRange()->end.column, 8);
}

TEST(MarkdownTree, CodeTextDropsCarriageReturns)
{
    const auto tree = MarkdownTree::parse("```\r\na\r\nb\r\n```\r\n");
    const MarkdownNode code = firstOfType(tree, Type::CodeBlock);
    ASSERT_TRUE(code);
    EXPECT_EQ(code.literal(), "a\nb\n");
    EXPECT_TRUE(code.isFencedCode());
}

TEST(MarkdownTree, TaskItemsInsideBlockQuotesCarryCheckboxes)
{
    const auto tree = MarkdownTree::parse("> - [x] done\n> - [ ] open\n> - plain\n");
    const MarkdownNode list = firstOfType(tree, Type::List);
    ASSERT_TRUE(list);
    const QList<MarkdownNode> items = list.children();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].checkbox(), MarkdownNode::Checkbox::Checked);
    EXPECT_EQ(items[1].checkbox(), MarkdownNode::Checkbox::Unchecked);
    EXPECT_EQ(items[2].checkbox(), MarkdownNode::Checkbox::None);
    // As for top-level task items, the paragraph starts after the marker.
    const MarkdownNode paragraph = items[0].firstChild();
    // Counted in the whole line, quote marker included: in "> - [x] done" the brackets fill
    // columns 5 to 7 and "done" starts at 9.
    EXPECT_EQ(paragraph.sourceRange()->start, (MarkdownNode::Position{1, 9}));
    EXPECT_EQ(paragraph.firstChild().literal(), "done");
}

TEST(MarkdownTree, TopLevelTaskParagraphStartsAfterMarker)
{
    const auto tree = MarkdownTree::parse("- [x] done\n");
    const MarkdownNode item = tree.root().firstChild().firstChild();
    EXPECT_EQ(item.checkbox(), MarkdownNode::Checkbox::Checked);
    // The same count without the quote's two columns: the brackets fill 3 to 5, a space follows,
    // and the text starts at 7.
    EXPECT_EQ(item.firstChild().sourceRange()->start, (MarkdownNode::Position{1, 7}));
    EXPECT_EQ(item.firstChild().firstChild().literal(), "done");
}

TEST(MarkdownTree, TablesReportHeaderRowAndAlignments)
{
    const auto tree = MarkdownTree::parse("| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |\n");
    const MarkdownNode table = tree.root().firstChild();
    ASSERT_EQ(table.type(), Type::Table);
    using A = MarkdownNode::Alignment;
    EXPECT_EQ(table.tableAlignments(), (QList<A>{A::Left, A::Center, A::Right}));
    const MarkdownNode head = table.firstChild();
    EXPECT_EQ(head.type(), Type::TableRow);
    EXPECT_TRUE(head.isTableHeaderRow());
    // The row of dashes and colons yields alignments but no node, so the header's next sibling is
    // the first body row.
    EXPECT_FALSE(head.next().isTableHeaderRow());
    EXPECT_EQ(head.firstChild().type(), Type::TableCell);
}

TEST(MarkdownTree, SmartPunctuationIsAnOption)
{
    const auto plain = MarkdownTree::parse("\"q\"\n");
    const auto smart = MarkdownTree::parse("\"q\"\n", {.smartPunctuation = true});
    EXPECT_EQ(firstOfType(plain, Type::Text).literal(), "\"q\"");
    // The bytes are the UTF-8 form of the curly opening and closing quotes. The escape before "q"
    // ends there because q is not a hexadecimal digit.
    EXPECT_EQ(firstOfType(smart, Type::Text).literal(), "\xE2\x80\x9Cq\xE2\x80\x9D");
}

TEST(MarkdownTree, ListEndsAfterTrailingBlankLineWithColumnZero)
{
    // The library ends a list that precedes a blank line on that blank line, with
    // an inclusive end column of 0 (exclusive 1).
    const auto tree = MarkdownTree::parse("- a\n- b\n\npara\n");
    const MarkdownNode list = tree.root().firstChild();
    ASSERT_EQ(list.type(), Type::List);
    ASSERT_TRUE(list.sourceRange());
    EXPECT_EQ(list.sourceRange()->start, (MarkdownNode::Position{1, 1}));
    EXPECT_EQ(list.sourceRange()->end, (MarkdownNode::Position{3, 1}));
}

TEST(MarkdownTree, LinksAndImagesCarryDestinations)
{
    const auto tree = MarkdownTree::parse("[t](a%20b.md \"T\") ![i](img.png)\n");
    const MarkdownNode link = firstOfType(tree, Type::Link);
    const MarkdownNode image = firstOfType(tree, Type::Image);
    // The destination is given as written: "%20" is not decoded to a space.
    EXPECT_EQ(link.url(), "a%20b.md");
    EXPECT_EQ(link.title(), "T");
    EXPECT_EQ(image.url(), "img.png");
}

// The view of a destination reads as the copy does: an empty destination is empty,
// not null, and other nodes have none.
TEST(MarkdownTree, DestinationViewsMatchTheirCopies)
{
    const auto tree = MarkdownTree::parse("[t](a%20b.md) ![i](img.png) [e]() <http://x.y> `c`\n");
    int links = 0;
    for (MarkdownNode node = tree.root().firstChild(); node; node = node.nextInPreOrder(tree.root())) {
        const QByteArray copy = node.url();
        const QByteArrayView view = node.urlView();
        EXPECT_EQ(view, QByteArrayView(copy));
        // Comparing the bytes can't tell null from empty, so this is checked separately. The link
        // "[e]()" is the case that needs it: its destination is empty yet must not be null, while
        // the code span has none at all.
        EXPECT_EQ(view.isNull(), copy.isNull()) << int(node.type());
        if (node.type() == Type::Link || node.type() == Type::Image) {
            ++links;
            EXPECT_FALSE(view.isNull());
        }
    }
    // Two inline links, one image and the address in angle brackets.
    EXPECT_EQ(links, 4);
}

TEST(MarkdownTree, DeepNestingParsesAndWalksWithoutRecursion)
{
    // Each ">" opens a quote inside the previous one, giving 100,000 levels. Code that called
    // itself once per level would risk exhausting the stack, in the parse, in the walk or when the
    // tree is destroyed.
    const QByteArray quotes = QByteArray(100'000, '>') + " x\n";
    const auto tree = MarkdownTree::parse(quotes);
    const MarkdownNode root = tree.root();
    int depth = 0;
    for (MarkdownNode node = root.firstChild(); node; node = node.nextInPreOrder(root)) {
        if (node.type() == Type::BlockQuote)
            ++depth;
    }
    EXPECT_EQ(depth, 100'000);
}

TEST(MarkdownTree, InlineCodeRangeWithDelimitersCoversBacktickRuns)
{
    // "a ``x`y`` b": the library's range is the three bytes between the runs.
    const auto tree = MarkdownTree::parse("a ``x`y`` b\n");
    const MarkdownNode code = firstOfType(tree, Type::Code);
    ASSERT_TRUE(code);
    EXPECT_EQ(code.sourceRange(), range(1, 5, 1, 8));
    EXPECT_EQ(code.codeDelimiterLength(), 2);
    // The runs are two backticks long, so the range grows by two on either side: columns 5 to 8
    // become 3 to 10. The single backtick inside is text, as its run is shorter than the
    // delimiters.
    EXPECT_EQ(code.sourceRangeWithDelimiters(), range(1, 3, 1, 10));
}

TEST(MarkdownTree, InlineCodeWithPaddingSpacesWidensOverThem)
{
    const auto tree = MarkdownTree::parse("` x `\n");
    const MarkdownNode code = firstOfType(tree, Type::Code);
    ASSERT_TRUE(code);
    EXPECT_EQ(code.literal(), "x");
    // One space is stripped from each end of the text, so widening by the delimiter length alone
    // would stop short of the backticks. The span fills columns 1 to 5, hence the end at 6.
    EXPECT_EQ(code.sourceRangeWithDelimiters(), range(1, 1, 1, 6));
}

TEST(MarkdownTree, InlineCodeInsideListItemWidens)
{
    const auto tree = MarkdownTree::parse("- [ ] task `c`\n");
    const MarkdownNode code = firstOfType(tree, Type::Code);
    ASSERT_TRUE(code);
    // The marker "- [ ] " takes six columns and "task " five, which puts the opening backtick at
    // 12 and the exclusive end at 15.
    EXPECT_EQ(code.sourceRangeWithDelimiters(), range(1, 12, 1, 15));
}

// A page holding one code span, with the range expected for it once its backticks are included.
struct NestedCodeCase
{
    const char *name;
    QByteArray page;
    MarkdownNode::SourceRange withDelimiters;
};

// Code on a later line of a list item or quote, and code crossing lines there: the
// delimiters are found and the end (exclusive) counts its columns like the text
// after it.
TEST(MarkdownTree, InlineCodeOnLaterLinesOfNestedTextWidens)
{
    // In the task item the span really starts at column 3 of its line, but later lines there are
    // reported four columns too far, the width of "[ ] ", so 3 to 6 becomes 7 to 10. The plain
    // list item and the quote have no such shift: their second lines put the closing backtick at
    // column 4, so the end is 5.
    const NestedCodeCase cases[] = {
        {"task item, later line", "* [ ] a\n  `b`.\n", range(2, 7, 2, 10)},
        {"list item, across lines", "- `a\n  b` c\n", range(1, 3, 2, 5)},
        {"quote, across lines", "> a `b\n> c` d\n", range(1, 5, 2, 5)},
    };
    for (const NestedCodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto tree = MarkdownTree::parse(c.page, MarkdownTree::Options{.exactInlinePositions = true});
        const MarkdownNode code = firstOfType(tree, Type::Code);
        ASSERT_TRUE(code);
        EXPECT_EQ(code.codeDelimiterLength(), 1);
        EXPECT_EQ(code.sourceRangeWithDelimiters(), c.withDelimiters);
    }
}

TEST(MarkdownTree, OtherNodesKeepTheirRangeWithDelimiters)
{
    const auto tree = MarkdownTree::parse("plain text\n");
    const MarkdownNode text = firstOfType(tree, Type::Text);
    ASSERT_TRUE(text);
    // A delimiter length of 0 marks a node that is not inline code, and the widened range is then
    // the plain one.
    EXPECT_EQ(text.codeDelimiterLength(), 0);
    EXPECT_EQ(text.sourceRangeWithDelimiters(), text.sourceRange());
}

TEST(MarkdownTree, AutolinkExtensionCanBeLeftOff)
{
    // With the extension the address becomes a link whose position is missing.
    const QByteArray page = "see https://example.org/a now\n";
    const auto withExtension = MarkdownTree::parse(page);
    const MarkdownNode link = firstOfType(withExtension, Type::Link);
    ASSERT_TRUE(link);
    // Code that maps nodes back to the source has to cope with a link that has no range.
    EXPECT_FALSE(link.sourceRange());

    const auto without = MarkdownTree::parse(page, MarkdownTree::Options{.autolinkExtension = false});
    EXPECT_FALSE(firstOfType(without, Type::Link));
    const MarkdownNode text = firstOfType(without, Type::Text);
    ASSERT_TRUE(text);
    EXPECT_EQ(text.literal(), "see https://example.org/a now");
    // The text is 29 characters long and stays one node, so its exclusive end is column 30.
    EXPECT_EQ(text.sourceRange(), range(1, 1, 1, 30));
}

// The autolink extension is quadratic in the ")" and "@" of one blank-free run; such
// pages parse without it in linear time, other pages keep their autolinks.
TEST(MarkdownTree, AutolinkExtensionIsLeftOffWhereItsWorkWouldExplode)
{
    struct Case
    {
        const char *name;
        QByteArray page;
    };
    // Both pages are one unbroken run: 200,000 closing parentheses after an address, and 100,000
    // "@" signs. Work that grows with the square of these counts would far exceed the time allowed
    // below.
    const Case cases[] = {
        {"closingParentheses", "http://a.b/" + QByteArray(200000, ')') + "\n"},
        {"atSigns", QByteArray("a@").repeated(100000) + "\n"},
    };
    for (const Case &c : cases) {
        QElapsedTimer timer;
        timer.start();
        const MarkdownTree tree = MarkdownTree::parse(c.page);
        EXPECT_LT(timer.elapsed(), Testing::timeLimit(2000)) << c.name;
        // The first page begins with something that would normally become a link, so finding none
        // shows that the extension was really left off.
        EXPECT_FALSE(firstOfType(tree, Type::Link)) << c.name;
    }
    // A run of 50 parentheses is still ordinary, so the address is linked. Its last ")" has no
    // partner inside the address and stays outside the link.
    const QByteArray ordinary = "see http://a.b/(x)) and " + QByteArray(50, ')') + " x@y.org\n";
    const MarkdownTree tree = MarkdownTree::parse(ordinary);
    const MarkdownNode link = firstOfType(tree, Type::Link);
    ASSERT_TRUE(link);
    EXPECT_EQ(link.url(), "http://a.b/(x)");
}

// Long pages whose ")" and "@" lie in many short runs keep their autolinks, whether
// or not there are enough of them to need a look at every run.
TEST(MarkdownTree, AutolinkExtensionStaysOnForLongPagesOfShortRuns)
{
    struct Case
    {
        const char *name;
        QByteArray page;
    };
    // The first page has just three of the costly characters, all in its last words. The second
    // has 40,000 more, but a blank follows each of them, so no run holds more than a few. Judging
    // by the total count alone would wrongly turn off autolinks for the second page.
    const Case cases[] = {
        {"fewCostlyBytes", QByteArray("plain words here ").repeated(4000) + "see http://a.b/(x)) x@y.org\n"},
        {"manyCostlyBytes", QByteArray("a) b@ ").repeated(20000) + "see http://a.b/(x)) x@y.org\n"},
    };
    for (const Case &c : cases) {
        const MarkdownTree tree = MarkdownTree::parse(c.page);
        const MarkdownNode link = firstOfType(tree, Type::Link);
        ASSERT_TRUE(link) << c.name;
        EXPECT_EQ(link.url(), "http://a.b/(x)") << c.name;
    }
}

TEST(MarkdownTree, TaskItemContinuationColumnsAreShiftedByTheExtension)
{
    // "  more" starts at column 3, but the library reports column 7.
    const auto tree = MarkdownTree::parse("- [ ] task\n  more\n");
    const MarkdownNode item = firstOfType(tree, Type::Item);
    ASSERT_TRUE(item);
    // Tells callers that columns on later lines of this item are too high by the width of "[ ] ":
    // the true column 3 is reported as 7. Code that goes from a position to the source has to take
    // those four columns off.
    EXPECT_TRUE(item.checkboxShiftsContinuationColumns());
    const MarkdownNode paragraph = item.firstChild();
    // A line break node lies between the two texts, so the second line's text is the last child
    // rather than the second.
    const MarkdownNode more = paragraph.lastChild();
    ASSERT_EQ(more.literal(), "more");
    EXPECT_EQ(more.sourceRange()->start, (MarkdownNode::Position{2, 7}));

    // Items inside quotes get their checkbox from this layer and true columns.
    const auto quoted = MarkdownTree::parse("> - [ ] task\n>   more\n");
    const MarkdownNode quotedItem = firstOfType(quoted, Type::Item);
    ASSERT_TRUE(quotedItem);
    EXPECT_EQ(quotedItem.checkbox(), MarkdownNode::Checkbox::Unchecked);
    EXPECT_FALSE(quotedItem.checkboxShiftsContinuationColumns());
    // In ">   more" the word does start at column 5, so subtracting the marker's width here would
    // give a wrong place.
    EXPECT_EQ(quotedItem.firstChild().lastChild().sourceRange()->start, (MarkdownNode::Position{2, 5}));

    EXPECT_FALSE(firstOfType(MarkdownTree::parse("- plain\n"), Type::Item).checkboxShiftsContinuationColumns());
}

TEST(MarkdownTree, ExactInlinePositionsFollowCodeSpansOverLines)
{
    const QByteArray page = "a `b\nc` d\n";
    auto textAfterCode = [](const MarkdownTree &tree) {
        return firstOfType(tree, Type::Code).next().sourceRange()->start;
    };
    EXPECT_EQ(textAfterCode(MarkdownTree::parse(page)), (MarkdownNode::Position{1, 8}));
    EXPECT_EQ(textAfterCode(MarkdownTree::parse(page, {.exactInlinePositions = true})),
              (MarkdownNode::Position{2, 3}));
}

TEST(MarkdownTree, LinkOverLinesStartsOnItsOpenersLine)
{
    const auto tree = MarkdownTree::parse("a [link\ntext](x.md) b\n");
    const MarkdownNode link = firstOfType(tree, Type::Link);
    ASSERT_TRUE(link);
    EXPECT_EQ(link.sourceRange()->start, (MarkdownNode::Position{2, 3})); // as the library reports it
    // The reported start pairs the line of the closing bracket with the column of the opening one.
    // The widened range gives the line on which "[" really stands.
    EXPECT_EQ(link.sourceRangeWithDelimiters()->start, (MarkdownNode::Position{1, 3}));
}

namespace {

// Every link and image of a tree with its destination and title, in tree order,
// with the tree's block structure.
std::string linksAndBlocks(const MarkdownTree &tree)
{
    // Blocks are written as the number of their type, links and images with destination and title.
    // Positions and plain text are left out, so two trees compare equal when their blocks and
    // resolved links agree.
    std::string out;
    const MarkdownNode root = tree.root();
    for (MarkdownNode node = root.firstChild(); node; node = node.nextInPreOrder(root)) {
        if (node.type() == Type::Link || node.type() == Type::Image)
            out += (node.type() == Type::Link ? "link " : "image ") + node.url().toStdString() + " \""
                + node.title().toStdString() + "\"; ";
        else if (node.isBlock())
            out += std::to_string(int(node.type())) + " ";
    }
    return out;
}

// A text and the definitions it refers to, kept apart so that they can be either joined into one
// page or lent.
struct LentCase
{
    const char *name;
    const char *text;
    const char *definitions;
};

// Labels match after case folding, with runs of blanks and line breaks counted as one space: "[FOO
// Bar]" finds "[Foo\n  bar]". Folding can change the length, as when "ß" becomes "ss". Among equal
// labels the first definition wins, and one in the text itself comes before a lent one.
const LentCase lentCases[] = {
    {"Shortcut", "See [foo].", "[foo]: /a"},
    {"CaseAndBlanksFold", "[FOO   Bar] and [text][foo bar]", "[Foo\n  bar]: /fb \"Title\""},
    {"CollapsedAndImage", "[ref][] and ![alt][img]", "[ref]: /r\n[img]: pic.png 'pic'"},
    {"FirstPageDefinitionWins", "[a]", "[a]: /one\n\n[a]: /two"},
    {"OwnDefinitionWins", "- [a]: /own\n- [a]", "[a]: /page"},
    {"LabelAcrossQuotedLines", "> [foo\n> bar]", "[foo bar]: /fb"},
    {"InTableCell", "| h |\n|---|\n| [foo] |", "[foo]: /t"},
    {"PunctuationLabel", "[-] and [a\\]b]", "[-]: /dash\n[a\\]b]: /escaped"},
    {"UnnamedDefinitionsIgnored", "[nothing] here", "[foo]: /a\n[bar baz]: /b"},
    {"SharpSFoldsToSs", "[Straße] and [STRASSE]", "[strasse]: /s"},
    {"DefinitionOutsideAscii", "[STRASSE] [ПРИВЕТ]", "[Straße]: /s\n[привет]: /p"},
    {"LongSFoldsToS", "[ſ]", "[s]: /long-s"},
    {"PartialWordsDoNotMatch", "[foo] [foobar]", "[foo bar]: /x\n[foobar]: /y"},
};

class LentReferences : public testing::TestWithParam<LentCase>
{
};

} // namespace

// Lent definitions resolve exactly as the same definitions written after the text.
TEST_P(LentReferences, ResolveAsDefinitionsWrittenAfterTheText)
{
    const LentCase &c = GetParam();
    const MarkdownTree::Options options{.autolinkExtension = false, .exactInlinePositions = true};
    // The blank line closes the text's last paragraph. A definition can't interrupt a paragraph,
    // so without it "[foo]: /a" would be read as more text. The lent parse gets the same ending,
    // so the two differ only in where the definitions come from.
    const QByteArray text = QByteArray(c.text) + "\n\n";
    const MarkdownTree written = MarkdownTree::parse(text + c.definitions, options);
    const MarkdownReferences references{QByteArrayView(c.definitions)};
    const MarkdownTree lent = MarkdownTree::parse(text, options, &references);
    // Definitions leave no block behind, so the page with them written out has the same block
    // structure as the text alone.
    EXPECT_EQ(linksAndBlocks(lent), linksAndBlocks(written));
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(MarkdownTree, LentReferences, testing::ValuesIn(lentCases),
                         [](const testing::TestParamInfo<LentCase> &info) { return std::string(info.param.name); });

TEST(MarkdownReferences, OffersOnlyDefinitionsWhoseWordsTheTextHolds)
{
    // Candidates are indexes into these four in the order written: 0 for alpha, 1 for beta gamma,
    // 2 for the dash, 3 for the label starting outside ASCII.
    const MarkdownReferences references{QByteArrayView("[alpha]: /a\n[beta gamma]: /b\n[-]: /c\n[Ärger]: /d\n")};
    ASSERT_EQ(references.size(), 4);
    // Labels without ASCII words, or with letters outside ASCII, are always offered.
    EXPECT_EQ(references.candidates("[Gamma beta]"), (QList<qsizetype>{1, 2, 3}));
    // Index 1 is missing because the text has "beta" but not "gamma": all words of a label must
    // occur. Their order and case don't matter, as the check above shows, since this only narrows
    // the choice and doesn't resolve links.
    EXPECT_EQ(references.candidates("[ALPHA] [beta]"), (QList<qsizetype>{0, 2, 3}));
    // A character whose case folding holds ASCII letters could spell any label.
    EXPECT_EQ(references.candidates("[ﬁ]"), (QList<qsizetype>{0, 1, 2, 3}));
}

namespace {

// A text and the number of definitions a parse of it should count.
struct DefinitionCountCase
{
    const char *name;
    const char *text;
    qsizetype read;
};

// Definitions are counted as they are read, not by distinct label, so "[a]" and "[A]" make two
// although they name the same target. "[^2]: a longer note" is not counted, because after the
// destination "a" only a title could follow. After the lazy line the paragraph is still open, so
// the definition there is plain text.
const DefinitionCountCase definitionCountCases[] = {
    {"None", "Text [a] and [b][].\n", 0},
    {"TopLevel", "[a]: /a\n[b]: /b \"B\"\n\nText.\n", 2},
    {"LastParagraphOpenAtTheEnd", "Text.\n\n[a]: /a\n[b]: /b", 2},
    {"DuplicateLabelsEachCounted", "[a]: /one\n[A]: /two\n\n[a]\n", 2},
    {"NestedInListAndQuote", "- [a]: /a\n\n> [b]: /b\n> text\n", 2},
    {"AtTheStartOfAParagraph", "[a]: /a\ntext after it\n", 1},
    {"LabelOverLines", "[multi\nline]: /m\n", 1},
    {"FootnoteWithOneWordReadAsDefinition", "[^1]: https://e.org\n[^2]: a longer note\n", 1},
    {"AfterALazyLineNone", "> quote\nlazy\n[a]: /a\n", 0},
    {"BlankLabelNone", "[ ]: /a\n", 0},
    {"SplitOffBeforeATableNone", "[a]: /a\n| x |\n|---|\n", 0},
};

class DefinitionCounts : public testing::TestWithParam<DefinitionCountCase>
{
};

} // namespace

// A parse counts the definitions it reads itself, not those lent to it, and so does
// a set of definitions read from the same text.
TEST_P(DefinitionCounts, CountEachDefinitionTheParseReads)
{
    const DefinitionCountCase &c = GetParam();
    MarkdownTree::Options options{.autolinkExtension = false, .exactInlinePositions = true};
    // Counting is off unless asked for, and the result is then 0 even for a text full of
    // definitions.
    EXPECT_EQ(MarkdownTree::parse(c.text, options).definitionsRead(), 0);
    options.countsDefinitions = true;
    EXPECT_EQ(MarkdownTree::parse(c.text, options).definitionsRead(), c.read);
    // One lent label also occurs in several of the texts and the other in none, so a count that
    // included lent definitions, or skipped a text's own because of them, would differ from the
    // expected one.
    const MarkdownReferences lent{QByteArrayView("[a]: /lent\n[z]: /z\n")};
    EXPECT_EQ(MarkdownTree::parse(c.text, options, &lent).definitionsRead(), c.read);
    EXPECT_EQ(MarkdownReferences(QByteArrayView(c.text)).definitionsRead(), c.read);
}

INSTANTIATE_TEST_SUITE_P(MarkdownTree, DefinitionCounts, testing::ValuesIn(definitionCountCases),
                         [](const testing::TestParamInfo<DefinitionCountCase> &info) {
                             return std::string(info.param.name);
                         });

namespace {

// The texts a tree gives, in pre-order: what its nodes point at must stay readable.
QList<QByteArray> nodeTexts(const MarkdownTree &tree)
{
    // The parts are joined into new byte arrays, so the list stays valid after the tree is gone;
    // the test of moved trees calls this on temporary trees. The bars keep a text apart from a
    // destination with the same bytes.
    QList<QByteArray> texts;
    const MarkdownNode root = tree.root();
    for (MarkdownNode node = root.firstChild(); node; node = node.nextInPreOrder(root))
        texts.append(node.literal() + '|' + node.url() + '|' + node.title() + '|' + node.fenceInfo());
    return texts;
}

} // namespace

// Buffers that the parse grows far past one block of memory, and many small nodes
// cut between them, keep their bytes.
TEST(MarkdownTree, LargeGrowingTextsKeepTheirBytes)
{
    QByteArray code = "```sh\n";
    QByteArray expectedCode;
    // Makes about 190 kB of code in one block, so its buffer has to grow many times during the
    // parse.
    for (int i = 0; i < 8'000; ++i)
        expectedCode += "line " + QByteArray::number(i) + " of the script\n";
    code += expectedCode + "```\n\n";
    QByteArray paragraph;
    // There are no blank lines between these, so all 2,000 lines form a single paragraph with
    // thousands of small nodes.
    for (int i = 0; i < 2'000; ++i)
        paragraph += "word" + QByteArray::number(i) + " *em" + QByteArray::number(i) + "* [l](u" + QByteArray::number(i) + ")\n";
    // The same code block stands before and after the small nodes. Checking both shows that
    // neither the first buffer was overwritten later nor the last one damaged by what came before.
    const MarkdownTree tree = MarkdownTree::parse(code + paragraph + code);
    const MarkdownNode first = tree.root().firstChild();
    ASSERT_EQ(first.type(), Type::CodeBlock);
    EXPECT_EQ(first.literal(), expectedCode);
    EXPECT_EQ(first.fenceInfo(), "sh");
    const MarkdownNode text = first.next();
    ASSERT_EQ(text.type(), Type::Paragraph);
    int links = 0;
    for (MarkdownNode node = text.firstChild(); node; node = node.next()) {
        if (node.type() == Type::Link) {
            // The links come in source order, so the number found so far is also the number in the
            // next destination: u0, u1 and so on.
            EXPECT_EQ(node.url(), "u" + QByteArray::number(links));
            EXPECT_EQ(node.firstChild().literal(), "l");
            ++links;
        }
    }
    EXPECT_EQ(links, 2'000);
    EXPECT_EQ(text.next().literal(), expectedCode);
}

// A tree moved, moved over another or swapped keeps its nodes; the one it
// replaced is gone without touching it.
TEST(MarkdownTree, MovedTreesKeepTheirNodes)
{
    const QList<QByteArray> pages = {"# One\n\nsome `code` and [a](b.md \"t\")\n",
                                     "> quote with &amp; entity\n\n```c\nint x;\n```\n",
                                     "| a | b |\n|---|---|\n| <b>1</b> | 2 |\n"};
    // Taken from trees that are destroyed right away, so the expected texts share nothing with the
    // trees checked below.
    QList<QList<QByteArray>> expected;
    for (const QByteArray &page : pages)
        expected.append(nodeTexts(MarkdownTree::parse(page)));

    std::vector<MarkdownTree> trees;
    for (int round = 0; round < 30; ++round) // the vector moves its trees as it grows
        trees.push_back(MarkdownTree::parse(pages[round % pages.size()]));
    for (int round = 0; round < 30; ++round)
        EXPECT_EQ(nodeTexts(trees[round]), expected[round % pages.size()]) << round;

    MarkdownTree target = MarkdownTree::parse(pages[0]);
    // The target already holds a tree, so this has to release the old nodes and take over the new
    // ones without mixing them up.
    target = MarkdownTree::parse(pages[1]);
    EXPECT_EQ(nodeTexts(target), expected[1]);
    MarkdownTree other = MarkdownTree::parse(pages[2]);
    // Before the swap the target holds the second page and the other tree the third, so the
    // expected texts trade places. The tree built from the target afterwards must therefore show
    // the third page.
    std::swap(target, other);
    EXPECT_EQ(nodeTexts(target), expected[2]);
    EXPECT_EQ(nodeTexts(other), expected[1]);
    MarkdownTree moved(std::move(target));
    EXPECT_EQ(nodeTexts(moved), expected[2]);
}

// The view of a node's text holds what literal() copies, for every kind of node
// that has text and none for the others.
TEST(MarkdownTree, LiteralViewHoldsTheLiteralsBytes)
{
    const QByteArray page = "# Head `code` &amp;\n\nText <span>html</span> and [link](x.md) [^1].\n\n"
                            "<div>\nblock\n</div>\n\n```js\nfenced\r\nlines\n```\n\n    indented\n\n"
                            "[^1]: note\n\n- item ``two ` ticks``\n";
    const MarkdownTree tree = MarkdownTree::parse(page, MarkdownTree::Options{.footnotes = true});
    const MarkdownNode root = tree.root();
    int withText = 0;
    // Starts at the root itself, so a node without any text is compared as well.
    for (MarkdownNode node = root; node; node = node.nextInPreOrder(root)) {
        const QByteArray copied = node.literal();
        EXPECT_EQ(node.literalView(), QByteArrayView(copied)) << int(node.type());
        if (!copied.isEmpty())
            ++withText;
    }
    // Keeps the comparison from passing merely because both sides were empty.
    EXPECT_GE(withText, 12);
}

// The parse lets go of nodes, delimiters and brackets as it goes; the room they
// leave is cut again for the blocks that follow, which keep their own contents.
TEST(MarkdownTree, RoomLetGoDuringTheParseServesLaterNodes)
{
    // Mixes matched and unmatched emphasis, real and failed links and quotes, so that the parse
    // creates many helper objects it later drops.
    const QByteArray paragraph = "Some *em* and **strong** text, [a link](u.md \"t\"), [not a link], \"quoted\", "
                                 "`code`, ~~gone~~ and _under_ *un*matched* [x]\n\n";
    QByteArray page;
    for (int i = 0; i < 300; ++i)
        page += paragraph;
    const MarkdownTree single = MarkdownTree::parse(paragraph, MarkdownTree::Options{.smartPunctuation = true});
    const MarkdownTree tree = MarkdownTree::parse(page, MarkdownTree::Options{.smartPunctuation = true});
    const auto shape = [](const MarkdownNode &top) {
        QList<QByteArray> nodes;
        for (MarkdownNode node = top.firstChild(); node; node = node.nextInPreOrder(top))
            nodes.append(QByteArray::number(int(node.type())) + ' ' + node.literal() + '|' + node.url() + '|'
                         + node.title() + '|' + QByteArray::number(node.sourceRange() ? node.sourceRange()->start.column : -1));
        return nodes;
    };
    const QList<QByteArray> expected = shape(single.root().firstChild());
    // Makes sure that the sample really yields many nodes; a nearly empty list would match too
    // easily.
    ASSERT_GE(expected.size(), 20);
    int paragraphs = 0;
    // Any block that took over bytes of an earlier one would differ from the paragraph parsed
    // alone. The first mismatch ends the test, and the counter names the copy.
    for (MarkdownNode block = tree.root().firstChild(); block; block = block.next(), ++paragraphs)
        ASSERT_EQ(shape(block), expected) << paragraphs;
    // The loop checks just the blocks it meets, so lost or extra paragraphs would show only here.
    EXPECT_EQ(paragraphs, 300);
}
