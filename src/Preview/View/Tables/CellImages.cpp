/*
 * Supplies the pictures shown in table cells without blocking the caller. A request returns what
 * is ready, or nothing while it starts the work, and the drawn signal tells listeners to ask
 * again. Ordinary pictures are decoded on a small thread pool and kept per path with the file
 * version they came from. Diagram files go through the shared diagram loader, and their drawings
 * are painted onto white cards. Failures are remembered by file version, so a broken file is not
 * tried again until it changes.
 */
#include "Preview/View/Tables/CellImages.h"

#include "Platform/DiagramNotation.h"
#include "Preview/View/Diagrams/DiagramFiles.h"
#include "Preview/View/Diagrams/DiagramNotices.h"
#include "Preview/View/Diagrams/DiagramPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace Tarvel {

CellImages::CellImages(Decoder decoder, QObject *parent) : QObject(parent), m_decoder(std::move(decoder))
{
    // At most two pictures are decoded at a time; further ones wait in the pool's queue.
    m_pool.setMaxThreadCount(2);
}

CellImages::~CellImages()
{
    // Running and queued decodes finish while the object still exists, so their pointer to it
    // stays valid when they post a result.
    m_pool.waitForDone();
}

CellImages &CellImages::shared()
{
    // Made on first use and not deleted, so its destructor does not run at exit.
    static CellImages *images = new CellImages;
    return *images;
}

std::optional<QImage> CellImages::image(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    if (DiagramNotation::forFileName(url.fileName()) && !DiagramFiles::isPlainPicture(url))
        return diagramCard(url);
    const QString path = url.toLocalFile();
    const ImageCache::FileVersion version = ImageCache::FileVersion::read(path);
    Entry &entry = m_entries[path];
    // The same version is not decoded twice: a finished picture is returned, while a failed or
    // still loading one gives nothing.
    if (entry.version == version && (entry.failed || !entry.image.isNull() || entry.loading))
        return entry.failed || entry.image.isNull() ? std::nullopt : std::optional<QImage>(entry.image);
    // A new file or a new version of it: the old picture goes, the new one is decoded.
    entry = Entry{version, QImage(), false, true};
    QPointer<CellImages> self = this;
    const Decoder decoder = m_decoder;
    // The worker uses only its copies. The result is queued to this object's thread, so the
    // entries are not touched from the pool.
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

// Returns the card for a drawing the loader already holds; otherwise starts one load for the path
// and returns nothing.
std::optional<QImage> CellImages::diagramCard(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (const std::optional<DiagramFiles::Loaded> drawn = DiagramFiles::shared().cached(url, 0)) {
        const auto found = m_cards.constFind(path);
        // Compares whether both share the same data, not the bytes themselves. A newly loaded
        // drawing has its own data, so its card is painted again.
        if (found != m_cards.constEnd() && found->drawing.isSharedWith(drawn->drawing.pdf))
            return found->card;
        // The drawing's size in points, as large as a card is ever shown sharply.
        const QSizeF points = drawn->drawing.size.isEmpty() ? QSizeF(1, 1) : drawn->drawing.size;
        // The longer side is limited to 1024 pixels: 2048 by 512 points gives scale 0.5 and a card
        // of 1024 by 256, with corners of 1.5 pixels. Smaller drawings keep scale 1. A very thin
        // drawing still gets one pixel on its short side.
        const double scale = std::min(1.0, 1024.0 / std::max(points.width(), points.height()));
        const QSize pixels = (points * scale).toSize().expandedTo(QSize(1, 1));
        QImage card(pixels, QImage::Format_ARGB32_Premultiplied);
        card.fill(Qt::transparent);
        {
            // The enclosing scope ends the painter before the card is copied into the cache.
            QPainter painter(&card);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath round;
            round.addRoundedRect(QRectF(QPointF(), QSizeF(pixels)), 3 * scale, 3 * scale);
            painter.fillPath(round, Qt::white);
            painter.setClipPath(round);
            painter.drawImage(QRectF(QPointF(), QSizeF(pixels)), DiagramPicture::render(drawn->drawing.pdf, pixels));
        }
        m_cards.insert(path, Card{drawn->drawing.pdf, card});
        m_cardPaths.insert(path);
        return card;
    }
    const auto failed = m_failedDiagrams.constFind(path);
    if (failed != m_failedDiagrams.constEnd() && *failed == ImageCache::FileVersion::read(path))
        return std::nullopt;
    if (m_loadingDiagrams.contains(path))
        return std::nullopt;
    // Entered before the load starts, because the load's callback removes it; until then further
    // requests for the path start nothing.
    m_loadingDiagrams.insert(path);
    if (!m_observesChanges) {
        m_observesChanges = true;
        connect(&DiagramNotices::instance(), &DiagramNotices::filesMayHaveChanged, this, &CellImages::revalidate);
    }
    loadDiagram(url);
    return std::nullopt;
}

void CellImages::loadDiagram(const QUrl &url)
{
    DiagramFiles::shared().load(url, 0, this, [this, url](const DiagramFiles::Outcome &outcome) {
        const QString path = url.toLocalFile();
        m_loadingDiagrams.remove(path);
        if (const auto *failure = std::get_if<DiagramFiles::Failure>(&outcome)) {
            // Only a lasting failure is tied to the file version. After any other, the next
            // request loads again.
            if (failure->lasting)
                m_failedDiagrams.insert(path, ImageCache::FileVersion::read(path));
            return;
        }
        m_failedDiagrams.remove(path);
        Q_EMIT drawn(url);
    });
}

void CellImages::revalidate()
{
    // The paths are copied first, since the loop below changes the failure map and may change the
    // card map.
    QStringList paths(m_cardPaths.cbegin(), m_cardPaths.cend());
    for (auto it = m_failedDiagrams.cbegin(); it != m_failedDiagrams.cend(); ++it)
        paths.append(it.key());
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        const auto failed = m_failedDiagrams.constFind(path);
        const bool changed = DiagramFiles::shared().isStale(url, 0)
                          || (failed != m_failedDiagrams.constEnd() && *failed != ImageCache::FileVersion::read(path));
        if (!changed)
            continue;
        m_failedDiagrams.remove(path);
        // Called for its effect, not its result: if the loader holds no drawing for the file, a
        // new load starts.
        diagramCard(url);
    }
}

bool CellImages::isDecoding(const QUrl &url) const
{
    if (url.isLocalFile() && m_loadingDiagrams.contains(url.toLocalFile()))
        return true;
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
    // A null image is remembered as a failure of this version. The signal is sent in that case
    // too, so listeners learn that decoding has ended.
    found->failed = image.isNull();
    Q_EMIT drawn(url);
}

// Fits a picture into 16 by 5 font sizes without enlarging it. At font size 14 the box is 224 by
// 70, so 800 by 400 takes the smaller scale, 0.175, and becomes 140 by 70. Sides of 1 or less skip
// the division, which also covers zero.
QSizeF CellImages::shownSize(QSizeF picture, double fontSize)
{
    const double w = picture.width();
    const double h = picture.height();
    const double widthScale = w <= 1 ? 16 * fontSize : 16 * fontSize / w;
    const double heightScale = h <= 1 ? 5 * fontSize : 5 * fontSize / h;
    const double scale = std::min({widthScale, heightScale, 1.0});
    return QSizeF(std::round(w * scale), std::round(h * scale));
}

// Every failure gives a null image, which finished() records as failed.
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
    // This size comes before any rotation from the file's metadata. The limit is the same for both
    // sides, so a turned picture still fits.
    const QSize source = reader.size();
    if (source.isValid() && std::max(source.width(), source.height()) > maxPixels
        && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(source.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // Catches formats that cannot scale while reading or did not report their size beforehand.
    if (std::max(image.width(), image.height()) > maxPixels)
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace Tarvel
