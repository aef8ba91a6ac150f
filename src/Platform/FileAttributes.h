#pragma once

#include "Platform/FileSystem.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Tarvel {

// A file's content modification time with the file system's full (nanosecond)
// resolution, from stat's st_mtim.
struct FileTimestamp
{
    qint64 seconds = 0;     // since the Unix epoch
    qint64 nanoseconds = 0; // 0 ..< 1'000'000'000

    QDateTime toDateTime() const;
    friend bool operator==(const FileTimestamp &, const FileTimestamp &) = default;
    friend auto operator<=>(const FileTimestamp &, const FileTimestamp &) = default;
};

// Queries that follow symbolic links, as reading and writing a page does.
namespace FileAttributes {

FileResult<FileTimestamp> modificationTime(const QString &path);

bool exists(const QString &path);

// The immutable flag (chattr +i, FS_IMMUTABLE_FL). Unreadable flags count as not set.
bool isImmutable(const QString &path);

// The owner's write permission is switched off (the file manager's "read-only").
// False when the file cannot be examined.
bool isWriteProtected(const QString &path);

// Whether this process may write the file's content (access(2) with W_OK);
// the error says why not.
std::optional<FileError> checkWritable(const QString &path);

} // namespace FileAttributes
} // namespace Tarvel
