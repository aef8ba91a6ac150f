#include "Tarvel/State/JsonSettingsFormat.h"

#include "Platform/FileSystem.h"
#include "Tarvel/State/AppStateLocation.h"
#include "Tarvel/State/JsonRead_p.h"
#include "Tarvel/State/JsonWriter.h"

#include <QIODevice>
#include <QJsonObject>
#include <QStandardPaths>

#include <optional>

namespace Tarvel {

namespace {

std::optional<QJsonObject> settingsObject(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QJsonObject(); // a file created empty holds no settings
    const auto json = JsonRead::parse(bytes);
    if (!json || !json->isObject())
        return std::nullopt;
    return json->toObject();
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const std::optional<QJsonObject> object = settingsObject(device.readAll());
    if (!object)
        return false;
    for (auto it = object->begin(); it != object->end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

// A name beside path for what cannot be read as settings; an earlier kept file with
// other content is never replaced.
std::optional<QString> asideName(const QString &path, const std::optional<QByteArray> &bytes)
{
    for (int number = 1; number <= 100; ++number) {
        const QString name = path + QLatin1String(".damaged")
            + (number == 1 ? QString() : QLatin1Char('-') + QString::number(number));
        const RegularFileRead existing = FileSystem::readRegularFile(name, maxStateFileBytes);
        if (existing.status == RegularFileRead::Status::notFound)
            return name;
        if (bytes && existing.isOk() && existing.bytes == *bytes)
            return std::nullopt; // kept already
    }
    return std::nullopt;
}

void keepUnreadableSettingsAside(const QString &path)
{
    const RegularFileRead read = FileSystem::readRegularFile(path, maxStateFileBytes);
    switch (read.status) {
    case RegularFileRead::Status::ok:
        if (settingsObject(read.bytes))
            return;
        if (const std::optional<QString> aside = asideName(path, read.bytes))
            FileSystem::writeNew(*aside, read.bytes);
        return;
    case RegularFileRead::Status::notRegular:
    case RegularFileRead::Status::tooLarge:
        if (const std::optional<QString> aside = asideName(path, std::nullopt))
            FileSystem::renameNoReplace(path, *aside);
        return;
    case RegularFileRead::Status::notFound:
    case RegularFileRead::Status::error:
        return;
    }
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

std::unique_ptr<QSettings> openSettingsFile(const QString &path)
{
    // QSettings reads the file as it is constructed, so the file is checked before.
    keepUnreadableSettingsAside(path);
    return std::make_unique<QSettings>(path, jsonSettingsFormat());
}

std::unique_ptr<QSettings> openUserSettings()
{
    // Where QSettings keeps the user scope of organisation and application "Tarvel";
    // named by path so that it can be checked before it is read, and so that the
    // system-wide files never fall back in.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return openSettingsFile(folder + QLatin1String("/Tarvel/Tarvel.json"));
}

} // namespace Tarvel
