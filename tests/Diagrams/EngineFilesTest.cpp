#include "Diagrams/DiagramHost/EngineFiles.h"
#include "Diagrams/DiagramHost/RequestGuard.h"

#include <gtest/gtest.h>

using namespace Tarvel;

TEST(EngineFiles, UrlsNameFilesOnlyInsideTheTwoFolders)
{
    const EngineFiles files(QStringLiteral("/res/Host"), QStringLiteral("/res/Engines"));
    const struct
    {
        const char *url;
        std::optional<QString> path;
    } cases[] = {
        {"tarvel-engine://host/host.html", QStringLiteral("/res/Host/host.html")},
        {"tarvel-engine://host/host.js", QStringLiteral("/res/Host/host.js")},
        {"tarvel-engine://host/engines/viz/viz.wasm", QStringLiteral("/res/Engines/viz/viz.wasm")},
        {"tarvel-engine://host//engines//katex/fonts/a.woff2", QStringLiteral("/res/Engines/katex/fonts/a.woff2")},
        {"tarvel-engine://host/engines", std::nullopt},
        {"tarvel-engine://host/engines/", std::nullopt},
        {"tarvel-engine://host/", std::nullopt},
        {"tarvel-engine://other/host.html", std::nullopt},
        {"tarvel-engine://host/engines/a/%2E%2E/b.js", std::nullopt},
        {"tarvel-engine://host/engines/./b.js", std::nullopt},
        {"https://host/host.html", std::nullopt},
        {"file:///res/Host/host.html", std::nullopt},
    };
    for (const auto &c : cases) {
        // QUrl would fold "." and ".." away; the raw path is what the engine sends.
        const QUrl url(QString::fromUtf8(c.url), QUrl::TolerantMode);
        EXPECT_EQ(files.filePath(url), c.path) << c.url;
    }
    EXPECT_FALSE(EngineFiles(std::nullopt, QStringLiteral("/e")).filePath(QUrl(QStringLiteral("tarvel-engine://host/host.html"))));
}

TEST(EngineFiles, ContentTypesByExactExtension)
{
    const struct
    {
        const char *name;
        const char *type;
    } cases[] = {
        {"host.html", "text/html"},     {"a.js", "text/javascript"},  {"a.mjs", "text/javascript"},
        {"a.css", "text/css"},          {"v.wasm", "application/wasm"}, {"f.woff2", "font/woff2"},
        {"m.json", "application/json"}, {"d.xml", "application/xml"}, {"p.svg", "image/svg+xml"},
        {"p.png", "image/png"},         {"p.gif", "image/gif"},       {"p.jpg", "image/jpeg"},
        {"p.jpeg", "image/jpeg"},       {"V.WASM", "application/octet-stream"},
        {"README", "application/octet-stream"}, {"f.woff", "application/octet-stream"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EngineFiles::mimeType(QStringLiteral("/x/") + QString::fromUtf8(c.name)), QByteArray(c.type)) << c.name;
}

TEST(RequestGuard, OnlyEngineFilesAndInlineDataPass)
{
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {
        {"tarvel-engine://host/engines/a.js", true},
        {"tarvel-engine://elsewhere/a.js", false},
        {"data:image/png;base64,AAAA", true},
        {"data:text/html,<script>1</script>", false},
        {"blob:tarvel-engine://host/1234", true},
        {"blob:https://example.org/1234", false},
        {"http://127.0.0.1/x", false},
        {"https://example.org/x", false},
        {"ws://127.0.0.1/x", false},
        {"wss://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"ftp://127.0.0.1/x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RequestGuard::allows(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}
