#pragma once

#include "Platform/AttributedText.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/Render/RenderBlock.h"

#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace Tarvel {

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
        RenderBlock::Table table;
        RenderBlock::Image image;
        RenderBlock::FileChip chip;
        qint64 linkIndex = 0; // fileChip: index into the page text's links
        RenderBlock::Labelled labelled;
        DiagramBlock diagram;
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
    std::optional<AttributedText> listMarker; // the marker of the list item it opens
    std::optional<TableInfo> tableInfo;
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
