#pragma once

#include "Diagrams/DiagramEngines.h"

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace Tarvel {

// Serves "tarvel-engine://host/<path>": "engines/<path>" from the Engines resource
// folder, every other path from the Host folder. Nothing outside those folders is
// reachable: "." and ".." components are refused. An engine file is served only when
// engines.json lists it, or its xz twin, with the SHA-256 of the bytes stored.
class EngineFiles : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    static constexpr const char *scheme = "tarvel-engine";
    static QUrl hostPageUrl() { return QUrl(QStringLiteral("tarvel-engine://host/host.html")); }

    explicit EngineFiles(QObject *parent = nullptr);
    // Folders and a manifest other than the installed resources, for tests.
    EngineFiles(std::optional<QString> hostFolder, std::optional<QString> enginesFolder,
                std::optional<DiagramEngineManifest> manifest = std::nullopt, QObject *parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    std::optional<QString> filePath(const QUrl &url) const;
    // The body served for a URL, or nothing when the request fails.
    std::optional<QByteArray> body(const QUrl &url) const;
    static QByteArray mimeType(const QString &filePath);
    // The file's bytes, or those of "<path>.xz" decompressed when the file is missing.
    static std::optional<QByteArray> contents(const QString &filePath);
    static std::optional<QByteArray> decompressXz(const QByteArray &compressed);

    // Registers the scheme with the web engine; call before the first profile exists.
    static void registerScheme();

private:
    struct Location
    {
        bool engine = false;
        QString relative; // inside its folder
    };
    std::optional<Location> locate(const QUrl &url) const;
    std::optional<QByteArray> engineFile(const QString &relative) const;

    std::optional<QString> m_hostFolder;
    std::optional<QString> m_enginesFolder;
    std::optional<DiagramEngineManifest> m_manifest;
};

} // namespace Tarvel
