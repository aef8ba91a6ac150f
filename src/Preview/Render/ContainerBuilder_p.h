#pragma once

#include "Platform/MarkdownTree.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/Render/InlineRunBuilder_p.h"
#include "Preview/Render/SharedOptional.h"
#include "Preview/Render/TextContainer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <array>
#include <optional>
#include <utility>

namespace Tarvel {

class SourcePositions;
struct RenderSource;

// The text containers of blocks (where the text of a paragraph, heading or item sits
// in the page) and the checks that keep a container only where its runs write back
// its bytes.
class ContainerBuilder
{
public:
    ContainerBuilder(const RenderSource &source, SourcePositions &positions);

    // The container of a paragraph's or heading's inlines after the first skipping;
    // none where the library's positions cannot be trusted. Starts the inline block
    // the positions map, which the node's inlineRuns ends, and counts the room of
    // those runs.
    // Where the text of an empty ATX heading starting at start goes, or none.
    std::optional<qint64> emptyATXHeadingText(qsizetype start) const;
    std::optional<TextContainer> textContainer(const MarkdownNode &node, TextContainer::Kind kind, qsizetype skipping,
                                               InlineRunBuilder::ArenaRoom &room);
    // Whether each text and code node of the node's inlines starts where the library
    // places it, with the byte it must start with.
    bool positionsAgree(const MarkdownNode &node) const;
    // Takes the container off runs whose source form (atoms for their source, link
    // suffixes after each link) does not spell out the container's bytes but for
    // the delimiters no run stands for: a position the library reported wrongly
    // must not let an edit write into other bytes.
    void checkContainers(QList<InlineRun> &runs) const;

    // The list type the next nested container takes, as the first block of a list
    // item gives it; that container takes it off.
    std::optional<TextContainer::ListType> pendingListItem;

private:
    using Position = MarkdownNode::Position;
    // One walk over a paragraph's or heading's inlines: the value of inlineBlock
    // (none without later lines), where each text and code node starts with the
    // byte it must start with, for positionsAgree once inlineBlock is set, and the
    // room of the node's runs.
    struct InlineStarts
    {
        std::optional<Position> continuation;
        QVarLengthArray<std::pair<Position, char>, 32> starts;
        InlineRunBuilder::ArenaRoom room;
    };
    // range: the node's source range.
    static InlineStarts inlineStarts(const MarkdownNode &node, const std::optional<MarkdownNode::SourceRange> &range);
    bool positionsAgree(const InlineStarts &inlines) const;
    // Whether the block whose text starts at page offset start starts like a link
    // reference definition.
    bool startsLikeReferenceDefinition(std::optional<qint64> start) const;
    // width spaces, one string per width for the render.
    QString blanks(qsizetype width) const;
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
    // A literal bracket kept as written, one box each for the page's runs.
    const SharedOptional<QString> &bracketAtom(char c) const;

    const RenderSource &m_source;
    const QByteArray &m_bytes;
    SourcePositions &m_positions;
    mutable QList<QString> m_blankPrefixes;
    // checkContainers writes each container's source form here: its room is kept.
    mutable QByteArray m_formBuffer;
    mutable std::array<SharedOptional<QString>, 2> m_bracketAtoms;
};

} // namespace Tarvel
