#pragma once

#include "Platform/AttributedText.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/Render/RenderBlock.h"

#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace Tarvel {

// A value of its own, kept apart: null until reached through a non-const object (made
// then, as a default value), read as a default value while null; a const read never
// writes. For the members of an object of which most instances use none: each costs
// a pointer, not its size. Copies copy the value.
template<class T>
class ValueBox
{
public:
    ValueBox() = default;
    ValueBox(const T &value) : m_value(std::make_unique<T>(value)) {}
    ValueBox(T &&value) : m_value(std::make_unique<T>(std::move(value))) {}
    ValueBox(const ValueBox &other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    ValueBox(ValueBox &&) noexcept = default;
    ValueBox &operator=(const ValueBox &other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    ValueBox &operator=(ValueBox &&) noexcept = default;
    ValueBox &operator=(const T &value)
    {
        get() = value;
        return *this;
    }
    ValueBox &operator=(T &&value)
    {
        get() = std::move(value);
        return *this;
    }

    const T &get() const { return m_value ? *m_value : defaultValue(); }
    T &get()
    {
        if (!m_value)
            m_value = std::make_unique<T>();
        return *m_value;
    }
    operator const T &() const { return get(); }
    const T &operator*() const { return get(); }
    T &operator*() { return get(); }
    const T *operator->() const { return &get(); }
    T *operator->() { return &get(); }
    friend bool operator==(const ValueBox &a, const ValueBox &b) { return a.get() == b.get(); }

private:
    static const T &defaultValue()
    {
        static const T value{};
        return value;
    }

    std::unique_ptr<T> m_value;
};

// An optional value kept apart, as std::optional reads: a pointer where most
// objects hold none. Copies copy the value.
template<class T>
class OptionalBox
{
public:
    OptionalBox() = default;
    OptionalBox(std::nullopt_t) {}
    OptionalBox(const T &value) : m_value(std::make_unique<T>(value)) {}
    OptionalBox(T &&value) : m_value(std::make_unique<T>(std::move(value))) {}
    OptionalBox(const OptionalBox &other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
    OptionalBox(OptionalBox &&) noexcept = default;
    OptionalBox &operator=(const OptionalBox &other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    OptionalBox &operator=(OptionalBox &&) noexcept = default;
    OptionalBox &operator=(std::nullopt_t)
    {
        m_value.reset();
        return *this;
    }
    OptionalBox &operator=(const T &value)
    {
        emplace(value);
        return *this;
    }
    OptionalBox &operator=(T &&value)
    {
        emplace(std::move(value));
        return *this;
    }
    OptionalBox &operator=(std::optional<T> &&value)
    {
        if (value)
            emplace(std::move(*value));
        else
            reset();
        return *this;
    }

    bool has_value() const { return bool(m_value); }
    explicit operator bool() const { return has_value(); }
    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return m_value.get(); }
    T *operator->() { return m_value.get(); }
    void reset() { m_value.reset(); }
    template<class... Arguments>
    T &emplace(Arguments &&...arguments)
    {
        m_value = std::make_unique<T>(std::forward<Arguments>(arguments)...);
        return *m_value;
    }
    friend bool operator==(const OptionalBox &a, const OptionalBox &b)
    {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }

private:
    std::unique_ptr<T> m_value;
};

// A code block drawn as a diagram.
struct DiagramBlock
{
    QString notation; // the notation's raw value (DiagramNotation::rawValue)
    QString source;
    bool isPreview = false;
    bool chrome = false;
    friend bool operator==(const DiagramBlock &, const DiagramBlock &) = default;
};

// What one attachment character of the page text stands for. The page view makes
// and places its view; the page text only holds this description. Identity matters:
// it is held by shared_ptr and compared as an object.
class PageAttachment : public AttributeObject
{
public:
    struct Content
    {
        enum class Tag { codeHeader, table, image, fileChip, labelled, divider, diagram };
        Tag tag = Tag::divider;
        std::optional<QString> language; // codeHeader
        QString text;                    // codeHeader: the code
        // Each kind uses one or two of these: the large ones are boxed.
        ValueBox<RenderBlock::Table> table;
        ValueBox<RenderBlock::Image> image;
        ValueBox<RenderBlock::FileChip> chip;
        qint64 linkIndex = 0; // fileChip: index into the page text's links
        RenderBlock::Labelled labelled;
        ValueBox<DiagramBlock> diagram;
    };

    struct TableInfo
    {
        qint64 ordinal = 0; // 0-based among the page's tables
        std::optional<QString> title;
        RenderBlock::Table table;
        // Names the table across renders: the ordinal, "-", and the FNV-1a hash (64
        // bits, lower-case hex) of the header cells' texts joined with "|".
        QString identity;

        static QString identityOf(qint64 ordinal, const QList<QList<InlineRun>> &header);
    };

    PageAttachment(Content content, PageStyle style) : content(std::move(content)), style(std::move(style)) {}

    // The object replacement character that stands for an attachment in the text.
    static constexpr char16_t character = 0xFFFC;

    Content content;
    PageStyle style;
    // Most attachments have neither: each is boxed.
    OptionalBox<AttributedText> listMarker; // the marker of the list item it opens
    OptionalBox<TableInfo> tableInfo;
    bool leading = false; // an image inside a list item: aligned to the leading edge
    bool inRow = false;
    std::optional<QString> diagramSlot; // images of diagram files: "path#n"
    // A diagram block's last drawn size (points at zoom 1) and the failure it shows,
    // kept across the views the page view makes and drops for it. Main thread only.
    mutable std::optional<QSizeF> diagramSize;
    mutable std::optional<QString> diagramFailure;
};

// A symbol image drawn inline (a task checkbox, a callout's icon).
class SymbolAttachment : public AttributeObject
{
public:
    QString symbolName;
    QString accessibilityDescription;
    double pointSize = 0;
    double weight = 0;
    double originY = 0;  // bounds origin, below the baseline when negative
    double fallbackSize = 0; // width and height when the symbol is unavailable
};

} // namespace Tarvel
