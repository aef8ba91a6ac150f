/*
 * Runs the quote, callout and divider commands on small Markdown pages and compares the complete
 * resulting bytes, line endings included. The toggle and insert commands take a position in the
 * shown text, so their tests build the page text from the bytes and look the position up there.
 * The callout commands take byte offsets, and those that change a callout also take its block,
 * found beforehand. A command answers with new bytes, a caret and an action name, or with nothing
 * when it does not apply. Tables of cases drive the parameterized fixtures, and the caret is
 * folded into the compared bytes.
 */
#include "Preview/Editing/QuoteCommands.h"

#include "Editing/EditTestSupport.h"
#include "MarkdownCore/MarkdownDocument.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// Works on its own copy of the bytes, so one comparison covers content and caret while the
// caller's edit stays as it was. The caret counts bytes of the new page: "> one" with caret 2
// gives "> |one".
QByteArray withCaret(QByteArray bytes, qsizetype caret)
{
    bytes.insert(caret, '|');
    return bytes;
}

struct ToggleCase
{
    const char *name;
    QByteArray bytes;
    const char *from; // selection from this shown text …
    const char *to;   // … to the end of this one; the same text: a caret at its start
    QByteArray expected; // with "|" at the caret; empty: nothing
};

// GoogleTest finds this overload through the argument's namespace and prints the case name on
// failure instead of a raw dump of the struct, so it has to stay in the same namespace as
// ToggleCase.
void PrintTo(const ToggleCase &c, std::ostream *out) { *out << c.name; }

class QuoteToggle : public ::testing::TestWithParam<ToggleCase>
{
};

TEST_P(QuoteToggle, QuotesParagraphsOrTakesOneLevelAway)
{
    const ToggleCase &c = GetParam();
    const PageText page = pageTextOf(c.bytes);
    const qsizetype from = at(page.string, QString::fromUtf8(c.from));
    // Stops the case when its start text is not shown on the page, before a negative position can
    // reach the command.
    ASSERT_GE(from, 0);
    // Equal texts mean a bare caret, so the length passed below is 0. Otherwise the length of the
    // second text is added to its position, which makes the selection reach past its last
    // character.
    const qsizetype to = qstrcmp(c.from, c.to) == 0 ? from
                                                     : at(page.string, QString::fromUtf8(c.to), qstrlen(c.to));
    const auto edit = QuoteEditing::toggleQuote(page.string, from, to - from, c.bytes, styleOf(c.bytes));
    // An empty expected text cannot be confused with an edit that empties the page, because
    // withCaret would still leave a "|" in that one.
    if (c.expected.isEmpty()) {
        EXPECT_FALSE(edit);
        return;
    }
    ASSERT_TRUE(edit);
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), c.expected);
    EXPECT_EQ(edit->actionName, QStringLiteral("Quote"));
}

// The line between two quoted paragraphs gets a bare ">", which keeps them in one quote; a truly
// blank line would split it in two. The caret moves with its text: in "one two" it stands at byte
// 4, and the new "> " puts it at 6. A selection that reaches a list or code changes nothing, not
// even the paragraph it starts in. Inside a quote the toggle goes the other way and removes one
// level, and for a callout the marker line goes as well.
const ToggleCase toggleCases[] = {
    {"TwoParagraphsBecomeOneQuote", "one\n\ntwo\n", "one", "two", "> |one\n>\n> two\n"},
    {"CaretInParagraph", "one\n\nafter\n", "one", "one", "> |one\n\nafter\n"},
    {"CaretKeepsItsPlace", "one two\n", "two", "two", "> one |two\n"},
    {"CarriageReturnLineFeedPage", "one\r\n\r\ntwo\r\n", "one", "two", "> |one\r\n>\r\n> two\r\n"},
    {"CarriageReturnPageTouchesEveryLine", "one\r\rtwo\r", "one", "two", "> |one\r>\r> two\r"},
    {"SelectionIntoListDoesNothing", "one\n\n- item\n", "one", "item", ""},
    {"SelectionIntoCodeDoesNothing", "one\n\n```\ncode\n```\n", "one", "code", ""},
    {"CaretInQuoteUnquotesEveryLine", "> one\n> more\n\nafter\n", "one", "one", "|one\nmore\n\nafter\n"},
    {"UnquotesOnCarriageReturnPage", "> one\r>\r> two\r", "one", "one", "|one\r\rtwo\r"},
    {"NestedQuoteLosesOneLevel", "> > one\n", "one", "one", "> |one\n"},
    {"CalloutLosesItsMarkerLine", "> [!NOTE]\n> text\n", "text", "text", "|text\n"},
};

// The case name becomes part of the test name, so it must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, QuoteToggle, ::testing::ValuesIn(toggleCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct InsertCase
{
    const char *name;
    int kind; // 0 to 4 callouts, 5 quote, -1 divider
    QByteArray bytes;
    const char *caretAt;
    QByteArray expected;
    const char *actionName;
};

void PrintTo(const InsertCase &c, std::ostream *out) { *out << c.name; }

class QuoteInsert : public ::testing::TestWithParam<InsertCase>
{
};

TEST_P(QuoteInsert, PutsMarkerLineAfterTheBlock)
{
    const InsertCase &c = GetParam();
    const PageText page = pageTextOf(c.bytes);
    // The offset of 1 puts the caret inside the block's text rather than at its edge, so the
    // command has to find the end of the block itself.
    const qsizetype caret = at(page.string, QString::fromUtf8(c.caretAt), 1);
    ASSERT_GE(caret, 1);
    // The divider has its own command without a kind argument; the value -1 only picks the branch
    // here and is not passed on.
    const auto edit = c.kind < 0 ? QuoteEditing::insertDivider(page.string, caret, c.bytes, styleOf(c.bytes))
                                 : QuoteEditing::insertBlock(c.kind, page.string, caret, c.bytes, styleOf(c.bytes));
    if (c.expected.isEmpty()) {
        EXPECT_FALSE(edit);
        return;
    }
    ASSERT_TRUE(edit);
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), c.expected);
    EXPECT_EQ(edit->actionName, QString::fromUtf8(c.actionName));
}

// The new block is set off by blank lines, which matters most for the divider: "---" directly
// under "para" would turn that line into a heading. In "para\n\nnext\n" the text and blank line
// take 6 bytes and "> [!NOTE]" 9, so the caret lands at 15, ready for typing after the marker. For
// a divider it lands at 6, in front of the dashes. With the caret in a quote, the block goes below
// the whole quote and not between its lines. Kind 6 is past the last known one and gives no edit.
const InsertCase insertCases[] = {
    {"NoteAfterParagraph", 0, "para\n\nnext\n", "para", "para\n\n> [!NOTE]|\n\nnext\n", "Note Callout"},
    {"CautionAfterLastParagraph", 4, "para\n", "para", "para\n\n> [!CAUTION]|\n", "Caution Callout"},
    {"WarningOnCarriageReturnLineFeedPage", 3, "para\r\n", "para", "para\r\n\r\n> [!WARNING]|\r\n",
     "Warning Callout"},
    {"PlainQuote", 5, "para\n\nnext\n", "para", "para\n\n>|\n\nnext\n", "Quote"},
    {"AfterWholeQuoteOfCaret", 1, "> one\n> two\n\nnext\n", "one", "> one\n> two\n\n> [!TIP]|\n\nnext\n",
     "Tip Callout"},
    {"UnknownKindDoesNothing", 6, "para\n", "para", "", ""},
    {"DividerAfterParagraph", -1, "para\n\nnext\n", "para", "para\n\n|---\n\nnext\n", "Divider"},
    {"DividerInCodeDoesNothing", -1, "```\ncode\n```\n", "code", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuoteInsert, ::testing::ValuesIn(insertCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A view-only line opened after or before a block, in the page text only.
AttributedText withViewOnlyLine(const AttributedText &text, qsizetype at, qsizetype byte,
                                TextContainer::Pending pending)
{
    // The empty range ties the line to a place in the source without covering any of its bytes.
    TextContainer line({byte, byte}, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), QString(), false);
    line.pending = pending;
    // The change is made on a copy, because the test below opens two different lines from the same
    // page text.
    AttributedText result = text;
    // Replacing zero characters makes this a pure insertion: one line feed that carries the
    // container as its attribute.
    result.replaceCharacters(
        at, 0,
        AttributedText(QStringLiteral("\n"),
                       {{PageAttribute::container,
                         std::shared_ptr<AttributeObject>(std::make_shared<TextContainerBox>(line))}}));
    return result;
}

TEST(QuoteInsertInViewOnlyLine, GoesWhereTheLineStands)
{
    const QByteArray bytes = "para\n\nnext\n";
    const PageText page = pageTextOf(bytes);
    // "para" and its line feed take 5 characters, so this is the start of the next shown line. The
    // matching byte is 4, the end of "para" in the source.
    const qsizetype line = at(page.string, QStringLiteral("para"), 5);
    const AttributedText after = withViewOnlyLine(page.string, line, 4, TextContainer::Pending::after);
    auto edit = QuoteEditing::insertBlock(2, after, line, bytes, styleOf(bytes));
    ASSERT_TRUE(edit);
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), QByteArray("para\n\n> [!IMPORTANT]|\n\nnext\n"));
    edit = QuoteEditing::insertDivider(after, line, bytes, styleOf(bytes));
    ASSERT_TRUE(edit);
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), QByteArray("para\n\n|---\n\nnext\n"));

    // A line pending before the first paragraph makes both commands write in front of "para",
    // although a caret in that paragraph would put the block after it.
    const AttributedText before = withViewOnlyLine(page.string, 0, 0, TextContainer::Pending::before);
    edit = QuoteEditing::insertBlock(5, before, 0, bytes, styleOf(bytes));
    ASSERT_TRUE(edit);
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), QByteArray(">|\n\npara\n\nnext\n"));
    edit = QuoteEditing::insertDivider(before, 0, bytes, styleOf(bytes));
    ASSERT_TRUE(edit);
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), QByteArray("|---\n\npara\n\nnext\n"));
}

// Looks the callout up at the first byte of its type name, just behind "[!". The check is
// non-fatal because ASSERT macros cannot be used in a function that returns a value; a default
// block is returned instead, so a failed lookup is reported without reading an empty optional.
MarkdownBlock calloutIn(const QByteArray &bytes)
{
    const auto callout = QuoteEditing::calloutContaining(bytes.indexOf("[!") + 2, bytes);
    EXPECT_TRUE(callout);
    return callout.value_or(MarkdownBlock());
}

// An offset between callouts belongs to the next one that follows, so "mid" gives the tip and not
// the note above it. Behind the last callout there is nothing left to give. Where callouts are
// nested, the inner one wins over the one around it.
TEST(QuoteCalloutContaining, BetweenTwoCalloutsGivesTheLaterOne)
{
    const QByteArray bytes = "> [!NOTE]\n> a\n\nmid\n\n> [!TIP]\n> b\n";
    const auto callout = QuoteEditing::calloutContaining(bytes.indexOf("mid"), bytes);
    ASSERT_TRUE(callout);
    EXPECT_EQ(callout->kind, MarkdownBlock::Kind::makeAlert(MarkdownBlock::AlertType::tip));
    EXPECT_FALSE(QuoteEditing::calloutContaining(bytes.size(), bytes));
    const QByteArray nested = "> [!NOTE]\n> a\n>\n> > [!TIP]\n> > b\n";
    EXPECT_EQ(QuoteEditing::calloutContaining(nested.indexOf("b"), nested)->kind,
              MarkdownBlock::Kind::makeAlert(MarkdownBlock::AlertType::tip));
}

struct TypeCase
{
    const char *name;
    // A byte offset into the fixed page of the test below, where the type name takes bytes 4 to 8.
    qsizetype caret;
    QByteArray expected;
};

void PrintTo(const TypeCase &c, std::ostream *out) { *out << c.name; }

class QuoteCalloutType : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(QuoteCalloutType, ReplacesTheTypeNameAndMovesTheCaret)
{
    const QByteArray bytes = "> [!NOTE]\n> text\n";
    const auto edit = QuoteEditing::setCalloutType(MarkdownBlock::AlertType::important, calloutIn(bytes),
                                                   GetParam().caret, bytes);
    ASSERT_TRUE(edit);
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), GetParam().expected);
    EXPECT_EQ(edit->actionName, QStringLiteral("Important"));
}

// NOTE has 4 letters and IMPORTANT 9, so the name's end moves from 8 to 13. Carets up to the
// name's start at 4 stay, carets after that start and up to its old end go to 13, and later ones
// shift by 5: 12 becomes 17, still in front of "text".
const TypeCase typeCases[] = {
    {"CaretBeforeStays", 1, ">| [!IMPORTANT]\n> text\n"},
    {"CaretAtNameStartStays", 4, "> [!|IMPORTANT]\n> text\n"},
    {"CaretInsideNameGoesToItsEnd", 6, "> [!IMPORTANT|]\n> text\n"},
    {"CaretAtNameEndGoesToNewEnd", 8, "> [!IMPORTANT|]\n> text\n"},
    {"CaretInTextShiftsByTheDifference", 12, "> [!IMPORTANT]\n> |text\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuoteCalloutType, ::testing::ValuesIn(typeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The marker counts only when it stands complete on the quote's first line. A marker on the second
// line gives no range, and neither does one whose "]" comes a line later. Without a range there is
// no type to replace, so setCalloutType gives no edit either.
TEST(QuoteCalloutTypeRange, NeedsTheMarkerOnTheFirstLine)
{
    const QByteArray plain = "> plain\n> [!NOTE] later\n";
    const MarkdownBlock quote = MarkdownDocument(plain).blocks().first();
    EXPECT_FALSE(QuoteEditing::calloutTypeRange(quote, plain));
    EXPECT_FALSE(QuoteEditing::setCalloutType(MarkdownBlock::AlertType::tip, quote, 0, plain));
    const QByteArray unclosed = "> [!NOTE\n> ]\n";
    EXPECT_FALSE(QuoteEditing::calloutTypeRange(MarkdownDocument(unclosed).blocks().first(), unclosed));
    const QByteArray callout = "> [!TIP]\n";
    // The range covers the bare name without "[!" and "]", with its end one past the last letter:
    // T is byte 4 and P byte 6.
    EXPECT_EQ(QuoteEditing::calloutTypeRange(calloutIn(callout), callout), (ByteRange{4, 7}));
}

// Shared by the tests for removing the style and for deleting the callout. Deleting takes no
// caret, so its rows leave caretAt empty.
struct CalloutEditCase
{
    const char *name;
    QByteArray bytes;
    const char *caretAt; // removing the style: the caret's text
    QByteArray expected;
};

void PrintTo(const CalloutEditCase &c, std::ostream *out) { *out << c.name; }

class QuoteRemoveCalloutStyle : public ::testing::TestWithParam<CalloutEditCase>
{
};

TEST_P(QuoteRemoveCalloutStyle, KeepsTheContentLines)
{
    const CalloutEditCase &c = GetParam();
    const auto edit =
        QuoteEditing::removeCalloutStyle(calloutIn(c.bytes), c.bytes.indexOf(c.caretAt), c.bytes);
    ASSERT_TRUE(edit);
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), c.expected);
    EXPECT_EQ(edit->actionName, QStringLiteral("Remove Callout Style"));
}

// In the first case "two" stands at byte 18. The marker line takes 10 bytes away and the two "> "
// prefixes 4 more, which leaves the caret at 4. A caret on the marker line loses its text and goes
// to the start of the first content line. Inside another quote only the callout's own level is
// removed.
const CalloutEditCase removeStyleCases[] = {
    {"ContentBecomesParagraph", "> [!NOTE]\n> one\n> two\n\nafter\n", "two", "one\n|two\n\nafter\n"},
    {"CaretOnMarkerLineGoesWhereItWas", "before\n\n> [!NOTE]\n> one\n", "NOTE", "before\n\n|one\n"},
    {"CarriageReturnLineFeedPage", "> [!NOTE]\r\n> one\r\n> two\r\n", "two", "one\r\n|two\r\n"},
    {"CarriageReturnPageTouchesEveryLine", "> [!NOTE]\r> one\r> two\r", "two", "one\r|two\r"},
    {"InsideQuoteStaysQuoted", "> > [!TIP]\n> > text\n", "text", "> |text\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuoteRemoveCalloutStyle, ::testing::ValuesIn(removeStyleCases),
                         [](const auto &info) { return std::string(info.param.name); });

class QuoteDeleteCallout : public ::testing::TestWithParam<CalloutEditCase>
{
};

TEST_P(QuoteDeleteCallout, RemovesItWithOneBlankLine)
{
    const CalloutEditCase &c = GetParam();
    const auto edit = QuoteEditing::deleteCallout(calloutIn(c.bytes), c.bytes);
    ASSERT_TRUE(edit);
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), c.expected);
    EXPECT_EQ(edit->actionName, QStringLiteral("Delete Callout"));
}

// One of the two blank lines around the callout goes with it, so its neighbours stay separated by
// exactly one. At the page end there is no blank line below, so the one above is taken and the
// page ends in a single line ending. Deleting the only block leaves an empty page with the caret
// at 0.
const CalloutEditCase deleteCases[] = {
    {"TakesTheBlankLineAfter", "before\n\n> [!NOTE]\n> text\n\nafter\n", "", "before\n\n|after\n"},
    {"AtPageEndTakesTheBlankLineBefore", "before\n\n> [!NOTE]\n> text\n", "", "before\n|"},
    {"CarriageReturnLineFeedPage", "before\r\n\r\n> [!NOTE]\r\n> text\r\n", "", "before\r\n|"},
    {"OnlyBlock", "> [!WARNING]\n> text\n", "", "|"},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuoteDeleteCallout, ::testing::ValuesIn(deleteCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvel
