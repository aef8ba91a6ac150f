/*
 * Keeps the headings of a page as a flat list in which an entry names its parent by index, and
 * answers navigation queries on it. The constructor fills the list from the page's heading
 * anchors, and the queries only read it. They rely on its order: byte offsets ascend, and a parent
 * stands before its children.
 */
#include "MarkdownCore/PageOutline.h"

#include "MarkdownCore/HeadingSlugs.h"
#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/SoftAssert.h"
#include "Platform/UnicodeText.h"

#include <QHash>

#include <algorithm>

namespace Tarvel {

PageOutline::PageOutline(const MarkdownDocument &document)
{
    QHash<qint64, const MarkdownBlock *> blocksByID;
    for (const MarkdownBlock *block : document.allBlocks())
        blocksByID.insert(block->id, block);
    for (const HeadingSlugs::Anchor &anchor : HeadingSlugs::anchors(document)) {
        const MarkdownBlock *block = blocksByID.value(anchor.blockID);
        TARVEL_ASSERT(block, continue);
        Entry entry{anchor.level, anchor.text, anchor.slug, block->range.start, std::nullopt};
        // The nearest earlier entry with a smaller level is the parent, so skipped levels still
        // nest: levels 1, 3, 2 get the parents none, 0, 0.
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            if (entries[i].level < anchor.level) {
                entry.parent = i;
                break;
            }
        }
        entries.append(entry);
    }
}

qint64 PageOutline::relativeLevel(qsizetype index) const
{
    TARVEL_ASSERT(index >= 0 && index < entries.size(), return 0);
    qint64 smallest = entries[index].level;
    for (const Entry &entry : entries)
        smallest = std::min(smallest, entry.level);
    return entries[index].level - smallest;
}

bool PageOutline::hasChildren(qsizetype index) const
{
    // The constructor's backward search meets index first for a deeper entry right after it, so
    // looking at that one entry is enough.
    return index + 1 < entries.size() && entries[index + 1].parent == index;
}

std::optional<qsizetype> PageOutline::entryIndex(qint64 atOffset) const
{
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (entries[i].byteOffset <= atOffset)
            return i;
    }
    return std::nullopt;
}

QList<qsizetype> PageOutline::visibleIndices(const QSet<QString> &collapsed) const
{
    QList<qsizetype> result;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        bool hidden = false;
        // A parent's index is smaller than its child's, so the climb ends. The entry's own slug is
        // not looked up: a collapsed entry stays visible.
        for (std::optional<qint64> ancestor = entries[i].parent; ancestor && !hidden;
             ancestor = entries[*ancestor].parent)
            hidden = collapsed.contains(entries[*ancestor].slug);
        if (!hidden)
            result.append(i);
    }
    return result;
}

QList<qsizetype> PageOutline::matchingIndices(const QString &query) const
{
    const QString needle = UnicodeText::trimmedHorizontal(query).toLower();
    QList<qsizetype> result;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (needle.isEmpty() || entries[i].text.toLower().contains(needle))
            result.append(i);
    }
    return result;
}

} // namespace Tarvel
