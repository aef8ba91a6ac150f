#include "Preview/PageText/PageText.h"

#include "Preview/Editing/CodeEditing.h"
#include "Preview/Editing/InlineMarkdown.h"
#include "Platform/Utf8Length.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace Tarvel {

namespace A = PageAttribute;

namespace {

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

// Where each character of a container run [start, end) stands in the page source,
// counted from the container's byteRange start; one entry per character and one for
// the end. Inline text takes the offsets the render model found in the page; text
// that no longer matches them (edited since) is mapped through the writer that edits
// write back with, so markers and escapes fall before the character they belong to.
class SourceOffsets
{
public:
    SourceOffsets(const AttributedText &text, qsizetype start, qsizetype end, const TextContainer &container,
                  const PageEditing::Style &style)
        : m_text(text), m_start(start), m_end(end), m_container(container), m_style(style)
    {
        if (container.kind.tag == TextContainer::Kind::Tag::code)
            return;
        const QList<qint32> &known = container.characterOffsets;
        // An empty editable line carries its container on its newline alone.
        const bool emptyLine = known.size() == 1 && end - start == 1 && text.string().at(start) == u'\n';
        if (known.size() == end - start + 1 || emptyLine) {
            m_known = &known;
            return;
        }
        QList<qsizetype> positions;
        const bool cell = container.kind.tag == TextContainer::Kind::Tag::cell;
        const QString written = InlineMarkdown::fromAttributedText(text, start, end - start, container.isATX, style,
                                                                   false, cell, &positions);
        const std::vector<qint64> bytes = utf8PrefixLengths(written);
        m_offsets.reserve(size_t(positions.size()));
        for (const qsizetype position : positions)
            m_offsets.push_back(bytes[size_t(std::clamp<qsizetype>(position, 0, written.size()))]);
    }

    qsizetype count() const { return m_end - m_start; }

    qint64 at(qsizetype k) const
    {
        if (m_known)
            return (*m_known)[std::clamp<qsizetype>(k, 0, m_known->size() - 1)];
        if (m_container.kind.tag != TextContainer::Kind::Tag::code)
            return m_offsets[size_t(std::clamp<qsizetype>(k, 0, qsizetype(m_offsets.size()) - 1))];
        const QString run = m_text.string().mid(m_start, m_end - m_start);
        return CodeEditing::sourceByteCount(k, run, m_container, utf8Length(m_style.lineEnding))
            - m_container.byteRange.start;
    }

    // The first character whose source offset is at least wanted (count() when none).
    qsizetype firstReaching(qint64 wanted) const
    {
        if (m_known)
            return std::lower_bound(m_known->begin(), m_known->end(), wanted) - m_known->begin();
        if (m_container.kind.tag != TextContainer::Kind::Tag::code)
            return std::lower_bound(m_offsets.begin(), m_offsets.end(), wanted) - m_offsets.begin();
        qsizetype k = 0;
        qsizetype hi = count();
        while (k < hi) {
            const qsizetype mid = (k + hi) / 2;
            if (at(mid) < wanted)
                k = mid + 1;
            else
                hi = mid;
        }
        return k;
    }

private:
    const AttributedText &m_text;
    qsizetype m_start;
    qsizetype m_end;
    const TextContainer &m_container;
    const PageEditing::Style &m_style;
    const QList<qint32> *m_known = nullptr;
    std::vector<qint64> m_offsets;
};

} // namespace

bool LinkSourceBox::isEqual(const AttributeObject *other) const
{
    const auto *box = dynamic_cast<const LinkSourceBox *>(other);
    return box && box->source == source;
}

std::optional<qint64> linkIndexFromURL(const QUrl &url) { return indexFromURL(url, QLatin1String("tarvel-link")); }
std::optional<qint64> taskIndexFromURL(const QUrl &url) { return indexFromURL(url, QLatin1String("tarvel-task")); }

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
    // One pass over the container runs answers every rule of the choice at once; a
    // caret move costs a few nanoseconds per container.
    struct Found
    {
        const AttributedText::Span *span = nullptr;
        const TextContainerBox *box = nullptr;
        qint64 start() const { return box->container.byteRange.start; }
    };
    Found containing, soonAfter, latestReaching, firstReaching, latest;
    std::optional<qsizetype> viewOnlyAt; // a view-only line whose text would go at offset
    bool anyCandidate = false;
    for (const AttributedText::Span &span : text.spans(A::container)) {
        const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        if (!value || !*value || typeid(**value) != typeid(TextContainerBox))
            continue;
        const auto *box = static_cast<const TextContainerBox *>(value->get());
        const TextContainer &c = box->container;
        if (c.pending && c.byteRange.start == offset && !viewOnlyAt)
            viewOnlyAt = span.start;
        if (c.pending || !(c.blockRange.start <= offset && offset <= c.blockRange.end + 2))
            continue;
        anyCandidate = true;
        const Found found{&span, box};
        const qint64 start = c.byteRange.start;
        if (!containing.box && start <= offset && offset <= c.byteRange.end)
            containing = found;
        if (start > offset && start - offset <= 8 && (!soonAfter.box || start < soonAfter.start()))
            soonAfter = found;
        if (c.blockRange.end >= offset) {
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
        for (const AttributedText::Span &span : text.spans(A::sourceOffset)) {
            const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
            const auto *box = value ? dynamic_cast<const SourceOffsetBox *>(value->get()) : nullptr;
            if (box && box->offset <= offset && (!best || box->offset > bestOffset)) {
                best = span.start;
                bestOffset = box->offset;
            }
        }
        // A page with no text but a view-only line (an empty page offering its title).
        return best ? best : viewOnlyAt;
    }

    const TextContainer &container = chosen->box->container;
    const qint64 wanted = offset - container.byteRange.start;
    const qsizetype runStart = chosen->span->start;
    const qsizetype n = chosen->span->end - runStart;
    qsizetype k = 0;
    if (wanted > 0 && n > 0)
        k = std::min(n, SourceOffsets(text, runStart, chosen->span->end, container, style).firstReaching(wanted));
    if (k == n && n > 0 && text.string().at(runStart + n - 1) == u'\n')
        k = n - 1;
    return runStart + k;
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
    return box->container.byteRange.start
        + SourceOffsets(text, span.start, span.end, box->container, style).at(index - span.start);
}

std::optional<qsizetype> characterIndexOfAnchor(const QString &anchor, const AttributedText &text)
{
    for (const AttributedText::Span &span : text.spans(A::anchor)) {
        const auto *name = std::get_if<QString>(&span.value);
        if (name && *name == anchor)
            return span.start;
    }
    return std::nullopt;
}

std::optional<std::pair<RenderBlock::Table, PageAttachment::TableInfo>> findTableAttachment(qint64 ordinal,
                                                                                            const AttributedText &text)
{
    for (const AttributedText::Span &span : text.spans(A::attachment)) {
        const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        const auto attachment = value ? std::dynamic_pointer_cast<PageAttachment>(*value) : nullptr;
        if (attachment && attachment->tableInfo && attachment->tableInfo->ordinal == ordinal
            && attachment->content.tag == PageAttachment::Content::Tag::table)
            return std::pair{attachment->content.table, *attachment->tableInfo};
    }
    return std::nullopt;
}

} // namespace Tarvel
