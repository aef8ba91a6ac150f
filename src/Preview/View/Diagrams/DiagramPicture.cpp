/*
 * Loads a PDF from memory and draws its first page at a size that a callback picks from the page's
 * size in points. Both render functions differ just in that callback, and png() encodes what
 * render() gives. Failures come back as a null image or nullopt.
 */
#include "Preview/View/Diagrams/DiagramPicture.h"

#include <QBuffer>
#include <QPdfDocument>

#include <cmath>
#include <functional>

namespace Tarvel::DiagramPicture {

namespace {

QImage draw(const QByteArray &pdf, const std::function<QSize(QSizeF)> &pixelsFor)
{
    if (pdf.isEmpty())
        return {};
    QByteArray bytes = pdf;
    // Declared before the document, so it is destroyed after it: the document reads from this
    // buffer while it renders.
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return {};
    const QSize pixels = pixelsFor(document.pagePointSize(0));
    if (pixels.isEmpty())
        return {};
    return document.render(0, pixels);
}

} // namespace

QImage render(const QByteArray &pdf, QSize pixels)
{
    return draw(pdf, [pixels](QSizeF) { return pixels; });
}

QImage renderFitted(const QByteArray &pdf, QSize box)
{
    return draw(pdf, [box](QSizeF page) {
        if (!(page.width() > 0) || !(page.height() > 0))
            return QSize();
        // A 200 × 100 page in a 50 × 50 box becomes 50 × 25. A very thin page could round to 0
        // pixels, which draw() would refuse, hence the minimum of 1.
        return page.scaled(QSizeF(box), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    });
}

std::optional<QByteArray> png(const QByteArray &pdf, QSizeF points, double scale)
{
    const QSize pixels(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale)));
    const QImage image = render(pdf, pixels);
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

} // namespace Tarvel::DiagramPicture
