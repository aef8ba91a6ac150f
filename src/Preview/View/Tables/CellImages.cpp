#include "Preview/View/Tables/CellImages.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

#include <cmath>

namespace Tarvel {

CellImages::CellImages(Decoder decoder, QObject *parent) : QObject(parent), m_decoder(std::move(decoder))
{
    m_pool.setMaxThreadCount(2);
}

CellImages::~CellImages()
{
    m_pool.waitForDone();
}

CellImages &CellImages::shared()
{
    static CellImages *images = new CellImages;
    return *images;
}

std::optional<QImage> CellImages::image(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    const ImageCache::FileVersion version = ImageCache::FileVersion::read(path);
    Entry &entry = m_entries[path];
    if (entry.version == version && (entry.failed || !entry.image.isNull() || entry.loading))
        return entry.failed || entry.image.isNull() ? std::nullopt : std::optional<QImage>(entry.image);
    // A new file or a new version of it: the old picture goes, the new one is decoded.
    entry = Entry{version, QImage(), false, true};
    QPointer<CellImages> self = this;
    const Decoder decoder = m_decoder;
    m_pool.start([self, url, path, version, decoder] {
        const QImage image = decoder(path);
        QMetaObject::invokeMethod(
            self.data(),
            [self, url, version, image] {
                if (self)
                    self->finished(url, version, image);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

bool CellImages::isDecoding(const QUrl &url) const
{
    const auto found = url.isLocalFile() ? m_entries.constFind(url.toLocalFile()) : m_entries.constEnd();
    return found != m_entries.constEnd() && found->loading;
}

void CellImages::finished(const QUrl &url, const ImageCache::FileVersion &version, const QImage &image)
{
    auto found = m_entries.find(url.toLocalFile());
    // A newer version is being decoded: this result is stale.
    if (found == m_entries.end() || found->version != version)
        return;
    found->loading = false;
    found->image = image;
    found->failed = image.isNull();
    Q_EMIT drawn(url);
}

QSizeF CellImages::shownSize(QSizeF picture, double fontSize)
{
    const double w = picture.width();
    const double h = picture.height();
    const double widthScale = w <= 1 ? 16 * fontSize : 16 * fontSize / w;
    const double heightScale = h <= 1 ? 5 * fontSize : 5 * fontSize / h;
    const double scale = std::min({widthScale, heightScale, 1.0});
    return QSizeF(std::round(w * scale), std::round(h * scale));
}

QImage CellImages::decode(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > maxFileBytes)
        return QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMB);
    const QSize source = reader.size();
    if (source.isValid() && std::max(source.width(), source.height()) > maxPixels
        && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(source.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (std::max(image.width(), image.height()) > maxPixels)
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace Tarvel
