/*
 * Performs single file steps either by a direct POSIX call or by handing them to FileSystem. Steps
 * that change the disk return an empty optional on success and a FileError otherwise; where errno
 * is used, it is turned into the error at once, before another call can overwrite it.
 */
#include "FileOps/PageFileSteps.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel {

bool PageFileSteps::exists(const QString &path) const
{
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

std::optional<FileError> PageFileSteps::makeFolder(const QString &path) const
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0)
        return FileError::fromErrno(errno);
    return std::nullopt;
}

std::optional<FileError> PageFileSteps::move(const QString &from, const QString &to) const
{
    return FileSystem::renameNoReplace(from, to);
}

FileResult<QByteArray> PageFileSteps::read(const QString &path) const
{
    return FileSystem::readAll(path);
}

bool PageFileSteps::isWritable(const QString &path) const
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

std::optional<FileError> PageFileSteps::replace(const QString &path, const QByteArray &bytes) const
{
    return FileSystem::writeAtomically(path, bytes);
}

std::optional<FileError> PageFileSteps::create(const QString &path, const QByteArray &bytes) const
{
    return FileSystem::writeNew(path, bytes);
}

std::optional<FileError> PageFileSteps::removeFile(const QString &path) const
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return FileError::fromErrno(errno);
    return std::nullopt;
}

std::optional<FileError> PageFileSteps::removeFolder(const QString &path) const
{
    if (::rmdir(QFile::encodeName(path).constData()) != 0)
        return FileError::fromErrno(errno);
    return std::nullopt;
}

std::optional<QStringList> PageFileSteps::list(const QString &path) const
{
    QDir folder(path);
    if (!folder.exists())
        return std::nullopt;
    // QDir leaves out hidden entries and system ones, such as broken links, unless asked; a folder
    // that merely looked empty would then fail in rmdir.
    return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace Tarvel
