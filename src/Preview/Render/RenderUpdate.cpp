#include "Preview/Render/RenderUpdate.h"

#include "MarkdownCore/BlockHabits.h"
#include "MarkdownCore/BytePairs.h"
#include "MarkdownCore/HeadingSlugs.h"
#include "MarkdownCore/HouseStyle.h"
#include "MarkdownCore/TableRowEdit.h"
#include "MarkdownCore/TaskMarkers.h"
#include "Preview/Render/PageBuilder_p.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Tarvel {

namespace {

using BlockTag = MarkdownBlock::Kind::Tag;
using Kind = RenderBlock::Kind;

// Same kind, range moved by byteShift and id by idShift, as many children.
bool sameNode(const MarkdownBlock &x, const MarkdownBlock &y, qint64 byteShift, qint64 idShift)
{
    return x.id + idShift == y.id && x.range.start + byteShift == y.range.start
        && x.range.end + byteShift == y.range.end && x.kind == y.kind && x.children.size() == y.children.size();
}

// Children a reparse kept are shared with the previous page's.
bool sharesChildren(const MarkdownBlock &x, const MarkdownBlock &y, qint64 byteShift, qint64 idShift)
{
    return byteShift == 0 && idShift == 0 && x.children.constData() == y.children.constData();
}

// The same over the whole subtree. Most blocks hold no children: those need no walk.
bool sameShape(const MarkdownBlock &a, const MarkdownBlock &b, qint64 byteShift, qint64 idShift)
{
    if (!sameNode(a, b, byteShift, idShift))
        return false;
    if (a.children.isEmpty() || sharesChildren(a, b, byteShift, idShift))
        return true;
    std::vector<std::pair<const MarkdownBlock *, const MarkdownBlock *>> pending;
    for (qsizetype i = 0; i < a.children.size(); ++i)
        pending.push_back({&a.children[i], &b.children[i]});
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (!sameNode(*x, *y, byteShift, idShift))
            return false;
        if (sharesChildren(*x, *y, byteShift, idShift))
            continue;
        for (qsizetype i = 0; i < x->children.size(); ++i)
            pending.push_back({&x->children[i], &y->children[i]});
    }
    return true;
}

void shiftRange(ByteRange &range, qint64 by)
{
    range.start += by;
    range.end += by;
}

void shiftContainer(SharedOptional<TextContainer> &container, qint64 by)
{
    if (container) {
        TextContainer &shifted = container.edit();
        shiftRange(shifted.byteRange, by);
        shiftRange(shifted.blockRange, by);
    }
}

// Runs that shared a container share the shifted one.
QList<InlineRun> shiftedRuns(QList<InlineRun> runs, qint64 by)
{
    return RenderBlock::Table::movedRuns(std::move(runs), by);
}

Kind shiftedKind(const Kind &kind, qint64 by);

QList<Kind> shiftedKinds(const QList<Kind> &kinds, qint64 by)
{
    QList<Kind> result;
    result.reserve(kinds.size());
    for (const Kind &kind : kinds)
        result.append(shiftedKind(kind, by));
    return result;
}

// The kind with every page offset it holds moved by by; offsets from the start of
// the block (images, chips, character offsets) stay.
Kind shiftedKind(const Kind &kind, qint64 by)
{
    switch (kind.tag()) {
    case Kind::Tag::title: return Kind::title(shiftedRuns(kind.runs(), by));
    case Kind::Tag::titleLine: {
        RenderBlock::TitleLine line = kind.titleLineValue();
        shiftRange(line.container.byteRange, by);
        shiftRange(line.container.blockRange, by);
        return Kind::titleLine(std::move(line));
    }
    case Kind::Tag::heading: return Kind::heading(kind.level(), kind.anchor(), shiftedRuns(kind.runs(), by));
    case Kind::Tag::paragraph: return Kind::paragraph(shiftedRuns(kind.runs(), by));
    case Kind::Tag::list: {
        QList<RenderBlock::ListItem> items = kind.items();
        for (RenderBlock::ListItem &item : items) {
            item.content = shiftedKinds(item.content, by);
            if (item.taskMarker)
                shiftRange(*item.taskMarker, by);
            shiftContainer(item.emptyContainer, by);
        }
        return Kind::list(kind.ordered(), kind.start(), std::move(items));
    }
    case Kind::Tag::quote: return Kind::quote(shiftedKinds(kind.content(), by));
    case Kind::Tag::callout: return Kind::callout(kind.alert(), shiftedKinds(kind.content(), by));
    case Kind::Tag::code: {
        RenderBlock::CodePosition editable = kind.editable();
        shiftContainer(editable.container, by);
        return Kind::code(kind.language(), kind.text(), std::move(editable));
    }
    case Kind::Tag::table: {
        // The cells keep their runs: the table's shift moves them all.
        RenderBlock::Table table = kind.tableValue();
        table.shift += by;
        return Kind::tableKeepingTexts(std::move(table));
    }
    case Kind::Tag::footnotes: {
        QList<RenderBlock::Footnote> notes = kind.footnoteList();
        for (RenderBlock::Footnote &note : notes)
            note.runs = shiftedRuns(std::move(note.runs), by);
        return Kind::footnotes(std::move(notes));
    }
    case Kind::Tag::image:
    case Kind::Tag::imageRow:
    case Kind::Tag::chipRow:
    case Kind::Tag::fileChip:
    case Kind::Tag::labelled:
    case Kind::Tag::divider: return kind;
    }
    return kind;
}

qsizetype taskMarkersHeld(const QList<Kind> &kinds);

qsizetype taskMarkersHeld(const Kind &kind)
{
    switch (kind.tag()) {
    case Kind::Tag::list: {
        qsizetype count = 0;
        for (const RenderBlock::ListItem &item : kind.items())
            count += (item.taskMarker ? 1 : 0) + taskMarkersHeld(item.content);
        return count;
    }
    case Kind::Tag::quote:
    case Kind::Tag::callout: return taskMarkersHeld(kind.content());
    default: return 0;
    }
}

qsizetype taskMarkersHeld(const QList<Kind> &kinds)
{
    qsizetype count = 0;
    for (const Kind &kind : kinds)
        count += taskMarkersHeld(kind);
    return count;
}

qsizetype taskMarkersHeld(const QList<RenderBlock> &blocks, qsizetype first, qsizetype end)
{
    qsizetype count = 0;
    for (qsizetype i = first; i < end; ++i)
        count += taskMarkersHeld(blocks[i].kind);
    return count;
}

// The anchors of the heading kinds in the kind, in page order.
void collectHeadingAnchors(const Kind &kind, QList<std::optional<QString>> &anchors)
{
    if (kind.is(Kind::Tag::heading)) {
        anchors.append(kind.anchor());
        return;
    }
    for (const RenderBlock::ListItem &item : kind.items()) {
        for (const Kind &child : item.content)
            collectHeadingAnchors(child, anchors);
    }
    for (const Kind &child : kind.content())
        collectHeadingAnchors(child, anchors);
}

// Calls visit for every heading block of the subtree, in page order.
template<class Visit>
void forEachHeading(const MarkdownBlock &block, Visit visit)
{
    std::vector<const MarkdownBlock *> pending{&block};
    while (!pending.empty()) {
        const MarkdownBlock *current = pending.back();
        pending.pop_back();
        if (current->kind.is(BlockTag::heading))
            visit(*current);
        for (auto it = current->children.crbegin(); it != current->children.crend(); ++it)
            pending.push_back(&*it);
    }
}

qsizetype markersBefore(const QList<ByteRange> &markers, qsizetype offset)
{
    return std::partition_point(markers.begin(), markers.end(),
                                [offset](const ByteRange &range) { return range.start < offset; })
        - markers.begin();
}

QByteArray definitionTexts(const MarkdownDocument &document)
{
    QByteArray texts;
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.kind.is(BlockTag::linkReferenceDefinitions)) {
            texts += document.source().bytes().mid(block.range.start, block.range.size());
            texts += '\0';
        }
    }
    return texts;
}

bool rendersContent(BlockTag tag)
{
    return tag != BlockTag::footnoteDefinition && tag != BlockTag::frontMatter && tag != BlockTag::htmlComment
        && tag != BlockTag::linkReferenceDefinitions && tag != BlockTag::raw;
}

bool countsAsPageContent(BlockTag tag)
{
    return tag != BlockTag::frontMatter && tag != BlockTag::linkReferenceDefinitions && tag != BlockTag::raw;
}

// The first block whose source block id is at least id; blocks without one count as before.
qsizetype firstBlockFrom(const QList<RenderBlock> &blocks, qint64 id)
{
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].sourceID && *blocks[i].sourceID >= id)
            return i;
    }
    return blocks.size();
}

// The block habits of blocks[first, end) and their subtrees, sorted: equal for two
// runs of blocks, they add the same counts to HouseStyle::infer.
QList<quint16> blockHabits(const QList<MarkdownBlock> &blocks, qsizetype first, qsizetype end)
{
    QList<quint16> habits;
    std::vector<const MarkdownBlock *> pending;
    for (qsizetype i = first; i < end; ++i)
        pending.push_back(&blocks[i]);
    while (!pending.empty()) {
        const MarkdownBlock *block = pending.back();
        pending.pop_back();
        if (const quint16 habit = BlockHabits::of(*block))
            habits.append(habit);
        for (const MarkdownBlock &child : block->children)
            pending.push_back(&child);
    }
    std::sort(habits.begin(), habits.end());
    return habits;
}

// The headings of blocks[first, end) and their subtrees, in page order.
QList<const MarkdownBlock *> headingsIn(const QList<MarkdownBlock> &blocks, qsizetype first, qsizetype end)
{
    QList<const MarkdownBlock *> headings;
    for (qsizetype i = first; i < end; ++i)
        forEachHeading(blocks[i], [&](const MarkdownBlock &heading) { headings.append(&heading); });
    return headings;
}

QList<QString> slugBases(const MarkdownDocument &document, const QList<const MarkdownBlock *> &headings)
{
    QList<QString> bases;
    bases.reserve(headings.size());
    for (const MarkdownBlock *heading : headings)
        bases.append(HeadingSlugs::slug(HeadingSlugs::headingText(document, *heading)));
    return bases;
}

// The same runs in the same containers, cell by cell, b's containers moved by bShift.
bool sameCells(const QList<QList<InlineRun>> &a, const QList<QList<InlineRun>> &b, qint64 bShift)
{
    if (a != b)
        return false;
    const auto moved = [bShift](ByteRange range) { return ByteRange{range.start + bShift, range.end + bShift}; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        for (qsizetype j = 0; j < a[i].size(); ++j) {
            const SharedOptional<TextContainer> &x = a[i][j].container;
            const SharedOptional<TextContainer> &y = b[i][j].container;
            if (bool(x) != bool(y)
                || (x && (x->byteRange != moved(y->byteRange) || x->blockRange != moved(y->blockRange))))
                return false;
        }
    }
    return true;
}

// The render block of a top-level table whose edit replaced whole body rows, made
// from its previous render: the rows before the edit kept, the new rows rendered
// alone and the rows after moved. None where the edit is no such edit or the
// previous render is not of the table as the edit found it.
std::optional<RenderBlock> tableWithRowsReplaced(PageBuilder &builder, const MarkdownDocument &previous,
                                                 const MarkdownDocument &document, const RenderModel::Edit &edit,
                                                 qsizetype index, const MarkdownBlock &now, const RenderBlock &was)
{
    const MarkdownBlock &old = previous.blocks()[index];
    if (!old.kind.is(BlockTag::table) || !now.kind.is(BlockTag::table) || was.sourceID != old.id
        || !was.kind.is(Kind::Tag::table))
        return std::nullopt;
    const std::optional<TableRowEdit> rows =
        TableRowEdit::find(previous, document.source().bytes(), edit.replaced, edit.insertedLength);
    if (!rows || rows->blockIndex != index || now.range.start != old.range.start
        || now.range.end != old.range.end + rows->byteShift)
        return std::nullopt;
    const RenderBlock::Table &table = was.kind.tableValue();
    if (table.rows.size() != rows->previousRowCount || rows->endRow > table.rows.size())
        return std::nullopt;
    std::optional<RenderBlock::Table> rendered = builder.renderTableRows(now, *rows);
    if (!rendered)
        return std::nullopt;
    // The new rows' texts share a buffer of their own; the kept ones keep theirs.
    const Kind fresh = Kind::table(std::move(*rendered));
    const RenderBlock::Table &added = fresh.tableValue();
    // The kept rows keep their runs, the ones after the edit move by its shift:
    // only the new rows are new, and an edit costs the rows it replaced however long
    // the table. The previous render's offsets stand kindShift before the block's place.
    const qint64 base = was.kindShift + table.shift;
    if (added.alignments != table.alignments || !sameCells(added.header, table.header, base))
        return std::nullopt;
    RenderBlock::Table result;
    result.alignments = table.alignments;
    result.header = table.header;
    result.shift = base;
    const qsizetype count = table.rows.size() - (rows->endRow - rows->firstRow) + added.rows.size();
    result.rows.reserve(count);
    result.rows.append(table.rows.mid(0, rows->firstRow));
    result.rows.append(added.rows);
    result.rows.append(table.rows.mid(rows->endRow));
    const auto extra = [&](qsizetype row) { return table.rowShifts.value(row); };
    bool shifts = false;
    result.rowShifts.reserve(count);
    for (qsizetype i = 0; i < rows->firstRow; ++i)
        shifts |= result.rowShifts.emplaceBack(extra(i)) != 0;
    // The new rows' offsets are where they stand.
    for (qsizetype i = 0; i < added.rows.size(); ++i)
        shifts |= result.rowShifts.emplaceBack(-base) != 0;
    for (qsizetype i = rows->endRow; i < table.rows.size(); ++i)
        shifts |= result.rowShifts.emplaceBack(extra(i) + rows->byteShift) != 0;
    if (!shifts)
        result.rowShifts.clear();
    return RenderBlock{now.id, Kind::tableKeepingTexts(std::move(result)), now.range.start};
}

} // namespace

namespace RenderModel {

Update update(const MarkdownDocument &previous, const QList<RenderBlock> &previousBlocks,
              const MarkdownDocument &document, const Edit &edit, const QUrl &root, const QString &pageFile,
              bool offersTitleLine, const std::optional<QString> &titlePlaceholder, const LinkResolver &resolve,
              const FileExists &fileExists, const HouseStyle *previousStyle)
{
    auto rebuild = [&] {
        Update whole;
        whole.blocks = build(document, root, pageFile, offersTitleLine, titlePlaceholder, resolve, fileExists);
        whole.endChanged = whole.blocks.size();
        whole.previousEndChanged = previousBlocks.size();
        whole.rebuilt = true;
        return whole;
    };
    const QByteArray &before = previous.source().bytes();
    const QByteArray &after = document.source().bytes();
    const qint64 byteShift = edit.insertedLength - edit.replaced.size();
    // The edit must be exactly what tells the two pages apart.
    if (edit.replaced.start < 0 || edit.replaced.end < edit.replaced.start || edit.replaced.end > before.size()
        || edit.insertedLength < 0 || after.size() != before.size() + byteShift
        || std::memcmp(before.constData(), after.constData(), edit.replaced.start) != 0
        || std::memcmp(before.constData() + edit.replaced.end, after.constData() + edit.replaced.start
                           + edit.insertedLength, before.size() - edit.replaced.end) != 0)
        return rebuild();
    if (!previous.source().isUTF8() || previous.source().containsNUL() || !document.source().isUTF8()
        || document.source().containsNUL())
        return rebuild();
    // Footnote references are numbered across the page. The previous page holds the
    // two bytes only where the new one does or around the replaced bytes.
    const qsizetype windowStart = std::max<qsizetype>(0, edit.replaced.start - 1);
    if (holdsPair(after, '[', '^')
        || holdsPair(QByteArrayView(before).sliced(windowStart, std::min(edit.replaced.end + 1, before.size()) - windowStart),
                     '[', '^'))
        return rebuild();
    if (definitionTexts(previous) != definitionTexts(document))
        return rebuild();

    const QList<MarkdownBlock> &old = previous.blocks();
    const QList<MarkdownBlock> &now = document.blocks();
    const qsizetype limit = std::min(old.size(), now.size());
    qsizetype prefix = 0;
    while (prefix < limit && old[prefix].range.end < edit.replaced.start && sameShape(old[prefix], now[prefix], 0, 0))
        ++prefix;
    qsizetype suffix = 0;
    qint64 idShift = 0;
    while (prefix + suffix < limit) {
        const MarkdownBlock &a = old[old.size() - 1 - suffix];
        const MarkdownBlock &b = now[now.size() - 1 - suffix];
        if (a.range.start < edit.replaced.end || !sameShape(a, b, byteShift, b.id - a.id))
            break;
        idShift = b.id - a.id;
        ++suffix;
    }
    // The title, the title line and its hint follow from the first blocks: those
    // must lie before the edit.
    qsizetype content = 0, pageContent = 0;
    for (qsizetype i = 0; i < prefix; ++i) {
        content += rendersContent(old[i].kind.tag) ? 1 : 0;
        pageContent += countsAsPageContent(old[i].kind.tag) ? 1 : 0;
    }
    if (content == 0 || pageContent < 2)
        return rebuild();

    constexpr qint64 none = std::numeric_limits<qint64>::max();
    const qint64 oldMiddleID = prefix < old.size() ? old[prefix].id : none;
    const qint64 oldSuffixID = suffix > 0 ? old[old.size() - suffix].id : none;
    const qsizetype previousFirst = firstBlockFrom(previousBlocks, oldMiddleID);
    const qsizetype previousSuffix = firstBlockFrom(previousBlocks, oldSuffixID);
    for (qsizetype i = previousFirst; i < previousBlocks.size(); ++i) {
        if (!previousBlocks[i].sourceID)
            return rebuild();
    }

    // The house style counts every block's habits: the kept blocks have the same in
    // both pages, so the changed ones decide whether the style stays.
    std::optional<HouseStyle> style;
    if (blockHabits(old, prefix, old.size() - suffix) == blockHabits(now, prefix, now.size() - suffix)
        && previous.markerCounts() == document.markerCounts()
        && previous.source().effectiveLineEnding() == document.source().effectiveLineEnding()) {
        style = previousStyle ? *previousStyle : HouseStyle::infer(document);
    } else {
        style = HouseStyle::infer(document);
        if ((previousStyle ? *previousStyle : HouseStyle::infer(previous)) != *style)
            return rebuild();
    }

    // Anchors are made unique in page order from the headings' slug bases. When the
    // changed headings' bases are the same sequence in both pages, every heading
    // keeps its place in that order and its anchor: the changed ones take those the
    // previous render gave the headings they replace.
    const QList<const MarkdownBlock *> newHeadings = headingsIn(now, prefix, now.size() - suffix);
    const QList<const MarkdownBlock *> oldHeadings = headingsIn(old, prefix, old.size() - suffix);
    QList<std::optional<QString>> replacedAnchors;
    for (qsizetype i = previousFirst; i < previousSuffix; ++i)
        collectHeadingAnchors(previousBlocks[i].kind, replacedAnchors);
    const bool anchorsKept = replacedAnchors.size() == oldHeadings.size()
        && std::all_of(replacedAnchors.begin(), replacedAnchors.end(), [](const auto &a) { return a.has_value(); })
        && slugBases(previous, oldHeadings) == slugBases(document, newHeadings);

    PageBuilder builder(document, root, pageFile, resolve, fileExists, &*style, !anchorsKept);
    builder.offersTitleLine = offersTitleLine;
    builder.titlePlaceholder = titlePlaceholder;

    if (anchorsKept) {
        for (qsizetype i = 0; i < newHeadings.size(); ++i)
            builder.anchors.insert(newHeadings[i]->id, *replacedAnchors[i]);
    } else {
        // A heading's anchor depends on the headings before it only: those before the
        // edit keep theirs, and those after must have kept theirs.
        QList<std::optional<QString>> oldAnchors;
        for (qsizetype i = previousSuffix; i < previousBlocks.size(); ++i)
            collectHeadingAnchors(previousBlocks[i].kind, oldAnchors);
        QList<std::optional<QString>> newAnchors;
        for (qsizetype i = now.size() - suffix; i < now.size(); ++i) {
            forEachHeading(now[i], [&](const MarkdownBlock &heading) {
                const QString *found = builder.anchors.find(heading.id);
                newAnchors.append(found ? std::optional<QString>(*found) : std::nullopt);
            });
        }
        if (oldAnchors != newAnchors)
            return rebuild();
    }

    // Task markers are handed out in page order: each kept block must have taken
    // exactly the markers inside it. A marker follows from its list item's bytes
    // alone, so the kept blocks hold the same markers in both pages.
    const qsizetype newMiddleStart = prefix < now.size() ? now[prefix].range.start : after.size();
    const qsizetype newSuffixStart = suffix > 0 ? now[now.size() - suffix].range.start : after.size();
    QList<ByteRange> &taskMarkers = builder.blockBuilder.taskMarkers;
    const qsizetype markersInPrefix = markersBefore(taskMarkers, newMiddleStart);
    const qsizetype markersAfterMiddle = taskMarkers.size() - markersBefore(taskMarkers, newSuffixStart);
    if (taskMarkersHeld(previousBlocks, 0, previousFirst) != markersInPrefix
        || taskMarkersHeld(previousBlocks, previousSuffix, previousBlocks.size()) != markersAfterMiddle)
        return rebuild();
    taskMarkers.remove(0, std::min(markersInPrefix, taskMarkers.size()));

    Update result;
    result.style = style;
    result.byteShift = byteShift;
    result.idShift = idShift;
    result.blocks.reserve(previousBlocks.size() + (now.size() - old.size()));
    result.blocks.append(previousBlocks.mid(0, previousFirst));
    result.firstChanged = result.blocks.size();
    PageBuilder::TopLevelState state;
    state.contentSeen = true;
    state.titleFound = true;
    // An edit of whole rows of one table renders those rows alone.
    std::optional<RenderBlock> table;
    if (prefix + 1 == old.size() - suffix && prefix + 1 == now.size() - suffix && previousFirst + 1 == previousSuffix)
        table = tableWithRowsReplaced(builder, previous, document, edit, prefix, now[prefix], previousBlocks[previousFirst]);
    if (table)
        result.blocks.append(std::move(*table));
    for (qsizetype i = prefix; !table && i < now.size() - suffix; ++i) {
        const qsizetype from = result.blocks.size();
        builder.renderTopLevel(now[i], state, result.blocks);
        for (qsizetype j = from; j < result.blocks.size(); ++j) {
            if (result.blocks[j].sourceID == now[i].id)
                result.blocks[j].sourceOffset = now[i].range.start;
        }
    }
    if (!state.definitionsFound.isEmpty() || taskMarkers.size() != markersAfterMiddle)
        return rebuild();
    result.endChanged = result.blocks.size();
    result.previousEndChanged = previousSuffix;
    // The kept blocks share their kinds: only their place moves.
    for (qsizetype i = previousSuffix; i < previousBlocks.size(); ++i) {
        RenderBlock &block = result.blocks.emplace_back(previousBlocks[i]);
        *block.sourceID += idShift;
        if (block.sourceOffset)
            *block.sourceOffset += byteShift;
        block.kindShift += byteShift;
    }
    return result;
}

RenderBlock::Kind movedKind(const RenderBlock::Kind &kind, qint64 byteShift)
{
    return byteShift == 0 ? kind : shiftedKind(kind, byteShift);
}

} // namespace RenderModel

namespace {

// The kind with the own shifts of the tables in it applied, nested ones too.
RenderBlock::Kind tablesPlaced(const RenderBlock::Kind &kind)
{
    using Kind = RenderBlock::Kind;
    const auto placedKinds = [](const QList<Kind> &kinds) {
        QList<Kind> result;
        result.reserve(kinds.size());
        for (const Kind &child : kinds)
            result.append(tablesPlaced(child));
        return result;
    };
    switch (kind.tag()) {
    case Kind::Tag::table: return Kind::tableKeepingTexts(kind.tableValue().placed());
    case Kind::Tag::quote: return Kind::quote(placedKinds(kind.content()));
    case Kind::Tag::callout: return Kind::callout(kind.alert(), placedKinds(kind.content()));
    case Kind::Tag::list: {
        QList<RenderBlock::ListItem> items = kind.items();
        for (RenderBlock::ListItem &item : items)
            item.content = placedKinds(item.content);
        return Kind::list(kind.ordered(), kind.start(), std::move(items));
    }
    default: return kind;
    }
}

} // namespace

RenderBlock::Kind RenderBlock::placedKind() const
{
    return tablesPlaced(RenderModel::movedKind(kind, kindShift));
}

bool operator==(const RenderBlock &a, const RenderBlock &b)
{
    if (a.sourceID != b.sourceID || a.sourceOffset != b.sourceOffset)
        return false;
    return a.kindShift == b.kindShift ? a.kind == b.kind : a.placedKind() == b.placedKind();
}
} // namespace Tarvel
