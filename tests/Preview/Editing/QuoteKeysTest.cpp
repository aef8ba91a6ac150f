/*
 * Checks what Return, Backspace and Delete do at a caret in a quote, and the shortcut that turns a
 * paragraph starting with a shown "> " into one. handleKey answers with a tagged outcome: an edit
 * of the bytes, a change of the view alone, a refusal, or word that the key is not the quote's.
 * Return inside text splits the paragraph in the source, while at its edges it opens a view-only
 * line that gets bytes only once text is typed into it. Tests of that line apply the change to the
 * page text and then inspect or press on from there.
 */
#include "Preview/Editing/QuoteEditing.h"

#include "Editing/EditTestSupport.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageTyping.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;
using QuoteEditing::Key;
using Tag = QuoteEditing::Outcome::Tag;

// The bytes with the caret byte marked by "|" in expected texts.
QByteArray withCaret(QByteArray bytes, qsizetype caret)
{
    bytes.insert(caret, '|');
    return bytes;
}

// Covers outcomes that edit the bytes or decline. View-only changes need the page text after the
// change and are tested through QuoteLineOpening.
struct KeyCase
{
    const char *name;
    QByteArray bytes;
    const char *needle; // the caret stands at this shown text plus offset
    qsizetype offset;
    Key key;
    Tag tag;
    // Left out by the rows that decline, where it is not compared.
    QByteArray expected = {}; // edits: the new bytes with "|" at the caret
};

void PrintTo(const KeyCase &c, std::ostream *out) { *out << c.name; }

class QuoteKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(QuoteKeys, GiveTheEditOrDecline)
{
    const KeyCase &c = GetParam();
    const PageText page = pageTextOf(c.bytes);
    const qsizetype caret = at(page.string, QString::fromUtf8(c.needle), c.offset);
    // When the needle is not found, the failure shows the page text, as it can differ from the
    // bytes: markers and escapes are not shown.
    ASSERT_GE(caret, 0) << page.string.string().toStdString();
    const auto outcome =
        QuoteEditing::handleKey(c.key, page.string, caret, 0, c.bytes, styleOf(c.bytes));
    // Fatal on purpose: the edit is only meaningful when the outcome carries the edit tag.
    ASSERT_EQ(outcome.tag, c.tag) << ::testing::PrintToString(outcome);
    if (c.tag == Tag::edit) {
        EXPECT_EQ(withCaret(outcome.edit.bytes, outcome.edit.caret), c.expected);
        EXPECT_EQ(outcome.edit.actionName, QStringLiteral("Typing"));
    }
}

// A split ends the first half, adds a line with the blank prefix and starts the second half behind
// the full prefix. The blank at the split stays with the first half, so a caret before or after it
// gives the same bytes. Joining drops the line ending, the blank quote line and the second prefix
// without adding a space, so "one" and "two" become "onetwo". Unquoting takes one level off the
// first paragraph and off the separator below it, so the rest stays a quote of its own. A refusal
// means the caret is at a quote's edge where no join or unquoting is possible.
const KeyCase keyCases[] = {
    {"ReturnInMiddleSplitsParagraph", "> one two\n", " two", 0, Key::newline, Tag::edit, "> one \n>\n> |two\n"},
    {"ReturnBeforeBlankSplitsAtNextText", "> one two\n", "two", 0, Key::newline, Tag::edit, "> one \n>\n> |two\n"},
    {"ReturnKeepsStylesOfBothHalves", "> **bold** and *it*\n", "and", 0, Key::newline, Tag::edit,
     "> **bold** \n>\n> |and *it*\n"},
    {"ReturnSplitsOnCarriageReturnLineFeedPage", "> one two\r\n", "two", 0, Key::newline, Tag::edit,
     "> one \r\n>\r\n> |two\r\n"},
    {"ReturnSplitsInNestedQuote", "> > one two\n", "two", 0, Key::newline, Tag::edit, "> > one \n> >\n> > |two\n"},
    {"ReturnSplitsInCallout", "> [!NOTE]\n> one two\n", "two", 0, Key::newline, Tag::edit,
     "> [!NOTE]\n> one \n>\n> |two\n"},
    {"ReturnSplitsQuoteWithoutSpace", ">one two\n", "two", 0, Key::newline, Tag::edit, ">one \n>\n>|two\n"},
    {"ReturnSplitsQuoteInListItem", "- item\n\n  > one two\n", "two", 0, Key::newline, Tag::edit,
     "- item\n\n  > one \n  >\n  > |two\n"},
    {"ReturnInQuoteOpeningListItemIsTheLists", "- > one two\n", "two", 0, Key::newline, Tag::notInQuote},
    {"BackspaceJoinsSecondParagraph", "> one\n>\n> two\n", "two", 0, Key::backspaceAtStart, Tag::edit,
     "> one|two\n"},
    {"DeleteJoinsNextParagraph", "> one\n>\n> two\n", "one", 3, Key::deleteAtEnd, Tag::edit, "> one|two\n"},
    {"BackspaceJoinsOnCarriageReturnLineFeedPage", "> one\r\n>\r\n> two\r\n", "two", 0, Key::backspaceAtStart,
     Tag::edit, "> one|two\r\n"},
    {"BackspaceJoinsInCallout", "> [!TIP]\n> one\n>\n> two\n", "two", 0, Key::backspaceAtStart, Tag::edit,
     "> [!TIP]\n> one|two\n"},
    {"BackspaceUnquotesFirstParagraph", "> one\n>\n> two\n", "one", 0, Key::backspaceAtStart, Tag::edit,
     "|one\n\n> two\n"},
    {"BackspaceUnquotesEveryLineOfFirstParagraph", "> one\n> more\n>\n> two\n", "one", 0, Key::backspaceAtStart,
     Tag::edit, "|one\nmore\n\n> two\n"},
    {"BackspaceUnquotesOnCarriageReturnLineFeedPage", "> one\r\n> more\r\n>\r\n> two\r\n", "one", 0,
     Key::backspaceAtStart, Tag::edit, "|one\r\nmore\r\n\r\n> two\r\n"},
    {"BackspaceUnquotesOnlyParagraph", "> one\n\nafter\n", "one", 0, Key::backspaceAtStart, Tag::edit,
     "|one\n\nafter\n"},
    {"BackspaceUnquotesOneLevelOfNestedQuote", "> > one\n> >\n> > two\n", "one", 0, Key::backspaceAtStart,
     Tag::edit, "> |one\n>\n> > two\n"},
    {"BackspaceAtFirstParagraphOfCalloutIsRefused", "> [!NOTE]\n> one\n", "one", 0, Key::backspaceAtStart,
     Tag::refused},
    {"BackspaceOntoCalloutMarkerLineIsRefused", "> [!NOTE]\n>\n> one\n", "one", 0, Key::backspaceAtStart,
     Tag::refused},
    {"BackspaceAfterListIsRefused", "> - item\n>\n> two\n", "two", 0, Key::backspaceAtStart, Tag::refused},
    {"DeleteBeforeCodeIsRefused", "> one\n>\n> ```\n> code\n> ```\n", "one", 3, Key::deleteAtEnd, Tag::refused},
    {"DeleteAtEndOfLastParagraphIsRefused", "> one\n", "one", 3, Key::deleteAtEnd, Tag::refused},
    {"BackspaceInsideTextIsNotTheQuotes", "> one\n>\n> two\n", "two", 1, Key::backspaceAtStart, Tag::notInQuote},
    {"DeleteInsideTextIsNotTheQuotes", "> one\n>\n> two\n", "one", 1, Key::deleteAtEnd, Tag::notInQuote},
    {"ReturnInPlainParagraphIsNotTheQuotes", "plain text\n", "text", 0, Key::newline, Tag::notInQuote},
    {"ReturnInListItemOfQuoteIsNotTheQuotes", "> - item\n", "item", 4, Key::newline, Tag::notInQuote},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuoteKeys, ::testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The page text has no container for a multi-line quote paragraph on a page with
// lone CRs, so the rule is asked directly there.
TEST(QuoteUnquoteFirstParagraph, TouchesEveryLineOnCarriageReturnPage)
{
    const QByteArray bytes = "> one\r> more\r>\r> two\r";
    // Offset 2 is the first byte of "one", behind its "> ".
    const auto place = QuoteEditing::place(2, MarkdownDocument(bytes), bytes);
    ASSERT_TRUE(place);
    const auto edit = QuoteEditing::unquoteFirstParagraph(*place, bytes);
    ASSERT_TRUE(edit);
    // The second line loses its marker too. If "> more" kept it, it would start a quote of its own
    // instead of staying in the paragraph. The separator becomes an empty line, which divides the
    // paragraph from the remaining quote.
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), QByteArray("|one\rmore\r\r> two\r"));
}

TEST(QuoteKeysSelection, AnySelectionIsNotTheQuotes)
{
    const QByteArray bytes = "> one two\n";
    const PageText page = pageTextOf(bytes);
    const qsizetype caret = at(page.string, QStringLiteral("two"));
    // One selected character is enough for the three keys to be passed on, even though the caret
    // stands inside quoted text.
    for (Key key : {Key::newline, Key::backspaceAtStart, Key::deleteAtEnd})
        EXPECT_EQ(QuoteEditing::handleKey(key, page.string, caret, 1, bytes, styleOf(bytes)).tag, Tag::notInQuote);
}

// Return at a paragraph's edges changes no byte and opens a view-only quote line.
class QuoteLineOpening : public ::testing::Test
{
protected:
    // Remembers the position in the fixture before asking for the outcome, so a test can compare
    // it later. The page text is not changed until the outcome's change is applied.
    QuoteEditing::Outcome press(Key key, const char *needle, qsizetype offset)
    {
        caret = at(page.string, QString::fromUtf8(needle), offset);
        return QuoteEditing::handleKey(key, page.string, caret, 0, bytes, styleOf(bytes));
    }

    // The view after the change, and the container of its opened line.
    TextContainer applyAndOpenedLine(const PageEditing::Change &change)
    {
        // Only a change that leaves the source alone may be applied like this, since the bytes
        // stay as they are and the page text is not rebuilt from them.
        EXPECT_FALSE(change.changesSource());
        // Edits the fixture's page text in place, so a later key press in the same test sees the
        // opened line. The caret follows to where the change puts it.
        const PageEditing::CharacterRange selection = PageEditing::applyToText(change, page.string);
        caret = selection.location;
        const BoxPointer box = PageEditing::boxAt(page.string, caret);
        EXPECT_TRUE(box);
        // The check above does not stop the test, so an empty container stands in when no box is
        // found and the comparisons that follow fail without reading a null pointer.
        return box ? box->container() : TextContainer();
    }

    // Has to be declared before page, whose initializer reads it. A test that assigns other bytes
    // must also build the page text again.
    QByteArray bytes = "> one\n>\n> two\n\nafter\n";
    PageText page = pageTextOf(bytes);
    qsizetype caret = 0;
};

TEST_F(QuoteLineOpening, ReturnAtEndOpensLineAfterWithQuoteBreak)
{
    const auto outcome = press(Key::newline, "one", 3);
    ASSERT_EQ(outcome.tag, Tag::change);
    const TextContainer line = applyAndOpenedLine(outcome.change);
    EXPECT_EQ(line.pending, TextContainer::Pending::after);
    // Byte 5 is the end of "one": 2 bytes of prefix and 3 of text. The empty range means nothing
    // is replaced when the line is filled later.
    EXPECT_EQ(line.byteRange, (ByteRange{5, 5}));
    EXPECT_EQ(line.blockRange, (ByteRange{5, 5}));
    // Written in front of the first text typed into the line: it ends the paragraph above, adds
    // the blank quote line and starts the new one.
    EXPECT_EQ(line.insertPrefix(), QStringLiteral("\n>\n> "));
    EXPECT_EQ(line.continuationPrefix, QStringLiteral("> "));
    EXPECT_EQ(line.kind.tag, TextContainer::Kind::Tag::nested);
    // Behind "one" come its own line feed and that of the opened line, with the caret between the
    // two.
    EXPECT_EQ(page.string.string().mid(caret - 4, 5), QStringLiteral("one\n\n"));
}

TEST_F(QuoteLineOpening, TextTypedIntoOpenedLineBecomesQuoteParagraph)
{
    applyAndOpenedLine(press(Key::newline, "one", 3).change);
    const auto typed = PageEditing::editReplacing(page.string, caret, 0, QStringLiteral("x"), styleOf(bytes));
    ASSERT_TRUE(std::holds_alternative<PageEditing::Edit>(typed));
    const auto &edit = std::get<PageEditing::Edit>(typed);
    // The x goes in at byte 5 behind "\n>\n> ". The old separator after "one" then stands between
    // x and "two", so no second one has to be written.
    EXPECT_EQ(applied(bytes, edit.byteRange, edit.replacement), QByteArray("> one\n>\n> x\n>\n> two\n\nafter\n"));

    bytes = "> one\r\n>\r\n> two\r\n";
    page = pageTextOf(bytes);
    applyAndOpenedLine(press(Key::newline, "two", 0).change);
    // For a line opened before the text, the caret stays with "two", so the opened line is one
    // character back. Here the break has to follow the x: inserted at the start of "two",
    // "x\r\n>\r\n> " uses the prefix already there and gives "two" a new one.
    const auto before = PageEditing::editReplacing(page.string, caret - 1, 0, QStringLiteral("x"), styleOf(bytes));
    ASSERT_TRUE(std::holds_alternative<PageEditing::Edit>(before));
    const auto &beforeEdit = std::get<PageEditing::Edit>(before);
    EXPECT_EQ(applied(bytes, beforeEdit.byteRange, beforeEdit.replacement),
              QByteArray("> one\r\n>\r\n> x\r\n>\r\n> two\r\n"));
}

TEST_F(QuoteLineOpening, OnlyBlanksAfterCaretCountAsEnd)
{
    // Two blanks stand between the text and the line ending. Return after "one" must not split
    // them off as a paragraph without text.
    bytes = "> one  \n";
    page = pageTextOf(bytes);
    const auto outcome = press(Key::newline, "one", 3);
    ASSERT_EQ(outcome.tag, Tag::change);
    EXPECT_EQ(applyAndOpenedLine(outcome.change).pending, TextContainer::Pending::after);
}

TEST_F(QuoteLineOpening, ReturnAtStartOpensLineBeforeAndKeepsCaretBeforeText)
{
    const auto outcome = press(Key::newline, "two", 0);
    ASSERT_EQ(outcome.tag, Tag::change);
    const qsizetype before = caret;
    PageEditing::applyToText(outcome.change, page.string);
    // The line feed put in front of "two" pushes it one character on, and the caret moves with it.
    // The old position now belongs to the opened line, which is why the box is looked up there.
    EXPECT_EQ(outcome.change.caret, before + 1);
    EXPECT_EQ(page.string.string().mid(outcome.change.caret, 3), QStringLiteral("two"));
    const BoxPointer box = PageEditing::boxAt(page.string, before);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->held().pending, TextContainer::Pending::before);
    EXPECT_EQ(box->byteRange().start, bytes.indexOf("two"));
    EXPECT_EQ(box->held().insertPrefix(), QStringLiteral("\n>\n> "));
}

TEST_F(QuoteLineOpening, OpenedLineIsShownPlain)
{
    bytes = "> **bold**\n";
    page = pageTextOf(bytes);
    const auto outcome = press(Key::newline, "bold", 4);
    ASSERT_EQ(outcome.tag, Tag::change);
    applyAndOpenedLine(outcome.change);
    // The caret stood at the end of bold text, but the opened line must take neither the bold font
    // nor the strong bit, or it would look as if typing there were bold.
    const auto *font = page.string.value<FontDescriptor>(PageAttribute::font, caret);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->traits, 0u);
    EXPECT_EQ(font->weight, 0.0);
    const auto *bits = page.string.value<qint64>(PageAttribute::inlineStyle, caret);
    EXPECT_TRUE(!bits || (*bits & InlineRun::Style::strong) == 0);
    // Two characters back is the last letter of "bold". The different key marks the opened line as
    // a block of its own and not as part of that paragraph.
    EXPECT_NE(page.string.value<qint64>(PageAttribute::blockKey, caret),
              page.string.value<qint64>(PageAttribute::blockKey, caret - 2));
}

TEST_F(QuoteLineOpening, BackspaceOrDeleteInOpenedLineRemovesItFromTheView)
{
    for (Key key : {Key::backspaceAtStart, Key::deleteAtEnd}) {
        // Starts from a fresh page text for both keys, since the previous round changed it. The
        // bytes need no reset because the line was never in them.
        page = pageTextOf(bytes);
        const QString shown = page.string.string();
        applyAndOpenedLine(press(Key::newline, "one", 3).change);
        const qsizetype line = caret;
        const auto outcome = QuoteEditing::handleKey(key, page.string, key == Key::backspaceAtStart ? line : line, 0,
                                                     bytes, styleOf(bytes));
        ASSERT_EQ(outcome.tag, Tag::change);
        EXPECT_FALSE(outcome.change.changesSource());
        PageEditing::applyToText(outcome.change, page.string);
        EXPECT_EQ(page.string.string(), shown);
        // Backspace puts the caret at the end of the text above, one character back over the line
        // feed. Delete leaves the position as it is, which after the removal is the start of what
        // followed the line.
        EXPECT_EQ(outcome.change.caret, key == Key::deleteAtEnd ? line : line - 1);
    }
}

TEST_F(QuoteLineOpening, ReturnInLineOpenedAfterOpensAnother)
{
    applyAndOpenedLine(press(Key::newline, "one", 3).change);
    const BoxPointer first = PageEditing::boxAt(page.string, caret);
    const auto outcome = QuoteEditing::handleKey(Key::newline, page.string, caret, 0, bytes, styleOf(bytes));
    ASSERT_EQ(outcome.tag, Tag::change);
    const TextContainer second = applyAndOpenedLine(outcome.change);
    // Different boxes with equal containers: the two lines are separate in the view but stand for
    // the same place in the source, so text typed into either would use the same break.
    EXPECT_NE(PageEditing::boxAt(page.string, caret), first);
    EXPECT_EQ(second, first->container());
}

TEST_F(QuoteLineOpening, ReturnInLineOpenedBeforeIsRefused)
{
    const auto opened = press(Key::newline, "two", 0);
    ASSERT_EQ(opened.tag, Tag::change);
    // The position of the press is where the opened line stands once the change is applied, as
    // "two" has moved one character on.
    const qsizetype line = caret;
    PageEditing::applyToText(opened.change, page.string);
    EXPECT_EQ(QuoteEditing::handleKey(Key::newline, page.string, line, 0, bytes, styleOf(bytes)).tag, Tag::refused);
}

TEST(QuoteLineAfterCommit, OpensBelowTheLineOfTheIndex)
{
    const QByteArray bytes = "> - item\n\nafter\n";
    PageText page = pageTextOf(bytes);
    // The index is in the middle of the word on purpose: the new line must open below the whole
    // line and not split it. The expected location is 5 characters from the start of "item", just
    // behind its line feed.
    const qsizetype index = at(page.string, QStringLiteral("item"), 2);
    // Byte 8 is the end of the source line: "> " and "- " take 4 bytes and "item" another 4. Byte
    // and break come from the caller and are kept in the container as given.
    const auto change = QuoteEditing::openQuoteLine(index, 8, QStringLiteral("\n>\n> "), page.string);
    ASSERT_TRUE(change);
    EXPECT_FALSE(change->changesSource());
    EXPECT_EQ(change->characters.location, at(page.string, QStringLiteral("item"), 5));
    PageEditing::applyToText(*change, page.string);
    const BoxPointer box = PageEditing::boxAt(page.string, change->caret);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->held().pending, TextContainer::Pending::after);
    EXPECT_EQ(box->byteRange(), (ByteRange{8, 8}));
    EXPECT_EQ(box->held().insertPrefix(), QStringLiteral("\n>\n> "));
    EXPECT_TRUE(box->held().continuationPrefix.isEmpty());
    // Positions outside the text give no change. The length itself is still allowed, as the next
    // test shows, so the first rejected one is a character further.
    EXPECT_FALSE(QuoteEditing::openQuoteLine(-1, 0, QString(), page.string));
    EXPECT_FALSE(QuoteEditing::openQuoteLine(page.string.length() + 1, 0, QString(), page.string));
}

TEST(QuoteLineAfterCommit, AtTextEndWithoutLineFeedAddsOne)
{
    AttributedText text(QStringLiteral("last"));
    const auto change = QuoteEditing::openQuoteLine(text.length(), 4, QStringLiteral("\n>\n> "), text);
    ASSERT_TRUE(change);
    // The first line feed ends "last" and carries no container; the second is the opened line. The
    // caret goes between them, at 4 + 1.
    EXPECT_EQ(change->text.string(), QStringLiteral("\n\n"));
    EXPECT_EQ(change->caret, 5);
    EXPECT_FALSE(PageEditing::boxAt(change->text, 0));
    EXPECT_TRUE(PageEditing::boxAt(change->text, 1));
}

struct ShortcutCase
{
    const char *name;
    QByteArray bytes; // a paragraph whose first shown characters are "> "
    QByteArray expected;
};

void PrintTo(const ShortcutCase &c, std::ostream *out) { *out << c.name; }

class QuoteShortcut : public ::testing::TestWithParam<ShortcutCase>
{
};

TEST_P(QuoteShortcut, TurnsParagraphIntoQuote)
{
    const ShortcutCase &c = GetParam();
    const PageText page = pageTextOf(c.bytes);
    const qsizetype start = at(page.string, QStringLiteral("> "));
    ASSERT_GE(start, 0);
    // The caret is passed as it stands right after typing "> " at the start of the paragraph.
    const auto edit = QuoteEditing::quoteShortcut(page.string, start + 2, c.bytes, styleOf(c.bytes));
    ASSERT_TRUE(edit);
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), c.expected);
    EXPECT_EQ(edit->actionName, QStringLiteral("Quote"));
}

// The source holds "\\>", an escaped character that is shown as ">" but is plain text. The 3 bytes
// of "\\> " become the 2 of a real marker, and the caret lands behind it. Further lines of the
// paragraph get a marker too, while the next paragraph stays outside.
const ShortcutCase shortcutCases[] = {
    {"OneLine", "\\> some *text*\n", "> |some *text*\n"},
    {"EveryLineGetsTheMarker", "\\> one\ntwo\n\nnext\n", "> |one\n> two\n\nnext\n"},
    {"CarriageReturnLineFeedPage", "\\> one\r\ntwo\r\n", "> |one\r\n> two\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuoteShortcut, ::testing::ValuesIn(shortcutCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The shortcut needs the shown "> " at the start of a paragraph with the caret right behind it. In
// the first check the characters stand in the middle of the text, in the second the caret is
// inside a word already quoted, and in the last it follows a plain letter.
TEST(QuoteShortcutElsewhere, ChangesNothing)
{
    const QByteArray bytes = "some \\> text\n\n> quoted\n";
    const PageText page = pageTextOf(bytes);
    const qsizetype inside = at(page.string, QStringLiteral("> text"), 2);
    EXPECT_FALSE(QuoteEditing::quoteShortcut(page.string, inside, bytes, styleOf(bytes)));
    const qsizetype quoted = at(page.string, QStringLiteral("quoted"), 2);
    EXPECT_FALSE(QuoteEditing::quoteShortcut(page.string, quoted, bytes, styleOf(bytes)));
    EXPECT_FALSE(QuoteEditing::quoteShortcut(page.string, 1, bytes, styleOf(bytes)));
}

} // namespace
} // namespace Tarvel
