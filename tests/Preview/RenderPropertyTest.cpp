/*
 * Renders whole Markdown pages and checks that the shown text can be traced back to its bytes.
 * collectRuns flattens the blocks into run lists and task marker ranges; checkRenderedPage joins
 * runs that share a container back into source form, and spellsOut compares that with the bytes of
 * the container's range. The tests feed it the fixture pages and, if TARVEL_CORPUS is set, a
 * directory tree of pages.
 */
#include "PreviewTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;

namespace {

// Every run list of a page with where it was found, nested kinds included.
void collectRuns(const RenderBlock::Kind &kind, QList<QList<InlineRun>> &lists, QList<ByteRange> &tasks)
{
    using Tag = RenderBlock::Kind::Tag;
    switch (kind.tag()) {
    case Tag::title:
    case Tag::heading:
    case Tag::paragraph:
        lists.append(kind.runs());
        break;
    case Tag::quote:
    case Tag::callout:
        for (const auto &child : kind.content())
            collectRuns(child, lists, tasks);
        break;
    case Tag::list:
        for (const auto &item : kind.items()) {
            if (item.taskMarker)
                tasks.append(*item.taskMarker);
            for (const auto &child : item.content)
                collectRuns(child, lists, tasks);
        }
        break;
    case Tag::table:
        for (const auto &cell : kind.tableValue().header)
            lists.append(cell);
        for (const auto &row : kind.tableValue().rows) {
            for (const auto &cell : row)
                lists.append(cell);
        }
        break;
    case Tag::footnotes:
        for (const auto &note : kind.footnoteList())
            lists.append(note.runs);
        break;
    default:
        break;
    }
}

// The source form of a container's runs against its bytes: equal but for the
// delimiters of emphasis, strikethrough, code and the opening bracket of links,
// and the underline tags, which no run stands for (nor the padding spaces inside
// code delimiters).
bool spellsOut(const QString &runs, const QString &bytes)
{
    static const QRegularExpression underlineTag(QStringLiteral("<\\s*/?\\s*u\\s*>"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // q walks the runs and p the bytes. A byte equal to the next shown character is consumed
    // first, so a star that is shown counts as text and only an unmatched one as markup. For runs
    // "a b" and bytes "a *b*" both stars are skipped and q ends at 3, the full length.
    qsizetype q = 0;
    for (qsizetype p = 0; p < bytes.size(); ++p) {
        const QChar c = bytes[p];
        if (q < runs.size() && runs[q] == c) {
            ++q;
            continue;
        }
        // Inside a quote the next line repeats the > prefix, so that and any indentation are
        // skipped with the break, as is the line feed after a carriage return.
        if (q < runs.size() && runs[q] == QLatin1Char(' ') && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            // a line break inside inline code, shown as a space
            while (p + 1 < bytes.size() && QStringLiteral("\n \t>").contains(bytes[p + 1]))
                ++p;
            ++q;
            continue;
        }
        if (const auto tag = underlineTag.match(bytes, p, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
            tag.hasMatch()) {
            // One less than the tag's length, because the loop's own ++p takes the last character.
            p += tag.capturedLength() - 1;
            continue;
        }
        // The closing bracket is not in the set: checkRenderedPage supplies it through the link's
        // suffix, so it has to match.
        const bool markup = QStringLiteral("*_~`[").contains(c);
        const bool codePadding = c == QLatin1Char(' ')
            && ((p > 0 && bytes[p - 1] == QLatin1Char('`')) || (p + 1 < bytes.size() && bytes[p + 1] == QLatin1Char('`')));
        if (!markup && !codePadding)
            return false;
    }
    return q == runs.size();
}

// For every text container: its runs, with atoms standing for their source, spell
// out exactly the bytes of its range; task markers sit between "[" and "]".
} // namespace

// Outside the unnamed namespace because TablesTest.cpp calls it too. A failed ASSERT returns from
// this function only; the caller carries on.
void checkRenderedPage(const QByteArray &page, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    const QList<RenderBlock> blocks = render(page, true);
    QList<QList<InlineRun>> lists;
    QList<ByteRange> tasks;
    for (const RenderBlock &block : blocks)
        collectRuns(block.kind, lists, tasks);
    for (const QList<InlineRun> &runs : lists) {
        qsizetype i = 0;
        while (i < runs.size()) {
            if (!runs[i].container) {
                ++i;
                continue;
            }
            const TextContainer container = *runs[i].container;
            QString source;
            std::optional<LinkSource> openLink;
            for (; i < runs.size() && runs[i].container == container; ++i) {
                // The suffix goes in once, when the link source changes, so a link split over
                // several runs is closed after its last one. For [a *b*](x) the source becomes a
                // b](x), and spellsOut skips the opening bracket and the stars.
                if (openLink && runs[i].linkSource != openLink)
                    source += openLink->suffix;
                openLink = runs[i].linkSource;
                source += runs[i].atom ? *runs[i].atom : runs[i].text;
            }
            // A link that ends the container has no later run to trigger its suffix.
            if (openLink)
                source += openLink->suffix;
            ASSERT_GE(container.byteRange.start, 0);
            ASSERT_LE(container.byteRange.end, page.size());
            // Cut before decoding, since the offsets count UTF-8 bytes and not characters.
            const QString expected = QString::fromUtf8(page.mid(container.byteRange.start, container.byteRange.size()));
            EXPECT_TRUE(spellsOut(source, expected))
                << "container " << container.byteRange << "\n shown: " << source.toStdString()
                << "\n bytes: " << expected.toStdString();
        }
    }
    for (const ByteRange &task : tasks) {
        ASSERT_GE(task.start, 1);
        ASSERT_LE(task.end + 1, page.size());
        // The marker with one byte on each side: in "- [x] a" the marker starts at byte 3 and the
        // box is bytes 2 to 4.
        const QByteArray box = page.mid(task.start - 1, 3);
        EXPECT_TRUE(box == "[ ]" || box == "[x]" || box == "[X]") << box.constData();
    }
}

TEST(RenderProperty, FixturePagesMapShownTextToTheirBytes)
{
    QDirIterator it(QStringLiteral(TARVEL_FIXTURES "/pages"), {QStringLiteral("*.md")}, QDir::Files);
    int pages = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        checkRenderedPage(file.readAll(), it.filePath());
        ++pages;
    }
    // A missing or empty fixture directory would otherwise pass without a single check.
    EXPECT_GT(pages, 0);
}

TEST(RenderProperty, CorpusPagesMapShownTextToTheirBytes)
{
    const QByteArray corpus = qgetenv("TARVEL_CORPUS");
    if (corpus.isEmpty())
        GTEST_SKIP() << "TARVEL_CORPUS is not set";
    QDirIterator it(QString::fromLocal8Bit(corpus), {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            checkRenderedPage(file.readAll(), it.filePath());
    }
}
