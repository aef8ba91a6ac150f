#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace Tarvel {

// Serves "tarvel-engine://host/<path>": "engines/<path>" from the Engines resource
// folder, every other path from the Host folder. Nothing outside those folders is
// reachable: "." and ".." components are refused.
class EngineFiles : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    static constexpr const char *scheme = "tarvel-engine";
    static QUrl hostPageUrl() { return QUrl(QStringLiteral("tarvel-engine://host/host.html")); }

    explicit EngineFiles(QObject *parent = nullptr);
    // Folders other than the installed resources, for tests.
    EngineFiles(std::optional<QString> hostFolder, std::optional<QString> enginesFolder, QObject *parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    std::optional<QString> filePath(const QUrl &url) const;
    static QByteArray mimeType(const QString &filePath);
    // The file's bytes, or those of "<path>.xz" decompressed when the file is missing.
    static std::optional<QByteArray> contents(const QString &filePath);
    static std::optional<QByteArray> decompressXz(const QByteArray &compressed);

    // Registers the scheme with the web engine; call before the first profile exists.
    static void registerScheme();

private:
    std::optional<QString> m_hostFolder;
    std::optional<QString> m_enginesFolder;
};

} // namespace Tarvel
