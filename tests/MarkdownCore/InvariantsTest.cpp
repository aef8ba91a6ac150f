/*
 * Runs whole pages through the Markdown code and checks properties that must hold for any input,
 * rather than exact results. Each page is parsed, put back together byte for byte, and then has
 * its reported tables, tasks, links, outline and readable text compared with the bytes they point
 * at. The pages come from a seeded generator, the fixture directory and the corpus, and a few
 * extreme pages test depth, size and time. Checks return a description of the first problem, and
 * an empty string means that none was found.
 */
#include "CorpusPages.h"
#include "TestSupport.h"

#include "MarkdownCore/HeadingSlugs.h"
#include "MarkdownCore/ListItemContext.h"
#include "MarkdownCore/MarkdownTable.h"
#include "MarkdownCore/PageLinks.h"
#include "MarkdownCore/PageLinks_p.h"
#include "MarkdownCore/PageOutline.h"
#include "MarkdownCore/ReadableText.h"
#include "MarkdownCore/TaskMarkers.h"
#include "TimeLimits.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

QByteArray reassembled(const MarkdownDocument &document)
{
    // Replacing no blocks must reproduce the page exactly. A refusal is turned into a marker text,
    // so it fails the comparison with a readable message.
    return document.replacingBlocks({}).value_or(QByteArray("<refused>"));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Empty when every table, task, link and outline range the page facts report lies
// inside the page and at the bytes it names; else the first problem found.
QString factProblems(const MarkdownDocument &document)
{
    const QByteArray &bytes = document.source().bytes();
    const ByteRange page{0, bytes.size()};
    // Puts the offending range into the message, so a failure on a large page can be located by
    // byte offset.
    auto problem = [](const char *what, ByteRange range) {
        std::ostringstream out;
        out << what << ' ' << range;
        return QString::fromStdString(out.str());
    };
    for (const MarkdownBlock *block : document.allBlocks()) {
        if (!block->kind.is(MarkdownBlock::Kind::Tag::table))
            continue;
        const auto table = MarkdownTable::fromBlock(*block, bytes);
        // A table block that yields no table is skipped and not reported as a problem.
        if (!table)
            continue;
        // The two ranges must end together, but the table's range may begin before the block's
        // start; it only has to contain it.
        if (!page.contains(table->range) || table->range.end != block->range.end || !table->range.contains(block->range.start))
            return problem("table range", table->range);
        // Header, delimiter and body are put in page order, so one pass can demand that each line
        // starts no earlier than the previous one ended.
        QList<MarkdownTable::Row> rows{table->header, table->delimiter};
        rows += table->body;
        qsizetype previousLineEnd = table->range.start;
        for (const MarkdownTable::Row &row : rows) {
            // The prefix begins with the line and stays inside it. A row without cells is refused
            // here, which is what allows cells.last() to be used further down.
            if (!table->range.contains(row.line) || row.line.start < previousLineEnd || row.prefix.start != row.line.start
                || !row.line.contains(row.prefix) || row.cells.isEmpty())
                return problem("table row", row.line);
            if (bytes.mid(row.line.start, row.line.size()).contains('\n')
                || bytes.mid(row.line.start, row.line.size()).contains('\r'))
                return problem("table row with a line break", row.line);
            // With a leading pipe, the prefix ends exactly on that pipe. In "| a | b |" with
            // nothing before it, the prefix is empty and the pipe is byte 0.
            if (row.leadingPipe && bytes[row.prefix.end] != '|')
                return problem("table leading pipe", row.line);
            qsizetype previousCellEnd = row.prefix.end;
            for (qsizetype i = 0; i < row.cells.size(); ++i) {
                const MarkdownTable::Cell &cell = row.cells[i];
                if (!row.line.contains(cell.range) || cell.range.start < previousCellEnd
                    || !cell.range.contains(cell.content))
                    return problem("table cell", cell.range);
                // Every cell after the first follows directly on its separator. In "| a | b |" the
                // second cell starts at 5, because the pipe is byte 4.
                if (i > 0 && bytes[cell.range.start - 1] != '|')
                    return problem("table cell separator", cell.range);
                // Content must be trimmed of blanks at both ends. Empty content has no first or
                // last byte of its own, so it is left out of this test.
                if (!cell.content.isEmpty()
                    && (isBlank(bytes[cell.content.start]) || isBlank(bytes[cell.content.end - 1])))
                    return problem("table cell content", cell.content);
                previousCellEnd = cell.range.end;
            }
            // The last cell ends where the closing pipe stands, byte 8 in "| a | b |".
            if (row.trailingPipe && bytes[row.cells.last().range.end] != '|')
                return problem("table trailing pipe", row.line);
            previousLineEnd = row.line.end;
        }
    }
    qsizetype tasks = 0;
    // Counted from the blocks independently of TaskMarkers, so that a missed or surplus mark shows
    // up as differing totals.
    for (const MarkdownBlock *block : document.allBlocks())
        tasks += block->kind.is(MarkdownBlock::Kind::Tag::listItem) && block->kind.checked.has_value();
    const QList<ByteRange> marks = TaskMarkers::ranges(document);
    if (marks.size() != tasks)
        return QStringLiteral("%1 task marks for %2 task items").arg(marks.size()).arg(tasks);
    for (const ByteRange &mark : marks) {
        // A mark is the single byte between the brackets: in "- [ ] task" it is [3, 4), with "["
        // at 2 and "]" at 4. The bounds are tested first, because the later conditions read the
        // bytes on either side.
        if (mark.size() != 1 || mark.start < 1 || mark.end >= bytes.size() || bytes[mark.start - 1] != '['
            || bytes[mark.end] != ']' || !QByteArrayView(" xX").contains(bytes[mark.start]))
            return problem("task mark", mark);
        // Looking up the item from the mark's offset must lead back to the same checkbox, whose
        // range starts one byte earlier, at the "[".
        const auto context = ListItemContext::at(mark.start, document);
        if (!context || !context->checkbox || context->checkbox->start != mark.start - 1)
            return problem("task item context", mark);
    }
    for (const PageLink &link : PageLinks::extract(document)) {
        if (!page.contains(link.range) || link.range.isEmpty())
            return problem("link range", link.range);
        if (link.destinationRange && !page.contains(*link.destinationRange))
            return problem("link destination", *link.destinationRange);
        // A reference link's destination stands in its definition, outside the link's own range,
        // so only inline links must enclose it. HTML images are exempt from that check as well.
        const bool inline_ = !link.referenceLabel && link.kind != PageLink::Kind::htmlImage;
        if (inline_ && link.destinationRange
            && (!link.range.contains(*link.destinationRange)
                || QString::fromUtf8(bytes.mid(link.destinationRange->start, link.destinationRange->size()))
                       != link.destination))
            return problem("link destination bytes", *link.destinationRange);
        // The range was found non-empty and inside the page above, so this byte exists.
        const char first = bytes[link.range.start];
        if ((link.kind == PageLink::Kind::link && first != '[') || (link.kind == PageLink::Kind::image && first != '!')
            || (link.kind == PageLink::Kind::htmlImage && first != '<'))
            return problem("link start", link.range);
    }
    // Parsing blocks with every definition on the page or without must make no difference to the
    // links found.
    if (PageLinks::extractLinks(document, true) != PageLinks::extractLinks(document, false))
        return QStringLiteral("links differ when blocks are parsed with every definition");
    const PageOutline outline(document);
    for (qsizetype i = 0; i < outline.entries.size(); ++i) {
        const auto &entry = outline.entries[i];
        // Offsets may repeat but not go back. A parent must come earlier in the list and be
        // shallower, which also rules out cycles.
        if (entry.byteOffset < 0 || entry.byteOffset >= bytes.size() || (i > 0 && entry.byteOffset < outline.entries[i - 1].byteOffset)
            || (entry.parent && (*entry.parent >= i || outline.entries[*entry.parent].level >= entry.level)))
            return problem("outline entry", {entry.byteOffset, entry.byteOffset});
    }
    for (const ReadableText::Block &block : ReadableText::blocks(document)) {
        if (block.text.isEmpty() || block.offset < 0 || block.offset >= bytes.size())
            return problem("readable text", {block.offset, block.offset});
    }
    return {};
}

// Pieces that exercise the parser's corners; random pages are glued from them.
const char *const fragments[] = {
    "# Heading\n", "Setext\n===\n", "para *em* **strong** _u_\n", "\n", "\n\n", "\r\n", "\r", "- a\n", "  - nested\n",
    "1. one\n", "3) three\n", "- [ ] task\n", "- [x] done\n", "> quote\n", "> [!NOTE]\n", "> > deep\n", ">\n",
    "```js\n", "~~~\n", "    indented\n", "| a | b |\n", "|---|:-:|\n", "| 1 | 2 |\n", "<div>\n", "</div>\n",
    "<!-- c -->\n", "---\n", "...\n", "***\n", "[^1]: note\n", "[^x]: two words\n", "[ref]: /url\n", "\t\n",
    "   \n", "text\\\n", "*", "[", "]", ":", "^", "`", "\xC3\xA9", "\xEF\xBB\xBF", "\t- tab item\n", "+ plus\n",
    "[a](b.md)", "![i](p.png \"t\")", "[r]", "www.x.org ", "<http://a.b>", "<img src=a.png>", "> - [ ] q\n",
    "| x \\| y |\n", "  ", "[\n", "](u)", "[R]: <a b>\n", "[r]: x 'bad\n", "[\u00DF]: /s\n", "[SS]", "[ss]: /t\n",
};

QByteArray randomPage(QRandomGenerator &random, int pieces)
{
    QByteArray page;
    // Pieces are joined without separators, and many have no line break, so neighbours can fuse
    // into new constructs: "[SS]" followed by ":" looks like the start of a definition.
    for (int i = 0; i < pieces; ++i)
        page += fragments[random.bounded(int(std::size(fragments)))];
    return page;
}

} // namespace

TEST(MarkdownInvariants, HoldForRandomPages)
{
    // A fixed seed produces the same pages on every run, so a failure can be repeated.
    QRandomGenerator random(20261215);
    for (int round = 0; round < 3000; ++round) {
        // Between 1 and 24 pieces, since bounded(24) stops at 23.
        const QByteArray page = randomPage(random, 1 + random.bounded(24));
        const MarkdownDocument document(page);
        // ASSERT ends the test at the first bad page and prints that page, instead of flooding the
        // output with similar ones.
        ASSERT_EQ(document.checkInvariants(), QString()) << page.toStdString();
        ASSERT_EQ(reassembled(document), page) << page.toStdString();
        ASSERT_EQ(factProblems(document), QString()) << page.toStdString();
    }
}

TEST(MarkdownInvariants, DeepNestingCostsNoStack)
{
    QElapsedTimer timer;
    timer.start();
    // One line that opens 100,000 nested quotes; code that recursed once per level would risk
    // running out of stack.
    const QByteArray quotes = QByteArray(100'000, '>') + " x\n";
    const MarkdownDocument quoteDocument(quotes);
    EXPECT_EQ(quoteDocument.checkInvariants(), QString());
    EXPECT_EQ(reassembled(quoteDocument), quotes);

    QByteArray lists;
    // Each level is indented two more spaces, the width of "- ", so every item nests in the one
    // before. The indentation adds up to about 4 MB of page.
    for (int depth = 0; depth < 2'000; ++depth)
        lists += QByteArray(depth * 2, ' ') + "- item\n";
    const MarkdownDocument listDocument(lists);
    EXPECT_EQ(listDocument.checkInvariants(), QString());
    // Every depth contributes a list, an item and a paragraph, 6,000 blocks in all.
    EXPECT_EQ(listDocument.allBlocks().size(), 2'000 * 3);
    // The timer was started before the quotes, so the limit covers both pages together.
    EXPECT_LT(timer.elapsed(), Testing::timeLimit(20'000));
}

TEST(MarkdownInvariants, OneHugeLineParsesQuickly)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray page = QByteArray(2'000'000, 'a') + "\n";
    const MarkdownDocument document(page);
    // The block ends before the line break, so its range stops at 2,000,000 although the page has
    // one byte more.
    EXPECT_EQ(Testing::describe(document), std::vector<std::string>{"paragraph [0, 2000000)"});
    EXPECT_LT(timer.elapsed(), Testing::timeLimit(5'000));
}

TEST(MarkdownInvariants, HoldForTheFixturePages)
{
    // Without a subdirectories flag the iterator lists only the .md files directly in this
    // directory.
    QDirIterator it(QStringLiteral(TARVEL_FIXTURES "/pages"), {QStringLiteral("*.md")}, QDir::Files);
    int pages = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray page = file.readAll();
        const MarkdownDocument document(page);
        EXPECT_EQ(document.checkInvariants(), QString()) << file.fileName().toStdString();
        EXPECT_EQ(reassembled(document), page) << file.fileName().toStdString();
        EXPECT_EQ(factProblems(document), QString()) << file.fileName().toStdString();
        ++pages;
    }
    // An empty or wrong directory would otherwise let the test pass without checking anything.
    EXPECT_GT(pages, 0);
}

// Every corpus page: the failure names the file.
TEST(MarkdownInvariants, HoldForTheCorpus)
{
    int pages = 0;
    for (const CorpusPage &corpusPage : corpusPages({.systemPages = true})) {
        const QByteArray &page = corpusPage.bytes;
        const MarkdownDocument document(page);
        const QString problem = document.checkInvariants();
        // A broken parse or a page that does not reassemble stops the run at once, while fact
        // problems below are only recorded, so one run can list them for several pages.
        ASSERT_EQ(problem, QString()) << corpusPage.path.toStdString();
        ASSERT_EQ(reassembled(document), page) << corpusPage.path.toStdString();
        EXPECT_EQ(factProblems(document), QString()) << corpusPage.path.toStdString();
        ++pages;
    }
    EXPECT_GT(pages, 0);
    std::cout << "corpus pages checked: " << pages << '\n';
}
