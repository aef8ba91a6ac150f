#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace Tarvel {

// A failed file operation: the errno it ended with and the system's text for it.
struct FileError
{
    int code = 0;
    QString message;

    bool isNotFound() const;
    bool isAlreadyExists() const;
    bool isPermissionDenied() const;
    bool isDiskFull() const;
    bool isReadOnly() const;
    friend bool operator==(const FileError &, const FileError &) = default;

    static FileError fromErrno(int code);
};

template<typename T>
using FileResult = std::variant<T, FileError>;

// The outcome of FileSystem::readRegularFile: the bytes when status is ok, the errno
// when status is error. When ok, size and modification time are those of the file
// opened, as it stood before it was read.
struct RegularFileRead
{
    enum class Status { ok, notFound, notRegular, tooLarge, error };

    Status status = Status::error;
    QByteArray bytes;
    int errorCode = 0;
    qint64 size = -1;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    bool isOk() const { return status == Status::ok; }
    friend bool operator==(const RegularFileRead &, const RegularFileRead &) = default;
};

// What tells one version of a file from another without reading it: the inode it
// is, its size and its modification and status-change times (nanoseconds).
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

namespace FileSystem {

// The identity of the file at path, following symbolic links.
FileResult<FileIdentity> identity(const QString &path);

FileResult<QByteArray> readAll(const QString &path);

// Reads a file that must be a regular file of at most maxBytes bytes, without ever
// blocking on what sits at the path: a FIFO, socket, device or folder is notRegular
// (checked before and after opening, which is non-blocking), a bigger file is
// tooLarge and nothing of it is returned. A missing file or folder on the way is
// notFound. Symbolic links are followed; the test applies to their target.
RegularFileRead readRegularFile(const QString &path, qint64 maxBytes);

// Replaces (or creates) path atomically: a fresh hidden temporary file in the same
// folder, fsync, rename over the target, fsync of the folder. Keeps the old file's
// mode and writes through a symbolic link to its target.
std::optional<FileError> writeAtomically(const QString &path, const QByteArray &bytes);

enum class ReplaceOutcome { replaced, targetChanged };

// writeAtomically for a file whose version the caller has checked: right before the
// rename, the target (through a symbolic link, its target) must still have the
// expected identity; when it has changed or vanished, nothing is replaced and the
// outcome is targetChanged.
FileResult<ReplaceOutcome> writeAtomicallyIfUnchanged(const QString &path, const QByteArray &bytes,
                                                      const FileIdentity &expected);

// Creates path with the bytes, refusing (EEXIST) when anything is there already.
std::optional<FileError> writeNew(const QString &path, const QByteArray &bytes);

// Moves from to `to`, refusing (EEXIST) to replace an existing file.
std::optional<FileError> renameNoReplace(const QString &from, const QString &to);

// Makes the folder and its missing parents.
std::optional<FileError> makeFolders(const QString &path);

// The path with every symbolic link resolved; empty when it cannot be resolved.
QString realPath(const QString &path);

// Whether what a write to path would change lies inside realRoot (a resolved path):
// the file's real path through its symbolic links, or for a missing file its
// folder's.
bool writesInside(const QString &path, const QString &realRoot);

// Whether fileName is one of writeAtomically's temporary files: "." + the target's
// name + ".tarvel-" + the number of that write in base 36.
bool isAtomicWriteTemporary(const QString &fileName);

// Removes what interrupted atomic writes left below root: files named as
// isAtomicWriteTemporary says that are regular files (never symbolic links), last
// modified at least minimumAgeSeconds ago and not held by a running write. Folders
// reached through symbolic links are not entered. Returns the removed paths.
QStringList removeStaleTemporaries(const QString &root, qint64 minimumAgeSeconds = 60);

} // namespace FileSystem
} // namespace Tarvel
