/*
 * Checks which requests a drawing page may make and what bytes it gets back. EngineFiles turns a
 * tarvel-engine URL into a path in the host or the engines folder, picks a content type from the
 * name and reads the file or unpacks its xz twin. With a manifest, body() also compares an engine
 * file's digest before serving it. RequestGuard decides by the URL alone. The later tests write
 * real files into a temporary folder, while the first ones work on names only.
 */
#include "Diagrams/DiagramHost/EngineFiles.h"
#include "Diagrams/DiagramHost/RequestGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <lzma.h>

using namespace Tarvel;

// Neither folder needs to exist, since filePath() works on the names. The path after engines/ is
// looked up in the second folder, any other in the first, and an empty result means refused.
TEST(EngineFiles, UrlsNameFilesOnlyInsideTheTwoFolders)
{
    const EngineFiles files(QStringLiteral("/res/Host"), QStringLiteral("/res/Engines"));
    const struct
    {
        const char *url;
        // Doubled slashes count as one, but a "." or ".." segment is refused even when
        // percent-encoded, and so is a folder without a file name.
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
    // With no host folder a host URL has no path, even though the engines folder is set.
    EXPECT_FALSE(EngineFiles(std::nullopt, QStringLiteral("/e")).filePath(QUrl(QStringLiteral("tarvel-engine://host/host.html"))));
}

// The comparison minds case and takes the whole extension: V.WASM and f.woff fall back to
// application/octet-stream, though v.wasm and f.woff2 have types of their own.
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

// Allowing a scheme is not enough: an inline image passes but inline HTML does not, and a blob is
// judged by the origin inside its URL. Local addresses are refused like remote ones.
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

TEST(EngineFiles, MissingFileIsServedFromItsXzTwin)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The length 4 is needed because the data starts with a zero byte; read as a C string it would
    // be empty.
    const QByteArray wasm = QByteArray("\0asm", 4) + QByteArray(5000, 'w');
    // The extra 1024 bytes leave room for the container's headers, which the encoder needs even
    // when the data shrinks.
    QByteArray packed(wasm.size() + 1024, Qt::Uninitialized);
    size_t written = 0;
    // The encoder reads written as its start position in the output and moves it on, so it has to
    // begin at 0.
    ASSERT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t *>(wasm.constData()),
                                      size_t(wasm.size()), reinterpret_cast<uint8_t *>(packed.data()), &written,
                                      size_t(packed.size())),
              LZMA_OK);
    // Cuts the unused end off, which would otherwise be uninitialized bytes after the stream.
    packed.truncate(qsizetype(written));
    // The file is closed when the lambda returns, so the bytes are on disk before they are read
    // back. A failed assertion in here leaves just the lambda, not the test.
    const auto writeFile = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    writeFile(QStringLiteral("viz.wasm.xz"), packed);
    // Half a stream, so that unpacking fails part of the way; no partial contents may come back.
    writeFile(QStringLiteral("broken.js.xz"), packed.left(packed.size() / 2));
    writeFile(QStringLiteral("plain.js"), "plain");

    const EngineFiles files(std::nullopt, dir.path());
    // The path names viz.wasm although only viz.wasm.xz exists; the twin is looked for when the
    // contents are read.
    const auto path = files.filePath(QUrl(QStringLiteral("tarvel-engine://host/engines/viz.wasm")));
    ASSERT_TRUE(path);
    EXPECT_EQ(EngineFiles::contents(*path), wasm);
    // The type follows the requested name, so a packed file is still served as WebAssembly.
    EXPECT_EQ(EngineFiles::mimeType(*path), QByteArrayLiteral("application/wasm"));
    EXPECT_EQ(EngineFiles::contents(dir.filePath("plain.js")), QByteArrayLiteral("plain"));
    EXPECT_FALSE(EngineFiles::contents(dir.filePath("broken.js")));
    EXPECT_FALSE(EngineFiles::contents(dir.filePath("missing.js")));
}

namespace {

// Returns the bytes as an xz stream, or an empty array when encoding fails; real output is never
// empty, as even empty input gets a header.
QByteArray xzCompressed(const QByteArray &bytes)
{
    QByteArray packed(bytes.size() + 1024, Qt::Uninitialized);
    size_t written = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t *>(bytes.constData()),
                                size_t(bytes.size()), reinterpret_cast<uint8_t *>(packed.data()), &written,
                                size_t(packed.size()))
        != LZMA_OK)
        return {};
    packed.truncate(qsizetype(written));
    return packed;
}

} // namespace

// Host files are served as they are; an engine file only when engines.json lists it
// (or its xz twin) with the digest of the bytes on disk.
TEST(EngineFiles, ServesOnlyListedEngineFilesWithTheirDigest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString host = dir.filePath(QStringLiteral("Host"));
    const QString engines = dir.filePath(QStringLiteral("Engines"));
    const QByteArray wasm = QByteArray("\0asm", 4) + QByteArray(3000, 'w');
    const QByteArray packed = xzCompressed(wasm);
    ASSERT_FALSE(packed.isEmpty());
    // What is on disk. The manifest below deliberately disagrees: some files are not listed, one
    // has the digest of other bytes, and one listed file is never written.
    const struct
    {
        const char *path;
        QByteArray bytes;
    } files[] = {
        {"Host/host.js", "draw"},
        {"Engines/a/good.js", "good"},
        {"Engines/a/changed.js", "changed later"},
        {"Engines/a/unlisted.js", "unlisted"},
        {"Engines/a/viz.wasm.xz", packed},
        {"Engines/a/both.js", "plain"},
        {"Engines/a/both.js.xz", xzCompressed("twin")},
        {"Engines/engines.json", "{}"},
    };
    // The folders are made on the way, and each file is closed at the end of its round, before
    // anything is served.
    for (const auto &file : files) {
        const QString path = dir.filePath(QString::fromLatin1(file.path));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.bytes);
    }
    // Makes a manifest entry for the given bytes, which need not be those on disk. Its path is
    // relative to the engines folder, so Engines/a/good.js is listed as a/good.js.
    const auto listed = [](const char *path, const QByteArray &bytes) {
        return DiagramEngineFile{QString::fromLatin1(path), DiagramEngines::sha256Hex(bytes), bytes.size()};
    };
    DiagramEngineManifest manifest;
    manifest.engines.append(DiagramEngine{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("1"),
                                          QStringLiteral("MIT"),
                                          {listed("a/good.js", "good"), listed("a/changed.js", "as installed"),
                                           listed("a/viz.wasm.xz", packed), listed("a/both.js", "plain"),
                                           listed("a/missing.js", "gone"), listed("a/upper.js", "good")},
                                          0});
    // Changes the last entry, a/upper.js, so a file added to the list after it would break this
    // line.
    manifest.engines.first().files.last().sha256 = DiagramEngines::sha256Hex("good").toUpper();
    // Gives upper.js the same bytes as good.js, so only the capital letters in its digest can
    // cause the refusal.
    QFile::copy(dir.filePath(QStringLiteral("Engines/a/good.js")), dir.filePath(QStringLiteral("Engines/a/upper.js")));

    const EngineFiles served(host, engines, manifest);
    // A listed twin is served unpacked under the plain name and as it is under its own. both.js
    // gives "plain", so the file itself goes before its twin. The path with ".." is refused
    // although it leads to a listed file.
    const struct
    {
        const char *url;
        std::optional<QByteArray> body;
    } cases[] = {
        {"tarvel-engine://host/host.js", QByteArray("draw")},
        {"tarvel-engine://host/engines/a/good.js", QByteArray("good")},
        {"tarvel-engine://host/engines/a/changed.js", std::nullopt},
        {"tarvel-engine://host/engines/a/unlisted.js", std::nullopt},
        {"tarvel-engine://host/engines/engines.json", std::nullopt},
        {"tarvel-engine://host/engines/a/viz.wasm", wasm},
        {"tarvel-engine://host/engines/a/viz.wasm.xz", packed},
        {"tarvel-engine://host/engines/a/both.js", QByteArray("plain")},
        {"tarvel-engine://host/engines/a/missing.js", std::nullopt},
        {"tarvel-engine://host/engines/a/upper.js", std::nullopt},
        {"tarvel-engine://host/engines/a/../a/good.js", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(served.body(QUrl(QString::fromLatin1(c.url), QUrl::TolerantMode)), c.body) << c.url;

    // Without a manifest no engine file is served.
    const EngineFiles unlisted(host, engines, std::nullopt);
    // The same file was served above with the manifest, so the refusal comes from its absence.
    EXPECT_FALSE(unlisted.body(QUrl(QStringLiteral("tarvel-engine://host/engines/a/good.js"))));
    // Host files don't depend on the manifest.
    EXPECT_EQ(unlisted.body(QUrl(QStringLiteral("tarvel-engine://host/host.js"))), QByteArray("draw"));
}
