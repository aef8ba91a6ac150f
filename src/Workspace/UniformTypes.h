#pragma once

#include <QString>

#include <optional>

namespace Tarvel {

// The few uniform type identifiers the folder model needs, from our own table of file
// name extensions (letter case ignored): the type of an extension and whether it is
// an image type.
namespace UniformTypes {

inline constexpr const char png[] = "public.png";
inline constexpr const char image[] = "public.image";

// The identifier for a file name extension without its dot, or none for an
// extension the table does not know.
std::optional<QString> typeForExtension(const QString &extension);
bool conformsToImage(const QString &type);

} // namespace UniformTypes
} // namespace Tarvel
