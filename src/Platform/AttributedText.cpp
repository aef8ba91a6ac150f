#include "Platform/AttributedText.h"

#include <algorithm>

namespace Tarvel {

QString FontDescriptor::name() const
{
    QString result = family;
    if (weight != 0)
        result += QLatin1String("-w") + QString::number(weight);
    if (traits & boldTrait)
        result += QLatin1String("-Bold");
    if (traits & italicTrait)
        result += QLatin1String("-Italic");
    return result;
}

namespace {

// Keys are mostly the same few constants: comparing their data first spares the
// character comparison.
bool sameKey(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

} // namespace

const AttributedText::KeyRuns *AttributedText::findKey(const QString &key) const
{
    for (const KeyRuns &runs : m_runs) {
        if (sameKey(runs.key, key))
            return &runs;
    }
    return nullptr;
}

AttributedText::KeyRuns *AttributedText::findKey(const QString &key)
{
    for (KeyRuns &runs : m_runs) {
        if (sameKey(runs.key, key))
            return &runs;
    }
    return nullptr;
}

std::vector<AttributedText::Span> &AttributedText::own(KeyRuns &runs)
{
    if (runs.spans.use_count() > 1)
        runs.spans = std::make_shared<std::vector<Span>>(*runs.spans);
    return *runs.spans;
}

std::vector<AttributedText::Span> &AttributedText::ownRuns(const QString &key)
{
    if (KeyRuns *found = findKey(key))
        return own(*found);
    m_runs.push_back(KeyRuns{key, std::make_shared<std::vector<Span>>()});
    return *m_runs.back().spans;
}

AttributedText::AttributedText(QString text, const Attributes &attributes) : m_text(std::move(text))
{
    setAttributes(attributes, 0, m_text.size());
}

void AttributedText::clearRange(std::vector<Span> &spans, qsizetype start, qsizetype end)
{
    if (start >= end)
        return; // an empty range would split the run around it
    auto it = std::lower_bound(spans.begin(), spans.end(), start,
                               [](const Span &span, qsizetype offset) { return span.end <= offset; });
    while (it != spans.end() && it->start < end) {
        if (it->start < start && it->end > end) {
            Span tail{end, it->end, it->value};
            it->end = start;
            spans.insert(it + 1, std::move(tail));
            return;
        }
        if (it->start < start) {
            it->end = start;
            ++it;
        } else if (it->end > end) {
            it->start = end;
            return;
        } else {
            it = spans.erase(it);
        }
    }
}

void AttributedText::insertSpan(std::vector<Span> &spans, Span span)
{
    auto it = std::lower_bound(spans.begin(), spans.end(), span.start,
                               [](const Span &existing, qsizetype offset) { return existing.start < offset; });
    it = spans.insert(it, std::move(span));
    if (it + 1 != spans.end() && (it + 1)->start == it->end && (it + 1)->value == it->value) {
        it->end = (it + 1)->end;
        spans.erase(it + 1);
    }
    if (it != spans.begin() && (it - 1)->end == it->start && (it - 1)->value == it->value) {
        (it - 1)->end = it->end;
        spans.erase(it);
    }
}

void AttributedText::setAttribute(const QString &key, const AttributeValue &value, qsizetype start,
                                  qsizetype length)
{
    m_derived.store(nullptr);
    const qsizetype from = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(start + length, from, m_text.size());
    if (from == to)
        return;
    std::vector<Span> &spans = ownRuns(key);
    // Replacing the value of exactly one run (restyling a paragraph) needs no shifts.
    auto exact = std::lower_bound(spans.begin(), spans.end(), from,
                                  [](const Span &span, qsizetype offset) { return span.start < offset; });
    if (exact != spans.end() && exact->start == from && exact->end == to) {
        exact->value = value;
        const bool joinsNext = exact + 1 != spans.end() && (exact + 1)->start == to && (exact + 1)->value == value;
        const bool joinsPrevious = exact != spans.begin() && (exact - 1)->end == from && (exact - 1)->value == value;
        if (!joinsNext && !joinsPrevious)
            return;
        Span span = *exact;
        spans.erase(exact);
        insertSpan(spans, std::move(span));
        return;
    }
    clearRange(spans, from, to);
    insertSpan(spans, Span{from, to, value});
}

void AttributedText::setAttributes(const Attributes &attributes, qsizetype start, qsizetype length)
{
    for (const auto &[key, value] : attributes)
        setAttribute(key, value, start, length);
}

void AttributedText::removeAttribute(const QString &key, qsizetype start, qsizetype length)
{
    m_derived.store(nullptr);
    KeyRuns *found = findKey(key);
    if (!found)
        return;
    std::vector<Span> &spans = own(*found);
    clearRange(spans, std::max<qsizetype>(start, 0), start + length);
    if (spans.empty())
        m_runs.erase(m_runs.begin() + (found - m_runs.data()));
}

void AttributedText::replaceSpans(const QString &key, std::vector<Span> spans)
{
    m_derived.store(nullptr);
    std::vector<Span> joined;
    joined.reserve(spans.size());
    for (Span &span : spans) {
        span.start = std::clamp<qsizetype>(span.start, 0, m_text.size());
        span.end = std::clamp<qsizetype>(span.end, span.start, m_text.size());
        if (span.start == span.end || (!joined.empty() && span.start < joined.back().end))
            continue;
        if (!joined.empty() && joined.back().end == span.start && joined.back().value == span.value)
            joined.back().end = span.end;
        else
            joined.push_back(std::move(span));
    }
    KeyRuns *found = findKey(key);
    if (joined.empty()) {
        if (found)
            m_runs.erase(m_runs.begin() + (found - m_runs.data()));
    } else if (found) {
        found->spans = std::make_shared<std::vector<Span>>(std::move(joined));
    } else {
        m_runs.push_back(KeyRuns{key, std::make_shared<std::vector<Span>>(std::move(joined))});
    }
}

void AttributedText::append(const AttributedText &other)
{
    m_derived.store(nullptr);
    const qsizetype shift = m_text.size();
    m_text += other.m_text;
    for (const KeyRuns &runs : other.m_runs) {
        KeyRuns *found = findKey(runs.key);
        if (!found && shift == 0) {
            m_runs.push_back(runs); // shared until one side changes it
            continue;
        }
        std::vector<Span> &spans = found ? own(*found) : ownRuns(runs.key);
        for (const Span &span : *runs.spans) {
            if (!spans.empty() && spans.back().end == span.start + shift && spans.back().value == span.value)
                spans.back().end = span.end + shift;
            else
                spans.push_back(Span{span.start + shift, span.end + shift, span.value});
        }
    }
}

void AttributedText::append(AttributedText &&other)
{
    m_derived.store(nullptr);
    const qsizetype shift = m_text.size();
    m_text += other.m_text;
    for (KeyRuns &runs : other.m_runs) {
        KeyRuns *found = findKey(runs.key);
        if (!found && shift == 0) {
            m_runs.push_back(std::move(runs));
            continue;
        }
        std::vector<Span> &spans = found ? own(*found) : ownRuns(runs.key);
        const bool sole = runs.spans.use_count() == 1;
        for (Span &span : *runs.spans) {
            if (!spans.empty() && spans.back().end == span.start + shift && spans.back().value == span.value)
                spans.back().end = span.end + shift;
            else if (sole)
                spans.push_back(Span{span.start + shift, span.end + shift, std::move(span.value)});
            else
                spans.push_back(Span{span.start + shift, span.end + shift, span.value});
        }
    }
    other = AttributedText();
}

void AttributedText::append(const QString &text, const Attributes &attributes)
{
    append(AttributedText(text, attributes));
}

void AttributedText::deleteCharacters(qsizetype start, qsizetype length)
{
    m_derived.store(nullptr);
    const qsizetype from = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(start + length, from, m_text.size());
    if (from == to)
        return;
    const qsizetype removed = to - from;
    m_text.remove(from, removed);
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        std::vector<Span> &spans = own(*it);
        clearRange(spans, from, to);
        for (Span &span : spans) {
            if (span.start >= to) {
                span.start -= removed;
                span.end -= removed;
            }
        }
        // Runs that met at the cut may now be adjacent with one value.
        auto at = std::find_if(spans.begin(), spans.end(), [&](const Span &s) { return s.start >= from; });
        if (at != spans.begin() && at != spans.end() && (at - 1)->end == at->start && (at - 1)->value == at->value) {
            (at - 1)->end = at->end;
            spans.erase(at);
        }
        if (spans.empty())
            it = m_runs.erase(it);
        else
            ++it;
    }
}

void AttributedText::replaceCharacters(qsizetype start, qsizetype length, const AttributedText &replacement)
{
    m_derived.store(nullptr);
    const qsizetype from = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(start + length, from, m_text.size());
    const qsizetype inserted = replacement.m_text.size();
    const qsizetype difference = inserted - (to - from);
    if (from == to && inserted == 0)
        return;
    m_text.replace(from, to - from, replacement.m_text);
    // In place, per key: the runs before from stay, those from to on move by the
    // difference, and the few around the change are rebuilt, joined with equal
    // neighbours exactly as cutting and appending the three pieces would join them.
    auto rebuild = [&](std::vector<Span> &spans, const std::vector<Span> *inserting) {
        auto first = std::lower_bound(spans.begin(), spans.end(), from,
                                      [](const Span &span, qsizetype offset) { return span.end <= offset; });
        if (first != spans.begin() && (first - 1)->end == from)
            --first; // may join what comes in
        auto last = first;
        while (last != spans.end() && last->start <= to)
            ++last;
        std::vector<Span> middle;
        auto add = [&](Span span) {
            if (span.start == span.end)
                return;
            if (!middle.empty() && middle.back().end == span.start && middle.back().value == span.value)
                middle.back().end = span.end;
            else
                middle.push_back(std::move(span));
        };
        for (auto it = first; it != last; ++it) {
            if (it->start < from)
                add(Span{it->start, std::min(it->end, from), it->value});
        }
        if (inserting) {
            for (const Span &span : *inserting)
                add(Span{span.start + from, span.end + from, span.value});
        }
        for (auto it = first; it != last; ++it) {
            if (it->end > to)
                add(Span{std::max(it->start, to) + difference, it->end + difference, it->value});
        }
        if (last != spans.end() && !middle.empty() && middle.back().end == last->start + difference
            && middle.back().value == last->value) {
            middle.back().end = last->end + difference;
            ++last;
        }
        for (auto it = last; it != spans.end(); ++it) {
            it->start += difference;
            it->end += difference;
        }
        const auto replaced = last - first;
        const auto count = std::ptrdiff_t(middle.size());
        auto out = first;
        for (std::ptrdiff_t i = 0; i < std::min(replaced, count); ++i)
            *out++ = std::move(middle[size_t(i)]);
        if (count < replaced)
            spans.erase(out, last);
        else if (count > replaced)
            spans.insert(out, std::make_move_iterator(middle.begin() + replaced), std::make_move_iterator(middle.end()));
    };
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        const KeyRuns *incoming = replacement.findKey(it->key);
        std::vector<Span> &spans = own(*it);
        rebuild(spans, incoming ? incoming->spans.get() : nullptr);
        if (spans.empty())
            it = m_runs.erase(it);
        else
            ++it;
    }
    for (const KeyRuns &runs : replacement.m_runs) {
        if (runs.spans->empty() || findKey(runs.key))
            continue;
        std::vector<Span> &spans = ownRuns(runs.key);
        for (const Span &span : *runs.spans)
            spans.push_back(Span{span.start + from, span.end + from, span.value});
    }
}

void AttributedText::squeeze()
{
    m_text.squeeze();
    for (KeyRuns &runs : m_runs) {
        if (runs.spans.use_count() == 1)
            runs.spans->shrink_to_fit();
    }
}

AttributedText AttributedText::substring(qsizetype start, qsizetype length) const
{
    const qsizetype from = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(start + length, from, m_text.size());
    AttributedText result;
    result.m_text = m_text.mid(from, to - from);
    if (from == to)
        return result;
    for (const KeyRuns &runs : m_runs) {
        std::vector<Span> spans;
        const std::vector<Span> &all = *runs.spans;
        auto at = std::upper_bound(all.begin(), all.end(), from, [](qsizetype offset, const Span &span) {
            return offset < span.end;
        });
        for (; at != all.end() && at->start < to; ++at)
            spans.push_back(Span{std::max(at->start, from) - from, std::min(at->end, to) - from, at->value});
        if (!spans.empty())
            result.m_runs.push_back(KeyRuns{runs.key, std::make_shared<std::vector<Span>>(std::move(spans))});
    }
    return result;
}

AttributedText::Attributes AttributedText::attributesAt(qsizetype index) const
{
    Attributes result;
    for (const QString &key : keys()) {
        if (const AttributeValue *value = attribute(key, index))
            result.append({key, *value});
    }
    return result;
}

const AttributeValue *AttributedText::attribute(const QString &key, qsizetype index, Span *effective) const
{
    const KeyRuns *found = findKey(key);
    if (!found || index < 0 || index >= m_text.size())
        return nullptr;
    const std::vector<Span> &spans = *found->spans;
    auto it = std::upper_bound(spans.begin(), spans.end(), index,
                               [](qsizetype offset, const Span &span) { return offset < span.end; });
    if (it == spans.end() || it->start > index)
        return nullptr;
    if (effective)
        *effective = *it;
    return &it->value;
}

const std::vector<AttributedText::Span> &AttributedText::spans(const QString &key) const
{
    static const std::vector<Span> none;
    const KeyRuns *found = findKey(key);
    return found ? *found->spans : none;
}

QStringList AttributedText::keys() const
{
    QStringList result;
    result.reserve(qsizetype(m_runs.size()));
    for (const KeyRuns &runs : m_runs)
        result.append(runs.key);
    result.sort();
    return result;
}

void AttributedText::enumerate(const QString &key, qsizetype start, qsizetype length,
                               const std::function<void(const AttributeValue *, qsizetype, qsizetype)> &visit) const
{
    const qsizetype from = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(start + length, from, m_text.size());
    const std::vector<Span> &all = spans(key);
    auto it = std::lower_bound(all.begin(), all.end(), from,
                               [](const Span &span, qsizetype offset) { return span.end <= offset; });
    qsizetype position = from;
    while (position < to) {
        if (it == all.end() || it->start >= to) {
            visit(nullptr, position, to - position);
            return;
        }
        if (it->start > position) {
            visit(nullptr, position, it->start - position);
            position = it->start;
        }
        const qsizetype end = std::min(it->end, to);
        visit(&it->value, position, end - position);
        position = end;
        ++it;
    }
}

std::pair<qsizetype, qsizetype> AttributedText::paragraphRange(qsizetype index) const
{
    const auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2029); };
    qsizetype start = std::clamp<qsizetype>(index, 0, m_text.size());
    while (start > 0 && !isBreak(m_text[start - 1]))
        --start;
    qsizetype end = std::clamp<qsizetype>(index, 0, m_text.size());
    while (end < m_text.size() && !isBreak(m_text[end]))
        ++end;
    if (end < m_text.size()) {
        if (m_text[end] == u'\r' && end + 1 < m_text.size() && m_text[end + 1] == u'\n')
            ++end;
        ++end;
    }
    return {start, end};
}

bool operator==(const AttributedText &a, const AttributedText &b)
{
    if (a.m_text != b.m_text || a.keys() != b.keys())
        return false;
    for (const AttributedText::KeyRuns &runs : a.m_runs) {
        const auto &mine = *runs.spans;
        const auto &other = b.spans(runs.key);
        if (&mine == &other)
            continue;
        if (other.size() != mine.size())
            return false;
        for (size_t i = 0; i < other.size(); ++i) {
            const auto &x = mine[i];
            if (x.start != other[i].start || x.end != other[i].end || !(x.value == other[i].value))
                return false;
        }
    }
    return true;
}

} // namespace Tarvel
