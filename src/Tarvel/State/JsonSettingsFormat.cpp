#include "Tarvel/State/JsonSettingsFormat.h"

#include "Tarvel/State/JsonRead_p.h"
#include "Tarvel/State/JsonWriter.h"

#include <QIODevice>
#include <QJsonObject>

namespace Tarvel {

namespace {

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.isEmpty())
        return true; // a file created empty holds no settings
    const auto json = JsonRead::parse(bytes);
    if (!json || !json->isObject())
        return false;
    const QJsonObject object = json->toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    const auto bytes = JsonWriter::write(object, JsonWriter::Layout::pretty);
    if (!bytes)
        return false;
    return device.write(*bytes + '\n') == bytes->size() + 1;
}

} // namespace

QSettings::Format jsonSettingsFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

std::unique_ptr<QSettings> openUserSettings()
{
    auto settings = std::make_unique<QSettings>(jsonSettingsFormat(), QSettings::UserScope, QStringLiteral("Tarvel"),
                                                QStringLiteral("Tarvel"));
    // The application's own preferences only, not the system-wide files.
    settings->setFallbacksEnabled(false);
    return settings;
}

} // namespace Tarvel
