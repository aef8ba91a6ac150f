#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <variant>

namespace Tarvel {

// Whether values of T may move to other bytes by a copy of their bytes alone, the old
// bytes then dropped without their destructor. C++ promises it only for trivially
// copyable types; any other type opts in, with the reason its values point neither
// into themselves nor are pointed at by address: by a specialisation, or (for a type
// a specialisation cannot name) a member "static constexpr bool relocatesByBytes".
template<class T>
struct RelocatesByBytes : std::bool_constant<std::is_trivially_copyable_v<T>>
{
};

template<class T>
    requires requires { T::relocatesByBytes; }
struct RelocatesByBytes<T> : std::bool_constant<T::relocatesByBytes>
{
};

// A QString is a pointer to its shared, separately allocated data, a pointer into that
// data and a size; Qt moves its own containers' strings by their bytes too
// (QTypeInfo's isRelocatable).
template<>
struct RelocatesByBytes<QString> : std::bool_constant<QTypeInfo<QString>::isRelocatable>
{
};

// A shared_ptr is a pointer to the value and one to the control block, which points
// at the value, never back at a shared_ptr.
template<class T>
struct RelocatesByBytes<std::shared_ptr<T>> : std::true_type
{
};

// A variant holds its value in place beside the index of its alternative.
template<class... Ts>
struct RelocatesByBytes<std::variant<Ts...>> : std::bool_constant<(RelocatesByBytes<Ts>::value && ...)>
{
};

// A vector of values that may move by their bytes alone (RelocatesByBytes), the subset of
// std::vector's interface the attribute tables use. Growing and shrinking reallocate
// the bytes, often in place, instead of moving each value. A vector may start in room
// it does not own (bytes its owner keeps while the vector lives there, see useRoom):
// it leaves them for bytes of its own once it needs more, and never frees them.
template<class T>
class RelocatingVector
{
    static_assert(RelocatesByBytes<T>::value,
                  "RelocatingVector moves its values by their bytes: the type must opt in to RelocatesByBytes");

public:
    using value_type = T;
    using iterator = T *;
    using const_iterator = const T *;

    RelocatingVector() = default;
    RelocatingVector(const RelocatingVector &other)
    {
        reserve(other.m_size);
        std::uninitialized_copy(other.begin(), other.end(), m_data);
        m_size = other.m_size;
    }
    // The values of a vector in room of its owner move by their bytes: the room stays.
    RelocatingVector(RelocatingVector &&other) { take(other); }
    RelocatingVector &operator=(const RelocatingVector &other)
    {
        if (this != &other)
            *this = RelocatingVector(other);
        return *this;
    }
    RelocatingVector &operator=(RelocatingVector &&other)
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~RelocatingVector() { release(); }

    // Starts an empty vector that has no bytes yet in room for capacity values, which
    // its owner keeps for as long as the vector lives.
    void useRoom(T *room, std::size_t capacity)
    {
        Q_ASSERT(!m_data);
        m_data = room;
        m_capacity = capacity;
        m_inRoom = true;
    }

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T *begin() { return m_data; }
    T *end() { return m_data + m_size; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_size; }
    T &operator[](std::size_t index) { return m_data[index]; }
    const T &operator[](std::size_t index) const { return m_data[index]; }
    T &back() { return m_data[m_size - 1]; }
    const T &back() const { return m_data[m_size - 1]; }

    void reserve(std::size_t capacity)
    {
        if (capacity > m_capacity)
            reallocate(capacity);
    }
    void shrink_to_fit()
    {
        if (m_capacity > m_size)
            reallocate(m_size);
    }
    template<class... Args>
    T &emplace_back(Args &&...args)
    {
        if (m_size == m_capacity)
            reallocate(m_capacity ? 2 * m_capacity : 1);
        T *made = new (m_data + m_size) T(std::forward<Args>(args)...);
        ++m_size;
        return *made;
    }
    void pop_back()
    {
        std::destroy_at(m_data + m_size - 1);
        --m_size;
    }
    T *insert(const T *at, T value)
    {
        T *place = open(at, 1);
        new (place) T(std::move(value));
        return place;
    }
    template<class Iterator>
    T *insert(const T *at, Iterator first, Iterator last)
    {
        T *place = open(at, std::size_t(std::distance(first, last)));
        std::uninitialized_copy(first, last, place);
        return place;
    }
    T *erase(const T *at) { return erase(at, at + 1); }
    T *erase(const T *first, const T *last)
    {
        T *from = m_data + (first - m_data);
        const std::size_t count = std::size_t(last - first);
        std::destroy(from, from + count);
        std::memmove(static_cast<void *>(from), static_cast<const void *>(from + count),
                     std::size_t(end() - (from + count)) * sizeof(T));
        m_size -= count;
        return from;
    }

private:
    // Room for count values at at, the values from there on moved up by their bytes;
    // the room is not yet made values.
    T *open(const T *at, std::size_t count)
    {
        const std::size_t index = std::size_t(at - m_data);
        if (m_size + count > m_capacity)
            reallocate(std::max(m_size + count, 2 * m_capacity));
        T *place = m_data + index;
        std::memmove(static_cast<void *>(place + count), static_cast<const void *>(place),
                     (m_size - index) * sizeof(T));
        m_size += count;
        return place;
    }
    void release()
    {
        std::destroy(begin(), end());
        if (!m_inRoom)
            std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
        m_inRoom = false;
    }
    // Takes other's values, leaving it empty; from room it does not own, by copying
    // their bytes.
    void take(RelocatingVector &other)
    {
        if (other.m_inRoom) {
            reserve(other.m_size);
            if (other.m_size)
                std::memcpy(static_cast<void *>(m_data), static_cast<const void *>(other.m_data),
                            other.m_size * sizeof(T));
            m_size = std::exchange(other.m_size, 0);
            return;
        }
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    void reallocate(std::size_t capacity)
    {
        if (m_inRoom) {
            // The room is not given back; more goes into bytes of the vector's own.
            if (capacity <= m_capacity)
                return;
            void *moved = std::malloc(capacity * sizeof(T));
            if (!moved)
                throw std::bad_alloc();
            if (m_size)
                std::memcpy(moved, static_cast<const void *>(m_data), m_size * sizeof(T));
            m_data = static_cast<T *>(moved);
            m_capacity = capacity;
            m_inRoom = false;
            return;
        }
        if (capacity == 0) {
            std::free(m_data);
            m_data = nullptr;
            m_capacity = 0;
            return;
        }
        void *moved = std::realloc(static_cast<void *>(m_data), capacity * sizeof(T));
        if (!moved)
            throw std::bad_alloc();
        m_data = static_cast<T *>(moved);
        m_capacity = capacity;
    }

    T *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    bool m_inRoom = false; // m_data is room of the owner's
};

} // namespace Tarvel
