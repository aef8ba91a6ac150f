/*
 * Picks the first free name from a listing of the folder, then creates the page file or section
 * folder with a call that refuses an existing name, and lists again when that name was taken in
 * between. createPageNow and createSectionNow do this on the caller's thread; the other three
 * methods run them through m_executor with copies of their arguments. A FileError other than
 * already-exists ends the attempts at once, while a refused stem or running out of attempts comes
 * back as a Failure.
 */
#include "Workspace/PageCreator.h"

#include "Workspace/PageNames.h"
#include "Platform/RelativePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <sys/stat.h>

namespace Tarvel {

namespace {

// Every name in the folder, hidden ones included; an unlistable folder is empty.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Writes a new file that appears whole or not at all and never replaces an existing
// one: a fresh hidden file beside it, then a move that refuses an existing name.
std::optional<FileError> writeNewFile(const QString &path, const QByteArray &bytes)
{
    // The temporary sits in the target's own folder, so the move is a plain rename within one
    // folder. For "guide.md" it is ".guide.md.tarvel-new-" plus a random base-36 number, which
    // makes a clash between two creators unlikely.
    const QFileInfo info(path);
    const QString temporary = info.absolutePath() + QLatin1String("/.") + info.fileName()
        + QLatin1String(".tarvel-new-") + QString::number(QRandomGenerator::global()->generate(), 36);
    if (std::optional<FileError> error = FileSystem::writeNew(temporary, bytes))
        return error;
    std::optional<FileError> error = FileSystem::renameNoReplace(temporary, path);
    // A lost race must not leave the hidden file behind. The error still goes back, and
    // createPageNow uses it to decide on another attempt.
    if (error)
        QFile::remove(temporary);
    return error;
}

} // namespace

PageCreator::Result<PageCreator::CreatedPage>
PageCreator::createPageNow(const QString &stem, const QUrl &folder, const Content &content)
{
    if (!PageNames::isSingleName(stem))
        return Failure{QCoreApplication::translate("Workspace", "a page name can’t contain “/” or “..”")};
    const QString folderPath = folder.toLocalFile();
    if (std::optional<FileError> error = FileSystem::makeFolders(folderPath))
        return *error;
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        // An unlistable folder gives no names, so each attempt then tries the plain stem; if that
        // name exists, the attempts run out and nothing is replaced.
        const QString name = PageNames::freeFileName(stem, QStringLiteral("md"), namesIn(folderPath));
        const QString path = RelativePaths::joined(folderPath, name);
        // Asked again at each attempt because the bytes may depend on the name: after losing
        // "guide.md", content is called with "guide-2.md".
        const QByteArray bytes = content(name);
        const std::optional<FileError> error = writeNewFile(path, bytes);
        if (!error)
            return CreatedPage{QUrl::fromLocalFile(path), bytes};
        // Other errors, such as a full disk, would not go away under another name.
        if (!error->isAlreadyExists())
            return *error;
    }
    return Failure{QCoreApplication::translate("Workspace", "no free file name")};
}

PageCreator::Result<QUrl> PageCreator::createSectionNow(const QString &title, const QUrl &parent,
                                                        const QString &ending)
{
    const QString parentPath = parent.toLocalFile();
    // A title without a letter or digit, such as "!!!", names its folder "section"; the heading
    // below still uses the title itself.
    const QString stem = PageNames::fileStem(title).value_or(QStringLiteral("section"));
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const QString name = PageNames::freeFileName(stem, std::nullopt, namesIn(parentPath));
        const QString folderPath = RelativePaths::joined(parentPath, name);
        // mkdir tests and claims the name in one step, so no separate existence check can go
        // stale.
        if (::mkdir(QFile::encodeName(folderPath).constData(), 0755) != 0) {
            // errno is read before any other call can overwrite it.
            const FileError error = FileError::fromErrno(errno);
            if (error.isAlreadyExists())
                continue;
            return error;
        }
        // With "setup" taken, the title "Setup" gives the folder "setup-2", the suffix 2 and the
        // heading "Setup 2".
        const QString heading = PageNames::numberedTitle(title, PageNames::numberSuffix(name, stem));
        const QString pagePath = RelativePaths::joined(folderPath, QStringLiteral("README.md"));
        // No failure is retried from here on, since another attempt would make a second folder.
        if (std::optional<FileError> error =
                writeNewFile(pagePath, (QStringLiteral("# ") + heading + ending).toUtf8()))
            return *error; // the new, empty folder stays
        return QUrl::fromLocalFile(pagePath);
    }
    return Failure{QCoreApplication::translate("Workspace", "no free folder name")};
}

QFuture<PageCreator::Result<PageCreator::CreatedPage>>
PageCreator::createPage(const QString &stem, const QUrl &folder, Content content)
{
    return m_executor.run([stem, folder, content = std::move(content)] {
        return createPageNow(stem, folder, content);
    });
}

QFuture<PageCreator::Result<QUrl>> PageCreator::createFile(const QString &stem, const QUrl &folder,
                                                           const QByteArray &bytes)
{
    return m_executor.run([stem, folder, bytes]() -> Result<QUrl> {
        // Capturing by reference is enough here: createPageNow calls the function before it
        // returns, and the outer lambda owns its copy of the bytes.
        Result<CreatedPage> created = createPageNow(stem, folder, [&bytes](const QString &) { return bytes; });
        if (auto *page = std::get_if<CreatedPage>(&created))
            return page->url;
        if (auto *error = std::get_if<FileError>(&created))
            return *error;
        return std::get<Failure>(created);
    });
}

QFuture<PageCreator::Result<QUrl>> PageCreator::createSection(const QString &title, const QUrl &parent,
                                                              const QString &ending)
{
    return m_executor.run([title, parent, ending] { return createSectionNow(title, parent, ending); });
}

} // namespace Tarvel
