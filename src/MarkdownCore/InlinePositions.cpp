/*
 * Translates line and column positions of inline nodes into byte offsets in the page. A caller
 * gets the enclosing block from contentBlock and passes it to offsetOf with the position. For such
 * a block, paragraph rebuilds the joined text as a list of page offsets, along with the index
 * where each reported line starts; joinedIndex finds the place in that text and the list leads
 * back to the page. Without a usable block or line, plainOffset reads the position directly
 * against the line table. The last paragraph built is cached, so asking block by block avoids
 * rebuilding.
 */
#include "MarkdownCore/InlinePositions_p.h"

#include <algorithm>

namespace Tarvel {

// The nearest block ancestor decides alone: the climb passes inline parents but stops at the first
// block, even if a paragraph lies further out. A returned block has a source range, which
// paragraph relies on when it dereferences it.
MarkdownNode InlinePositions::contentBlock(const MarkdownNode &node)
{
    for (MarkdownNode block = node.parent(); block; block = block.parent()) {
        if (!block.isBlock())
            continue;
        const auto type = block.type();
        if ((type == MarkdownNode::Type::Paragraph || type == MarkdownNode::Type::Heading) && block.sourceRange())
            return block;
        return {};
    }
    return {};
}

qsizetype InlinePositions::plainOffset(Position position) const
{
    if (position.line < 1)
        return std::min(m_lines.lineStart(0), m_cap);
    const qsizetype line = position.line + m_lineOffset - 1;
    if (line < 0 || line >= m_lines.lineCount())
        return m_cap;
    return std::min(m_lines.lineStart(line) + std::max(position.column - 1, 0), m_cap);
}

// Skips indentation and any depth of quote markers, so "> > text" starts at the "t". A line with
// nothing else gives its content end.
qsizetype InlinePositions::continuationContentStart(qsizetype line) const
{
    qsizetype at = m_lines.lineStart(line);
    const qsizetype end = m_lines.contentEnd(line);
    for (;;) {
        while (at < end && (m_bytes[at] == ' ' || m_bytes[at] == '\t'))
            ++at;
        if (at >= end || m_bytes[at] != '>')
            return at;
        ++at;
    }
}

// A cheap test on one line, not a parse: a "[" first and "]:" somewhere after it. A wrong yes does
// little harm, since the caller then looks for the text from the first line onward.
bool InlinePositions::startsDefinition(qsizetype line, qsizetype from) const
{
    qsizetype at = std::max(m_lines.lineStart(line), from);
    const qsizetype end = m_lines.contentEnd(line);
    while (at < end && (m_bytes[at] == ' ' || m_bytes[at] == '\t' || m_bytes[at] == '>'))
        ++at;
    if (at >= end || m_bytes[at] != '[')
        return false;
    const qsizetype close = QByteArrayView(m_bytes.constData() + at, end - at).indexOf("]:");
    return close > 0;
}

// Gives -1 for a line with no recorded start. While paragraph is still filling segmentStarts, that
// includes lines whose break has not been reached yet.
qsizetype InlinePositions::joinedIndex(const Paragraph &paragraph, Position position) const
{
    const qsizetype segment = position.line - paragraph.origin.line;
    if (segment < 0 || segment >= paragraph.segmentStarts.size())
        return -1;
    return paragraph.segmentStarts[segment] + std::max(position.column - paragraph.origin.column, 0);
}

// The reference points into the one-entry cache, so a call for another block changes what it
// refers to.
const InlinePositions::Paragraph &InlinePositions::paragraph(const MarkdownNode &block) const
{
    if (m_paragraph.block == block)
        return m_paragraph;
    Paragraph built;
    built.block = block;
    const MarkdownNode::SourceRange range = *block.sourceRange();
    built.origin = range.start;
    const qsizetype first = std::clamp<qsizetype>(range.start.line + m_lineOffset - 1, 0, m_lines.lineCount() - 1);
    const qsizetype last = std::clamp<qsizetype>(range.end.line + m_lineOffset - 1, first, m_lines.lineCount() - 1);
    // For "> ab\n> cd" with the paragraph at column 3, the list is 2, 3, 4, 7, 8, 9: two bytes,
    // the break, two bytes, then the end. The second line's marker has no entry.
    auto joinFrom = [&](qsizetype textLine) {
        QList<qsizetype> offsets;
        for (qsizetype line = textLine; line <= last; ++line) {
            const qsizetype start = line == first ? std::max(plainOffset(range.start), m_lines.lineStart(line))
                                                  : continuationContentStart(line);
            const qsizetype end = m_lines.contentEnd(line);
            for (qsizetype at = start; at < end; ++at)
                offsets.append(at);
            if (line < last)
                offsets.append(end); // the break, one character even when CR LF
        }
        // The extra entry lets an index just past the last byte map to the paragraph's end; it is
        // why the text length is the list's size minus one.
        offsets.append(m_lines.contentEnd(last));
        return offsets;
    };
    built.pageOffsets = joinFrom(first);

    // Reference definitions that open a paragraph are taken out of its text, but the
    // positions of what follows still count from the paragraph's first line. The
    // text then starts at the line where the first text node's bytes are found.
    if (startsDefinition(first, plainOffset(range.start))) {
        // Only the first text or code node reported on the opening line is tried. For "[a]:
        // x\nhello" the bytes at the first line do not match "hello", those at the second do, and
        // the list then begins at offset 7. If no line matches, the list from the first line
        // stays.
        for (MarkdownNode node = block.firstChild(); node; node = node.nextInPreOrder(block)) {
            const auto type = node.type();
            const auto source = node.sourceRange();
            if ((type != MarkdownNode::Type::Text && type != MarkdownNode::Type::Code) || !source
                || source->start.line != range.start.line)
                continue;
            const QByteArray literal = node.literal().left(8);
            const qsizetype index = std::max(source->start.column - range.start.column, 0);
            for (qsizetype textLine = first; textLine <= last && !literal.isEmpty(); ++textLine) {
                QList<qsizetype> offsets = joinFrom(textLine);
                if (index + literal.size() < offsets.size()
                    && QByteArrayView(m_bytes).sliced(offsets[index], literal.size()) == literal) {
                    built.pageOffsets = std::move(offsets);
                    break;
                }
            }
            break;
        }
    }

    // Each break the library saw as a line end starts a reported line: the first
    // line break after the last text before the break node.
    built.segmentStarts.append(0);
    // The joined index up to which the text is accounted for. Searches for a break start here, so
    // a line end inside a code span already passed is not taken for a later break node.
    qsizetype textEnd = 0;
    const qsizetype joinedEnd = built.pageOffsets.size() - 1;
    for (MarkdownNode node = block.firstChild(); node; node = node.nextInPreOrder(block)) {
        const auto type = node.type();
        if (type == MarkdownNode::Type::SoftBreak || type == MarkdownNode::Type::LineBreak) {
            qsizetype at = textEnd;
            while (at < joinedEnd && m_bytes[built.pageOffsets[at]] != '\n' && m_bytes[built.pageOffsets[at]] != '\r')
                ++at;
            if (at >= joinedEnd)
                break;
            // The library does not count this break as a line end, so the columns after it run on.
            // Progress still moves past it, but no reported line starts.
            const bool backslashBreak = type == MarkdownNode::Type::LineBreak && at > 0
                && m_bytes[built.pageOffsets[at - 1]] == '\\';
            const qsizetype after = at + 1;
            if (!backslashBreak)
                built.segmentStarts.append(after);
            textEnd = after;
            continue;
        }
        if (node.firstChild())
            continue; // containers end after their text; only leaves mark progress
        const auto source = node.sourceRange();
        // These starts must be added before the node's end is looked up below, because joinedIndex
        // needs the start of the line on which the node ends.
        if (m_exact && source && source->end.line > source->start.line
            && (type == MarkdownNode::Type::Code || type == MarkdownNode::Type::HtmlInline)) {
            // Each break inside starts a reported line.
            qsizetype at = std::max(joinedIndex(built, source->start), textEnd);
            for (int breaks = source->end.line - source->start.line; breaks > 0 && at >= 0; --breaks) {
                while (at < joinedEnd && m_bytes[built.pageOffsets[at]] != '\n' && m_bytes[built.pageOffsets[at]] != '\r')
                    ++at;
                if (at >= joinedEnd)
                    break;
                built.segmentStarts.append(at + 1);
                textEnd = ++at;
            }
        }
        if (source) {
            const qsizetype index = joinedIndex(built, source->end);
            // Progress only moves forward; an unknown position, -1, fails this test too.
            if (index >= textEnd)
                textEnd = std::min(index, joinedEnd);
        }
    }
    m_paragraph = std::move(built);
    return m_paragraph;
}

qsizetype InlinePositions::offsetOf(Position position, const MarkdownNode &block) const
{
    if (!block || position.line < 1)
        return plainOffset(position);
    const Paragraph &joined = paragraph(block);
    const qsizetype index = joinedIndex(joined, position);
    if (index < 0)
        return plainOffset(position);
    return std::min(joined.pageOffsets[std::min(index, joined.pageOffsets.size() - 1)], m_cap);
}

} // namespace Tarvel
