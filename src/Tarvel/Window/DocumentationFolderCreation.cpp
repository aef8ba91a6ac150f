/*
 * Makes the folder first and then its README.md, so an already existing path fails in mkdir before
 * anything is written.
 */
#include "Tarvel/Window/DocumentationFolderCreation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace Tarvel {

std::optional<FileError> createDocumentationFolder(const QString &path)
{
    // Drops a trailing slash: for "docs/guide/" fileName() would otherwise be empty instead of
    // "guide".
    QString cleaned = QDir::cleanPath(path);
    if (::mkdir(QFile::encodeName(cleaned).constData(), 0777) != 0)
        return FileError::fromErrno(errno);
    const QString name = QFileInfo(cleaned).fileName();
    const QByteArray text = QByteArrayLiteral("# ") + name.toUtf8() + '\n';
    return FileSystem::writeNew(QDir(cleaned).filePath(QStringLiteral("README.md")), text);
}

} // namespace Tarvel
