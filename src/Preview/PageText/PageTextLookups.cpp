#include "Preview/PageText/PageText.h"
#include "Preview/PageText/PageTextLookups_p.h"

#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/PageText/BoxOfType.h"
#include "Platform/Utf8Length.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <typeinfo>
#include <vector>

namespace Tarvel {

namespace A = PageAttribute;

namespace {

// Whether an attribute object is a text container's box, by its exact type.
bool isContainerBox(const AttributeObject &object)
{
    return typeid(object) == typeid(TextContainerBox);
}

std::optional<qint64> indexFromURL(const QUrl &url, QLatin1String scheme)
{
    if (url.scheme() != scheme)
        return std::nullopt;
    const QString remainder = url.toString().mid(scheme.size() + 1);
    if (remainder.isEmpty() || remainder.size() > 18)
        return std::nullopt;
    for (QChar c : remainder) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return remainder.toLongLong();
}

using OffsetTable = std::vector<qint64>;

// Offset tables of a text's container runs, keyed by the run's start, made on first
// use; the text and its containers stay as they were while it is kept.
class OffsetTables
{
public:
    std::shared_ptr<const OffsetTable> find(qsizetype start, const PageEditing::Style &style) const
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_tables.find(start);
        return found != m_tables.end() && found->second.first == style ? found->second.second : nullptr;
    }
    void keep(qsizetype start, const PageEditing::Style &style, std::shared_ptr<const OffsetTable> table) const
    {
        const std::lock_guard lock(m_mutex);
        m_tables[start] = {style, std::move(table)};
    }

private:
    mutable std::mutex m_mutex;
    mutable std::unordered_map<qsizetype, std::pair<PageEditing::Style, std::shared_ptr<const OffsetTable>>> m_tables;
};

// Where each character of a container run [start, end) stands in the page source,
// counted from the container's byteRange start; one entry per character and one for
// the end. Inline text takes the offsets the render model found in the page; text
// that no longer matches them (edited since) is mapped through the writer that edits
// write back with, so markers and escapes fall before the character they belong to.
// Tables, when given, keep what was worked out for the next lookup in the run.
class SourceOffsets
{
public:
    SourceOffsets(const AttributedText &text, qsizetype start, qsizetype end, const TextContainer &container,
                  const PageEditing::Style &style, const OffsetTables *tables = nullptr)
    {
        const bool code = container.kind.tag == TextContainer::Kind::Tag::code;
        if (!code) {
            const CharacterOffsets &known = container.characterOffsets;
            // An empty editable line carries its container on its newline alone.
            const bool emptyLine = known.size() == 1 && end - start == 1 && text.string().at(start) == u'\n';
            if (known.size() == end - start + 1 || emptyLine) {
                m_known = &known;
                return;
            }
        }
        if (tables && (m_table = tables->find(start, style)))
            return;
        auto table = std::make_shared<OffsetTable>(code ? codeOffsets(text, start, end, container, style)
                                                        : writtenOffsets(text, start, end, container, style));
        if (table->empty())
            table->push_back(0);
        m_table = table;
        if (tables)
            tables->keep(start, style, std::move(table));
    }

    qint64 at(qsizetype k) const
    {
        if (m_known)
            return (*m_known)[std::clamp<qsizetype>(k, 0, m_known->size() - 1)];
        return (*m_table)[size_t(std::clamp<qsizetype>(k, 0, qsizetype(m_table->size()) - 1))];
    }

    // The first character whose source offset is at least wanted (the run's size when none).
    qsizetype firstReaching(qint64 wanted) const
    {
        if (m_known)
            return m_known->lowerBound(wanted);
        return std::lower_bound(m_table->begin(), m_table->end(), wanted) - m_table->begin();
    }

private:
    static OffsetTable writtenOffsets(const AttributedText &text, qsizetype start, qsizetype end,
                                      const TextContainer &container, const PageEditing::Style &style)
    {
        QList<qsizetype> positions;
        const bool cell = container.kind.tag == TextContainer::Kind::Tag::cell;
        const QString written = InlineMarkdown::fromAttributedText(text, start, end - start, container.isATX, style,
                                                                   false, cell, &positions);
        const std::vector<qint64> bytes = utf8PrefixLengths(written);
        OffsetTable offsets;
        offsets.reserve(size_t(positions.size()));
        for (const qsizetype position : positions)
            offsets.push_back(bytes[size_t(std::clamp<qsizetype>(position, 0, written.size()))]);
        return offsets;
    }

    // What CodeEditing::sourceByteCount gives for every count, in one walk: each
    // line feed adds the line ending and the next line's prefix.
    static OffsetTable codeOffsets(const AttributedText &text, qsizetype start, qsizetype end,
                                   const TextContainer &container, const PageEditing::Style &style)
    {
        const QStringView run = QStringView(text.string()).mid(start, end - start);
        const qint64 lineEnding = utf8Length(style.lineEnding);
        const qint64 continuation = utf8Length(container.continuationPrefix);
        const QList<qint64> &prefixes = container.codePrefixes();
        OffsetTable offsets;
        offsets.reserve(size_t(run.size()) + 1);
        qint64 bytes = 0;
        qsizetype line = 0;
        offsets.push_back(0);
        for (qsizetype j = 0; j < run.size(); ++j) {
            if (run[j] == u'\n') {
                ++line;
                bytes += lineEnding + (line < prefixes.size() ? prefixes[line] : continuation);
            } else {
                bytes += utf8Width(run, j);
            }
            offsets.push_back(bytes);
        }
        return offsets;
    }

    const CharacterOffsets *m_known = nullptr;
    std::shared_ptr<const OffsetTable> m_table;
};

// The character of the container run [runStart, runEnd) at which a source offset is shown.
qsizetype characterInRun(qint64 offset, const PageEditing::Style &style, const AttributedText &text,
                         qsizetype runStart, qsizetype runEnd, const TextContainerBox &box,
                         const OffsetTables *tables = nullptr)
{
    const qint64 wanted = offset - box.byteRange().start;
    // The offsets count from the range's start: the box's shift does not change them.
    const TextContainer &container = box.held();
    const qsizetype n = runEnd - runStart;
    qsizetype k = 0;
    if (wanted > 0 && n > 0)
        k = std::min(n, SourceOffsets(text, runStart, runEnd, container, style, tables).firstReaching(wanted));
    if (k == n && n > 0 && text.string().at(runStart + n - 1) == u'\n')
        k = n - 1;
    return runStart + k;
}

std::atomic<quint64> containerGeneration{0};

// Kept with a text after its first lookup, which needs no index.
struct AskedOnce : AttributedTextDerived
{
    explicit AskedOnce(quint64 generation) : generation(generation) {}
    const quint64 generation;
};

// The container runs of one text sorted by where their blocks start, and its source
// offset boxes sorted by offset: built once per text (and state of the containers),
// then shared. Containers' blocks seldom overlap, so a lookup visits the runs whose
// block holds the offset and a few more.
class OffsetIndex : public AttributedTextDerived
{
public:
    struct Entry
    {
        qsizetype order = 0; // among the container runs, in text order
        qsizetype spanStart = 0;
        qsizetype spanEnd = 0;
        const TextContainerBox *box = nullptr;
        qint64 blockStart = 0;
        qint64 blockEnd = 0;
        qint64 byteStart = 0;
        qint64 byteEnd = 0;
    };

    // The text's index; null for the first lookup in a text (and state of the
    // containers), which is answered by a walk: a text an edit just made is mostly
    // asked once, for its caret, before the next edit changes it again.
    static std::shared_ptr<const OffsetIndex> of(const AttributedText &text)
    {
        const quint64 generation = containerGeneration.load(std::memory_order_acquire);
        const std::shared_ptr<const AttributedTextDerived> derived = text.derivedData();
        if (auto kept = std::dynamic_pointer_cast<const OffsetIndex>(derived); kept && kept->m_generation == generation)
            return kept;
        const auto asked = std::dynamic_pointer_cast<const AskedOnce>(derived);
        if (!asked || asked->generation != generation) {
            text.keepDerivedData(std::make_shared<AskedOnce>(generation));
            return nullptr;
        }
        auto built = std::make_shared<OffsetIndex>(text, generation);
        text.keepDerivedData(built);
        return built;
    }

    OffsetIndex(const AttributedText &text, quint64 generation) : m_generation(generation)
    {
        const auto &spans = text.spans(A::container);
        m_entries.reserve(spans.size());
        for (qsizetype i = 0; i < qsizetype(spans.size()); ++i) {
            const auto &span = spans[size_t(i)];
            const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
            if (!value || !*value || !isContainerBox(**value))
                continue;
            const auto *box = static_cast<const TextContainerBox *>(value->get());
            const ByteRange bytes = box->byteRange();
            if (box->held().pending) {
                m_viewOnly.push_back({bytes.start, span.start});
                continue;
            }
            const ByteRange block = box->blockRange();
            m_entries.push_back({i, span.start, span.end, box, block.start, block.end, bytes.start, bytes.end});
        }
        // Text order is mostly source order: the sorts find their input sorted.
        const auto byBlockStart = [](const Entry &a, const Entry &b) { return a.blockStart < b.blockStart; };
        if (!std::is_sorted(m_entries.begin(), m_entries.end(), byBlockStart))
            std::stable_sort(m_entries.begin(), m_entries.end(), byBlockStart);
        m_reach.reserve(m_entries.size());
        qint64 reach = std::numeric_limits<qint64>::min();
        for (const Entry &entry : m_entries) {
            reach = std::max(reach, entry.blockEnd + 2);
            m_reach.push_back(reach);
        }
        for (const auto &span : text.spans(A::sourceOffset)) {
            if (const auto *box = boxOfType<const SourceOffsetBox>(span.value))
                m_sourceOffsets.push_back({box->offset, span.start});
        }
        if (!std::is_sorted(m_sourceOffsets.begin(), m_sourceOffsets.end()))
            std::sort(m_sourceOffsets.begin(), m_sourceOffsets.end());
        std::sort(m_viewOnly.begin(), m_viewOnly.end());
    }

    // The runs whose block, widened by two bytes at its end, holds offset; in text order.
    std::vector<const Entry *> candidates(qint64 offset) const
    {
        std::vector<const Entry *> found;
        qsizetype i = std::upper_bound(m_entries.begin(), m_entries.end(), offset,
                                       [](qint64 wanted, const Entry &entry) { return wanted < entry.blockStart; })
            - m_entries.begin();
        while (i-- > 0 && m_reach[size_t(i)] >= offset) {
            if (offset <= m_entries[size_t(i)].blockEnd + 2)
                found.push_back(&m_entries[size_t(i)]);
        }
        std::sort(found.begin(), found.end(), [](const Entry *a, const Entry *b) { return a->order < b->order; });
        return found;
    }

    // The first character whose source offset box holds the largest offset not past offset.
    std::optional<qsizetype> latestSourceOffset(qint64 offset) const
    {
        auto after = std::upper_bound(m_sourceOffsets.begin(), m_sourceOffsets.end(), offset,
                                      [](qint64 wanted, const std::pair<qint64, qsizetype> &entry) {
                                          return wanted < entry.first;
                                      });
        if (after == m_sourceOffsets.begin())
            return std::nullopt;
        const qint64 best = (after - 1)->first;
        return std::lower_bound(m_sourceOffsets.begin(), after, std::pair<qint64, qsizetype>(best, 0))->second;
    }

    // The first view-only line in text order whose text would go at offset.
    std::optional<qsizetype> viewOnlyAt(qint64 offset) const
    {
        const auto found = std::lower_bound(m_viewOnly.begin(), m_viewOnly.end(), std::pair<qint64, qsizetype>(offset, 0));
        if (found == m_viewOnly.end() || found->first != offset)
            return std::nullopt;
        return found->second;
    }

private:
    quint64 m_generation = 0;
    std::vector<Entry> m_entries;
    std::vector<qint64> m_reach; // largest blockEnd + 2 of the entries up to each
    std::vector<std::pair<qint64, qsizetype>> m_sourceOffsets;
    std::vector<std::pair<qint64, qsizetype>> m_viewOnly; // byteRange start and run start of view-only lines

public:
    OffsetTables tables;
};

} // namespace

bool LinkSourceBox::isEqual(const AttributeObject *other) const
{
    const auto *box = dynamic_cast<const LinkSourceBox *>(other);
    return box && box->source == source;
}

std::optional<qint64> linkIndexFromURL(const QUrl &url) { return indexFromURL(url, QLatin1String("tarvel-link")); }
std::optional<qint64> taskIndexFromURL(const QUrl &url) { return indexFromURL(url, QLatin1String("tarvel-task")); }

void noteContainersChanged() { containerGeneration.fetch_add(1, std::memory_order_acq_rel); }

std::optional<qint64> sourceOffsetAtCharacter(qsizetype index, const AttributedText &text)
{
    const auto box = text.object<SourceOffsetBox>(A::sourceOffset, index);
    if (!box)
        return std::nullopt;
    return box->offset;
}

std::optional<qsizetype> characterIndexForSourceOffset(qint64 offset, const PageEditing::Style &style,
                                                       const AttributedText &text)
{
    const std::shared_ptr<const OffsetIndex> index = OffsetIndex::of(text);
    if (!index)
        return characterIndexForSourceOffsetScanning(offset, style, text);
    const std::vector<const OffsetIndex::Entry *> candidates = index->candidates(offset);
    if (candidates.empty()) {
        // A page with no text but a view-only line (an empty page offering its title).
        const std::optional<qsizetype> latest = index->latestSourceOffset(offset);
        return latest ? latest : index->viewOnlyAt(offset);
    }
    // The rules of the choice, over the candidates in text order.
    using Entry = OffsetIndex::Entry;
    const Entry *containing = nullptr;
    const Entry *soonAfter = nullptr;
    const Entry *latestReaching = nullptr;
    const Entry *firstReaching = nullptr;
    const Entry *latest = nullptr;
    for (const Entry *entry : candidates) {
        const qint64 start = entry->byteStart;
        if (!containing && start <= offset && offset <= entry->byteEnd)
            containing = entry;
        if (start > offset && start - offset <= 8 && (!soonAfter || start < soonAfter->byteStart))
            soonAfter = entry;
        if (entry->blockEnd >= offset) {
            if (!firstReaching)
                firstReaching = entry;
            if (start <= offset && (!latestReaching || start > latestReaching->byteStart))
                latestReaching = entry;
        }
        if (start <= offset && (!latest || start > latest->byteStart))
            latest = entry;
    }
    const Entry *chosen = containing ? containing
        : soonAfter                  ? soonAfter
        : latestReaching             ? latestReaching
        : firstReaching              ? firstReaching
                                     : latest;
    if (!chosen)
        return std::nullopt;
    return characterInRun(offset, style, text, chosen->spanStart, chosen->spanEnd, *chosen->box,
                          &index->tables);
}

std::optional<qsizetype> characterIndexForSourceOffsetScanning(qint64 offset, const PageEditing::Style &style,
                                                       const AttributedText &text)
{
    // One pass over the container runs answers every rule of the choice at once.
    struct Found
    {
        qsizetype spanStart = 0;
        qsizetype spanEnd = 0;
        const TextContainerBox *box = nullptr;
        qint64 start() const { return box->byteRange().start; }
    };
    Found containing, soonAfter, latestReaching, firstReaching, latest;
    std::optional<qsizetype> viewOnlyAt; // a view-only line whose text would go at offset
    bool anyCandidate = false;
    for (const auto &span : text.spans(A::container)) {
        const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        if (!value || !*value || !isContainerBox(**value))
            continue;
        const auto *box = static_cast<const TextContainerBox *>(value->get());
        const bool pending = box->held().pending.has_value();
        const ByteRange bytes = box->byteRange();
        const ByteRange block = box->blockRange();
        if (pending && bytes.start == offset && !viewOnlyAt)
            viewOnlyAt = span.start;
        if (pending || !(block.start <= offset && offset <= block.end + 2))
            continue;
        anyCandidate = true;
        const Found found{span.start, span.end, box};
        const qint64 start = bytes.start;
        if (!containing.box && start <= offset && offset <= bytes.end)
            containing = found;
        if (start > offset && start - offset <= 8 && (!soonAfter.box || start < soonAfter.start()))
            soonAfter = found;
        if (block.end >= offset) {
            if (!firstReaching.box)
                firstReaching = found;
            if (start <= offset && (!latestReaching.box || start > latestReaching.start()))
                latestReaching = found;
        }
        if (start <= offset && (!latest.box || start > latest.start()))
            latest = found;
    }
    const Found *chosen = containing.box ? &containing
        : soonAfter.box                  ? &soonAfter
        : latestReaching.box             ? &latestReaching
        : firstReaching.box              ? &firstReaching
        : latest.box                     ? &latest
                                         : nullptr;
    if (!chosen) {
        if (anyCandidate)
            return std::nullopt;
        std::optional<qsizetype> best;
        qint64 bestOffset = 0;
        for (const auto &span : text.spans(A::sourceOffset)) {
            const auto *box = boxOfType<const SourceOffsetBox>(span.value);
            if (box && box->offset <= offset && (!best || box->offset > bestOffset)) {
                best = span.start;
                bestOffset = box->offset;
            }
        }
        // A page with no text but a view-only line (an empty page offering its title).
        return best ? best : viewOnlyAt;
    }

    return characterInRun(offset, style, text, chosen->spanStart, chosen->spanEnd, *chosen->box);
}

std::optional<qint64> sourceOffsetForCharacterIndex(qsizetype index, const PageEditing::Style &style,
                                                    const AttributedText &text)
{
    AttributedText::Span span;
    if (!text.attribute(A::container, index, &span))
        return std::nullopt;
    const auto box = text.object<TextContainerBox>(A::container, index);
    if (!box)
        return std::nullopt;
    const std::shared_ptr<const OffsetIndex> offsetIndex = OffsetIndex::of(text);
    return box->byteRange().start
        + SourceOffsets(text, span.start, span.end, box->held(), style, offsetIndex ? &offsetIndex->tables : nullptr)
              .at(index - span.start);
}

std::optional<qsizetype> characterIndexOfAnchor(const QString &anchor, const AttributedText &text)
{
    for (const auto &span : text.spans(A::anchor)) {
        const auto *name = std::get_if<QString>(&span.value);
        if (name && *name == anchor)
            return span.start;
    }
    return std::nullopt;
}

std::optional<std::pair<RenderBlock::Table, PageAttachment::TableInfo>> findTableAttachment(qint64 ordinal,
                                                                                            const AttributedText &text)
{
    for (const auto &span : text.spans(A::attachment)) {
        const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        const auto attachment = value ? std::dynamic_pointer_cast<PageAttachment>(*value) : nullptr;
        if (attachment && attachment->tableInfo && attachment->tableInfo->ordinal == ordinal
            && attachment->content.tag == PageAttachment::Content::Tag::table)
            return std::pair{*attachment->content.table, *attachment->tableInfo};
    }
    return std::nullopt;
}

} // namespace Tarvel
