/*
 * Sorts a link destination into one of four cases and writes destinations back out as text.
 * Reading rules out external links first, cuts off the anchor and then the query, and resolves the
 * remaining path against the page's folder. Writing splits a target path into components, encodes
 * each one and lets a shared helper append query and anchor. Anchors are decoded on reading and
 * encoded on writing, while queries pass through unchanged both ways.
 */
#include "MarkdownCore/LinkTarget.h"

#include "MarkdownCore/InlinePlainText.h"

#include "Platform/Utf8.h"
#include "Platform/UnicodeText.h"

#include <QStringList>

namespace Tarvel {

namespace {

// The characters must be ASCII: a position of 128 or more makes bitset::set throw.
LinkTarget::CharacterSet characterSet(const char *characters)
{
    LinkTarget::CharacterSet set;
    for (const char *c = characters; *c; ++c)
        set.ascii.set(size_t(*c));
    return set;
}

// "%" is absent, so a literal percent sign is written as "%25" and decodes back to itself. "/",
// "?" and "#" are absent too, because inside a component they would read as separators.
constexpr const char pathSegment[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~!$&'*+,;=:@";

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Dropping empty pieces makes "/a//b/" the same as "a/b".
QStringList nonEmptyComponents(const QString &path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

// The query is written before the anchor because classify takes everything after the first "#" as
// anchor. A value that is present but empty still writes its "?" or "#".
QString suffix(const std::optional<QString> &anchor, const std::optional<QString> &query)
{
    QString result;
    if (query)
        result += u'?' + *query;
    if (anchor)
        result += u'#' + LinkTarget::percentEncoded(*anchor, LinkTarget::anchorCharacters());
    return result;
}

} // namespace

const LinkTarget::CharacterSet &LinkTarget::pathSegmentCharacters()
{
    static const CharacterSet set = characterSet(pathSegment);
    return set;
}

const LinkTarget::CharacterSet &LinkTarget::anchorCharacters()
{
    static const CharacterSet set = [] {
        CharacterSet result = characterSet(pathSegment);
        // Both are unambiguous after the "#", where classify no longer looks for a path or query.
        result.ascii.set('/');
        result.ascii.set('?');
        return result;
    }();
    return set;
}

// "mailto:x" has a scheme; "docs/a:b.md" has none, as the "/" comes before the colon, and ":a" has
// none, as it does not begin with a letter.
bool LinkTarget::hasURLScheme(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0 || text.isEmpty() || !isAsciiLetter(text[0]))
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = text[i];
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'.' && c != u'-')
            return false;
    }
    return true;
}

QString LinkTarget::percentEncoded(const QString &text, const CharacterSet &allowed)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 128 || allowed.contains(unit)) {
            result += c; // surrogate halves are above U+007F and copied as they are
        } else {
            // The high four bits choose the first digit and the low four the second: a space,
            // 0x20, becomes "%20".
            static constexpr char digits[] = "0123456789ABCDEF";
            result += u'%';
            result += QLatin1Char(digits[unit >> 4]);
            result += QLatin1Char(digits[unit & 0xF]);
        }
    }
    return result;
}

// Escapes stand for bytes, not characters, so the work is done in UTF-8: "%C3%A9" gives two bytes
// that only together form one character.
std::optional<QString> LinkTarget::percentDecoded(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        // Both digits must exist: in "%4" the size is 2, and 0 + 2 >= 2 rejects it before any read
        // past the end.
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(utf8[i + 1]);
        const int low = hexValue(utf8[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    // Checked first because fromUtf8 would quietly put replacement characters in place of bad
    // bytes.
    if (!Utf8::isValid(bytes))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// On page "guide/a/x.md", "../b.md?v=1#top" gives the components guide, a, .., b.md, which reduce
// to "guide/b.md" with query "v=1" and anchor "top".
LinkTarget LinkTarget::classify(const QString &destination, const QString &pagePath)
{
    const QString trimmed = UnicodeText::trimmedHorizontal(destination);
    // Must come before the path handling, where "//host/x" would pass for a path from the root.
    if (trimmed.startsWith(u"//") || hasURLScheme(trimmed))
        return external(trimmed);

    QString rest = trimmed;
    std::optional<QString> anchor;
    // Cutting at "#" before "?" keeps a question mark inside an anchor: "a.md#x?y" has the anchor
    // "x?y" and no query.
    if (const qsizetype hash = trimmed.indexOf(u'#'); hash >= 0) {
        const QString written = trimmed.mid(hash + 1);
        // An anchor with malformed escapes is kept as written, so "#100%" yields "100%".
        anchor = percentDecoded(written).value_or(written);
        rest = trimmed.left(hash);
    }
    QString pathText = rest;
    std::optional<QString> query;
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        query = rest.mid(question + 1);
        pathText = rest.left(question);
    }
    if (pathText.isEmpty())
        return sameDocument(anchor.value_or(QString()));

    // Decoding precedes the split, so an escaped slash separates components and an escaped ".."
    // climbs like a plain one.
    const QString decoded = percentDecoded(pathText).value_or(pathText);
    QStringList components;
    // A relative path starts in the page's folder, hence the page's own file name is dropped. A
    // path with a leading "/" starts at the root.
    if (!decoded.startsWith(u'/')) {
        components = nonEmptyComponents(pagePath);
        if (!components.isEmpty())
            components.removeLast();
    }
    components += decoded.split(u'/');

    QStringList kept;
    for (const QString &component : std::as_const(components)) {
        if (component.isEmpty() || component == u".")
            continue;
        if (component == u"..") {
            // Climbing above the root ends the walk at once, even if later components would lead
            // back in.
            if (kept.isEmpty())
                return outside(trimmed);
            kept.removeLast();
            continue;
        }
        kept.append(component);
    }
    return documentation(kept.join(u'/'), anchor, query);
}

QString LinkTarget::relativeDestination(const QString &pagePath, const QString &targetPath,
                                        const std::optional<QString> &anchor, const std::optional<QString> &query)
{
    // A bare "#anchor" is enough within the page. With a query the file name is written, since
    // classify drops the query of a destination without a path.
    if (targetPath == pagePath && anchor && !query)
        return suffix(anchor, query);

    QStringList folder = nonEmptyComponents(pagePath);
    if (!folder.isEmpty())
        folder.removeLast();
    const QStringList target = nonEmptyComponents(targetPath);
    qsizetype common = 0;
    // The bound holds back the target's last component, so its name is written even when the
    // folders match. From "guide/a/x.md" to "guide/b/y.md", common is 1 and the result is
    // "../b/y.md". For an empty target the bound is -1 and the loop does not run.
    while (common < folder.size() && common < target.size() - 1 && folder[common] == target[common])
        ++common;

    QStringList relative;
    for (qsizetype i = common; i < folder.size(); ++i)
        relative.append(u".."_qs);
    for (qsizetype i = common; i < target.size(); ++i)
        relative.append(percentEncoded(target[i], pathSegmentCharacters()));
    // A file name such as "a:b.md" must not read back as the scheme "a".
    if (!relative.isEmpty() && hasURLScheme(relative.first()))
        relative.first().replace(u':', u"%3A"_qs);
    return relative.join(u'/') + suffix(anchor, query);
}

// The leading "/" makes classify ignore the page's folder, so the result reads the same from any
// page. An empty target gives "/".
QString LinkTarget::rootedDestination(const QString &targetPath, const std::optional<QString> &anchor,
                                      const std::optional<QString> &query)
{
    QStringList encoded;
    for (const QString &component : nonEmptyComponents(targetPath))
        encoded.append(percentEncoded(component, pathSegmentCharacters()));
    return u'/' + encoded.join(u'/') + suffix(anchor, query);
}

std::ostream &operator<<(std::ostream &out, const LinkTarget &target)
{
    auto optional = [](const std::optional<QString> &text) {
        // Quotes tell a present but empty text from an absent one, printed as a bare none.
        return text ? '"' + text->toStdString() + '"' : std::string("none");
    };
    switch (target.tag) {
    case LinkTarget::Tag::external: return out << "external(\"" << target.destination.toStdString() << "\")";
    case LinkTarget::Tag::outside: return out << "outside(\"" << target.destination.toStdString() << "\")";
    case LinkTarget::Tag::sameDocument: return out << "sameDocument(" << optional(target.anchor) << ')';
    case LinkTarget::Tag::documentation:
        return out << "documentation(\"" << target.path.toStdString() << "\", anchor " << optional(target.anchor)
                   << ", query " << optional(target.query) << ')';
    }
    return out;
}

} // namespace Tarvel
