#include "Search/PageEntry.h"

#include "MarkdownCore/HeadingSlugs.h"
#include "MarkdownCore/MarkdownDocument.h"

#include <QHash>

namespace Tarvel {

PageEntry PageEntry::fromDocument(QString id, QString file, QString title, QString location,
                                  const MarkdownDocument &document)
{
    QHash<qint64, qint64> starts;
    for (const MarkdownBlock *block : document.allBlocks())
        if (!starts.contains(block->id))
            starts.insert(block->id, block->range.start); // the first block of an id wins
    PageEntry entry;
    entry.id = std::move(id);
    entry.file = std::move(file);
    entry.title = std::move(title);
    entry.location = std::move(location);
    for (const HeadingSlugs::Anchor &anchor : HeadingSlugs::anchors(document)) {
        if (anchor.level < 2)
            continue;
        entry.headings.append({anchor.text, anchor.level, anchor.slug, starts.value(anchor.blockID, 0)});
    }
    entry.blocks = ReadableText::blocks(document);
    return entry;
}

PageEntry PageEntry::fromBytes(QString id, QString file, QString title, QString location, const QByteArray &bytes)
{
    const MarkdownDocument document(MarkdownSource(bytes), false);
    return fromDocument(std::move(id), std::move(file), std::move(title), std::move(location), document);
}

} // namespace Tarvel
