#pragma once

#include "MarkdownCore/LineTable.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/TableRowEdit.h"
#include "Platform/MarkdownReferences.h"
#include "Platform/MarkdownTree.h"
#include "Preview/Render/BlockBuilder_p.h"
#include "Preview/Render/CodeBlockBuilder_p.h"
#include "Preview/Render/ContainerBuilder_p.h"
#include "Preview/Render/InlineRunBuilder_p.h"
#include "Preview/Render/LinkBuilder_p.h"
#include "Preview/Render/MediaBuilder_p.h"
#include "Preview/Render/RenderBlock.h"
#include "Preview/Render/RenderModel.h"
#include "Preview/Render/RenderSource_p.h"
#include "Preview/Render/SourcePositions_p.h"
#include "Preview/Render/TableBuilder_p.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace Tarvel {

// The anchors of a page's headings by block id, kept in ascending ids: a page's
// headings come in that order, and a small page's few need no hash table.
class HeadingAnchors
{
public:
    void reserve(qsizetype size) { m_anchors.reserve(size); }
    bool isEmpty() const { return m_anchors.isEmpty(); }
    // Replaces the heading's anchor where it has one.
    void insert(qint64 blockID, QString slug)
    {
        if (m_anchors.isEmpty() || m_anchors.last().first < blockID) {
            m_anchors.append({blockID, std::move(slug)});
            return;
        }
        const auto at = lowerBound(blockID);
        if (at != m_anchors.cend() && at->first == blockID)
            m_anchors[at - m_anchors.cbegin()].second = std::move(slug);
        else
            m_anchors.insert(at - m_anchors.cbegin(), {blockID, std::move(slug)});
    }
    // None when the heading has no anchor.
    const QString *find(qint64 blockID) const
    {
        const auto at = lowerBound(blockID);
        return at != m_anchors.cend() && at->first == blockID ? &at->second : nullptr;
    }

private:
    QList<std::pair<qint64, QString>>::const_iterator lowerBound(qint64 blockID) const
    {
        return std::lower_bound(m_anchors.cbegin(), m_anchors.cend(), blockID,
                                [](const std::pair<qint64, QString> &anchor, qint64 id) { return anchor.first < id; });
    }
    QList<std::pair<qint64, QString>> m_anchors;
};

// One build of a page's render blocks over its read-only source: the walk over the
// top-level blocks, the parses their nodes come from, the title line and the
// footnotes section, with one builder per kind of what the blocks hold.
class PageBuilder : public RenderSource
{
public:
    using Kind = RenderBlock::Kind;

    // style: the page's house style when known; findsAnchors off leaves anchors empty
    // for the caller to fill.
    PageBuilder(const MarkdownDocument &document, const QUrl &root, const QString &pageFile,
                const LinkResolver &resolve, const RenderModel::FileExists &fileExists,
                const HouseStyle *style = nullptr, bool findsAnchors = true);

    // The walk over the top-level blocks; sourceOffset is left unset.
    QList<RenderBlock> renderBlocks();
    // What the walk carries from one top-level block to the next.
    struct TopLevelState
    {
        bool contentSeen = false;
        bool titleFound = false;
        QList<std::pair<QString, const MarkdownBlock *>> definitionsFound;
    };
    // Appends the render blocks of one top-level block of the walk.
    void renderTopLevel(const MarkdownBlock &block, TopLevelState &state, QList<RenderBlock> &result);

    // Parses together, from the top-level block at index on, the next run of blocks
    // that a parse of their own would give the same nodes; the others keep their own.
    void parseBlocksFrom(qsizetype index);
    // Gives the blocks the nodes of the document's kept parse where those are what a
    // parse of their own would give; false when the page has no kept parse or it
    // serves no block.
    bool takeKeptParse();
    // The table of the top-level table block after edit, made of its header and the
    // edit's new rows alone, rendered as the whole block renders them; none where a
    // parse of those lines does not read them as one table with as many rows.
    std::optional<RenderBlock::Table> renderTableRows(const MarkdownBlock &block, const TableRowEdit &edit);
    // The nodes pageNodes holds for a block, if any.
    const std::pair<MarkdownNode, MarkdownNode> *pageNodesOf(const MarkdownBlock &block) const;

    HeadingAnchors anchors;
    bool offersTitleLine = false;
    std::optional<QString> titlePlaceholder;
    // The walk parses the blocks it can together (parseBlocksFrom); off, each on its own.
    bool parsesRunsOfBlocks = true;
    // The walk takes the nodes of the document's kept parse where they serve; off, it
    // parses as above.
    bool takesKeptParse = true;

    // The builders, each over the ones before it.
    SourcePositions positions{bytes};
    LinkBuilder linkBuilder{*this};
    InlineRunBuilder runBuilder{*this, positions, linkBuilder};
    ContainerBuilder containerBuilder{*this, positions};
    MediaBuilder mediaBuilder{*this, positions, linkBuilder};
    CodeBlockBuilder codeBuilder{*this, positions};
    TableBuilder tableBuilder{*this, positions, runBuilder, containerBuilder};
    BlockBuilder blockBuilder{
        *this, {positions, linkBuilder, runBuilder, containerBuilder, mediaBuilder, codeBuilder, tableBuilder}};

private:
    // The kinds of one top-level block, in a list the next call reuses.
    QList<Kind> &blockKinds(const MarkdownBlock &block, const std::optional<QString> &anchor);
    // The page's top-level link reference definitions, read on first use.
    const MarkdownReferences &references();
    QList<RenderBlock::Footnote> footnotesSection(const QList<std::pair<QString, const MarkdownBlock *>> &definitions);
    QList<InlineRun> footnoteBody(const MarkdownBlock &block);
    RenderBlock::TitleLine titleLine(const TextContainer &container) const;
    TextContainer titleLineForHeading(const MarkdownBlock &block) const;
    TextContainer titleLineBeforeContent() const;
    bool hasContentBesidesTitle() const;
    QList<QString> nestedHeadingAnchors(const MarkdownBlock &block) const;
    std::optional<RenderBlock> topLevelHTML(const MarkdownBlock &block);

    QList<Kind> m_kindsFound;
    std::optional<MarkdownReferences> m_pageReferences;
    std::optional<QByteArray> m_pageDefinitions; // their text
    // The parse of the run of blocks that parseBlocksFrom took last, and for each of
    // its blocks its first top-level node there and the node after its last.
    std::optional<MarkdownTree> m_pageTree;
    std::shared_ptr<const PageParse> m_keptParse; // the document's, while its nodes serve
    // By the index of a top-level block from pageNodesFrom on; a null first node where
    // the block keeps a parse of its own.
    QList<std::pair<MarkdownNode, MarkdownNode>> m_pageNodes;
    qsizetype m_pageNodesFrom = 0;
    // During the walk of renderBlocks: the blocks before blocksParsedUpTo were
    // considered for a parse together.
    bool m_parsesBlocksTogether = false;
    qsizetype m_blocksParsedUpTo = 0;
    QHash<QString, QList<InlineRun>> m_footnoteBodies;
    // The lists of the last top-level block's line table, whose room the next one takes.
    LineTable m_spareLines;
};

// Parses text for the render model: no smart punctuation, no footnotes, no
// autolink extension (its positions are wrong; addresses are found in plain text)
// and exact positions after inline code and HTML that span lines. References are
// lent to the parse.
MarkdownTree parseForRender(const QByteArray &text, const MarkdownReferences *references = nullptr);

// Fields of a front matter block: lines with ":" that start with none of space,
// tab, "#" and "-".
qint64 frontMatterFieldCount(const QString &text);

} // namespace Tarvel
