#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace Tarvel {

// The text form of a window frame, origin then size: "{{x, y}, {w, h}}".
QString rectText(const QRectF &rect);

// Reads the first four numbers of the text as x, y, width and height; missing ones
// are 0, so text without numbers gives a zero rectangle. Non-finite numbers read as 0.
QRectF rectFromText(const QString &text);

// The saved frame, unchanged, when its size is positive and it meets at least one
// screen's visible frame in an area at least 40 × 40; otherwise nothing (the window
// is then centred).
std::optional<QRectF> restorableFrame(const std::optional<QString> &frame, const QList<QRectF> &visibleScreenFrames);

} // namespace Tarvel
