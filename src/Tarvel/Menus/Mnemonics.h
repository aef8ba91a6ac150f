#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tarvel {

// Keyboard mnemonics of menu titles ("&File"): a letter that Alt, or the letter alone
// in an open menu, chooses. Titles come in as shown, with "&" written "&&".
namespace Mnemonics {

// The title with "&" before the first letter of `letter` (any case); none when the
// title has no such letter.
std::optional<QString> marked(const QString &title, QChar letter);

// One mnemonic letter per title, none two alike (case folded): a word's first
// letter where one is free, else any free letter of the title; a title whose letters
// are all taken gets none. `preferred` holds letters to keep from an earlier pass,
// one per title (a null QChar for none).
QList<QChar> choose(const QStringList &titles, const QList<QChar> &preferred = {});

// The title without its mnemonic mark, "&&" read back as "&".
QString plain(const QString &title);

} // namespace Mnemonics

} // namespace Tarvel
