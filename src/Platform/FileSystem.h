#pragma once

#include <QByteArray>
#include <QString>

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
// when status is error.
struct RegularFileRead
{
    enum class Status { ok, notFound, notRegular, tooLarge, error };

    Status status = Status::error;
    QByteArray bytes;
    int errorCode = 0;

    bool isOk() const { return status == Status::ok; }
    friend bool operator==(const RegularFileRead &, const RegularFileRead &) = default;
};

namespace FileSystem {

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

// Creates path with the bytes, refusing (EEXIST) when anything is there already.
std::optional<FileError> writeNew(const QString &path, const QByteArray &bytes);

// Moves from to `to`, refusing (EEXIST) to replace an existing file.
std::optional<FileError> renameNoReplace(const QString &from, const QString &to);

// Makes the folder and its missing parents.
std::optional<FileError> makeFolders(const QString &path);

} // namespace FileSystem
} // namespace Tarvel
