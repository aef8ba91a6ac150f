/*
 * Checks how edits to shown code become changes to the Markdown source: typing, keys that reshape
 * a block, outdenting, block commands and the fence's language word. In the tables, a row gives
 * the page source and a piece of shown text; the page is built from that source, `at` turns the
 * shown text into a character index, and the result is compared with the whole expected source. An
 * empty expected value means the call must return no edit. Typing yields a byte range with its
 * replacement, while key, command and language edits carry the complete new source and a caret.
 */
#include "Preview/Editing/CodeEditing.h"

#include "Editing/EditTestSupport.h"
#include "Preview/Editing/DiagramSamples.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;
using Tarvel::PageEditing::CharacterRange;

namespace {

// A fenced block inside a quote: "> ```\n> ab\n> cé\n> ```\n", code text at byte 8.
TextContainer quotedCode()
{
    // The start is 8 because the opening line "> ```\n" takes six bytes and the first code line's
    // "> " two more. The third argument is the prefix that the byte counts below add after a line
    // break, unless the container is given prefixes per line.
    TextContainer container({8, 18}, TextContainer::Kind::of(TextContainer::Kind::Tag::code), QStringLiteral("> "),
                            false);
    return container;
}

// Shows a caret, counted in bytes, inside the source, so one comparison covers both: "para\n" with
// caret 4 becomes "para|\n". The parameter is a copy, so the caller's bytes stay as they are.
QByteArray withCaret(QByteArray bytes, qsizetype caret)
{
    bytes.insert(caret, '|');
    return bytes;
}

// The count is a position in the source, starting from the container's byte 8. A position at a
// line start lies after that line's prefix, where typed text has to go.
TEST(CodeEditingSourceByteCount, CountsLinePrefixesAndTheLineEnding)
{
    const QString run = QStringLiteral("ab\ncé\n");
    const TextContainer container = quotedCode();
    // Position 0 is the start itself, with nothing added for the first line's prefix, which byte 8
    // already lies behind.
    EXPECT_EQ(CodeEditing::sourceByteCount(0, run, container, 1), 8);
    EXPECT_EQ(CodeEditing::sourceByteCount(2, run, container, 1), 10);
    // From 10, the end of "ab", one byte for the line feed and two for "> " lead to 13.
    EXPECT_EQ(CodeEditing::sourceByteCount(3, run, container, 1), 13); // after "\n> "
    EXPECT_EQ(CodeEditing::sourceByteCount(5, run, container, 1), 16); // é is two bytes
    // The run holds a single "\n" per line break whatever the page uses, so the last argument
    // gives the line ending's length in the source: 8 + 2 + 2 + 2 = 14.
    EXPECT_EQ(CodeEditing::sourceByteCount(3, run, container, 2), 14); // CR LF
}

TEST(CodeEditingSourceByteCount, PrefersPerLinePrefixes)
{
    TextContainer container = quotedCode();
    // One entry per code line, in bytes. Once set, they replace the "> " of the container:
    // position 2 comes to 14, where the common prefix would give 12.
    container.setCodePrefixes({0, 4, 1});
    const QString run = QStringLiteral("a\nb\nc");
    EXPECT_EQ(CodeEditing::sourceByteCount(2, run, container, 1), 8 + 1 + 1 + 4);
    // Before "c" lie two letters, two line feeds and the prefixes 4 and 1, so 8 + 2 + 4 + 2 + 1 =
    // 17.
    EXPECT_EQ(CodeEditing::sourceByteCount(4, run, container, 1), 8 + 2 + 4 + 2 + 1);
}

TEST(CodeEditingSourceByteCount, NeverCountsHalfASurrogatePair)
{
    // The emoji is two UTF-16 units in the string but four bytes in UTF-8, so position 1 falls
    // between its halves. It counts as the place before the emoji, since no byte offset inside a
    // character would be a valid place to edit.
    const QString run = QStringLiteral("😀x");
    const TextContainer container = quotedCode();
    EXPECT_EQ(CodeEditing::sourceByteCount(1, run, container, 1), 8);
    EXPECT_EQ(CodeEditing::sourceByteCount(2, run, container, 1), 12);
    // A position past the end stops at the end of the run: 8 + 4 + 1 = 13.
    EXPECT_EQ(CodeEditing::sourceByteCount(99, run, container, 1), 13);
}

// Typing over a range of shown code: the caret stands at the shown needle plus
// offset, length characters are replaced by typed.
struct TypingCase
{
    const char *name;
    QByteArray bytes;
    // Searched in the shown text, not in the source, so it must not contain quote prefixes or
    // fences. The first occurrence counts, and offset and length are in UTF-16 units of the shown
    // text.
    const char *needle;
    qsizetype offset;
    qsizetype length;
    const char *typed;
    QByteArray expected; // empty: no edit
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for a failing case
// instead of a dump of the struct's bytes.
void PrintTo(const TypingCase &c, std::ostream *out) { *out << c.name; }

class CodeTyping : public ::testing::TestWithParam<TypingCase>
{
};

TEST_P(CodeTyping, ReplacesOnlyTheCodeBytes)
{
    const TypingCase &c = GetParam();
    const PageText page = pageTextOf(c.bytes);
    const qsizetype location = at(page.string, QString::fromUtf8(c.needle), c.offset);
    // `at` returns -1 when the needle isn't shown. Stopping here, with the shown text printed,
    // separates a mistaken row from a wrong edit.
    ASSERT_GE(location, 0) << page.string.string().toStdString();
    // The range is a start and a length in shown characters. The style is inferred from the same
    // page bytes.
    const auto edit = CodeEditing::edit(page.string, {location, c.length}, QString::fromUtf8(c.typed), c.bytes,
                                        styleOf(c.bytes));
    if (c.expected.isEmpty()) {
        EXPECT_FALSE(edit);
        return;
    }
    ASSERT_TRUE(edit) << page.string.string().toStdString();
    // The replacement is spliced into the original bytes and the whole page compared, so a byte
    // range that is one too wide or too narrow shows up as a damaged prefix or fence.
    EXPECT_EQ(applied(c.bytes, edit->byteRange, edit->replacement), c.expected);
    // The container ends inside the new bytes.
    EXPECT_LE(edit->updated.byteRange.end, c.expected.size());
}

// Typed line breaks take on the block's form: in a quote "\ncd" becomes "\n> cd", in an indented
// block a new line gets four spaces, and on a CR LF page both a pasted "\r\n" and U+2028 become
// "\r\n". An empty block is found by U+FFFC, and typing "hi" there must also add a line, since its
// fences stand on adjacent lines. The last two rows are refusals: text outside code, and a range
// of two characters from "b" that runs past the code's last character.
const TypingCase typingCases[] = {
    {"ReturnInAQuoteCarriesTheQuotePrefix", "> ```\n> ab\n> ```\n", "ab", 2, 0, "\ncd",
     "> ```\n> ab\n> cd\n> ```\n"},
    {"PastedCrLfAndLineSeparatorsTakeThePageEnding", "```\r\nab\r\n```\r\n", "ab", 1, 0, "x\r\ny\u2028z",
     "```\r\nax\r\ny\r\nzb\r\n```\r\n"},
    {"TildeFence", "~~~\nab\n~~~\n", "ab", 1, 0, "Z", "~~~\naZb\n~~~\n"},
    {"IndentedBlockHoldingABacktickFence", "para\n\n    ```\n    x\n", "```", 3, 0, "\n",
     "para\n\n    ```\n    \n    x\n"},
    {"SecondLineOfAnIndentedBlock", "para\n\n    ```\n    x\n", "x", 0, 0, "y", "para\n\n    ```\n    yx\n"},
    {"EmptyBlockOpensALine", "```\n```\n", "\xEF\xBF\xBC", 2, 0, "hi", "```\nhi\n```\n"},
    {"EmptyBlockInAQuoteOpensAQuotedLine", "> ```\n> ```\n", "\xEF\xBF\xBC", 2, 0, "hi", "> ```\n> hi\n> ```\n"},
    {"LineOfAListItem", "- item\n\n  ```\n  a\n  b\n  ```\n", "b", 0, 0, "Q", "- item\n\n  ```\n  a\n  Qb\n  ```\n"},
    {"DeletingALineBreakJoinsTwoLines", "```\nab\ncd\n```\n", "b", 0, 2, "", "```\nacd\n```\n"},
    {"ALineWithAShorterPrefix", "> ```\n> a\n>\n> b\n> ```\n", "b", 0, 0, "X", "> ```\n> a\n>\n> Xb\n> ```\n"},
    {"NotInCode", "para\n", "ara", 0, 0, "x", ""},
    {"PastTheCodeIntoTheFinalLineFeed", "```\nab\n```\n\npara\n", "ab", 1, 2, "", ""},
};

// The last argument names each case after its row. GoogleTest accepts only letters, digits and
// underscores there and wants each name once per table, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Cases, CodeTyping, ::testing::ValuesIn(typingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The table above runs under the suite name Cases/CodeTyping, so this plain test can share the
// name CodeTyping without using the parameterized fixture.
TEST(CodeTyping, ANewLineTakesTheBlockPrefixInTheContainer)
{
    // Later keys map through the prefixes the container holds: the new line's
    // prefix stands among the others, the blank quoted line keeps its shorter one.
    QByteArray bytes = "> ```\n> ab\n>\n> cd\n> ```\n";
    const PageText page = pageTextOf(bytes);
    const qsizetype caret = at(page.string, QStringLiteral("cd"), 2);
    const auto first = CodeEditing::edit(page.string, {caret, 0}, QStringLiteral("\n"), bytes, styleOf(bytes));
    ASSERT_TRUE(first);
    // One entry per code line after the edit: "ab" has 2 bytes of prefix, the bare ">" has 1, "cd"
    // has 2, and the empty line just opened has 2. A count based on "> " alone would put every
    // place after the blank line one byte too far.
    EXPECT_EQ(first->updated.codePrefixes(), (QList<qint64>{2, 1, 2, 2}));
}

// The keys that change a block around the caret, written with "|" at the new caret.
struct KeyCase
{
    const char *name;
    // Chooses the function that the test's switch calls. The enumerators live in the struct's
    // scope and are written KeyCase::leave and so on.
    enum { leave, fenceIndented, fenceLine, deleteEmpty } rule;
    QByteArray bytes;
    const char *needle;
    qsizetype offset;
    QByteArray expected; // empty: no edit
};

void PrintTo(const KeyCase &c, std::ostream *out) { *out << c.name; }

class CodeKeys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(CodeKeys, ChangeTheBlockAroundTheCaret)
{
    const KeyCase &c = GetParam();
    const PageText page = pageTextOf(c.bytes);
    const qsizetype caret = at(page.string, QString::fromUtf8(c.needle), c.offset);
    ASSERT_GE(caret, 0) << page.string.string().toStdString();
    const PageEditing::Style style = styleOf(c.bytes);
    // Starts empty and is filled by the one call the row selects. All four calls return the same
    // edit type, so the checks below are shared.
    std::optional<ListEditing::Edit> edit;
    switch (c.rule) {
    case KeyCase::leave: edit = CodeEditing::leaveCodeBlock(page.string, caret, c.bytes); break;
    case KeyCase::fenceIndented: edit = CodeEditing::fenceIndentedCode(page.string, caret, c.bytes, style); break;
    case KeyCase::fenceLine: edit = CodeEditing::fenceLineToCodeBlock(page.string, caret, c.bytes, style); break;
    case KeyCase::deleteEmpty: edit = CodeEditing::deleteEmptyCodeBlock(page.string, caret, c.bytes); break;
    }
    if (c.expected.isEmpty()) {
        // GoogleTest evaluates the streamed text only when the check fails, which here means that
        // an edit exists. That is why the edit can be dereferenced in the message of a check that
        // expects none.
        EXPECT_FALSE(edit) << withCaret(edit->bytes, edit->caret).toStdString();
        return;
    }
    ASSERT_TRUE(edit) << page.string.string().toStdString();
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), c.expected);
    // Set for the two keys that take the caret out of the code. In the row that leaves a block the
    // bytes don't change and the caret stays at byte 6, after "ab", so this flag carries the
    // effect of the key.
    EXPECT_EQ(edit->paragraphAfter, c.rule == KeyCase::leave || c.rule == KeyCase::deleteEmpty);
    EXPECT_EQ(edit->actionName, c.rule == KeyCase::fenceLine ? QStringLiteral("Code Block") : QStringLiteral("Typing"));
}

// Fencing an indented block strips the four spaces, adds the line break that was typed and puts
// the caret on the new empty line. A fence must be longer than a run of backticks in the code, so
// "```" inside leads to a fence of four; with three, that line would close the block early.
// Deleting an empty block moves the caret to the end of the paragraph before it, or to the start
// of the next one when the block comes first. The rows without an expected source are a caret in
// mid-line, a block already fenced and a block that still has code.
const KeyCase keyCases[] = {
    {"ShiftReturnAtTheEndLeaves", KeyCase::leave, "```\nab\n```\n", "ab", 2, "```\nab|\n```\n"},
    {"ShiftReturnInsideStays", KeyCase::leave, "```\nab\n```\n", "ab", 1, ""},
    {"IndentedBlockBecomesFenced", KeyCase::fenceIndented, "    a\n    b\n", "b", 1, "```\na\nb\n|\n```\n"},
    {"FenceLongerThanABacktickLineInside", KeyCase::fenceIndented, "    b\n    ```\n", "```", 3,
     "````\nb\n```\n|\n````\n"},
    {"FencedWithThePageLineEnding", KeyCase::fenceIndented, "    a\r\n    b\r\n", "b", 1,
     "```\r\na\r\nb\r\n|\r\n```\r\n"},
    {"FencedBlockIsNotRefenced", KeyCase::fenceIndented, "```\nab\n```\n", "ab", 2, ""},
    {"EmptyBlockUnderAParagraph", KeyCase::deleteEmpty, "para\n\n```\n```\n", "\xEF\xBF\xBC", 2, "para|\n"},
    {"EmptyBlockFirstOnThePage", KeyCase::deleteEmpty, "```\n```\n\npara\n", "\xEF\xBF\xBC", 2, "|para\n"},
    {"BlockWithCodeStays", KeyCase::deleteEmpty, "para\n\n```\nx\n```\n", "x", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, CodeKeys, ::testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CodeOutdent, TakesOneLevelFromTheLineStart)
{
    // The three lines cover an indent wider than one level, a tab and no indent. The leading
    // blanks are part of the shown text, so they can be searched for.
    const PageText page = pageTextOf("```\n      six\n\ttab\nnone\n```\n");
    const AttributedText &text = page.string;
    // The caret is inside "six", yet the range begins at the line start and takes four of the six
    // spaces, leaving two. The second number is a length, not an end.
    EXPECT_EQ(CodeEditing::outdentRange(text, at(text, QStringLiteral("six"), 1)),
              (CharacterRange{at(text, QStringLiteral("      six")), 4}));
    // A single tab is a whole level, so one character goes.
    EXPECT_EQ(CodeEditing::outdentRange(text, at(text, QStringLiteral("tab"))),
              (CharacterRange{at(text, QStringLiteral("\ttab")), 1}));
    // A line without leading blanks gives no range at all rather than an empty one.
    EXPECT_FALSE(CodeEditing::outdentRange(text, at(text, QStringLiteral("none"), 2)));
}

// The block commands, written with "|" at the new caret. The selection runs from
// the needle plus offset over length characters.
struct CommandCase
{
    const char *name;
    // Selects the call and, with it, the action name that the edit must carry.
    enum { codeBlock, paragraph, insertCode, insertDiagram } command;
    QByteArray bytes;
    const char *needle;
    qsizetype offset;
    // Only the codeBlock command takes a selection. The other three get the location alone, so
    // their rows leave this at 0.
    qsizetype length;
    QByteArray expected; // empty: no edit
};

void PrintTo(const CommandCase &c, std::ostream *out) { *out << c.name; }

class CodeCommands : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(CodeCommands, WriteOneBlockWithTheirUndoName)
{
    const CommandCase &c = GetParam();
    const PageText page = pageTextOf(c.bytes);
    const qsizetype location = at(page.string, QString::fromUtf8(c.needle), c.offset);
    ASSERT_GE(location, 0) << page.string.string().toStdString();
    const PageEditing::Style style = styleOf(c.bytes);
    std::optional<ListEditing::Edit> edit;
    // Set beside the call it belongs to, so a new command has to state its action name along with
    // its call.
    QString name;
    switch (c.command) {
    case CommandCase::codeBlock:
        edit = CodeEditing::makeCodeBlock(page.string, {location, c.length}, c.bytes, style);
        name = QStringLiteral("Code Block");
        break;
    case CommandCase::paragraph:
        edit = CodeEditing::makeParagraph(page.string, location, c.bytes, style);
        name = QStringLiteral("Paragraph");
        break;
    case CommandCase::insertCode:
        edit = CodeEditing::insertCodeBlock(page.string, location, c.bytes, style);
        name = QStringLiteral("Code Block");
        break;
    case CommandCase::insertDiagram:
        // Notation and source are fixed here. The source has no line feed at its end, and the
        // expected page still has the closing fence on its own line.
        edit = CodeEditing::insertDiagram(QStringLiteral("mermaid"), QStringLiteral("a\nb"), page.string, location,
                                          c.bytes, style);
        name = QStringLiteral("Insert Diagram");
        break;
    }
    if (c.expected.isEmpty()) {
        EXPECT_FALSE(edit) << withCaret(edit->bytes, edit->caret).toStdString();
        return;
    }
    ASSERT_TRUE(edit) << page.string.string().toStdString();
    EXPECT_EQ(withCaret(edit->bytes, edit->caret), c.expected);
    EXPECT_EQ(edit->actionName, name);
}

// Making a code block keeps the shown characters, not the markup: "**bo**ld" becomes "bold", and
// the escape in "\\~~~x" disappears. That text then starts with three tildes, so on a page that
// uses tilde fences the new fence needs four. Turning code into a paragraph drops the line that
// holds only blanks, because a blank line would split the text into two paragraphs. Inserted
// blocks go after the caret's whole block with a blank line between them, even when the caret is
// in mid-word; the caret lands inside an empty code block but before a diagram's opening fence.
const CommandCase commandCases[] = {
    {"TwoParagraphsBecomeOneBlock", CommandCase::codeBlock, "a\n\nb\n", "a", 0, 3, "```\na\n\nb|\n```\n"},
    {"BoldBecomesItsCharacters", CommandCase::codeBlock, "**bo**ld\n", "bold", 1, 0, "```\nbold|\n```\n"},
    {"TildeFenceLongerThanTheText", CommandCase::codeBlock, "~~~\nz\n~~~\n\n\\~~~x\n", "~~~x", 0, 0,
     "~~~\nz\n~~~\n\n~~~~\n~~~x|\n~~~~\n"},
    {"CodeIsNoParagraph", CommandCase::codeBlock, "```\nx\n```\n", "x", 0, 0, ""},
    {"CodeBecomesOneParagraph", CommandCase::paragraph, "```\na\n  \nb\n```\n", "a", 0, 0, "a\nb|\n"},
    {"EmptyCodeBecomesAnEmptyParagraph", CommandCase::paragraph, "para\n\n```\n```\n", "\xEF\xBF\xBC", 2, 0,
     "para|\n"},
    {"CodeInAQuoteStays", CommandCase::paragraph, "> ```\n> a\n> ```\n", "a", 0, 0, ""},
    {"InsertAfterTheCaretsBlock", CommandCase::insertCode, "para\n\nnext\n", "ara", 0, 0,
     "para\n\n```\n|```\n\nnext\n"},
    {"InsertWithThePageLineEnding", CommandCase::insertCode, "para\r\n", "ara", 0, 0, "para\r\n\r\n```\r\n|```\r\n"},
    {"InsertADiagram", CommandCase::insertDiagram, "para\n", "ara", 0, 0, "para\n\n|```mermaid\na\nb\n```\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CodeCommands, ::testing::ValuesIn(commandCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct LanguageCase
{
    const char *name;
    QByteArray bytes;
    const char *code; // shown code the container is found at
    // No value clears the word, which is a different request from setting one.
    std::optional<QString> language;
    QByteArray expected; // empty: no edit
};

void PrintTo(const LanguageCase &c, std::ostream *out) { *out << c.name; }

class CodeLanguageWord : public ::testing::TestWithParam<LanguageCase>
{
};

TEST_P(CodeLanguageWord, RewritesOnlyTheFenceWord)
{
    const LanguageCase &c = GetParam();
    const PageText page = pageTextOf(c.bytes);
    const BoxPointer box = CodeEditing::codeBox(page.string, at(page.string, QString::fromUtf8(c.code)), 0);
    ASSERT_TRUE(box) << page.string.string().toStdString();
    // The caret passed in is 0, ahead of the fence, and the resulting caret isn't checked in this
    // table. The separate test below covers how it moves.
    const auto edit = CodeEditing::setLanguage(c.language, box->container(), 0, c.bytes, styleOf(c.bytes));
    if (c.expected.isEmpty()) {
        EXPECT_FALSE(edit) << edit->bytes.toStdString();
        return;
    }
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->bytes, c.expected);
    EXPECT_EQ(edit->actionName, QStringLiteral("Language"));
}

// A language word can't hold blanks or backticks, so "ya ml`" is written as "yaml". Only the first
// word after the fence changes: "title=x" stays. Clearing also removes the blanks after the word,
// but it is refused when attributes such as "{.numbered}" follow. An indented block has no place
// for a word, so setting one fences it, with four tildes in the row whose code contains "~~~";
// with nothing to set, it stays indented.
const LanguageCase languageCases[] = {
    {"SetOnABareFence", "~~~\nx\n~~~\n", "x", QStringLiteral("json"), "~~~json\nx\n~~~\n"},
    {"BlanksAndBackticksDropped", "```\nx\n```\n", "x", QStringLiteral("ya ml`"), "```yaml\nx\n```\n"},
    {"Changed", "```js title=x\nx\n```\n", "x", QStringLiteral("python"), "```python title=x\nx\n```\n"},
    {"SameWordChangesNothing", "```js\nx\n```\n", "x", QStringLiteral("js"), ""},
    {"Cleared", "```js  \nx\n```\n", "x", std::nullopt, "```\nx\n```\n"},
    {"ClearingKeepsAttributes", "~~~json {.numbered}\nx\n~~~\n", "x", std::nullopt, ""},
    {"InAQuote", "> ```\n> x\n> ```\n", "x", QStringLiteral("c"), "> ```c\n> x\n> ```\n"},
    {"IndentedBecomesFenced", "~~~\nz\n~~~\n\n    a\n    ~~~\n", "a", QStringLiteral("js"),
     "~~~\nz\n~~~\n\n~~~~js\na\n~~~\n~~~~\n"},
    {"IndentedWithoutLanguageStays", "text\n\n    a\n", "a", std::nullopt, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, CodeLanguageWord, ::testing::ValuesIn(languageCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CodeLanguageWord, ACaretInsideTheWordGoesToItsEnd)
{
    const QByteArray bytes = "```js\nx\n```\n";
    const PageText page = pageTextOf(bytes);
    const BoxPointer box = CodeEditing::codeBox(page.string, at(page.string, QStringLiteral("x")), 0);
    ASSERT_TRUE(box);
    // Byte 4 is between "j" and "s". That place no longer exists once the word is replaced, so the
    // caret goes to the end of the new word, byte 3 + 4 = 7.
    const auto inside = CodeEditing::setLanguage(QStringLiteral("rust"), box->container(), 4, bytes, styleOf(bytes));
    ASSERT_TRUE(inside);
    EXPECT_EQ(withCaret(inside->bytes, inside->caret), "```rust|\nx\n```\n");
    // Byte 6 is the start of the code line. "rust" is two bytes longer than "js", so the caret
    // moves to 8 and stays before "x". Both calls start from the same bytes and container, as the
    // first result is never applied to them.
    const auto after = CodeEditing::setLanguage(QStringLiteral("rust"), box->container(), 6, bytes, styleOf(bytes));
    ASSERT_TRUE(after);
    EXPECT_EQ(withCaret(after->bytes, after->caret), "```rust\n|x\n```\n");
}

TEST(DiagramSamples, EveryFencedNotationStartsFromOne)
{
    using C = DiagramNotation::Case;
    // The expected number of lines for each sample. The list is written by hand, so a further
    // notation is checked only once it has a row here.
    const std::pair<C, qsizetype> lines[] = {{C::mermaid, 4}, {C::plantuml, 4}, {C::graphviz, 6}, {C::vegaLite, 8},
                                             {C::vega, 17},   {C::wavedrom, 5}, {C::nomnoml, 3},  {C::pikchr, 5},
                                             {C::svgbob, 3},  {C::d2, 2},       {C::math, 1}};
    for (const auto &[notation, count] : lines) {
        const auto sample = DiagramSamples::sampleSource(notation);
        ASSERT_TRUE(sample) << DiagramNotation(notation).rawValue().toStdString();
        // Lines are line feeds plus one, which holds only because a sample doesn't end in a line
        // feed, as the next check requires. Mermaid's 4 lines mean 3 line feeds.
        EXPECT_EQ(sample->count(u'\n') + 1, count) << DiagramNotation(notation).rawValue().toStdString();
        EXPECT_FALSE(sample->endsWith(u'\n'));
    }
    // These two notations have no sample to start from, and the result must be empty rather than
    // an empty text.
    EXPECT_FALSE(DiagramSamples::sampleSource(C::bpmn));
    EXPECT_FALSE(DiagramSamples::sampleSource(C::drawio));
}

} // namespace
