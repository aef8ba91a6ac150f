/*
 * Converts window frames to text and back and decides whether a saved frame can be used again.
 * Reading is lenient: rectFromText steps over whatever numberLength does not recognise, so braces,
 * commas and spaces carry no meaning. restorableFrame builds on that and relies on unusable text
 * giving a rectangle without a positive size.
 */
#include "Tarvel/State/WindowFrame.h"

#include <QLocale>

#include <cmath>

namespace Tarvel {

namespace {
QString numberText(double value)
{
    // The shortest digits that read back as the same double; 'g' may choose exponent form, which
    // numberLength accepts.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Scans a number at position: optional sign, digits with an optional fraction, an
// optional exponent. Gives its length, 0 when none starts here.
qsizetype numberLength(const QString &text, qsizetype position)
{
    qsizetype i = position;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    bool hasDigits = i > digitsStart;
    if (i < text.size() && text[i] == u'.') {
        const qsizetype fractionStart = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        hasDigits = hasDigits || i > fractionStart;
    }
    // A lone sign or point is no number, but "5." and ".5" both are.
    if (!hasDigits)
        return 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'-' || text[j] == u'+'))
            ++j;
        const qsizetype exponentStart = j;
        while (j < text.size() && isDigit(text[j]))
            ++j;
        // The exponent counts only when digits follow it: "3e5" has length 3, while "3em" has
        // length 1.
        if (j > exponentStart)
            i = j;
    }
    return i - position;
}
} // namespace

QString rectText(const QRectF &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(numberText(rect.x()), numberText(rect.y()), numberText(rect.width()), numberText(rect.height()));
}

QRectF rectFromText(const QString &text)
{
    double numbers[4] = {0, 0, 0, 0};
    int found = 0;
    qsizetype i = 0;
    while (i < text.size() && found < 4) {
        const qsizetype length = numberLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        bool ok = false;
        const double value = QStringView(text).mid(i, length).toDouble(&ok);
        // A value too large for a double, such as 1e999, becomes 0 but still takes its slot, so
        // the numbers after it keep their meaning.
        numbers[found++] = ok && std::isfinite(value) ? value : 0.0;
        i += length;
    }
    return QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
}

std::optional<QRectF> restorableFrame(const std::optional<QString> &frame, const QList<QRectF> &visibleScreenFrames)
{
    if (!frame)
        return std::nullopt;
    const QRectF rect = rectFromText(*frame);
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return std::nullopt;
    for (const QRectF &screen : visibleScreenFrames) {
        const QRectF overlap = rect.intersected(screen);
        // On a screen from x 0 to 1920, a frame starting at x 1900 overlaps by at most 20 and does
        // not count here.
        if (!overlap.isEmpty() && overlap.width() >= 40 && overlap.height() >= 40)
            return rect;
    }
    return std::nullopt;
}

} // namespace Tarvel
