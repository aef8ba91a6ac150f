/*
 * Turns a page's zoom and appearance into the concrete fonts, spacings, colours and callout looks
 * that the page is drawn with. The style's methods scale point sizes by the zoom and pass them to
 * the font functions, which hand back a descriptor from one process-wide table. A request first
 * tries a short list kept per thread and takes the table's lock when that misses. Colours hold no
 * state: each is chosen from a light and a dark value on every call, and the callout functions map
 * an alert type to a name, a symbol and one of those colours.
 */
#include "Preview/PageText/PageStyle.h"

#include "Preview/PageText/RecentValues_p.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QLocale>

#include <bit>
#include <mutex>

namespace Tarvel {

FontDescriptor PageStyle::bodyFont() const { return FontCache::systemFont(15 * zoom, FontWeight::regular); }
FontDescriptor PageStyle::codeFont() const { return FontCache::monospacedFont(12.5 * zoom, FontWeight::regular); }
FontDescriptor PageStyle::titleFont() const { return FontCache::systemFont(30 * zoom, FontWeight::semibold); }
FontDescriptor PageStyle::smallFont() const { return FontCache::systemFont(13 * zoom, FontWeight::regular); }

// Levels outside 1 to 4, zero and negatives included, get the smallest size, 13. Level 2 at zoom
// 1.5 gives 21 * 1.5 = 31.5 points.
FontDescriptor PageStyle::headingFont(qint64 level) const
{
    const double size = level == 1 ? 26 : level == 2 ? 21 : level == 3 ? 17 : level == 4 ? 15 : 13;
    return FontCache::systemFont(size * zoom, FontWeight::semibold);
}

// The pair is already multiplied by the zoom: level 1 at zoom 2 gives 64 and 24. Since
// paragraphStyle multiplies again, a caller that passes the pair on must divide by the zoom first.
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
    // Not multiplied here: callers add up nested indents that already contain the zoom, and a
    // second factor would push deep blocks too far in.
    style.firstLineHeadIndent = indent;
    style.headIndent = indent;
    return style;
}

namespace SemanticColor {
namespace {
Color rgb(int red, int green, int blue, double alpha = 1) { return {red / 255.0, green / 255.0, blue / 255.0, alpha}; }
Color pick(PageAppearance appearance, Color light, Color dark)
{
    return appearance == PageAppearance::dark ? dark : light;
}
} // namespace
// Dark: white where light is black, at the platform's alpha; the system colours
// take their brighter dark variants.
Color label(PageAppearance a) { return pick(a, {0, 0, 0, 0.85}, {1, 1, 1, 0.85}); }
Color secondaryLabel(PageAppearance a) { return pick(a, {0, 0, 0, 0.5}, {1, 1, 1, 0.55}); }
Color quaternarySystemFill(PageAppearance a) { return pick(a, {0, 0, 0, 0.05}, {1, 1, 1, 0.05}); }
// Follows systemBlue, so a change to that colour moves the accent with it.
Color controlAccent(PageAppearance a) { return systemBlue(a); }
Color systemBlue(PageAppearance a) { return pick(a, rgb(0, 122, 255), rgb(10, 132, 255)); }
Color systemGreen(PageAppearance a) { return pick(a, rgb(52, 199, 89), rgb(48, 209, 88)); }
Color systemPurple(PageAppearance a) { return pick(a, rgb(175, 82, 222), rgb(191, 90, 242)); }
Color systemOrange(PageAppearance a) { return pick(a, rgb(255, 149, 0), rgb(255, 159, 10)); }
Color systemRed(PageAppearance a) { return pick(a, rgb(255, 59, 48), rgb(255, 69, 58)); }
Color systemPink(PageAppearance a) { return pick(a, rgb(255, 45, 85), rgb(255, 55, 95)); }
Color systemTeal(PageAppearance a) { return pick(a, rgb(48, 176, 199), rgb(64, 200, 224)); }
} // namespace SemanticColor

QString calloutTypeName(MarkdownBlock::AlertType type)
{
    using T = MarkdownBlock::AlertType;
    switch (type) {
    // The texts stay literals inside the translate calls, because Qt's extraction tool finds them
    // only in that form.
    case T::note: return QCoreApplication::translate("Preview", "Note", "Callout type");
    case T::tip: return QCoreApplication::translate("Preview", "Tip", "Callout type");
    case T::important: return QCoreApplication::translate("Preview", "Important", "Callout type");
    case T::warning: return QCoreApplication::translate("Preview", "Warning", "Callout type");
    case T::caution: return QCoreApplication::translate("Preview", "Caution", "Callout type");
    }
    // Reached only for a value that is none of the five enumerators.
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

Color calloutColor(MarkdownBlock::AlertType type, PageAppearance appearance)
{
    using T = MarkdownBlock::AlertType;
    switch (type) {
    case T::note: return SemanticColor::systemBlue(appearance);
    case T::tip: return SemanticColor::systemGreen(appearance);
    case T::important: return SemanticColor::systemPurple(appearance);
    case T::warning: return SemanticColor::systemOrange(appearance);
    case T::caution: return SemanticColor::systemRed(appearance);
    }
    // A value outside the enumerators falls back to the plain text colour, so a caller still has a
    // visible colour to draw with.
    return SemanticColor::label(appearance);
}

QString cacheNumber(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers get a fraction: 12 becomes "12.0", while 12.5 stays. Exponents such as "1e+20"
    // are left alone, and the tests for n and i keep "nan" and "inf" from turning into "nan.0" and
    // "inf.0".
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QLatin1String(".0");
    return text;
}

namespace FontCache {
namespace {

// A font as the table holds it: doubles compared by their bits, so that a size
// that is not a number still finds its entry.
struct Entry
{
    FontDescriptor font;

    // Comparing bits makes a NaN size equal to itself; by the same rule 0.0 and -0.0 are two
    // different entries.
    friend bool operator==(const Entry &a, const Entry &b)
    {
        return std::bit_cast<quint64>(a.font.pointSize) == std::bit_cast<quint64>(b.font.pointSize)
            && std::bit_cast<quint64>(a.font.weight) == std::bit_cast<quint64>(b.font.weight)
            && a.font.traits == b.font.traits && a.font.family == b.font.family;
    }
    // Must hash the same bit patterns that the equality compares, or equal entries could fall into
    // different buckets and be stored twice.
    friend size_t qHash(const Entry &entry, size_t seed = 0)
    {
        return qHashMulti(seed, entry.font.family, std::bit_cast<quint64>(entry.font.pointSize),
                          std::bit_cast<quint64>(entry.font.weight), entry.font.traits);
    }
};

// The table's font equal to the entry's.
FontDescriptor tableFont(Entry entry)
{
    static std::mutex mutex;
    static QSet<Entry> table;
    // Held over both the lookup and the insertion, so two threads asking for the same new font add
    // it once. The returned copy is made before the lock is released.
    std::lock_guard lock(mutex);
    const auto found = table.constFind(entry);
    if (found != table.cend())
        return found->font;
    return table.insert(std::move(entry))->font;
}

// The table's equal font: fonts asked for again share their family's characters.
FontDescriptor interned(FontDescriptor font)
{
    // A build asks for the same few fonts again and again: the latest this thread
    // was given are found without the lock or a hash of the family.
    thread_local RecentValues<Entry, 16> recent;
    Entry asked{std::move(font)};
    if (const Entry *known = recent.find([&](const Entry &entry) { return entry == asked; }))
        return known->font;
    // The table's descriptor may be an older equal one; from here on the moved-from request must
    // not be used.
    const FontDescriptor found = tableFont(std::move(asked));
    // Remembers the table's descriptor rather than the request, so later hits on this thread share
    // the table's family string as well.
    recent.add(Entry{found});
    return found;
}

} // namespace

FontDescriptor systemFont(double size, double weight)
{
    return interned(FontDescriptor{QStringLiteral("system"), size, weight, 0});
}

FontDescriptor monospacedFont(double size, double weight)
{
    return interned(FontDescriptor{QStringLiteral("monospaced"), size, weight, 0});
}

FontDescriptor withTraits(const FontDescriptor &font, quint32 traits)
{
    FontDescriptor result = font;
    // Traits are only added: a font with traits 1 asked for 2 comes back with 3. Nothing here
    // takes one away.
    result.traits |= traits;
    return interned(std::move(result));
}

// The size is final, with no zoom applied: a caller that starts from a zoomed font scales that
// font's pointSize.
FontDescriptor resized(const FontDescriptor &font, double size)
{
    FontDescriptor result = font;
    result.pointSize = size;
    return interned(std::move(result));
}

} // namespace FontCache
} // namespace Tarvel
