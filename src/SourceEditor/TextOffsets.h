#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QByteArrayView>
#include <QString>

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
class Table
{
public:
    Table();
    static Table fromBytes(QByteArrayView bytes);

    qsizetype byteCount() const { return qsizetype(m_units.size()) - 1; }
    qsizetype utf16Length() const { return m_units.back(); }

    // The entry at the byte offset clamped into the table: O(1).
    qsizetype utf16Offset(qsizetype byte) const;
    // The first byte whose character starts at or after the editor offset: O(log n).
    // Negative offsets give 0, offsets past the end the byte count.
    qsizetype byteOffset(qsizetype utf16) const;
    ByteRange byteRange(qsizetype utf16From, qsizetype utf16To) const;

    // Follows a replacement of range by replacement in bytesAfter (the page after it).
    // The range's ends must lie on character boundaries of both pages.
    void replace(ByteRange range, qsizetype replacementSize, QByteArrayView bytesAfter);

    friend bool operator==(const Table &, const Table &) = default;

private:
    std::vector<qint32, UninitialisedAllocator<qint32>> m_units;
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
