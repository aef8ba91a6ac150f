#pragma once

#include "Preview/PageText/PageStyle.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Render/RenderUpdate.h"

#include <QList>
#include <QString>

#include <optional>

namespace Tarvel {

// A page text with the builder's state before each of its render blocks, so that
// an edit can build again only the blocks it changed.
struct PageTextBlocks
{
    // The builder's counters before one block. textStart in UTF-16 units.
    struct Checkpoint
    {
        qsizetype textStart = 0;
        qsizetype links = 0;
        qsizetype tasks = 0;
        qint64 tables = 0;
        qint64 decorationGroup = 0;
        std::optional<QString> lastHeading;
        friend bool operator==(const Checkpoint &, const Checkpoint &) = default;
    };

    PageText text;
    PageStyle style;
    QList<Checkpoint> checkpoints; // one per block and one after the last
    // Parts the splice does not follow (diagram slots, a list marker left pending
    // between blocks): the next update builds the whole text.
    bool wholeBuildOnly = false;
};

namespace PageTextUpdate {

// The same page text as PageTextBuilder::build, with its checkpoints.
PageTextBlocks build(const QList<RenderBlock> &blocks, const PageStyle &style);

struct Result
{
    PageTextBlocks page;
    // The characters of the blocks built anew, in the new text; the text before is
    // the previous text's, the text after it the previous text's moved there.
    qsizetype changedStart = 0;
    qsizetype changedEnd = 0;
    bool rebuilt = false; // the whole text was built again
};

// The page text of update.blocks, where previous was built from the blocks that
// update replaced: keeps the text of the unchanged blocks and builds the changed
// ones. Equal to build(update.blocks, style) but for the identity of boxes: the
// text before the change shares its attachments and immutable boxes with previous,
// the moved text has copies; text container boxes are always the result's own.
Result update(const PageTextBlocks &previous, const RenderModel::Update &update, const PageStyle &style);
// The same with the previous page text and its builder state held apart.
Result update(const PageText &previousText, const QList<PageTextBlocks::Checkpoint> &previousCheckpoints,
              bool wholeBuildOnly, const PageStyle &previousStyle, const RenderModel::Update &update,
              const PageStyle &style);

} // namespace PageTextUpdate
} // namespace Tarvel
