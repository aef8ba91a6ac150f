#pragma once

#include "MarkdownCore/LineTable.h"
#include "Platform/MarkdownTree.h"

#include <QByteArray>
#include <QList>

namespace Tarvel {

// Byte offsets of the library's inline positions, mended inside paragraphs and
// headings. The library reads a paragraph as one text: its lines joined, each later
// line without its indentation and container markers. Its line number counts only
// the soft and hard breaks it saw as line ends (not a backslash break, nor a break
// inside a code span, inline HTML or a link title), and its column counts from the
// paragraph's first column through everything since that line's start. With exact
// inline positions the breaks inside code spans and inline HTML count as line ends
// too. The text is rebuilt here from the page bytes so that such a position can be
// traced back.
class InlinePositions
{
public:
    using Position = MarkdownNode::Position;

    // Tree line n is table line n + lineOffset - 1; offsets never pass cap. exact: the
    // tree was parsed with exact inline positions.
    InlinePositions(const QByteArray &bytes, const LineTable &lines, qsizetype lineOffset, qsizetype cap,
                    bool exact = false)
        : m_bytes(bytes), m_lines(lines), m_lineOffset(lineOffset), m_cap(cap), m_exact(exact)
    {
    }

    // The nearest enclosing paragraph or heading; null inside table cells and other
    // blocks, whose positions need no mending.
    static MarkdownNode contentBlock(const MarkdownNode &node);

    // The offset of a position of an inline node inside block (from contentBlock).
    // A line below 1 maps to the first line's start; column 0 (reported for a "www."
    // autolink at a line start) counts as column 1.
    qsizetype offsetOf(Position position, const MarkdownNode &block) const;

private:
    struct Paragraph
    {
        MarkdownNode block;
        Position origin;
        QList<qsizetype> pageOffsets;    // of every byte of the joined text, and its end
        QList<qsizetype> segmentStarts;  // joined-text index where each reported line starts
    };

    qsizetype plainOffset(Position position) const;
    qsizetype continuationContentStart(qsizetype line) const;
    // Whether the line, read from `from` (a paragraph's first column: after any list
    // marker), opens with a reference definition.
    bool startsDefinition(qsizetype line, qsizetype from) const;
    const Paragraph &paragraph(const MarkdownNode &block) const;
    qsizetype joinedIndex(const Paragraph &paragraph, Position position) const;

    const QByteArray &m_bytes;
    const LineTable &m_lines;
    qsizetype m_lineOffset;
    qsizetype m_cap;
    bool m_exact;
    mutable Paragraph m_paragraph; // the last one asked for: nodes come paragraph by paragraph
};

} // namespace Tarvel
