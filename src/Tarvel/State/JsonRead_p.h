#pragma once

// Strict readers for the members of our JSON state files: a required member must be
// present with the right type (null is not accepted there); an optional member may
// be missing or null, which both read as absent, and fails only with a wrong type.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace Tarvel::JsonRead {

// The whole text as JSON; nothing for malformed text (Qt's parser also refuses
// invalid UTF-8 and numbers out of the double range). A lone surrogate (an escape
// such as "\ud800" without its partner) spells no Unicode text and could only be
// written back altered, so the entry that holds it is left out, at every depth: an
// object member whose key has one, or whose value is such a text or an array
// holding one. A top-level array holding one reads as malformed.
std::optional<QJsonValue> parse(const QByteArray &bytes);

// Whether the text holds a surrogate code unit without its partner.
bool hasLoneSurrogate(const QString &text);

// An integral number that fits 64 bits ("3" and "3.0" both give 3, "3.5" nothing).
std::optional<qint64> integer(const QJsonValue &value);
// A finite number.
std::optional<double> number(const QJsonValue &value);
std::optional<bool> boolean(const QJsonValue &value);
std::optional<QString> string(const QJsonValue &value);
std::optional<QStringList> stringList(const QJsonValue &value);
// The canonical 36-character text of a UUID, either letter case.
std::optional<QUuid> uuid(const QJsonValue &value);

// A member that may be missing or null: outer nothing = wrong type (a failure),
// inner nothing = absent.
template<typename Reader>
auto optionalMember(const QJsonObject &object, const QString &key, Reader reader)
    -> std::optional<decltype(reader(QJsonValue()))>
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return decltype(reader(QJsonValue()))();
    auto read = reader(value);
    if (!read)
        return std::nullopt;
    return read;
}

} // namespace Tarvel::JsonRead
