#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace Tarvel {

// An optional value in a box that copies share: a copy costs a pointer, so a value
// that many runs carry (their text container, a link) is stored once. Reads see
// the value as const; edit() gives this holder a box of its own first, so changing
// one copy never changes another. The box keeps its own count (thread-safe, as a
// shared_ptr's), so a holder is one pointer wide.
template<class T>
class SharedOptional
{
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(const T &value) : m_box(new Box(value)) {}
    SharedOptional(T &&value) : m_box(new Box(std::move(value))) {}
    SharedOptional(const std::optional<T> &value) : m_box(value ? new Box(*value) : nullptr) {}
    SharedOptional(std::optional<T> &&value) : m_box(value ? new Box(std::move(*value)) : nullptr) {}
    SharedOptional(const SharedOptional &other) : m_box(other.m_box)
    {
        if (m_box)
            m_box->count.fetch_add(1, std::memory_order_relaxed);
    }
    SharedOptional(SharedOptional &&other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
    SharedOptional &operator=(const SharedOptional &other)
    {
        SharedOptional(other).swap(*this);
        return *this;
    }
    SharedOptional &operator=(SharedOptional &&other) noexcept
    {
        SharedOptional(std::move(other)).swap(*this);
        return *this;
    }
    ~SharedOptional() { release(m_box); }

    bool has_value() const { return m_box != nullptr; }
    explicit operator bool() const { return m_box != nullptr; }
    const T &operator*() const { return m_box->value; }
    const T *operator->() const { return &m_box->value; }
    const T &value() const
    {
        if (!m_box)
            throw std::bad_optional_access();
        return m_box->value;
    }
    T value_or(const T &fallback) const { return m_box ? m_box->value : fallback; }
    void reset() { release(std::exchange(m_box, nullptr)); }
    std::optional<T> toOptional() const { return m_box ? std::optional<T>(m_box->value) : std::nullopt; }
    operator std::optional<T>() const { return toOptional(); }

    // Whether both hold the same box (not merely equal values).
    bool sharesBoxWith(const SharedOptional &other) const { return m_box == other.m_box; }

    // The value for changing, held by this copy alone. Must hold a value.
    T &edit()
    {
        Q_ASSERT(m_box);
        if (m_box->count.load(std::memory_order_acquire) > 1) {
            Box *own = new Box(m_box->value);
            release(std::exchange(m_box, own));
        }
        return m_box->value;
    }

    // The value for changing in place when this box has exactly holders holders, this
    // copy among them, all known to the caller to want the change; null otherwise.
    T *editHeldBy(qsizetype holders)
    {
        return m_box && m_box->count.load(std::memory_order_acquire) == holders ? &m_box->value : nullptr;
    }

    // Makes each of the count holders that holderAt(0), ..., holderAt(count - 1) name
    // (this not among them) a copy of this, with one change of the box's count for
    // them all.
    template<class HolderAt>
    void shareWith(qsizetype count, HolderAt holderAt) const
    {
        if (count <= 0)
            return;
        // Counted first, so that a holder letting go of this same box never frees it.
        if (m_box)
            m_box->count.fetch_add(int(count), std::memory_order_relaxed);
        for (qsizetype i = 0; i < count; ++i)
            release(std::exchange(holderAt(i).m_box, m_box));
    }

    void swap(SharedOptional &other) noexcept { std::swap(m_box, other.m_box); }

    friend bool operator==(const SharedOptional &a, const SharedOptional &b)
    {
        if (a.m_box == b.m_box)
            return true;
        return a.m_box && b.m_box && a.m_box->value == b.m_box->value;
    }
    friend bool operator==(const SharedOptional &a, const T &b) { return a.m_box && a.m_box->value == b; }
    friend bool operator==(const SharedOptional &a, const std::optional<T> &b)
    {
        return a.m_box ? b && a.m_box->value == *b : !b;
    }
    friend bool operator==(const SharedOptional &a, std::nullopt_t) { return !a.m_box; }

private:
    struct Box
    {
        template<class... Args>
        explicit Box(Args &&...args) : value(std::forward<Args>(args)...)
        {
        }
        std::atomic<int> count{1};
        T value;
    };

    static void release(Box *box)
    {
        if (box && box->count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete box;
    }

    Box *m_box = nullptr;
};

// A value in a box that copies share, for large fields that most holders leave at
// their default: the default takes no box at all. Reads are const; edit() gives
// this holder a box of its own first.
template<class T>
class SharedValue
{
public:
    SharedValue() = default;
    SharedValue(const T &value) : m_box(std::make_shared<T>(value)) {}
    SharedValue(T &&value) : m_box(std::make_shared<T>(std::move(value))) {}

    const T &get() const { return m_box ? *m_box : defaultValue(); }
    const T &operator*() const { return get(); }
    const T *operator->() const { return &get(); }
    operator const T &() const { return get(); }

    T &edit()
    {
        if (!m_box)
            m_box = std::make_shared<T>();
        else if (m_box.use_count() > 1)
            m_box = std::make_shared<T>(*m_box);
        return *m_box;
    }

    friend bool operator==(const SharedValue &a, const SharedValue &b)
    {
        return a.m_box == b.m_box || a.get() == b.get();
    }

private:
    static const T &defaultValue()
    {
        static const T value{};
        return value;
    }
    std::shared_ptr<T> m_box;
};

} // namespace Tarvel
