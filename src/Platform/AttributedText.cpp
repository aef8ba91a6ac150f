#include "Platform/AttributedText.h"

#include "Platform/ShorterSideReplace.h"
#include "Platform/StringSlices.h"
#include "Platform/TrailingAllocator.h"
#include "Platform/UnicodeText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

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

// Moves runs [first, last) of a table by difference. An offset fills the low 48 bits
// of each word of a run and stays within 0 … 2^47, so adding to the whole words moves
// both ends without carrying into the value bits: a plain loop over words that the
// compiler vectorises.
template<class Run>
void shiftRuns(Run *first, Run *last, qsizetype difference)
{
    const quint64 by = quint64(difference);
    Q_ASSERT_X(first == last || (Run::fits((last - 1)->end() + difference) && Run::fits(first->start() + difference)),
               "shiftRuns", "offset beyond 47 bits");
    for (Run *run = first; run != last; ++run) {
        run->startWord += by;
        run->endWord += by;
    }
}

// Room for more elements, growing as push_back would, so that many appends of small
// texts stay linear.
template<class Vector>
void reserveFor(Vector &vector, size_t more)
{
    const size_t needed = vector.size() + more;
    if (needed > vector.capacity())
        vector.reserve(std::max(needed, 2 * vector.capacity()));
}

// Room for one more element, for a writer: a text written front to back gives most
// of its keys many runs and values, so a table starts with room for several rather
// than growing through each small size (squeezing gives back what a kept text spares).
template<class Vector>
void roomForOne(Vector &vector, size_t first)
{
    if (vector.size() == vector.capacity())
        vector.reserve(std::max(first, 2 * vector.capacity()));
}

// A writer's first room for a table's runs and for its slots: a built text starts
// both for each of its keys, and most keys of a short page hold no more. A written
// table has its first slots in its own allocation (see RunTable::withRoom).
constexpr size_t firstRuns = 32;
constexpr size_t firstSlots = 6;
// The runs a written table holds in its own allocation: fewer than firstRuns, so that
// the table with its room stays small enough for the allocator's cache of freed blocks.
constexpr size_t runsInRoom = 24;

} // namespace

namespace {

// The switches below go by the alternatives' places.
static_assert(std::variant_size_v<AttributeValue> == 8
              && std::is_same_v<std::variant_alternative_t<0, AttributeValue>, bool>
              && std::is_same_v<std::variant_alternative_t<1, AttributeValue>, qint64>
              && std::is_same_v<std::variant_alternative_t<2, AttributeValue>, double>
              && std::is_same_v<std::variant_alternative_t<3, AttributeValue>, QString>
              && std::is_same_v<std::variant_alternative_t<4, AttributeValue>, SharedFont>
              && std::is_same_v<std::variant_alternative_t<5, AttributeValue>, SharedColor>
              && std::is_same_v<std::variant_alternative_t<6, AttributeValue>, SharedParagraphStyle>
              && std::is_same_v<std::variant_alternative_t<7, AttributeValue>, std::shared_ptr<AttributeObject>>);

size_t mixed(size_t hash, quint64 bits)
{
    hash = (hash ^ bits) * 0x9e3779b97f4a7c15ull;
    return hash ^ (hash >> 29);
}

// Equal doubles give equal bits, the two zeros included.
quint64 bitsOf(double value)
{
    return value == 0 ? 0 : std::bit_cast<quint64>(value);
}

// The characters of a string that its hash takes: its last few, which tell apart
// the numbered values of a page ("tarvel-link:12"), with its length.
size_t stringHash(const QString &text, size_t seed)
{
    const QChar *characters = text.constData();
    const qsizetype size = text.size();
    size_t hash = mixed(seed, quint64(size));
    for (qsizetype i = std::max<qsizetype>(0, size - 8); i < size; ++i)
        hash = hash * 31 + characters[i].unicode();
    return hash;
}

// Consistent with sameValue: it hashes only what that compares, and not all of it.
// The hash picks a hint; equality decides.
size_t valueHash(const AttributeValue &value)
{
    const size_t kind = value.index();
    switch (kind) {
    case 0: return mixed(kind, quint64(*std::get_if<bool>(&value)));
    case 1: return mixed(kind, quint64(*std::get_if<qint64>(&value)));
    case 2: return mixed(kind, bitsOf(*std::get_if<double>(&value)));
    case 3: return stringHash(*std::get_if<QString>(&value), kind);
    case 4: {
        const FontDescriptor &font = std::get_if<SharedFont>(&value)->get();
        size_t hash = mixed(kind, quint64(font.family.size()) << 32 | font.traits);
        hash = mixed(hash, bitsOf(font.pointSize));
        return mixed(hash, bitsOf(font.weight));
    }
    case 5: {
        const Color &color = std::get_if<SharedColor>(&value)->get();
        size_t hash = mixed(kind, bitsOf(color.red));
        hash = mixed(hash, bitsOf(color.green));
        hash = mixed(hash, bitsOf(color.blue));
        return mixed(hash, bitsOf(color.alpha));
    }
    case 6: {
        const ParagraphStyle &style = std::get_if<SharedParagraphStyle>(&value)->get();
        size_t hash = mixed(kind, bitsOf(style.headIndent));
        hash = mixed(hash, bitsOf(style.firstLineHeadIndent));
        hash = mixed(hash, bitsOf(style.spacingBefore));
        hash = mixed(hash, bitsOf(style.spacingAfter));
        return mixed(hash, quint64(style.alignment));
    }
    case 7: return mixed(kind, quintptr(std::get_if<std::shared_ptr<AttributeObject>>(&value)->get()));
    }
    return kind;
}

} // namespace

namespace {

// Equality of values as the variant's, without its visit: the table compares values
// many times a build.
Q_ALWAYS_INLINE bool sameValue(const AttributeValue &a, const AttributeValue &b)
{
    if (a.index() != b.index())
        return false;
    switch (a.index()) {
    case 0: return *std::get_if<bool>(&a) == *std::get_if<bool>(&b);
    case 1: return *std::get_if<qint64>(&a) == *std::get_if<qint64>(&b);
    case 2: return *std::get_if<double>(&a) == *std::get_if<double>(&b);
    case 3: return *std::get_if<QString>(&a) == *std::get_if<QString>(&b);
    case 4: {
        const FontDescriptor &x = std::get_if<SharedFont>(&a)->get();
        const FontDescriptor &y = std::get_if<SharedFont>(&b)->get();
        if (&x == &y)
            return true;
        // Fonts of one page share their family's characters.
        return x.pointSize == y.pointSize && x.weight == y.weight && x.traits == y.traits
            && ((x.family.constData() == y.family.constData() && x.family.size() == y.family.size())
                || x.family == y.family);
    }
    case 5: return *std::get_if<SharedColor>(&a) == *std::get_if<SharedColor>(&b);
    case 6: return *std::get_if<SharedParagraphStyle>(&a) == *std::get_if<SharedParagraphStyle>(&b);
    case 7:
        return std::get_if<std::shared_ptr<AttributeObject>>(&a)->get()
            == std::get_if<std::shared_ptr<AttributeObject>>(&b)->get();
    }
    return a == b;
}

// [start, end) held within a text of size characters.
std::pair<qsizetype, qsizetype> clampedRange(qsizetype start, qsizetype end, qsizetype size)
{
    const qsizetype from = std::clamp<qsizetype>(start, 0, size);
    return {from, std::clamp<qsizetype>(end, from, size)};
}

} // namespace

std::shared_ptr<AttributedText::RunTable> AttributedText::RunTable::withRoom()
{
    static_assert(alignof(Slot) >= alignof(Run) && sizeof(Slot) % alignof(Run) == 0);
    std::byte *room = nullptr;
    // The allocator sets room before the table is made in the block.
    auto table = std::allocate_shared<RunTable>(
        TrailingAllocator<RunTable>(firstSlots * sizeof(Slot) + runsInRoom * sizeof(Run), &room));
    table->slots.useRoom(reinterpret_cast<Slot *>(room), firstSlots);
    table->runs.useRoom(reinterpret_cast<Run *>(room + firstSlots * sizeof(Slot)), runsInRoom);
    return table;
}

quint32 AttributedText::RunTable::intern(const AttributeValue &value)
{
    const size_t hash = valueHash(value);
    quint32 &hint = recent[(hash ^ (hash >> 7)) % recent.size()];
    if (hint && slots[hint - 1].uses && sameValue(slots[hint - 1].value, value)) {
        ++slots[hint - 1].uses;
        return hint - 1;
    }
    // A table of few values (a page's fonts, styles and inline kinds, taking turns
    // where their hashes meet) is searched: one value stays one slot, as in a map.
    if (slots.size() <= 32 && mayHold(hash)) {
        for (quint32 i = 0; i < slots.size(); ++i) {
            if (slots[i].uses && sameValue(slots[i].value, value)) {
                ++slots[i].uses;
                if (!hint || !slots[hint - 1].uses)
                    hint = i + 1;
                return i;
            }
        }
    }
    quint32 index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
        slots[index].value = value;
        slots[index].uses = 1;
    } else {
        index = quint32(slots.size());
        slots.emplace_back(value, 1u);
    }
    hint = index + 1;
    noteHeld(hash);
    return index;
}

quint32 AttributedText::RunTable::internNew(AttributeValue &&value)
{
    // Values given as new are mostly objects, each asked for by its run alone: not
    // worth a hash, their table is searched as before.
    heldHashes = ~quint64(0);
    if (!freeSlots.empty()) {
        const quint32 index = freeSlots.back();
        freeSlots.pop_back();
        slots[index].value = std::move(value);
        slots[index].uses = 1;
        return index;
    }
    slots.emplace_back(std::move(value), 1u);
    return quint32(slots.size() - 1);
}

void AttributedText::RunTable::release(quint32 index)
{
    if (--slots[index].uses != 0)
        return;
    slots[index].value = false; // lets go of what the value holds
    freeSlots.push_back(index);
}

quint32 AttributedText::RunTable::adopt(const RunTable &other, quint32 index)
{
    if (m_adoptedTable == &other && m_adoptedFrom == index && m_adoptedAs < slots.size() && slots[m_adoptedAs].uses
        && slots[m_adoptedAs].value == other.value(index)) {
        ++slots[m_adoptedAs].uses;
        return m_adoptedAs;
    }
    m_adoptedTable = &other;
    m_adoptedFrom = index;
    m_adoptedAs = intern(other.value(index));
    return m_adoptedAs;
}

void AttributedText::RunTable::settleBefore(size_t index)
{
    const size_t settled = settledCount();
    if (index <= settled)
        return;
    shiftRuns(runs.data() + settled, runs.data() + index, shiftBy);
    shiftedTail = runs.size() - index;
    if (shiftedTail == 0)
        shiftBy = 0;
}

void AttributedText::RunTable::shiftFrom(size_t index, qsizetype by)
{
    if (by == 0)
        return;
    const size_t settled = settledCount();
    if (shiftBy == 0) {
        shiftedTail = runs.size() - index;
    } else if (index > settled) {
        settleBefore(index);
    } else {
        // The runs [index, settled) join the tail: kept by the shift from now on.
        shiftRuns(runs.data() + index, runs.data() + settled, -shiftBy);
        shiftedTail = runs.size() - index;
    }
    shiftBy += by;
    if (shiftedTail == 0 || shiftBy == 0) {
        // Kept in place, all of them.
        shiftedTail = 0;
        shiftBy = 0;
    }
}

namespace {

// The first run of table whose edge (its start or its end) lies after offset. Each part
// is sorted by what it keeps: the settled runs by their place, the tail by its place less
// the shift.
template <typename Table, typename Edge>
size_t firstAfter(const Table &table, qsizetype offset, Edge edge)
{
    const auto *first = table.runs.data();
    const auto *middle = first + table.settledCount();
    const auto after = [edge](qsizetype value, const auto &run) { return value < edge(run); };
    if (middle != first && edge(*(middle - 1)) > offset)
        return size_t(std::upper_bound(first, middle, offset, after) - first);
    return size_t(std::upper_bound(middle, first + table.runs.size(), offset - table.shiftBy, after) - first);
}

} // namespace

size_t AttributedText::RunTable::firstStartingAfter(qsizetype offset) const
{
    return firstAfter(*this, offset, [](const Run &run) { return run.start(); });
}

size_t AttributedText::RunTable::firstEndingAfter(qsizetype offset) const
{
    return firstAfter(*this, offset, [](const Run &run) { return run.end(); });
}

void AttributedText::RunTable::clearRange(qsizetype start, qsizetype end)
{
    if (start >= end)
        return; // an empty range would split the run around it
    settleThrough(end);
    auto it = runs.begin() + firstEndingAfter(start);
    while (it != settledEnd() && it->start() < end) {
        if (it->start() < start && it->end() > end) {
            Run tail(end, it->end(), it->value());
            retain(it->value());
            it->setEnd(start);
            runs.insert(it + 1, tail);
            return;
        }
        if (it->start() < start) {
            it->setEnd(start);
            ++it;
        } else if (it->end() > end) {
            it->setStart(end);
            return;
        } else {
            release(it->value());
            it = runs.erase(it);
        }
    }
}

void AttributedText::RunTable::insert(Run run)
{
    static_assert(sizeof(Run) == 16);
    settleThrough(run.end());
    auto it = std::lower_bound(runs.begin(), settledEnd(), run.start(),
                               [](const Run &existing, qsizetype offset) { return existing.start() < offset; });
    it = runs.insert(it, run);
    if (it + 1 != settledEnd() && (it + 1)->start() == it->end() && same((it + 1)->value(), it->value())) {
        it->setEnd((it + 1)->end());
        release((it + 1)->value());
        runs.erase(it + 1);
    }
    if (it != runs.begin() && (it - 1)->end() == it->start() && same((it - 1)->value(), it->value())) {
        (it - 1)->setEnd(it->end());
        release(it->value());
        runs.erase(it);
    }
}

const AttributedText::KeyRuns *AttributedText::findKey(const QString &key) const
{
    // Keys are mostly the same few constants: their data told apart first spares
    // comparing the characters of most other keys. No two keys are equal, so the
    // first that matches either way is the one.
    for (const KeyRuns &runs : m_runs) {
        if (runs.key.size() == key.size()
            && (runs.key.constData() == key.constData() || QStringView(runs.key) == QStringView(key)))
            return &runs;
    }
    return nullptr;
}

AttributedText::KeyRuns *AttributedText::findKey(const QString &key)
{
    return const_cast<KeyRuns *>(std::as_const(*this).findKey(key));
}

AttributedText::RunTable &AttributedText::own(KeyRuns &runs)
{
    if (runs.table.use_count() > 1)
        runs.table = std::make_shared<RunTable>(*runs.table);
    return *runs.table;
}

AttributedText::RunTable &AttributedText::ownRuns(const QString &key)
{
    if (KeyRuns *found = findKey(key))
        return own(*found);
    m_runs.push_back(KeyRuns{key, std::make_shared<RunTable>()});
    return *m_runs.back().table;
}

AttributedText::AttributedText(QString text, const Attributes &attributes) : m_text(std::move(text))
{
    setAttributes(attributes, 0, m_text.size());
}

void AttributedText::setAttribute(const QString &key, const AttributeValue &value, qsizetype start,
                                  qsizetype length)
{
    m_derived.store(nullptr);
    const qsizetype from = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(start + length, from, m_text.size());
    if (from == to)
        return;
    RunTable &table = ownRuns(key);
    RunTable::Runs &runs = table.runs;
    const quint32 index = table.intern(value);
    table.settleThrough(to);
    // Replacing the value of exactly one run (restyling a paragraph) needs no shifts.
    auto exact = std::lower_bound(runs.begin(), table.settledEnd(), from,
                                  [](const Run &run, qsizetype offset) { return run.start() < offset; });
    if (exact != table.settledEnd() && exact->start() == from && exact->end() == to) {
        table.release(exact->value());
        exact->setValue(index);
        const bool joinsNext = exact + 1 != table.settledEnd() && (exact + 1)->start() == to
            && table.same((exact + 1)->value(), index);
        const bool joinsPrevious = exact != runs.begin() && (exact - 1)->end() == from
            && table.same((exact - 1)->value(), index);
        if (!joinsNext && !joinsPrevious)
            return;
        const Run run = *exact;
        runs.erase(exact);
        table.insert(run);
        return;
    }
    table.clearRange(from, to);
    table.insert(Run(from, to, index));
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
    RunTable &table = own(*found);
    table.clearRange(std::max<qsizetype>(start, 0), start + length);
    if (table.runs.empty())
        m_runs.erase(m_runs.begin() + (found - m_runs.data()));
}

void AttributedText::replaceSpans(const QString &key, std::vector<Span> spans)
{
    m_derived.store(nullptr);
    auto table = std::make_shared<RunTable>();
    RunTable::Runs &joined = table->runs;
    joined.reserve(spans.size());
    for (Span &span : spans) {
        span.start = std::clamp<qsizetype>(span.start, 0, m_text.size());
        span.end = std::clamp<qsizetype>(span.end, span.start, m_text.size());
        if (span.start == span.end || (!joined.empty() && span.start < joined.back().end()))
            continue;
        if (!joined.empty() && joined.back().end() == span.start
            && table->value(joined.back().value()) == span.value)
            joined.back().setEnd(span.end);
        else
            joined.emplace_back(span.start, span.end, table->intern(span.value));
    }
    // Kept as given: most such texts are kept, as the built text they restyle.
    if (joined.capacity() > joined.size() + joined.size() / 8)
        joined.shrink_to_fit();
    if (table->slots.capacity() > table->slots.size() + table->slots.size() / 8)
        table->slots.shrink_to_fit();
    KeyRuns *found = findKey(key);
    if (joined.empty()) {
        if (found)
            m_runs.erase(m_runs.begin() + (found - m_runs.data()));
    } else if (found) {
        found->table = std::move(table);
    } else {
        m_runs.push_back(KeyRuns{key, std::move(table)});
    }
}

void AttributedText::setSpans(const QString &key, const std::vector<Span> &spans)
{
    m_derived.store(nullptr);
    const qsizetype size = m_text.size();
    const auto set = std::find_if(spans.begin(), spans.end(), [&](const Span &span) {
        return std::clamp<qsizetype>(span.start, 0, size) < std::clamp<qsizetype>(span.end, 0, size);
    });
    if (set == spans.end())
        return;
    RunTable &table = ownRuns(key);
    table.settle();
    RunTable::Runs &runs = table.runs;
    if (runs.empty()) {
        // A key set here first (a built text's block keys): its runs are the spans,
        // each value taken once per run of equal neighbours, in tables sized once.
        const size_t count = size_t(spans.end() - set);
        runs.reserve(count);
        if (table.slots.empty())
            table.slots.reserve(count);
        qsizetype done = 0;
        for (auto span = set; span != spans.end(); ++span) {
            const qsizetype from = std::clamp<qsizetype>(span->start, 0, size);
            const qsizetype to = std::clamp<qsizetype>(span->end, from, size);
            if (from == to || from < done)
                continue;
            if (!runs.empty() && runs.back().end() == from && sameValue(table.value(runs.back().value()), span->value))
                runs.back().setEnd(to);
            else
                runs.emplace_back(from, to, table.intern(span->value));
            done = to;
        }
        return;
    }
    RunTable::Runs joined;
    joined.reserve(runs.size() + 2 * size_t(spans.end() - set));
    // Each piece holds a use of its value: the first piece of a run takes the run's,
    // a run without pieces gives its back. The runs are maximal, so a piece joins
    // its neighbour only where a span's piece meets it.
    bool afterSpan = false;
    const auto add = [&](qsizetype start, qsizetype end, quint32 value, bool mayJoin) {
        if (mayJoin && !joined.empty() && joined.back().end() == start && table.same(joined.back().value(), value)) {
            joined.back().setEnd(end);
            table.release(value);
            return;
        }
        joined.emplace_back(start, end, value);
    };
    size_t next = 0; // the first run not passed
    bool nextHasPiece = false;
    qsizetype done = 0; // the pieces reach here
    const auto pass = [&] {
        if (!nextHasPiece)
            table.release(runs[next].value());
        ++next;
        nextHasPiece = false;
    };
    // The pieces of the runs over [done, limit).
    const auto copyUpTo = [&](qsizetype limit) {
        while (next < runs.size() && runs[next].start() < limit) {
            const Run &run = runs[next];
            const qsizetype start = std::max(run.start(), done);
            const qsizetype end = std::min(run.end(), limit);
            if (start < end) {
                if (nextHasPiece)
                    table.retain(run.value());
                add(start, end, run.value(), afterSpan);
                afterSpan = false;
                nextHasPiece = true;
            }
            if (run.end() > limit)
                return; // the rest of it comes later
            pass();
        }
    };
    for (auto span = set; span != spans.end(); ++span) {
        const qsizetype from = std::clamp<qsizetype>(span->start, 0, size);
        const qsizetype to = std::clamp<qsizetype>(span->end, from, size);
        if (from == to || from < done)
            continue;
        copyUpTo(from);
        add(from, to, table.intern(span->value), true);
        afterSpan = true;
        done = to;
        while (next < runs.size() && runs[next].end() <= to)
            pass();
    }
    copyUpTo(size);
    runs = std::move(joined);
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
        RunTable &table = found ? own(*found) : ownRuns(runs.key);
        table.settle();
        const RunTable &incoming = *runs.table;
        for (size_t i = 0; i < incoming.runs.size(); ++i) {
            const quint32 value = incoming.runs[i].value();
            const qsizetype start = incoming.startAt(i) + shift;
            const qsizetype end = incoming.endAt(i) + shift;
            if (!table.runs.empty() && table.runs.back().end() == start
                && table.value(table.runs.back().value()) == incoming.value(value))
                table.runs.back().setEnd(end);
            else
                table.runs.emplace_back(start, end, table.adopt(incoming, value));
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
        RunTable &table = found ? own(*found) : ownRuns(runs.key);
        table.settle();
        RunTable &incoming = *runs.table;
        // A value the other text alone holds, in one run, moves over.
        const bool sole = runs.table.use_count() == 1;
        reserveFor(table.runs, incoming.runs.size());
        if (sole)
            reserveFor(table.slots, incoming.slots.size());
        for (size_t i = 0; i < incoming.runs.size(); ++i) {
            const Run &run = incoming.runs[i];
            // Where the run goes: its place in the other text, moved by this one's length.
            const qsizetype by = incoming.shiftOf(i) + shift;
            AttributeValue &value = incoming.slots[run.value()].value;
            // The other text's runs are maximal: only its first can join a run here.
            if (&run == incoming.runs.data() && !table.runs.empty() && table.runs.back().end() == run.start() + by
                && table.value(table.runs.back().value()) == value) {
                table.runs.back().setEnd(run.end() + by);
            } else if (sole && incoming.slots[run.value()].uses == 1 && table.freeSlots.empty()) {
                const size_t hash = valueHash(value);
                quint32 &hint = table.recent[(hash ^ (hash >> 7)) % table.recent.size()];
                quint32 index;
                if (hint && table.slots[hint - 1].uses && table.slots[hint - 1].value == value) {
                    index = hint - 1;
                    ++table.slots[index].uses;
                } else {
                    index = quint32(table.slots.size());
                    table.slots.emplace_back(std::move(value), 1u);
                    hint = index + 1;
                    table.noteHeld(hash);
                }
                table.runs.emplace_back(run.start() + by, run.end() + by, index);
            } else {
                table.runs.emplace_back(run.start() + by, run.end() + by, table.adopt(incoming, run.value()));
            }
        }
    }
    other = AttributedText();
}

void AttributedText::append(const QString &text, const Attributes &attributes)
{
    // As appending a text of its own, without making one.
    const qsizetype start = m_text.size();
    m_derived.store(nullptr);
    m_text += text;
    setAttributes(attributes, start, text.size());
}

void AttributedText::deleteCharacters(qsizetype start, qsizetype length)
{
    m_derived.store(nullptr);
    const qsizetype from = std::clamp<qsizetype>(start, 0, m_text.size());
    const qsizetype to = std::clamp<qsizetype>(start + length, from, m_text.size());
    if (from == to)
        return;
    if (to != m_text.size()) {
        // Runs that meet at the cut join, those after it move back.
        replaceCharacters(from, to - from, AttributedText());
        return;
    }
    m_text.remove(from, to - from);
    // A cut of the end (a built text's last line break) reaches its last runs alone,
    // and nothing after it moves or meets them.
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        RunTable &table = own(*it);
        RunTable::Runs &runs = table.runs;
        while (!runs.empty() && table.startAt(runs.size() - 1) >= from) {
            table.release(runs.back().value());
            table.popBack();
        }
        if (!runs.empty() && table.endAt(runs.size() - 1) > from)
            runs.back().setEnd(from - table.shiftOf(runs.size() - 1));
        if (runs.empty())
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
    replaceMovingShorterSide(m_text, from, to, replacement.m_text);
    // In place, per key: the runs before from stay, those from to on move by the
    // difference, and the few around the change are rebuilt, joined with equal
    // neighbours exactly as cutting and appending the three pieces would join them.
    std::vector<Run> middle; // the rebuilt runs of one key, kept for the next key
    auto rebuild = [&](RunTable &table, const RunTable *inserting) {
        RunTable::Runs &runs = table.runs;
        size_t firstIndex = table.firstEndingAfter(from);
        if (firstIndex > 0 && table.endAt(firstIndex - 1) == from)
            --firstIndex; // may join what comes in
        const size_t lastIndex = table.firstStartingAfter(to);
        // The runs through the first one after the change, which may join it, are read
        // in place.
        table.settleBefore(std::min(lastIndex + 1, runs.size()));
        auto first = runs.begin() + firstIndex;
        auto last = runs.begin() + lastIndex;
        // Each piece holds a use of its value; the replaced runs give theirs back last.
        middle.clear();
        auto add = [&](qsizetype start, qsizetype end, quint32 value, bool held) {
            if (start == end) {
                if (held)
                    table.release(value);
                return;
            }
            if (!middle.empty() && middle.back().end() == start && table.same(middle.back().value(), value)) {
                middle.back().setEnd(end);
                if (held)
                    table.release(value);
                return;
            }
            if (!held)
                table.retain(value);
            middle.emplace_back(start, end, value);
        };
        for (auto it = first; it != last; ++it) {
            if (it->start() < from)
                add(it->start(), std::min(it->end(), from), it->value(), false);
        }
        if (inserting) {
            for (size_t i = 0; i < inserting->runs.size(); ++i)
                add(inserting->startAt(i) + from, inserting->endAt(i) + from,
                    table.adopt(*inserting, inserting->runs[i].value()), true);
        }
        for (auto it = first; it != last; ++it) {
            if (it->end() > to)
                add(std::max(it->start(), to) + difference, it->end() + difference, it->value(), false);
        }
        if (last != runs.end() && !middle.empty() && middle.back().end() == last->start() + difference
            && table.same(middle.back().value(), last->value())) {
            middle.back().setEnd(last->end() + difference);
            ++last;
        }
        for (auto it = first; it != last; ++it)
            table.release(it->value());
        const auto replaced = last - first;
        const auto count = std::ptrdiff_t(middle.size());
        const size_t after = size_t(last - runs.begin()) + size_t(count) - size_t(replaced);
        auto out = first;
        for (std::ptrdiff_t i = 0; i < std::min(replaced, count); ++i)
            *out++ = middle[size_t(i)];
        if (count < replaced)
            runs.erase(out, last);
        else if (count > replaced)
            runs.insert(out, middle.begin() + replaced, middle.end());
        // The runs after the change move by the difference: a pending shift from there.
        table.shiftFrom(after, difference);
    };
    for (auto it = m_runs.begin(); it != m_runs.end();) {
        const KeyRuns *incoming = replacement.findKey(it->key);
        RunTable &table = own(*it);
        rebuild(table, incoming ? incoming->table.get() : nullptr);
        if (table.runs.empty())
            it = m_runs.erase(it);
        else
            ++it;
    }
    for (const KeyRuns &runs : replacement.m_runs) {
        if (runs.table->runs.empty() || findKey(runs.key))
            continue;
        RunTable &table = ownRuns(runs.key);
        const RunTable &incoming = *runs.table;
        for (size_t i = 0; i < incoming.runs.size(); ++i)
            table.runs.emplace_back(incoming.startAt(i) + from, incoming.endAt(i) + from,
                                    table.adopt(incoming, incoming.runs[i].value()));
    }
}

namespace {

// Spare room below this is kept: moving a small table to give it back costs more
// than the room it frees.
constexpr std::size_t squeezeSlackBytes = 1024;

template<typename List>
void shrinkIfWorthIt(List &list)
{
    if ((list.capacity() - list.size()) * sizeof(typename List::value_type) >= squeezeSlackBytes)
        list.shrink_to_fit();
}

} // namespace

void AttributedText::squeeze()
{
    if (std::size_t(m_text.capacity() - m_text.size()) * sizeof(QChar) >= squeezeSlackBytes)
        m_text.squeeze();
    for (KeyRuns &runs : m_runs) {
        if (runs.table.use_count() == 1) {
            RunTable &table = *runs.table;
            shrinkIfWorthIt(table.runs);
            shrinkIfWorthIt(table.slots);
            shrinkIfWorthIt(table.freeSlots);
        }
    }
}

void AttributedText::changeValues(const QString &key, qsizetype from, const ValueChange &change)
{
    KeyRuns *found = findKey(key);
    if (!found)
        return;
    const size_t start = found->table->firstEndingAfter(from);
    if (start == found->table->runs.size())
        return;
    m_derived.store(nullptr);
    RunTable &table = own(*found);
    table.settle();
    RunTable::Runs &runs = table.runs;
    auto first = runs.begin() + start;
    if (first->start() < from) {
        // A run across from: its part from there on is a run of its own.
        Run tail(from, first->end(), first->value());
        table.retain(first->value());
        first->setEnd(from);
        first = runs.insert(first + 1, tail);
    }
    constexpr quint32 none = ~quint32(0);
    const size_t slotCount = table.slots.size();
    std::vector<quint32> usesFrom(slotCount, 0);
    for (auto it = first; it != runs.end(); ++it)
        ++usesFrom[it->value()];
    std::vector<quint32> mapped(slotCount, none);
    for (auto it = first; it != runs.end(); ++it) {
        const quint32 index = it->value();
        if (mapped[index] == none) {
            std::optional<AttributeValue> changed = change(table.slots[index].value, it->start());
            if (!changed) {
                mapped[index] = index;
            } else if (usesFrom[index] == table.slots[index].uses) {
                table.slots[index].value = std::move(*changed);
                mapped[index] = index;
            } else {
                // Runs before from keep the value: the later ones take a slot of their own.
                quint32 own;
                if (!table.freeSlots.empty()) {
                    own = table.freeSlots.back();
                    table.freeSlots.pop_back();
                    table.slots[own] = RunTable::Slot{std::move(*changed), usesFrom[index]};
                } else {
                    own = quint32(table.slots.size());
                    table.slots.emplace_back(std::move(*changed), usesFrom[index]);
                }
                table.slots[index].uses -= usesFrom[index];
                mapped[index] = own;
            }
        }
        it->setValue(mapped[index]);
    }
    // Lookups by hash may remember slots whose values changed, and the changed
    // values are of any hash.
    table.recent.fill(0);
    table.heldHashes = ~quint64(0);
    // Neighbours may have met on one value: keep the runs maximal.
    auto out = first == runs.begin() ? first : first - 1;
    for (auto it = out + 1; it != runs.end(); ++it) {
        if (out->end() == it->start() && table.same(out->value(), it->value())) {
            out->setEnd(it->end());
            table.release(it->value());
        } else {
            *++out = *it;
        }
    }
    runs.erase(out + 1, runs.end());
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
        const RunTable &all = *runs.table;
        size_t at = all.firstEndingAfter(from);
        if (at == all.runs.size() || all.startAt(at) >= to)
            continue;
        auto table = std::make_shared<RunTable>();
        const size_t last = all.firstStartingAfter(to - 1);
        const size_t count = last - at;
        table->runs.reserve(count);
        if (count >= 32 && all.slots.size() <= 8 * count) {
            // Many runs: each slot the cut holds is taken over once, by its index,
            // with no search for an equal value.
            constexpr quint32 none = ~quint32(0);
            std::vector<quint32> taken(all.slots.size(), none);
            table->slots.reserve(std::min(count, all.slots.size()));
            table->heldHashes = all.heldHashes; // its values are some of all's
            for (; at != last; ++at) {
                quint32 &index = taken[all.runs[at].value()];
                if (index == none) {
                    index = quint32(table->slots.size());
                    table->slots.emplace_back(all.value(all.runs[at].value()), 0u);
                }
                ++table->slots[index].uses;
                table->runs.emplace_back(std::max(all.startAt(at), from) - from, std::min(all.endAt(at), to) - from,
                                         index);
            }
        } else {
            for (; at != last; ++at)
                table->runs.emplace_back(std::max(all.startAt(at), from) - from, std::min(all.endAt(at), to) - from,
                                         table->adopt(all, all.runs[at].value()));
        }
        result.m_runs.push_back(KeyRuns{runs.key, std::move(table)});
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
    const RunTable &table = *found->table;
    const size_t at = table.firstEndingAfter(index);
    if (at == table.runs.size() || table.startAt(at) > index)
        return nullptr;
    const AttributeValue &value = table.value(table.runs[at].value());
    if (effective)
        *effective = Span{table.startAt(at), table.endAt(at), value};
    return &value;
}

AttributedText::SpanList AttributedText::spans(const QString &key) const
{
    const KeyRuns *found = findKey(key);
    return SpanList(found ? found->table.get() : nullptr);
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
    const KeyRuns *found = findKey(key);
    static const RunTable none;
    const RunTable &table = found ? *found->table : none;
    size_t at = table.firstEndingAfter(from);
    qsizetype position = from;
    while (position < to) {
        if (at == table.runs.size() || table.startAt(at) >= to) {
            visit(nullptr, position, to - position);
            return;
        }
        if (table.startAt(at) > position) {
            visit(nullptr, position, table.startAt(at) - position);
            position = table.startAt(at);
        }
        const qsizetype end = std::min(table.endAt(at), to);
        visit(&table.value(table.runs[at].value()), position, end - position);
        position = end;
        ++at;
    }
}

std::pair<qsizetype, qsizetype> AttributedText::paragraphRange(qsizetype index) const
{
    const auto isBreak = UnicodeText::isParagraphSeparator;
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
        const AttributedText::RunTable &mine = *runs.table;
        const AttributedText::KeyRuns *theirs = b.findKey(runs.key);
        if (theirs->table.get() == &mine)
            continue;
        const AttributedText::RunTable &other = *theirs->table;
        if (other.runs.size() != mine.runs.size())
            return false;
        for (size_t i = 0; i < other.runs.size(); ++i) {
            const auto &x = mine.runs[i];
            const auto &y = other.runs[i];
            if (mine.startAt(i) != other.startAt(i) || mine.endAt(i) != other.endAt(i)
                || !(mine.value(x.value()) == other.value(y.value())))
                return false;
        }
    }
    return true;
}

AttributedText::Writer::Writer(AttributedText &text) : m_text(text)
{
    m_text.m_derived.store(nullptr);
}

void AttributedText::Writer::append(const QString &characters)
{
    // Into the room the text has, without the general append's checks for each of
    // the many short pieces a build writes.
    StringSlices::append(m_text.m_text, characters);
}

AttributedText::RunTable &AttributedText::Writer::findRuns(const QString &key)
{
    KeyRuns *found = m_text.findKey(key);
    if (!found)
        found = &m_text.m_runs.emplace_back(KeyRuns{key, RunTable::withRoom()});
    RunTable &table = own(*found);
    table.settle(); // a writer adds onto the end of runs kept in place
    m_keyPlaces[(quintptr(key.constData()) >> 4) % m_keyPlaces.size()] = {key.constData(),
                                                                           quint32(found - m_text.m_runs.data())};
    return table;
}

inline AttributedText::RunTable &AttributedText::Writer::runsOf(const QString &key)
{
    const auto &place = m_keyPlaces[(quintptr(key.constData()) >> 4) % m_keyPlaces.size()];
    std::vector<KeyRuns> &keys = m_text.m_runs;
    if (place.first == key.constData() && place.second < keys.size()) {
        KeyRuns &runs = keys[place.second];
        if (runs.key.constData() == key.constData() && runs.key.size() == key.size() && runs.table.use_count() == 1
            && runs.table->shiftedTail == 0)
            return *runs.table;
    }
    return findRuns(key);
}

void AttributedText::Writer::set(const QString &key, const AttributeValue &value, qsizetype start, qsizetype end)
{
    const auto [from, to] = clampedRange(start, end, m_text.m_text.size());
    if (from == to)
        return;
    RunTable &table = runsOf(key);
    RunTable::Runs &runs = table.runs;
    roomForOne(runs, firstRuns);
    if (runs.empty()) {
        roomForOne(table.slots, firstSlots);
        runs.emplace_back(from, to, table.intern(value));
        return;
    }
    const Run &last = runs.back();
    if (last.end() > from) {
        m_text.setAttribute(key, value, from, to - from);
        return;
    }
    // The equal value of the run it touches is taken without interning, and so is
    // that of the run before (values that take turns, as regular and bold text).
    const quint32 lastValue = last.value();
    if (sameValue(table.value(lastValue), value)) {
        if (last.end() == from) {
            runs.back().setEnd(to);
            return;
        }
        table.retain(lastValue);
        runs.emplace_back(from, to, lastValue);
        return;
    }
    if (runs.size() >= 2) {
        const quint32 before = runs[runs.size() - 2].value();
        if (sameValue(table.value(before), value)) {
            table.retain(before);
            runs.emplace_back(from, to, before);
            return;
        }
    }
    roomForOne(table.slots, firstSlots);
    runs.emplace_back(from, to, table.intern(value));
}

void AttributedText::Writer::setNew(const QString &key, AttributeValue &&value, qsizetype start, qsizetype end)
{
    const auto [from, to] = clampedRange(start, end, m_text.m_text.size());
    if (from == to)
        return;
    RunTable &table = runsOf(key);
    RunTable::Runs &runs = table.runs;
    if (!runs.empty() && runs.back().end() > from) {
        m_text.setAttribute(key, value, from, to - from);
        return;
    }
    roomForOne(runs, firstRuns);
    roomForOne(table.slots, firstSlots);
    runs.emplace_back(from, to, table.internNew(std::move(value)));
}

quint32 AttributedText::Writer::slotOf(RunTable &table, const AttributeValue &value)
{
    const qint64 *number = std::get_if<qint64>(&value);
    if (!number || *number < 0 || *number >= numberSlotLimit)
        return table.intern(value);
    const size_t place = size_t(*number);
    if (place < m_numberSlots.size()) {
        const quint32 hint = m_numberSlots[place];
        if (hint && hint - 1 < table.slots.size() && table.slots[hint - 1].uses) {
            const qint64 *held = std::get_if<qint64>(&table.slots[hint - 1].value);
            if (held && *held == *number) {
                table.retain(hint - 1);
                return hint - 1;
            }
        }
    } else {
        m_numberSlots.resize(place + 1, 0);
    }
    const quint32 slot = table.intern(value);
    m_numberSlots[place] = slot + 1;
    return slot;
}

void AttributedText::Writer::setEach(const QString &key, std::span<const AttributeValue> values,
                                     std::span<const ValueRange> ranges)
{
    constexpr quint32 none = ~quint32(0);
    QVarLengthArray<quint32, 64> slots(qsizetype(values.size()), none); // of each value, once used
    EachSlots *remembered = nullptr;
    if (values.size() <= EachSlots::valueLimit) {
        for (EachSlots &each : m_eachSlots) {
            if (each.key == key.constData())
                remembered = &each;
        }
        if (!remembered) {
            remembered = &m_eachSlots[m_eachSlotsNext++ % m_eachSlots.size()];
            remembered->key = key.constData();
            remembered->values = nullptr;
        }
        if (remembered->values != values.data()) {
            remembered->values = values.data();
            remembered->slots.fill(none);
        }
    }
    RunTable *table = nullptr;
    // The end and slot of the table's last run, while table is set: kept here, not
    // read back from the run each time.
    qsizetype lastEnd = 0;
    quint32 lastSlot = none;
    for (const ValueRange &range : ranges) {
        const auto [from, to] = clampedRange(range.start, range.end, m_text.m_text.size());
        if (from == to)
            continue;
        if (!table) {
            table = &runsOf(key);
            lastEnd = table->runs.empty() ? 0 : table->runs.back().end();
            lastSlot = table->runs.empty() ? none : table->runs.back().value();
        }
        RunTable::Runs &runs = table->runs;
        const AttributeValue &value = values[size_t(range.value)];
        quint32 &slot = slots[range.value];
        if (lastSlot != none) {
            if (lastEnd > from) {
                // Other slots may be let go of there: each is looked for again.
                m_text.setAttribute(key, value, from, to - from);
                std::fill(slots.begin(), slots.end(), none);
                table = nullptr;
                continue;
            }
            if (lastEnd == from && (lastSlot == slot || sameValue(table->value(lastSlot), value))) {
                runs.back().setEnd(to);
                lastEnd = to;
                continue;
            }
        }
        if (slot != none) {
            table->retain(slot);
        } else {
            const quint32 known = remembered ? remembered->slots[size_t(range.value)] : none;
            if (known < table->slots.size() && table->slots[known].uses && sameValue(table->slots[known].value, value)) {
                table->retain(known);
                slot = known;
            } else {
                slot = slotOf(*table, value);
            }
            if (remembered)
                remembered->slots[size_t(range.value)] = slot;
        }
        runs.emplace_back(from, to, slot);
        lastEnd = to;
        lastSlot = slot;
    }
}

} // namespace Tarvel

namespace Tarvel {

qsizetype AttributedText::shareStorage(const AttributedText &other, const ValuesAlike &alike)
{
    if (m_text.constData() != other.m_text.constData() && m_text == other.m_text)
        m_text = other.m_text;
    qsizetype taken = 0;
    bool changed = false;
    std::vector<quint32> matched; // per slot of this text's table: the slot of other's it was found alike to
    for (KeyRuns &mine : m_runs) {
        const KeyRuns *theirs = other.findKey(mine.key);
        if (!theirs)
            continue;
        if (mine.table == theirs->table) {
            ++taken;
            continue;
        }
        const RunTable &a = *mine.table;
        const RunTable &b = *theirs->table;
        if (a.runs.size() != b.runs.size())
            continue;
        constexpr quint32 none = ~quint32(0);
        matched.assign(a.slots.size(), none);
        bool same = true;
        for (size_t i = 0; i < a.runs.size() && same; ++i) {
            const Run &x = a.runs[i];
            const Run &y = b.runs[i];
            if (a.startAt(i) != b.startAt(i) || a.endAt(i) != b.endAt(i)) {
                same = false;
                break;
            }
            if (matched[x.value()] == y.value())
                continue;
            const AttributeValue &u = a.value(x.value());
            const AttributeValue &v = b.value(y.value());
            same = u == v || (alike && alike(mine.key, u, v));
            matched[x.value()] = y.value();
        }
        if (!same)
            continue;
        mine.table = theirs->table;
        changed = true;
        ++taken;
    }
    // Alike values may be other objects than those an index was made over.
    if (changed)
        m_derived.store(nullptr);
    return taken;
}

} // namespace Tarvel
