/*
 * Builds a page's entry from a parsed document, from blocks or from raw bytes. Every way ends in
 * fromBlocks, which filters the headings, finds where their blocks start and extracts the readable
 * text. fromBytes tries the block scan first and makes a whole document only when the scan gives
 * no result.
 */
#include "Search/PageEntry.h"

#include "MarkdownCore/BlockWalk.h"
#include "MarkdownCore/HeadingSlugs.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/ScannedBlocks.h"

#include <QHash>

namespace Tarvel {

PageEntry PageEntry::fromDocument(QString id, QString file, QString title, QString location,
                                  const MarkdownDocument &document)
{
    return fromDocument(std::move(id), std::move(file), std::move(title), std::move(location), document,
                        HeadingSlugs::anchors(document));
}

PageEntry PageEntry::fromDocument(QString id, QString file, QString title, QString location,
                                  const MarkdownDocument &document, QList<HeadingSlugs::Anchor> anchors)
{
    return fromBlocks(std::move(id), std::move(file), std::move(title), std::move(location), document.source().bytes(),
                      document.blocks(), std::move(anchors));
}

PageEntry PageEntry::fromBlocks(QString id, QString file, QString title, QString location, const QByteArray &bytes,
                                const QList<MarkdownBlock> &topLevel, QList<HeadingSlugs::Anchor> anchors)
{
    PageEntry entry;
    entry.id = std::move(id);
    entry.file = std::move(file);
    entry.title = std::move(title);
    entry.location = std::move(location);
    // Done before the walk below, so that a page with nothing but level 1 headings skips it.
    anchors.removeIf([](const HeadingSlugs::Anchor &anchor) { return anchor.level < 2; });
    if (!anchors.isEmpty()) {
        // The start of each listed heading's block; the first block of an id wins.
        QHash<qint64, qint64> starts;
        // -1 means not met yet. The walk writes only over negative values, so a heading at byte 0
        // counts as found and a later block with the same id leaves it alone.
        for (const HeadingSlugs::Anchor &anchor : anchors)
            starts.insert(anchor.blockID, -1);
        forEachBlock(topLevel, [&](const MarkdownBlock &block) {
            const auto found = starts.find(block.id);
            if (found != starts.end() && *found < 0)
                *found = block.range.start;
        });
        // A heading whose block the walk never met still has -1 here and gets offset 0.
        for (const HeadingSlugs::Anchor &anchor : anchors)
            entry.headings.append({anchor.text, anchor.level, anchor.slug, std::max<qint64>(starts.value(anchor.blockID), 0)});
    }
    entry.blocks = ReadableText::blocks(bytes, topLevel);
    return entry;
}

PageEntry PageEntry::fromBytes(QString id, QString file, QString title, QString location, const QByteArray &bytes)
{
    MarkdownSource source(bytes);
    // The source is not moved into the scan, so it is still whole for the document below when the
    // scan gives no result.
    if (const std::optional<QList<MarkdownBlock>> blocks = ScannedBlocks::read(source))
        return fromBlocks(std::move(id), std::move(file), std::move(title), std::move(location), bytes, *blocks,
                          HeadingSlugs::anchors(bytes, *blocks));
    const MarkdownDocument document(std::move(source), false);
    return fromDocument(std::move(id), std::move(file), std::move(title), std::move(location), document);
}

} // namespace Tarvel
