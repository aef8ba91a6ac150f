#pragma once

#include <cstddef>
#include <new>

namespace Tarvel {

// Gives the one block that std::allocate_shared makes a shared pointer's count and
// value in some bytes more, after them, and says where those start: for a value that
// keeps its first data in the same allocation.
template<class T>
struct TrailingAllocator
{
    using value_type = T;

    std::size_t extra = 0;
    std::byte **trailing = nullptr;

    TrailingAllocator(std::size_t extra, std::byte **trailing) : extra(extra), trailing(trailing) {}
    template<class U>
    TrailingAllocator(const TrailingAllocator<U> &other) : extra(other.extra), trailing(other.trailing)
    {
    }
    T *allocate(std::size_t n)
    {
        constexpr std::size_t align = alignof(std::max_align_t);
        const std::size_t head = (n * sizeof(T) + align - 1) / align * align;
        void *block = ::operator new(head + extra);
        *trailing = static_cast<std::byte *>(block) + head;
        return static_cast<T *>(block);
    }
    void deallocate(T *block, std::size_t) { ::operator delete(block); }
    template<class U>
    friend bool operator==(const TrailingAllocator &a, const TrailingAllocator<U> &b)
    {
        return a.extra == b.extra && a.trailing == b.trailing;
    }
};

} // namespace Tarvel
