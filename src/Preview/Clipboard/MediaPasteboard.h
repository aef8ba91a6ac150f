#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarvel::MediaPasteboard {

// A copied image or file chip: the file's absolute path and its Markdown as it stood
// in the page it was copied from (a path relative to that page).
struct Media
{
    QString file;
    QString markdown;
    friend bool operator==(const Media &, const Media &) = default;
};

// The record: {"file":…,"markdown":…}, compact, in that order.
QByteArray encode(const Media &media);
// Any member order, other members ignored; none when a member is missing or not a
// string, or the bytes are not one JSON object.
std::optional<Media> decode(const QByteArray &bytes);

// The Markdown to paste into the page pageID (a path within the folder at rootPath):
// the image source or link destination rewritten relative to that page. None when
// the file lies outside the folder, or the Markdown is neither an image nor a link
// that starts with "[".
std::optional<QString> markdownForPage(const Media &media, const QString &pageID, const QString &rootPath);

// The path of file within the folder at rootPath, symbolic links resolved; none
// outside it.
std::optional<QString> folderRelativePath(const QString &file, const QString &rootPath);

} // namespace Tarvel::MediaPasteboard
