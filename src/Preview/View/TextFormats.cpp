/*
 * Turns the attributes of a page's text into Qt fonts, colours, character formats and paragraph
 * formats. A character goes through in two steps: characterValues collects pointers to its
 * attribute values in the order of characterKeys, and charFormat reads them back by slot, each as
 * its own type. The pointers lead into the text, so it has to outlive the array. Paragraph styles
 * take a separate path through blockFormat.
 */
#include "Preview/View/TextFormats.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QTextOption>

namespace Tarvel::TextFormats {

namespace A = PageAttribute;

int attachmentKey(const void *attachment)
{
    // The shift drops the low three bits, which are zero for an object aligned to 8 bytes, and the
    // mask keeps the result a non-negative int: address 0x1000 gives 0x200, 0x1008 gives 0x201.
    return int((quintptr(attachment) >> 3) & 0x7fffffff);
}

QFont font(const FontDescriptor &descriptor)
{
    // Fonts are asked for per run: keep them.
    static QHash<QString, QFont> cache;
    // The separators keep the numbers apart: size 1 with weight 12 and size 11 with weight 2 would
    // otherwise both end in 112.
    const QString key = descriptor.name() + QLatin1Char('@') + QString::number(descriptor.pointSize)
                      + QLatin1Char('/') + QString::number(descriptor.weight);
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QFont result = descriptor.family == QLatin1String("monospaced") ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                                    : QGuiApplication::font();
    // A size of zero or less keeps the size of the base font chosen above.
    if (descriptor.pointSize > 0)
        result.setPointSizeF(descriptor.pointSize);
    QFont::Weight weight = QFont::Normal;
    // The heaviest match wins: 0.35 becomes DemiBold, or Bold if the bold trait is set, and
    // anything from -0.2 up to but not including 0.2 stays Normal.
    if (descriptor.weight >= 0.4 || (descriptor.traits & FontDescriptor::boldTrait))
        weight = QFont::Bold;
    else if (descriptor.weight >= 0.3)
        weight = QFont::DemiBold;
    else if (descriptor.weight >= 0.2)
        weight = QFont::Medium;
    else if (descriptor.weight < -0.2)
        weight = QFont::Light;
    result.setWeight(weight);
    result.setItalic(descriptor.traits & FontDescriptor::italicTrait);
    cache.insert(key, result);
    return result;
}

QColor color(const Color &value)
{
    return QColor::fromRgbF(float(value.red), float(value.green), float(value.blue), float(value.alpha));
}

const std::array<QString, 10> &characterKeys()
{
    // The order is a contract with CharacterSlot below, which indexes the values by position: a
    // key added or moved here has to change there too, and the array size with it.
    static const std::array<QString, 10> keys{A::font,          A::foregroundColor, A::backgroundColor,
                                              A::link,          A::strikethroughStyle, A::underlineStyle,
                                              A::underlineColor, A::baselineOffset,  A::kern,
                                              A::attachment};
    return keys;
}

CharacterValues characterValues(const AttributedText &text, qsizetype index)
{
    CharacterValues values{};
    const std::array<QString, 10> &keys = characterKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        values[i] = text.attribute(keys[i], index);
    return values;
}

QTextCharFormat charFormat(const AttributedText &text, qsizetype index, LinkTargets links)
{
    return charFormat(characterValues(text, index), links);
}

namespace {

enum CharacterSlot { fontValue, foregroundValue, backgroundValue, linkValue, strikethroughValue, underlineValue, underlineColorValue,
                    baselineOffsetValue, kernValue, attachmentValue };

template<class T>
const T *valueOf(const CharacterValues &values, CharacterSlot slot)
{
    // An empty slot gives null without asking valueOfType, so callers test one pointer for
    // presence.
    return values[slot] ? valueOfType<T>(values[slot]) : nullptr;
}

template<class T>
T *objectOf(const CharacterValues &values)
{
    // The cast tells the kinds of attachment apart, and gives null for another kind or an empty
    // shared_ptr. The pointer returned is borrowed: the text's attribute keeps the object alive.
    const auto *object = valueOf<std::shared_ptr<AttributeObject>>(values, attachmentValue);
    return object ? dynamic_cast<T *>(object->get()) : nullptr;
}

} // namespace

QTextCharFormat charFormat(const CharacterValues &values, LinkTargets links)
{
    QTextCharFormat format;
    const PageAttachment *attachment = objectOf<PageAttachment>(values);
    // A page attachment's object character is sized by its view and drawn by nobody:
    // its format, one per attachment, needs no font but to be raised or lowered.
    const bool needsFont = !attachment || valueOf<double>(values, baselineOffsetValue);
    // FontPropertiesAll also writes underline, strikeout and letter spacing from the font, so this
    // comes before the steps below that set them; later it would overwrite their values.
    if (const auto *value = valueOf<FontDescriptor>(values, fontValue); value && needsFont)
        format.setFont(font(*value), QTextCharFormat::FontPropertiesAll);
    if (const auto *value = valueOf<Color>(values, foregroundValue))
        format.setForeground(color(*value));
    if (const auto *value = valueOf<Color>(values, backgroundValue))
        format.setBackground(color(*value));
    if (const auto *value = valueOf<QString>(values, linkValue)) {
        format.setAnchor(true);
        if (links == LinkTargets::kept)
            format.setAnchorHref(*value);
        // Link text is drawn in the link colour, over any colour of its own.
        format.setForeground(QGuiApplication::palette().brush(QPalette::Link));
    }
    if (const auto *value = valueOf<qint64>(values, strikethroughValue))
        format.setFontStrikeOut(*value != 0);
    // The underline colour is read only when an underline value is present, so a colour alone has
    // no effect.
    if (const auto *value = valueOf<qint64>(values, underlineValue)) {
        format.setFontUnderline(*value != 0);
        if (const auto *underline = valueOf<Color>(values, underlineColorValue))
            format.setUnderlineColor(color(*underline));
    }
    // Only the direction of the offset survives: 3 and 8 both become superscript, and anything
    // from -0.5 to 0.5 stays on the baseline.
    if (const auto *value = valueOf<double>(values, baselineOffsetValue)) {
        if (*value > 0.5)
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (*value < -0.5)
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    }
    if (const auto *value = valueOf<double>(values, kernValue)) {
        // Absolute spacing adds the value to each advance; under Qt's default percentage type a
        // kern of 1 would mean one percent of the normal width.
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(*value);
    }
    if (attachment) {
        format.setObjectType(pageAttachmentObject);
        // The key makes the formats of different attachments unequal, so two that stand side by
        // side are not merged into one run.
        format.setProperty(attachmentProperty, TextFormats::attachmentKey(attachment));
    } else if (objectOf<SymbolAttachment>(values)) {
        // Symbols are read from the text at their position alone: a page's check
        // boxes share one format instead of each holding one of its own.
        format.setObjectType(symbolObject);
    }
    return format;
}

QTextBlockFormat blockFormat(const ParagraphStyle &style)
{
    QTextBlockFormat format;
    // Qt takes proportional height in percent, so a multiple of 1.5 becomes 150; zero or less
    // leaves Qt's single line height.
    if (style.lineHeightMultiple > 0)
        format.setLineHeight(style.lineHeightMultiple * 100, QTextBlockFormat::ProportionalHeight);
    format.setTopMargin(style.spacingBefore);
    format.setBottomMargin(style.spacingAfter);
    format.setLeftMargin(style.headIndent);
    format.setTextIndent(style.firstLineHeadIndent - style.headIndent);
    // A negative tail indent is an inset from the trailing edge, so -16 becomes a right margin of
    // 16; zero or a positive one sets no margin.
    if (style.tailIndent < 0)
        format.setRightMargin(-style.tailIndent);
    switch (style.alignment) {
    case ParagraphStyle::Alignment::natural:
    case ParagraphStyle::Alignment::left: format.setAlignment(Qt::AlignLeft); break;
    case ParagraphStyle::Alignment::center: format.setAlignment(Qt::AlignHCenter); break;
    }
    if (style.tabStops) {
        // Stops are measured from the text's leading edge; Qt measures them from
        // where the first line starts.
        QList<QTextOption::Tab> tabs;
        // With a first line indent of 12, a stop at 40 becomes 28; a stop that lies before the
        // first line's start is held at 0.
        for (double stop : *style.tabStops)
            tabs.append(QTextOption::Tab(std::max(0.0, stop - style.firstLineHeadIndent), QTextOption::LeftTab));
        format.setTabPositions(tabs);
    }
    return format;
}

QTextBlockFormat blockFormatAt(const AttributedText &text, qsizetype index)
{
    if (const auto *style = text.value<ParagraphStyle>(A::paragraphStyle, index))
        return blockFormat(*style);
    return QTextBlockFormat();
}

} // namespace Tarvel::TextFormats
