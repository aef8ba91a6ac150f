#pragma once

#include "MarkdownCore/BlockWalk.h"
#include "MarkdownCore/MarkdownBlock.h"
#include "MarkdownCore/MarkdownSource.h"
#include "MarkdownCore/PageParse.h"

#include <QByteArrayView>
#include <QHash>

#include <map>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace Tarvel {

namespace MarkdownCore {
inline constexpr const char *name = "MarkdownCore";
}

// One parsed page: its source, its top-level blocks in page order and the spans
// that re-assemble the page byte for byte. Immutable once built; share freely.
class MarkdownDocument
{
public:
    struct Span
    {
        enum class Tag { block, gap, bom };
        Tag tag = Tag::gap;
        qsizetype index = 0; // block: index into blocks (not the id)
        ByteRange range;     // gap

        static Span block(qsizetype index) { return {Tag::block, index, {}}; }
        static Span gap(ByteRange range) { return {Tag::gap, 0, range}; }
        static Span bom() { return {Tag::bom, 0, {}}; }
        friend bool operator==(const Span &, const Span &) = default;
    };

    // Runs of emphasis and strong opened with each marker byte ("*" or "_").
    struct MarkerCounts
    {
        std::map<char, int> emphasis;
        std::map<char, int> strong;
        friend bool operator==(const MarkerCounts &, const MarkerCounts &) = default;
    };

    // One counted emphasis or strong run: where its marker byte is.
    struct CountedMarker
    {
        qsizetype offset = 0;
        char marker = '*';
        bool strong = false;
        friend bool operator==(const CountedMarker &, const CountedMarker &) = default;
    };

    MarkdownDocument() = default;
    explicit MarkdownDocument(MarkdownSource source, bool countsMarkers = true);
    explicit MarkdownDocument(const QByteArray &data, bool countsMarkers = true);
    static MarkdownDocument fromText(const QString &text);
    // The same document, holding on to the tree its blocks were read from for the
    // page's render (keptParse) until that lets it go.
    static MarkdownDocument keepingParse(const QByteArray &data);
    // The document of bytes, equal to MarkdownDocument(bytes, countsMarkers), parsed
    // again only around where bytes differ from previous's: the blocks before and
    // after are previous's, moved. Parses the whole page where it cannot tell.
    static MarkdownDocument updated(const MarkdownDocument &previous, const QByteArray &bytes,
                                    bool countsMarkers = true);

    const MarkdownSource &source() const { return m_source; }
    const QList<MarkdownBlock> &blocks() const { return m_blocks; }
    const QList<Span> &spans() const { return m_spans; }
    const MarkerCounts &markerCounts() const { return m_markerCounts; }
    // The tree of a document made by keepingParse, until releaseParse; otherwise none.
    std::shared_ptr<const PageParse> keptParse() const { return m_keptParse.get(); }
    // Lets the kept tree go, for this document and its copies.
    void releaseParse() const { m_keptParse.release(); }

    // Every block depth first, each followed by its descendants (ascending ids).
    // The pointers live as long as this document.
    QList<const MarkdownBlock *> allBlocks() const;
    // Calls visit with every block in the order of allBlocks, without listing them.
    template<class Visit>
    void forEachBlock(Visit visit) const
    {
        Tarvel::forEachBlock(m_blocks, std::move(visit));
    }

    // The block's bytes decoded as UTF-8, invalid sequences replaced by U+FFFD.
    QString text(const MarkdownBlock &block) const;
    QByteArrayView bytes(const MarkdownBlock &block) const;

    // The page with some top-level blocks (by id) replaced by new Markdown text; an
    // empty text drops the block with its neighbouring gap. Line breaks in the texts
    // are written as the page's own, trailing ones removed. Refuses (none) a map
    // that names anything but a top-level block, or a document whose spans do not
    // cover its bytes.
    std::optional<QByteArray> replacingBlocks(const QHash<int, QString> &replacements) const;

    // Empty when the document keeps its invariants, else what is broken.
    QString checkInvariants() const;

    friend bool operator==(const MarkdownDocument &, const MarkdownDocument &) = default;

private:
    friend class BlockParser;


    MarkdownSource m_source;
    QList<MarkdownBlock> m_blocks;
    QList<Span> m_spans;
    MarkerCounts m_markerCounts;
    // What markerCounts sums, in page order: an update keeps those of the blocks it
    // does not parse again.
    QList<CountedMarker> m_countedMarkers;
    bool m_countsMarkers = true;
    KeptPageParse m_keptParse;
};

std::ostream &operator<<(std::ostream &out, const MarkdownDocument::Span &span);

} // namespace Tarvel
