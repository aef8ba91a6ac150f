#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Tarvel::TextOffsets {

// Leaves new elements uninitialised: the table writes every entry once, and zeroing
// megabytes first would double the cost of building it.
template<typename T>
struct UninitialisedAllocator : std::allocator<T>
{
    template<typename U>
    struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template<typename U>
    void construct(U *pointer) noexcept
    {
        ::new (static_cast<void *>(pointer)) U;
    }
    template<typename U, typename... Args>
    void construct(U *pointer, Args &&...args)
    {
        ::new (static_cast<void *>(pointer)) U(std::forward<Args>(args)...);
    }
};

// Maps a page's UTF-8 bytes to positions of the editor text, where every line break
// (LF, CR LF or a lone CR) is one unit, as QTextDocument holds it, and every invalid
// UTF-8 byte is one U+FFFD. Entry k is the editor offset of the character that byte k
// belongs to; the last entry is the editor text's length. Entries never decrease.
// The entries are held in chunks of a few thousand bytes, each relative to its
// chunk's start, so that a replacement rewrites the chunks it touches and moves only
// the starts of the later chunks: its cost does not grow with the page. A chunk
// holds two bytes an entry, and none where each byte is one unit (ASCII without a
// CR), as most of a page is.
class Table
{
public:
    Table();
    static Table fromBytes(QByteArrayView bytes);

    qsizetype byteCount() const { return m_byteCount; }
    qsizetype utf16Length() const { return m_length; }

    // The entry at the byte offset clamped into the table: O(log chunks).
    qsizetype utf16Offset(qsizetype byte) const;
    // The first byte whose character starts at or after the editor offset: O(log n).
    // Negative offsets give 0, offsets past the end the byte count.
    qsizetype byteOffset(qsizetype utf16) const;
    ByteRange byteRange(qsizetype utf16From, qsizetype utf16To) const;

    // Follows a replacement of range by replacement in bytesAfter (the page after it).
    // The range's ends must lie on character boundaries of both pages.
    void replace(ByteRange range, qsizetype replacementSize, QByteArrayView bytesAfter);
    // The same, for a page not held in one piece: bytesAfter gives the bytes of a
    // range of the page after the replacement (a few chunks around it), clipped to
    // the page.
    void replace(ByteRange range, qsizetype replacementSize,
                 const std::function<QByteArrayView(ByteRange)> &bytesAfter);

    // Equal entries, however they are chunked.
    friend bool operator==(const Table &a, const Table &b);

private:
    struct Chunk
    {
        qsizetype byteStart = 0;
        qint32 unitStart = 0;
        qint32 byteSize = 0; // never 0
        // Entry of byte byteStart + k, less unitStart; empty where that is k.
        std::vector<quint16, UninitialisedAllocator<quint16>> units;

        qint32 entry(qsizetype k) const { return units.empty() ? qint32(k) : qint32(units[size_t(k)]); }
    };

    // The chunk holding byte (0 <= byte < byteCount).
    qsizetype chunkAt(qsizetype byte) const;
    // Walks bytes [from, to) of the page, from a character boundary with editor offset
    // unit, into new chunks appended to out; returns the editor offset at to. window
    // holds the page's bytes from windowStart on, at least up to to + 3 where the
    // page has them (a character or a CR LF that starts before to is read whole).
    static qint32 walkInto(std::vector<Chunk> &out, QByteArrayView window, qsizetype windowStart, qsizetype from,
                           qsizetype to, qint32 unit);

    std::vector<Chunk> m_chunks;
    qsizetype m_byteCount = 0;
    qint32 m_length = 0;
};

// Length of the well-formed UTF-8 sequence at bytes[i], or 0 when it is not one.
int sequenceLength(QByteArrayView bytes, qsizetype i);

// The editor form of page bytes: breaks as '\n', invalid bytes as U+FFFD each, so its
// positions agree with Table::fromBytes of the same bytes.
QString editorText(QByteArrayView bytes);

// True when every byte is well-formed UTF-8 and none is NUL.
bool isEditable(QByteArrayView bytes);

// Every line break of text (LF, CR, CR LF, U+2029) replaced by ending; a text without
// breaks is returned as it is.
QString normalizingLineEndings(const QString &text, const QString &ending);

} // namespace Tarvel::TextOffsets
