#pragma once

#include "Platform/AttributedText.h"

#include <memory>
#include <typeinfo>

namespace Tarvel {

// The box a value holds when it is exactly a Box, else null: a type comparison in
// place of a cast through the hierarchy, for walks over every run of a page. The
// page text's boxes have no subclasses.
template<class Box>
Box *boxOfType(const AttributeValue &value)
{
    const auto *object = std::get_if<std::shared_ptr<AttributeObject>>(&value);
    if (!object || !*object)
        return nullptr;
    const AttributeObject &held = **object;
    if (typeid(held) != typeid(Box))
        return nullptr;
    return static_cast<Box *>(object->get());
}

// The same, sharing the box.
template<class Box>
std::shared_ptr<Box> sharedBoxOfType(const AttributeValue &value)
{
    if (!boxOfType<Box>(value))
        return nullptr;
    return std::static_pointer_cast<Box>(std::get<std::shared_ptr<AttributeObject>>(value));
}

} // namespace Tarvel
