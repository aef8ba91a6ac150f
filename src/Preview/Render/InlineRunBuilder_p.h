#pragma once

#include "Platform/MarkdownTree.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/Render/SharedOptional.h"
#include "Preview/Render/TextContainer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <array>
#include <optional>
#include <utility>

namespace Tarvel {

class LinkBuilder;
class SourcePositions;
struct RenderSource;

// The inline runs of a block's text: styles, links and their sources, atoms of the
// bytes that read other than they show, footnote references and web addresses.
class InlineRunBuilder
{
public:
    InlineRunBuilder(const RenderSource &source, SourcePositions &positions, const LinkBuilder &links);

    // The room a node's runs take in their arenas: the bytes of its text and code
    // literals and one more for each that is not empty, and the room of its links
    // (linkArenaRoom).
    struct ArenaRoom
    {
        qsizetype literals = 0;
        qsizetype links = 0;
    };
    // The runs of a node's inlines, each sharing the container's box. room: as the
    // container builder counted it for the node, else counted here. Ends the inline
    // block the positions map.
    QList<InlineRun> inlineRuns(const MarkdownNode &node, const std::optional<TextContainer> &container,
                                const std::optional<ArenaRoom> &room = std::nullopt);
    // The runs of a node's inlines without a container (table cells and footnotes
    // whose bytes are not mapped), merged.
    QList<InlineRun> looseRuns(const MarkdownNode &node);

    static QString plainText(const MarkdownNode &node);
    static QList<InlineRun> mergedRuns(QList<InlineRun> &&runs);
    // The room a link takes in the link arena: its destination and, where the end of
    // its text and its own end share a line, its suffix (for "]" and "][]" its
    // label instead), each with a null. Exact for links on one line of ASCII.
    static qsizetype linkArenaRoom(const MarkdownNode &link);
    // Character ranges (UTF-16 positions, half-open) of web addresses in text.
    static QList<std::pair<qsizetype, qsizetype>> autolinkRanges(const QString &text);

    // The numbers of the page's footnote labels, in the order of their first reference.
    QHash<QString, qint64> footnoteNumbers;

private:
    // tagStyles: the styles of the HTML style tags open so far ("<u>", "<strong>", ...).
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
    // Footnote references and autolinks.
    void appendFootnoteReferences(const QString &text, InlineRun::Style style, const SharedOptional<RenderLink> &link,
                                  const SharedOptional<LinkSource> &linkSource, QList<InlineRun> &runs);
    void appendTextRun(InlineRun run, const SharedOptional<RenderLink> &link,
                       const SharedOptional<LinkSource> &linkSource, QList<InlineRun> &runs);

    // The texts of the runs of one inlineRuns made from ASCII literals: slices of one
    // buffer sized ahead for its literals, each null-terminated like any QString, so
    // that a paragraph's texts make one allocation (RenderBlock::Kind keeps them so).
    struct TextArena
    {
        QString buffer;
        qsizetype used = 0;
    };
    // UTF-8 bytes as a text of its own: a slice of arena where they are ASCII and
    // there is room, otherwise a string of their own.
    static QString arenaText(std::optional<TextArena> &arena, QByteArrayView utf8);

    // Atoms that many runs of a page share, one box each, made on first use: a
    // backslash escape of each ASCII punctuation character and a line feed followed
    // by a few blanks (a soft break in a list item).
    const SharedOptional<QString> &escapeAtom(char c) const;
    const SharedOptional<QString> &softBreakAtom(qsizetype blanks) const;

    const RenderSource &m_source;
    const QByteArray &m_bytes;
    SourcePositions &m_positions;
    const LinkBuilder &m_links;
    std::optional<TextArena> m_textArena;
    // The same for the texts of one inlineRuns's links (destinations, suffixes and
    // labels), which their boxes keep: a paragraph's links make one allocation for them.
    std::optional<TextArena> m_linkArena;
    int m_nesting = 0;
    qint64 m_linkCount = 0;
    // Whether the bytes from the line table's start to the block's end hold "&" or
    // "\\", without which no text there reads other than it is written (textPieces).
    struct DecodableScan
    {
        qsizetype from = -1;
        qsizetype to = -1;
        bool holds = true;
    };
    mutable DecodableScan m_decodableScan;
    // The atom of a soft break written as a bare line feed.
    const SharedOptional<QString> m_lineFeedAtom{QStringLiteral("\n")};
    mutable std::array<SharedOptional<QString>, 128> m_escapeAtoms;
    mutable std::array<SharedOptional<QString>, 33> m_softBreakAtoms;
};

} // namespace Tarvel
