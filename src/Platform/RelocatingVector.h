#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace Tarvel {

// A vector of values that may move by their bytes alone (as Qt's relocatable types:
// no value points into itself or is pointed at by address), the subset of
// std::vector's interface the attribute tables use. Growing and shrinking reallocate
// the bytes, often in place, instead of moving each value.
template<class T>
class RelocatingVector
{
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
    RelocatingVector(RelocatingVector &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    RelocatingVector &operator=(const RelocatingVector &other)
    {
        if (this != &other) {
            RelocatingVector copy(other);
            swap(copy);
        }
        return *this;
    }
    RelocatingVector &operator=(RelocatingVector &&other) noexcept
    {
        RelocatingVector moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~RelocatingVector()
    {
        std::destroy(begin(), end());
        std::free(m_data);
    }

    void swap(RelocatingVector &other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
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

private:
    void reallocate(std::size_t capacity)
    {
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
};

} // namespace Tarvel
