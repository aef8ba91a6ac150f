/*
 * Checks how an empty line is opened beside an image or a table. The table of cases renders a
 * small page, asks for the line before or behind its first block attachment and inspects the
 * returned change without applying it. The tests after it go on to the next step: one types into
 * the opened line through a whole edit cycle and checks the bytes, the other puts the change into
 * a copy of the text and leaves the table again. Opening a line must not touch the source; the
 * bytes follow when text is typed.
 */
#include "Preview/Session/MediaLines.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/Session/PageEditCycle.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
namespace A = PageAttribute;

// The first block attachment: a callout's title icon is an object character too.
qsizetype firstBlockAttachment(const AttributedText &text)
{
    // An attachment span whose object is of another type is passed over. Without a block
    // attachment the answer is -1, which is why the tests assert a result of at least 0 before
    // they use it.
    for (const AttributedText::Span &span : text.spans(A::attachment)) {
        if (text.object<PageAttachment>(A::attachment, span.start))
            return span.start;
    }
    return -1;
}

struct Page
{
    explicit Page(const QByteArray &bytes) : host(bytes), snapshot(host.renderCurrent()) {}
    const AttributedText &text() const { return snapshot->pageText.string; }
    qsizetype firstAttachment() const { return firstBlockAttachment(text()); }
    AttributedText::Attributes body() const
    {
        return {{A::font, FontCache::systemFont(15, FontWeight::regular)}};
    }
    std::optional<PageEditing::Change> open(bool after) const
    {
        // An attachment takes one character, so at + 1 is the position just behind it and at the
        // one just in front.
        const qsizetype at = firstAttachment();
        return MediaLines::openLineBesideMedia(after ? at + 1 : at, after, text(), host.bytes, snapshot->editStyle, body());
    }
    // Has to stay above snapshot: members are built in this order, and the constructor renders
    // snapshot from host.
    MemoryPageHost host;
    std::shared_ptr<const PageSnapshot> snapshot;
};

struct Case
{
    const char *name;
    QByteArray page;
    bool after;
    QByteArray pendingAt;   // the new line's byte: just after these bytes (after) or at them (before)
    QString insertPrefix;   // empty: no line is opened here
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case;
// without it the output would be the raw bytes of the struct.
void PrintTo(const Case &row, std::ostream *out) { *out << row.name; }

class OpenLineBesideMedia : public testing::TestWithParam<Case>
{
};

TEST_P(OpenLineBesideMedia, OpensAQuoteLineWithThePrefixOfItsQuote)
{
    const Case &row = GetParam();
    const Page page(row.page);
    ASSERT_GE(page.firstAttachment(), 0);
    const std::optional<PageEditing::Change> change = page.open(row.after);
    if (row.insertPrefix.isEmpty()) {
        EXPECT_FALSE(change.has_value());
        return;
    }
    ASSERT_TRUE(change.has_value());
    EXPECT_FALSE(change->changesSource()); // the source learns of the line when it is typed into
    EXPECT_EQ(change->actionName, QStringLiteral("Typing"));
    ASSERT_GE(change->text.length(), 1);
    const auto box = change->text.object<TextContainerBox>(A::container, change->text.length() - 1);
    ASSERT_TRUE(box);
    const TextContainer &line = box->container();
    EXPECT_EQ(line.insertPrefix(), row.insertPrefix);
    ASSERT_TRUE(line.pending.has_value());
    EXPECT_EQ(*line.pending, row.after ? TextContainer::Pending::after : TextContainer::Pending::before);
    const qsizetype found = page.host.bytes.indexOf(row.pendingAt);
    ASSERT_GE(found, 0);
    // The range is empty and marks where the new line belongs in the source. In the quote written
    // without a space the image is found at byte 1 and is 15 bytes long, so a line after it starts
    // at 16.
    EXPECT_EQ(line.byteRange.start, row.after ? found + row.pendingAt.size() : found);
    EXPECT_TRUE(line.byteRange.isEmpty());
    EXPECT_FALSE(change->text.object<PageAttachment>(A::attachment, change->text.length() - 1));
    if (!row.after) {
        // The line goes in front of the attachment's paragraph, and the caret into it.
        const qsizetype start = page.text().paragraphRange(page.firstAttachment()).first;
        EXPECT_EQ(change->characters.location, start);
        EXPECT_EQ(change->caret, start);
        EXPECT_EQ(change->text.string(), QStringLiteral("\n"));
    }
}

// The first line break of a prefix ends the image's line, the bare quote mark makes a blank line
// and the rest begins the new one; without the blank line Markdown would read the typed words as
// part of the image's paragraph. The marks follow the page: two spaces of indentation in the list
// item, no space after the mark where the quote has none.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenLineBesideMedia,
    testing::Values(
        Case{"after an image in a callout", "> [!NOTE]\n> Words.\n>\n> ![Chart](a.png)\n>\n> More.\n", true,
             "![Chart](a.png)", "\n>\n> "},
        Case{"before an image in a callout", "> [!NOTE]\n> Words.\n>\n> ![Chart](a.png)\n>\n> More.\n", false,
             "![Chart](a.png)", "\n>\n> "},
        Case{"after an image in a quote", "Intro.\n\n> ![Chart](a.png)\n", true, "![Chart](a.png)", "\n>\n> "},
        Case{"a quote in a list item", "- Item\n\n  > ![Chart](a.png)\n", true, "![Chart](a.png)", "\n  >\n  > "},
        Case{"a quote written without a space", ">![Chart](a.png)\n", true, "![Chart](a.png)", "\n>\n>"},
        Case{"an image in a plain paragraph", "Intro.\n\n![Chart](a.png)\n", true, "", ""}),
    [](const testing::TestParamInfo<Case> &info) {
        // GoogleTest accepts no spaces in a test name.
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

TEST(MediaLines, ReturnAfterAnImageInACalloutOpensACalloutLineAndTypingWritesIt)
{
    MemoryPageHost host("> [!NOTE]\n> Words.\n>\n> ![Chart](a.png)\n\nAfter.\n");
    PageEditCycle cycle(&host);
    const auto snapshot = host.renderCurrent();
    cycle.setEditStyle(snapshot->editStyle);
    cycle.show(snapshot, PageStyle{}, false);
    const qsizetype at = firstBlockAttachment(cycle.text());
    ASSERT_GE(at, 0);
    cycle.setSelection({at + 1, 0});

    ASSERT_TRUE(cycle.perform(cycle.ruleForKey(PageEditCycle::Key::paragraphBreak)));
    EXPECT_TRUE(host.reported.isEmpty()); // only the view has the line so far
    ASSERT_TRUE(cycle.perform(cycle.ruleForText(QStringLiteral("Below"))));
    EXPECT_EQ(host.bytes, "> [!NOTE]\n> Words.\n>\n> ![Chart](a.png)\n>\n> Below\n\nAfter.\n");
}

TEST(MediaLines, LeavingATableOpensOneLineAfterItAndThenGoesIntoIt)
{
    Page page("| a | b |\n|---|---|\n| 1 | 2 |\n\nAfter\n");
    const qsizetype at = page.firstAttachment();
    ASSERT_GE(at, 0);
    const auto table = page.text().object<PageAttachment>(A::attachment, at);
    ASSERT_TRUE(table && table->tableInfo);

    const auto first = MediaLines::leaveTable(*table, page.text(), page.host.bytes, page.snapshot->editStyle, page.body());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->caret, at + 1);
    ASSERT_TRUE(first->change.has_value());
    EXPECT_FALSE(first->change->changesSource());

    // With that line in the text, leaving again moves into it and opens no second one.
    AttributedText opened = page.text();
    // The change goes into a copy, because the last check below needs the page's text without the
    // added line.
    opened.replaceCharacters(first->change->characters.location, first->change->characters.length, first->change->text);
    const auto again = MediaLines::leaveTable(*table, opened, page.host.bytes, page.snapshot->editStyle, page.body());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->caret, at + 2);
    EXPECT_FALSE(again->change.has_value());

    // A table that lost its table information is not left here.
    PageAttachment lost = *table;
    lost.tableInfo.reset();
    EXPECT_FALSE(MediaLines::leaveTable(lost, page.text(), page.host.bytes, page.snapshot->editStyle, page.body()));
}

} // namespace
} // namespace Tarvel
