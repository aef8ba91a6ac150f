#pragma once

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageTextBuilder.h"

#include <memory>

namespace Tarvel::PageTextSupport {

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

} // namespace Tarvel::PageTextSupport
