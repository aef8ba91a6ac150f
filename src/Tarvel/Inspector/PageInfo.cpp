/*
 * Gathers the place, dates and length of a page for display, and words sizes and link problems for
 * the user. load() settles everything that needs the tree on the calling thread, then hands a
 * half-filled copy to a pool thread, which reads the file system and adds the dates, the size and
 * the Markdown note. The tree is therefore not used after load() returns. The text helpers stand
 * apart from loading and keep no state.
 */
#include "Tarvel/Inspector/PageInfo.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/PageSummary.h"
#include "Platform/FileSystem.h"
#include "Platform/FutureJob.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"
#include "Tarvel/PageArea/PageLocation.h"
#include "Workspace/DocumentationTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QThreadPool>

namespace Tarvel {

namespace {

QString joinedLocation(const PageLocation &location, const DocumentationTree &tree)
{
    if (location.isHome)
        return tree.displayName();
    QStringList titles;
    for (const PageLocation::Crumb &crumb : location.breadcrumbs) {
        // Crumbs of other kinds are left out: the sections Guide and Setup with the page Install
        // give "Guide › Setup › Install".
        if (crumb.kind == PageLocation::Crumb::Kind::section)
            titles.append(crumb.title);
    }
    titles.append(location.title);
    return titles.join(QStringLiteral(" › "));
}

std::optional<QDateTime> validDate(const QDateTime &date)
{
    // Qt returns an invalid date where, for instance, the file system records no creation time;
    // callers get an empty optional instead.
    return date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

QFuture<std::optional<PageInfo>> PageInfo::load(const QString &page, const DocumentationTree &tree,
                                                QThreadPool *pool)
{
    const std::optional<PageLocation> location = PageLocation::build(page, tree);
    std::optional<TreeNode> node = location ? tree.node(page) : std::nullopt;
    // The home page is still accepted by its id when the lookup by id finds no node. A node is
    // only ever set together with a location, which is why `location` can be dereferenced further
    // down.
    if (location && !node && tree.home() && tree.home()->id == page)
        node = tree.home();
    if (!node)
        return QtFuture::makeReadyFuture(std::optional<PageInfo>());

    PageInfo info;
    info.locationPath = joinedLocation(*location, tree);
    const std::optional<QUrl> file = node->fileURL;
    if (file) {
        info.url = *file;
        const QString filePath = QDir::cleanPath(file->toLocalFile());
        const QString rootPrefix = QDir::cleanPath(tree.rootURL().toLocalFile()) + u'/';
        info.relativePath =
            filePath.startsWith(rootPrefix) ? filePath.mid(rootPrefix.size()) : QFileInfo(filePath).fileName();
    } else {
        QString folder = tree.rootURL().toLocalFile();
        if (!folder.endsWith(u'/'))
            folder += u'/';
        // The page id serves as a path below the root here, so the dates read later are those of
        // that folder, if it exists.
        info.url = QUrl::fromLocalFile(folder + page + u'/');
        info.relativePath = page;
    }
    // Counted before the job starts, because the job must not reach into the tree.
    const qint64 pageCount = node->pageCount();
    return runOnPool(pool ? *pool : *QThreadPool::globalInstance(), [info, file, pageCount]() mutable {
        const QFileInfo facts(info.url.toLocalFile());
        if (facts.exists()) {
            info.updated = validDate(facts.lastModified());
            info.created = validDate(facts.birthTime());
        }
        if (file) {
            const RegularFileRead read =
                FileSystem::readRegularFile(file->toLocalFile(), CoordinatedPageWriter::maximumPageSize);
            if (read.isOk()) {
                info.size = Words{PageSummary(QString::fromUtf8(read.bytes)).wordCount};
                info.markdownNote = MarkdownNote(MarkdownDocument(read.bytes, true));
                return std::optional(info);
            }
        }
        // Reached without a file and also after a failed read, so the default of zero words is
        // never reported for a page that could not be read.
        info.size = Pages{pageCount};
        info.markdownNote.reset();
        return std::optional(info);
    });
}

QString PageInfo::sizeText(const Size &size)
{
    if (const auto *words = std::get_if<Words>(&size))
        return tr("%n words", nullptr, int(words->count));
    return tr("%n pages", "Page Info ▸ Size of a long page", int(std::get<Pages>(size).count));
}

QString PageInfo::problemText(const ResolvedLink::Problem &problem)
{
    using Tag = ResolvedLink::Problem::Tag;
    switch (problem.tag) {
    case Tag::caseMismatch:
        return tr("Letter case differs from %1").arg(problem.text);
    case Tag::missingAnchor:
        return tr("No heading “#%1” on that page").arg(problem.text);
    case Tag::missingFile:
        return tr("The page or file can’t be found");
    case Tag::outsideDocumentation:
        return tr("Points outside this documentation");
    }
    return {};
}

QString PageInfo::fileSizeText(qint64 bytes)
{
    if (bytes <= 0)
        return tr("Zero KB");
    // SI units count in thousands, so 1500 bytes show as 1.5 kB, with the user's decimal
    // separator.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace Tarvel
