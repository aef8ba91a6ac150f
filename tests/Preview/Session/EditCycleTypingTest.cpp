#include "Preview/Session/PageEditCycle.h"

#include "Preview/Session/MemoryPageHost.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
using Key = PageEditCycle::Key;

struct Shown
{
    explicit Shown(const QByteArray &bytes) : host(bytes), cycle(&host)
    {
        const auto snapshot = host.renderCurrent();
        cycle.setEditStyle(snapshot->editStyle);
        cycle.show(snapshot, PageStyle{}, false);
    }
    qsizetype indexOf(const QString &needle) const { return cycle.text().string().indexOf(needle); }
    void caretAfter(const QString &needle)
    {
        const qsizetype index = indexOf(needle);
        ASSERT_GE(index, 0) << needle.toStdString();
        cycle.setSelection({index + needle.size(), 0});
    }
    // Types text one character at a time, as keys come.
    void type(const QString &text)
    {
        for (const QChar c : text)
            cycle.perform(cycle.ruleForText(QString(c)));
    }
    QString rendered() { return host.renderCurrent()->pageText.string.string(); }

    MemoryPageHost host;
    PageEditCycle cycle;
};

// Typing beside an autolink writes the autolink back as it stands, brackets and
// all, wherever its paragraph is.
struct KeptCase
{
    const char *name;
    QByteArray page;
    QString after; // the letter goes after the first occurrence of this text
    QByteArray expected;
};

void PrintTo(const KeptCase &row, std::ostream *out)
{
    *out << row.name;
}

class TypingKeepsAutolinks : public testing::TestWithParam<KeptCase>
{
};

TEST_P(TypingKeepsAutolinks, OnlyTheTypedLetterChanges)
{
    const KeptCase &row = GetParam();
    Shown page(row.page);
    page.caretAfter(row.after);
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(QStringLiteral("x"))));
    EXPECT_EQ(page.host.bytes.toStdString(), row.expected.toStdString());
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypingKeepsAutolinks,
    testing::Values(
        KeptCase{"Paragraph", "More: <https://example.org/x>.\n", "More", "Morex: <https://example.org/x>.\n"},
        KeptCase{"Quote", "> More information: <https://example.org/x>.\n", "information",
                 "> More informationx: <https://example.org/x>.\n"},
        KeptCase{"QuoteAfterTheLink", "> See <https://example.org/x> now\n", "now", "> See <https://example.org/x> nowx\n"},
        KeptCase{"QuoteEmail", "> Mail <someone@example.com> today\n", "Mail", "> Mailx <someone@example.com> today\n"},
        KeptCase{"ListItem", "- Read <https://example.org/a> first\n- two\n", "Read",
                 "- Readx <https://example.org/a> first\n- two\n"},
        KeptCase{"NestedItem", "- one\n  - see <https://e.org/b>\n", "see", "- one\n  - seex <https://e.org/b>\n"},
        KeptCase{"ItemInQuote", "> - go <https://e.org/c> now\n", "go", "> - gox <https://e.org/c> now\n"},
        KeptCase{"Callout", "> [!NOTE]\n> Visit <https://e.org/d>.\n", "Visit", "> [!NOTE]\n> Visitx <https://e.org/d>.\n"},
        KeptCase{"TwoLinesOfAQuote", "> one <https://e.org/e>\n> two\n", "two", "> one <https://e.org/e>\n> twox\n"}));

// Every inline kind, in every container that holds text: typing one letter next to
// a letter of plain text changes only that byte of the page.
TEST(EditCycleTyping, RandomLettersInEveryContainerChangeOnlyTheirByte)
{
    static const char *const inlines[] = {
        "plain words", "*em*", "__strong__", "`code`", "[link](x.md)", "[ref][r]", "<https://e.org/p>",
        "<someone@example.com>", "&amp;", "\\*", "<span>tag</span>", "~~gone~~", "![i](p.png)", "[^n]",
        "www.e.org", "a_b", "&copy;",
    };
    static const char *const containers[] = {"", "> ", "- ", "1. ", "- [ ] ", "> - ", "- a\n  - ", "> [!NOTE]\n> "};
    QRandomGenerator random(6301);
    int typed = 0;
    for (int round = 0; round < 300 && !testing::Test::HasFailure(); ++round) {
        const char *prefix = containers[random.bounded(int(std::size(containers)))];
        QByteArray line = "word";
        const int count = 1 + int(random.bounded(4));
        for (int i = 0; i < count; ++i)
            line += QByteArray(" ") + inlines[random.bounded(int(std::size(inlines)))] + " word";
        const QByteArray page = QByteArray(prefix) + line + "\n\n[r]: y.md\n\n[^n]: The note.\n";
        Shown shown(page);
        // Carets after a letter of plain text, before a letter or a space.
        const AttributedText &text = shown.cycle.text();
        QList<qsizetype> carets;
        for (qsizetype i = 1; i < text.length(); ++i) {
            const QChar before = text.string().at(i - 1);
            const QChar after = text.string().at(i);
            const AttributeValue *style = text.attribute(PageAttribute::inlineStyle, i - 1);
            const bool plain = !style || (std::holds_alternative<qint64>(*style) && std::get<qint64>(*style) == 0);
            if (before.isLetter() && before.unicode() < 128 && (after.isLetter() || after == u' ') && plain
                && !text.attribute(PageAttribute::link, i - 1) && !text.attribute(PageAttribute::link, i)
                && !text.attribute(PageAttribute::atom, i - 1))
                carets.append(i);
        }
        if (carets.isEmpty())
            continue;
        shown.cycle.setSelection({carets[random.bounded(int(carets.size()))], 0});
        const std::string trace = "page: " + page.toStdString();
        if (!shown.cycle.perform(shown.cycle.ruleForText(QStringLiteral("q"))))
            continue; // a read-only place
        ++typed;
        const QByteArray &after = shown.host.bytes;
        ASSERT_EQ(after.size(), page.size() + 1) << trace << "\nafter: " << after.toStdString();
        qsizetype at = 0;
        while (at < page.size() && page[at] == after[at])
            ++at;
        EXPECT_EQ(after[at], 'q') << trace << "\nafter: " << after.toStdString();
        EXPECT_EQ(after.left(at) + after.mid(at + 1), page) << trace << "\nafter: " << after.toStdString();
    }
    EXPECT_GT(typed, 150);
}

// Markdown typed at the start of a line or around a word becomes what it stands
// for, in the page's own style, instead of escaped text.
struct ShortcutCase
{
    const char *name;
    QByteArray page;
    QString after; // typing starts after the first occurrence of this text; empty: at 0
    QString typed;
    QByteArray expected;
};

void PrintTo(const ShortcutCase &row, std::ostream *out)
{
    *out << row.name;
}

class TypedShortcuts : public testing::TestWithParam<ShortcutCase>
{
};

TEST_P(TypedShortcuts, WriteTheirMarkdown)
{
    const ShortcutCase &row = GetParam();
    Shown page(row.page);
    if (row.after.isEmpty())
        page.cycle.setSelection({0, 0});
    else
        page.caretAfter(row.after);
    page.type(row.typed);
    EXPECT_EQ(page.host.bytes.toStdString(), row.expected.toStdString());
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
    EXPECT_FALSE(page.host.bytes.contains('\\'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedShortcuts,
    testing::Values(
        ShortcutCase{"Bullet", "Intro\n\nx\n", "Intro\n", "- ", "Intro\n\n- x\n"},
        ShortcutCase{"Star", "Intro\n\nx\n", "Intro\n", "* ", "Intro\n\n- x\n"},
        ShortcutCase{"Numbered", "Intro\n\ny\n", "Intro\n", "1. ", "Intro\n\n1. y\n"},
        ShortcutCase{"Task", "Intro\n\nt\n", "Intro\n", "[ ] ", "Intro\n\n- [ ] t\n"},
        ShortcutCase{"Heading", "Intro\n\nz\n", "Intro\n", "## ", "Intro\n\n## z\n"},
        ShortcutCase{"Quote", "Intro\n\nw\n", "Intro\n", "> ", "Intro\n\n> w\n"},
        ShortcutCase{"Bold", "Say it\n", "Say ", "**bold**", "Say **bold**it\n"},
        ShortcutCase{"Code", "Say it\n", "Say ", "`tick`", "Say `tick`it\n"},
        ShortcutCase{"Italic", "Say it\n", "Say ", "*so* ", "Say *so* it\n"}));

// After a shortcut the page shows what the bytes say.
TEST(EditCycleTyping, HeadingShortcutShowsAHeading)
{
    Shown page("Intro\n\nz\n");
    page.caretAfter(QStringLiteral("Intro\n"));
    page.type(QStringLiteral("## "));
    const auto rendered = page.host.renderCurrent();
    ASSERT_GE(rendered->blocks.size(), 2);
    EXPECT_TRUE(rendered->blocks[1].kind.is(RenderBlock::Kind::Tag::heading));
    // Shown in the heading's look, as a fresh render of the bytes shows it.
    const qsizetype z = page.indexOf(QStringLiteral("z"));
    ASSERT_GE(z, 0);
    const AttributeValue *shownFont = page.cycle.text().attribute(PageAttribute::font, z);
    const AttributeValue *renderedFont = rendered->pageText.string.attribute(PageAttribute::font, z);
    ASSERT_TRUE(shownFont && renderedFont);
    EXPECT_TRUE(*shownFont == *renderedFont);
    // Typing goes on in the heading.
    page.caretAfter(QStringLiteral("z"));
    page.type(QStringLiteral("y"));
    EXPECT_EQ(page.host.bytes, "Intro\n\n## zy\n");
}

// Text typed at the end of a bold run takes the run's style: the page shows it bold
// and the file holds it inside the strong markers, whether the run was there or
// was just made by typing its markers.
TEST(EditCycleTyping, TextTypedAfterABoldRunIsBoldOnThePageAndInTheFile)
{
    struct Row
    {
        QByteArray page;
        QString after;
        QString typed;
        QByteArray expected;
    };
    const Row rows[] = {
        {"Text **bold** then.\n", QStringLiteral("bold"), QStringLiteral("er"), "Text **bolder** then.\n"},
        {"End **bold**\n", QStringLiteral("bold"), QStringLiteral(" more"), "End **bold more**\n"},
        {"Start\n", QStringLiteral("Start"), QStringLiteral(" **word** more"), "Start **word more**\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.page.toStdString());
        Shown page(row.page);
        page.caretAfter(row.after);
        page.type(row.typed);
        EXPECT_EQ(page.host.bytes.toStdString(), row.expected.toStdString());
        const qsizetype last = page.cycle.selection().location - 1;
        const auto *style = page.cycle.text().value<qint64>(PageAttribute::inlineStyle, last);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(*style & 1, 1);
        EXPECT_EQ(page.cycle.text().string(), page.rendered());
    }
}

// Backspace at the start of a paragraph after a heading joins them: the saved bytes
// and the shown text agree, the join is shown as the page renders it.
TEST(EditCycleTyping, BackspaceIntoAHeadingShowsWhatItSaves)
{
    Shown page("## Configuration\n\nThis configuration\nenables it.\n");
    page.caretAfter(QStringLiteral("Configuration\n"));
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForKey(Key::backspace)));
    EXPECT_EQ(page.host.bytes, "## ConfigurationThis configuration enables it.\n");
    const auto whole = page.host.renderCurrent();
    EXPECT_EQ(page.cycle.text().string(), whole->pageText.string.string());
    // The joined text has the heading's look: the same fonts as a fresh render.
    const qsizetype joined = page.indexOf(QStringLiteral("enables"));
    ASSERT_GE(joined, 0);
    const AttributeValue *shownFont = page.cycle.text().attribute(PageAttribute::font, joined);
    const AttributeValue *renderedFont = whole->pageText.string.attribute(PageAttribute::font, joined);
    ASSERT_TRUE(shownFont && renderedFont);
    EXPECT_TRUE(*shownFont == *renderedFont);
    // Typing goes on in the heading's bytes.
    page.caretAfter(QStringLiteral("enables"));
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(QStringLiteral("!"))));
    EXPECT_EQ(page.host.bytes, "## ConfigurationThis configuration enables! it.\n");
}

// A selection from one block into another is deleted, or typed over, as one edit.
struct AcrossCase
{
    const char *name;
    QByteArray page;
    QString from; // the selection starts at the first occurrence of this text
    QString to;   // and ends after the first occurrence of this text
    QString typed;
    QByteArray expected;
};

void PrintTo(const AcrossCase &row, std::ostream *out)
{
    *out << row.name;
}

class AcrossBlocks : public testing::TestWithParam<AcrossCase>
{
};

TEST_P(AcrossBlocks, ChangeThePageAsOneEdit)
{
    const AcrossCase &row = GetParam();
    Shown page(row.page);
    const qsizetype from = page.indexOf(row.from);
    const qsizetype to = page.indexOf(row.to);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    page.cycle.setSelection({from, to + row.to.size() - from});
    const EditOutcome outcome =
        row.typed.isEmpty() ? page.cycle.ruleForKey(Key::backspace) : page.cycle.ruleForText(row.typed);
    ASSERT_TRUE(page.cycle.perform(outcome));
    EXPECT_EQ(page.host.bytes.toStdString(), row.expected.toStdString());
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcrossBlocks,
    testing::Values(
        AcrossCase{"ListIntoParagraph", "- one\n- two\n\nAfter text\n", "ne", "After ", "", "- otext\n"},
        AcrossCase{"QuoteIntoTaskList", "> quoted line\n\n- [ ] task one\n", "line", "task ", "X",
                   "> quoted Xone\n"},
        AcrossCase{"TableAndParagraph", "Before\n\n| a | b |\n|---|---|\n| c | d |\n\nAfter\n", "fore", "Af", "",
                   "Beter\n"}));

// Shift-Tab then Tab on a nested item, or Tab then Shift-Tab, give the page back as
// it was; the item's siblings keep their bytes and their depth in between.
struct ShiftCase
{
    const char *name;
    QByteArray page;
    Key first;
};

void PrintTo(const ShiftCase &row, std::ostream *out)
{
    *out << row.name;
}

class ListShiftRoundTrip : public testing::TestWithParam<ShiftCase>
{
};

TEST_P(ListShiftRoundTrip, GivesThePageBack)
{
    const ShiftCase &row = GetParam();
    Shown page(row.page);
    page.caretAfter(QStringLiteral("Nested"));
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForKey(row.first)));
    ASSERT_NE(page.host.bytes, row.page);
    const auto depth = [](const QByteArray &bytes) {
        const qsizetype sibling = bytes.indexOf("Sibling");
        if (sibling < 0)
            return qsizetype(-1);
        const qsizetype lineStart = bytes.lastIndexOf('\n', sibling) + 1;
        qsizetype end = lineStart;
        while (end < bytes.size() && bytes[end] == ' ')
            ++end;
        return end - lineStart;
    };
    EXPECT_EQ(depth(page.host.bytes), depth(row.page)) << page.host.bytes.toStdString();
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
    const qsizetype caret = page.cycle.selection().location;
    EXPECT_EQ(page.cycle.text().string().mid(caret - 6, 6), QStringLiteral("Nested"));
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForKey(row.first == Key::outdent ? Key::indent : Key::outdent)));
    EXPECT_EQ(page.host.bytes.toStdString(), row.page.toStdString());
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
    EXPECT_EQ(page.cycle.text().string().mid(page.cycle.selection().location - 6, 6), QStringLiteral("Nested"));
}

INSTANTIATE_TEST_SUITE_P(
    EditCycleTyping, ListShiftRoundTrip,
    testing::Values(
        ShiftCase{"FourSpaceStarItem", "- Parent\n    * Nested new\n    * Sibling\n", Key::outdent},
        ShiftCase{"FourSpaceBetweenItems", "- a\n- Parent\n    - Nested new\n    - Sibling\n- c\n", Key::outdent},
        ShiftCase{"FourSpaceOrdered", "1. Parent\n    1. Nested new\n    2. Sibling\n", Key::outdent},
        ShiftCase{"LastNestedItem", "- Parent\n  - first\n  - Nested new\n", Key::outdent},
        ShiftCase{"LastNestedOrderedItem", "1. Parent\n   1. first\n   2. Nested new\n", Key::outdent},
        ShiftCase{"TwoSpaceFirstItemWithASibling", "- Parent\n  - Nested new\n  - Sibling\n", Key::outdent},
        ShiftCase{"TwoSpaceMiddleItem", "- Parent\n  - first\n  - Nested new\n  - Sibling\n", Key::outdent},
        ShiftCase{"TwoSpaceOrderedMiddleItem", "1. Parent\n   1. first\n   2. Nested new\n   3. Sibling\n",
                  Key::outdent},
        ShiftCase{"TwoSpaceItemWithItsOwnItems", "- Parent\n  - Nested new\n    - own\n  - Sibling\n",
                  Key::outdent},
        ShiftCase{"TabOnAnItemWithItsOwnItems", "- a\n- Nested new\n    - own\n- Sibling\n", Key::indent},
        ShiftCase{"TabOnATwoSpaceItem", "- a\n- Nested new\n  - own\n- Sibling\n", Key::indent}),
    [](const auto &info) { return std::string(info.param.name); });

// Return at the end of an item's text puts the new item right after that line,
// before reference definitions written inside the item.
TEST(EditCycleTyping, ReturnInAnItemWithDefinitionsAddsTheItemAfterItsText)
{
    Shown page("- onetwo\n\n  [a]: x.md\n- three\n");
    page.caretAfter(QStringLiteral("one"));
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForKey(Key::newline)));
    EXPECT_EQ(page.host.bytes, "- one\n- two\n\n  [a]: x.md\n- three\n");
}

// A footnote whose text starts on the next, indented line shows that text, and
// typing in it reaches the note's bytes.
TEST(EditCycleTyping, FootnoteTextOnTheNextLineIsShownAndEditable)
{
    Shown page("Text.[^1]\n\n[^1]:\n    The note's text.\n");
    ASSERT_GE(page.indexOf(QStringLiteral("The note's text.")), 0) << page.cycle.text().string().toStdString();
    page.caretAfter(QStringLiteral("The note"));
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(QStringLiteral("!"))));
    EXPECT_EQ(page.host.bytes, "Text.[^1]\n\n[^1]:\n    The note!'s text.\n");
}

// Keys and typing inside code: each step is a key ("\n" Return, "\r" Shift-Return,
// "\t" Tab, "\x01" Shift-Tab, "\b" Backspace) or a typed character. The shown text
// stays what the page renders to.
struct CodeCase
{
    const char *name;
    QByteArray page;
    QString after;
    QString steps;
    QByteArray expected;
    bool opensParagraph = false; // an empty paragraph shown in the view only stays
};

void PrintTo(const CodeCase &row, std::ostream *out)
{
    *out << row.name;
}

class CodeInTheCycle : public testing::TestWithParam<CodeCase>
{
};

TEST_P(CodeInTheCycle, WritesOnlyTheCodeBytes)
{
    const CodeCase &row = GetParam();
    Shown page(row.page);
    page.caretAfter(row.after);
    for (const QChar c : row.steps) {
        switch (c.unicode()) {
        case '\n': page.cycle.perform(page.cycle.ruleForKey(Key::newline)); break;
        case '\r': page.cycle.perform(page.cycle.ruleForKey(Key::paragraphBreak)); break;
        case '\t': page.cycle.perform(page.cycle.ruleForKey(Key::indent)); break;
        case 0x01: page.cycle.perform(page.cycle.ruleForKey(Key::outdent)); break;
        case '\b': page.cycle.perform(page.cycle.ruleForKey(Key::backspace)); break;
        default: page.cycle.perform(page.cycle.ruleForText(QString(c))); break;
        }
    }
    EXPECT_EQ(page.host.bytes.toStdString(), row.expected.toStdString());
    if (!row.opensParagraph)
        EXPECT_EQ(page.cycle.text().string(), page.rendered());
}

const QString header = QString(QChar(0xFFFC)) + u'\n';

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeInTheCycle,
    testing::Values(
        CodeCase{"ReturnInAQuotedBlock", "> ```\n> ab\n> ```\n", "ab", "\ncd", "> ```\n> ab\n> cd\n> ```\n"},
        CodeCase{"ReturnKeepsTheListIndentation", "- item\n\n  ```\n  a\n  ```\n", "a", "\nb",
                 "- item\n\n  ```\n  a\n  b\n  ```\n"},
        CodeCase{"TabTypesATab", "```\nab\n```\n", header, "\t", "```\n\tab\n```\n"},
        CodeCase{"ShiftTabTakesFourSpaces", "```\n      ab\n```\n", "ab", "\x01x", "```\n  abx\n```\n"},
        CodeCase{"Backspace", "```\nabc\n```\n", "abc", "\b", "```\nab\n```\n"},
        CodeCase{"BackspaceRemovesAnEmptyBlock", "para\n\n```\n```\n", "para\n" + header, "\bz", "para\n\nz\n", true},
        CodeCase{"ReturnAtTheEndOfAnIndentedBlock", "text\n\n    a\n", "a", "\nb", "text\n\n```\na\nb\n```\n"},
        CodeCase{"ReturnAfterATypedFenceLine", "para\n", "para", "\n~~~js\nx", "para\n\n~~~js\nx\n~~~\n"},
        CodeCase{"ReturnAfterFourTypedBackticks", "para\n", "para", "\n````\nx", "para\n\n````\nx\n````\n"},
        CodeCase{"ShiftReturnLeavesTheBlock", "```\nab\n```\n", "ab", "\rz", "```\nab\n```\n\nz\n", true}),
    [](const testing::TestParamInfo<CodeCase> &info) { return std::string(info.param.name); });

TEST(CodeInTheCycle, PastedLinesTakeThePageLineEnding)
{
    Shown page("```\r\nab\r\n```\r\n");
    page.caretAfter(QStringLiteral("a"));
    ASSERT_TRUE(page.cycle.perform(page.cycle.ruleForText(QStringLiteral("1\r\n2\u20283"))));
    EXPECT_EQ(page.host.bytes.toStdString(), "```\r\na1\r\n2\r\n3b\r\n```\r\n");
    EXPECT_EQ(page.cycle.text().string(), page.rendered());
}

} // namespace
} // namespace Tarvel

namespace Tarvel {
namespace {

// An empty heading, as the "## " shortcut leaves it in an empty paragraph, takes typing.
TEST(EditCycleTyping, AnEmptyHeadingTakesTheTextTypedIntoIt)
{
    Shown page("Intro\n\n## \n\n* item\n");
    page.cycle.setSelection({page.indexOf(QStringLiteral("Intro")) + 6, 0});
    page.type(QStringLiteral("Sub"));
    EXPECT_EQ(page.host.bytes, "Intro\n\n## Sub\n\n* item\n");
}

} // namespace
} // namespace Tarvel
