/*
 * Reads, applies and edits the text that fixes the order of a folder's entries. parse turns the
 * text into distinct names, displayOrder sorts entries against such a list, and rewrite and
 * renamed return new bytes without writing them. Names are matched by their UnicodeText::canonical
 * form, but the spelling put out is the one read or passed in. rewrite rebuilds the file from
 * decoded text, while renamed splices raw bytes to leave the rest untouched, so the line breaks
 * the two recognise must stay in step.
 */
#include "Workspace/PageOrder.h"

#include "Platform/NameOrder.h"

#include "Platform/Utf8.h"
#include "Platform/UnicodeText.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Tarvel::PageOrder {

namespace {

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085'
        || c == u'\u2028' || c == u'\u2029';
}

// Lines at LF, CR, CR LF (one break), VT, FF, NEL, LS and PS; empty lines included.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!isLineBreak(c))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // A final break adds no empty line: "a\n" gives one line, "a\n\n" gives "a" and an empty one.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

// Expects trimmed text, so an indented "#" is a comment too. A line with "/" passes here: parse
// and renamed drop it themselves, while in rewrite it ends the header.
bool isEntryLine(const QString &trimmed)
{
    return !trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#'));
}

} // namespace

QStringList parse(const QString &text)
{
    QStringList order;
    QSet<QString> kept;
    for (const QString &line : splitLines(text)) {
        const QString name = UnicodeText::trimmedHorizontal(line);
        if (!isEntryLine(name) || name.contains(QLatin1Char('/')))
            continue;
        // The first spelling wins; a later line that is canonically equal is dropped.
        const QString key = UnicodeText::canonical(name);
        if (kept.contains(key))
            continue;
        kept.insert(key);
        order.append(name);
    }
    return order;
}

int compareTitles(const QString &a, const QString &b)
{
    return localizedStandardCompare(a, b);
}

std::vector<qsizetype> displayOrder(const QStringList &names, const QStringList &titles,
                                    const QStringList &orderList)
{
    QHash<QString, qsizetype> positions;
    // insert overwrites, so a name repeated in orderList would count at its last position; parse
    // yields no repeats.
    for (qsizetype i = 0; i < orderList.size(); ++i)
        positions.insert(UnicodeText::canonical(orderList.at(i)), i);

    struct Key
    {
        qsizetype position; // -1 when unlisted
        QByteArray canonicalName;
    };
    // Keys are worked out once per entry, as the comparison runs many times for each.
    std::vector<Key> keys;
    keys.reserve(size_t(names.size()));
    for (const QString &name : names) {
        const QString canonicalName = UnicodeText::canonical(name);
        keys.push_back({positions.value(canonicalName, -1), canonicalName.toUtf8()});
    }

    std::vector<qsizetype> indices(size_t(names.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = qsizetype(i);
    // Two listed entries compare by position, a listed one precedes an unlisted one, and only two
    // unlisted ones get as far as titles. With the list b, a and the entries a, c, b the positions
    // are 1, -1, 0 and the result is 2, 0, 1. Full ties keep their input order.
    std::stable_sort(indices.begin(), indices.end(), [&](qsizetype a, qsizetype b) {
        const Key &ka = keys[size_t(a)];
        const Key &kb = keys[size_t(b)];
        if (ka.position >= 0 && kb.position >= 0)
            return ka.position < kb.position;
        if (ka.position >= 0 || kb.position >= 0)
            return ka.position >= 0;
        const int byTitle = compareTitles(titles.at(a), titles.at(b));
        if (byTitle != 0)
            return byTitle < 0;
        return ka.canonicalName < kb.canonicalName; // UTF-8 bytes: scalar order
    });
    return indices;
}

std::optional<Rewrite> rewrite(const std::optional<QByteArray> &previousBytes,
                               const QStringList &newOrder, const std::optional<QString> &removedName)
{
    const QString previousText = previousBytes ? Utf8::decodeRepairing(*previousBytes) : QString();
    const QStringList previousLines = splitLines(previousText);

    // The header ends at the first entry line; comments below that are not carried over. Empty
    // lines are dropped, but lines holding only spaces stay.
    QStringList header;
    for (const QString &line : previousLines) {
        if (isEntryLine(UnicodeText::trimmedHorizontal(line)))
            break;
        if (!line.isEmpty())
            header.append(line);
    }

    QStringList names = newOrder;
    QSet<QString> present;
    for (const QString &name : names)
        present.insert(UnicodeText::canonical(name));
    // The removed name only stops its old line from being carried over; if newOrder holds it, it
    // is still written.
    const QString removedKey = removedName ? UnicodeText::canonical(*removedName) : QString();

    const QStringList previousOrder = parse(previousText);
    // Going through the old order forwards lets a carried-over name anchor the next one. With the
    // old order a, b, c, d and the new order d, a, first b goes after a, then c after b, giving d,
    // a, b, c.
    for (qsizetype i = 0; i < previousOrder.size(); ++i) {
        const QString key = UnicodeText::canonical(previousOrder.at(i));
        if (present.contains(key) || (removedName && key == removedKey))
            continue;
        // A name with no surviving predecessor goes to the front.
        qsizetype insertAt = 0;
        for (qsizetype j = i - 1; j >= 0; --j) {
            const QString before = UnicodeText::canonical(previousOrder.at(j));
            if (!present.contains(before))
                continue;
            // The search always succeeds, because present holds exactly the keys of the entries in
            // names.
            const auto at = std::find_if(names.cbegin(), names.cend(), [&](const QString &name) {
                return UnicodeText::canonical(name) == before;
            });
            insertAt = (at - names.cbegin()) + 1;
            break;
        }
        names.insert(insertAt, previousOrder.at(i));
        present.insert(key);
    }

    const QString separator = previousText.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                                                                          : QStringLiteral("\n");
    QString text;
    for (const QString &line : std::as_const(header))
        text += line + separator;
    for (const QString &name : std::as_const(names))
        text += name + separator;
    const QByteArray bytes = text.toUtf8();
    // Without a previous file a Rewrite is returned even for empty text, since an absent file is
    // not the same as an empty one.
    if (previousBytes && bytes == *previousBytes)
        return std::nullopt;
    return Rewrite{bytes, previousBytes};
}

std::optional<QByteArray> renamed(const QByteArray &previousBytes, const QString &oldName, const QString &newName)
{
    // Byte lines at the same breaks as splitLines (NEL, LS and PS in their UTF-8 forms).
    struct Line
    {
        // Byte offsets, half-open, with the line break left out.
        qsizetype start;
        qsizetype end;
    };
    QList<Line> lines;
    const qsizetype size = previousBytes.size();
    qsizetype start = 0;
    // In valid UTF-8 a lead byte never occurs inside another character, so matching break
    // sequences byte by byte cannot cut a character in two.
    for (qsizetype i = 0; i < size;) {
        const char c = previousBytes.at(i);
        qsizetype breakSize = 0;
        if (c == '\n' || c == '\v' || c == '\f')
            breakSize = 1;
        else if (c == '\r')
            breakSize = i + 1 < size && previousBytes.at(i + 1) == '\n' ? 2 : 1;
        else if (c == '\xC2' && i + 1 < size && previousBytes.at(i + 1) == '\x85')
            breakSize = 2;
        else if (c == '\xE2' && i + 2 < size && previousBytes.at(i + 1) == '\x80'
                 && (previousBytes.at(i + 2) == '\xA8' || previousBytes.at(i + 2) == '\xA9'))
            breakSize = 3;
        if (breakSize == 0) {
            ++i;
            continue;
        }
        lines.append({start, i});
        i += breakSize;
        start = i;
    }
    if (start < size)
        lines.append({start, size});

    const QString oldKey = UnicodeText::canonical(oldName);
    const QString newKey = UnicodeText::canonical(newName);
    std::optional<Line> target;
    qsizetype leading = 0;
    qsizetype nameBytes = 0;
    // The loop runs on after the target is found, because newName on a later line must still
    // cancel the edit.
    for (const Line &line : std::as_const(lines)) {
        const QByteArray bytes = previousBytes.mid(line.start, line.end - line.start);
        const QString text = Utf8::decodeRepairing(bytes);
        const QString name = UnicodeText::trimmedHorizontal(text);
        if (!isEntryLine(name) || name.contains(QLatin1Char('/')))
            continue;
        const QString key = UnicodeText::canonical(name);
        // The second test lets a name be respelled in a canonically equal form without its own
        // line counting as a clash.
        if (key == newKey && key != oldKey)
            return std::nullopt;
        if (key != oldKey || target)
            continue;
        // The name matched, so the line is valid UTF-8 and its parts re-encode exactly.
        const qsizetype at = text.indexOf(name);
        target = line;
        // Counted in UTF-8 bytes, not QChars, because the splice works on bytes.
        leading = text.left(at).toUtf8().size();
        // Measured on the spelling in the file, since oldName may be canonically equal yet differ
        // in length. For two spaces and a composed "é.md", leading is 2 and nameBytes is 5.
        nameBytes = name.toUtf8().size();
    }
    if (!target)
        return std::nullopt;
    QByteArray result = previousBytes;
    result.replace(target->start + leading, nameBytes, newName.toUtf8());
    // The line already had exactly this spelling, so there is nothing to write.
    if (result == previousBytes)
        return std::nullopt;
    return result;
}

} // namespace Tarvel::PageOrder
