#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Preview/Render/SharedOptional.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <atomic>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <optional>
#include <ostream>

namespace Tarvel {

// An ascending list of byte offsets, one per UTF-16 unit of a text, kept compact
// in whichever of three forms is smallest: stretches where each entry is one past
// the one before (eight bytes a stretch: a text whose units are a byte each costs
// one), a byte per entry for the step from the one before (with an exact offset
// every 32 entries), or four bytes per entry. Copies share.
class CharacterOffsets
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = qint32;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = qint32;

        const_iterator() = default;
        const_iterator(const CharacterOffsets *offsets, qsizetype index) : m_offsets(offsets), m_index(index) {}
        qint32 operator*() const { return m_offsets->at(m_index); }
        qint32 operator[](qsizetype k) const { return m_offsets->at(m_index + k); }
        const_iterator &operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++m_index; return old; }
        const_iterator &operator--() { --m_index; return *this; }
        const_iterator operator--(int) { const_iterator old = *this; --m_index; return old; }
        const_iterator &operator+=(qsizetype k) { m_index += k; return *this; }
        const_iterator &operator-=(qsizetype k) { m_index -= k; return *this; }
        friend const_iterator operator+(const_iterator it, qsizetype k) { return it += k; }
        friend const_iterator operator+(qsizetype k, const_iterator it) { return it += k; }
        friend const_iterator operator-(const_iterator it, qsizetype k) { return it -= k; }
        friend qsizetype operator-(const const_iterator &a, const const_iterator &b) { return a.m_index - b.m_index; }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_index <=> b.m_index; }

    private:
        const CharacterOffsets *m_offsets = nullptr;
        qsizetype m_index = 0;
    };

    // Takes entries in order: each either one past the one before, which extends the
    // last stretch, or the start of a stretch.
    class Builder
    {
    public:
        void append(qint32 offset)
        {
            if (m_count > 0 && offset == m_next) {
                ++m_count;
                ++m_next;
                return;
            }
            startStretch(offset);
        }
        // count entries from offset on, one apart.
        void appendStretch(qint32 offset, qsizetype count)
        {
            if (count <= 0)
                return;
            append(offset);
            m_count += count - 1;
            m_next += qint32(count - 1);
        }
        qsizetype size() const { return m_count; }
        // Calls f with every entry in order.
        template<class F>
        void forEach(F &&f) const
        {
            for (qsizetype k = 0; k < m_starts.size(); ++k) {
                const qsizetype end = k + 1 < m_starts.size() ? m_starts[k + 1] : m_count;
                qint32 offset = m_offsets[k];
                for (qsizetype i = m_starts[k]; i < end; ++i)
                    f(offset++);
            }
        }
        // Calls f with the first entry and the size of every stretch in order.
        template<class F>
        void forEachStretch(F &&f) const
        {
            for (qsizetype k = 0; k < m_starts.size(); ++k) {
                const qsizetype end = k + 1 < m_starts.size() ? m_starts[k + 1] : m_count;
                f(m_offsets[k], end - m_starts[k]);
            }
        }
        CharacterOffsets build() const;

    private:
        void startStretch(qint32 offset);

        // Most texts hold a few stretches: those stay on the stack.
        QVarLengthArray<qint32, 16> m_starts;  // index of each stretch's first entry
        QVarLengthArray<qint32, 16> m_offsets; // and its offset
        qsizetype m_count = 0;
        qint32 m_next = 0;       // the offset that would extend the last stretch
        bool m_narrow = true;    // every step from one stretch to the next is 0-255
    };

    CharacterOffsets() = default;
    CharacterOffsets(const QList<qint32> &offsets);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    qint32 at(qsizetype index) const;
    qint32 operator[](qsizetype index) const { return at(index); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    QList<qint32> toList() const;
    // The first index whose offset is at least wanted (size() when none), as
    // std::lower_bound gives, in one pass over one checkpoint's steps.
    qsizetype lowerBound(qint64 wanted) const;

    friend bool operator==(const CharacterOffsets &a, const CharacterOffsets &b);

private:
    enum class Form { steps, plain, stretches };

    // Bytes that copies share, one pointer wide (a QByteArray takes three): the count
    // and size sit before the bytes in one allocation.
    class Bytes
    {
    public:
        Bytes() = default;
        explicit Bytes(qsizetype size)
        {
            if (size <= 0)
                return;
            m_box = new (::operator new(sizeof(Box) + size_t(size))) Box{{1}, qint32(size)};
        }
        Bytes(const Bytes &other) : m_box(other.m_box)
        {
            if (m_box)
                m_box->count.fetch_add(1, std::memory_order_relaxed);
        }
        Bytes(Bytes &&other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
        Bytes &operator=(Bytes other) noexcept
        {
            std::swap(m_box, other.m_box);
            return *this;
        }
        ~Bytes()
        {
            if (m_box && m_box->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                m_box->~Box();
                ::operator delete(m_box);
            }
        }
        bool isEmpty() const { return !m_box; }
        qsizetype size() const { return m_box ? m_box->size : 0; }
        const char *constData() const { return m_box ? reinterpret_cast<const char *>(m_box + 1) : nullptr; }
        // For filling bytes just made, held by this copy alone.
        char *data() { return m_box ? reinterpret_cast<char *>(m_box + 1) : nullptr; }
        friend bool operator==(const Bytes &a, const Bytes &b)
        {
            return a.m_box == b.m_box
                || (a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size())) == 0);
        }

    private:
        struct Box
        {
            std::atomic<int> count;
            qint32 size;
        };
        Box *m_box = nullptr;
    };

    // Empty, or a qint32 of count * 4 + form followed by: (steps) the exact offset of
    // every 32nd entry and a step byte per entry; (plain) count qint32 offsets;
    // (stretches) each stretch's first index, then each stretch's first offset, as qint32.
    Bytes m_data;
};

// Ties a piece of shown text to the page bytes it stands for (UTF-8 byte offsets,
// half-open) and says what an edit must write around new text.
struct TextContainer
{
    // Two bytes: it shares a word with the small fields below.
    struct Kind
    {
        enum class Tag : quint8 { heading, title, paragraph, nested, code, cell };
        Tag tag = Tag::paragraph;
        qint8 level = 0; // heading, 1-6

        static Kind heading(qint64 level) { return {Tag::heading, qint8(level)}; }
        static Kind of(Tag tag) { return {tag, 0}; }
        friend bool operator==(const Kind &, const Kind &) = default;
    };
    // A byte each: the small fields pack into one word (a page holds many containers).
    enum class Pending : quint8 { after, before };
    enum class ListType : quint8 { bulleted, numbered, task };

    // The small fields together in one word: 80 bytes in all.
    ByteRange byteRange;            // empty for empty text; the insertion point when pending
    Kind kind;
    std::optional<Pending> pending; // the block does not exist in the source yet
    std::optional<ListType> listItem;
    bool isATX = false;             // headings and the title: written with "#" marks
    bool opensLine = false;
    ByteRange blockRange;           // the block that holds the text
    QString continuationPrefix;     // what each new line typed inside must start with
    // Where each UTF-16 unit of the shown text stands in the page, in bytes from
    // byteRange.start (the characters of an atom at its start), and last the range's
    // size; empty when not known. Follows from the bytes, so equality leaves it out.
    CharacterOffsets characterOffsets;

    TextContainer() = default;
    // blockRange absent means the same as byteRange.
    TextContainer(ByteRange byteRange, Kind kind, QString continuationPrefix, bool isATX,
                  std::optional<ByteRange> blockRange = {})
        : byteRange(byteRange), kind(kind), isATX(isATX), blockRange(blockRange.value_or(byteRange)),
          continuationPrefix(std::move(continuationPrefix))
    {
    }

    // The fields few containers set. Each writer gives this container a new shared
    // value of its own, so copies never see each other's changes.
    const QString &insertPrefix() const { return rare().insertPrefix; }
    const QString &pendingPrefix() const { return rare().pendingPrefix; }
    // Spaces and tabs after the text on its last line.
    const QString &trailingWhitespace() const { return rare().trailingWhitespace; }
    // Code: prefix bytes per code line.
    const QList<qint64> &codePrefixes() const { return rare().codePrefixes; }
    void setInsertPrefix(QString prefix) { setRare(&Rare::insertPrefix, std::move(prefix)); }
    void setPendingPrefix(QString prefix) { setRare(&Rare::pendingPrefix, std::move(prefix)); }
    void setTrailingWhitespace(QString whitespace) { setRare(&Rare::trailingWhitespace, std::move(whitespace)); }
    void setCodePrefixes(QList<qint64> prefixes) { setRare(&Rare::codePrefixes, std::move(prefixes)); }

    friend bool operator==(const TextContainer &a, const TextContainer &b)
    {
        return a.byteRange == b.byteRange && a.kind == b.kind && a.continuationPrefix == b.continuationPrefix
            && a.isATX == b.isATX && a.blockRange == b.blockRange && a.pending == b.pending
            && a.listItem == b.listItem && a.opensLine == b.opensLine && a.m_rare == b.m_rare;
    }

private:
    struct Rare
    {
        QString insertPrefix;
        QString pendingPrefix;
        QString trailingWhitespace;
        QList<qint64> codePrefixes;
        friend bool operator==(const Rare &, const Rare &) = default;
    };

    const Rare &rare() const
    {
        static const Rare none;
        return m_rare ? *m_rare : none;
    }
    // Absent while every rare field is empty, so equal containers hold equal values.
    template<class T>
    void setRare(T Rare::*field, T value)
    {
        if (!m_rare && value.isEmpty())
            return;
        Rare changed = rare();
        changed.*field = std::move(value);
        if (changed == Rare())
            m_rare.reset();
        else
            m_rare = std::move(changed);
    }

    SharedOptional<Rare> m_rare;
};

size_t qHash(const TextContainer &container, size_t seed = 0);
void PrintTo(const TextContainer &container, std::ostream *out);

} // namespace Tarvel
