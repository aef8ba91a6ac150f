#pragma once

#include "MarkdownCore/ScrollAnchor.h"

#include <QList>

#include <functional>
#include <optional>
#include <utility>

namespace Tarvel {

class AttributedText;

// The source offsets a page text shows, in increasing order, each with the
// characters (UTF-16 units, half-open) of the text that carries it: the blocks that
// scroll positions are kept by. Runs of one offset join when they touch; a run
// whose offset is not above the last entry's (text out of source order) is left out.
class PageAnchors
{
public:
    struct Block
    {
        qsizetype offset = 0;
        qsizetype start = 0;
        qsizetype end = 0;
        friend bool operator==(const Block &, const Block &) = default;
    };

    void rebuild(const AttributedText *text);
    const QList<Block> &blocks() const { return m_blocks; }
    const QList<qsizetype> &offsets() const { return m_offsets; }
    bool isEmpty() const { return m_blocks.isEmpty(); }

    // The block of the last entry starting at or before character (the first entry
    // when none does); none without entries.
    std::optional<qsizetype> blockIndexAtCharacter(qsizetype character) const;

    // Vertical extent (top, bottom) of a character range, laid out by the caller.
    using Extent = std::function<std::optional<std::pair<double, double>>(qsizetype start, qsizetype end)>;

    // The anchor of a visible top: the block holding topCharacter and how far into
    // its extent visibleTop lies (0 to 1; the unscaled distance for a block at most
    // 1 high). Before the first block: that block at 0.
    std::optional<ScrollAnchor> anchorAt(qsizetype topCharacter, double visibleTop, const Extent &extent) const;
    // The y an anchor stands at: the top of its block plus the fraction of its height.
    std::optional<double> yOf(const ScrollAnchor &anchor, const Extent &extent) const;

    // The character where the run of the greatest source offset not above offset
    // starts (the first of equals in text order); none when no run qualifies.
    static std::optional<qsizetype> characterOfSourceOffset(const AttributedText &text, qsizetype offset);

private:
    QList<Block> m_blocks;
    QList<qsizetype> m_offsets;
};

} // namespace Tarvel
