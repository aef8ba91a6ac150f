/*
 * Decides whether a run of inlines is media, and builds the block kind for it. The two walks over
 * sibling nodes turn away ordinary text early; what is left goes to the overload taking a list,
 * which tries images first and file links second. imageBlock and chipBlock do the work for one
 * node: they read it, have its file located through the link builder or the resolver, and note its
 * offset within the block. An empty result at any step means "not media". htmlImages does a
 * similar test on raw bytes, without nodes.
 */
#include "Preview/Render/MediaBuilder_p.h"

#include "MarkdownCore/LinkTarget.h"
#include "Preview/Render/InlineRunBuilder_p.h"
#include "Preview/Render/LinkBuilder_p.h"
#include "Preview/Render/RenderSource_p.h"
#include "Preview/Render/SourcePositions_p.h"

#include <algorithm>

namespace Tarvel {

using Type = MarkdownNode::Type;
using Kind = RenderBlock::Kind;

namespace {

// Lower case and without the dot, to match what extensionOf returns.
const QStringList &imageExtensions()
{
    static const QStringList extensions = {"png", "jpg", "jpeg", "gif", "webp", "heic", "svg", "tif", "tiff", "bmp"};
    return extensions;
}

bool isBlankText(const MarkdownNode &node)
{
    if (node.type() != Type::Text)
        return false;
    const QByteArrayView literal = node.literalView();
    // The one ASCII space separator is " ": any other ASCII byte but a tab settles it.
    for (const char byte : literal) {
        // A byte with the high bit set may begin a space outside ASCII, so the decoded text has to
        // decide. A no-break space, bytes C2 A0, leaves the loop at C2 and is found blank below.
        if (byte & 0x80)
            break;
        if (byte != ' ' && byte != '\t')
            return false;
    }
    for (QChar c : QString::fromUtf8(literal)) {
        if (c != QLatin1Char('\t') && c.category() != QChar::Separator_Space)
            return false;
    }
    return true;
}

// The folder part is cut off first, so a dot there does not count: "v1.2/readme" has no extension,
// while "img/Logo.PNG" gives "png".
QString extensionOf(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

// Tests just the first four bytes after the blanks, so "<imgx" passes as well; a true result still
// needs a real parse. The size is checked before the bytes are indexed.
bool mayBeHTMLImage(QByteArrayView tag)
{
    while (!tag.isEmpty() && (tag.front() == ' ' || tag.front() == '\t'))
        tag = tag.sliced(1);
    // Only "I", "M" and "G" give "i", "m" and "g" with the case bit set.
    return tag.size() >= 4 && tag[0] == '<' && (tag[1] | 0x20) == 'i' && (tag[2] | 0x20) == 'm'
        && (tag[3] | 0x20) == 'g';
}

// All three are held by reference and have to outlive this builder.
MediaBuilder::MediaBuilder(const RenderSource &source, const SourcePositions &positions, const LinkBuilder &links)
    : m_source(source), m_positions(positions), m_links(links)
{
}

std::optional<Kind> MediaBuilder::mediaKind(const MarkdownNode &paragraph) const
{
    // Any inline but a break, blank text, an image, HTML or a link rules media out:
    // most paragraphs are settled by their first node, without listing them.
    MarkdownNode counted;
    qsizetype countedNodes = 0;
    // Media are all images or all links (as the list below finds them).
    bool mayBeImages = true;
    // Both flags start true and can only be cleared. An image next to a link clears both, which
    // ends the search before the list is built.
    bool allLinks = true;
    for (MarkdownNode node = paragraph.firstChild(); node; node = node.next()) {
        switch (node.type()) {
        case Type::SoftBreak:
            break;
        case Type::Image:
        case Type::HtmlInline:
        case Type::Link:
            counted = node;
            ++countedNodes;
            mayBeImages = mayBeImages
                && (node.type() == Type::Image
                    || (node.type() == Type::HtmlInline && mayBeHTMLImage(node.literalView())));
            allLinks = allLinks && node.type() == Type::Link;
            break;
        case Type::Text:
            if (!isBlankText(node))
                return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
    }
    // One node is an image or a file chip by itself, as the list below finds it.
    if (countedNodes == 1 && counted.type() == Type::Link) {
        if (auto chip = chipBlock(counted))
            return Kind::fileChip(*chip);
        return std::nullopt;
    }
    // Returning here for a single node also keeps imageBlock from running twice on it.
    if (countedNodes == 1) {
        if (auto image = imageBlock(counted))
            return Kind::image(*image);
        return std::nullopt;
    }
    if (!mayBeImages && !allLinks)
        return std::nullopt;
    return mediaKind(paragraph.children());
}

// Walks to the last sibling, so the result covers the rest of the parent's inlines and not a
// chosen part of them.
std::optional<Kind> MediaBuilder::mediaKindFrom(const MarkdownNode &first) const
{
    // A node but a break, blank text, an image, HTML or a link is neither an image
    // nor a file link, which rules media out below: such inlines are not listed.
    QList<MarkdownNode> inlines;
    for (MarkdownNode node = first; node; node = node.next()) {
        const Type type = node.type();
        if (type != Type::SoftBreak && type != Type::Image && type != Type::HtmlInline && type != Type::Link
            && !isBlankText(node))
            return std::nullopt;
        inlines.append(node);
    }
    return mediaKind(inlines);
}

// Soft breaks and blank text are dropped before counting, so images on separate lines of one
// paragraph still form a row.
std::optional<Kind> MediaBuilder::mediaKind(const QList<MarkdownNode> &inlines) const
{
    QList<MarkdownNode> counted;
    for (const MarkdownNode &node : inlines) {
        if (node.type() == Type::SoftBreak || isBlankText(node))
            continue;
        counted.append(node);
    }
    if (counted.isEmpty())
        return std::nullopt;
    // Only a paragraph of nothing but images, or of nothing but file links, is
    // media: the first node that is neither settles it.
    QList<RenderBlock::Image> images;
    for (const MarkdownNode &node : counted) {
        auto image = node.type() == Type::Image || node.type() == Type::HtmlInline ? imageBlock(node) : std::nullopt;
        if (!image) {
            // A partial list must not survive: for image, image, link, the two images found would
            // otherwise look like a result.
            images.clear();
            break;
        }
        images.append(*image);
    }
    if (images.size() >= 2 && images.size() == counted.size())
        return Kind::imageRow(images);
    QList<RenderBlock::FileChip> chips;
    for (const MarkdownNode &node : counted) {
        auto chip = node.type() == Type::Link ? chipBlock(node) : std::nullopt;
        if (!chip) {
            chips.clear();
            break;
        }
        chips.append(*chip);
    }
    if (chips.size() >= 2 && chips.size() == counted.size())
        return Kind::chipRow(chips);
    // The rows above need at least two nodes, so a single image or chip is picked up here.
    if (counted.size() == 1) {
        if (!images.isEmpty())
            return Kind::image(images.first());
        if (!chips.isEmpty())
            return Kind::fileChip(chips.first());
    }
    return std::nullopt;
}

// An image that is remote or missing still gives a block; placeImage marks it as such. No result
// means the node is not an image at all.
std::optional<RenderBlock::Image> MediaBuilder::imageBlock(const MarkdownNode &node) const
{
    RenderBlock::Image image;
    if (node.type() == Type::Image) {
        image.destination = QString::fromUtf8(node.urlView());
        image.alt = InlineRunBuilder::plainText(node);
        const QString title = QString::fromUtf8(node.title());
        if (!title.isEmpty())
            image.caption = title;
    } else if (node.type() == Type::HtmlInline) {
        if (!mayBeHTMLImage(node.literalView()))
            return std::nullopt;
        const auto parsed = ImageMarkdown::parse(node.literal(), 0);
        if (!parsed || parsed->form != ImageMarkdown::Form::html)
            return std::nullopt;
        image.destination = parsed->source;
        image.alt = parsed->alt;
        if (parsed->title && !parsed->title->isEmpty())
            image.caption = parsed->title;
        image.width = parsed->width;
    } else {
        return std::nullopt;
    }
    // Needs the destination, so it has to follow both branches above.
    m_links.placeImage(image);
    if (const auto range = node.sourceRange()) {
        // Offsets count from the start of the block: a node at 134 in a block starting at 120 gets
        // 14. Without a known position the offset keeps its default.
        if (const auto start = m_positions.sourceOffset(range->start))
            image.offset = *start - m_positions.blockStart;
    }
    return image;
}

std::optional<RenderBlock::FileChip> MediaBuilder::chipBlock(const MarkdownNode &node) const
{
    if (node.type() != Type::Link)
        return std::nullopt;
    const QString destination = QString::fromUtf8(node.urlView());
    // The resolver is a std::function, and calling an empty one would throw.
    if (destination.isEmpty() || !m_source.resolve)
        return std::nullopt;
    // The link's bytes are read only for a link to a file, which a chip may show.
    const LinkIndex::Resolution resolution = m_source.resolve(destination);
    // A link to a picture file stays an ordinary link instead of becoming a chip.
    if (resolution.target.tag != ResolvedLink::Target::Tag::file || imageExtensions().contains(extensionOf(resolution.target.text)))
        return std::nullopt;
    const auto range = m_positions.byteRange(node);
    // A destination in angle brackets that has no space to require them gives no chip:
    // "[Plan](<plan.pdf>)" is turned away, "[Plan](<my plan.pdf>)" is not. If the byte range is
    // unknown, this test is skipped.
    if (!destination.contains(QLatin1Char(' ')) && range) {
        if (m_source.pageBytes(range->start, range->end).contains("](<"))
            return std::nullopt;
    }
    RenderBlock::FileChip chip;
    chip.url = m_links.fileURL(resolution.target.text);
    chip.name = InlineRunBuilder::plainText(node);
    chip.link.destination = destination;
    // With a problem, the chip keeps its file URL but its link carries the message in place of a
    // target.
    if (resolution.problem) {
        chip.link.problem = LinkBuilder::linkProblemMessage(*resolution.problem, destination);
    } else {
        chip.link.target = RenderLink::Target::file(chip.url);
    }
    if (const auto nodeRange = node.sourceRange()) {
        if (const auto start = m_positions.sourceOffset(nodeRange->start))
            chip.offset = *start - m_positions.blockStart;
    }
    return chip;
}

// Alternates between skipping blanks and reading one image, until the end or the first thing that
// is not an HTML image. The end is clamped to the size of the bytes, which keeps the indexing in
// range.
std::optional<QList<std::pair<ImageMarkdown, qsizetype>>> MediaBuilder::htmlImages(const QByteArray &bytes,
                                                                                   qsizetype start, qsizetype end)
{
    QList<std::pair<ImageMarkdown, qsizetype>> found;
    qsizetype position = start;
    end = std::min<qsizetype>(end, bytes.size());
    while (true) {
        while (position < end && (bytes[position] == ' ' || bytes[position] == '\t' || bytes[position] == '\r'
                                  || bytes[position] == '\n'))
            ++position;
        if (position >= end)
            break;
        std::optional<ImageMarkdown> image;
        if (bytes[position] == '<')
            image = ImageMarkdown::parseHTMLForm(bytes, position);
        else if (bytes[position] == '!')
            image = ImageMarkdown::parseMarkdownForm(bytes, position);
        else
            return std::nullopt;
        // An image that runs past the end rejects the whole range, including images already found.
        if (!image || image->form != ImageMarkdown::Form::html || image->range.end > end)
            return std::nullopt;
        // The stored offset is relative to start: with start 10, an image at byte 12 is stored
        // with 2.
        found.append({*image, position - start});
        position = image->range.end;
    }
    // A range of nothing but blanks gives no result, not an empty list.
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

// Shares its list with chipBlock, so a format added there becomes showable and stops being offered
// as a chip.
bool isShowableImagePath(const QString &path)
{
    return imageExtensions().contains(extensionOf(path));
}

} // namespace Tarvel
