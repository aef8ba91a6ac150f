/*
 * Answers the web engine's requests for the custom scheme with files from two folders.
 * requestStarted() asks filePath() for the name that decides the MIME type and body() for the
 * bytes; both rely on locate() to check the URL and choose the folder. Host files are read by
 * contents(), engine files by engineFile(), which compares them with the manifest's hash first.
 * Either may fall back to an ".xz" twin, unpacked by decompressXz(). A step that fails gives
 * nullopt, which ends as a "not found" reply.
 */
#include "Diagrams/DiagramHost/EngineFiles.h"

#include "Diagrams/DiagramEngines.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <lzma.h>

namespace Tarvel {

EngineFiles::EngineFiles(QObject *parent)
    : EngineFiles(DiagramEngines::hostFolder(), DiagramEngines::folder(), DiagramEngines::manifest(), parent)
{
}

EngineFiles::EngineFiles(std::optional<QString> hostFolder, std::optional<QString> enginesFolder,
                         std::optional<DiagramEngineManifest> manifest, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent),
      m_hostFolder(std::move(hostFolder)),
      m_enginesFolder(std::move(enginesFolder)),
      m_manifest(std::move(manifest))
{
}

void EngineFiles::registerScheme()
{
    // The static's initializer runs once, so repeated calls do not register the scheme again.
    static const bool registered = [] {
        QWebEngineUrlScheme engine(scheme);
        engine.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        // The secure flag makes pages of this scheme count as a secure context, and the CORS flag
        // lets their scripts use fetch() on it.
        engine.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
        QWebEngineUrlScheme::registerScheme(engine);
        return true;
    }();
    Q_UNUSED(registered);
}

std::optional<EngineFiles::Location> EngineFiles::locate(const QUrl &url) const
{
    if (url.scheme() != QLatin1String(scheme) || url.host() != u"host")
        return std::nullopt;
    // Decoding comes before the split, so percent-encoded dots and slashes meet the same checks as
    // plain ones. "/engines/a/b.js" gives engines, a, b.js and ends as engine = true with
    // "a/b.js"; "/host.html" stays a host file.
    QStringList components = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return std::nullopt;
    for (const QString &component : components) {
        if (component == u"." || component == u"..")
            return std::nullopt;
    }
    const bool engine = components.first() == u"engines";
    if (engine) {
        components.removeFirst();
        if (components.isEmpty())
            return std::nullopt;
    }
    // The callers dereference the chosen folder without a check of their own and depend on this
    // test.
    if (!(engine ? m_enginesFolder : m_hostFolder))
        return std::nullopt;
    return Location{engine, components.join(u'/')};
}

std::optional<QString> EngineFiles::filePath(const QUrl &url) const
{
    const auto location = locate(url);
    if (!location)
        return std::nullopt;
    // Keeps the name that was asked for, even if only its ".xz" twin is on disk, so the MIME type
    // follows the unpacked content.
    return *(location->engine ? m_enginesFolder : m_hostFolder) + u'/' + location->relative;
}

std::optional<QByteArray> EngineFiles::body(const QUrl &url) const
{
    const auto location = locate(url);
    if (!location)
        return std::nullopt;
    if (location->engine)
        return engineFile(location->relative);
    return contents(*m_hostFolder + u'/' + location->relative);
}

std::optional<QByteArray> EngineFiles::engineFile(const QString &relative) const
{
    // Without a manifest no engine file can be checked, so none is served.
    if (!m_manifest)
        return std::nullopt;
    const QString plainPath = *m_enginesFolder + u'/' + relative;
    const DiagramEngineFile *listed = m_manifest->file(relative);
    bool compressed = false;
    // The twin is tried when the plain name is unlisted or not on disk. If "a.js" is missing and
    // "a.js.xz" is listed, the twin is read. A plain file that exists but has the wrong hash is
    // refused without trying the twin.
    if (!listed || !QFileInfo(plainPath).isFile()) {
        if (const DiagramEngineFile *twin = m_manifest->file(relative + QStringLiteral(".xz"))) {
            listed = twin;
            compressed = true;
        }
    }
    if (!listed)
        return std::nullopt;
    QFile file(*m_enginesFolder + u'/' + listed->path);
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stored = file.readAll();
    // The hash covers the bytes as stored, so a twin is checked before it is unpacked. The same
    // buffer is then served, not a second read of the file.
    if (DiagramEngines::sha256Hex(stored) != listed->sha256)
        return std::nullopt;
    return compressed ? decompressXz(stored) : std::optional<QByteArray>(stored);
}

QByteArray EngineFiles::mimeType(const QString &filePath)
{
    const QString name = QFileInfo(filePath).fileName();
    // Only the part after the last dot counts, and case matters: "a.min.js" gives "js", while
    // "A.JS" or a name without a dot falls to the default type.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("html"), "text/html"},        {QStringLiteral("js"), "text/javascript"},
        {QStringLiteral("mjs"), "text/javascript"},   {QStringLiteral("css"), "text/css"},
        {QStringLiteral("wasm"), "application/wasm"}, {QStringLiteral("woff2"), "font/woff2"},
        {QStringLiteral("json"), "application/json"}, {QStringLiteral("xml"), "application/xml"},
        {QStringLiteral("svg"), "image/svg+xml"},     {QStringLiteral("png"), "image/png"},
        {QStringLiteral("gif"), "image/gif"},         {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
    };
    return types.value(extension, QByteArrayLiteral("application/octet-stream"));
}

std::optional<QByteArray> EngineFiles::decompressXz(const QByteArray &compressed)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK)
        return std::nullopt;
    QByteArray output;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<const uint8_t *>(compressed.constData());
    stream.avail_in = size_t(compressed.size());
    lzma_ret status = LZMA_OK;
    // Unpacks in pieces of 65536 bytes. An output of 150000 bytes takes two full pieces and one of
    // 18928, where avail_out is left at 46608.
    while (status == LZMA_OK) {
        stream.next_out = reinterpret_cast<uint8_t *>(chunk.data());
        stream.avail_out = size_t(chunk.size());
        // LZMA_FINISH fits because the whole input is supplied up front. Truncated data then ends
        // in an error status instead of looping for more.
        status = lzma_code(&stream, LZMA_FINISH);
        output.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
    }
    lzma_end(&stream);
    // Only a complete stream counts; what was unpacked before an error is discarded.
    if (status != LZMA_STREAM_END)
        return std::nullopt;
    return output;
}

std::optional<QByteArray> EngineFiles::contents(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
        return file.readAll();
    // A large engine file may be stored xz-compressed beside the name it is asked by.
    QFile compressed(path + QStringLiteral(".xz"));
    if (!QFileInfo(compressed.fileName()).isFile() || !compressed.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decompressXz(compressed.readAll());
}

void EngineFiles::requestStarted(QWebEngineUrlRequestJob *job)
{
    const auto path = filePath(job->requestUrl());
    const auto bytes = path ? body(job->requestUrl()) : std::nullopt;
    if (!bytes) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job reads the body after this returns; the buffer dies with the job.
    auto *body = new QBuffer(job);
    // The data has to be set before open(), since QBuffer ignores setData() while it is open.
    body->setData(*bytes);
    body->open(QIODevice::ReadOnly);
    job->reply(mimeType(*path), body);
}

} // namespace Tarvel
