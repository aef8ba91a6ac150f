#pragma once

#include "Platform/MarkdownTree.h"
#include "Preview/Images/ImageMarkdown.h"
#include "Preview/Render/RenderBlock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace Tarvel {

class LinkBuilder;
class SourcePositions;
struct RenderSource;

// The media of paragraphs: images, rows of images, file chips and rows of chips, for
// a paragraph of nothing else.
class MediaBuilder
{
public:
    MediaBuilder(const RenderSource &source, const SourcePositions &positions, const LinkBuilder &links);

    // The media of all the inlines of a paragraph, if it is media.
    std::optional<RenderBlock::Kind> mediaKind(const MarkdownNode &paragraph) const;
    // The same for the inlines from first to the last of its parent's.
    std::optional<RenderBlock::Kind> mediaKindFrom(const MarkdownNode &first) const;
    // The HTML images of the bytes from start to end, each with its offset from
    // start, when those bytes hold nothing else.
    static std::optional<QList<std::pair<ImageMarkdown, qsizetype>>> htmlImages(const QByteArray &bytes, qsizetype start,
                                                                                qsizetype end);

private:
    std::optional<RenderBlock::Kind> mediaKind(const QList<MarkdownNode> &inlines) const;
    std::optional<RenderBlock::Image> imageBlock(const MarkdownNode &node) const;
    std::optional<RenderBlock::FileChip> chipBlock(const MarkdownNode &node) const;

    const RenderSource &m_source;
    const SourcePositions &m_positions;
    const LinkBuilder &m_links;
};

// Whether HTML may be an image as ImageMarkdown reads one: an "<img" tag (any case)
// after blanks. Other tags need no copy of their bytes to be turned away.
bool mayBeHTMLImage(QByteArrayView tag);

// The path's extension, lower-cased, is one of the picture formats shown in pages.
bool isShowableImagePath(const QString &path);

} // namespace Tarvel
