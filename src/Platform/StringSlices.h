#pragma once

#include <QString>
#include <QStringView>

#include <cstring>

// Strings that are slices of another string's data: each is a QString of its own that
// keeps the data alive, null-terminated like any QString, so many short texts make one
// allocation. Changing a slice copies it first (the data is shared). The one place
// that reaches into QString's data pointer (Qt 6's QArrayDataPointer).
namespace Tarvel::StringSlices {

// The allocation a string holds; none for a literal or a null string.
inline const void *heldData(const QString &text)
{
    return const_cast<QString &>(text).data_ptr().d_ptr();
}

// The units of text.
inline const char16_t *unitsOf(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.constData());
}

// Whether text is a slice of buffer's allocation (or buffer itself).
inline bool isSliceOf(const QString &text, const QString &buffer)
{
    const void *const held = heldData(buffer);
    return held && heldData(text) == held;
}

// The units of buffer, writable without the copy that data() makes of shared data:
// only for units that no slice views yet.
inline char16_t *roomOf(QString &buffer)
{
    return buffer.data_ptr().data();
}

// The size units at at, inside buffer's allocation, as a string that shares it; a
// null must follow them (at[size]).
inline QString slice(const QString &buffer, const char16_t *at, qsizetype size)
{
    QString::DataPointer &held = const_cast<QString &>(buffer).data_ptr();
    Q_ASSERT(held.d_ptr() && at >= held.data() && at[size] == u'\0');
    held.d_ptr()->ref();
    return QString(QString::DataPointer(held.d_ptr(), const_cast<char16_t *>(at), size));
}

// text[from, text.size()), sharing text's data and its null where it has an allocation
// of its own; a copy otherwise.
inline QString tail(const QString &text, qsizetype from)
{
    if (from == 0)
        return text;
    if (!heldData(text))
        return text.mid(from);
    return slice(text, unitsOf(text) + from, text.size() - from);
}

// Appends characters to text, as += does; without its checks where the text has the
// room and no other string holds its data.
inline void append(QString &text, const QString &characters)
{
    const qsizetype size = text.size();
    const qsizetype more = characters.size();
    // The room after the units: the array may keep room before them too, which
    // capacity() counts.
    if (more == 0 || text.data_ptr().freeSpaceAtEnd() < more || !text.isDetached()) {
        text += characters;
        return;
    }
    // What resize() does where the room is there: the characters go on, the size
    // grows and the terminator follows.
    QString::DataPointer &data = text.data_ptr();
    std::memcpy(data.data() + size, characters.constData(), size_t(more) * sizeof(QChar));
    data.size = size + more;
    data.data()[data.size] = u'\0';
}

} // namespace Tarvel::StringSlices
