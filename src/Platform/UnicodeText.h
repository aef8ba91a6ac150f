#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Text rules shared by every module: canonical spelling, "ascending" order,
// trimming and user-perceived characters. Indices are UTF-16 units.
namespace Tarvel::UnicodeText {

// The canonical (NFC) spelling that keys and comparisons use, so that a precomposed
// letter and the same letter with a combining mark are one text.
QString canonical(const QString &text);

// Equal as Unicode text: canonically equivalent spellings are equal, case matters.
bool same(const QString &a, const QString &b);

// "Ascending" order of ids, paths and names: plain Unicode scalar order of the
// canonical spellings (UTF-16 code unit order differs above U+FFFF).
bool scalarLess(const QString &a, const QString &b);
// The same order for texts already canonical, without copying them.
bool scalarOrderLess(QStringView a, QStringView b);

// The text without the characters strip holds at both ends.
template<typename Predicate>
QString trimmedBy(const QString &text, Predicate strip)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && strip(text.at(start)))
        ++start;
    while (end > start && strip(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Trims tabs and space separators (category Zs) at both ends; line breaks stay.
QString trimmedHorizontal(const QString &text);

// Trims only U+0020 and the tab at both ends.
QString trimmedSpacesAndTabs(const QString &text);

// What ends a paragraph of page text: a line feed, a carriage return or U+2029.
constexpr bool isParagraphSeparator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2029);
}

// Unicode's mandatory line breaks: U+000A to U+000D, U+0085, U+2028 and U+2029.
constexpr bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The grapheme cluster boundaries of text, 0 and size() included.
QList<qsizetype> graphemeBoundaries(const QString &text);

// The grapheme clusters of text, each as its own string ("\r\n" is one).
QStringList graphemes(const QString &text);

qsizetype graphemeCount(const QString &text);

} // namespace Tarvel::UnicodeText
