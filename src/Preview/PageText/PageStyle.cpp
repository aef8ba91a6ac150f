#include "Preview/PageText/PageStyle.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>

#include <mutex>

namespace Tarvel {

FontDescriptor PageStyle::bodyFont() const { return FontCache::systemFont(15 * zoom, FontWeight::regular); }
FontDescriptor PageStyle::codeFont() const { return FontCache::monospacedFont(12.5 * zoom, FontWeight::regular); }
FontDescriptor PageStyle::titleFont() const { return FontCache::systemFont(30 * zoom, FontWeight::semibold); }
FontDescriptor PageStyle::smallFont() const { return FontCache::systemFont(13 * zoom, FontWeight::regular); }

FontDescriptor PageStyle::headingFont(qint64 level) const
{
    const double size = level == 1 ? 26 : level == 2 ? 21 : level == 3 ? 17 : level == 4 ? 15 : 13;
    return FontCache::systemFont(size * zoom, FontWeight::semibold);
}

std::pair<double, double> PageStyle::headingSpacing(qint64 level) const
{
    const auto [before, after] = level == 1   ? std::pair{32.0, 12.0}
                                 : level == 2 ? std::pair{30.0, 10.0}
                                 : level == 3 ? std::pair{24.0, 10.0}
                                              : std::pair{18.0, 8.0};
    return {before * zoom, after * zoom};
}

ParagraphStyle PageStyle::paragraphStyle(double before, double after, double indent, double multiple) const
{
    ParagraphStyle style;
    style.lineHeightMultiple = multiple;
    style.spacingBefore = before * zoom;
    style.spacingAfter = after * zoom;
    style.firstLineHeadIndent = indent;
    style.headIndent = indent;
    return style;
}

namespace SemanticColor {
namespace {
Color rgb(int red, int green, int blue, double alpha = 1) { return {red / 255.0, green / 255.0, blue / 255.0, alpha}; }
} // namespace
Color label() { return {0, 0, 0, 0.85}; }
Color secondaryLabel() { return {0, 0, 0, 0.5}; }
Color quaternarySystemFill() { return {0, 0, 0, 0.05}; }
Color controlAccent() { return systemBlue(); }
Color systemBlue() { return rgb(0, 122, 255); }
Color systemGreen() { return rgb(52, 199, 89); }
Color systemPurple() { return rgb(175, 82, 222); }
Color systemOrange() { return rgb(255, 149, 0); }
Color systemRed() { return rgb(255, 59, 48); }
Color systemPink() { return rgb(255, 45, 85); }
Color systemTeal() { return rgb(48, 176, 199); }
} // namespace SemanticColor

QString calloutTypeName(MarkdownBlock::AlertType type)
{
    using T = MarkdownBlock::AlertType;
    switch (type) {
    case T::note: return QCoreApplication::translate("Preview", "Note", "Callout type");
    case T::tip: return QCoreApplication::translate("Preview", "Tip", "Callout type");
    case T::important: return QCoreApplication::translate("Preview", "Important", "Callout type");
    case T::warning: return QCoreApplication::translate("Preview", "Warning", "Callout type");
    case T::caution: return QCoreApplication::translate("Preview", "Caution", "Callout type");
    }
    return {};
}

QString calloutSymbolName(MarkdownBlock::AlertType type)
{
    using T = MarkdownBlock::AlertType;
    switch (type) {
    case T::note: return QStringLiteral("info.circle");
    case T::tip: return QStringLiteral("lightbulb");
    case T::important: return QStringLiteral("exclamationmark.bubble");
    case T::warning: return QStringLiteral("exclamationmark.triangle");
    case T::caution: return QStringLiteral("exclamationmark.octagon");
    }
    return {};
}

Color calloutColor(MarkdownBlock::AlertType type)
{
    using T = MarkdownBlock::AlertType;
    switch (type) {
    case T::note: return SemanticColor::systemBlue();
    case T::tip: return SemanticColor::systemGreen();
    case T::important: return SemanticColor::systemPurple();
    case T::warning: return SemanticColor::systemOrange();
    case T::caution: return SemanticColor::systemRed();
    }
    return SemanticColor::label();
}

QString cacheNumber(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QLatin1String(".0");
    return text;
}

namespace FontCache {
namespace {

FontDescriptor lookup(const QString &key, const std::function<FontDescriptor()> &make)
{
    static std::mutex mutex;
    static QHash<QString, FontDescriptor> table;
    std::lock_guard lock(mutex);
    auto found = table.constFind(key);
    if (found != table.cend())
        return *found;
    return *table.insert(key, make());
}

} // namespace

FontDescriptor systemFont(double size, double weight)
{
    return lookup(QLatin1Char('s') + cacheNumber(size) + QLatin1Char('|') + cacheNumber(weight),
                  [&] { return FontDescriptor{QStringLiteral("system"), size, weight, 0}; });
}

FontDescriptor monospacedFont(double size, double weight)
{
    return lookup(QLatin1Char('m') + cacheNumber(size) + QLatin1Char('|') + cacheNumber(weight),
                  [&] { return FontDescriptor{QStringLiteral("monospaced"), size, weight, 0}; });
}

FontDescriptor withTraits(const FontDescriptor &font, quint32 traits)
{
    return lookup(QLatin1Char('t') + font.name() + QLatin1Char('|') + cacheNumber(font.pointSize) + QLatin1Char('|')
                      + QString::number(traits),
                  [&] {
                      FontDescriptor result = font;
                      result.traits |= traits;
                      return result;
                  });
}

FontDescriptor resized(const FontDescriptor &font, double size)
{
    return lookup(QLatin1Char('r') + font.name() + QLatin1Char('|') + cacheNumber(size), [&] {
        FontDescriptor result = font;
        result.pointSize = size;
        return result;
    });
}

} // namespace FontCache
} // namespace Tarvel
