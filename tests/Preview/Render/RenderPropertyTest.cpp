#include "CorpusPages.h"
#include "InlineScanCheck.h"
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
void collectRuns(const RenderBlock::Kind &kind, QList<QList<InlineRun>> &lists, QList<ByteRange> &tasks,
                 QList<RenderBlock::Kind> &code)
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
            collectRuns(child, lists, tasks, code);
        break;
    case Tag::list:
        for (const auto &item : kind.items()) {
            if (item.taskMarker)
                tasks.append(*item.taskMarker);
            for (const auto &child : item.content)
                collectRuns(child, lists, tasks, code);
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
    case Tag::code:
        code.append(kind);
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
    qsizetype q = 0;
    for (qsizetype p = 0; p < bytes.size(); ++p) {
        const QChar c = bytes[p];
        if (q < runs.size() && runs[q] == c) {
            ++q;
            continue;
        }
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
            p += tag.capturedLength() - 1;
            continue;
        }
        const bool markup = QStringLiteral("*_~`[").contains(c);
        const bool codePadding = c == QLatin1Char(' ')
            && ((p > 0 && bytes[p - 1] == QLatin1Char('`')) || (p + 1 < bytes.size() && bytes[p + 1] == QLatin1Char('`')));
        if (!markup && !codePadding)
            return false;
    }
    return q == runs.size();
}

// A code container's bytes, line by line, are its prefix bytes (blanks and ">"
// as the continuation prefix has them) and then exactly that line of the code text.
void checkCodeContainer(const RenderBlock::Kind &code, const QByteArray &page)
{
    const TextContainer container = *code.editable().container;
    const QByteArray text = code.text().toUtf8();
    ASSERT_GE(container.byteRange.start, 0);
    ASSERT_LE(container.byteRange.end, page.size());
    EXPECT_EQ(container.blockRange, container.byteRange);
    if (container.opensLine) {
        EXPECT_TRUE(container.byteRange.isEmpty());
        EXPECT_TRUE(text.isEmpty());
        const qsizetype at = container.byteRange.start;
        EXPECT_TRUE(at > 0 && (page[at - 1] == '\n' || page[at - 1] == '\r')) << at;
        return;
    }
    QList<QByteArray> lines;
    QByteArray line;
    const QByteArray bytes = page.mid(container.byteRange.start, container.byteRange.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines.append(line);
            line.clear();
        } else {
            line += bytes[i];
        }
    }
    lines.append(line);
    const QList<QByteArray> codeLines = text.split('\n');
    ASSERT_EQ(lines.size(), codeLines.size()) << "code: " << text.constData() << "\n bytes: " << bytes.constData();
    ASSERT_EQ(container.codePrefixes().size(), codeLines.size());
    const QByteArray prefix = container.continuationPrefix.toUtf8();
    for (qsizetype j = 0; j < lines.size(); ++j) {
        const qsizetype skip = j == 0 ? 0 : container.codePrefixes()[j];
        ASSERT_LE(skip, lines[j].size());
        EXPECT_EQ(lines[j].left(skip), prefix.left(skip)) << "line " << j;
        EXPECT_EQ(lines[j].mid(skip), codeLines[j]) << "line " << j;
    }
}

// For every text container: its runs, with atoms standing for their source, spell
// out exactly the bytes of its range (code: line by line after the prefixes); task
// markers sit between "[" and "]".
} // namespace

void checkRenderedPage(const QByteArray &page, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    const QList<RenderBlock> blocks = render(page, true);
    QList<QList<InlineRun>> lists;
    QList<ByteRange> tasks;
    QList<RenderBlock::Kind> code;
    for (const RenderBlock &block : blocks)
        collectRuns(block.kind, lists, tasks, code);
    for (const RenderBlock::Kind &kind : code) {
        if (kind.editable().container)
            checkCodeContainer(kind, page);
    }
    for (const QList<InlineRun> &runs : lists) {
        qsizetype i = 0;
        while (i < runs.size()) {
            if (!runs[i].container) {
                ++i;
                continue;
            }
            const TextContainer container = *runs[i].container;
            const qsizetype first = i;
            QString source;
            std::optional<LinkSource> openLink;
            for (; i < runs.size() && runs[i].container == container; ++i) {
                if (openLink && runs[i].linkSource != openLink)
                    source += openLink->suffix;
                openLink = runs[i].linkSource;
                // The text of an autolink in angle brackets: a link with no link source and no atom.
                const bool angle = runs[i].link && !runs[i].linkSource && !runs[i].atom;
                source += angle ? QLatin1Char('<') + runs[i].text + QLatin1Char('>')
                                : runs[i].atom ? *runs[i].atom : runs[i].text;
            }
            if (openLink)
                source += openLink->suffix;
            ASSERT_GE(container.byteRange.start, 0);
            ASSERT_LE(container.byteRange.end, page.size());
            const QString expected = QString::fromUtf8(page.mid(container.byteRange.start, container.byteRange.size()));
            EXPECT_TRUE(spellsOut(source, expected))
                << "container " << container.byteRange << "\n shown: " << source.toStdString()
                << "\n bytes: " << expected.toStdString();
            // The scan that spares the render writing the container back agrees with the writer.
            EXPECT_EQ(scanMissesAnEscape(runs.mid(first, i - first), container.isATX,
                                         container.kind.tag == TextContainer::Kind::Tag::cell),
                      "");
            // So does following what the writer writes along the bytes, as the check of
            // fixed brackets does, for the bytes and for bytes with a backslash more.
            const QByteArray bytes = page.mid(container.byteRange.start, container.byteRange.size());
            const bool cell = container.kind.tag == TextContainer::Kind::Tag::cell;
            EXPECT_EQ(followingMissesTheWriter(runs.mid(first, i - first), container.isATX, cell, bytes), "");
            if (const qsizetype bracket = bytes.indexOf('['); bracket >= 0) {
                EXPECT_EQ(followingMissesTheWriter(runs.mid(first, i - first), container.isATX, cell,
                                                   QByteArray(bytes).insert(bracket, '\\')),
                          "");
            }
        }
    }
    for (const ByteRange &task : tasks) {
        ASSERT_GE(task.start, 1);
        ASSERT_LE(task.end + 1, page.size());
        const QByteArray box = page.mid(task.start - 1, 3);
        EXPECT_TRUE(box == "[ ]" || box == "[x]" || box == "[X]") << box.constData();
    }
}

namespace {

// Text of letters, digits, blanks and plain punctuation: nothing any check could
// take for markup.
bool isPlainText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isLetterOrNumber() && !QStringLiteral(" .,;:?'\"()-").contains(c))
            return false;
    }
    return true;
}

void collectParagraphs(const RenderBlock::Kind &kind, QList<QList<InlineRun>> &paragraphs)
{
    using Tag = RenderBlock::Kind::Tag;
    if (kind.is(Tag::paragraph))
        paragraphs.append(kind.runs());
    if (kind.is(Tag::quote) || kind.is(Tag::callout)) {
        for (const auto &child : kind.content())
            collectParagraphs(child, paragraphs);
    }
    if (kind.is(Tag::list)) {
        for (const auto &item : kind.items()) {
            for (const auto &child : item.content)
                collectParagraphs(child, paragraphs);
        }
    }
}

} // namespace

// Independent of the checks that drop containers: every paragraph of plain text, at
// the top, in list items and in quotes, is editable.
void checkPlainParagraphsEditable(const QByteArray &page, const QString &name)
{
    SCOPED_TRACE(name.toStdString());
    QList<QList<InlineRun>> paragraphs;
    for (const RenderBlock &block : render(page))
        collectParagraphs(block.kind, paragraphs);
    for (const QList<InlineRun> &runs : paragraphs) {
        if (!isPlainText(shown(runs)))
            continue;
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const InlineRun &run) { return run.container.has_value(); }))
            << "not editable: " << shown(runs).toStdString();
    }
}

TEST(RenderProperty, PlainParagraphsAreEditable)
{
    const QByteArray pages[] = {"a <x@y.net>.\n", "<https://x.org>\n", "a\n c\n", "a\n    c\n", "- a\n   c\n",
                                "> a\n>  c\n", ":   text\n    more\n", "> - a\n>    c\n", "1. a\n\n      b\n      c\n",
                                // a reference label with code in it
                                "a [b][`c`] d\n\n[`c`]: u\n", "- a [`b`][`c`] or\n  d\n\n[`c`]: u\n",
                                // code spans in later lines of nested text, and spans across lines
                                "* [ ] a\n  `b`.\n", "  * [ ] a\n    `b`.\n", "- `a\n  b` c\n", "1. a\n   `b\n   c` d\n",
                                "- a `b\n  c`\n", "> a `b\n> c` d\n", "a `b\n    c` d\n", "- [ ] a `b\n  c` d\n",
                                "> - a `b\n>   c` d\n"};
    for (const QByteArray &page : pages)
        checkPlainParagraphsEditable(page, QString::fromUtf8(page));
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
    EXPECT_GT(pages, 0);
}

// The fixtures above must not pass by leaving code and cells uneditable.
TEST(RenderProperty, FixtureCodeAndEscapedPipeCellsAreEditable)
{
    for (const char *name : {"render-code-crlf.md", "render-code-tables.md"}) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(TARVEL_FIXTURES "/pages/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QList<InlineRun>> lists;
        QList<ByteRange> tasks;
        QList<RenderBlock::Kind> code;
        for (const RenderBlock &block : render(file.readAll()))
            collectRuns(block.kind, lists, tasks, code);
        EXPECT_GE(code.size(), 4);
        for (const RenderBlock::Kind &kind : code)
            EXPECT_TRUE(kind.editable().container) << kind.text().toStdString();
        const qsizetype escapedCells = std::count_if(lists.begin(), lists.end(), [](const QList<InlineRun> &runs) {
            return !runs.isEmpty() && runs.first().container && shown(runs).contains(QLatin1Char('|'));
        });
        EXPECT_GE(escapedCells, 3);
    }
}

// Shapes of real documentation pages that once left their paragraph read-only: link
// text running over a line break before its reference, and a note whose text starts
// on the next, indented line.
TEST(RenderProperty, FixtureLinksAndNotesOverLinesAreEditable)
{
    QFile file(QStringLiteral(TARVEL_FIXTURES "/pages/render-notes-references.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<RenderBlock> blocks = render(file.readAll());
    QList<QList<InlineRun>> paragraphs;
    for (const RenderBlock &block : blocks)
        collectParagraphs(block.kind, paragraphs);
    EXPECT_GE(paragraphs.size(), 3);
    for (const QList<InlineRun> &runs : paragraphs) {
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const InlineRun &run) { return run.container.has_value(); }))
            << "not editable: " << shown(runs).toStdString();
    }
    const auto notes = std::find_if(blocks.begin(), blocks.end(),
                                    [](const RenderBlock &block) { return block.kind.is(RenderBlock::Kind::Tag::footnotes); });
    ASSERT_NE(notes, blocks.end());
    const QList<InlineRun> &first = notes->kind.footnoteList().first().runs;
    EXPECT_TRUE(shown(first).startsWith(QStringLiteral("The note's text starts on the next line"))) << shown(first).toStdString();
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](const InlineRun &run) { return run.container.has_value(); }));
    EXPECT_TRUE(shown(notes->kind.footnoteList().last().runs).contains(QStringLiteral("A first paragraph of the note.")));
}

TEST(RenderProperty, CorpusPagesMapShownTextToTheirBytes)
{
    for (const CorpusPage &page : corpusPages({.systemPages = true})) {
        checkRenderedPage(page.bytes, page.path);
        checkPlainParagraphsEditable(page.bytes, page.path);
    }
}
