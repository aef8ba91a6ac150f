#include "Preview/PageText.h"

#include <algorithm>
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

qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

struct StyleMarkers
{
    qsizetype open = 0;
    qsizetype close = 0;
};

StyleMarkers markersOf(qint64 style)
{
    StyleMarkers markers;
    const auto add = [&](qint64 bit, qsizetype length) {
        if (style & bit) {
            markers.open += length;
            markers.close += length;
        }
    };
    add(InlineRun::Style::strong, 2);
    add(InlineRun::Style::emphasis, 1);
    add(InlineRun::Style::code, 1);
    add(InlineRun::Style::strikethrough, 2);
    return markers;
}

// Source bytes reached after the first k characters of one container run, for
// every k in [0, n]: one pass over the run, so a lookup can binary-search it.
std::vector<qint64> sourcePrefixTable(const AttributedText &text, qsizetype start, qsizetype end,
                                      const TextContainer &container, const SourceLengthRules &rules)
{
    const QString &string = text.string();
    const bool isCode = container.kind.tag == TextContainer::Kind::Tag::code;
    const qint64 lineEnding = utf8Length(rules.lineEnding);
    const qint64 continuation = utf8Length(container.continuationPrefix);
    std::vector<qint64> table(size_t(end - start + 1), 0);
    qint64 bytes = 0;
    qsizetype line = 0;
    qsizetype styleEnd = start;
    StyleMarkers markers;
    for (qsizetype i = start; i < end; ++i) {
        if (!isCode && i >= styleEnd) {
            bytes += markers.close;
            AttributedText::Span span;
            const qint64 *style = nullptr;
            if (const AttributeValue *value = text.attribute(A::inlineStyle, i, &span)) {
                style = std::get_if<qint64>(value);
                styleEnd = std::min(span.end, end);
            } else {
                AttributedText::Span next;
                styleEnd = end;
                for (qsizetype j = i + 1; j < end; ++j) {
                    if (text.attribute(A::inlineStyle, j, &next)) {
                        styleEnd = j;
                        break;
                    }
                }
            }
            markers = markersOf(style ? *style : 0);
            bytes += markers.open;
        }
        const char16_t c = string[i].unicode();
        AttributedText::Span atomSpan;
        if (const auto atom = text.object<AtomBox>(A::atom, i)) {
            // An atom's characters stand for its source as a whole, reached at its end.
            text.attribute(A::atom, i, &atomSpan);
            if (i + 1 == std::min(atomSpan.end, end))
                bytes += utf8Length(atom->source);
            table[size_t(i - start + 1)] = bytes;
            continue;
        }
        if (c == u'\n') {
            ++line;
            bytes += lineEnding;
            if (isCode)
                bytes += line < container.codePrefixes.size() ? container.codePrefixes[line] : 0;
            else
                bytes += continuation;
        } else if (QChar::isHighSurrogate(c)) {
            // Counted with its low half, so an offset never lands inside the pair.
        } else if (QChar::isLowSurrogate(c)) {
            bytes += 4;
        } else {
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
        table[size_t(i - start + 1)] = bytes;
    }
    return table;
}

struct ContainerRun
{
    qsizetype start = 0;
    qsizetype end = 0;
    std::shared_ptr<TextContainerBox> box;
};

std::vector<ContainerRun> containerRuns(const AttributedText &text)
{
    std::vector<ContainerRun> runs;
    for (const AttributedText::Span &span : text.spans(A::container)) {
        const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        auto box = value ? std::dynamic_pointer_cast<TextContainerBox>(*value) : nullptr;
        if (box)
            runs.push_back({span.start, span.end, std::move(box)});
    }
    return runs;
}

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

std::optional<qsizetype> characterIndexForSourceOffset(qint64 offset, const SourceLengthRules &rules,
                                                       const AttributedText &text)
{
    std::vector<ContainerRun> candidates;
    for (ContainerRun &run : containerRuns(text)) {
        const TextContainer &c = run.box->container;
        if (!c.pending && c.blockRange.start <= offset && offset <= c.blockRange.end + 2)
            candidates.push_back(std::move(run));
    }
    if (candidates.empty()) {
        std::optional<qsizetype> best;
        qint64 bestOffset = 0;
        for (const AttributedText::Span &span : text.spans(A::sourceOffset)) {
            const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
            const auto box = value ? std::dynamic_pointer_cast<SourceOffsetBox>(*value) : nullptr;
            if (box && box->offset <= offset && (!best || box->offset > bestOffset)) {
                best = span.start;
                bestOffset = box->offset;
            }
        }
        return best;
    }

    const ContainerRun *chosen = nullptr;
    for (const ContainerRun &run : candidates) {
        const ByteRange range = run.box->container.byteRange;
        if (range.start <= offset && offset <= range.end) {
            chosen = &run;
            break;
        }
    }
    const auto latestStartingAtOrBefore = [&](auto accept) -> const ContainerRun * {
        const ContainerRun *best = nullptr;
        for (const ContainerRun &run : candidates) {
            const qint64 start = run.box->container.byteRange.start;
            if (accept(run) && start <= offset && (!best || start > best->box->container.byteRange.start))
                best = &run;
        }
        return best;
    };
    if (!chosen) {
        for (const ContainerRun &run : candidates) {
            const qint64 start = run.box->container.byteRange.start;
            if (start > offset && start - offset <= 8 && (!chosen || start < chosen->box->container.byteRange.start))
                chosen = &run;
        }
    }
    if (!chosen) {
        const auto reaches = [&](const ContainerRun &run) { return run.box->container.blockRange.end >= offset; };
        chosen = latestStartingAtOrBefore(reaches);
        if (!chosen) {
            for (const ContainerRun &run : candidates) {
                if (reaches(run)) {
                    chosen = &run;
                    break;
                }
            }
        }
    }
    if (!chosen)
        chosen = latestStartingAtOrBefore([](const ContainerRun &) { return true; });
    if (!chosen)
        return std::nullopt;

    const qint64 wanted = offset - chosen->box->container.byteRange.start;
    const qsizetype n = chosen->end - chosen->start;
    qsizetype k = 0;
    if (wanted > 0 && n > 0) {
        const std::vector<qint64> table =
            sourcePrefixTable(text, chosen->start, chosen->end, chosen->box->container, rules);
        k = std::lower_bound(table.begin(), table.end(), wanted) - table.begin();
        k = std::min(k, n);
    }
    if (k == n && n > 0 && text.string().at(chosen->start + n - 1) == u'\n')
        k = n - 1;
    return chosen->start + k;
}

std::optional<qint64> sourceOffsetForCharacterIndex(qsizetype index, const SourceLengthRules &rules,
                                                    const AttributedText &text)
{
    AttributedText::Span span;
    if (!text.attribute(A::container, index, &span))
        return std::nullopt;
    const auto box = text.object<TextContainerBox>(A::container, index);
    if (!box)
        return std::nullopt;
    const std::vector<qint64> table = sourcePrefixTable(text, span.start, span.end, box->container, rules);
    return box->container.byteRange.start + table[size_t(index - span.start)];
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
