/*
 * Checks how Markdown is copied from a rendered page and pasted into one. Each page goes through
 * the render model, which gives the shown text and its edit style. Selections are found by
 * searching the shown text, while the expected results are written as page source. A copy turns a
 * range into Markdown plus a flag for block content; a paste turns that pair and a selection into
 * new page bytes or a refusal. The last two tests add the encoded clipboard record that sits
 * between the two.
 */
#include "Preview/Clipboard/MarkdownClipboard.h"

#include "Preview/Session/MemoryPageHost.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using MarkdownClipboard::Copied;
using PageEditing::CharacterRange;
using Testing::MemoryPageHost;

// A page rendered by the real render model.
struct RenderedPage
{
    // Text and style are taken from one snapshot of the same bytes, so the ranges found here, the
    // style and the source handed to the clipboard calls all describe one page.
    explicit RenderedPage(const QByteArray &page) : bytes(page)
    {
        const auto snapshot = MemoryPageHost(page).renderCurrent();
        text = snapshot->pageText.string;
        style = snapshot->editStyle;
    }
    // From the start of the first needle to the end of the second.
    CharacterRange between(const QString &from, const QString &to) const
    {
        const qsizetype start = text.string().indexOf(from);
        // The second search begins where the first needle starts, so both needles may be the same:
        // in "One", "ne" and "ne" give start 1, end 3 and the range {1, 2}.
        const qsizetype end = text.string().indexOf(to, start) + to.size();
        // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and do
        // not compile in a function that returns one.
        EXPECT_GE(start, 0) << from.toStdString();
        return {start, end - start};
    }
    qsizetype after(const QString &needle) const
    {
        const qsizetype index = text.string().indexOf(needle);
        EXPECT_GE(index, 0) << needle.toStdString();
        return index + needle.size();
    }
    std::optional<Copied> copy(CharacterRange range) const
    {
        return MarkdownClipboard::selectionMarkdown(text, bytes, style, range);
    }
    // An empty result is a refused paste. The action name is checked here, so each accepted paste
    // in these tests covers it. The page itself stays as it was, which lets one page take several
    // pastes.
    std::optional<QByteArray> paste(const Copied &copied, CharacterRange selection) const
    {
        MarkdownClipboard::PasteTarget target{&text, bytes, style, selection, std::nullopt};
        const auto edit = MarkdownClipboard::paste(copied, target);
        if (!edit)
            return std::nullopt;
        EXPECT_EQ(edit->actionName, QStringLiteral("Paste"));
        return edit->bytes;
    }

    QByteArray bytes;
    AttributedText text;
    PageEditing::Style style;
};

struct CopyCase
{
    const char *name;
    QByteArray page;
    QString from, to; // the selection, by the text shown
    std::optional<Copied> expected;
};

TEST(MarkdownClipboard, SelectionMarkdown)
{
    // The flag is false for a piece of one line and true once the copy spans lines. A cut inside a
    // style closes it again: "ld wo" starts at 7 and "words" ends at 15, so the eight characters
    // between get ** on both sides. A copy from the start of a heading brings its ##, while a list
    // item entered at its text comes without its dash and the next item keeps it.
    const CopyCase cases[] = {
        {"inside one paragraph keeps its styles", "Some **bold words** here\n", "ld wo", "words",
         Copied{"**ld words**", false}},
        {"one code line", "```\nfirst line\nsecond\n```\n", "first", "first", Copied{"first", false}},
        {"code lines", "```\nfirst line\nsecond\n```\n", "line", "sec", Copied{"line\nsec", true}},
        {"list item into a later paragraph", "- one item\n- two\n\nA *later* paragraph\n", "item", "A lat",
         Copied{"item\n- two\n\nA *lat*", true}},
        {"heading start copies its marks", "## Head\n\nBody text\n\nEnd\n", "Head", "Body text",
         Copied{"## Head\n\nBody text", true}},
        {"a closing paragraph break is not copied", "One\n\nTwo\n\nThree\n", "One", "One\n",
         Copied{"One", false}},
    };
    for (const CopyCase &row : cases) {
        const RenderedPage page(row.page);
        EXPECT_EQ(page.copy(page.between(row.from, row.to)), row.expected) << row.name;
    }
}

TEST(MarkdownClipboard, WholeTextCopiesTheWholeSourceWithoutTrailingBreaks)
{
    const RenderedPage page("---\ntitle: T\n---\n\n# Title\n\nText [link](a.md)\n\n\n");
    // The range covers all the shown text, and the result still has the front matter and the link
    // address as the source writes them.
    const auto copied = page.copy({0, page.text.length()});
    ASSERT_TRUE(copied);
    EXPECT_EQ(*copied, (Copied{"---\ntitle: T\n---\n\n# Title\n\nText [link](a.md)", true}));
}

TEST(MarkdownClipboard, NothingToCopy)
{
    const RenderedPage page("One\n\nTwo\n");
    // Three ranges with nothing to copy: an empty one inside a word, one that starts at the end of
    // the text, and one that holds just the break between two paragraphs.
    EXPECT_FALSE(page.copy({1, 0}));
    EXPECT_FALSE(page.copy({page.text.length(), 2}));
    const qsizetype breakAt = page.text.string().indexOf(u'\n');
    EXPECT_FALSE(page.copy({breakAt, 1}));
}

struct PasteCase
{
    const char *name;
    QByteArray page;
    QString caretAfter;
    Copied copied;
    std::optional<QByteArray> expected;
};

TEST(MarkdownClipboard, PasteGoesWhereTheCaretIs)
{
    const Copied blocks{"- a\n- b", true};
    // Inline text goes in at the caret, but blocks need a boundary: inside a paragraph they split
    // it, with a blank line on each side, and inside a list they wait until its end. With the
    // caret at a heading's edge the heading stays whole. On a CRLF page the mixed breaks of
    // "x\r\ny\rz\n" all become \r\n and the closing one is dropped before the separators are
    // added.
    const PasteCase cases[] = {
        {"inline into a paragraph", "Hello world\n", "Hello", Copied{" *big*", false}, "Hello *big* world\n"},
        {"blocks split a paragraph", "Hello world\n", "Hello ", blocks, "Hello \n\n- a\n- b\n\nworld\n"},
        {"blocks before a heading at its start", "Intro\n\n## Head\n", "Intro\n", blocks,
         "Intro\n\n- a\n- b\n\n## Head\n"},
        {"blocks after a heading at its end", "## Head\n\nNext\n", "Head", blocks, "## Head\n\n- a\n- b\n\nNext\n"},
        {"blocks after the whole list", "- one\n- two\n\nAfter\n", "one", Copied{"Para", true},
         "- one\n- two\n\nPara\n\nAfter\n"},
        {"page line endings", "Hello world\r\n", "Hello ", Copied{"x\r\ny\rz\n", true},
         "Hello \r\n\r\nx\r\ny\r\nz\r\n\r\nworld\r\n"},
        {"not into code", "```\ncode\n```\n", "co", Copied{"x", false}, std::nullopt},
    };
    for (const PasteCase &row : cases) {
        const RenderedPage page(row.page);
        EXPECT_EQ(page.paste(row.copied, {page.after(row.caretAfter), 0}), row.expected) << row.name;
    }
}

TEST(MarkdownClipboard, SelectionAcrossTwoContainersIsNotPastedOver)
{
    const RenderedPage page("One\n\nTwo\n");
    // The range runs over the break between the paragraphs, so even inline text is refused.
    EXPECT_FALSE(page.paste(Copied{"x", false}, page.between("ne", "Tw")));
    // Within one container the selection is replaced.
    EXPECT_EQ(page.paste(Copied{"*x*", false}, page.between("ne", "ne")), QByteArray("O*x*\n\nTwo\n"));
}

TEST(MarkdownClipboard, CopiedInOnePagePastedInAnotherIsTheSameMarkdown)
{
    const RenderedPage source("# Guide\n\nFirst **bold** line\n\n- item one\n- item `two`\n\n> quoted\n\nEnd\n");
    const auto copied = source.copy(source.between("First", "quoted"));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->markdown, QStringLiteral("First **bold** line\n\n- item one\n- item `two`\n\n> quoted"));
    // Through the clipboard record.
    const auto read = MarkdownClipboard::pastedText(MarkdownClipboard::encode(*copied), copied->markdown);
    ASSERT_TRUE(read);
    const RenderedPage target("Before\n\nAfter\n");
    // The caret is at offset 7, the start of "After", so the blocks land between the two
    // paragraphs.
    const auto pasted = target.paste(*read, {target.after("Before\n"), 0});
    ASSERT_TRUE(pasted);
    EXPECT_EQ(*pasted, "Before\n\n" + copied->markdown.toUtf8() + "\n\nAfter\n");

    // This copy is a single styled line, so it goes inside the word: "Bef", then "st **bold**",
    // then "ore".
    const auto inlineCopy = source.copy(source.between("st ", "bold"));
    ASSERT_TRUE(inlineCopy);
    const auto inlinePasted = target.paste(*inlineCopy, {target.after("Bef"), 0});
    EXPECT_EQ(inlinePasted, QByteArray("Befst **bold**ore\n\nAfter\n"));
}

TEST(MarkdownClipboard, PastedTextReadsTheRecordThenMultiLineText)
{
    // An unreadable record falls back to the plain text, which counts as blocks when it has
    // several lines and gets \n breaks. One plain line without a record gives no value. A readable
    // record wins over the text beside it.
    EXPECT_EQ(MarkdownClipboard::pastedText(QByteArray("{bad"), QStringLiteral("a\r\nb")), (Copied{"a\nb", true}));
    EXPECT_EQ(MarkdownClipboard::pastedText(std::nullopt, QStringLiteral("one line")), std::nullopt);
    EXPECT_EQ(MarkdownClipboard::pastedText(MarkdownClipboard::encode({"m", false}), QStringLiteral("x\ny")),
              (Copied{"m", false}));
}

} // namespace
} // namespace Tarvel
