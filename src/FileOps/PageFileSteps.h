#pragma once

#include "Platform/FileSystem.h"

#include <QStringList>

#include <optional>

namespace Tarvel {

// The single-item file steps the page operation runner takes, one virtual call per
// step so tests can fail any of them. Paths are absolute. Nothing here replaces an
// existing item or deletes a folder that is not empty.
class PageFileSteps
{
public:
    virtual ~PageFileSteps() = default;

    virtual bool exists(const QString &path) const;
    // Creates one folder; its parent must exist.
    virtual std::optional<FileError> makeFolder(const QString &path) const;
    // Moves a file or folder, refusing (EEXIST) when anything lies at `to`.
    virtual std::optional<FileError> move(const QString &from, const QString &to) const;
    virtual FileResult<QByteArray> read(const QString &path) const;
    virtual bool isWritable(const QString &path) const;
    // Replaces an existing file atomically.
    virtual std::optional<FileError> replace(const QString &path, const QByteArray &bytes) const;
    // Creates a file, refusing (EEXIST) when anything is there.
    virtual std::optional<FileError> create(const QString &path, const QByteArray &bytes) const;
    // Unlinks a file (never a folder).
    virtual std::optional<FileError> removeFile(const QString &path) const;
    // Removes an empty folder (rmdir).
    virtual std::optional<FileError> removeFolder(const QString &path) const;
    // Every entry name of a folder, hidden ones included; absent when it can't be listed.
    virtual std::optional<QStringList> list(const QString &path) const;
};

} // namespace Tarvel
