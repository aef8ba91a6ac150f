#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tarvel {

// engines.json: every engine with its files and their SHA-256 sums. Every key is
// required with its JSON type, also those nothing reads; otherwise there is no manifest.
struct DiagramEngineFile
{
    QString path; // relative to the Engines folder
    QString sha256; // 64 lowercase hex digits
    qint64 size = 0;
    friend bool operator==(const DiagramEngineFile &, const DiagramEngineFile &) = default;
};

struct DiagramEngine
{
    QString id;
    QString title;
    QString package;
    QString version;
    QString licence;
    QList<DiagramEngineFile> files;
    qint64 size = 0;
    friend bool operator==(const DiagramEngine &, const DiagramEngine &) = default;
};

struct DiagramEngineManifest
{
    QList<DiagramEngine> engines;
    qint64 size = 0;

    static std::optional<DiagramEngineManifest> decode(const QByteArray &json);
    // The version of the first engine with this id.
    std::optional<QString> engineVersion(const QString &id) const;
    // The engine of that id that serves this file, for its MIME type and checks.
    const DiagramEngineFile *file(const QString &path) const;
};

// The engine and host page resources: a folder with "Engines" (engines.json and the
// engine files) and "Host" (host.html, host.js). The folder is found once: the
// environment's TARVEL_DIAGRAM_RESOURCES, then share/tarvel/Diagrams beside the
// program's folder, then the build tree's. Everything is read once and kept.
class DiagramEngines
{
public:
    DiagramEngines() = delete;

    static std::optional<QString> folder();
    static std::optional<QString> hostFolder();
    static const std::optional<DiagramEngineManifest> &manifest();
    static std::optional<QString> engineVersion(const QString &id);
    // 16 hex digits over host.html then host.js; "?" without a Host folder.
    static QString hostVersion();
    // The paths of the engine files that are missing or whose digest differs, in
    // manifest order; "engines.json" alone without a manifest.
    static QStringList verifyFiles();

    // The same over given folders, read anew on each call.
    static std::optional<DiagramEngineManifest> loadManifest(const std::optional<QString> &enginesFolder);
    static QString hostVersion(const std::optional<QString> &hostFolder);
    static QStringList verifyFiles(const std::optional<QString> &enginesFolder,
                                   const std::optional<DiagramEngineManifest> &manifest);
    static QString sha256Hex(const QByteArray &bytes);
};

} // namespace Tarvel
