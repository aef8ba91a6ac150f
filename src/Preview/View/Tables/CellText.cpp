#include "Preview/View/Tables/CellText.h"

#include "Preview/PageText/PageText.h"
#include "Preview/Tables/TableLayout.h"
#include "Preview/View/Tables/CellImages.h"
#include "Preview/View/TextFormats.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextLine>
#include <QVarLengthArray>

#include <array>
#include <cmath>
#include <limits>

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
        const auto *font = value ? valueOfType<FontDescriptor>(value) : nullptr;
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

// Laid out in place of a picture's character: the layout gives an object replacement
// character no width of its own, and no spacing either.
constexpr char16_t pictureStandIn = u'X';

// A picture's character keeps the picture's width free and draws nothing itself.
QList<QTextLayout::FormatRange> withImageRoom(QList<QTextLayout::FormatRange> formats,
                                              const QList<CellText::Image> &images)
{
    for (const CellText::Image &image : images) {
        QTextCharFormat format;
        for (const QTextLayout::FormatRange &range : std::as_const(formats))
            if (image.position >= range.start && image.position < range.start + range.length)
                format = range.format;
        const double glyph = QFontMetricsF(format.font()).horizontalAdvance(QChar(pictureStandIn));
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
    QString shown = text;
    for (const CellText::Image &image : images) {
        if (image.position >= 0 && image.position < shown.size())
            shown[image.position] = QChar(pictureStandIn);
    }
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

// Where a pair of printable ASCII characters keeps its adjustment.
constexpr qsizetype asciiPairCount = 95 * 95;

std::optional<qsizetype> asciiPairIndex(char16_t a, char16_t b)
{
    if (a < 0x20 || a > 0x7E || b < 0x20 || b > 0x7E)
        return std::nullopt;
    return (a - 0x20) * 95 + (b - 0x20);
}

// What is known of one cell font: its metrics, the advances of the characters met so
// far (negative while unknown) and what shaping each pair of kept characters met so
// far adds to their two advances: its kerning, NaN while unknown, infinity for a pair
// that shapes into other glyphs than its two (a ligature).
struct FontMeasures
{
    FontDescriptor descriptor;
    QFont font;
    QFontMetricsF metrics;
    std::vector<float> advances = std::vector<float>(keptAdvances, -1.0f);
    std::vector<float> asciiPairs; // made when first asked
    QHash<quint32, float> otherPairs;
    QHash<QString, float> pieces;
    // Widths summed from the tables are checked against shaping for the font's first
    // texts; a font whose shaping is not pairwise is shaped from then on.
    int checkedTexts = 0;
    bool pairwise = true;

    float advance(qsizetype kept, char16_t c)
    {
        float &value = advances[size_t(kept)];
        if (value < 0)
            value = float(metrics.horizontalAdvance(QChar(c)));
        return value;
    }

    float pairAdjustment(qsizetype keptA, char16_t a, qsizetype keptB, char16_t b)
    {
        float *slot = nullptr;
        if (const std::optional<qsizetype> index = asciiPairIndex(a, b)) {
            if (asciiPairs.empty())
                asciiPairs.assign(size_t(asciiPairCount), std::numeric_limits<float>::quiet_NaN());
            slot = &asciiPairs[size_t(*index)];
        } else {
            const quint32 key = quint32(a) << 16 | b;
            auto found = otherPairs.find(key);
            if (found == otherPairs.end())
                found = otherPairs.insert(key, std::numeric_limits<float>::quiet_NaN());
            slot = &found.value();
        }
        if (std::isnan(*slot)) {
            const char16_t characters[] = {a, b};
            const QString pair = QString::fromUtf16(characters, 2);
            QTextLayout layout(pair, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            qsizetype glyphs = 0;
            for (const QGlyphRun &run : layout.glyphRuns())
                glyphs += run.glyphIndexes().size();
            *slot = glyphs == 2 ? float(metrics.horizontalAdvance(pair) - advance(keptA, a) - advance(keptB, b))
                                : std::numeric_limits<float>::infinity();
        }
        return *slot;
    }

    // The shaped width of a piece holding ligatures, each piece shaped once.
    float pieceWidth(QStringView piece)
    {
        const QString key = piece.toString();
        auto found = pieces.constFind(key);
        if (found == pieces.cend())
            found = pieces.insert(key, float(metrics.horizontalAdvance(key)));
        return *found;
    }
};

// Bumped each time the kept fonts start over: what pointed at one of them is stale.
quint64 fontGeneration = 0;

// The cell fonts, looked up by their few distinct descriptors.
FontMeasures &measuresOf(const FontDescriptor &descriptor)
{
    static std::vector<FontMeasures> known;
    for (FontMeasures &entry : known)
        if (entry.descriptor == descriptor)
            return entry;
    known.reserve(64);
    if (known.size() == known.capacity()) {
        known.clear(); // a few fonts at a few zooms; never grows without bound
        ++fontGeneration;
    }
    const QFont font = TextFormats::font(descriptor);
    known.push_back({descriptor, font, QFontMetricsF(font), std::vector<float>(keptAdvances, -1.0f), {}, {}, {}});
    return known.back();
}

const QFontMetricsF &metricsOf(const FontDescriptor &descriptor)
{
    return measuresOf(descriptor).metrics;
}

// The font of one of the eight kinds of cell run at a size, without comparing
// descriptors: a table asks for it per run.
FontMeasures &cellMeasures(int kind, double fontSize)
{
    struct Slot
    {
        double size = -1;
        quint64 generation = 0;
        FontMeasures *measures = nullptr;
    };
    static std::array<Slot, 8> slots;
    Slot &slot = slots[size_t(kind & 7)];
    if (slot.size != fontSize || slot.generation != fontGeneration || !slot.measures) {
        FontMeasures &measures = measuresOf(TableLayout::cellFont(kind, fontSize));
        slot = {fontSize, fontGeneration, &measures};
    }
    return *slot.measures;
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
        const auto *font = value ? valueOfType<FontDescriptor>(value) : nullptr;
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
        const auto *font = value ? valueOfType<FontDescriptor>(value) : nullptr;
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

namespace {

// The width of one line's characters in one font (kept: their advance indexes): the
// characters' advances and their pairs' adjustments, each ligature shaped as one piece
// with a neighbour on either side, whose pairs with the characters beyond kern as
// any other pair.
double segmentWidth(FontMeasures &font, const char16_t *c, const qsizetype *kept, qsizetype n)
{
    const auto adjustment = [&](qsizetype k) { return font.pairAdjustment(kept[k], c[k], kept[k + 1], c[k + 1]); };
    const auto ligature = [&](qsizetype k) { return std::isinf(adjustment(k)); };
    const auto plain = [&](qsizetype from, qsizetype to) {
        double width = 0;
        for (qsizetype k = from; k < to; ++k) {
            width += font.advance(kept[k], c[k]);
            if (k > from)
                width += adjustment(k - 1);
        }
        return width;
    };
    double width = 0;
    qsizetype next = 0; // the first character not counted yet
    while (next < n) {
        qsizetype first = next; // of the next ligature
        while (first + 1 < n && !ligature(first))
            ++first;
        if (first + 1 >= n)
            return width + plain(next, n);
        const qsizetype start = first > next ? first - 1 : first;
        // The piece goes on to the ligature's end and one neighbour after it, and on
        // through another ligature that starts at that neighbour or just after it.
        qsizetype end = first + 1;
        for (;;) {
            while (end + 1 < n && ligature(end))
                ++end;
            if (end + 1 >= n)
                break;
            ++end;
            if (end + 1 < n && ligature(end))
                continue;
            if (end + 2 < n && ligature(end + 1)) {
                ++end;
                continue;
            }
            break;
        }
        width += plain(next, start);
        if (start > next)
            width += adjustment(start - 1);
        width += font.pieceWidth(QStringView(c + start, end + 1 - start));
        if (end + 1 < n)
            width += adjustment(end);
        next = end + 1;
    }
    return width;
}

} // namespace

std::optional<double> FontCellTextMeasurer::plainNaturalWidth(const CellRuns &cell) const
{
    // Each character's own advance plus what shaping adds to each pair of neighbours
    // in one font, ligatures shaped alone: exactly the shaped width of a text of these
    // scripts as long as the font only kerns pairs and joins ligatures. Saves shaping
    // every distinct cell text, most of building a 10,000-row table's view
    // (TableViewBench BM_BuildTableView: 142 ms before, 26 ms after).
    const quint64 generation = fontGeneration;
    std::array<FontMeasures *, 8> used{};
    bool check = false;
    double widest = 0;
    double line = 0;
    // The characters of the current line in the current font.
    FontMeasures *segmentFont = nullptr;
    QVarLengthArray<char16_t, 128> characters;
    QVarLengthArray<qsizetype, 128> kept;
    const auto endSegment = [&] {
        if (!characters.isEmpty())
            line += segmentWidth(*segmentFont, characters.data(), kept.data(), characters.size());
        characters.clear();
        kept.clear();
    };
    for (const InlineRun &run : cell.runs) {
        if (run.image && imageSize(*run.image, cell.fontSize))
            return std::nullopt;
        if (run.text.isEmpty())
            continue;
        const int kind = TableLayout::cellFontKind(run, cell.header);
        FontMeasures &font = cellMeasures(kind, cell.fontSize);
        if (!font.pairwise)
            return std::nullopt;
        if (!used[size_t(kind)]) {
            used[size_t(kind)] = &font;
            check = check || font.checkedTexts < 32;
        }
        if (&font != segmentFont)
            endSegment(); // no kerning across fonts
        segmentFont = &font;
        for (const QChar character : run.text) {
            const char16_t c = character.unicode();
            if (c == u'\n' || c == 0x2028) {
                endSegment();
                widest = std::max(widest, line);
                line = 0;
                continue;
            }
            const std::optional<qsizetype> index = advanceIndex(c);
            if (!index)
                return std::nullopt;
            characters.append(c);
            kept.append(*index);
        }
    }
    endSegment();
    if (generation != fontGeneration)
        return std::nullopt;
    const double width = std::max(widest, line);
    if (check) {
        const bool same = naturalWidth(TableLayout::cellString(cell.runs, cell.header, cell.fontSize, this)) == width;
        if (generation != fontGeneration)
            return std::nullopt;
        for (FontMeasures *font : used) {
            if (!font)
                continue;
            ++font->checkedTexts;
            font->pairwise = font->pairwise && same;
        }
        if (!same)
            return std::nullopt;
    }
    return width;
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
