#pragma once

#include "Platform/FileSystem.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarvel::FolderBookmark {

// Linux has no security-scoped bookmarks: a bookmark is the path with symbolic links
// resolved plus the device and inode found there, as opaque bytes. Access needs no
// starting.
FileResult<QByteArray> make(const QString &path);

struct Resolved
{
    QString path;
    bool isStale = false; // something else now lies at the path (other device or inode)
    friend bool operator==(const Resolved &, const Resolved &) = default;
};

// Absent when the bytes are no bookmark or nothing exists at its path.
std::optional<Resolved> resolve(const QByteArray &bookmark);

} // namespace Tarvel::FolderBookmark
