/*
 * Turns a path, a remembered folder, a drop or a new name into a documentation window. Opening
 * runs through openFolderInWindow, which hands the folder to the model and, once the result
 * arrives, picks between an existing window and a new one. A page to show travels separately:
 * showPageOnOpening leaves it in a single process-wide slot, and the next openFolderInWindow for
 * the same cleaned path takes it out, so the page must be set before the open starts. The slot has
 * no lock and belongs on the main thread with the model.
 */
#include "Tarvel/App/FolderOpening.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel::FolderOpening {

namespace {

bool holdsSectionPageOrOrder(const QDir &folder)
{
    // Without QDir::Hidden the listing would leave out ".pages", as its name starts with a dot.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QString lower = name.toLower();
        if (lower == QLatin1String("readme.md") || lower == QLatin1String("index.md") || name == QLatin1String(".pages"))
            return true;
    }
    return false;
}

bool isPageFile(const QFileInfo &info)
{
    const QString suffix = info.suffix().toLower();
    return info.isFile() && (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"));
}

// The command line's page, by the folder it was found in.
struct PendingPage
{
    QString folder;
    QString page;
};
// Holds one page at a time: setting another replaces it, and an open of a different folder leaves
// it waiting.
std::optional<PendingPage> &pendingPage()
{
    static std::optional<PendingPage> pending;
    return pending;
}

std::optional<QString> takePendingPage(const QUrl &folder)
{
    std::optional<PendingPage> &pending = pendingPage();
    if (!pending || QDir::cleanPath(folder.toLocalFile()) != pending->folder)
        return std::nullopt;
    const QString page = pending->page;
    pending.reset();
    return page;
}

} // namespace

// Climbs one level per round and tests the parent, never the starting folder itself. With home
// /home/u and a start in /home/u/docs/a/b, a README.md in a and an index.md in docs lift the
// result to /home/u/docs, where the climb ends because the next parent is home.
QString documentationFolderFor(const QString &folder)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QString current = QDir::cleanPath(folder);
    while (true) {
        const QString parent = QFileInfo(current).path();
        if (parent == current || current == home || parent == home || parent == QLatin1String("/"))
            return current;
        if (!holdsSectionPageOrOrder(QDir(parent)))
            return current;
        current = parent;
    }
}

std::optional<LaunchTarget> launchTarget(const QString &path, const QStringList &knownFolders)
{
    const QFileInfo info(QDir::cleanPath(path));
    if (info.isDir())
        return LaunchTarget{info.absoluteFilePath(), std::nullopt};
    if (!isPageFile(info))
        return std::nullopt;
    // A folder already known as documentation holds the page before any guess does;
    // the closest of them when they nest.
    const QString file = info.canonicalFilePath();
    QString folder;
    QString page;
    for (const QString &known : knownFolders) {
        const QString root = QFileInfo(known).canonicalFilePath();
        // The added slash keeps /x/docs from claiming /x/docs-old/a.md. A known folder that no
        // longer exists has an empty canonical path and is passed over.
        if (!root.isEmpty() && file.startsWith(root + u'/')) {
            folder = QDir::cleanPath(known);
            page = QDir(root).relativeFilePath(file);
            break;
        }
    }
    if (folder.isEmpty()) {
        folder = documentationFolderFor(info.absolutePath());
        page = QDir(folder).relativeFilePath(info.absoluteFilePath());
    }
    // A section page is shown by its section, the folder that holds it.
    const QString name = info.fileName().toLower();
    // "guide/README.md" becomes "guide", while a "README.md" directly in the documentation folder
    // has no slash and keeps its name.
    if ((name == QLatin1String("readme.md") || name == QLatin1String("index.md")) && page.contains(u'/'))
        page = page.left(page.lastIndexOf(u'/'));
    return LaunchTarget{folder, page};
}

QStringList knownFolders(const AppModel &model)
{
    // Within each group the deeper folders first, so nested ones are found before
    // the folders around them.
    const auto deepestFirst = [](QStringList folders) {
        // Depth is the number of slashes, so /a/b/c (3) comes before /a/b (2); the stable sort
        // keeps the given order among equals.
        std::stable_sort(folders.begin(), folders.end(),
                         [](const QString &a, const QString &b) { return a.count(u'/') > b.count(u'/'); });
        return folders;
    };
    QStringList open;
    for (const auto &[id, folder] : model.openFolders())
        open.append(QDir::cleanPath(folder->url().toLocalFile()));
    QStringList recent;
    for (const RecentFolder &entry : model.recent().entries)
        recent.append(entry.path);
    // Open folders come first as a group, so an open folder wins over a recent one nested deeper
    // inside it.
    return deepestFirst(open) + deepestFirst(recent);
}

void showPageOnOpening(const QUrl &folder, const QString &page)
{
    pendingPage() = PendingPage{QDir::cleanPath(folder.toLocalFile()), page};
}

void openFolderInWindow(AppModel &model, WindowOpening &opener, const QUrl &folder,
                        std::function<void(const AppModel::OpenResult &)> done)
{
    QPointer<AppModel> guarded(&model);
    // Taken before the open starts, since the callback may run at once. A failed or cancelled open
    // therefore uses the page up too, and it can't surface in a later one.
    const std::optional<QString> page = takePendingPage(folder);
    // The scan can outlast the model, hence the guarded pointer; the opener is held by plain
    // reference and must live until the callback has run.
    model.openFolder(folder, &opener, true, [guarded, &opener, done, page](const AppModel::OpenResult &result) {
        if (guarded && result.folder
            && (result.kind == AppModel::OpenResult::Kind::opened
                || result.kind == AppModel::OpenResult::Kind::alreadyOpen)) {
            const std::optional<WindowRoute> shown = guarded->latestRouteForFolder(*result.folder);
            if (shown && !page) {
                opener.bringForward(*shown);
            } else {
                WindowRoute route;
                route.id = QUuid::createUuid();
                route.folder = *result.folder;
                route.page = page;
                opener.openWindow(route);
            }
        }
        if (done)
            done(result);
    });
}

void openRecentFolder(AppModel &model, WindowOpening &opener, const DocumentationID &id)
{
    const RecentFolders::Resolution resolution = model.recent().resolve(id.rawValue);
    if (resolution.kind != RecentFolders::Resolution::Kind::available) {
        // A failure to write is of no consequence here.
        RecentFolders::save(model.location().filePath(AppStateLocation::recentFoldersFileName), model.recent());
        return;
    }
    openFolderInWindow(model, opener, resolution.url);
}

std::optional<FileError> createDocumentationFolder(const QUrl &folder)
{
    const QString path = QDir::cleanPath(folder.toLocalFile());
    const QByteArray encoded = QFile::encodeName(path);
    // mkdir itself does the checking: an existing path or a missing parent makes it fail, with no
    // gap between test and creation.
    if (::mkdir(encoded.constData(), 0777) != 0)
        return FileError::fromErrno(errno);
    const QByteArray readme = QFile::encodeName(path + QStringLiteral("/README.md"));
    // O_EXCL makes the open fail if a README.md has appeared in the meantime, so its content is
    // never replaced.
    const int fd = ::open(readme.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return FileError::fromErrno(errno);
    const QByteArray bytes = "# " + QFileInfo(path).fileName().toUtf8() + '\n';
    qsizetype written = 0;
    // A write may take only part of the bytes, so the loop resumes at the offset reached; an
    // interrupted call is repeated.
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0) {
            if (errno == EINTR)
                continue;
            // Saved first because close may overwrite errno.
            const int code = errno;
            ::close(fd);
            return FileError::fromErrno(code);
        }
        written += step;
    }
    // Some file systems report a failed write only on close, so its result counts as well.
    if (::close(fd) != 0)
        return FileError::fromErrno(errno);
    return std::nullopt;
}

void createAndOpenDocumentation(AppModel &model, WindowOpening &opener, const QUrl &folder)
{
    if (const std::optional<FileError> error = createDocumentationFolder(folder)) {
        model.reportOpenFailure(QFileInfo(QDir::cleanPath(folder.toLocalFile())).fileName(),
                                AppModel::openFailureMessage(*error));
        return;
    }
    openFolderInWindow(model, opener, folder);
}

std::optional<QUrl> droppedFolder(const QList<QUrl> &urls)
{
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return std::nullopt;
    const QUrl &first = urls.first();
    // A trailing slash is enough to count as a folder, without asking the file system.
    if (first.path().endsWith(u'/') || QFileInfo(first.toLocalFile()).isDir())
        return first;
    return std::nullopt;
}

} // namespace Tarvel::FolderOpening
