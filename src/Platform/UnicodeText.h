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

// Trims tabs and space separators (category Zs) at both ends; line breaks stay.
QString trimmedHorizontal(const QString &text);

// Trims only U+0020 and the tab at both ends.
QString trimmedSpacesAndTabs(const QString &text);

// The grapheme cluster boundaries of text, 0 and size() included.
QList<qsizetype> graphemeBoundaries(const QString &text);

// The grapheme clusters of text, each as its own string ("\r\n" is one).
QStringList graphemes(const QString &text);

qsizetype graphemeCount(const QString &text);

} // namespace Tarvel::UnicodeText
