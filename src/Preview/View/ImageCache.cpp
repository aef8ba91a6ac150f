/*
 * Decodes pictures on a small thread pool and hands them out from memory. request() answers from
 * cached() when it can, joins a decoding already under way, or starts one; the worker touches no
 * map and queues finished() back to the cache's own thread, which stores the picture and answers
 * the waiters. All maps are keyed by the cleaned absolute path from key(). Only the known sizes
 * are guarded by a lock.
 */
#include "Preview/View/ImageCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>

namespace Tarvel {

ImageCache::FileVersion ImageCache::FileVersion::read(const QString &path)
{
    // A missing file reads as an empty version, which differs from that of a file that exists, so
    // a deleted file's picture is dropped on the next lookup.
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified(), info.size()};
}

ImageCache::ImageCache(Decoder decoder, QObject *parent) : QObject(parent), m_decoder(std::move(decoder))
{
    m_pool.setMaxThreadCount(2);
    m_images.setMaxCost(qsizetype(budget));
}

ImageCache::~ImageCache()
{
    // Workers hold a plain pointer to this object, so none may still run when the members go.
    m_pool.waitForDone();
}

ImageCache &ImageCache::shared()
{
    static ImageCache *cache = new ImageCache; // lives for the process; its pool's threads end with it
    return *cache;
}

QString ImageCache::key(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::optional<ImageCache::Result> ImageCache::cached(const QString &path)
{
    const QString name = key(path);
    Entry *entry = m_images.object(name);
    if (!entry)
        return std::nullopt;
    const auto recorded = m_versions.constFind(name);
    if (recorded == m_versions.constEnd() || *recorded != FileVersion::read(name)) {
        m_images.remove(name);
        return std::nullopt;
    }
    // The entry belongs to the QCache and may be evicted by a later insert, so the caller gets
    // copies; QImage shares its pixels.
    return Result{entry->image, entry->pointSize};
}

void ImageCache::request(const QString &path, QObject *context, Done done)
{
    const QString name = key(path);
    if (std::optional<Result> hit = cached(name)) {
        done(*hit);
        return;
    }
    auto loading = m_loading.find(name);
    if (loading != m_loading.end()) {
        loading->append({context, std::move(done)});
        return;
    }
    m_loading.insert(name, {{context, std::move(done)}});
    // The version before decoding: a change during the decoding shows on the next lookup.
    const FileVersion version = FileVersion::read(name);
    m_pool.start([this, name, version, decoder = m_decoder] {
        std::optional<Decoded> decoded = decoder(name);
        QMetaObject::invokeMethod(
            this, [this, name, decoded = std::move(decoded), version] { finished(name, decoded, version); },
            Qt::QueuedConnection);
    });
}

void ImageCache::finished(const QString &path, const std::optional<Decoded> &decoded, const FileVersion &version)
{
    // The waiters are taken out before they are called, so a callback that requests the same path
    // again does not join a list already being answered.
    const QList<Waiter> waiters = m_loading.take(path);
    Result result;
    if (decoded && !decoded->image.isNull()) {
        result = {decoded->image, decoded->pointSize};
        {
            const QMutexLocker locker(&m_sizesLock);
            m_knownSizes.insert(path, decoded->pointSize);
        }
        m_versions.insert(path, version);
        // A bitmap of 1600 × 1600 at 4 bytes a pixel costs 10,240,000, so about 26 fit the budget.
        const qsizetype cost = std::max<qsizetype>(1, decoded->image.sizeInBytes());
        m_images.insert(path, new Entry{decoded->image, decoded->pointSize}, cost);
    }
    // Failures are not remembered: the next request tries again.
    for (const Waiter &waiter : waiters) {
        if (waiter.context && waiter.done)
            waiter.done(result);
    }
}

std::optional<QSizeF> ImageCache::knownSize(const QString &path) const
{
    const QMutexLocker locker(&m_sizesLock);
    const auto found = m_knownSizes.constFind(key(path));
    if (found == m_knownSizes.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<ImageCache::Decoded> ImageCache::decode(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > maxFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    // The declared size is checked before a pixel is decoded.
    const QSize source = reader.size();
    // Multiplied in 64 bits, since two large declared sides would overflow an int. 8000 × 6000 is
    // 48 million and passes.
    if (!source.isValid() || source.isEmpty() || qint64(source.width()) * source.height() > maxSourcePixels)
        return std::nullopt;
    const int longest = std::max(source.width(), source.height());
    // 4000 × 3000 becomes 1600 × 1200. A strip of 20000 × 1 would scale to a height of 0, hence
    // the minimum of 1.
    if (longest > maxPixels && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(source.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Reached by formats that cannot scale while decoding.
    if (std::max(image.width(), image.height()) > maxPixels)
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The picture's size is the file's own pixel size, upright, not the bitmap's.
    QSizeF points(source);
    // size() is the stored size, before rotation. The bit is set for every quarter turn, so 4000 ×
    // 3000 becomes 3000 × 4000.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        points.transpose();
    return Decoded{std::move(image), points};
}

} // namespace Tarvel
