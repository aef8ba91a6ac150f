/*
 * Checks how a typed key, Backspace or a formatting command changes a text and its selection. Each
 * row is written as marked text: parse() splits it into text and Selection, the test hands these
 * to the TypingAids function for the key, and applied() carries out the returned Action and writes
 * the marks back for comparison. Where no Action comes back for a key, the test makes the plain
 * insertion or deletion itself.
 */
#include "SourceEditor/TypingAids.h"

#include <gtest/gtest.h>

#include <functional>

namespace Tarvel {
namespace {

using TypingAids::Action;
using TypingAids::Selection;

// A text with the selection written in it: "|" is the caret, "{...}" a selection.
struct Marked
{
    QString text;
    Selection selection;
};

// Marks are not copied to the text, so offsets count only real characters: "a {word} b" gives the
// text "a word b" with start 2 and length 4. A row therefore cannot use a mark as ordinary text.
Marked parse(const QString &marked)
{
    Marked result;
    for (QChar c : marked) {
        if (c == u'|' || c == u'{') {
            result.selection.start = result.text.size();
        } else if (c == u'}') {
            result.selection.length = result.text.size() - result.selection.start;
        } else {
            result.text.append(c);
        }
    }
    return result;
}

// The text after an action, with its selection marked the same way.
QString applied(const Marked &before, const std::optional<Action> &action, const QString &plainInsert)
{
    QString text = before.text;
    Selection selection = before.selection;
    if (action) {
        // from and to are offsets in the old text, while the selection of the action is counted in
        // the new one, so the replacement has to come first.
        text.replace(action->from, action->to - action->from, action->text);
        selection = {action->selectionStart, action->selectionLength};
    } else {
        text.replace(selection.start, selection.length, plainInsert);
        selection = {selection.start + plainInsert.size(), 0};
    }
    if (selection.length == 0)
        return text.insert(selection.start, u'|');
    // The closing mark goes in first, since the opening one would shift the selection's end by
    // one.
    text.insert(selection.start + selection.length, u'}');
    return text.insert(selection.start, u'{');
}

struct AidCase
{
    const char *name;
    QString before;
    QString key; // the typed text, "\b" for Backspace, "bold", "italic", "strike" or "link"
    bool autoPairs;
    QString after;
    // Offset in the resulting text, just after the parenthesis: 4 for "[a](|)".
    std::optional<qsizetype> completionAt;
};

class TypingAidTable : public testing::TestWithParam<AidCase> {};

TEST_P(TypingAidTable, GivesTheExpectedTextAndSelection)
{
    const AidCase &row = GetParam();
    const Marked before = parse(row.before);
    std::optional<Action> action;
    std::optional<qsizetype> completion;
    QString plainInsert;
    if (row.key == u"\b") {
        action = TypingAids::deletion(before.text, before.selection, row.autoPairs);
        // A plain Backspace needs a character before the caret; at start 0 the decrement below
        // would give -1.
        ASSERT_TRUE(action || before.selection.start > 0);
        if (!action) { // the usual Backspace, for the expected text
            Marked shifted = before;
            // For "(|)" without pairs, start goes from 1 to 0 and the text becomes ")". applied()
            // then gets no action and nothing to insert, so it only marks the caret: "|)".
            shifted.text.remove(--shifted.selection.start, 1);
            EXPECT_EQ(applied(shifted, std::nullopt, {}), row.after);
            return;
        }
    } else if (row.key == u"bold" || row.key == u"italic" || row.key == u"strike") {
        const QString marker = row.key == u"bold" ? QStringLiteral("**") : row.key == u"italic" ? QStringLiteral("*")
                                                                                                : QStringLiteral("~~");
        action = TypingAids::toggleMarker(before.text, before.selection, marker);
    } else if (row.key == u"link") {
        action = TypingAids::insertLink(before.text, before.selection);
    } else {
        action = TypingAids::typing(before.text, before.selection, row.key, row.autoPairs);
        // Only typed keys set this. A command that returned no action would be compared with its
        // selection removed.
        plainInsert = row.key;
        // A plain insertion has no action to carry the completion offset, so it is asked for
        // separately, with the text as it was before the key.
        if (!action)
            completion = TypingAids::completionAfterTyping(before.text, before.selection, row.key);
    }
    if (action)
        completion = action->completionAt;
    EXPECT_EQ(applied(before, action, plainInsert), row.after);
    EXPECT_EQ(completion, row.completionAt);
}

constexpr auto none = std::nullopt;

// Some rows build on each other: bold at "wo|rd" wraps and selects the whole word, and bold on
// that result must take the stars away again. Italic on "{**x**}" removes one star from each side,
// not two. A star pairs only away from letters, whereas an opening parenthesis also pairs between
// them.
INSTANTIATE_TEST_SUITE_P(TypingAids, TypingAidTable, testing::Values(
    AidCase{"starOnEmptyLinePairs", "|", "*", true, "*|*", none},
    AidCase{"starStepsOverItsCloser", "*|*", "*", true, "**|", none},
    AidCase{"starAfterLetterDoesNotPair", "a|", "*", true, "a*|", none},
    AidCase{"starBeforeLetterDoesNotPair", " |b", "*", true, " *|b", none},
    AidCase{"parenthesisAlwaysPairs", "a|b", "(", true, "a(|)b", none},
    AidCase{"closingParenthesisStepsOver", "(a|)", ")", true, "(a)|", none},
    AidCase{"closingParenthesisElsewhereInserts", "a|b", ")", true, "a)|b", none},
    AidCase{"bracketWrapsSelection", "see {word} now", "[", true, "see [{word}] now", none},
    AidCase{"backspaceRemovesEmptyPair", "(|)", "\b", true, "|", none},
    AidCase{"backspaceBetweenMismatchedKeepsCloser", "(|]", "\b", true, "|]", none},
    AidCase{"backspaceWithoutPairsIsPlain", "(|)", "\b", false, "|)", none},
    AidCase{"parenthesisAfterBracketOpensCompletion", "[a]|", "(", true, "[a](|)", 4},
    AidCase{"parenthesisAfterBracketWithoutPairs", "[a]|", "(", false, "[a](|", 4},
    AidCase{"parenthesisWrappingSelectionOpensNothing", "[a]{b}", "(", true, "[a]({b})", none},
    AidCase{"quoteInsideWordDoesNotPair", "don|", "\"", true, "don\"|", none},
    AidCase{"noPairsWhenOff", "|", "*", false, "*|", none},
    AidCase{"boldWordAtCaret", "a wo|rd b", "bold", true, "a **{word}** b", none},
    AidCase{"boldAgainUnwraps", "a **{word}** b", "bold", true, "a {word} b", none},
    AidCase{"boldSelectionWithMarkersInside", "{**x**}", "bold", true, "{x}", none},
    AidCase{"boldEmptySpanRemovesAllFour", "**|**", "bold", true, "|", none},
    AidCase{"italicOnBoldSelectionRemovesOneStar", "{**x**}", "italic", true, "{*x*}", none},
    AidCase{"strikethroughUsesTildes", "{gone}", "strike", true, "~~{gone}~~", none},
    AidCase{"hyphenatedWordIsWhole", "a well-kn|own b", "bold", true, "a **{well-known}** b", none},
    AidCase{"linkWithNothingSelected", "a |b", "link", true, "a [](|)b", 5},
    AidCase{"linkAroundWord", "{word}", "link", true, "[word](|)", 7}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvel
