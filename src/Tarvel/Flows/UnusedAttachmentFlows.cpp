/*
 * Finds attachments that no page uses and moves chosen ones to the unused folder. The search reads
 * the pages, compares them with the attachment files on a pool thread and returns the list on the
 * main thread. The move is an ordinary page operation passed to run, with the planner supplying
 * the moves and the folders to clear.
 */
#include "FileOps/AttachmentPlanner.h"
#include "Tarvel/Flows/PageOperationFlows.h"
#include "Tarvel/Folder/OpenFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <memory>

namespace Tarvel {

void PageOperationFlows::findUnusedAttachments(std::function<void(QList<AttachmentPlanner::File>)> then)
{
    auto deliver = std::make_shared<std::function<void(QList<AttachmentPlanner::File>)>>(std::move(then));
    // A page in conflict does not stop the search: its version on disk counts.
    prepare([this, deliver](std::optional<QString>) {
        const QString root = rootPath();
        readPages(m_folder.tree(), [this, root, deliver](PageSnapshot pages) {
            QPointer<PageOperationFlows> self(this);
            // The worker gets its own root and pages and merely carries self along, without
            // looking at it.
            QThreadPool::globalInstance()->start([self, root, pages, deliver] {
                const QList<AttachmentPlanner::File> unused =
                    AttachmentPlanner::unusedFiles(AttachmentPlanner::attachmentFiles(root), AttachmentPlanner::uses(pages));
                // Posting to the application object brings the result back to the main thread,
                // where self can be checked. If the flows object is gone, the callback is not
                // called.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, deliver, unused] {
                        if (self)
                            (*deliver)(unused);
                    },
                    Qt::QueuedConnection);
            });
        });
    });
}

void PageOperationFlows::moveToUnused(const QList<AttachmentPlanner::File> &files, Done done)
{
    if (files.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    const QString root = rootPath();
    QStringList paths;
    for (const AttachmentPlanner::File &file : files)
        paths.append(file.path);
    // The planner works with paths relative to the root and asks through this function which names
    // are taken on disk.
    const AttachmentPlanner::Moves moves = AttachmentPlanner::movesToUnused(
        paths, [root](const QString &relative) { return QFileInfo::exists(QDir(root).filePath(relative)); });
    PageOperation plan;
    plan.name = QCoreApplication::translate("Tarvel::PageOperationFlow", "Move to Unused");
    plan.moves = moves.moves;
    // These folders are removed only if the moves leave them empty.
    plan.removeIfEmpty = moves.folders;
    run(plan, QStringLiteral("assets/") + AttachmentPlanner::unusedFolderName + u'/',
        PageOperationFlow::Kind::moveToUnused,
        QCoreApplication::translate("Tarvel::PageOperationFlow", "Moved %n files to Unused", nullptr, int(files.size())),
        std::move(done));
}

} // namespace Tarvel
