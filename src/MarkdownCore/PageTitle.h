#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Tarvel::PageTitle {

// The plain text of the level-1 heading that opens a page (after front matter and
// HTML comments); never empty. The bytes may be any prefix of a page file, cut
// anywhere: invalid UTF-8 becomes U+FFFD.
std::optional<QString> fromData(QByteArrayView bytes);
std::optional<QString> fromText(const QString &text);

// The text after front matter: a first line "---" (after one optional U+FEFF) up to
// the next line "---" or "...", lines rejoined with LF. Unchanged when the front
// matter is not closed.
QString bodyAfterFrontMatter(const QString &text);

// fromText by a parse of the whole text after front matter: the reference that
// fromText's shortcuts must agree with.
std::optional<QString> fromTextByWholeParse(const QString &text);

} // namespace Tarvel::PageTitle
