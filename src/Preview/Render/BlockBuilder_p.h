#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Platform/MarkdownTree.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/Render/RenderBlock.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Tarvel {

class CodeBlockBuilder;
class ContainerBuilder;
class InlineRunBuilder;
class LinkBuilder;
class MediaBuilder;
class SourcePositions;
class TableBuilder;
struct RenderSource;

// The render kinds of the nodes of a top-level block and of the blocks nested in
// them: headings, paragraphs, lists, quotes and callouts, and HTML, with code, tables
// and media from their own builders.
class BlockBuilder
{
public:
    struct Builders
    {
        SourcePositions &positions;
        const LinkBuilder &links;
        InlineRunBuilder &runs;
        ContainerBuilder &containers;
        const MediaBuilder &media;
        const CodeBlockBuilder &code;
        TableBuilder &tables;
    };
    BlockBuilder(const RenderSource &source, const Builders &builders);

    // nested: inside a list item or quote. anchor: a top-level heading's.
    std::optional<RenderBlock::Kind> blockKind(const MarkdownNode &node, const std::optional<QString> &anchor,
                                               bool nested);

    // The page's task markers not yet taken by a task item, in page order.
    QList<ByteRange> taskMarkers;
    // The anchors of the headings nested in the top-level block being built, in
    // page order, each taken by its heading.
    QList<QString> nestedAnchors;

private:
    // A block nested beyond maximumNesting: its text as one plain paragraph (none when
    // it has no text); its task markers and heading anchors are used up.
    std::optional<RenderBlock::Kind> flattenedBlock(const MarkdownNode &node);
    RenderBlock::ListItem listItemBlock(const MarkdownNode &item, bool ordered);
    RenderBlock::Kind quoteKind(const MarkdownNode &quote);
    std::optional<InlineRun> emptyQuoteRun(const MarkdownNode &quote, bool callout) const;
    std::optional<RenderBlock::Kind> htmlBlockKind(const MarkdownNode &html) const;

    const RenderSource &m_source;
    const QByteArray &m_bytes;
    SourcePositions &m_positions;
    const LinkBuilder &m_links;
    InlineRunBuilder &m_runs;
    ContainerBuilder &m_containers;
    const MediaBuilder &m_media;
    const CodeBlockBuilder &m_code;
    TableBuilder &m_tables;
    int m_nesting = 0;
};

} // namespace Tarvel
