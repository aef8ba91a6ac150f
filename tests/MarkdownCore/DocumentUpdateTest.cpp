/*
 * Checks that updating a parsed document to new bytes gives the same result as parsing those bytes
 * from scratch. Random edit chains, edits on corpus pages and hand-written before and after pairs
 * all go through expectSameAsWholeParse, which does the comparing. The random chains feed each
 * updated document into the next edit, while the other tests start each edit from a whole parse.
 * The last test checks instead that an update reuses the untouched blocks.
 */
#include "CorpusPages.h"
#include "TestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// Whole lines and line fragments that open, close and continue blocks: lists, quotes,
// fences, HTML, tables, setext underlines, lazy continuation and definitions.
const char *const lines[] = {
    "# Heading\n", "Setext\n", "===\n", "---\n", "para *em* **strong** _u_ __s__\n", "lazy line\n", "\n", "\n\n",
    "\r\n", "- a\n", "- b *x*\n", "  - nested\n", "    more\n", "1. one\n", "2. two\n", "3) three\n",
    "- [ ] task\n", "- [x] done\n", "* star\n", "+ plus\n", "> quote\n", "> [!NOTE]\n", "> > deep\n", ">\n",
    "> - in quote\n", "```js\n", "```\n", "~~~\n", "    indented\n", "| a | b |\n", "|---|:-:|\n", "| 1 | 2 |\n",
    "<div>\n", "</div>\n", "<!-- c -->\n", "<!--\n", "-->\n", "***\n", "[^1]: note\n", "[ref]: /url\n", "[ref]\n",
    "\t\n", "   \n", "text\\\n", "*a*", "_b_", "`", "\xC3\xA9", "[a](b.md)", "<pre>\n", "</pre>\n", "  2. deep\n",
    "---\ntitle: x\n...\n",
};

// Draws with repetition. Some fragments have no line break and run into the next one, and a count
// of zero gives empty text, which makes an edit a pure removal.
QByteArray randomText(QRandomGenerator &random, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += lines[random.bounded(int(std::size(lines)))];
    return text;
}

// An edit of bytes: a span replaced by random lines, mostly at a line start.
QByteArray randomlyEdited(QRandomGenerator &random, const QByteArray &bytes)
{
    // The upper bound is exclusive, so the added one lets an edit land at the very end, and keeps
    // the bound above zero for an empty page.
    qsizetype at = random.bounded(int(bytes.size() + 1));
    // Three edits in four go back to a line start. The rest stay where they fell, which can be
    // inside a marker or between the two bytes of an accented letter, leaving invalid UTF-8.
    if (random.bounded(4) != 0) {
        while (at > 0 && bytes[at - 1] != '\n')
            --at;
    }
    // Two edits in three remove nothing. The others remove up to 40 bytes, capped by what is left
    // after the position.
    const qsizetype removed = random.bounded(3) == 0 ? random.bounded(int(std::min<qsizetype>(bytes.size() - at, 40)) + 1) : 0;
    QByteArray edited = bytes;
    // Inserts zero to two fragments. With nothing removed either, the bytes stay the same, so an
    // update without a change is tried too.
    edited.replace(at, removed, randomText(random, random.bounded(3)));
    return edited;
}

// The update must give exactly the whole parse, so that later updates start from it too.
void expectSameAsWholeParse(const MarkdownDocument &previous, const QByteArray &bytes, const std::string &what)
{
    const MarkdownDocument whole(bytes);
    const MarkdownDocument updated = MarkdownDocument::updated(previous, bytes);
    // The parts are compared before the whole so that a failure names the part that differs. An
    // ASSERT leaves only this function, so a caller's loop goes on to its next edit.
    ASSERT_EQ(updated.checkInvariants(), QString()) << what;
    ASSERT_EQ(updated.blocks(), whole.blocks()) << what;
    ASSERT_EQ(updated.spans(), whole.spans()) << what;
    ASSERT_EQ(updated.markerCounts(), whole.markerCounts()) << what;
    ASSERT_EQ(updated, whole) << what;
}

std::string describe(const QByteArray &before, const QByteArray &after)
{
    return "before:\n" + before.toStdString() + "\nafter:\n" + after.toStdString();
}

} // namespace

// Chains of random edits on random pages: each update starts from the last one.
TEST(MarkdownDocumentUpdate, EqualsTheWholeParseOverRandomEdits)
{
    // The fixed seed makes each run try the same pages and edits, so a failure can be repeated.
    QRandomGenerator random(20261216);
    for (int page = 0; page < 300; ++page) {
        QByteArray bytes = randomText(random, 8 + random.bounded(40));
        MarkdownDocument document(bytes);
        for (int edit = 0; edit < 8; ++edit) {
            const QByteArray edited = randomlyEdited(random, bytes);
            expectSameAsWholeParse(document, edited, describe(bytes, edited));
            // Carries on from the updated document and not from a fresh parse, so that a flaw in
            // its state can surface in a later edit. The bytes must advance with it.
            document = MarkdownDocument::updated(document, edited);
            bytes = edited;
        }
    }
}

// Structural edits on real pages: a new line after each of a few lines, that line
// removed, and two neighbouring lines swapped.
TEST(MarkdownDocumentUpdate, EqualsTheWholeParseOverCorpusEdits)
{
    // Each piece goes in front of an existing line break, which then ends the inserted text: "\n-
    // " makes an empty list item and "\n" a blank line.
    const QByteArray inserts[] = {"\n- ", "\n", "\n```\n", "\n> ", "\n1. ", "\n    code\n", "\n===\n"};
    for (const CorpusPage &corpusPage : corpusPages({.maxPageBytes = 64 * 1024, .maxPages = 40})) {
        const QByteArray &bytes = corpusPage.bytes;
        const MarkdownDocument document(bytes);
        QList<qsizetype> breaks;
        for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1))
            breaks.append(i);
        // Spreads about a dozen positions over a long page: 120 breaks give a step of 10 and so 12
        // positions. Below 24 breaks the step is 1, and the lower bound keeps it from being 0,
        // which would never end the loop.
        const qsizetype step = std::max<qsizetype>(1, breaks.size() / 12);
        for (qsizetype k = 0; k + 1 < breaks.size(); k += step) {
            for (const QByteArray &insert : inserts) {
                QByteArray edited = bytes;
                edited.insert(breaks[k], insert);
                expectSameAsWholeParse(document, edited, corpusPage.path.toStdString() + " insert at "
                                                             + std::to_string(breaks[k]));
            }
            QByteArray removed = bytes;
            // Removes a break and the line after it but keeps that line's own break. In
            // "a\nb\nc\n" the breaks are at 1, 3 and 5, so the first round removes bytes 1 and 2
            // and leaves "a\nc\n".
            removed.remove(breaks[k], breaks[k + 1] - breaks[k]);
            expectSameAsWholeParse(document, removed, corpusPage.path.toStdString() + " line removed");
            // Swapping needs a third break to end the second line. Both pieces carry their own
            // break, so "a\nb\nc\n" becomes "a\nc\nb\n" with the length unchanged.
            if (k + 2 < breaks.size()) {
                const QByteArray first = bytes.mid(breaks[k] + 1, breaks[k + 1] - breaks[k]);
                const QByteArray second = bytes.mid(breaks[k + 1] + 1, breaks[k + 2] - breaks[k + 1]);
                QByteArray swapped = bytes;
                swapped.replace(breaks[k] + 1, first.size() + second.size(), second + first);
                expectSameAsWholeParse(document, swapped, corpusPage.path.toStdString() + " lines swapped");
            }
        }
    }
}

// Pages whose result depends on more than the blocks near the edit.
TEST(MarkdownDocumentUpdate, EqualsTheWholeParseWhereTheEditReachesFar)
{
    // Two markers in each of 150 paragraphs make 300, more than the 200 that are counted. Dropping
    // the first paragraph's two must therefore bring two later ones into the count. The insert at
    // the middle follows 75 paragraphs, or 150 markers, so its three fall within the limit and
    // push others out.
    QByteArray manyMarkers;
    for (int i = 0; i < 150; ++i)
        manyMarkers += "Some *em* and __strong__ words.\n\n";
    // In several rows the changed bytes alter blocks whose own bytes stay the same. Adding "[r]:
    // /u" at the end, for one, turns the earlier "*[a*][r]" into a link.
    const struct
    {
        const char *name;
        QByteArray before;
        QByteArray after;
    } rows[] = {
        {"a fence opened swallows the rest", "a\n\nb\n\n- c\n\nd\n", "a\n\n```\nb\n\n- c\n\nd\n"},
        {"a fence closed frees the rest", "a\n\n```\nb\n\n- c\n\nd\n", "a\n\nb\n\n- c\n\nd\n"},
        {"a list joined by removing the paragraph between", "- a\n\np\n\n- b\n\nq\n", "- a\n\n- b\n\nq\n"},
        {"a lazy line continues a quote", "> a\n\nb\n\nc\n", "> a\nb\n\nc\n"},
        {"a setext underline turns the paragraph above", "x\n\npara\n\ny\n", "x\n\npara\n---\n\ny\n"},
        {"a definition defined makes a link", "x\n\n*[a*][r]\n\ny\n", "x\n\n*[a*][r]\n\n[r]: /u\n"},
        {"front matter closed", "---\na\n\nb\n\nc\n", "---\na\n...\nb\n\nc\n"},
        {"an HTML block ended", "x\n\n<div>\na\n\nb\n", "x\n\n<div>\na\n</div>\n\nb\n"},
        {"markers past the counted ones", manyMarkers, QByteArray(manyMarkers).replace(0, 30, "Plain\n\n")},
        {"markers added before the last counted", manyMarkers,
         QByteArray(manyMarkers).insert(manyMarkers.size() / 2, "_a_ _b_ *c*\n\n")},
        {"CR line breaks", "a\r\rb\r\r- c\r- d\r\re\r", "a\r\rb\r\r- c\r- x\r- d\r\re\r"},
        {"a byte-order mark", "\xEF\xBB\xBF# T\n\na\n\nb\n", "\xEF\xBB\xBF# T\n\na\n\n- n\n\nb\n"},
        {"invalid UTF-8 made valid", "a\n\n\xFF\n\nb\n", "a\n\nx\n\nb\n"},
    };
    for (const auto &row : rows)
        expectSameAsWholeParse(MarkdownDocument(row.before), row.after, row.name);
}

// An edit near the end keeps the earlier blocks, children and all, without copying them.
TEST(MarkdownDocumentUpdate, KeepsTheBlocksBeforeTheEdit)
{
    const QByteArray before = "- a\n- b\n\nText.\n\nMore text.\n\n- c\n- d\n";
    const QByteArray after = "- a\n- b\n\nText.\n\nMore text.\n\n- c\n- \n- d\n";
    const MarkdownDocument previous(before);
    const MarkdownDocument updated = MarkdownDocument::updated(previous, after);
    ASSERT_EQ(updated, MarkdownDocument(after));
    // Equal pointers mean that both documents share one child list, which equality of content
    // alone would not show. The previous document is still alive, so its memory cannot have been
    // reused for a new list.
    EXPECT_EQ(updated.blocks().first().children.constData(), previous.blocks().first().children.constData());
}
