#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

#include <optional>

namespace Tarvel {

namespace DiagramPicture {

// The first page of a PDF drawn into an image of that many pixels; null when the
// bytes are no PDF.
QImage render(const QByteArray &pdf, QSize pixels);
// The first page fitted into a box of pixels, keeping its shape; null when the bytes
// are no PDF.
QImage renderFitted(const QByteArray &pdf, QSize box);
// A PNG of the drawing at a scale: ceil(width × scale) × ceil(height × scale)
// pixels; none when the PDF cannot be drawn.
std::optional<QByteArray> png(const QByteArray &pdf, QSizeF points, double scale);

} // namespace DiagramPicture

} // namespace Tarvel
