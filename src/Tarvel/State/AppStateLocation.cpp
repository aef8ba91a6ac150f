/*
 * Places the application's state files in a "Tarvel" folder under the user's generic data
 * location, and reads and writes such files whole.
 */
#include "Tarvel/State/AppStateLocation.h"

#include "Platform/FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Tarvel {

QString AppStateLocation::filePath(const QString &fileName) const
{
    return QDir(directory).filePath(fileName);
}

AppStateLocation AppStateLocation::standard()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return AppStateLocation{QDir(base).filePath(QStringLiteral("Tarvel"))};
}

StateWriteResult writeStateFile(const QString &path, const QByteArray &bytes)
{
    // Both calls return a value only on failure. The write is tried even when making the folder
    // failed, so that failure is reported only if the write fails too.
    const bool folderMade = !FileSystem::makeFolders(QFileInfo(path).absolutePath()).has_value();
    if (FileSystem::writeAtomically(path, bytes))
        return folderMade ? StateWriteResult::notWritten : StateWriteResult::folderNotCreated;
    return StateWriteResult::written;
}

std::optional<QByteArray> readStateFile(const QString &path)
{
    // Failures of every kind, including exceeding the size limit, become an empty optional.
    RegularFileRead read = FileSystem::readRegularFile(path, maxStateFileBytes);
    if (!read.isOk())
        return std::nullopt;
    return std::move(read.bytes);
}

} // namespace Tarvel
