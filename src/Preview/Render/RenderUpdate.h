#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/HouseStyle.h"
#include "Preview/Render/RenderModel.h"

namespace Tarvel {

namespace RenderModel {

// One replacement of page bytes: replaced (offsets into the previous bytes) now
// holds insertedLength bytes. UTF-8 byte offsets, half-open.
struct Edit
{
    ByteRange replaced;
    qsizetype insertedLength = 0;
    friend bool operator==(const Edit &, const Edit &) = default;
};

// The render blocks of an edited page and where they differ from the previous ones.
struct Update
{
    QList<RenderBlock> blocks; // equal to build() of the edited page, containers included
    // blocks[firstChanged, endChanged) were rendered anew and stand in for the previous
    // blocks [firstChanged, previousEndChanged). The blocks before are the previous
    // ones as they were; those after are the previous ones moved by byteShift in the
    // page and by idShift in their source block ids.
    qsizetype firstChanged = 0;
    qsizetype endChanged = 0;
    qsizetype previousEndChanged = 0;
    qint64 byteShift = 0;
    qint64 idShift = 0;
    bool rebuilt = false; // the whole page was rendered again
    // The edited page's house style, when the update found it on the way.
    std::optional<HouseStyle> style;
};

// The render blocks of document, which is previous with edit applied, rendered
// again only for the top-level blocks the edit touched; previousBlocks is what
// build() gave for previous with the same arguments. Falls back to a whole build
// where other blocks depend on the changed ones (reference definitions, footnotes,
// the title, heading anchors, the page's marker style) or where the edit does not
// describe the difference of the two pages. previousStyle: HouseStyle::infer of
// previous, when the caller holds it.
Update update(const MarkdownDocument &previous, const QList<RenderBlock> &previousBlocks,
              const MarkdownDocument &document, const Edit &edit, const QUrl &root, const QString &pageFile,
              bool offersTitleLine, const std::optional<QString> &titlePlaceholder, const LinkResolver &resolve,
              const FileExists &fileExists = {}, const HouseStyle *previousStyle = nullptr);

// The kind with every page offset it holds moved by byteShift.
RenderBlock::Kind movedKind(const RenderBlock::Kind &kind, qint64 byteShift);

} // namespace RenderModel
} // namespace Tarvel
