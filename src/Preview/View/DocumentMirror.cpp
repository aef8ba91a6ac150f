/*
 * Copies attributed text into a QTextDocument so that character positions agree in both, with each
 * line feed becoming a block break. insertRange() does the copying: it cuts the range where a
 * character format changes, takes each run's format from RunFormats and inserts the pieces.
 * reset() fills a whole document with it, while replace() swaps one range and then corrects the
 * block formats around it. The text given to replace() must already hold the new content, since
 * the inserted characters are read from it.
 */
#include "Preview/View/DocumentMirror.h"

#include "Preview/PageText/PageText.h"
#include "Preview/View/TextFormats.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <deque>
#include <variant>

namespace Tarvel::DocumentMirror {

namespace A = PageAttribute;

namespace {

// Starts of the format runs inside [start, end), start included, in order.
std::vector<qsizetype> formatBoundaries(const AttributedText &text, qsizetype start, qsizetype end)
{
    // For the range 10 to 20 and spans [5, 12) and [15, 30) the cuts are 10, 12 and 15. The end is
    // left out, as insertRange() closes the last run itself.
    std::vector<qsizetype> cuts{start};
    for (const QString &key : TextFormats::characterKeys()) {
        const auto &spans = text.spans(key);
        // Finds the first span that ends after start, which may have begun before it. The binary
        // search needs each key's spans in order and without overlap.
        auto first = std::lower_bound(spans.begin(), spans.end(), start,
                                      [](const auto &span, qsizetype at) { return span.end <= at; });
        for (auto span = first; span != spans.end() && span->start < end; ++span) {
            if (span->start > start)
                cuts.push_back(span->start);
            if (span->end < end)
                cuts.push_back(span->end);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    // Several keys often change at the same place; without this, insertRange() would get empty
    // runs.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// Equal values must give equal hashes, because RunFormats compares values only when the hashes
// agree. The reverse is not needed: paragraph styles share one hash and are told apart by
// sameValue(). Attribute objects are hashed by address.
size_t hashOf(const AttributeValue *value)
{
    if (!value)
        return 0;
    const size_t hash = std::visit(
        [](const auto &item) -> size_t {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, SharedFont>)
                return qHashMulti(0, item.get().family, item.get().pointSize, item.get().weight, item.get().traits);
            else if constexpr (std::is_same_v<T, SharedColor>)
                return qHashMulti(0, item.get().red, item.get().green, item.get().blue, item.get().alpha);
            else if constexpr (std::is_same_v<T, SharedParagraphStyle>)
                return 1;
            else if constexpr (std::is_same_v<T, std::shared_ptr<AttributeObject>>)
                return ::qHash(item.get());
            else
                return ::qHash(item);
        },
        *value);
    return hash ^ value->index();
}

// The address test also makes two absent values equal, and spares the comparison when both point
// to the same span.
bool sameValue(const AttributeValue *a, const AttributeValue *b)
{
    return a == b || (a && b && *a == *b);
}

// The character formats of the runs of one insertion. Each key's runs are followed
// along with the text instead of searched at every run, and a format is made once
// for each distinct set of values: a page repeats a handful of them.
class RunFormats
{
public:
    RunFormats(const AttributedText &text, qsizetype start, TextFormats::LinkTargets links) : m_links(links)
    {
        const auto &keys = TextFormats::characterKeys();
        for (size_t i = 0; i < keys.size(); ++i) {
            const AttributedText::SpanList spans = text.spans(keys[i]);
            m_runs[i] = spans;
            // Starts each key at the first span that ends after start, so at() need not walk
            // through the spans before the insertion.
            m_next[i] = size_t(std::lower_bound(spans.begin(), spans.end(), start,
                                                [](const auto &span, qsizetype at) {
                                                    return span.end <= at;
                                                })
                               - spans.begin());
        }
    }

    // Indices are asked for in increasing order.
    const QTextCharFormat &at(qsizetype index)
    {
        TextFormats::CharacterValues values{};
        size_t hash = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            const AttributedText::SpanList &spans = m_runs[i];
            // The position moves forward only, so an index lower than an earlier one could miss
            // its span. In a gap the value stays null: with spans [0, 4) and [6, 9), index 5 stops
            // at the second span, which starts too late.
            while (m_next[i] < spans.size() && spans[m_next[i]].end <= index)
                ++m_next[i];
            if (m_next[i] < spans.size() && spans[m_next[i]].start <= index)
                values[i] = &spans[m_next[i]].value;
            hash = hash * 31 + hashOf(values[i]);
        }
        for (const Entry &entry : m_made) {
            // The hash rules out most entries cheaply; the full comparison keeps a collision from
            // returning a wrong format.
            if (entry.hash == hash && std::equal(values.begin(), values.end(), entry.values.begin(), sameValue))
                return entry.format;
        }
        // Adding at the end of a deque leaves references to earlier elements valid, so formats
        // already handed out survive this.
        m_made.push_back({hash, values, TextFormats::charFormat(values, m_links)});
        return m_made.back().format;
    }

private:
    struct Entry
    {
        size_t hash;
        TextFormats::CharacterValues values;
        QTextCharFormat format;
    };
    // Filled by key index in the constructor, so the size must not fall below the number of
    // characterKeys().
    std::array<AttributedText::SpanList, 10> m_runs{};
    std::array<size_t, 10> m_next{};
    std::deque<Entry> m_made; // stable addresses
    TextFormats::LinkTargets m_links;
};

const char *const linkTargetsProperty = "tarvelKeepsLinkTargets";

} // namespace

void setKeepsLinkTargets(QTextDocument &document, bool keep)
{
    document.setProperty(linkTargetsProperty, keep);
}

bool keepsLinkTargets(const QTextDocument &document)
{
    // A document on which the property was not set yields an invalid QVariant, which reads as
    // false.
    return document.property(linkTargetsProperty).toBool();
}

void insertRange(QTextCursor &cursor, const AttributedText &text, qsizetype start, qsizetype end)
{
    const QString &string = text.string();
    const std::vector<qsizetype> cuts = formatBoundaries(text, start, end);
    const QTextDocument *document = cursor.document();
    // The setting is read at each insertion, so it has to be in place before the document is
    // filled; changing it later leaves text already inserted as it is.
    RunFormats formats(text, start,
                       document && keepsLinkTargets(*document) ? TextFormats::LinkTargets::kept
                                                                 : TextFormats::LinkTargets::dropped);
    for (size_t i = 0; i < cuts.size(); ++i) {
        const qsizetype runStart = cuts[i];
        const qsizetype runEnd = i + 1 < cuts.size() ? cuts[i + 1] : end;
        const QTextCharFormat &format = formats.at(runStart);
        qsizetype at = runStart;
        while (at < runEnd) {
            const qsizetype lineFeed = string.indexOf(u'\n', at);
            // The search runs on past the run, so a line feed at or beyond runEnd is left to a
            // later run.
            const qsizetype pieceEnd = lineFeed < 0 || lineFeed >= runEnd ? runEnd : lineFeed;
            if (pieceEnd > at)
                cursor.insertText(string.mid(at, pieceEnd - at), format);
            if (pieceEnd < runEnd) {
                // The new block takes the block format found just after the line feed. For
                // "ab\ncd" in one run, this inserts "ab", a block formatted as at position 3, then
                // "cd".
                cursor.insertBlock(TextFormats::blockFormatAt(text, pieceEnd + 1), format);
                at = pieceEnd + 1;
            } else {
                at = pieceEnd;
            }
        }
    }
}

void restyleBlocks(QTextDocument &document, const AttributedText &text, qsizetype location, qsizetype length)
{
    QTextBlock block = document.findBlock(int(location));
    const qsizetype end = location + length;
    QTextCursor cursor(&document);
    // The end is included: after an insertion that finishes with a line feed, the next block
    // starts exactly there and may have kept an older format.
    while (block.isValid() && block.position() <= end) {
        const QTextBlockFormat format = TextFormats::blockFormatAt(text, block.position());
        // Blocks that already match are skipped, which avoids needless document changes.
        if (block.blockFormat() != format) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
        block = block.next();
    }
}

void reset(QTextDocument &document, const AttributedText &text)
{
    reset(document, text, {});
}

void reset(QTextDocument &document, const AttributedText &text, const std::function<void()> &beforeLayout)
{
    // Without a page size the layout ignores the edit; setting the size back lays the
    // new text out as a whole document, which the layout does from the top in steps
    // (the viewport first) instead of all at once.
    const QSizeF pageSize = document.pageSize();
    document.setPageSize(QSizeF(0, 0));
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // A cleared document still has one block. insertRange() formats just the blocks it opens after
    // line feeds, so this first one is set by hand.
    cursor.setBlockFormat(TextFormats::blockFormatAt(text, 0));
    insertRange(cursor, text, 0, text.length());
    cursor.endEditBlock();
    // At this point the document holds the full text but still has no page size.
    if (beforeLayout)
        beforeLayout();
    document.setPageSize(pageSize);
}

void replace(QTextDocument &document, const AttributedText &text, qsizetype location, qsizetype removed,
             qsizetype inserted)
{
    QTextCursor cursor(&document);
    // Groups removal, insertion and restyling into one edit, so the layout is not told of the
    // states between. The removed count refers to the old document and the inserted count to the
    // new text.
    cursor.beginEditBlock();
    cursor.setPosition(int(location));
    if (removed > 0) {
        cursor.setPosition(int(location + removed), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    insertRange(cursor, text, location, location + inserted);
    // Removing a line feed joins two blocks, and the first block touched is not one that
    // insertRange() formats, so block formats are checked again.
    restyleBlocks(document, text, location, inserted);
    cursor.endEditBlock();
}

void restyle(QTextDocument &document, const AttributedText &text, qsizetype location, qsizetype length)
{
    // Takes out and puts back the same number of characters, so later positions do not move.
    replace(document, text, location, length, length);
}

QString plainText(const QTextDocument &document)
{
    // Unlike toPlainText(), the raw text keeps no-break spaces as they are. The separator is
    // swapped one for one, so positions still match the source text.
    QString text = document.toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), u'\n');
    // The document's last block has no break of its own.
    return text;
}

} // namespace Tarvel::DocumentMirror
