#pragma once

#include "MarkdownCore/MarkdownBlock.h"
#include "Platform/AttributedText.h"

#include <QSet>
#include <QString>

#include <utility>

namespace Tarvel {

// Font weights on the platform's scale.
namespace FontWeight {
inline constexpr double regular = 0.0;
inline constexpr double semibold = 0.3;
} // namespace FontWeight

// The appearance a page text is built for; its colours are resolved for it.
enum class PageAppearance { light, dark };

// How one page is drawn. Every measure is a fixed number of points times the zoom,
// except the line height multiples, the maximum text width and the side margin.
struct PageStyle
{
    double zoom = 1.0;
    bool codeLineNumbers = false;
    bool drawsDiagrams = false;
    QSet<qint64> openDiagrams; // source byte offsets of diagram blocks shown as code above a preview
    bool diagramChrome = false;
    PageAppearance appearance = PageAppearance::light;

    FontDescriptor bodyFont() const;
    FontDescriptor codeFont() const;
    FontDescriptor titleFont() const;
    FontDescriptor headingFont(qint64 level) const;
    FontDescriptor smallFont() const;
    std::pair<double, double> headingSpacing(qint64 level) const; // before, after
    static constexpr double lineHeightMultiple = 1.35;
    static constexpr double maxTextWidth = 760;
    static constexpr double minimumSideMargin = 52;
    double nestingIndent() const { return 26 * zoom; }
    double blockGap() const { return 14 * zoom; }
    double codeGutterWidth() const { return codeLineNumbers ? 30 * zoom : 0; }

    // before and after are multiplied by the zoom; indent is already in points.
    ParagraphStyle paragraphStyle(double before, double after, double indent, double lineHeightMultiple) const;

    friend bool operator==(const PageStyle &, const PageStyle &) = default;
};

// The platform's semantic colours, resolved for an appearance.
namespace SemanticColor {
Color label(PageAppearance appearance = PageAppearance::light);
Color secondaryLabel(PageAppearance appearance = PageAppearance::light);
Color quaternarySystemFill(PageAppearance appearance = PageAppearance::light);
Color controlAccent(PageAppearance appearance = PageAppearance::light);
Color systemBlue(PageAppearance appearance = PageAppearance::light);
Color systemGreen(PageAppearance appearance = PageAppearance::light);
Color systemPurple(PageAppearance appearance = PageAppearance::light);
Color systemOrange(PageAppearance appearance = PageAppearance::light);
Color systemRed(PageAppearance appearance = PageAppearance::light);
Color systemPink(PageAppearance appearance = PageAppearance::light);
Color systemTeal(PageAppearance appearance = PageAppearance::light);
} // namespace SemanticColor

QString calloutTypeName(MarkdownBlock::AlertType type);
QString calloutSymbolName(MarkdownBlock::AlertType type);
Color calloutColor(MarkdownBlock::AlertType type, PageAppearance appearance = PageAppearance::light);

// Process-wide table of the fonts the page text asks for; any thread. Equal fonts
// share one family string.
namespace FontCache {
FontDescriptor systemFont(double size, double weight);
FontDescriptor monospacedFont(double size, double weight);
FontDescriptor withTraits(const FontDescriptor &font, quint32 traits);
FontDescriptor resized(const FontDescriptor &font, double size);
} // namespace FontCache

// The shortest decimal that reads back to the same double, always with a fraction.
QString cacheNumber(double value);

} // namespace Tarvel
