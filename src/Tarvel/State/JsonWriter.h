#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <optional>

namespace Tarvel::JsonWriter {

enum class Layout { compact, pretty };

// Writes a JSON value in the one form our state files use: members of every object
// in ascending order of their keys' UTF-8 bytes, "/" written as "\/", characters
// outside ASCII as UTF-8, integers without a fraction. Pretty output puts one member
// or element per line, indented by two spaces, with " : " between key and value.
// Gives nothing when the value holds a number that is not finite.
std::optional<QByteArray> write(const QJsonValue &value, Layout layout);

} // namespace Tarvel::JsonWriter
