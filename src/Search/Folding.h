#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace Tarvel {

namespace Search {
inline constexpr const char *name = "Search";

// Folds a text for matching, case-, diacritic- and width-insensitively, with no locale:
// 1. width: every character whose decomposition is tagged <wide> or <narrow>
//    (full-width ASCII, the ideographic space, half-width katakana and forms) becomes
//    that decomposition;
// 2. diacritics: canonical decomposition, then every non-spacing mark (Mn) is dropped;
// 3. case: Unicode simple case folding, plus "ß" and "ẞ" to "ss";
// 4. the result is recomposed (NFC), so equivalent sequences fold to equal text.
QString fold(const QString &text);
// The same by normalizing the whole text, whatever it holds; fold takes shorter ways
// through texts that fold character by character.
QString foldByNormalizing(const QString &text);
// Appends text.toUtf8() to utf8 and fold(text).toUtf8() to folded, writing the bytes
// of ASCII, Latin, Greek, Cyrillic and Armenian texts straight into both.
void appendUtf8AndFold(QStringView text, QByteArray &utf8, QByteArray &folded);
} // namespace Search

// The UTF-8 bytes of one folded text.
struct Folded
{
    QByteArray bytes;

    static Folded of(const QString &text) { return {Search::fold(text).toUtf8()}; }
    friend bool operator==(const Folded &, const Folded &) = default;
};

} // namespace Tarvel
