/*
 * Turns the list of table windows into JSON and back. write encodes the entries with jsonData and
 * stores the bytes under fileName; read fetches the same file and hands its bytes to load. Both
 * directions share the key names below, and array order carries the window order.
 */
#include "Tarvel/State/TableWindowSession.h"

#include "Tarvel/State/JsonRead_p.h"
#include "Tarvel/State/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Tarvel {

namespace {
const QString windowsKey = QStringLiteral("tableWindows");
const QString routeKey = QStringLiteral("route");
const QString identityKey = QStringLiteral("identity");
} // namespace

QByteArray TableWindowSession::jsonData(const QList<Entry> &entries)
{
    QJsonArray array;
    for (const Entry &entry : entries) {
        QJsonObject object{{routeKey, entry.route.toJson()}};
        if (entry.identity)
            object.insert(identityKey, *entry.identity);
        array.append(object);
    }
    return JsonWriter::write(QJsonObject{{windowsKey, array}}, JsonWriter::Layout::pretty).value_or(QByteArray());
}

QList<TableWindowSession::Entry> TableWindowSession::load(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // The bytes must be a complete JSON document with an object at the top; empty input fails to
    // parse and ends here too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue windows = document.object().value(windowsKey);
    if (!windows.isArray())
        return {};
    QList<Entry> entries;
    for (const QJsonValue &value : windows.toArray()) {
        if (!value.isObject())
            return {};
        const QJsonObject object = value.toObject();
        const std::optional<TableWindowRoute> route = TableWindowRoute::fromJson(object.value(routeKey));
        // Two levels of optional: an empty outer one means a malformed member and fails the load,
        // while an empty inner one means no identity was saved and is valid.
        const auto identity = JsonRead::optionalMember(object, identityKey, JsonRead::string);
        if (!route || !identity)
            return {};
        entries.append(Entry{*route, *identity});
    }
    return entries;
}

QList<TableWindowSession::Entry> TableWindowSession::read(const AppStateLocation &location)
{
    const std::optional<QByteArray> bytes = readStateFile(location.filePath(fileName));
    return bytes ? load(*bytes) : QList<Entry>();
}

StateWriteResult TableWindowSession::write(const AppStateLocation &location, const QList<Entry> &entries)
{
    const QByteArray bytes = jsonData(entries);
    // Even an empty list encodes to an object holding an empty array, so empty bytes can only mean
    // that encoding failed; returning here keeps the earlier file.
    if (bytes.isEmpty())
        return StateWriteResult::notEncodable;
    return writeStateFile(location.filePath(fileName), bytes);
}

} // namespace Tarvel
