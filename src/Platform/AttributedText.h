#pragma once

#include "Platform/RelocatingVector.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

namespace Tarvel {

// A font as a value: what a text measurer or view needs to make the real font.
// weight: -1 … 1 as the platform's font weights (regular 0, semibold 0.3, bold 0.4).
struct FontDescriptor
{
    static constexpr quint32 italicTrait = 1;
    static constexpr quint32 boldTrait = 2;

    QString family; // "system" or "monospaced"
    double pointSize = 0;
    double weight = 0;
    quint32 traits = 0;

    // Stable name of the face: family and traits, without the size.
    QString name() const;
    friend bool operator==(const FontDescriptor &, const FontDescriptor &) = default;
    // Its members move by their bytes (see RelocatesByBytes).
    static constexpr bool relocatesByBytes = RelocatesByBytes<QString>::value;
};

// Components 0 … 1.
struct Color
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const Color &, const Color &) = default;
};

// Lengths in points.
struct ParagraphStyle
{
    enum class Alignment { natural, left, center };
    enum class LineBreakMode { wordWrapping, charWrapping };

    double lineHeightMultiple = 0;
    double spacingBefore = 0;
    double spacingAfter = 0;
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    double tailIndent = 0; // negative: measured in from the trailing edge
    double lineSpacing = 0;
    Alignment alignment = Alignment::natural;
    LineBreakMode lineBreakMode = LineBreakMode::wordWrapping;
    std::optional<QList<double>> tabStops; // left-aligned; absent: the platform's default stops

    friend bool operator==(const ParagraphStyle &, const ParagraphStyle &) = default;
};

// Base of attribute values that have identity: two values are the same exactly when
// they are the same object.
class AttributeObject
{
public:
    virtual ~AttributeObject() = default;
};

// A value kept in a shared box: a font, a colour or a paragraph style is larger than
// any other value, and every slot of every key keeps room for the largest one.
// Compares by the value.
template<class T>
class BoxedValue
{
public:
    BoxedValue(const T &value) : m_value(std::make_shared<const T>(value)) {}
    const T &get() const { return *m_value; }
    friend bool operator==(const BoxedValue &a, const BoxedValue &b)
    {
        return a.m_value == b.m_value || *a.m_value == *b.m_value;
    }

    // Its one member moves by its bytes (see RelocatesByBytes).
    static constexpr bool relocatesByBytes = RelocatesByBytes<std::shared_ptr<const T>>::value;

private:
    std::shared_ptr<const T> m_value; // never null
};

using SharedFont = BoxedValue<FontDescriptor>;
using SharedColor = BoxedValue<Color>;
using SharedParagraphStyle = BoxedValue<ParagraphStyle>;

using AttributeValue = std::variant<bool, qint64, double, QString, SharedFont, SharedColor, SharedParagraphStyle,
                                    std::shared_ptr<AttributeObject>>;

// The value of type T a value holds (a font, colour or paragraph style from its box),
// or null.
template<class T>
const T *valueOfType(const AttributeValue *value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, FontDescriptor> || std::is_same_v<T, Color> || std::is_same_v<T, ParagraphStyle>) {
        const auto *shared = std::get_if<BoxedValue<T>>(value);
        return shared ? &shared->get() : nullptr;
    } else {
        return std::get_if<T>(value);
    }
}

// Data a reader derives from one text (an index over its runs), kept with the text.
class AttributedTextDerived
{
public:
    virtual ~AttributedTextDerived() = default;
};

// A text with attribute runs, like a platform attributed string. Offsets and lengths
// in UTF-16 code units. Per key the runs are sorted, disjoint and maximal: adjacent
// runs with equal values are merged, so lookups are a binary search.
class AttributedText
{
    // A run as kept: its range and the index of its value in the key's table, in 16
    // bytes (offsets of 47 bits: far beyond any text).
    struct Run
    {
        // Each word: an offset in its low 48 bits, half of the value index above.
        // Made whole, a run is two stores, where fields of bits would be four
        // read-modify-writes.
        quint64 startWord;
        quint64 endWord;

        static constexpr quint64 offsetMask = (quint64(1) << 48) - 1;
        // An offset is kept as offset + bias, within 0 … 2^48: adding a difference to
        // the whole word moves the offset, never carrying into the value bits, also for
        // the negative offsets that runs of a pending shift may keep.
        static constexpr qsizetype bias = qsizetype(1) << 47;
        // The offsets a word keeps.
        static constexpr bool fits(qsizetype offset) { return offset >= -bias && offset < bias; }
        Run(qsizetype start, qsizetype end, quint32 value)
            : startWord(quint64(start + bias) | quint64(value & 0xffff) << 48),
              endWord(quint64(end + bias) | quint64(value >> 16) << 48)
        {
            Q_ASSERT_X(fits(start) && fits(end), "AttributedText::Run", "offset beyond 47 bits");
        }
        qsizetype start() const { return qsizetype(startWord & offsetMask) - bias; }
        qsizetype end() const { return qsizetype(endWord & offsetMask) - bias; }
        quint32 value() const { return quint32(startWord >> 48) | quint32(endWord >> 48) << 16; }
        void setStart(qsizetype start)
        {
            Q_ASSERT_X(fits(start), "AttributedText::Run", "offset beyond 47 bits");
            startWord = (startWord & ~offsetMask) | quint64(start + bias);
        }
        void setEnd(qsizetype end)
        {
            Q_ASSERT_X(fits(end), "AttributedText::Run", "offset beyond 47 bits");
            endWord = (endWord & ~offsetMask) | quint64(end + bias);
        }
        void setValue(quint32 value)
        {
            startWord = (startWord & offsetMask) | quint64(value & 0xffff) << 48;
            endWord = (endWord & offsetMask) | quint64(value >> 16) << 48;
        }
    };

    // The runs of one key and the distinct values they hold: runs keep an index, so
    // a value many runs share is kept once. Values no run holds are dropped.
    struct RunTable
    {
        struct Slot
        {
            // Made in place: a value moved through a temporary slot costs a visit more.
            Slot(const AttributeValue &value, quint32 uses) : value(value), uses(uses) {}
            Slot(AttributeValue &&value, quint32 uses) : value(std::move(value)), uses(uses) {}

            AttributeValue value;
            quint32 uses = 0; // runs that hold it; 0: a free slot

            // Its members move by their bytes (see RelocatesByBytes).
            static constexpr bool relocatesByBytes = RelocatesByBytes<AttributeValue>::value;
        };

        // Runs and values move by their bytes (see RelocatingVector): a table of many
        // grows and gives back its spare room without moving each.
        using Runs = RelocatingVector<Run>;
        Runs runs;
        // The last shiftedTail runs are kept shiftBy before their place: a change of
        // the characters moves the runs after it by this pending shift, not one by one,
        // and a later change elsewhere moves only the runs between the two places
        // (as a gap buffer moves its gap). Runs before the tail are kept in place.
        size_t shiftedTail = 0;
        qsizetype shiftBy = 0;
        size_t settledCount() const { return runs.size() - shiftedTail; }
        qsizetype shiftOf(size_t index) const { return index >= settledCount() ? shiftBy : 0; }
        qsizetype startAt(size_t index) const { return runs[index].start() + shiftOf(index); }
        qsizetype endAt(size_t index) const { return runs[index].end() + shiftOf(index); }
        // The runs kept in place end here.
        Run *settledEnd() { return runs.data() + settledCount(); }
        // Makes the runs before index kept in place (those after stay pending).
        void settleBefore(size_t index);
        // Starts the pending shift at index: the runs from there on are kept by the
        // shift, which is then by.
        void shiftFrom(size_t index, qsizetype by);
        void settle() { settleBefore(runs.size()); }
        // The first run, by index, whose start lies after offset.
        size_t firstStartingAfter(qsizetype offset) const;
        // The first run whose end lies after offset.
        size_t firstEndingAfter(qsizetype offset) const;
        // Makes every run that starts at or before offset kept in place.
        void settleThrough(qsizetype offset) { settleBefore(firstStartingAfter(offset)); }
        void popBack()
        {
            runs.pop_back();
            if (shiftedTail > 0 && --shiftedTail == 0)
                shiftBy = 0;
        }
        RelocatingVector<Slot> slots;
        std::vector<quint32> freeSlots;
        std::array<quint32, 16> recent{}; // by value hash: a slot + 1 that held such a value
        // A bit per value hash class that some slot's value ever had: a class without
        // its bit holds no slot, so a value new to the table is not searched for.
        quint64 heldHashes = 0;
        void noteHeld(size_t hash) { heldHashes |= quint64(1) << hashClass(hash); }
        bool mayHold(size_t hash) const { return heldHashes >> hashClass(hash) & 1; }
        static unsigned hashClass(size_t hash) { return unsigned((hash ^ (hash >> 17) ^ (hash >> 41)) % 64); }

        // An empty table with room for its first runs and slots in the same
        // allocation: for a table that is written.
        static std::shared_ptr<RunTable> withRoom();

        // The slot of a value equal to this one, or a new slot; counts one use.
        quint32 intern(const AttributeValue &value);
        // A new slot for a value no slot holds, with one use.
        quint32 internNew(AttributeValue &&value);
        void retain(quint32 index) { ++slots[index].uses; }
        void release(quint32 index);
        const AttributeValue &value(quint32 index) const { return slots[index].value; }
        bool same(quint32 a, quint32 b) const { return a == b || slots[a].value == slots[b].value; }
        // The value of another table's run, as a slot of this one.
        quint32 adopt(const RunTable &other, quint32 index);
        void clearRange(qsizetype start, qsizetype end);
        void insert(Run run);

    private:
        quint32 m_adoptedFrom = 0;
        quint32 m_adoptedAs = 0;
        const RunTable *m_adoptedTable = nullptr;
    };

public:
    struct Span
    {
        qsizetype start = 0;
        qsizetype end = 0;
        AttributeValue value;
        qsizetype length() const { return end - start; }
    };

    // One kept run as read: its value lives in the text, valid until the text changes.
    struct SpanRef
    {
        qsizetype start;
        qsizetype end;
        const AttributeValue &value;
        qsizetype length() const { return end - start; }
        operator Span() const { return Span{start, end, value}; }
    };

    // The runs of one key in text order, read in place.
    class SpanList
    {
    public:
        class iterator
        {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = Span;
            using difference_type = std::ptrdiff_t;
            using reference = SpanRef;
            struct pointer
            {
                SpanRef ref;
                const SpanRef *operator->() const { return &ref; }
            };

            iterator() = default;
            iterator(const RunTable *table, std::ptrdiff_t index) : m_table(table), m_index(index) {}
            SpanRef operator*() const
            {
                const size_t index = size_t(m_index);
                const Run &run = m_table->runs[index];
                const qsizetype shift = m_table->shiftOf(index);
                return SpanRef{run.start() + shift, run.end() + shift, m_table->value(run.value())};
            }
            pointer operator->() const { return pointer{**this}; }
            SpanRef operator[](std::ptrdiff_t n) const { return *(*this + n); }
            iterator &operator++() { return ++m_index, *this; }
            iterator operator++(int) { return iterator(m_table, m_index++); }
            iterator &operator--() { return --m_index, *this; }
            iterator operator--(int) { return iterator(m_table, m_index--); }
            iterator &operator+=(std::ptrdiff_t n) { return m_index += n, *this; }
            iterator &operator-=(std::ptrdiff_t n) { return m_index -= n, *this; }
            friend iterator operator+(iterator it, std::ptrdiff_t n) { return it += n; }
            friend iterator operator+(std::ptrdiff_t n, iterator it) { return it += n; }
            friend iterator operator-(iterator it, std::ptrdiff_t n) { return it -= n; }
            friend std::ptrdiff_t operator-(const iterator &a, const iterator &b) { return a.m_index - b.m_index; }
            friend bool operator==(const iterator &a, const iterator &b) { return a.m_index == b.m_index; }
            friend auto operator<=>(const iterator &a, const iterator &b) { return a.m_index <=> b.m_index; }

        private:
            const RunTable *m_table = nullptr;
            std::ptrdiff_t m_index = 0;
        };
        using const_iterator = iterator;
        using value_type = Span;

        SpanList() = default;
        explicit SpanList(const RunTable *table) : m_table(table) {}
        size_t size() const { return m_table ? m_table->runs.size() : 0; }
        bool empty() const { return size() == 0; }
        iterator begin() const { return iterator(m_table, 0); }
        iterator end() const { return iterator(m_table, std::ptrdiff_t(size())); }
        SpanRef operator[](size_t index) const { return begin()[std::ptrdiff_t(index)]; }
        SpanRef front() const { return (*this)[0]; }
        SpanRef back() const { return (*this)[size() - 1]; }
        std::vector<Span> toVector() const { return std::vector<Span>(begin(), end()); }

    private:
        const RunTable *m_table = nullptr;
    };

    using Attributes = QList<std::pair<QString, AttributeValue>>;

    AttributedText() = default;
    explicit AttributedText(QString text, const Attributes &attributes = {});

    const QString &string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }

    void append(const AttributedText &other);
    void append(AttributedText &&other);
    void append(const QString &text, const Attributes &attributes = {});
    void deleteCharacters(qsizetype start, qsizetype length);
    // Replaces [start, start + length), clamped to the text, by the other text with
    // its own attributes.
    void replaceCharacters(qsizetype start, qsizetype length, const AttributedText &replacement);
    // Gives back the spare room of the runs where it is worth moving them: for a
    // built text that is kept.
    void squeeze();
    // The characters [start, start + length), clamped, with their attributes.
    AttributedText substring(qsizetype start, qsizetype length) const;

    // Replaces the key's value over [start, start + length), clamped to the text.
    void setAttribute(const QString &key, const AttributeValue &value, qsizetype start, qsizetype length);
    void setAttributes(const Attributes &attributes, qsizetype start, qsizetype length);
    void removeAttribute(const QString &key, qsizetype start, qsizetype length);
    // Replaces all runs of a key at once (sorted, disjoint, inside the text); equal
    // neighbours are joined. For passes that restyle many ranges in one walk.
    void replaceSpans(const QString &key, std::vector<Span> spans);
    // Sets the key's value over each span (sorted, disjoint), clamped to the text, as
    // setAttribute would one by one; the runs between keep theirs. One pass over the
    // key's runs, for passes that restyle a few ranges of a long text.
    void setSpans(const QString &key, const std::vector<Span> &spans);
    // Gives the runs of a key from character from on the values change returns, each
    // distinct value asked once (with the start of its first run there); nullopt keeps
    // it. The runs keep their ranges; a value that runs before from hold too stays
    // theirs. Costs one pass over the key's runs, no search per run.
    using ValueChange = std::function<std::optional<AttributeValue>(const AttributeValue &value, qsizetype start)>;
    void changeValues(const QString &key, qsizetype from, const ValueChange &change);

    // The value at a character, or null; effective receives the run's range.
    const AttributeValue *attribute(const QString &key, qsizetype index, Span *effective = nullptr) const;
    template<class T>
    const T *value(const QString &key, qsizetype index) const
    {
        return valueOfType<T>(attribute(key, index));
    }
    template<class T>
    std::shared_ptr<T> object(const QString &key, qsizetype index) const
    {
        const auto *found = value<std::shared_ptr<AttributeObject>>(key, index);
        return found ? std::dynamic_pointer_cast<T>(*found) : nullptr;
    }

    // Every attribute at a character, keys in sorted order.
    Attributes attributesAt(qsizetype index) const;

    // The runs of one key in text order; valid until the text changes.
    SpanList spans(const QString &key) const;
    QStringList keys() const;
    // Maximal ranges of one value over [start, start + length), ranges without the key
    // included (value null).
    void enumerate(const QString &key, qsizetype start, qsizetype length,
                   const std::function<void(const AttributeValue *, qsizetype, qsizetype)> &visit) const;

    // [start, end) of the paragraph holding index, its closing line break included.
    std::pair<qsizetype, qsizetype> paragraphRange(qsizetype index) const;

    friend bool operator==(const AttributedText &, const AttributedText &);

    // Whether two values of a key stand for the same thing to every reader of the text,
    // though they differ (equal immutable boxes).
    using ValuesAlike = std::function<bool(const QString &key, const AttributeValue &, const AttributeValue &)>;
    // Takes over other's characters when they equal this text's, and other's runs of
    // each key whose runs have the same ranges as this text's and equal or alike
    // values: both texts then hold them once, until either changes them. Returns the
    // number of keys whose runs it took.
    qsizetype shareStorage(const AttributedText &other, const ValuesAlike &alike = {});

    // Data derived from this text, kept until the text or any of its attributes next
    // changes (copies share it); null when none is kept. Readers of one text on
    // several threads may keep data at once: each reads a whole value.
    std::shared_ptr<const AttributedTextDerived> derivedData() const { return m_derived.load(); }
    void keepDerivedData(std::shared_ptr<const AttributedTextDerived> data) const { m_derived.store(std::move(data)); }

    // Writes a text front to back: characters go onto its end and each key's value
    // onto ranges at or after that key's last run, where a run is added or its equal
    // neighbour grows without searching or shifting the runs. A range that reaches
    // back into the key's runs is set as setAttribute sets it. The result is the text
    // setAttribute and append would give. Derived data is dropped when the writer is
    // made; the text may be changed by other calls between writes.
    class Writer
    {
    public:
        explicit Writer(AttributedText &text);
        void append(const QString &characters);
        // Room for this many more characters, for a writer that knows about how many
        // it writes.
        void reserve(qsizetype characters) { m_text.m_text.reserve(m_text.m_text.size() + characters); }
        // Room for this many keys in all, for a writer that sets many keys.
        void reserveKeys(qsizetype keys) { m_text.m_runs.reserve(size_t(keys)); }
        // The key's value over [start, end), clamped to the text.
        void set(const QString &key, const AttributeValue &value, qsizetype start, qsizetype end);
        // As set, for a value equal to none the key holds (an object just made, a
        // number not given before): it is not looked for among them.
        void setNew(const QString &key, AttributeValue &&value, qsizetype start, qsizetype end);
        // A range of setEach and the index of its value among the values given.
        struct ValueRange
        {
            qsizetype start = 0;
            qsizetype end = 0;
            qsizetype value = 0;
        };
        // As set for each range in turn, at values[range.value]: many runs of a few
        // values at once (a code block's colours), or of numbers that count up again and
        // again (its lines). Each value is looked for among the key's values once, a
        // number by the number.
        void setEach(const QString &key, std::span<const AttributeValue> values, std::span<const ValueRange> ranges);

    private:
        RunTable &runsOf(const QString &key);
        RunTable &findRuns(const QString &key);

        AttributedText &m_text;
        // Where keys were found in the text's key list, by the address of their
        // characters; checked before use, as other calls may change the list.
        std::array<std::pair<const QChar *, quint32>, 32> m_keyPlaces{};
        // The slot of a value for one more run, a number's found by the number first.
        quint32 slotOf(RunTable &table, const AttributeValue &value);
        // Per number below numberSlotLimit: a slot + 1 that held it, checked before use.
        static constexpr qint64 numberSlotLimit = 4096;
        std::vector<quint32> m_numberSlots;
        // The slots that the few values of a key's last setEach took, by the values'
        // address: a later call with the same values tries them first, each checked
        // to hold its value still.
        struct EachSlots
        {
            static constexpr std::size_t valueLimit = 8;
            const QChar *key = nullptr;
            const AttributeValue *values = nullptr;
            std::array<quint32, valueLimit> slots{};
        };
        std::array<EachSlots, 2> m_eachSlots{};
        quint32 m_eachSlotsNext = 0;
    };

private:
    class DerivedSlot
    {
    public:
        DerivedSlot() = default;
        DerivedSlot(const DerivedSlot &other) : m_value(other.load()) {}
        DerivedSlot &operator=(const DerivedSlot &other)
        {
            store(other.load());
            return *this;
        }
        std::shared_ptr<const AttributedTextDerived> load() const { return m_value.load(std::memory_order_acquire); }
        void store(std::shared_ptr<const AttributedTextDerived> value)
        {
            m_value.store(std::move(value), std::memory_order_release);
        }

    private:
        std::atomic<std::shared_ptr<const AttributedTextDerived>> m_value;
    };

    // The runs of one key. Copies of a text share them until one of the copies
    // changes that key.
    struct KeyRuns
    {
        QString key;
        std::shared_ptr<RunTable> table; // never null
    };

    const KeyRuns *findKey(const QString &key) const;
    KeyRuns *findKey(const QString &key);
    // The key's runs for changing, made this text's own (and added when missing).
    RunTable &ownRuns(const QString &key);
    static RunTable &own(KeyRuns &runs);

    QString m_text;
    std::vector<KeyRuns> m_runs; // few keys: a scan beats hashing the key
    mutable DerivedSlot m_derived;
};

} // namespace Tarvel
