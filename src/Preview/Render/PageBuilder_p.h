#pragma once

#include "MarkdownCore/LineTable.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/MarkdownTable.h"
#include "Platform/MarkdownReferences.h"
#include "Platform/MarkdownTree.h"
#include "Platform/TextTable.h"
#include "Preview/Render/BreakChain.h"
#include "Preview/Render/LinkBuilder_p.h"
#include "Preview/Render/RenderBlock.h"
#include "Preview/Render/RenderModel.h"
#include "Preview/Render/RenderSource_p.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <limits>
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

// The private state of one build over its read-only source: its tables, the fields
// the builders set around the part they build, and the builders of its links.
class RenderContext : public RenderSource
{
public:
    using Kind = RenderBlock::Kind;
    using Position = MarkdownNode::Position;

    // style: the page's house style when known; findsAnchors off leaves anchors empty
    // for the caller to fill.
    RenderContext(const MarkdownDocument &document, const QUrl &root, const QString &pageFile,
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

    // Page offset of a position of the parsed text (line and column from 1).
    std::optional<qint64> sourceOffset(qint64 line, qint64 column) const
    {
        const qint64 offset = offsetOrNone(line, column);
        return offset == noOffset ? std::nullopt : std::optional<qint64>(offset);
    }
    // The same as a plain number, noOffset for none: returned in a register, where
    // the optional is not.
    static constexpr qint64 noOffset = std::numeric_limits<qint64>::min();
    qint64 offsetOrNone(qint64 line, qint64 column) const;
    std::optional<qint64> sourceOffset(const Position &position) const { return sourceOffset(position.line, position.column); }
    std::optional<ByteRange> byteRange(const MarkdownNode &node) const;
    // Where the text of a continuation line starts: after its blanks and ">" markers.
    qsizetype continuationContentStart(qsizetype line) const;

    // Blocks.
    // Parses together, from the top-level block at index on, the next run of blocks
    // that a parse of their own would give the same nodes; the others keep their own.
    void parseBlocksFrom(qsizetype index);
    // Gives the blocks the nodes of the document's kept parse where those are what a
    // parse of their own would give; false when the page has no kept parse or it
    // serves no block.
    bool takeKeptParse();
    // The kinds of one top-level block, in a list the next call reuses.
    QList<Kind> &blockKinds(const MarkdownBlock &block, const std::optional<QString> &anchor);
    QList<Kind> kindsFound;
    std::optional<Kind> blockKind(const MarkdownNode &node, const std::optional<QString> &anchor, bool nested);
    // A block nested beyond maximumNesting: its text as one plain paragraph (none when
    // it has no text); its task markers and heading anchors are used up.
    std::optional<Kind> flattenedBlock(const MarkdownNode &node);
    RenderBlock::ListItem listItemBlock(const MarkdownNode &item, bool ordered);
    Kind quoteKind(const MarkdownNode &quote);
    std::optional<InlineRun> emptyQuoteRun(const MarkdownNode &quote, bool callout);
    Kind codeKind(const MarkdownNode &code);
    RenderBlock::CodePosition codePosition(const MarkdownNode &code) const;
    RenderBlock::Table renderTable(const MarkdownNode &table);
    // The table block (at any depth) that holds a page offset, if any.
    const MarkdownBlock *tableBlockAt(qsizetype offset);
    QList<MarkdownTable::Row> sourceRows(qsizetype offset);
    std::optional<TextContainer> cellContainer(const MarkdownNode &cell, ByteRange content);
    std::optional<Kind> htmlBlockKind(const MarkdownNode &html);

    // Media.
    std::optional<Kind> mediaKind(const QList<MarkdownNode> &inlines);
    // The same for all the inlines of a paragraph.
    std::optional<Kind> mediaKind(const MarkdownNode &paragraph);
    // The same for the inlines from first to the last of its parent's.
    std::optional<Kind> mediaKindFrom(const MarkdownNode &first);
    std::optional<RenderBlock::Image> imageBlock(const MarkdownNode &node);
    std::optional<RenderBlock::FileChip> chipBlock(const MarkdownNode &node);
    static std::optional<QList<std::pair<ImageMarkdown, qsizetype>>> htmlImages(const QByteArray &bytes, qsizetype start,
                                                                                qsizetype end);

    // Inline runs. tagStyles: the styles of the HTML style tags open so far ("<u>", "<strong>", ...).
    QList<InlineRun> inlineRuns(const MarkdownNode &node, const std::optional<TextContainer> &container);
    // The runs of one link share the boxes of link and linkSource.
    void appendInlineRuns(const MarkdownNode &node, InlineRun::Style style, const SharedOptional<RenderLink> &link,
                          const SharedOptional<LinkSource> &linkSource, qint64 &tagStyles, QList<InlineRun> &runs);
    // A piece of a text node: bytes that stand as written, or (with an atom) an
    // escape or character reference and the character it stands for.
    struct TextPiece
    {
        QByteArrayView bytes; // a piece without an atom
        QString text;
        SharedOptional<QString> atom;
    };
    // Most texts split into a few pieces: those stay on the stack.
    using TextPieces = QVarLengthArray<TextPiece, 8>;
    // False when the text reads as it is written (pieces is then left empty).
    bool textPieces(const MarkdownNode &text, TextPieces &pieces) const;
    // The runs of one text node: its pieces as textPieces splits it.
    void appendTextNode(const MarkdownNode &text, InlineRun::Style style, const SharedOptional<RenderLink> &link,
                        const SharedOptional<LinkSource> &linkSource, QList<InlineRun> &runs);
    // Appends a run of UTF-8 text, as makeRun would make it; while inlineRuns builds,
    // ASCII text takes a slice of its arena, extending the last run's where the merge
    // of the runs would join the two.
    void appendText(QByteArrayView utf8, InlineRun::Style style, const SharedOptional<RenderLink> &link,
                    const SharedOptional<LinkSource> &linkSource, QList<InlineRun> &runs);
    // The texts of the runs of one inlineRuns made from ASCII literals: slices of one
    // buffer sized ahead for its literals, each null-terminated like any QString, so
    // that a paragraph's texts make one allocation (RenderBlock::Kind keeps them so).
    struct TextArena
    {
        QString buffer;
        qsizetype used = 0;
    };
    std::optional<TextArena> textArena;
    // The same for the texts of one inlineRuns's links (destinations, suffixes and
    // labels), which their boxes keep: a paragraph's links make one allocation for them.
    std::optional<TextArena> linkArena;
    // UTF-8 bytes as a text of its own: a slice of arena where they are ASCII and
    // there is room, otherwise a string of their own.
    static QString arenaText(std::optional<TextArena> &arena, QByteArrayView utf8);
    // The room a link takes in the link arena: its destination and, where the end of
    // its text and its own end share a line, its suffix (for "]" and "][]" its
    // label instead), each with a null. Exact for links on one line of ASCII.
    static qsizetype linkArenaRoom(const MarkdownNode &link);
    // The arena room of the node whose inline starts textContainer found last, for the
    // inlineRuns of that node.
    struct ArenaRoom
    {
        MarkdownNode node;
        qsizetype literals = 0;
        qsizetype links = 0;
    };
    std::optional<ArenaRoom> literalsFound;
    static QString plainText(const MarkdownNode &node);
    static QList<InlineRun> mergedRuns(QList<InlineRun> &&runs);

    // Text containers.
    std::optional<TextContainer> textContainer(const MarkdownNode &node, TextContainer::Kind kind, qsizetype skipping);
    // Whether the block whose text starts at page offset start starts like a link
    // reference definition.
    bool startsLikeReferenceDefinition(std::optional<qint64> start) const;
    // width spaces, one string per width for the render.
    QString blanks(qsizetype width) const;
    mutable QList<QString> blankPrefixes;
    // One walk over a paragraph's or heading's inlines: the value of inlineBlock
    // (none without later lines), and where each text and code node starts with the
    // byte it must start with, for positionsAgree once inlineBlock is set.
    // literals: the bytes of the text and code literals, and one more for each that
    // is not empty (the room inlineRuns gives its text arena); links: the room of
    // the links (linkArenaRoom).
    struct InlineStarts
    {
        std::optional<Position> continuation;
        QVarLengthArray<std::pair<Position, char>, 32> starts;
        qsizetype literals = 0;
        qsizetype links = 0;
    };
    // range: the node's source range.
    static InlineStarts inlineStarts(const MarkdownNode &node, const std::optional<MarkdownNode::SourceRange> &range);
    // Takes the container off runs whose source form (atoms for their source, link
    // suffixes after each link) does not spell out the container's bytes but for
    // the delimiters no run stands for: a position the library reported wrongly
    // must not let an edit write into other bytes.
    void checkContainers(QList<InlineRun> &runs) const;
    // Makes the characters that the inline writer would write differently from the
    // page (a literal "[" it escapes, a code span padded or broken across lines)
    // atoms of their own source, so an untouched container writes back its bytes.
    // True when it changed the runs; sameForm, when given, then tells whether their
    // source form and where each shown unit stands in it are as before (the
    // brackets were made atoms of themselves).
    bool keepSourceForm(QList<InlineRun> &runs, qsizetype first, qsizetype end, const TextContainer &container,
                        bool *sameForm = nullptr) const;
    // keepSourceForm for runs none of whose text the writer escapes: makes each code
    // run whose span it writes otherwise an atom of the page's span, as the walk of
    // keepSourceFormByWriting would, where following the fixed runs shows that they
    // write back the bytes; false, changing nothing, otherwise.
    bool keepCodeSpanSources(QList<InlineRun> &runs, qsizetype first, qsizetype end,
                             const TextContainer &container) const;
    // keepSourceForm without the shortcut: writes the runs and compares.
    bool keepSourceFormByWriting(QList<InlineRun> &runs, qsizetype first, qsizetype end,
                                 const TextContainer &container) const;
    bool positionsAgree(const MarkdownNode &node) const;
    bool positionsAgree(const InlineStarts &inlines) const;

    // Footnote references and autolinks.
    void appendFootnoteReferences(const QString &text, InlineRun::Style style, const SharedOptional<RenderLink> &link,
                                  const SharedOptional<LinkSource> &linkSource, QList<InlineRun> &runs);
    void appendTextRun(InlineRun run, const SharedOptional<RenderLink> &link,
                       const SharedOptional<LinkSource> &linkSource, QList<InlineRun> &runs);
    // Character ranges (UTF-16 positions, half-open) of web addresses in text.
    static QList<std::pair<qsizetype, qsizetype>> autolinkRanges(const QString &text);

    LinkBuilder links{*this};
    // The page's top-level link reference definitions, read on first use.
    const MarkdownReferences &references();
    std::optional<MarkdownReferences> pageReferences;
    std::optional<QByteArray> pageDefinitions; // their text
    // The parse of the run of blocks that parseBlocksFrom took last, and for each of
    // its blocks its first top-level node there and the node after its last.
    std::optional<MarkdownTree> pageTree;
    std::shared_ptr<const PageParse> keptParse; // the document's, while its nodes serve
    // By the index of a top-level block from pageNodesFrom on; a null first node where
    // the block keeps a parse of its own.
    QList<std::pair<MarkdownNode, MarkdownNode>> pageNodes;
    qsizetype pageNodesFrom = 0;
    // The nodes pageNodes holds for a block, if any.
    const std::pair<MarkdownNode, MarkdownNode> *pageNodesOf(const MarkdownBlock &block) const;
    // During the walk of renderBlocks: the blocks before blocksParsedUpTo were
    // considered for a parse together.
    bool parsesBlocksTogether = false;
    qsizetype blocksParsedUpTo = 0;
    QHash<QString, qint64> footnoteNumbers;
    QHash<QString, QList<InlineRun>> footnoteBodies;
    HeadingAnchors anchors;
    QList<QString> nestedAnchors;
    QList<ByteRange> taskMarkers;
    std::optional<LineTable> lineTable;
    // The lists of the last top-level block's line table, whose room the next one takes.
    LineTable spareLines;
    qsizetype blockStart = 0;
    qsizetype blockEnd = 0;
    std::optional<BreakChain> breakChain;
    // Whether the bytes from the line table's start to blockEnd hold "&" or "\\",
    // without which no text there reads other than it is written (textPieces).
    struct DecodableScan
    {
        qsizetype from = -1;
        qsizetype to = -1;
        bool holds = true;
    };
    mutable DecodableScan decodableScan;
    // checkContainers writes each container's source form here: its room is kept.
    mutable QByteArray formBuffer;
    // For the paragraph or heading whose inline positions are mapped: its first line
    // and the column the library gives the start of the text of each later line. It
    // counts those columns from that one column through the text after the
    // indentation and quote markers it strips, however far the line is indented.
    std::optional<Position> inlineBlock;
    std::optional<TextContainer::ListType> itemType;
    qint64 quoteDepth = 0;
    std::optional<std::pair<qint64, qint64>> taskShift;
    QList<qsizetype> cellEscapes;
    qint64 linkCount = 0;
    // The atom of a soft break written as a bare line feed.
    const SharedOptional<QString> lineFeedAtom{QStringLiteral("\n")};
    // Atoms that many runs of a page share, one box each, made on first use: a
    // backslash escape of each ASCII punctuation character, a line feed followed by
    // a few blanks (a soft break in a list item), and a literal bracket kept as written.
    const SharedOptional<QString> &escapeAtom(char c) const;
    const SharedOptional<QString> &softBreakAtom(qsizetype blanks) const;
    const SharedOptional<QString> &bracketAtom(char c) const;
    mutable std::array<SharedOptional<QString>, 128> escapeAtoms;
    mutable std::array<SharedOptional<QString>, 33> softBreakAtoms;
    mutable std::array<SharedOptional<QString>, 2> bracketAtoms;
    bool offersTitleLine = false;
    // The walk parses the blocks it can together (parseBlocksFrom); off, each on its own.
    bool parsesRunsOfBlocks = true;
    // The walk takes the nodes of the document's kept parse where they serve; off, it
    // parses as above.
    bool takesKeptParse = true;
    // Container checks decide what they can from the bytes before the general walk
    // and the inline writer; off, every container takes the general path.
    bool takesShortcuts = true;
    QList<const MarkdownBlock *> tableBlocks; // in depth-first order, found on first use
    bool tableBlocksFound = false;
    std::optional<QString> titlePlaceholder;

    // Builders recurse once per level of nesting; pathological pages nest deeper
    // than any stack allows. Blocks and inline content below this depth are shown as
    // their plain text.
    static constexpr int maximumNesting = 128;
    int blockNesting = 0;
    int inlineNesting = 0;

private:
    QList<RenderBlock::Footnote> footnotesSection(const QList<std::pair<QString, const MarkdownBlock *>> &definitions);
    QList<InlineRun> footnoteBody(const MarkdownBlock &block);
    RenderBlock::TitleLine titleLine(const TextContainer &container) const;
    TextContainer titleLineForHeading(const MarkdownBlock &block) const;
    TextContainer titleLineBeforeContent() const;
    bool hasContentBesidesTitle() const;
    QList<QString> nestedHeadingAnchors(const MarkdownBlock &block) const;
    std::optional<RenderBlock> topLevelHTML(const MarkdownBlock &block);
};

// Inline: the walk asks for several offsets per text.
inline qint64 RenderContext::offsetOrNone(qint64 line, qint64 column) const
{
    if (!lineTable || line > lineTable->lineCount())
        return noOffset;
    if (taskShift && taskShift->first < line)
        column = std::max<qint64>(column - taskShift->second, 1);
    const std::optional<qint64> chained = breakChain ? breakChain->offset(line, column, *lineTable) : std::nullopt;
    qint64 offset = 0;
    if (chained)
        offset = *chained;
    else if (lineTable->lineCount() == 0)
        offset = lineTable->count;
    else if (line < 1)
        offset = lineTable->lineStart(0);
    else if (inlineBlock && line > inlineBlock->line && !taskShift)
        offset = std::min<qint64>(continuationContentStart(line - 1) + std::max<qint64>(column - inlineBlock->column, 0),
                                  lineTable->count);
    else
        offset = std::min<qint64>(lineTable->lineStart(line - 1) + std::max<qint64>(column - 1, 0), lineTable->count);
    for (qsizetype escape : cellEscapes) {
        if (escape < offset)
            offset += 1;
    }
    return offset > blockEnd ? noOffset : offset;
}

// QUrl(address, QUrl::StrictMode), parsed the cheaper way where that gives the same URL.
// origins keeps the sites parsed on the way, for the next addresses.
QUrl strictURL(const QString &address, TextTable<QUrl> &origins);

// Parses text for the render model: no smart punctuation, no footnotes, no
// autolink extension (its positions are wrong; addresses are found in plain text)
// and exact positions after inline code and HTML that span lines. References are
// lent to the parse.
MarkdownTree parseForRender(const QByteArray &text, const MarkdownReferences *references = nullptr);

// Whether HTML may be an image as ImageMarkdown reads one: an "<img" tag (any case)
// after blanks. Other tags need no copy of their bytes to be turned away.
bool mayBeHTMLImage(QByteArrayView tag);

// The path's extension, lower-cased, is one of the picture formats shown in pages.
bool isShowableImagePath(const QString &path);

// Fields of a front matter block: lines with ":" that start with none of space,
// tab, "#" and "-".
qint64 frontMatterFieldCount(const QString &text);

} // namespace Tarvel
