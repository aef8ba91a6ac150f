/*
 * Finds the folder of guide pages that comes with the program and copies it to a place where the
 * user can edit it. A folder counts as a guide when it holds a README.md file, and both the search
 * and the copy apply that test. The copy is built beside its destination and takes the final name
 * only once complete.
 */
#include "Tarvel/Menus/UserGuide.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace Tarvel::UserGuide {

namespace {

bool isGuide(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && QFileInfo(QDir(path).filePath(QStringLiteral("README.md"))).isFile();
}

bool copyTree(const QDir &source, const QDir &destination)
{
    if (!QDir().mkpath(destination.path()))
        return false;
    const QFileInfoList entries =
        source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Checked before isDir(), which follows links: a link to a parent folder would otherwise
        // recurse without end.
        if (entry.isSymLink())
            continue;
        const QString target = destination.filePath(entry.fileName());
        if (entry.isDir()) {
            if (!copyTree(QDir(entry.filePath()), QDir(target)))
                return false;
        } else if (entry.isFile()) {
            if (!QFile::copy(entry.filePath(), target))
                return false;
            // The copy is the user's to edit, whatever the shipped file's mode.
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
        }
    }
    return true;
}

} // namespace

std::optional<QString> shippedFolder(const QString &applicationDir)
{
    const QString configured = qEnvironmentVariable("TARVEL_USER_GUIDE");
    // A set variable decides alone: if its folder is no guide, the result is none, without trying
    // the places below.
    if (!configured.isEmpty())
        return isGuide(configured) ? std::optional(QDir(configured).absolutePath()) : std::nullopt;
    const QString installed = QDir(applicationDir).filePath(QStringLiteral("../share/tarvel/guide"));
    if (isGuide(installed))
        return QDir(installed).absolutePath();
#ifdef TARVEL_SOURCE_SAMPLE_DIR
    if (isGuide(QStringLiteral(TARVEL_SOURCE_SAMPLE_DIR)))
        return QStringLiteral(TARVEL_SOURCE_SAMPLE_DIR);
#endif
    return std::nullopt;
}

CopyResult makeCopy(const QString &source, const QString &destinationPath)
{
    // With "/home/u/Guide/" kept as is, the partial name below would be "/home/u/Guide/.partial",
    // inside the destination itself.
    const QString destination = QDir::cleanPath(destinationPath); // no trailing "/"
    // exists() follows links and is false for a dangling one, so isSymLink() catches that case.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
        return CopyResult::alreadyThere;
    if (!isGuide(source))
        return CopyResult::failed;
    // Written under a temporary name and renamed at the end, so that a copy cut short
    // is never taken for a finished one.
    const QString partial = destination + QStringLiteral(".partial");
    // Leftovers of an interrupted copy must go first, since QFile::copy does not overwrite and
    // would fail on them.
    QDir(partial).removeRecursively();
    if (!copyTree(QDir(source), QDir(partial)) || !QDir().rename(partial, destination)) {
        QDir(partial).removeRecursively();
        return CopyResult::failed;
    }
    return CopyResult::copied;
}

} // namespace Tarvel::UserGuide
