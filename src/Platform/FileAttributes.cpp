/*
 * Examines a file through its path with single system calls, keeping no state between them. The
 * time and writability queries hand back the errno as a FileError, while the yes-or-no queries
 * turn a failure into false.
 */
#include "Platform/FileAttributes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel {

QDateTime FileTimestamp::toDateTime() const
{
    // Nanoseconds are cut, not rounded, to milliseconds: 1 s and 1'999'999 ns become 1001 ms.
    // Compare FileTimestamp values themselves where finer differences matter.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1'000'000, Qt::UTC);
}

namespace FileAttributes {

FileResult<FileTimestamp> modificationTime(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileError::fromErrno(errno);
    return FileTimestamp{qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
}

bool exists(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isImmutable(const QString &path)
{
    // O_NONBLOCK keeps a FIFO from blocking the open; flags are read without
    // needing read permission on the content.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    return known && (flags & FS_IMMUTABLE_FL) != 0;
}

bool isWriteProtected(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Looks at the mode bits alone, whoever runs the process: 0444 is protected, 0644 is not.
    // Folders and other non-regular files give false.
    return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

std::optional<FileError> checkWritable(const QString &path)
{
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        return std::nullopt;
    return FileError::fromErrno(errno);
}

} // namespace FileAttributes
} // namespace Tarvel
