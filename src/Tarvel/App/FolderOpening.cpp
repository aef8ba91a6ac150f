#include "Tarvel/App/FolderOpening.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel::FolderOpening {

void openFolderInWindow(AppModel &model, WindowOpening &opener, const QUrl &folder,
                        std::function<void(const AppModel::OpenResult &)> done)
{
    QPointer<AppModel> guarded(&model);
    model.openFolder(folder, &opener, true, [guarded, &opener, done](const AppModel::OpenResult &result) {
        if (guarded && result.folder
            && (result.kind == AppModel::OpenResult::Kind::opened
                || result.kind == AppModel::OpenResult::Kind::alreadyOpen)) {
            if (const std::optional<WindowRoute> shown = guarded->latestRouteForFolder(*result.folder)) {
                opener.bringForward(*shown);
            } else {
                WindowRoute route;
                route.id = QUuid::createUuid();
                route.folder = *result.folder;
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
    if (::mkdir(encoded.constData(), 0777) != 0)
        return FileError::fromErrno(errno);
    const QByteArray readme = QFile::encodeName(path + QStringLiteral("/README.md"));
    const int fd = ::open(readme.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return FileError::fromErrno(errno);
    const QByteArray bytes = "# " + QFileInfo(path).fileName().toUtf8() + '\n';
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            return FileError::fromErrno(code);
        }
        written += step;
    }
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
    if (first.path().endsWith(u'/') || QFileInfo(first.toLocalFile()).isDir())
        return first;
    return std::nullopt;
}

} // namespace Tarvel::FolderOpening
