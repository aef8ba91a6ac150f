#pragma once

#include <QString>

namespace Tarvel::WorkspaceText {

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

} // namespace Tarvel::WorkspaceText
