#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace Tarvel::ClipboardFormats {

// MIME types of the page's private clipboard records. Each record is written beside a
// text/plain flavour so that other programs can paste.
inline constexpr char markdownType[] = "application/x-tarvel-markdown";
inline constexpr char mediaType[] = "application/x-tarvel-media";
inline constexpr char pageLinkType[] = "application/x-tarvel-page-link";

// CR LF and lone CR become LF, then every LF becomes lineEnding.
QString pageLineBreaks(const QString &text, const QString &lineEnding);

// A JSON string literal in the compact form of the records: '"', '\' and '/' escaped
// with a backslash, control characters as \b \f \n \r \t or \u00xx, the rest as is.
QString jsonString(const QString &text);

// The object of a record, strictly: none unless the bytes are one JSON object.
std::optional<QJsonObject> readObject(const QByteArray &bytes);
// A required string member; none when missing or of another type.
std::optional<QString> stringMember(const QJsonObject &object, const QString &name);

} // namespace Tarvel::ClipboardFormats
