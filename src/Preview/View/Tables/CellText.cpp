#include "Preview/View/Tables/CellText.h"

#include "Preview/PageText/PageText.h"
#include "Preview/Tables/TableLayout.h"
#include "Preview/View/Tables/CellImages.h"
#include "Preview/View/TextFormats.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace Tarvel {

namespace {

// The font runs of a base cell string, with its line feeds as line separators, and
// the pictures of its object characters.
struct LayoutText
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QList<CellText::Image> images;
};

LayoutText layoutText(const AttributedText &base, double fontSize)
{
    LayoutText result;
    result.text = base.string();
    result.text.replace(u'\n', QChar::LineSeparator);
    base.enumerate(TableLayout::cellImage, 0, base.length(),
                   [&](const AttributeValue *value, qsizetype start, qsizetype length) {
                       const auto *address = value ? std::get_if<QString>(value) : nullptr;
                       if (!address)
                           return;
                       const QUrl url(*address);
                       const std::optional<QImage> picture = CellImages::shared().image(url);
                       for (qsizetype k = start; k < start + length; ++k)
                           result.images.append({int(k), url,
                                                 picture ? CellImages::shownSize(picture->size(), fontSize) : QSizeF(),
                                                 0.2 * fontSize, picture.value_or(QImage())});
                   });
    base.enumerate(PageAttribute::font, 0, base.length(), [&](const AttributeValue *value, qsizetype start, qsizetype length) {
        const auto *font = value ? std::get_if<FontDescriptor>(value) : nullptr;
        if (!font)
            return;
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(length);
        range.format.setFont(TextFormats::font(*font));
        result.formats.append(range);
    });
    return result;
}

constexpr QChar pictureStandIn(0x00A0);

// A picture's character keeps the picture's width free and draws nothing itself.
QList<QTextLayout::FormatRange> withImageRoom(QList<QTextLayout::FormatRange> formats,
                                              const QList<CellText::Image> &images)
{
    for (const CellText::Image &image : images) {
        QTextCharFormat format;
        for (const QTextLayout::FormatRange &range : std::as_const(formats))
            if (image.position >= range.start && image.position < range.start + range.length)
                format = range.format;
        const double glyph = QFontMetricsF(format.font()).horizontalAdvance(pictureStandIn);
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(image.size.width() - glyph);
        format.setForeground(Qt::transparent);
        format.clearBackground();
        formats.append({image.position, 1, format});
    }
    return formats;
}

std::unique_ptr<QTextLayout> laidOut(const QString &text, const QList<QTextLayout::FormatRange> &formats,
                                     Qt::Alignment alignment, double width, const QList<CellText::Image> &images)
{
    // The layout gives an object replacement character no width of its own: each
    // picture's character is laid out as a no-break space that holds its room.
    QString shown = text;
    for (const CellText::Image &image : images)
        if (image.position >= 0 && image.position < shown.size())
            shown[image.position] = pictureStandIn;
    auto layout = std::make_unique<QTextLayout>(shown);
    // The text's own font where a run has none: the first run's, else the default.
    if (!formats.isEmpty())
        layout->setFont(formats.first().format.font());
    layout->setFormats(images.isEmpty() ? formats : withImageRoom(formats, images));
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max(1.0, width));
        // A picture taller than the line's ascent pushes the line down.
        double above = 0, below = 0;
        for (const CellText::Image &image : images) {
            if (image.position < line.textStart() || image.position >= line.textStart() + line.textLength())
                continue;
            above = std::max(above, image.size.height() - image.drop - line.ascent());
            below = std::max(below, image.drop - line.descent());
        }
        line.setPosition(QPointF(0, y + above));
        y += above + line.height() + below + line.leading();
    }
    layout->endLayout();
    return layout;
}

// The height of a laid-out text, pictures included.
double heightOf(const QTextLayout &layout, const QList<CellText::Image> &images)
{
    double bottom = 0;
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        double below = 0;
        for (const CellText::Image &image : images)
            if (image.position >= line.textStart() && image.position < line.textStart() + line.textLength())
                below = std::max(below, image.drop - line.descent());
        bottom = line.y() + line.height() + below + line.leading();
    }
    return bottom;
}

// The cell's font size: that of its first run.
double fontSizeOf(const AttributedText &text)
{
    const FontDescriptor *font = text.isEmpty() ? nullptr : text.value<FontDescriptor>(PageAttribute::font, 0);
    return font && font->pointSize > 0 ? (font->family == QLatin1String("monospaced") ? font->pointSize / 0.9
                                                                                        : font->pointSize)
                                       : 14;
}

// The characters whose advances a cell font keeps: Latin, Greek and Cyrillic, and
// the general punctuation (dashes, quotes, ellipsis) after them.
constexpr qsizetype keptAdvances = 0x0530 + 0x60;

// Where a character's advance is kept; none for control characters, combining marks,
// zero-width and direction marks, line separators and other scripts.
std::optional<qsizetype> advanceIndex(char16_t c)
{
    if (c >= 0x20 && c < 0x0530 && !(c >= 0x7F && c < 0xA0) && !(c >= 0x0300 && c < 0x0370))
        return c;
    if (c >= 0x2010 && c < 0x2028)
        return 0x0530 + (c - 0x2010);
    if (c >= 0x2030 && c < 0x205F)
        return 0x0530 + 0x18 + (c - 0x2030);
    return std::nullopt;
}

// What is known of one cell font: its metrics and the advances of the characters
// met so far (negative while unknown).
struct FontMeasures
{
    FontDescriptor descriptor;
    QFontMetricsF metrics;
    std::vector<float> advances = std::vector<float>(keptAdvances, -1.0f);
};

// The cell fonts, looked up by their few distinct descriptors.
FontMeasures &measuresOf(const FontDescriptor &descriptor)
{
    static std::vector<FontMeasures> known;
    for (FontMeasures &entry : known)
        if (entry.descriptor == descriptor)
            return entry;
    known.reserve(64);
    if (known.size() == known.capacity())
        known.clear(); // a few fonts at a few zooms; never grows without bound
    known.push_back({descriptor, QFontMetricsF(TextFormats::font(descriptor))});
    return known.back();
}

const QFontMetricsF &metricsOf(const FontDescriptor &descriptor)
{
    return measuresOf(descriptor).metrics;
}

} // namespace

CellText CellText::of(const QList<InlineRun> &runs, bool header, RenderBlock::Table::Alignment alignment,
                      double fontSize, const QPalette &palette)
{
    const LayoutText base =
        layoutText(TableLayout::cellString(runs, header, fontSize, &FontCellTextMeasurer::shared()), fontSize);
    CellText cell;
    cell.text = base.text;
    cell.images = base.images;
    switch (alignment) {
    case RenderBlock::Table::Alignment::leading: cell.alignment = Qt::AlignLeft; break;
    case RenderBlock::Table::Alignment::center: cell.alignment = Qt::AlignHCenter; break;
    case RenderBlock::Table::Alignment::trailing: cell.alignment = Qt::AlignRight; break;
    }
    QColor codeFill = palette.color(QPalette::Text);
    codeFill.setAlphaF(0.08);
    const QColor ink = palette.color(QPalette::Text);
    const QColor linkInk = palette.color(QPalette::Link);
    // The walk sees the runs in the order and lengths the base string wrote them.
    int position = 0;
    qsizetype fontIndex = 0;
    for (const InlineRun &run : runs) {
        const bool picture =
            run.image && std::any_of(base.images.cbegin(), base.images.cend(),
                                     [&](const Image &image) { return image.position == position; });
        const int length = picture ? 1 : int(run.text.size());
        if (length == 0)
            continue;
        // Font runs of the base string never span two inline runs.
        while (fontIndex < base.formats.size()
               && base.formats[fontIndex].start + base.formats[fontIndex].length <= position)
            ++fontIndex;
        QTextCharFormat format;
        if (fontIndex < base.formats.size())
            format = base.formats[fontIndex].format;
        format.setForeground(run.link ? linkInk : ink);
        if (run.style.contains(InlineRun::Style::code))
            format.setBackground(codeFill);
        if (run.style.contains(InlineRun::Style::strikethrough))
            format.setFontStrikeOut(true);
        if (run.style.contains(InlineRun::Style::underline))
            format.setFontUnderline(true);
        cell.formats.append({position, length, format});
        if (run.link)
            cell.links.append({position, length, *run.link});
        position += length;
    }
    return cell;
}

std::unique_ptr<QTextLayout> CellText::layout(double width) const
{
    return laidOut(text, formats, alignment, width, images);
}

void CellText::draw(QPainter &painter, const QTextLayout &layout, QPointF origin) const
{
    layout.draw(&painter, origin);
    for (const Image &image : images) {
        const QTextLine line = layout.lineForTextPosition(image.position);
        if (!line.isValid() || image.picture.isNull())
            continue;
        const double x = line.cursorToX(image.position);
        const QRectF target(origin.x() + x, origin.y() + line.y() + line.ascent() + image.drop - image.size.height(),
                            image.size.width(), image.size.height());
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image.picture);
        painter.restore();
    }
}



std::optional<int> CellText::characterAt(const QTextLayout &layout, QPointF point, double grow)
{
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        const QRectF box = line.rect();
        if (point.y() < box.top() - grow || point.y() > box.bottom() + grow)
            continue;
        const int end = line.textStart() + line.textLength();
        int character = line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
        for (int candidate : {character, character - 1}) {
            if (candidate < line.textStart() || candidate >= end || candidate >= layout.text().size())
                continue;
            const double a = line.cursorToX(candidate);
            const double b = line.cursorToX(candidate + 1);
            if (point.x() >= std::min(a, b) - grow && point.x() <= std::max(a, b) + grow)
                return candidate;
        }
    }
    return std::nullopt;
}

const CellText::Link *CellText::linkAt(int character) const
{
    for (const Link &link : links) {
        if (character >= link.start && character < link.start + link.length)
            return &link;
    }
    return nullptr;
}

QRectF CellText::rangeRect(const QTextLayout &layout, int start, int length)
{
    QRectF result;
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        const int from = std::max(start, line.textStart());
        const int to = std::min(start + length, line.textStart() + line.textLength());
        if (from >= to)
            continue;
        const double a = line.cursorToX(from);
        const double b = line.cursorToX(to);
        result |= QRectF(std::min(a, b), line.y(), std::abs(b - a), line.height());
    }
    return result;
}

double FontCellTextMeasurer::naturalWidth(const AttributedText &text) const
{
    // Pictures take the layout's road; plain text is measured run by run with the
    // run's font, the widest line winning.
    if (text.string().contains(QChar(0xFFFC))) {
        const LayoutText laid = layoutText(text, fontSizeOf(text));
        const std::unique_ptr<QTextLayout> layout =
            laidOut(laid.text, laid.formats, Qt::AlignLeft, 1e6, laid.images);
        double widest = 0;
        for (int index = 0; index < layout->lineCount(); ++index)
            widest = std::max(widest, layout->lineAt(index).naturalTextWidth());
        return widest;
    }
    double widest = 0;
    double line = 0;
    const QString &string = text.string();
    text.enumerate(PageAttribute::font, 0, text.length(), [&](const AttributeValue *value, qsizetype start, qsizetype length) {
        const auto *font = value ? std::get_if<FontDescriptor>(value) : nullptr;
        const QFontMetricsF &metrics = metricsOf(font ? *font : FontDescriptor{});
        qsizetype from = start;
        const qsizetype end = start + length;
        while (from < end) {
            qsizetype next = string.indexOf(u'\n', from);
            if (next < 0 || next >= end)
                next = end;
            line += metrics.horizontalAdvance(QStringView(string).mid(from, next - from).toString());
            if (next < end) {
                widest = std::max(widest, line);
                line = 0;
            }
            from = next + 1;
        }
    });
    return std::max(widest, line);
}

std::optional<double> FontCellTextMeasurer::naturalWidthBound(const AttributedText &text) const
{
    // The sum of each character's own advance: shaping a line of these scripts only
    // joins ligatures and kerns pairs, which the margin covers.
    const QString &string = text.string();
    double sum = 0;
    bool simple = true;
    text.enumerate(PageAttribute::font, 0, text.length(), [&](const AttributeValue *value, qsizetype start, qsizetype length) {
        if (!simple)
            return;
        const auto *font = value ? std::get_if<FontDescriptor>(value) : nullptr;
        FontMeasures &measures = measuresOf(font ? *font : FontDescriptor{});
        for (qsizetype index = start; index < start + length; ++index) {
            const char16_t c = string[index].unicode();
            const std::optional<qsizetype> kept = advanceIndex(c);
            if (!kept) {
                simple = false; // measured whole
                return;
            }
            float &advance = measures.advances[size_t(*kept)];
            if (advance < 0)
                advance = float(measures.metrics.horizontalAdvance(QChar(c)));
            sum += advance;
        }
    });
    if (!simple)
        return std::nullopt;
    return sum * 1.02 + 1;
}

double FontCellTextMeasurer::height(const AttributedText &text, double width) const
{
    const LayoutText laid = layoutText(text, fontSizeOf(text));
    const std::unique_ptr<QTextLayout> layout = laidOut(laid.text, laid.formats, Qt::AlignLeft, width, laid.images);
    return heightOf(*layout, laid.images);
}

std::optional<QSizeF> FontCellTextMeasurer::imageSize(const QUrl &url, double fontSize) const
{
    const std::optional<QImage> picture = CellImages::shared().image(url);
    if (!picture)
        return std::nullopt;
    return CellImages::shownSize(picture->size(), fontSize);
}

const FontCellTextMeasurer &FontCellTextMeasurer::shared()
{
    static const FontCellTextMeasurer measurer;
    return measurer;
}

} // namespace Tarvel
