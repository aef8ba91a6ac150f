/*
 * Reads and writes page files on a small thread pool and reports failures as result values. The
 * asynchronous methods copy their arguments into a job that runs the blocking version of the same
 * work. A write goes through its checks in order and returns at the first refusal. When content
 * was compared, the identity of the compared file is handed to the replace step, so that a change
 * made in between ends as a conflict instead of being overwritten.
 */
#include "Tarvel/Documents/CoordinatedPageWriter.h"

#include "Platform/FutureJob.h"

#include "Platform/FileAttributes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPromise>
#include <QThreadPool>

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <memory>

namespace Tarvel {

namespace {

// Created once on first use, which the language makes thread-safe for a local static, and never
// deleted, so it is not torn down with other statics at exit. At most four file jobs run at a
// time; further ones queue.
QThreadPool &filePool()
{
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(4);
        created->setObjectName(QStringLiteral("Tarvel page files"));
        return created;
    }();
    return *pool;
}

template<typename T, typename Fn>
QFuture<T> runOnFilePool(Fn work)
{
    return runOnPool(filePool(), std::move(work));
}

bool isLocked(const QString &path)
{
    return FileAttributes::isImmutable(path) || FileAttributes::isWriteProtected(path);
}

} // namespace

QByteArray CoordinatedPageWriter::hash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

SaveFailure CoordinatedPageWriter::failureFor(const FileError &error)
{
    switch (error.code) {
    case EPERM:
    case EACCES:
        return SaveFailure::permission();
    case ENOSPC:
    case EDQUOT:
        return SaveFailure::diskFull();
    case EROFS:
        return SaveFailure::locked();
    default:
        return SaveFailure::other(error.message);
    }
}

FileResult<QByteArray> CoordinatedPageWriter::readPageBytesNow(const QString &path)
{
    // The limit is 64 × 2^20 = 67,108,864 bytes.
    const RegularFileRead read = FileSystem::readRegularFile(path, maximumPageSize);
    switch (read.status) {
    case RegularFileRead::Status::ok: return read.bytes;
    // An error code of 0 would read as success, so a missing code is replaced by the usual one for
    // this case.
    case RegularFileRead::Status::notFound: return FileError::fromErrno(read.errorCode ? read.errorCode : ENOENT);
    // A second look at the path separates a folder, reported as EISDIR, from other special files.
    // stat follows links, so a link to a folder counts as a folder; if stat fails, the result is
    // EINVAL.
    case RegularFileRead::Status::notRegular: {
        struct stat info;
        const bool folder = ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
        return FileError::fromErrno(folder ? EISDIR : EINVAL);
    }
    case RegularFileRead::Status::tooLarge: return FileError::fromErrno(EFBIG);
    case RegularFileRead::Status::error: break;
    }
    return FileError::fromErrno(read.errorCode ? read.errorCode : EIO);
}

namespace {

// The time only accompanies a conflict result, so failing to read it gives none instead of failing
// the write.
std::optional<FileTimestamp> currentModificationTime(const QString &path)
{
    const FileResult<FileTimestamp> stamp = FileAttributes::modificationTime(path);
    if (const auto *time = std::get_if<FileTimestamp>(&stamp))
        return *time;
    return std::nullopt;
}

} // namespace

WriteResult CoordinatedPageWriter::writePageNow(const QByteArray &bytes, const QString &path,
                                                const std::optional<QByteArray> &expectedHash, bool force)
{
    // Stat afresh on every call: nothing is cached between writes.
    const std::optional<FileTimestamp> modified = currentModificationTime(path);

    // Stands outside the force test: forcing skips the comparison with the disk, not the lock.
    if (isLocked(path))
        return WriteResult::failed(SaveFailure::locked());

    const bool exists = FileAttributes::exists(path);
    // The version whose content was compared; the replace goes ahead only while
    // the file still is that version.
    std::optional<FileIdentity> compared;
    // A forced write may create a file that is missing. An unforced one without a hash checks
    // existence alone and leaves compared empty, which later selects the unconditional replace.
    if (!force) {
        if (!exists)
            return WriteResult::failed(SaveFailure::other(
                QCoreApplication::translate("Tarvel", "The file no longer exists.")));
        if (expectedHash) {
            // The identity is taken on both sides of the read to tie the bytes to one version of
            // the file. If it is A before and B after, the hash may describe a version that is
            // already gone.
            const FileResult<FileIdentity> before = FileSystem::identity(path);
            const FileResult<QByteArray> disk = FileSystem::readAll(path);
            if (!std::holds_alternative<QByteArray>(disk))
                return WriteResult::failed(SaveFailure::permission());
            // Content decides, not the time stamp: a file that was touched but holds the same
            // bytes passes.
            if (hash(std::get<QByteArray>(disk)) != *expectedHash)
                return WriteResult::conflict(modified);
            const FileResult<FileIdentity> after = FileSystem::identity(path);
            // Once before is known to hold an identity, equality means after holds one too, which
            // the std::get below relies on. The time is read again because the earlier one may
            // predate the change.
            if (!std::holds_alternative<FileIdentity>(before) || !(before == after))
                return WriteResult::conflict(currentModificationTime(path));
            compared = std::get<FileIdentity>(after);
        }
    }

    // The atomic replace renames over the file, which needs only the folder's
    // permission: test the file's own so that a file this process may not write
    // is never replaced.
    if (exists) {
        if (const std::optional<FileError> denied = FileAttributes::checkWritable(path))
            return WriteResult::failed(failureFor(*denied));
    }

    std::optional<FileError> failure;
    // With a compared version, a target that has changed since is a conflict and not a failure; an
    // error from either way of writing lands in failure.
    if (compared) {
        const FileResult<FileSystem::ReplaceOutcome> outcome
            = FileSystem::writeAtomicallyIfUnchanged(path, bytes, *compared);
        if (const auto *error = std::get_if<FileError>(&outcome))
            failure = *error;
        else if (std::get<FileSystem::ReplaceOutcome>(outcome) == FileSystem::ReplaceOutcome::targetChanged)
            return WriteResult::conflict(currentModificationTime(path));
    } else {
        failure = FileSystem::writeAtomically(path, bytes);
    }
    if (failure) {
        // The flag may have been set since the first check. Replacing an immutable file typically
        // fails with EPERM, which failureFor would report as a permission problem, so the lock is
        // looked for first.
        if (FileAttributes::isImmutable(path))
            return WriteResult::failed(SaveFailure::locked());
        return WriteResult::failed(failureFor(*failure));
    }
    // The hash of the bytes just written can serve as expectedHash for the next write.
    return WriteResult::saved(hash(bytes));
}

QFuture<FileResult<QByteArray>> CoordinatedPageWriter::readPageBytes(const QUrl &url)
{
    return runOnFilePool<FileResult<QByteArray>>([path = url.toLocalFile()] { return readPageBytesNow(path); });
}

QFuture<WriteResult> CoordinatedPageWriter::writePage(const QByteArray &bytes, const QUrl &url,
                                                      const std::optional<QByteArray> &expectedHash, bool force)
{
    // Everything is captured by value, since the job can run after the caller's references have
    // ended.
    return runOnFilePool<WriteResult>([bytes, path = url.toLocalFile(), expectedHash, force] {
        return writePageNow(bytes, path, expectedHash, force);
    });
}

} // namespace Tarvel
