/*
 * Reads one image, written in Markdown or as an HTML img tag, from UTF-8 bytes and produces edited
 * copies of those bytes. Parsing notes the byte range of each part, and the setters splice new
 * text into these ranges, so text outside the edited part stays as it was. A setter must get the
 * very bytes the image was parsed from, and its result has to be parsed again before the next
 * edit. No result from a setter means there is nothing to change. Reference images are recognised
 * but not edited.
 */
#include "Preview/Images/ImageMarkdown.h"

#include "Platform/Utf8.h"

#include <QList>
#include <QLocale>

#include <algorithm>

#include <cmath>
#include <cstdlib>

namespace Tarvel {

namespace {

bool isAsciiPunctuation(char c)
{
    // The four ranges are the ASCII characters that a Markdown backslash can escape. Bytes of
    // multi-byte UTF-8 characters fall outside them.
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool isHTMLSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

QString utf8Text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// Backslash escapes removed, read as UTF-8, then character references decoded.
QString decodeMarkdownPart(const QByteArray &raw)
{
    QByteArray unescaped;
    unescaped.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A backslash before anything else is ordinary text: "\[" becomes "[", while "C:\dir"
        // stays. Working on bytes is enough, since ASCII values do not occur inside multi-byte
        // UTF-8 characters.
        if (raw[i] == '\\' && i + 1 < raw.size() && isAsciiPunctuation(raw[i + 1])) {
            unescaped.append(raw[i + 1]);
            ++i;
        } else {
            unescaped.append(raw[i]);
        }
    }
    return ImageMarkdown::decodeEntities(utf8Text(unescaped));
}

// Spaces, tabs and carriage returns, and at most one line feed.
qsizetype skipLinkSpace(const QByteArray &bytes, qsizetype position)
{
    bool lineFeed = false;
    while (position < bytes.size()) {
        const char c = bytes[position];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++position;
        } else if (c == '\n' && !lineFeed) {
            // A second line feed stops the skipping, because a blank line ends the paragraph and
            // with it the link.
            lineFeed = true;
            ++position;
        } else {
            break;
        }
    }
    return position;
}

// A backslash skips the byte after it unless it is the last byte.
qsizetype skipEscape(const QByteArray &bytes, qsizetype position)
{
    // The position must lie inside the bytes. The result is at most their size, so loops that step
    // with it can compare against the size.
    return bytes[position] == '\\' && position + 1 < bytes.size() ? position + 2 : position + 1;
}

std::optional<double> readNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray latin = text.toLatin1();
    // The two encodings agree only for pure ASCII, so this refuses every other character before
    // strtod sees the text.
    if (latin != text.toUtf8())
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(latin.constData(), &end);
    // The whole text must have been read, which refuses "12abc". An overflow such as 1e999 gives
    // infinity and is refused as well.
    if (end != latin.constData() + latin.size() || !std::isfinite(value))
        return std::nullopt;
    // strtod also reads hexadecimal and words; only decimal notation counts.
    for (char c : latin) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
            return std::nullopt;
    }
    return value;
}

QByteArray replaced(const QByteArray &bytes, const ByteRange &range, const QString &text)
{
    QByteArray result = bytes;
    // The range counts bytes, not characters. An empty range inserts the text at its start.
    result.replace(range.start, range.size(), text.toUtf8());
    return result;
}

std::optional<QByteArray> changed(const QByteArray &bytes, QByteArray result)
{
    // An edit that would leave the bytes equal is reported as no edit.
    if (result == bytes)
        return std::nullopt;
    return result;
}

QString escapedHTML(const QString &value)
{
    QString text = value;
    // The ampersand goes first; otherwise the one in a fresh &quot; would be escaped again, to
    // &amp;quot;. Single quotes are left for setAttribute, which knows the quote in use.
    text.replace(u'&', QLatin1String("&amp;"));
    text.replace(u'"', QLatin1String("&quot;"));
    text.replace(u'<', QLatin1String("&lt;"));
    return text;
}

QString escapedAlt(const QString &alt)
{
    QString text;
    text.reserve(alt.size());
    for (const QChar c : alt) {
        // A lone bracket would end the alt text early or leave it open, so "a]b" is written as
        // "a\]b".
        if (c == u'\\' || c == u'[' || c == u']')
            text += u'\\';
        text += c;
    }
    return text;
}

QString quotedTitle(const QString &title)
{
    QString text = QStringLiteral("\"");
    for (const QChar c : title) {
        // Titles are written in double quotes, so only that quote and the backslash need escaping.
        if (c == u'\\' || c == u'"')
            text += u'\\';
        text += c;
    }
    return text + u'"';
}

QString htmlAttribute(const QString &name, const QString &value)
{
    // The leading blank separates the attribute from what stands before it, so results can be
    // joined directly.
    return u' ' + name + QLatin1String("=\"") + escapedHTML(value) + u'"';
}

} // namespace

QString ImageMarkdown::decodeEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('&')) {
            result.append(text[i++]);
            continue;
        }
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i + 1);
        // The distance limit keeps an ampersand in running text from pairing with a far semicolon.
        // The longest plain hexadecimal form, &#x10FFFF;, has a distance of 9 and fits.
        if (semicolon < 0 || semicolon - i > 10) {
            result.append(text[i++]);
            continue;
        }
        const QString name = text.mid(i + 1, semicolon - i - 1);
        std::optional<char32_t> decoded;
        static const QList<std::pair<QString, char32_t>> named = {
            {QStringLiteral("amp"), U'&'}, {QStringLiteral("quot"), U'"'}, {QStringLiteral("lt"), U'<'},
            {QStringLiteral("gt"), U'>'},  {QStringLiteral("apos"), U'\''}, {QStringLiteral("nbsp"), U'\u00A0'}};
        // Names are compared with case. Decoded text is not scanned again, so "&amp;lt;" gives
        // "&lt;" and not "<".
        for (const auto &[entity, character] : named) {
            if (name == entity)
                decoded = character;
        }
        if (!decoded && name.startsWith(QLatin1Char('#'))) {
            QString digits = name.mid(1);
            int base = 10;
            if (digits.startsWith(QLatin1Char('x')) || digits.startsWith(QLatin1Char('X'))) {
                base = 16;
                digits = digits.mid(1);
            }
            // A plus sign before the digits is accepted, so "&#+65;" reads as A.
            if (digits.startsWith(QLatin1Char('+')))
                digits = digits.mid(1);
            // Digits are checked one by one, because isDigit also accepts those of other scripts.
            // With none at all, as in "&#;", the reference stays as text.
            bool ok = !digits.isEmpty();
            for (QChar c : digits)
                ok = ok && (base == 16 ? isxdigit(c.unicode()) && c.unicode() < 128 : c.isDigit() && c.unicode() < 128);
            const qulonglong value = ok ? digits.toULongLong(&ok, base) : 0;
            // Surrogates and values beyond the last code point are not characters, so such a
            // reference is kept as written.
            if (ok && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                decoded = char32_t(value);
        }
        if (decoded) {
            result.append(QString::fromUcs4(&*decoded, 1));
            i = semicolon + 1;
        } else {
            result.append(text[i++]);
        }
    }
    return result;
}

ImageMarkdown::Width ImageMarkdown::Width::parse(const std::optional<QString> &attribute)
{
    // "50%" gives percent 50, while "300px" and "300" both give pixels 300. Zero, negative
    // numbers, words and a missing attribute all give fit.
    QString text = attribute.value_or(QString());
    qsizetype from = 0, to = text.size();
    // Trims tabs and Unicode space separators, the no-break space included. Line feeds are not
    // trimmed and make the number unreadable.
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    text = text.mid(from, to - from).toLower();
    // When the number before the percent sign is unusable, the pixel attempt below fails too,
    // since the sign is still in the text.
    if (text.endsWith(QLatin1Char('%'))) {
        if (const auto number = readNumber(text.chopped(1)); number && *number > 0)
            return percent(*number);
    }
    const QString digits = text.endsWith(QLatin1String("px")) ? text.chopped(2) : text;
    if (const auto number = readNumber(digits); number && *number > 0)
        return pixels(*number);
    return fit();
}

std::optional<ImageMarkdown> ImageMarkdown::parse(const QByteArray &bytes, qsizetype offset)
{
    // The offset must not be negative. The image's range begins at its first character, after the
    // skipped blanks.
    qsizetype position = offset;
    while (position < bytes.size() && (bytes[position] == ' ' || bytes[position] == '\t'))
        ++position;
    if (position >= bytes.size())
        return std::nullopt;
    if (bytes[position] == '<')
        return parseHTMLForm(bytes, position);
    if (bytes[position] == '!')
        return parseMarkdownForm(bytes, position);
    return std::nullopt;
}

std::optional<ImageMarkdown> ImageMarkdown::parseMarkdownForm(const QByteArray &bytes, qsizetype s)
{
    const qsizetype size = bytes.size();
    if (s < 0 || s + 1 >= size || bytes[s] != '!' || bytes[s + 1] != '[')
        return std::nullopt;
    qsizetype position = s + 2;
    // Brackets may nest, so in "![a [b] c](x)" the alt text ends at the second closing bracket.
    // Escaped brackets are stepped over and not counted.
    int depth = 1;
    while (position < size) {
        const char c = bytes[position];
        if (c == '\\') {
            position = skipEscape(bytes, position);
            continue;
        }
        if (c == '[')
            ++depth;
        else if (c == ']' && --depth == 0)
            break;
        ++position;
    }
    if (position >= size)
        return std::nullopt;
    ImageMarkdown image;
    image.alt = decodeMarkdownPart(bytes.mid(s + 2, position - s - 2));
    image.altRange = {s + 2, position};
    const qsizetype close = position;
    // With neither "(" nor "[" after it, the text is a short reference such as "![logo]". Its
    // source stays empty, as the address is defined elsewhere in the document.
    if (close + 1 >= size || (bytes[close + 1] != '(' && bytes[close + 1] != '[')) {
        image.form = Form::reference;
        image.range = {s, close + 1};
        return image;
    }
    if (bytes[close + 1] == '[') {
        image.form = Form::reference;
        qsizetype end = close + 2;
        // The label has to close on its own line. If it does not, the range ends before the line
        // break or at the end of the bytes.
        while (end < size && bytes[end] != ']' && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        image.range = {s, end < size && bytes[end] == ']' ? end + 1 : end};
        return image;
    }
    qsizetype r = skipLinkSpace(bytes, close + 2);
    if (r >= size)
        return std::nullopt;
    if (bytes[r] == '<') {
        // The bracketed form may contain blanks but no line break. Its range includes both angle
        // brackets, so replacingSource can swap it for the bare form.
        qsizetype q = r + 1;
        while (q < size && bytes[q] != '>') {
            if (bytes[q] == '\n' || bytes[q] == '\r')
                return std::nullopt;
            q = skipEscape(bytes, q);
        }
        if (q >= size)
            return std::nullopt;
        image.source = decodeMarkdownPart(bytes.mid(r + 1, q - r - 1));
        image.destinationRange = {r, q + 1};
        position = q + 1;
    } else {
        qsizetype q = r;
        int parentheses = 0;
        while (q < size) {
            const char c = bytes[q];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                break;
            if (c == '(')
                ++parentheses;
            else if (c == ')' && parentheses-- == 0)
                break;
            q = c == '\\' ? skipEscape(bytes, q) : q + 1;
        }
        q = std::min(q, size);
        image.source = decodeMarkdownPart(bytes.mid(r, q - r));
        // For "![]()" this range is empty, and replacingSource then simply inserts the address.
        image.destinationRange = {r, q};
        position = q;
    }
    position = skipLinkSpace(bytes, position);
    if (position < size && (bytes[position] == '"' || bytes[position] == '\'' || bytes[position] == '(')) {
        // The title ends at the first unescaped closing mark. A title in parentheses does not
        // nest.
        const char closing = bytes[position] == '(' ? ')' : bytes[position];
        qsizetype q = position + 1;
        while (q < size && bytes[q] != closing)
            q = skipEscape(bytes, q);
        if (q >= size)
            return std::nullopt;
        image.title = decodeMarkdownPart(bytes.mid(position + 1, q - position - 1));
        // The range includes the quote marks, so setTitle can replace a title in any of the three
        // styles with a double-quoted one.
        image.titleRange = ByteRange{position, q + 1};
        position = skipLinkSpace(bytes, q + 1);
    }
    // Anything left before the closing parenthesis means this is not an image, as in "![a](b c)".
    if (position >= size || bytes[position] != ')')
        return std::nullopt;
    image.form = Form::markdown;
    image.range = {s, position + 1};
    return image;
}

std::optional<ImageMarkdown> ImageMarkdown::parseHTMLForm(const QByteArray &bytes, qsizetype s)
{
    const qsizetype size = bytes.size();
    if (s < 0 || s + 4 >= size || bytes.mid(s, 4).toLower() != "<img")
        return std::nullopt;
    // Refuses longer tag names that merely begin with img.
    const char after = bytes[s + 4];
    if (!isHTMLSpace(after) && after != '/' && after != '>')
        return std::nullopt;
    std::optional<QString> source, alt, title, width;
    // When an attribute is repeated, the first one gives the value. Later ones are still recorded,
    // and setAttribute also picks the first by name, so reading and writing agree.
    QList<QString> seen;
    QList<Attribute> attributes;
    qsizetype position = s + 4;
    qsizetype tagEnd = -1;
    while (true) {
        // The range of an attribute starts with the blanks before it, so removing it leaves no gap
        // behind.
        const qsizetype attributeStart = position;
        while (position < size && isHTMLSpace(bytes[position]))
            ++position;
        if (position >= size)
            return std::nullopt;
        if (bytes[position] == '>' || (bytes[position] == '/' && position + 1 < size && bytes[position + 1] == '>')) {
            tagEnd = position;
            break;
        }
        qsizetype nameEnd = position;
        auto nameByte = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
                || c == ':' || c == '_';
        };
        while (nameEnd < size && nameByte(bytes[nameEnd]))
            ++nameEnd;
        // Also reached for a slash that does not close the tag, so such a tag is not read.
        if (nameEnd == position)
            return std::nullopt;
        const QString name = QString::fromLatin1(bytes.mid(position, nameEnd - position)).toLower();
        // Looks past blanks for an equals sign. Without one, position goes back to the end of the
        // name, and the blanks belong to the next attribute.
        qsizetype q = nameEnd;
        while (q < size && isHTMLSpace(bytes[q]))
            ++q;
        QString value;
        Attribute attribute;
        if (q < size && bytes[q] == '=') {
            ++q;
            while (q < size && isHTMLSpace(bytes[q]))
                ++q;
            if (q >= size)
                return std::nullopt;
            if (bytes[q] == '"' || bytes[q] == '\'') {
                // HTML has no backslash escapes, so the next quote of the same kind ends the
                // value. The range includes both quotes.
                const qsizetype closing = bytes.indexOf(bytes[q], q + 1);
                if (closing < 0)
                    return std::nullopt;
                value = decodeEntities(utf8Text(bytes.mid(q + 1, closing - q - 1)));
                attribute.valueRange = ByteRange{q, closing + 1};
                attribute.quote = bytes[q];
                position = closing + 1;
            } else {
                qsizetype end = q;
                // Only a blank or ">" ends an unquoted value, so in "src=a/>" the slash is part of
                // it. The quote stays unset, which tells setAttribute to add quotes.
                while (end < size && !isHTMLSpace(bytes[end]) && bytes[end] != '>')
                    ++end;
                value = decodeEntities(utf8Text(bytes.mid(q, end - q)));
                attribute.valueRange = ByteRange{q, end};
                position = end;
            }
        } else {
            position = nameEnd;
        }
        attribute.name = name;
        attribute.range = {attributeStart, position};
        attribute.value = value;
        attributes.append(attribute);
        if (!seen.contains(name)) {
            seen.append(name);
            if (name == QLatin1String("src"))
                source = value;
            else if (name == QLatin1String("alt"))
                alt = value;
            else if (name == QLatin1String("title"))
                title = value;
            else if (name == QLatin1String("width"))
                width = value;
        }
    }
    // An img tag without src is not treated as an image.
    if (!source)
        return std::nullopt;
    ImageMarkdown image;
    image.form = Form::html;
    image.range = {s, bytes[tagEnd] == '>' ? tagEnd + 1 : tagEnd + 2};
    image.source = *source;
    image.alt = alt.value_or(QString());
    image.title = title;
    image.width = width ? Width::parse(width) : Width::fit();
    image.attributes = attributes;
    // New attributes go before any blanks at the end of the tag: adding a width to '<img src="a"
    // />' gives '<img src="a" width="50" />'.
    qsizetype attributesEnd = tagEnd;
    while (attributesEnd > s && isHTMLSpace(bytes[attributesEnd - 1]))
        --attributesEnd;
    image.attributesEnd = attributesEnd;
    return image;
}

QString linkDestinationText(const QString &destination)
{
    QString text;
    text.reserve(destination.size());
    qsizetype depth = 0;
    bool balanced = true;
    bool plain = true;
    for (const QChar c : destination) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7f) {
            // Control characters are not allowed in an address, so a line feed becomes "%0A". A
            // tab is kept and leads to the bracketed form.
            text += QStringLiteral("%%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
            continue;
        }
        if (u == u'(')
            ++depth;
        else if (u == u')' && --depth < 0)
            balanced = false;
        if (u == u' ' || u == u'\t' || u == u'<' || u == u'>')
            plain = false;
        text += c;
    }
    // A backslash before punctuation would be read as an escape, and a last one
    // would escape the closing ")" or ">": such a backslash is escaped itself.
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        escaped += text[i];
        // This step must come before the angle brackets are escaped below, or the backslashes
        // added there would be doubled.
        if (text[i] == u'\\'
            && (i + 1 == text.size() || (text[i + 1].unicode() < 128 && isAsciiPunctuation(char(text[i + 1].unicode())))))
            escaped += u'\\';
    }
    text = escaped;
    // The bare form is preferred. A blank, an angle bracket or an unbalanced parenthesis needs the
    // other one: "a b.png" becomes "<a b.png>".
    if (balanced && depth == 0 && plain)
        return text;
    QString wrapped = QStringLiteral("<");
    for (const QChar c : text) {
        if (c == u'<' || c == u'>')
            wrapped += u'\\';
        wrapped += c;
    }
    return wrapped + u'>';
}


std::optional<QString> ImageMarkdown::Width::text(const Width &width)
{
    if (width.tag == Tag::fit || !std::isfinite(width.value))
        return std::nullopt;
    const double value = width.value;
    // Whole numbers are written without a fraction or exponent, so 50 percent gives "50%". The
    // limit keeps the conversion to a 64-bit integer in range; other values use the shortest text
    // that reads back as the same number.
    const QString number = value == std::floor(value) && std::abs(value) < 1e15
                               ? QString::number(qint64(value))
                               : QString::number(value, 'g', QLocale::FloatingPointShortest);
    return width.tag == Tag::percent ? number + u'%' : number;
}

QString ImageMarkdown::markdownText(const ImageMarkdown &image)
{
    QString text = QLatin1String("![") + escapedAlt(image.alt) + QLatin1String("](") + linkDestinationText(image.source);
    // A title that is present but empty is still written, as a pair of quotes.
    if (image.title)
        text += u' ' + quotedTitle(*image.title);
    return text + u')';
}

QString ImageMarkdown::htmlText(const ImageMarkdown &image, const Width &width)
{
    // Writes only these four attributes, so a tag that holds others must be edited in place and
    // not rebuilt with this function.
    QString text = QLatin1String("<img") + htmlAttribute(QStringLiteral("src"), image.source);
    if (!image.alt.isEmpty())
        text += htmlAttribute(QStringLiteral("alt"), image.alt);
    if (image.title)
        text += htmlAttribute(QStringLiteral("title"), *image.title);
    if (const auto widthText = Width::text(width))
        text += QLatin1String(" width=\"") + *widthText + u'"';
    return text + u'>';
}

std::optional<QByteArray> ImageMarkdown::setAttribute(const ImageMarkdown &image, const QString &name,
                                                      const std::optional<QString> &value, const QStringList &after,
                                                      const QByteArray &bytes)
{
    if (image.form != Form::html)
        return std::nullopt;
    // Parsed names are in lower case, so the name passed in must be too.
    const auto found = std::find_if(image.attributes.begin(), image.attributes.end(),
                                    [&](const Attribute &attribute) { return attribute.name == name; });
    if (found != image.attributes.end()) {
        if (!value)
            return changed(bytes, replaced(bytes, found->range, QString()));
        // An attribute without a value, such as a bare alt, gets the equals sign and the value
        // directly after its name.
        if (!found->valueRange)
            return changed(bytes, replaced(bytes, {found->range.end, found->range.end},
                                           QLatin1String("=\"") + escapedHTML(*value) + u'"'));
        // Keeps the quote style already in the tag and uses double quotes where the value had
        // none. Inside single quotes an apostrophe would end the value, so it is written as a
        // reference.
        const QChar quote = QLatin1Char(found->quote.value_or('"'));
        QString escaped = escapedHTML(*value);
        if (quote == u'\'')
            escaped.replace(u'\'', QLatin1String("&#39;"));
        return changed(bytes, replaced(bytes, *found->valueRange, quote + escaped + quote));
    }
    if (!value)
        return std::nullopt;
    qsizetype at = image.attributesEnd;
    // The names are in order of preference: the new attribute goes behind the first one that the
    // tag has, or at the end of the tag when it has none.
    for (const QString &previous : after) {
        const auto match = std::find_if(image.attributes.begin(), image.attributes.end(),
                                        [&](const Attribute &attribute) { return attribute.name == previous; });
        if (match != image.attributes.end()) {
            at = match->range.end;
            break;
        }
    }
    return changed(bytes, replaced(bytes, {at, at}, htmlAttribute(name, *value)));
}

std::optional<QByteArray> ImageMarkdown::setWidth(const ImageMarkdown &image, const Width &width, bool keepsHTML,
                                                  const QByteArray &bytes)
{
    if (width == image.width || image.form == Form::reference)
        return std::nullopt;
    // Markdown has no place for a width, so the whole image is rewritten as an img tag.
    if (image.form == Form::markdown)
        return changed(bytes, replaced(bytes, image.range, htmlText(image, width)));
    if (width.tag != Width::Tag::fit)
        return setAttribute(image, QStringLiteral("width"), Width::text(width), {}, bytes);
    // Markdown can hold only the source, alt text and title. An attribute such as class would be
    // lost, so then the tag stays and just its width is removed.
    const bool otherAttributes = std::any_of(image.attributes.begin(), image.attributes.end(), [](const Attribute &a) {
        return a.name != QLatin1String("src") && a.name != QLatin1String("alt") && a.name != QLatin1String("title")
            && a.name != QLatin1String("width");
    });
    if (keepsHTML || otherAttributes)
        return setAttribute(image, QStringLiteral("width"), std::nullopt, {}, bytes);
    // A tag that needs no HTML any more turns back into Markdown: '<img src="a.png" width="50%">'
    // becomes "![](a.png)".
    return changed(bytes, replaced(bytes, image.range, markdownText(image)));
}

std::optional<QByteArray> ImageMarkdown::setAlt(const ImageMarkdown &image, const QString &alt, const QByteArray &bytes)
{
    if (alt == image.alt || image.form == Form::reference)
        return std::nullopt;
    // An empty alt text removes the attribute, while Markdown keeps its empty brackets. A new one
    // is placed after src.
    if (image.form == Form::html)
        return setAttribute(image, QStringLiteral("alt"), alt.isEmpty() ? std::nullopt : std::optional(alt),
                            {QStringLiteral("src")}, bytes);
    return changed(bytes, replaced(bytes, image.altRange, escapedAlt(alt)));
}

std::optional<QByteArray> ImageMarkdown::setTitle(const ImageMarkdown &image, const std::optional<QString> &newTitle,
                                                  const QByteArray &bytes)
{
    // An empty title is treated as no title, so passing one removes what is there.
    const std::optional<QString> title = newTitle && !newTitle->isEmpty() ? newTitle : std::nullopt;
    if ((!title && !image.title) || title == image.title || image.form == Form::reference)
        return std::nullopt;
    if (image.form == Form::html)
        return setAttribute(image, QStringLiteral("title"), title, {QStringLiteral("alt"), QStringLiteral("src")},
                            bytes);
    const qsizetype destinationEnd = image.destinationRange.end;
    // The title is certain to be set here: parsing sets title and range together, and the case
    // with neither an old nor a new title has returned above.
    if (!image.titleRange)
        return changed(bytes, replaced(bytes, {destinationEnd, destinationEnd}, u' ' + quotedTitle(*title)));
    if (!title) {
        qsizetype start = image.titleRange->start;
        // The blanks before the title go with it, back to the end of the address: '![a](b "t")'
        // becomes "![a](b)".
        while (start > destinationEnd
               && (bytes[start - 1] == ' ' || bytes[start - 1] == '\t' || bytes[start - 1] == '\n'
                   || bytes[start - 1] == '\r'))
            --start;
        return changed(bytes, replaced(bytes, {start, image.titleRange->end}, QString()));
    }
    return changed(bytes, replaced(bytes, *image.titleRange, quotedTitle(*title)));
}

std::optional<QByteArray> ImageMarkdown::replacingSource(const ImageMarkdown &image, const QString &source,
                                                         const QByteArray &bytes)
{
    if (source == image.source || image.form == Form::reference)
        return std::nullopt;
    if (image.form == Form::html)
        return setAttribute(image, QStringLiteral("src"), source, {}, bytes);
    // The whole old address, brackets included, is replaced, so its form may change with the new
    // source.
    return changed(bytes, replaced(bytes, image.destinationRange, linkDestinationText(source)));
}

} // namespace Tarvel
