#pragma once

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageTextBuilder.h"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Tarvel::PageTextSupport {

// The boxes of one paragraph's runs (their atoms, link sources and containers), or
// the source offsets of a build's blocks, in one allocation, the store's own count
// included: each box is a shared pointer that
// shares the store's count, so the boxes stay told apart by identity and live as long
// as any of them is held. Room for a given number of boxes of each type; place()
// gives null past it.
class RunBoxes
{
public:
    struct Room
    {
        qsizetype atoms = 0;
        qsizetype linkSources = 0;
        qsizetype containers = 0;
        qsizetype sourceOffsets = 0;
        qsizetype count() const { return atoms + linkSources + containers + sourceOffsets; }
        bool isEmpty() const { return count() == 0; }
    };

    static std::shared_ptr<RunBoxes> make(const Room &room);

    // For make(): storage is read once the bytes after the store are there.
    RunBoxes(std::byte *const *storage, const Room &room)
        : m_objects(reinterpret_cast<AttributeObject **>(*storage)),
          m_free(*storage + sizeof(AttributeObject *) * size_t(room.count())),
          m_room(room)
    {
    }
    RunBoxes(const RunBoxes &) = delete;
    RunBoxes &operator=(const RunBoxes &) = delete;
    ~RunBoxes()
    {
        for (qsizetype i = 0; i < m_count; ++i)
            m_objects[i]->~AttributeObject();
    }

    // A box made in the store, sharing store's count; null when the store has no room
    // left for one of its type.
    template<class Box, class... Args>
    static std::shared_ptr<Box> place(const std::shared_ptr<RunBoxes> &store, Args &&...args)
    {
        if (!store)
            return nullptr;
        qsizetype &left = store->roomFor<Box>();
        if (left == 0)
            return nullptr;
        --left;
        Box *box = new (store->m_free) Box(std::forward<Args>(args)...);
        store->m_free += slotSize<Box>();
        store->m_objects[store->m_count++] = box;
        return std::shared_ptr<Box>(store, box);
    }

    // The bytes after the store's own for room.
    static std::size_t storageSize(const Room &room)
    {
        return sizeof(AttributeObject *) * size_t(room.count()) + slotSize<AtomBox>() * size_t(room.atoms)
            + slotSize<LinkSourceBox>() * size_t(room.linkSources)
            + slotSize<TextContainerBox>() * size_t(room.containers)
            + slotSize<SourceOffsetBox>() * size_t(room.sourceOffsets);
    }

private:
    template<class Box>
    static constexpr std::size_t slotSize()
    {
        static_assert(alignof(Box) <= alignof(AttributeObject *));
        return (sizeof(Box) + alignof(AttributeObject *) - 1) / alignof(AttributeObject *) * alignof(AttributeObject *);
    }
    template<class Box>
    qsizetype &roomFor()
    {
        if constexpr (std::is_same_v<Box, AtomBox>)
            return m_room.atoms;
        else if constexpr (std::is_same_v<Box, LinkSourceBox>)
            return m_room.linkSources;
        else if constexpr (std::is_same_v<Box, TextContainerBox>)
            return m_room.containers;
        else {
            static_assert(std::is_same_v<Box, SourceOffsetBox>);
            return m_room.sourceOffsets;
        }
    }

    AttributeObject **m_objects; // the boxes made, in order
    std::byte *m_free;           // where the next box goes
    qsizetype m_count = 0;
    Room m_room;                 // what is left
};

// The attachment character and attribute value makers the builder's files share.
inline QString objectCharacter()
{
    return QString(QChar(PageAttachment::character));
}

inline AttributeValue object(std::shared_ptr<AttributeObject> value)
{
    return AttributeValue(std::move(value));
}

inline AttributeValue integer(qint64 value)
{
    return AttributeValue(value);
}

// The prefix and the number's decimal digits, as the prefix and QString::number
// give them, in one allocation and without the locale's number formatting.
inline QString numbered(QLatin1String prefix, qint64 number)
{
    if (number < 0)
        return prefix + QString::number(number);
    char digits[20];
    int count = 0;
    for (quint64 rest = quint64(number); count == 0 || rest != 0; rest /= 10)
        digits[count++] = char('0' + rest % 10);
    QString text(prefix.size() + count, Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : prefix)
        *out++ = QLatin1Char(c);
    while (count > 0)
        *out++ = QLatin1Char(digits[--count]);
    return text;
}

// The link values "tarvel-link:<index>" and "tarvel-task:<index>". Their characters
// are made once for the process, a block of indexes at a time, and each value
// refers to them: a page of many links makes no string of its own for each. Any
// thread.
QString linkValue(qint64 index);
QString taskValue(qint64 index);

} // namespace Tarvel::PageTextSupport
