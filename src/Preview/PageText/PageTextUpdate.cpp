#include "Preview/PageText/PageTextUpdate.h"

#include "Preview/PageText/BoxOfType.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextBuilder_p.h"

#include <QHash>

#include <limits>

namespace Tarvel {

namespace A = PageAttribute;
using Kind = RenderBlock::Kind;
using Checkpoint = PageTextBlocks::Checkpoint;

namespace {

Checkpoint checkpointOf(const PageTextBuilder &builder)
{
    return {builder.output.length(), builder.links.size(), builder.tasks.size(), builder.tableCount,
            builder.decorationGroup, builder.lastHeading};
}

// Whether the kind, or a kind inside it, is of the tag.
bool holds(const Kind &kind, Kind::Tag tag)
{
    if (kind.is(tag))
        return true;
    for (const RenderBlock::ListItem &item : kind.items()) {
        for (const Kind &child : item.content) {
            if (holds(child, tag))
                return true;
        }
    }
    for (const Kind &child : kind.content()) {
        if (holds(child, tag))
            return true;
    }
    return false;
}

// Appends blocks [first, end) with a checkpoint before each and one after the
// last; false when the text holds what a later splice could not follow.
bool appendBlocks(PageTextBuilder &builder, const QList<RenderBlock> &blocks, qsizetype first, qsizetype end,
                  QList<Checkpoint> &checkpoints)
{
    bool followable = true;
    // Kept with the text: no room beyond one per block.
    checkpoints.reserve(checkpoints.size() + (end - first) + 1);
    for (qsizetype i = first; i < end; ++i) {
        checkpoints.append(checkpointOf(builder));
        followable = followable && !builder.pendingMarker;
        const qsizetype before = builder.output.length();
        builder.appendBlock(blocks[i]);
        // An empty list restyles the paragraph before it.
        followable = followable && !(builder.output.length() == before && blocks[i].kind.is(Kind::Tag::list));
    }
    checkpoints.append(checkpointOf(builder));
    return followable && !builder.pendingMarker && builder.diagramPlaces.isEmpty();
}

// Gives the text container boxes whose runs start in [from, before) boxes of the
// text's own, moved by byteShift; boxes shared by several runs stay shared. The new
// boxes share their container values with the old ones.
void ownContainers(AttributedText &text, qsizetype from, qsizetype before, qint64 byteShift)
{
    using Object = std::shared_ptr<AttributeObject>;
    text.changeValues(A::container, from, [&](const AttributeValue &value, qsizetype start) -> std::optional<AttributeValue> {
        const auto *box = boxOfType<const TextContainerBox>(value);
        if (!box || start >= before)
            return std::nullopt;
        return Object(box->moved(byteShift));
    });
}

// Moves the text of kept blocks to their new place: page offsets, block ids, and
// the numbers of links, tasks, tables and decorations that the changed blocks
// before them hand out.
struct Mover
{
    using Object = std::shared_ptr<AttributeObject>;
    using Change = std::optional<AttributeValue>;

    qint64 byteShift = 0;
    qint64 idShift = 0;
    qint64 linkShift = 0;
    qint64 taskShift = 0;
    qint64 tableShift = 0;
    qint64 groupShift = 0;
    // Tables before headingEnd (characters of the moved text) follow the new heading.
    bool headingChanged = false;
    qsizetype headingEnd = 0;
    std::optional<QString> heading;
    bool failed = false;

    QString movedLink(const QString &link) const
    {
        static const QString linkPrefix = QStringLiteral("tarvel-link:");
        static const QString taskPrefix = QStringLiteral("tarvel-task:");
        if (link.startsWith(linkPrefix))
            return PageTextSupport::linkValue(QStringView(link).mid(linkPrefix.size()).toLongLong() + linkShift);
        if (link.startsWith(taskPrefix))
            return PageTextSupport::taskValue(QStringView(link).mid(taskPrefix.size()).toLongLong() + taskShift);
        return link;
    }

    // at: where the attachment stands in the moved text.
    Object movedAttachment(const Object &object, qsizetype at)
    {
        const auto *attachment = dynamic_cast<const PageAttachment *>(object.get());
        if (!attachment)
            return object;
        if (attachment->diagramSlot) {
            failed = true;
            return object;
        }
        auto copy = std::make_shared<PageAttachment>(*attachment);
        using C = PageAttachment::Content::Tag;
        if (copy->content.tag == C::fileChip)
            copy->content.linkIndex += linkShift;
        // A table attachment holds its table twice, as one shared value: moved once.
        const bool sameTable = copy->tableInfo && copy->content.tag == C::table
                            && copy->tableInfo->table.rows.constData() == copy->content.table->rows.constData()
                            && copy->tableInfo->table.header.constData() == copy->content.table->header.constData()
                            && copy->tableInfo->table.alignments == copy->content.table->alignments;
        // A table moves by its shift alone: its cells keep their runs.
        if (copy->content.tag == C::table)
            copy->content.table->shift += byteShift;
        if (copy->tableInfo) {
            copy->tableInfo->ordinal += tableShift;
            if (tableShift != 0)
                copy->tableInfo->identity =
                    PageAttachment::TableInfo::identityOf(copy->tableInfo->ordinal, copy->tableInfo->table.header);
            if (sameTable)
                copy->tableInfo->table = copy->content.table;
            else
                copy->tableInfo->table.shift += byteShift;
            if (headingChanged && at < headingEnd)
                copy->tableInfo->title = heading;
        }
        if (copy->listMarker)
            move(*copy->listMarker, 0, false);
        return copy;
    }

    // The text from character from on; whole: all of the moved text's attributes,
    // else links and attachments only (a list marker's text).
    void move(AttributedText &text, qsizetype from, bool whole)
    {
        if (linkShift != 0 || taskShift != 0) {
            text.changeValues(A::link, from, [&](const AttributeValue &value, qsizetype) -> Change {
                if (const auto *link = std::get_if<QString>(&value))
                    return movedLink(*link);
                return std::nullopt;
            });
        }
        text.changeValues(A::attachment, from, [&](const AttributeValue &value, qsizetype start) -> Change {
            if (const auto *object = std::get_if<Object>(&value))
                return movedAttachment(*object, start - from);
            return std::nullopt;
        });
        if (!whole)
            return;
        if (byteShift != 0 || idShift != 0) {
            text.changeValues(A::sourceBlock, from, [&](const AttributeValue &value, qsizetype) -> Change {
                if (const auto *id = std::get_if<qint64>(&value))
                    return *id + idShift;
                return std::nullopt;
            });
        }
        if (linkShift != 0) {
            text.changeValues(A::externalLink, from, [&](const AttributeValue &value, qsizetype) -> Change {
                if (const auto *index = std::get_if<qint64>(&value))
                    return *index + linkShift;
                return std::nullopt;
            });
        }
        // Offset boxes are immutable and decorations are told apart by identity within
        // one text: those that need no change stay shared with the previous text, as
        // those before the change are.
        if (byteShift != 0) {
            text.changeValues(A::sourceOffset, from, [&](const AttributeValue &value, qsizetype) -> Change {
                const auto *box = boxOfType<const SourceOffsetBox>(value);
                if (!box)
                    return std::nullopt;
                return Object(std::make_shared<SourceOffsetBox>(box->offset + byteShift));
            });
        }
        if (groupShift != 0) {
            text.changeValues(A::decoration, from, [&](const AttributeValue &value, qsizetype) -> Change {
                const auto *decoration = boxOfType<const BlockDecoration>(value);
                if (!decoration)
                    return std::nullopt;
                auto moved = std::make_shared<BlockDecoration>(*decoration);
                moved->group += groupShift;
                return Object(std::move(moved));
            });
        }
        ownContainers(text, from, std::numeric_limits<qsizetype>::max(), byteShift);
    }
};

} // namespace

namespace PageTextUpdate {

PageTextBlocks build(const QList<RenderBlock> &blocks, const PageStyle &style)
{
    PageTextBuilder builder(style);
    builder.prepareFor(blocks);
    PageTextBlocks page;
    page.style = style;
    page.checkpoints.reserve(blocks.size() + 1);
    page.wholeBuildOnly = !appendBlocks(builder, blocks, 0, blocks.size(), page.checkpoints);
    builder.finishPageText();
    builder.output.squeeze();
    page.text = PageText{std::move(builder.output), std::move(builder.links), std::move(builder.tasks), {}};
    return page;
}

Result update(const PageText &previousText, const QList<Checkpoint> &previousCheckpoints, bool wholeBuildOnly,
              const PageStyle &previousStyle, const RenderModel::Update &update, const PageStyle &style)
{
    auto rebuild = [&] {
        Result whole;
        whole.page = build(update.blocks, style);
        whole.changedEnd = whole.page.text.string.length();
        whole.rebuilt = true;
        return whole;
    };
    const qsizetype previousCount = previousCheckpoints.size() - 1;
    const qsizetype first = update.firstChanged, end = update.endChanged, previousEnd = update.previousEndChanged;
    if (update.rebuilt || wholeBuildOnly || !(previousStyle == style) || previousCount < 0 || first < 0
        || first > previousEnd || previousEnd > previousCount || first > end || end > update.blocks.size()
        || update.blocks.size() - end != previousCount - previousEnd)
        return rebuild();
    const AttributedText &old = previousText.string;
    const qsizetype oldLength = old.length();
    const Checkpoint &head = previousCheckpoints[first];
    const Checkpoint &tail = previousCheckpoints[previousEnd];
    const bool endsPage = previousEnd == previousCount;
    // A checkpoint beyond the text: the previous text ended there and lost its last
    // line break, which the blocks after it need.
    if (head.textStart > oldLength || (!endsPage && tail.textStart > oldLength) || head.links > previousText.links.size()
        || tail.links > previousText.links.size() || head.tasks > previousText.tasks.size()
        || tail.tasks > previousText.tasks.size())
        return rebuild();

    PageTextBuilder builder(style);
    builder.links = previousText.links.mid(0, head.links);
    builder.tasks = previousText.tasks.mid(0, head.tasks);
    builder.tableCount = head.tables;
    builder.decorationGroup = head.decorationGroup;
    builder.lastHeading = head.lastHeading;
    QList<Checkpoint> middle;
    if (!appendBlocks(builder, update.blocks, first, end, middle))
        return rebuild();
    const Checkpoint after = middle.last();
    builder.finishPageText(endsPage);

    Mover mover;
    mover.byteShift = update.byteShift;
    mover.idShift = update.idShift;
    mover.linkShift = after.links - tail.links;
    mover.taskShift = after.tasks - tail.tasks;
    mover.tableShift = after.tables - tail.tables;
    mover.groupShift = after.decorationGroup - tail.decorationGroup;
    mover.headingChanged = after.lastHeading != tail.lastHeading;
    mover.heading = after.lastHeading;
    qsizetype firstHeading = previousCount;
    for (qsizetype i = previousEnd; i < previousCount; ++i) {
        if (holds(update.blocks[end + (i - previousEnd)].kind, Kind::Tag::heading)) {
            firstHeading = i;
            break;
        }
    }
    if (mover.headingChanged && firstHeading < previousCount
        && holds(update.blocks[end + (firstHeading - previousEnd)].kind, Kind::Tag::table))
        return rebuild();
    mover.headingEnd = std::min(previousCheckpoints[firstHeading].textStart, oldLength) - tail.textStart;

    // The previous text with the kept blocks after the change moved in place, its
    // container boxes made the result's own, and the changed characters replaced.
    Result result;
    AttributedText text = old;
    const qsizetype replacedEnd = endsPage ? oldLength : tail.textStart;
    if (!endsPage) {
        mover.move(text, tail.textStart, true);
        if (mover.failed)
            return rebuild();
    }
    ownContainers(text, 0, head.textStart, 0);
    result.changedStart = head.textStart;
    result.changedEnd = head.textStart + builder.output.length();
    text.replaceCharacters(head.textStart, replacedEnd - head.textStart, builder.output);
    QList<RenderLink> links = std::move(builder.links);
    QList<ByteRange> tasks = std::move(builder.tasks);
    if (!endsPage) {
        links += previousText.links.mid(tail.links);
        for (qsizetype i = tail.tasks; i < previousText.tasks.size(); ++i) {
            const ByteRange &task = previousText.tasks[i];
            tasks.append({task.start + update.byteShift, task.end + update.byteShift});
        }
    }
    const qint64 textShift = result.changedEnd - tail.textStart;

    QList<Checkpoint> &checkpoints = result.page.checkpoints;
    checkpoints.reserve(previousCheckpoints.size() + (end - first) - (previousEnd - first));
    checkpoints.append(previousCheckpoints.mid(0, first));
    for (Checkpoint checkpoint : middle) {
        checkpoint.textStart += result.changedStart;
        checkpoints.append(std::move(checkpoint));
    }
    for (qsizetype i = previousEnd + 1; i <= previousCount; ++i) {
        Checkpoint checkpoint = previousCheckpoints[i];
        checkpoint.textStart += textShift;
        checkpoint.links += mover.linkShift;
        checkpoint.tasks += mover.taskShift;
        checkpoint.tables += mover.tableShift;
        checkpoint.decorationGroup += mover.groupShift;
        if (mover.headingChanged && i <= firstHeading)
            checkpoint.lastHeading = mover.heading;
        checkpoints.append(std::move(checkpoint));
    }

    // Block keys hash what a kind shows, not where it stands in the page: the
    // moved text keeps those it had.
    result.page.text = PageText{std::move(text), std::move(links), std::move(tasks), {}};
    result.page.style = style;
    return result;
}

Result update(const PageTextBlocks &previous, const RenderModel::Update &update, const PageStyle &style)
{
    return PageTextUpdate::update(previous.text, previous.checkpoints, previous.wholeBuildOnly, previous.style, update, style);
}

} // namespace PageTextUpdate
} // namespace Tarvel
