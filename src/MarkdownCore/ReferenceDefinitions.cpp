/*
 * Gathers the link reference definitions of a page into a lookup by label and into one Markdown
 * text that holds them. Blocks of definitions are read line by line, while lists, quotes, alerts
 * and paragraphs go through a parse that shows which of their lines the library took as
 * definitions. Both ways add to shared lists, which are sorted into page order before the lookup
 * is filled, because the first definition of a label wins. Two cheaper byte tests tell whether
 * some bytes can hold or open a definition at all, without parsing.
 */
#include "MarkdownCore/ReferenceDefinitions.h"

#include "MarkdownCore/BytePairs.h"
#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/PageLinks.h"

#include "MarkdownCore/LineTable.h"
#include "Platform/MarkdownTree.h"
#include "Platform/Utf8.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <optional>

namespace Tarvel {

// Lookups must pass their label through here as well, since the keys of byLabel are stored in this
// form: "Foo  Bar" and "foo bar" share one key.
QString ReferenceDefinitions::normalizedLabel(const QString &label)
{
    return collapsedWhiteSpace(label).toLower();
}

namespace {

using Tag = MarkdownBlock::Kind::Tag;

struct Found
{
    qsizetype offset = 0; // of the "["
    QString key;
    ReferenceDefinitions::Definition definition;
};

// A definition that opens the line range at `at`: "[label]:" and a destination found
// from after the ":" up to `searchEnd`.
std::optional<Found> definitionAt(const QByteArray &bytes, qsizetype at, qsizetype lineEnd, qsizetype searchEnd)
{
    // The caller has already skipped indentation and container markers: at must be the "[" itself.
    if (at >= lineEnd || bytes[at] != '[')
        return std::nullopt;
    // The label has to close before lineEnd, but the destination may lie beyond it when searchEnd
    // does. For "[a]: /x" at offset 10, found is 1, close is 12 and the destination is searched
    // from 14.
    const qsizetype found = QByteArrayView(bytes.constData() + at + 1, lineEnd - at - 1).indexOf(']');
    const qsizetype close = found < 0 ? -1 : at + 1 + found;
    if (close < 0 || close + 1 >= lineEnd || bytes[close + 1] != ':')
        return std::nullopt;
    const QString label = QString::fromUtf8(bytes.constData() + at + 1, close - at - 1);
    const auto destination = PageLinks::inlineDestination(bytes, {close + 2, searchEnd});
    if (!destination)
        return std::nullopt;
    // The destination is kept twice: unescaped for use as a link, and as the range of its raw
    // bytes in the page.
    return Found{at, ReferenceDefinitions::normalizedLabel(label),
                 {PageLinks::unescaped(bytes, destination->range), destination->range, destination->isAngleBracketed}};
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The first byte of a line after its container markers: blanks, quote markers and
// list markers (a bullet or a number of up to nine digits with "." or ")", each
// followed by a blank).
qsizetype afterContainerMarkers(const QByteArray &bytes, qsizetype at, qsizetype end)
{
    // Each round takes one more marker, so nested containers are passed too: "> 1. [a]: /x" gives
    // 5. What only looks like a marker, such as the "-" in "-x", is not skipped, and at stays in
    // front of it. A line of nothing but blanks and quote markers gives end, so callers must check
    // before they read that byte.
    for (;;) {
        while (at < end && (isBlank(bytes[at]) || bytes[at] == '>'))
            ++at;
        qsizetype marker = at;
        if (marker < end && (bytes[marker] == '-' || bytes[marker] == '*' || bytes[marker] == '+')) {
            ++marker;
        } else {
            while (marker < end && marker - at < 9 && bytes[marker] >= '0' && bytes[marker] <= '9')
                ++marker;
            if (marker == at || marker >= end || (bytes[marker] != '.' && bytes[marker] != ')'))
                return at;
            ++marker;
        }
        if (marker >= end || !isBlank(bytes[marker]))
            return at;
        at = marker;
    }
}

// Whether the library takes the bytes alone as nothing but definitions.
bool isWholeDefinition(QByteArrayView text)
{
    // The parser leaves no node for a definition, so a tree without children means that all of the
    // text was consumed. Empty text passes too; take rules that out by asking for a "[" first.
    return !MarkdownTree::parse(text).root().firstChild();
}

// The definitions inside one top-level block that the library takes there: on
// lines that no block of its tree holds (a paragraph of definitions alone is
// dropped), or on the lines a paragraph begins with. Each one is checked by parsing
// its line alone.
class ContainedDefinitions
{
public:
    // Does all of the work on construction and appends to the caller's lists. The block is parsed
    // alone, so the line numbers of the nodes count from the block's first line, as those of
    // m_lines do.
    ContainedDefinitions(const QByteArray &bytes, ByteRange block, QList<Found> &found, QList<ByteRange> &ranges)
        : m_bytes(bytes), m_block(block), m_lines(LineTable::build(bytes, block.start, block.end)), m_found(found),
          m_ranges(ranges)
    {
        const MarkdownTree tree = MarkdownTree::parse(QByteArrayView(bytes.constData() + block.start, block.size()));
        const MarkdownNode root = tree.root();
        QList<bool> held(m_lines.lineCount(), false);
        QList<qsizetype> paragraphStarts;
        for (MarkdownNode node = root.firstChild(); node;) {
            const MarkdownNode::Type type = node.type();
            const bool container = type == MarkdownNode::Type::List || type == MarkdownNode::Type::Item
                || type == MarkdownNode::Type::BlockQuote || type == MarkdownNode::Type::CustomBlock;
            // Containers do not hold their lines: a definition dropped from a quote leaves a line
            // that only the quote covers, and marking it as held would hide the definition.
            if (container) {
                node = node.nextInPreOrder(root);
                continue;
            }
            if (const auto source = node.sourceRange(); source && node.isBlock()) {
                // Source lines count from 1, the line table from 0.
                if (type == MarkdownNode::Type::Paragraph)
                    paragraphStarts.append(source->start.line - 1);
                for (int line = std::max(source->start.line, 1); line <= source->end.line && line <= held.size(); ++line)
                    held[line - 1] = true;
            }
            node = node.nextSkippingChildren(root);
        }
        // Lines that no leaf block holds are blank, bare markers or dropped definitions; take
        // tells them apart.
        for (qsizetype line = 0; line < m_lines.lineCount(); ++line) {
            if (!held[line])
                take(line);
        }
        for (const qsizetype first : std::as_const(paragraphStarts)) {
            // Definitions can only open a paragraph, not interrupt it, so the first line that take
            // refuses ends the run.
            for (qsizetype line = first; line >= 0 && line < m_lines.lineCount() && take(line); ++line) {
            }
        }
    }

private:
    // Returns whether the line is a definition, even when it was recorded before, because the run
    // over a paragraph's first lines goes on as long as this holds.
    bool take(qsizetype line)
    {
        const qsizetype lineEnd = m_lines.contentEnd(line);
        const qsizetype at = afterContainerMarkers(m_bytes, m_lines.lineStart(line), lineEnd);
        if (at >= lineEnd || m_bytes[at] != '[')
            return false;
        // A definition must be complete on its line here: "[a]:" with its destination on the next
        // line is a paragraph when parsed alone, and is refused.
        if (!isWholeDefinition(QByteArrayView(m_bytes.constData() + at, lineEnd - at)))
            return false;
        std::optional<Found> definition = definitionAt(m_bytes, at, lineEnd, lineEnd);
        if (!definition)
            return false;
        // A line can be reached both as an unheld line and from a paragraph's start; comparing
        // starts keeps it from being listed twice.
        if (std::none_of(m_ranges.cbegin(), m_ranges.cend(), [&](const ByteRange &r) { return r.start == at; })) {
            m_found.append(*definition);
            // The range starts at the "[", without the container markers, so its bytes can stand
            // as a definition on their own.
            m_ranges.append({at, lineEnd});
        }
        return true;
    }

    const QByteArray &m_bytes;
    ByteRange m_block;
    LineTable m_lines;
    QList<Found> &m_found;
    QList<ByteRange> &m_ranges;
};

// A block whose lines may hold definitions that its top-level kind does not show.
bool mayContainDefinitions(const MarkdownBlock &block, QByteArrayView bytes)
{
    // The byte test spares the parse for blocks without a "]:". Blocks of definitions are absent
    // because collect reads them itself.
    switch (block.kind.tag) {
    case Tag::list:
    case Tag::quote:
    case Tag::alert:
    case Tag::paragraph: return ReferenceDefinitions::mayHoldDefinition(bytes);
    default: return false;
    }
}

} // namespace

ReferenceDefinitions ReferenceDefinitions::collect(const MarkdownDocument &document)
{
    return collect(document.source(), document.blocks());
}

ReferenceDefinitions ReferenceDefinitions::collect(const MarkdownSource &source, const QList<MarkdownBlock> &topLevel)
{
    ReferenceDefinitions result;
    const QByteArray &bytes = source.bytes();
    const auto blockBytes = [&](const MarkdownBlock &block) {
        const qsizetype start = std::clamp<qsizetype>(block.range.start, 0, bytes.size());
        const qsizetype end = std::clamp<qsizetype>(block.range.end, start, bytes.size());
        return QByteArrayView(bytes.constData() + start, end - start);
    };
    QList<std::pair<qsizetype, QString>> pieces; // page offset, text
    QList<Found> found;
    for (const MarkdownBlock &block : topLevel) {
        // In a source that is not parseable these blocks fall through to the next test, which
        // skips them.
        if (mayContainDefinitions(block, blockBytes(block)) && source.isParseable()) {
            ContainedDefinitions(bytes, block.range, found, result.contained);
            continue;
        }
        if (!block.kind.is(Tag::linkReferenceDefinitions))
            continue;
        // The block goes into the text whole, including any line that the loop below does not
        // recognise.
        pieces.append({block.range.start, Utf8::decodeRepairing(blockBytes(block))});
        const qsizetype blockEnd = std::min(block.range.end, bytes.size());
        for (qsizetype lineStart = block.range.start; lineStart < blockEnd;) {
            qsizetype lineEnd = lineStart;
            while (lineEnd < blockEnd && bytes[lineEnd] != '\n' && bytes[lineEnd] != '\r')
                ++lineEnd;
            qsizetype at = lineStart;
            while (at < lineEnd && bytes[at] == ' ')
                ++at;
            // The search runs to the end of the block, as a destination may stand on the line
            // after its label.
            if (std::optional<Found> definition = definitionAt(bytes, at, lineEnd, blockEnd))
                found.append(*definition);
            // After CR LF this lands on the LF, which reads as an empty line and yields nothing.
            lineStart = lineEnd + 1;
        }
    }
    std::sort(result.contained.begin(), result.contained.end(),
              [](const ByteRange &a, const ByteRange &b) { return a.start < b.start; });
    for (const ByteRange &range : std::as_const(result.contained))
        pieces.append({range.start, QString::fromUtf8(bytes.constData() + range.start, range.size())});
    std::stable_sort(pieces.begin(), pieces.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // ContainedDefinitions adds unheld lines before paragraph starts, so found is not in page
    // order yet.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.offset < b.offset; });
    for (const Found &definition : std::as_const(found)) {
        // CommonMark lets the first of several definitions with the same label win, which is why
        // found had to be sorted.
        if (!result.byLabel.contains(definition.key))
            result.byLabel.insert(definition.key, definition.definition);
    }
    QStringList texts;
    for (const auto &piece : std::as_const(pieces))
        texts.append(piece.second);
    // The blank line keeps a piece from running on into the next one when the text is parsed.
    result.text = texts.join(u"\n\n"_qs);
    return result;
}

bool ReferenceDefinitions::mayHoldDefinition(QByteArrayView bytes)
{
    // The colon must follow the bracket directly, so bytes without this pair hold no definition. A
    // match proves nothing, as "[x]: " may also stand in the middle of prose.
    return holdsPair(bytes, ']', ':');
}

namespace {

// A label holds at most 999 characters, of up to four bytes each.
constexpr qsizetype longestLabel = 4 * 1000;

// Whether "[", a label free of unescaped brackets and "]:" start at open.
bool opensDefinition(QByteArrayView bytes, qsizetype open)
{
    const qsizetype size = bytes.size();
    if (open >= size || bytes[open] != '[')
        return false;
    // The scan may cross line ends, as a label can, and this limit keeps an unclosed "[" from
    // costing a read of the whole page.
    const qsizetype reach = std::min(size, open + 1 + longestLabel);
    for (qsizetype at = open + 1; at < reach; ++at) {
        const char c = bytes[at];
        // The escaped byte is skipped, so in "[a\]b]:" the bracket at 3 is passed over and the
        // label closes at 5.
        if (c == '\\')
            ++at;
        else if (c == '[')
            return false;
        else if (c == ']')
            return at + 1 < size && bytes[at + 1] == ':';
    }
    return false;
}

} // namespace

// Tries each line as the start of a definition, after its container markers and once more after a
// checkbox. True means only that a label and "]:" are there; the destination is not looked at.
bool ReferenceDefinitions::mayOpenDefinition(QByteArrayView bytes, ByteRange lines)
{
    const qsizetype size = bytes.size();
    lines.start = std::clamp<qsizetype>(lines.start, 0, size);
    lines.end = std::clamp<qsizetype>(lines.end, lines.start, size);
    const char *data = bytes.data();
    if (lines.isEmpty())
        return false;
    // Each opening is a "[" on the lines, at most one byte past their end (a last line
    // of container markers only): most blocks hold none, and their lines go unread.
    const qsizetype searchEnd = std::min(size, lines.end + 1);
    if (!std::memchr(data + lines.start, '[', size_t(searchEnd - lines.start)))
        return false;
    // Wraps the bytes without copying them, so text must not be used after they are gone.
    const QByteArray text = QByteArray::fromRawData(data, size);
    // Without a CR on the lines, memchr can find each line end instead of the byte-by-byte loop.
    const bool feedsOnly = !std::memchr(data + lines.start, '\r', size_t(lines.size()));
    for (qsizetype line = lines.start; line < lines.end;) {
        qsizetype lineEnd = line;
        if (feedsOnly) {
            const void *feed = std::memchr(data + line, '\n', size_t(lines.end - line));
            lineEnd = feed ? static_cast<const char *>(feed) - data : lines.end;
        } else {
            while (lineEnd < lines.end && data[lineEnd] != '\n' && data[lineEnd] != '\r')
                ++lineEnd;
        }
        qsizetype open = afterContainerMarkers(text, line, lineEnd);
        if (opensDefinition(bytes, open))
            return true;
        // A task item's paragraph starts after its checkbox.
        if (open + 3 < lineEnd && bytes[open] == '[' && bytes[open + 2] == ']' && isBlank(bytes[open + 3])) {
            // In "- [x] [a]: /u" open is 2, and 4 further on is the "[" of the label at 6.
            open += 4;
            while (open < lineEnd && isBlank(bytes[open]))
                ++open;
            if (opensDefinition(bytes, open))
                return true;
        }
        line = lineEnd + 1;
    }
    return false;
}

} // namespace Tarvel
