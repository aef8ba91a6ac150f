/*
 * Finds the folders of the diagram engines and of their host page, decodes engines.json and
 * compares the engine files with the SHA-256 sums listed there. The folders, the manifest and the
 * host version are each worked out on first use and kept in function statics, a failure included,
 * so later changes on disk are not noticed during the run. The overloads that take a folder do
 * their work anew on each call. Decoding is all or nothing: a single malformed engine or file
 * entry rejects the whole manifest.
 */
#include "Diagrams/DiagramEngines.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#ifndef TARVEL_DIAGRAMS_BUILD_DIR
#define TARVEL_DIAGRAMS_BUILD_DIR ""
#endif

namespace Tarvel {

namespace {

// Returns false and leaves out untouched when the key is missing or holds another type. The type
// is tested first because toString() would turn a number into an empty string without complaint.
bool readString(const QJsonObject &object, const char *key, QString &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// JSON numbers arrive as doubles, so whole numbers have to be told from fractions here: 3.0 is
// read as 3, while 3.5 is refused.
bool readInteger(const QJsonObject &object, const char *key, qint64 &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The bounds are -2^63 and 2^63. The upper one is excluded because 2^63 is one more than the
    // largest qint64, and converting a double out of range is undefined.
    if (number != std::floor(number) || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18)
        return false;
    out = qint64(number);
    return true;
}

std::optional<DiagramEngineFile> decodeFile(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    DiagramEngineFile file;
    if (!readString(object, "path", file.path) || !readString(object, "sha256", file.sha256)
        || !readInteger(object, "size", file.size))
        return std::nullopt;
    return file;
}

// All the fields are required. The engine's size is taken as written and not compared with the
// sizes of its files.
std::optional<DiagramEngine> decodeEngine(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    DiagramEngine engine;
    if (!readString(object, "id", engine.id) || !readString(object, "title", engine.title)
        || !readString(object, "package", engine.package) || !readString(object, "version", engine.version)
        || !readString(object, "licence", engine.licence) || !readInteger(object, "size", engine.size))
        return std::nullopt;
    const QJsonValue files = object.value(QLatin1String("files"));
    if (!files.isArray())
        return std::nullopt;
    for (const QJsonValue &entry : files.toArray()) {
        auto file = decodeFile(entry);
        if (!file)
            return std::nullopt;
        engine.files.append(*file);
    }
    return engine;
}

// Cleaning resolves the \"..\" of the installed path by text: /usr/bin/../share/tarvel/Diagrams
// becomes /usr/share/tarvel/Diagrams.
std::optional<QString> existingFolder(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return QDir::cleanPath(path);
}

std::optional<QString> resourceFolder()
{
    // Runs once, on the first call, so the environment variable has no effect when it is set
    // later. That call should come after the application object exists, or the folder beside the
    // program is left out for the whole run.
    static const std::optional<QString> found = []() -> std::optional<QString> {
        QStringList candidates;
        const QString fromEnvironment = qEnvironmentVariable("TARVEL_DIAGRAM_RESOURCES");
        if (!fromEnvironment.isEmpty())
            candidates.append(fromEnvironment);
        if (QCoreApplication::instance())
            candidates.append(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tarvel/Diagrams"));
        candidates.append(QString::fromUtf8(TARVEL_DIAGRAMS_BUILD_DIR));
        // The first folder that exists wins, so the environment goes before the installed folder
        // and that before the build folder. Only the root is tested: if it lacks a subfolder, the
        // remaining candidates are not tried for it.
        for (const QString &candidate : candidates) {
            if (auto folder = existingFolder(candidate))
                return folder;
        }
        return std::nullopt;
    }();
    return found;
}

std::optional<QString> subfolder(const char *name)
{
    const auto root = resourceFolder();
    if (!root)
        return std::nullopt;
    return existingFolder(*root + u'/' + QLatin1String(name));
}

} // namespace

std::optional<DiagramEngineManifest> DiagramEngineManifest::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    DiagramEngineManifest manifest;
    if (!readInteger(object, "size", manifest.size))
        return std::nullopt;
    const QJsonValue engines = object.value(QLatin1String("engines"));
    if (!engines.isArray())
        return std::nullopt;
    for (const QJsonValue &entry : engines.toArray()) {
        auto engine = decodeEngine(entry);
        if (!engine)
            return std::nullopt;
        manifest.engines.append(*engine);
    }
    return manifest;
}

// With a repeated id the first engine in the manifest's order answers.
std::optional<QString> DiagramEngineManifest::engineVersion(const QString &id) const
{
    for (const DiagramEngine &engine : engines) {
        if (engine.id == id)
            return engine.version;
    }
    return std::nullopt;
}

// The pointer leads into this manifest's own lists, so it holds only while the manifest lives and
// is not changed. Null means that no engine lists the path, which must match exactly as written in
// the manifest.
const DiagramEngineFile *DiagramEngineManifest::file(const QString &path) const
{
    for (const DiagramEngine &engine : engines) {
        for (const DiagramEngineFile &entry : engine.files) {
            if (entry.path == path)
                return &entry;
        }
    }
    return nullptr;
}

std::optional<QString> DiagramEngines::folder()
{
    static const std::optional<QString> found = subfolder("Engines");
    return found;
}

std::optional<QString> DiagramEngines::hostFolder()
{
    static const std::optional<QString> found = subfolder("Host");
    return found;
}

// The reference stays valid for the rest of the run, and so do pointers that file() gives from
// this manifest.
const std::optional<DiagramEngineManifest> &DiagramEngines::manifest()
{
    static const std::optional<DiagramEngineManifest> loaded = loadManifest(folder());
    return loaded;
}

std::optional<QString> DiagramEngines::engineVersion(const QString &id)
{
    const auto &loaded = manifest();
    if (!loaded)
        return std::nullopt;
    return loaded->engineVersion(id);
}

QString DiagramEngines::hostVersion()
{
    static const QString version = hostVersion(hostFolder());
    return version;
}

// Reads and hashes the files again on each call; only the folder and the manifest are kept.
QStringList DiagramEngines::verifyFiles() { return verifyFiles(folder(), manifest()); }

std::optional<DiagramEngineManifest> DiagramEngines::loadManifest(const std::optional<QString> &enginesFolder)
{
    if (!enginesFolder)
        return std::nullopt;
    QFile file(*enginesFolder + QStringLiteral("/engines.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DiagramEngineManifest::decode(file.readAll());
}

// The version follows the content of the host files, so an edit to either gives a new one. A
// question mark stands for a folder that does not exist.
QString DiagramEngines::hostVersion(const std::optional<QString> &hostFolder)
{
    if (!hostFolder || !QFileInfo(*hostFolder).isDir())
        return QStringLiteral("?");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Both files feed one hash, so their order is part of the result. A file that cannot be opened
    // adds nothing to it.
    for (const char *name : {"host.html", "host.js"}) {
        QFile file(*hostFolder + u'/' + QLatin1String(name));
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    // The first 8 bytes of the hash give 16 hex digits.
    return QString::fromLatin1(hash.result().left(8).toHex());
}

QStringList DiagramEngines::verifyFiles(const std::optional<QString> &enginesFolder,
                                        const std::optional<DiagramEngineManifest> &manifest)
{
    // Without a folder or a manifest there is nothing to compare, so the manifest's own name is
    // reported. An empty list therefore means that each listed file was read and matched.
    if (!enginesFolder || !QFileInfo(*enginesFolder).isDir() || !manifest)
        return {QStringLiteral("engines.json")};
    QStringList failed;
    for (const DiagramEngine &engine : manifest->engines) {
        for (const DiagramEngineFile &entry : engine.files) {
            QFile file(*enginesFolder + u'/' + entry.path);
            // The comparison is exact and toHex() writes lower case, so the sums in the manifest
            // must be in lower case too. A file that cannot be opened is reported like one with
            // other content; files that the manifest does not list go unnoticed.
            if (!file.open(QIODevice::ReadOnly) || sha256Hex(file.readAll()) != entry.sha256)
                failed.append(entry.path);
        }
    }
    return failed;
}

QString DiagramEngines::sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace Tarvel
