/*
 * Reads, replaces, creates and renames files through POSIX calls, reporting failures as
 * errno-based values. Both atomic writers go through replaceAtomically(), which fills a locked
 * temporary file beside the target, syncs it and renames it over the target, so a reader sees the
 * old content or the new one. A crash can leave such a temporary behind; removeStaleTemporaries()
 * finds it by its name, age and free lock. The naming in temporaryName(), the check in
 * isAtomicWriteTemporary() and the lock are therefore one agreement between writer and sweep, and
 * must change together.
 */
#include "Platform/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Tarvel {

bool FileError::isNotFound() const { return code == ENOENT; }
bool FileError::isAlreadyExists() const { return code == EEXIST; }
bool FileError::isPermissionDenied() const { return code == EACCES || code == EPERM; }
// A used-up quota (EDQUOT) counts as a full disk, since the write fails for want of space either
// way.
bool FileError::isDiskFull() const { return code == ENOSPC || code == EDQUOT; }
bool FileError::isReadOnly() const { return code == EROFS; }

FileError FileError::fromErrno(int code)
{
    return {code, QString::fromLocal8Bit(std::strerror(code))};
}

namespace FileSystem {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// One write() may take only part of the bytes: if 4 of 10 are accepted, data moves on by 4 and the
// loop goes on with 6. A signal before anything was written (EINTR) just repeats the call. The
// fsync comes last, also for empty content, and its failure counts as a failed write. The
// descriptor stays open and belongs to the caller.
std::optional<FileError> writeFully(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return FileError::fromErrno(errno);
        }
        data += written;
        left -= written;
    }
    if (::fsync(fd) != 0)
        return FileError::fromErrno(errno);
    return std::nullopt;
}

// Makes a new or renamed directory entry durable, which syncing the file alone does not promise.
// It is best effort: the file is already in place, so a failure here is not reported.
void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Follows symbolic links so that a write replaces the target, not the link.
QString resolvedTarget(const QString &path)
{
    QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    // The canonical path is empty when the link's target does not exist; the link's own target is
    // then used, so that the write creates that file and keeps the link.
    return target.isEmpty() ? info.symLinkTarget() : target;
}

} // namespace

FileResult<QByteArray> readAll(const QString &path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileError::fromErrno(errno);
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved first because close() may overwrite it.
            const int code = errno;
            ::close(fd);
            return FileError::fromErrno(code);
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(fd);
    return bytes;
}

RegularFileRead readRegularFile(const QString &path, qint64 maxBytes)
{
    using Status = RegularFileRead::Status;
    const auto failure = [](int code) {
        RegularFileRead result;
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist there
        // either.
        result.status = (code == ENOENT || code == ENOTDIR) ? Status::notFound : Status::error;
        result.errorCode = code;
        return result;
    };
    const auto refused = [](Status status) {
        RegularFileRead result;
        result.status = status;
        return result;
    };

    const QByteArray name = encoded(path);
    // A stat first keeps open() away from devices, where opening alone can act.
    struct stat before;
    if (::stat(name.constData(), &before) != 0)
        return failure(errno);
    if (!S_ISREG(before.st_mode))
        return refused(Status::notRegular);
    if (before.st_size > maxBytes)
        return refused(Status::tooLarge);

    int fd = -1;
    // O_NONBLOCK keeps a FIFO that took the file's place from blocking the open, and O_NOCTTY
    // keeps a terminal from becoming the controlling one. ENXIO, which a socket gives, is reported
    // as not regular.
    do
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENXIO ? refused(Status::notRegular) : failure(errno);

    // The path may have been swapped for something else between stat and open.
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
        const int code = errno;
        ::close(fd);
        return failure(code);
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return refused(Status::notRegular);
    }

    // Read straight into the array, with room for one byte more than fstat gave, so
    // that a file as large as maxBytes + 1 is caught without a bigger buffer. A file
    // that grows while it is read (or one fstat gives no size for, as in /proc) gets
    // more room, up to that bound.
    const qint64 bound = maxBytes < std::numeric_limits<qsizetype>::max() ? maxBytes + 1 : maxBytes;
    QByteArray bytes;
    // With maxBytes 100 and a file of 100 bytes the array gets 101: the first read fills 100, the
    // next returns 0 and the loop ends without growing. If the file has meanwhile reached 101
    // bytes, the array fills up and the size check refuses it. The qMax guards against a negative
    // st_size.
    bytes.resize(qsizetype(qMin<qint64>(qMax<qint64>(opened.st_size, 0) + 1, bound)));
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes) {
                ::close(fd);
                return refused(Status::tooLarge);
            }
            // Doubles the array but adds at least 65536 bytes, so a /proc file of stated size 0
            // goes from 1 byte to 65537 rather than creeping up, unless the bound is lower.
            bytes.resize(qsizetype(qMin<qint64>(bound, qMax<qint64>(qint64(filled) * 2, qint64(filled) + 65536))));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            return failure(code);
        }
        if (got == 0)
            break;
        filled += qsizetype(got);
    }
    bytes.resize(filled);
    ::close(fd);
    RegularFileRead result;
    result.status = Status::ok;
    result.bytes = std::move(bytes);
    // Size and time are those fstat gave before the read. If the file grew during it, size is
    // smaller than the number of bytes returned.
    result.size = qint64(opened.st_size);
    result.modifiedSeconds = qint64(opened.st_mtim.tv_sec);
    result.modifiedNanoseconds = qint64(opened.st_mtim.tv_nsec);
    return result;
}

namespace {

const QLatin1String temporaryMarker(".tarvel-");

// For "a.md" and 36 this gives ".a.md.tarvel-10". The leading dot hides the file, and the number
// is written in base 36 with lower-case digits.
QString temporaryName(const QString &fileName, quint32 number)
{
    return u'.' + fileName + temporaryMarker + QString::number(number, 36);
}

// The change time is included because a program can set the modification time back after writing,
// but not the change time. Both are joined into nanoseconds: 2 s and 5 ns become 2'000'000'005.
FileIdentity identityOf(const struct stat &info)
{
    constexpr qint64 billion = 1'000'000'000;
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * billion + qint64(info.st_mtim.tv_nsec),
            qint64(info.st_ctim.tv_sec) * billion + qint64(info.st_ctim.tv_nsec)};
}

// With expected null the target is replaced whatever it holds, or created. With expected given, a
// missing or different target yields targetChanged and is left as it is.
FileResult<ReplaceOutcome> replaceAtomically(const QString &path, const QByteArray &bytes,
                                             const FileIdentity *expected)
{
    const QString target = resolvedTarget(path);
    const QFileInfo info(target);
    const QString folder = info.absolutePath();

    // An existing file passes its permission bits on to its replacement; 0644 is for a new one.
    // Any stat error other than a missing file ends the write before a temporary is made.
    mode_t mode = 0644;
    struct stat existing;
    if (::stat(encoded(target).constData(), &existing) == 0)
        mode = existing.st_mode & 07777;
    else if (errno != ENOENT)
        return FileError::fromErrno(errno);
    else if (expected)
        return ReplaceOutcome::targetChanged;

    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // The temporary lies in the target's own folder because rename() cannot cross file
        // systems. O_EXCL refuses a name already in use, and only that case draws another number,
        // up to 16 times. Mode 0600 keeps the content private until fchmod sets the final mode.
        temporary = folder + QLatin1Char('/') + temporaryName(info.fileName(), QRandomGenerator::global()->generate());
        fd = ::open(encoded(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return FileError::fromErrno(errno);
    }
    if (fd < 0)
        return FileError::fromErrno(EEXIST);
    // Held until the file is closed: the sweep of stale temporaries leaves it alone.
    ::flock(fd, LOCK_EX | LOCK_NB);

    std::optional<FileError> failure = writeFully(fd, bytes);
    if (!failure && ::fchmod(fd, mode) != 0)
        failure = FileError::fromErrno(errno);
    ::close(fd);
    if (!failure && expected) {
        // The temporary file's fsync takes a while: another program's write that
        // landed meanwhile must not be replaced unseen.
        struct stat now;
        if (::stat(encoded(target).constData(), &now) != 0 || !(identityOf(now) == *expected)) {
            ::unlink(encoded(temporary).constData());
            return ReplaceOutcome::targetChanged;
        }
    }
    if (!failure && ::rename(encoded(temporary).constData(), encoded(target).constData()) != 0)
        failure = FileError::fromErrno(errno);
    if (failure) {
        ::unlink(encoded(temporary).constData());
        return *failure;
    }
    syncFolder(folder);
    return ReplaceOutcome::replaced;
}

} // namespace

FileResult<FileIdentity> identity(const QString &path)
{
    struct stat info;
    if (::stat(encoded(path).constData(), &info) != 0)
        return FileError::fromErrno(errno);
    return identityOf(info);
}

std::optional<FileError> writeAtomically(const QString &path, const QByteArray &bytes)
{
    FileResult<ReplaceOutcome> outcome = replaceAtomically(path, bytes, nullptr);
    if (auto *error = std::get_if<FileError>(&outcome))
        return *error;
    return std::nullopt;
}

FileResult<ReplaceOutcome> writeAtomicallyIfUnchanged(const QString &path, const QByteArray &bytes,
                                                      const FileIdentity &expected)
{
    return replaceAtomically(path, bytes, &expected);
}

// Creates the file directly, without a temporary, so a reader can see it partly written. O_EXCL
// makes an existing name fail with EEXIST, even a dangling link; past that point the file is this
// call's own, which is why a failed write may unlink it.
std::optional<FileError> writeNew(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return FileError::fromErrno(errno);
    std::optional<FileError> failure = writeFully(fd, bytes);
    ::close(fd);
    if (failure) {
        ::unlink(encoded(path).constData());
        return failure;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return std::nullopt;
}

std::optional<FileError> renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = encoded(from);
    const QByteArray destination = encoded(to);
    if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(),
                  RENAME_NOREPLACE) == 0)
        return std::nullopt;
    if (errno != EINVAL && errno != ENOSYS)
        return FileError::fromErrno(errno);
    // File systems without renameat2 flags: a hard link refuses an existing name too.
    // Folders cannot be hard-linked, so they fall back to a checked rename.
    if (::link(source.constData(), destination.constData()) == 0) {
        ::unlink(source.constData());
        return std::nullopt;
    }
    if (errno != EPERM && errno != EXDEV)
        return FileError::fromErrno(errno);
    // lstat rather than stat, so that a dangling link at the destination also counts as an
    // existing name.
    struct stat existing;
    if (::lstat(destination.constData(), &existing) == 0)
        return FileError::fromErrno(EEXIST);
    if (::rename(source.constData(), destination.constData()) != 0)
        return FileError::fromErrno(errno);
    return std::nullopt;
}

std::optional<FileError> makeFolders(const QString &path)
{
    if (QDir().mkpath(path))
        return std::nullopt;
    // mkpath can fail although the folder is there, for example when another process made it at
    // the same moment; that counts as success. EIO stands in when errno is 0, so the error never
    // carries a code that means success.
    struct stat info;
    if (::stat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return std::nullopt;
    return FileError::fromErrno(errno ? errno : EIO);
}

QString realPath(const QString &path)
{
    // Given a null buffer, realpath allocates the result, which must go back through free(). A
    // path that does not resolve gives an empty string.
    char *resolved = ::realpath(encoded(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

// realRoot must already be a resolved path, as realPath() returns it, because it is compared as
// text. For a file that does not exist yet the parent folder is resolved and the name appended; if
// the parent is missing too, the answer is false.
bool writesInside(const QString &path, const QString &realRoot)
{
    if (realRoot.isEmpty())
        return false;
    QString resolved = realPath(path);
    if (resolved.isEmpty()) {
        struct stat info;
        if (::lstat(encoded(path).constData(), &info) == 0)
            return false; // a dangling or looping link: its target cannot be checked
        const QFileInfo file(path);
        const QString folder = realPath(file.absolutePath());
        if (folder.isEmpty())
            return false;
        resolved = folder + u'/' + file.fileName();
    }
    // The closing slash keeps siblings out: "/notes-old/a" starts with "/notes" but not with
    // "/notes/". A root of "/" already has its slash.
    const QString prefix = realRoot.endsWith(u'/') ? realRoot : realRoot + u'/';
    return resolved == realRoot || resolved.startsWith(prefix);
}

bool isAtomicWriteTemporary(const QString &fileName)
{
    if (!fileName.startsWith(u'.'))
        return false;
    // The last marker is taken because the file's own name may contain the same text. An index
    // below 2 would leave no name between the leading dot and the marker. In ".a.md.tarvel-10" the
    // marker is at 5, the digits give 36, and "a.md" with 36 spells the same name again;
    // ".a.md.tarvel-010" does not.
    const qsizetype marker = fileName.lastIndexOf(temporaryMarker);
    if (marker < 2)
        return false;
    const QString digits = fileName.mid(marker + temporaryMarker.size());
    bool ok = false;
    const qulonglong number = digits.toULongLong(&ok, 36);
    // Exactly the writer's spelling: lower-case digits, no sign, no leading zero.
    return ok && number <= 0xFFFFFFFFull && temporaryName(fileName.mid(1, marker - 1), quint32(number)) == fileName;
}

namespace {

// Takes ownership of folderFd: fdopendir adopts it and closedir closes it, or it is closed here if
// fdopendir fails. Entries that cannot be examined are skipped, so one bad entry does not stop the
// sweep.
void sweepFolder(int folderFd, const QString &folderPath, qint64 newestAllowed, int depth, QStringList &removed)
{
    DIR *listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    struct Entry
    {
        QByteArray name;
        bool isFolder;
    };
    QList<Entry> entries;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat info;
        // Links are examined themselves, not followed, so they are neither folders nor regular
        // files here and the sweep does not leave the tree through them.
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            entries.append({name, true});
            continue;
        }
        if (!S_ISREG(info.st_mode) || info.st_mtim.tv_sec > newestAllowed
            || !isAtomicWriteTemporary(QFile::decodeName(name)))
            continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        // A write that holds the file, or a file swapped in after the check, stays.
        const bool stale = ::fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino && opened.st_dev == info.st_dev
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            removed.append(folderPath + u'/' + QFile::decodeName(name));
        ::close(fd);
    }
    // Subfolders are visited after the listing is read to its end. Each level keeps its folder
    // open while its children are swept, so the depth limit also bounds the number of descriptors
    // held at once.
    if (depth < 256) {
        for (const Entry &entry : std::as_const(entries)) {
            if (!entry.isFolder)
                continue;
            const int child = ::openat(folderFd, entry.name.constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (child >= 0)
                sweepFolder(child, folderPath + u'/' + QFile::decodeName(entry.name), newestAllowed, depth + 1,
                            removed);
        }
    }
    ::closedir(listing);
}

} // namespace

QStringList removeStaleTemporaries(const QString &root, qint64 minimumAgeSeconds)
{
    QStringList removed;
    const int fd = ::open(encoded(root).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return removed;
    // At time 1000 with a minimum age of 60 the limit is 940: a file modified at 940 may go, one
    // from 941 stays. A root that cannot be opened gives an empty list.
    const qint64 newestAllowed = QDateTime::currentSecsSinceEpoch() - minimumAgeSeconds;
    sweepFolder(fd, QDir::cleanPath(root), newestAllowed, 0, removed);
    return removed;
}

} // namespace FileSystem
} // namespace Tarvel
