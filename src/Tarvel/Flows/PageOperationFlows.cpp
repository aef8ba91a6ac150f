/*
 * Carries out the window's page operations as chains of asynchronous steps. An operation first
 * flushes the open documents and stops on a conflict, then reads the page files, asks a planner
 * for the file changes and hands the plan to run(). After the files have changed, the tree is
 * refreshed, open documents and navigation follow the moves, and rewritten pages are reloaded.
 * Undo and redo use the same path and register each other. Since a window can close between two
 * steps, the callbacks are tied to this object or test a guarded pointer to it, and the tree is
 * looked up again after each wait.
 */
#include "Tarvel/Flows/PageOperationFlows.h"

#include "FileOps/AttachmentPlanner.h"
#include "Platform/FileSystem.h"
#include "Platform/RelativePaths.h"
#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Flows/PageOperationPrompter.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/PageArea/PageLocation.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Workspace/AttachmentPaths.h"
#include "Workspace/LinkRewritePlanner.h"
#include "Workspace/PageCreator.h"
#include "Workspace/PageNames.h"
#include "Workspace/TreeScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>

namespace Tarvel {

namespace {

using Kind = PageOperationFlow::Kind;

// The position of a button in the alert's list is the number that comes back in
// PageOperationAnswer::button, so reordering the buttons of an alert means changing the tests of
// its answer too.
PageOperationAlert::Button button(const QString &title, bool destructive = false, bool returnKey = false,
                                  bool escapeKey = false)
{
    return {title, destructive, returnKey, escapeKey};
}

// Old path -> new path after the moves, as the link rewrites read them.
QString movedPath(const QString &path, const QList<PageOperation::Move> &moves)
{
    QList<LinkRewritePlanner::Move> pairs;
    pairs.reserve(moves.size());
    for (const PageOperation::Move &move : moves)
        pairs.append({move.from, move.to});
    return LinkRewritePlanner::movedPath(path, pairs);
}

// Fills in just the id and the title, the two fields that move() and duplicate() read; the others
// hold neutral values.
MoveDestination destinationFor(const QString &folder, const DocumentationTree &tree)
{
    return {folder, PageOperationFlow::folderTitle(folder, tree), 0, false, std::nullopt};
}

} // namespace

// The folder, the navigation and the prompter are used without a test, so they must outlive this
// object. The presentation is tested before each use.
PageOperationFlows::PageOperationFlows(OpenFolder &folder, WindowNavigation &navigation,
                                       WindowPresentation &presentation, PageOperationPrompter &prompter,
                                       Services services, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_navigation(navigation)
    , m_presentation(&presentation)
    , m_prompter(prompter)
    , m_services(std::move(services))
{
}

PageOperationFlows::~PageOperationFlows() = default;

QString PageOperationFlows::rootPath() const
{
    return m_folder.url().toLocalFile();
}

void PageOperationFlows::beep()
{
    m_prompter.beep();
}

// Shows a message with a single OK button, which both Return and Escape press. The continuation
// may be empty; it runs after the answer and is dropped if the flows are gone by then.
void PageOperationFlows::showMessage(const QString &title, const QString &text, std::function<void()> then)
{
    PageOperationAlert alert{title, text, {button(QCoreApplication::translate("Tarvel::PageOperationFlow", "OK"), false, true, true)}, {}};
    QPointer<PageOperationFlows> self(this);
    m_prompter.present(alert, [self, then = std::move(then)](PageOperationAnswer) {
        if (self && then)
            then();
    });
}

// Returns true when the request was dealt with here, which includes answering it with a beep, and
// false when the caller has to handle it. The operations started here go on after the return, so
// true does not mean that they succeeded.
bool PageOperationFlows::perform(const WindowPresentation::PageRequest &request)
{
    using RequestKind = WindowPresentation::PageRequest::Kind;
    const DocumentationTree &tree = m_folder.tree();
    // Empty when the id does not lead to a page in the current tree; the cases below then beep.
    const std::optional<PageOperationSubject> subject = PageOperationFlow::subject(request.page, tree);
    switch (request.kind) {
    case RequestKind::duplicate:
        if (subject)
            duplicate(*subject, std::nullopt, std::nullopt);
        else
            beep();
        return true;
    case RequestKind::trash:
        if (subject && !subject->isHome)
            moveToTrash(*subject);
        else
            beep();
        return true;
    case RequestKind::newChild: {
        const std::optional<TreeNode> node = tree.node(request.page);
        // A section has its folder already, so the new page can start in it. An ordinary page is
        // turned into a section first, and the new page goes under the id the conversion reports,
        // not the one in the request.
        if (node && node->kind == TreeNode::Kind::section) {
            startNewPage(node->id);
        } else if (subject && PageOperationFlow::canHaveChildPages(request.page, tree)) {
            QPointer<PageOperationFlows> self(this);
            addChildPage(*subject, [self](std::optional<QString> section) {
                if (self && section)
                    self->startNewPage(*section);
            });
        } else {
            beep();
        }
        return true;
    }
    case RequestKind::newChildSection:
        newChildSection(request.page);
        return true;
    case RequestKind::moveUp:
    case RequestKind::moveDown:
        if (subject)
            moveUpOrDown(*subject, request.kind == RequestKind::moveUp ? -1 : 1);
        else
            beep();
        return true;
    case RequestKind::homePage:
        // One command for both directions: the tree decides whether the Home page is removed or
        // added.
        if (tree.home())
            removeHomePage();
        else
            addHomePage();
        return true;
    // These kinds are left to the caller.
    case RequestKind::rename:
    case RequestKind::move:
    case RequestKind::sectionPage:
    case RequestKind::unusedAttachments:
        return false;
    }
    return false;
}

// Preparing, reading and running

void PageOperationFlows::prepare(std::function<void(std::optional<QString>)> then)
{
    // Plans are made from the files on disk, so what has been typed has to get there first. The
    // conflict test follows the flush because the flush itself can bring a conflict to light.
    whenFinished(this, m_folder.documents().flushAll(), [this, then = std::move(then)] {
        const DocumentationTree &tree = m_folder.tree();
        for (const auto &[id, document] : m_folder.documents().documents()) {
            if (!document || document->state().kind != PageDocumentState::Kind::conflict)
                continue;
            // The first document in conflict is enough to stop the operation. It is named by its
            // title, or by its bare id when the tree has no place for it.
            const std::optional<PageLocation> location = PageLocation::build(document->pageID(), tree);
            then(location ? location->title : document->pageID());
            return;
        }
        then(std::nullopt);
    });
}

// Calls go when no page is in conflict. Otherwise it shows the conflict under the given title and
// calls stopped once the message has been answered, so an operation passes its failure path as
// stopped to let its own caller hear of the end.
void PageOperationFlows::prepared(const QString &title, std::function<void()> go, std::function<void()> stopped)
{
    prepare([this, title, go = std::move(go), stopped = std::move(stopped)](std::optional<QString> conflict) {
        if (!conflict) {
            go();
            return;
        }
        showMessage(title, PageOperationFlow::conflictText(*conflict), stopped);
    });
}

// Reads the files of all pages in the tree on a worker thread and delivers them on the
// application's thread. A file that cannot be read is left out of the snapshot, so the planners
// work without it.
void PageOperationFlows::readPages(const DocumentationTree &tree, std::function<void(PageSnapshot)> then)
{
    // Paths and root are copied before the work starts, so the worker does not touch the tree,
    // which may be replaced meanwhile.
    const QStringList paths = tree.fileTable().keys();
    const QString root = tree.rootURL().toLocalFile();
    QPointer<PageOperationFlows> self(this);
    // Held by a shared pointer, so passing the continuation from one thread to the other copies a
    // pointer and not what it has captured.
    auto deliver = std::make_shared<std::function<void(PageSnapshot)>>(std::move(then));
    QThreadPool::globalInstance()->start([self, paths, root, deliver] {
        PageSnapshot pages;
        for (const QString &path : paths) {
            const FileResult<QByteArray> bytes = FileSystem::readAll(RelativePaths::joined(root, path));
            if (const QByteArray *read = std::get_if<QByteArray>(&bytes))
                pages.insert(path, *read);
        }
        // The call is posted to the application object because this object may be gone by then.
        // The guarded pointer is merely carried by the worker and is tested back on the
        // application's thread, where the flows live.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, deliver, pages] {
                if (self)
                    (*deliver)(pages);
            },
            Qt::QueuedConnection);
    });
}

// One count of the folder's running operations, from the run's start until released.
class PageOperationFlows::Busy
{
public:
    // Counts up at once, so the folder counts as busy before the first file is touched. Copying is
    // disabled because each copy would count down once more.
    explicit Busy(OpenFolder &folder)
        : m_folder(&folder)
    {
        ++folder.operations;
    }
    ~Busy() { release(); }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

    // May be called more than once: clearing the pointer makes later calls and the destructor do
    // nothing. From 0 the count goes to 1 on construction and back to 0 on the first release, and
    // it stays there. A folder that no longer exists is skipped.
    void release()
    {
        if (m_folder)
            --m_folder->operations;
        m_folder.clear();
    }

private:
    QPointer<OpenFolder> m_folder;
};

// Starts a plan and hands its outcome, together with the busy count, to the continuation. The
// continuation should release the count once the result has been applied; if it does not, the
// count ends when the last holder is destroyed. The flagged form is the one undoStep() uses for
// inverse plans.
void PageOperationFlows::startRun(const PageOperation &plan, bool flagged,
                                  std::function<void(PageOperationRunner::Outcome, BusyHold)> then)
{
    // The callback below captures the runner to keep it alive until its future has finished.
    auto runner = std::make_shared<PageOperationRunner>(m_services.moveToTrash);
    auto busy = std::make_shared<Busy>(m_folder);
    const QFuture<PageOperationRunner::Outcome> running =
        flagged ? runner->runFlagged(plan, rootPath()) : runner->run(plan, rootPath());
    whenFinished(this, running,
                 [runner, busy, then = std::move(then)](std::optional<PageOperationRunner::Outcome> outcome) {
                     // A future that ended without a result is treated as a failed move with an
                     // empty reason, which run() answers with a beep.
                     if (!outcome)
                         outcome = PageOperationRunner::MoveFailed{{}, {}};
                     then(*outcome, busy);
                 });
}

// Makes the handler an undo step of its own when no group is open, by opening and closing one
// around it. Inside a group that is already open, it joins that group and leaves the closing to
// whoever opened it.
void PageOperationFlows::registerStep(std::function<void()> handler, const QString &name)
{
    const bool opensGroup = m_undo.groupingLevel() == 0;
    if (opensGroup)
        m_undo.beginGroup();
    m_undo.registerUndo(std::move(handler));
    m_undo.setActionName(name);
    if (opensGroup)
        m_undo.endGroup();
}

// The shared last part of the operations: runs the plan, applies its result to the window,
// registers the undo step, shows the footer and reports to done. A failed move ends in
// done(false). Once there is a result, done(true) follows, even if single files failed, because
// the rest of the plan has taken effect and can be undone.
void PageOperationFlows::run(const PageOperation &plan, const QString &name, Kind kind, const QString &footer,
                             Done done)
{
    // The undo steps keep this function for as long as they exist, so it holds a guarded pointer
    // and does nothing once the presentation is gone.
    QPointer<WindowPresentation> presentation = m_presentation;
    Footer setFooter = [presentation](std::optional<PageOperations::Footer> value) {
        if (presentation)
            presentation->setFooter(value);
    };
    startRun(plan, false, [=, this](PageOperationRunner::Outcome outcome, BusyHold busy) {
        if (const auto *failed = std::get_if<PageOperationRunner::MoveFailed>(&outcome)) {
            // Released before the message appears, so the folder does not count as busy while the
            // user reads it.
            busy->release();
            if (failed->reason.isEmpty()) {
                beep();
            } else {
                showMessage(PageOperationFlow::failureTitle(name, kind),
                            QCoreApplication::translate("Tarvel::PageOperationFlow",
                                                        "Its file couldn't be changed because %1. Nothing was changed.")
                                .arg(failed->reason));
            }
            if (done)
                done(false);
            return;
        }
        const PageOperationRunner::Result result = std::get<PageOperationRunner::Result>(outcome);
        applyResult(plan.moves, result.written, [=, this] {
            // The inverse sits in a shared object so that undoStep() can read it when it is
            // called. Here it is known from the start; after a redo it is filled in later.
            auto pending = std::make_shared<PendingInverse>(PendingInverse{result.inverse});
            registerStep([this, plan, setFooter, pending] { undoStep(plan, setFooter, pending); }, plan.name);
            // The fresh id tells two footers with the same text apart.
            setFooter(PageOperations::Footer{QUuid::createUuid(), footer});
            busy->release();
            // Some files could not be changed although the operation as a whole went through. The
            // alert names them and offers to undo everything (button 1) or to show the first page
            // concerned (button 2).
            if (!result.failures.isEmpty()) {
                const auto [message, informative] =
                    PageOperationFlow::partialFailureTexts(name, kind, result.failures, m_folder.tree());
                const QString firstPath = result.failures.first().path;
                PageOperationAlert alert{
                    message,
                    informative,
                    {button(QCoreApplication::translate("Tarvel::PageOperationFlow", "OK"), false, true),
                     button(PageOperationFlow::undoTitle(kind)),
                     button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Show “%1”")
                                .arg(PageOperationFlow::titleForFile(firstPath, m_folder.tree())))},
                    {}};
                QPointer<PageOperationFlows> self(this);
                m_prompter.present(alert, [self, firstPath](PageOperationAnswer answer) {
                    if (!self)
                        return;
                    if (answer.button == 1) {
                        self->m_undo.undo();
                    } else if (answer.button == 2) {
                        // The table is fetched when the answer arrives, since the page may have
                        // moved or gone while the alert was open.
                        const DocumentationTree::FileTable table = self->m_folder.tree().fileTable();
                        if (table.contains(firstPath))
                            self->m_navigation.navigate(table.value(firstPath));
                    }
                });
            }
            if (done)
                done(true);
        });
    });
}

// Reverses an operation. The redo step is registered at once, while the undo handler is still
// being called, and not after the asynchronous run. Documents are flushed before the inverse plan
// starts, so that text typed since the operation is on disk. A run that fails ends in a beep, and
// one that works also takes the footer away.
void PageOperationFlows::undoStep(const PageOperation &forward, Footer footer, std::shared_ptr<PendingInverse> pending)
{
    registerStep([this, forward, footer] { redoStep(forward, footer); }, forward.name);
    // Empty while a redo is still running, or after one that failed: there is then nothing that
    // could be reversed.
    if (!pending->operation) {
        beep();
        return;
    }
    // Copied because the flush below is asynchronous and the plan has to stay valid until it is
    // run.
    const PageOperation inverse = *pending->operation;
    whenFinished(this, m_folder.documents().flushAll(), [this, inverse, footer] {
        startRun(inverse, true, [this, inverse, footer](PageOperationRunner::Outcome outcome, BusyHold busy) {
            if (!std::holds_alternative<PageOperationRunner::Result>(outcome)) {
                busy->release();
                beep();
                return;
            }
            const QStringList written = std::get<PageOperationRunner::Result>(outcome).written;
            applyResult(inverse.moves, written, [footer, busy] {
                footer(std::nullopt);
                busy->release();
            });
        });
    });
}

// Runs the original plan again. Its undo step is registered at once with an empty holder, which
// the run fills when it succeeds. The earlier inverse is not used again, because the new run
// produces its own. Unlike run(), this sets no footer and answers a failure with just a beep.
void PageOperationFlows::redoStep(const PageOperation &forward, Footer footer)
{
    auto pending = std::make_shared<PendingInverse>();
    registerStep([this, forward, footer, pending] { undoStep(forward, footer, pending); }, forward.name);
    whenFinished(this, m_folder.documents().flushAll(), [this, forward, pending] {
        startRun(forward, false, [this, forward, pending](PageOperationRunner::Outcome outcome, BusyHold busy) {
            if (!std::holds_alternative<PageOperationRunner::Result>(outcome)) {
                busy->release();
                beep();
                return;
            }
            const PageOperationRunner::Result result = std::get<PageOperationRunner::Result>(outcome);
            pending->operation = result.inverse;
            applyResult(forward.moves, result.written, [busy] { busy->release(); });
        });
    });
}

// Brings the window in line with files that have changed on disk. The order counts: refresh the
// tree, update the moved documents, re-key the store, rename in the navigation, hand over the new
// tree, drop documents whose page is gone and reload rewritten pages. The continuation runs after
// the last reload.
void PageOperationFlows::applyResult(const QList<PageOperation::Move> &moves, const QStringList &written,
                                     std::function<void()> then)
{
    // Taken before the refresh, which replaces the tree: the old ids are needed to find the
    // documents of moved files.
    const DocumentationTree::FileTable oldTable = m_folder.tree().fileTable();
    whenFinished(this, m_folder.refreshTree(), [this, moves, written, oldTable, then = std::move(then)] {
        const DocumentationTree::FileTable newTable = m_folder.tree().fileTable();
        PageDocumentStore &store = m_folder.documents();
        QHash<QString, QString> renamed;
        // Matches old and new ids through the file paths. If "a.md" has moved to "b/a.md", the old
        // table gives the old id for the first path and the new table the new id for the second.
        // Files that stayed where they were, or whose new path is not in the refreshed tree, are
        // left out.
        for (auto it = oldTable.cbegin(); it != oldTable.cend(); ++it) {
            const QString newPath = movedPath(it.key(), moves);
            if (newPath == it.key() || !newTable.contains(newPath))
                continue;
            const QString newID = newTable.value(newPath);
            renamed.insert(it.value(), newID);
            // The store's re-keying leaves the document's own id and URL alone, so both are set
            // here, while the document can still be found under its old id.
            if (const std::shared_ptr<PageDocument> document = store.document(it.value())) {
                document->setFileURL(QUrl::fromLocalFile(RelativePaths::joined(rootPath(), newPath)));
                document->setPageID(newID);
            }
        }
        // In one batch, so that pages which exchange ids do not overwrite each other.
        store.applyMoves(renamed);
        for (auto it = renamed.cbegin(); it != renamed.cend(); ++it)
            m_navigation.pageRenamed(it.key(), it.value());
        // The window leaves the tree to the flow while it runs (a moved page must not look
        // gone): with the moves followed, what is still missing is gone.
        m_navigation.applyTree(m_folder.tree());
        QSet<QString> ids;
        for (const QString &id : newTable)
            ids.insert(id);
        QStringList gone;
        for (const auto &[id, document] : store.documents()) {
            // A page that is still waiting for its name has no file and so is missing from the
            // tree for good reason; it is kept.
            if (document && !document->awaitingName() && !ids.contains(id))
                gone.append(id);
        }
        // Removal waits until the loop above has ended, since erasing from the store's map during
        // the loop would invalidate its iterator.
        for (const QString &id : std::as_const(gone))
            store.removeDocument(id);
        // An undo writes before it moves: a file it wrote may have moved since.
        QStringList reloaded;
        for (const QString &path : written)
            reloaded.append(newTable.contains(path) ? path : movedPath(path, moves));
        reloadWritten(reloaded, then);
    });
}

// Reloads the open documents among the written files one after the other and then calls the
// continuation. Files without an open document are passed over within the loop; after each reload
// the function calls itself with the rest. With a, b and c written and only b open, it skips a,
// reloads b, skips c on the second call and finishes.
void PageOperationFlows::reloadWritten(QStringList written, std::function<void()> then)
{
    while (!written.isEmpty()) {
        const QString path = written.takeFirst();
        // Looked up again for each file, since the tree may have changed during the previous
        // reload.
        const DocumentationTree::FileTable table = m_folder.tree().fileTable();
        if (!table.contains(path))
            continue;
        if (const std::shared_ptr<PageDocument> document = m_folder.documents().document(table.value(path))) {
            whenFinished(this, document->reloadFromDisk(),
                         [this, written, then]() mutable { reloadWritten(written, then); });
            return;
        }
    }
    then();
}

// Name collisions

void PageOperationFlows::askCollision(const QString &existingName, const QString &keepBothName,
                                      const QString &destinationTitle, const QString &destinationFolder,
                                      std::function<void(std::optional<PagePlanner::CollisionChoice>)> then)
{
    const QString existingPath = RelativePaths::joined(destinationFolder, existingName);
    const DocumentationTree::FileTable table = m_folder.tree().fileTable();
    // A file that the tree does not list has no page id. Its path then stands in for one, finds no
    // node, and the alerts show the file name in place of a title.
    const QString existingID = table.value(existingPath, existingPath);
    const std::optional<TreeNode> node = m_folder.tree().node(existingID);
    const QString existingTitle = node ? node->title : existingName;

    PageOperationAlert first{
        QCoreApplication::translate("Tarvel::PageOperationFlow", "%1 already has a page named “%2”")
            .arg(destinationTitle, existingTitle),
        QCoreApplication::translate("Tarvel::PageOperationFlow",
                                    "Keep both pages — the moved one is saved as %1 — or stop the move.")
            .arg(keepBothName),
        {button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Keep Both"), false, true),
         button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Replace…")),
         button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Stop"), false, false, true)},
        {}};
    QPointer<PageOperationFlows> self(this);
    // Button 0 keeps both pages and button 1 goes on to the second question; anything else stops
    // the move, which the continuation receives as an empty choice.
    m_prompter.present(first, [=](PageOperationAnswer answer) {
        if (!self)
            return;
        if (answer.button == 0) {
            then(PagePlanner::CollisionChoice::keepBoth);
            return;
        }
        if (answer.button != 1) {
            then(std::nullopt);
            return;
        }
        // Replacing takes a second confirmation. Cancel answers to both Return and Escape, so
        // pressing either key leaves the existing page alone.
        PageOperationAlert second{
            QCoreApplication::translate("Tarvel::PageOperationFlow", "Replace “%1” in %2?")
                .arg(existingTitle, destinationTitle),
            QCoreApplication::translate("Tarvel::PageOperationFlow", "The existing page is moved to the Trash."),
            {button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Cancel"), false, true, true),
             button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Replace"), true)},
            {}};
        self->m_prompter.present(second, [=](PageOperationAnswer confirm) {
            if (!self)
                return;
            if (confirm.button != 1) {
                then(std::nullopt);
                return;
            }
            // The existing page goes to the Trash here, before the move is planned again, and not
            // as part of the plan.
            const FileResult<QString> trashed = self->m_services.moveToTrash(RelativePaths::joined(self->rootPath(), existingPath));
            if (const FileError *error = std::get_if<FileError>(&trashed)) {
                self->showMessage(
                    QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” couldn't be moved to the Trash")
                        .arg(existingTitle),
                    QCoreApplication::translate("Tarvel::PageOperationFlow", "%1 Nothing was changed.")
                        .arg(PageOperationRunner::failureReason(*error)));
                then(std::nullopt);
                return;
            }
            // The document of the replaced page is dropped before the refresh. The continuation
            // waits for the refreshed tree because the next plan is read from the tree's file
            // table, which would otherwise still list the replaced page.
            self->m_folder.documents().removeDocument(existingID);
            whenFinished(self.data(), self->m_folder.refreshTree(),
                         [then] { then(PagePlanner::CollisionChoice::replace); });
        });
    });
}

// Rename

void PageOperationFlows::rename(const PageOperationSubject &subject, const QString &title, bool renameFile,
                                bool updateLinks, Done done)
{
    // done may be empty, and an empty std::function must not be called.
    auto fail = [done] {
        if (done)
            done(false);
    };
    prepared(
        QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” wasn't renamed").arg(subject.title),
        [=, this] {
            readPages(m_folder.tree(), [=, this](PageSnapshot pages) {
                const QString root = rootPath();
                // What the planner needs to know about attachments: the names already in assets, a
                // test whether a path exists under the root, and a source of random suffixes.
                const PagePlanner::Attachments attachments{
                    PageOperationFlow::namesInFolder(RelativePaths::joined(root, QStringLiteral("assets"))),
                    [root](const QString &relative) { return PageOperationFlow::fileExists(relative, root); },
                    &AttachmentPaths::randomSuffix};
                const PagePlanner::Planned planned =
                    PagePlanner::rename(subject.page, title, renameFile, updateLinks, pages,
                                        PageOperationFlow::namesInFolder(RelativePaths::joined(root, subject.parent)),
                                        attachments);
                const QList<PageOperation::Move> &moves = planned.operation.moves;
                QString success;
                if (!moves.isEmpty()) {
                    // A section is renamed by its folder; its section page keeps its name.
                    const QString item = subject.page.folder && moves.first().from == *subject.page.folder
                                             ? moves.first().to
                                             : planned.summary.newFile;
                    success = QCoreApplication::translate("Tarvel::PageOperationFlow", "Renamed to %1")
                                  .arg(RelativePaths::lastComponent(item));
                } else if (!planned.operation.writes.isEmpty()) {
                    success = QCoreApplication::translate("Tarvel::PageOperationFlow", "Renamed to “%1”").arg(title);
                } else {
                    // A plan with neither moves nor writes has nothing to run: no undo step is
                    // registered, and done receives false.
                    fail();
                    return;
                }
                run(planned.operation, subject.title, Kind::rename,
                    PageOperationFlow::footerText(success, planned.summary.linksInOtherPages), done);
            });
        },
        fail);
}

// Move

void PageOperationFlows::readForPlan(const QString &folder,
                                     std::function<void(const PageSnapshot &, const QSet<QString> &)> plan)
{
    // Lists the names taken in the folder on disk, not in the tree, so files that are not pages
    // count as well. The root folder has an empty path.
    const QSet<QString> names = PageOperationFlow::namesInFolder(RelativePaths::joined(rootPath(), folder));
    readPages(m_folder.tree(), [names, plan = std::move(plan)](PageSnapshot pages) { plan(pages, names); });
}

// Asks what to do about a name that is taken and calls replan with the answer. When both pages are
// kept, nothing has changed on disk and the pages and names already read can be used again.
// Stopping ends in done(false).
void PageOperationFlows::settleCollision(const PagePlanner::Collision &collision, const QString &destinationTitle,
                                         const QString &folder, const PageSnapshot &pages,
                                         const QSet<QString> &names, Done done, Replan replan)
{
    askCollision(collision.name, collision.keepBoth, destinationTitle, folder,
                 [=, this](std::optional<PagePlanner::CollisionChoice> answer) {
                     if (!answer) {
                         if (done)
                             done(false);
                     } else if (*answer == PagePlanner::CollisionChoice::keepBoth) {
                         replan(pages, names, *answer);
                     } else {
                         // Replace trashed the existing page: the folder is read again.
                         readForPlan(folder, [replan, choice = *answer](const PageSnapshot &again,
                                                                        const QSet<QString> &fresh) {
                             replan(again, fresh, choice);
                         });
                     }
                 });
}

// Flushes, reads the pages and the destination's names, and plans the move with no answer to a
// name collision yet.
void PageOperationFlows::move(const PageOperationSubject &subject, const MoveDestination &destination,
                              std::optional<qsizetype> index, Done done)
{
    prepared(QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” wasn't moved").arg(subject.title),
             [=, this] {
                 readForPlan(destination.id, [=, this](const PageSnapshot &pages, const QSet<QString> &names) {
                     planMove(subject, destination, index, pages, names, std::nullopt, done);
                 });
             },
             [done] {
                 if (done)
                     done(false);
             });
}

// Runs once without a choice and, if a name is taken, a second time with the user's answer. The
// tree is fetched anew on each call, because replacing a page refreshes it between the two.
void PageOperationFlows::planMove(const PageOperationSubject &subject, const MoveDestination &destination,
                                  std::optional<qsizetype> index, const PageSnapshot &pages,
                                  const QSet<QString> &names, std::optional<PagePlanner::CollisionChoice> choice,
                                  Done done)
{
    const DocumentationTree &tree = m_folder.tree();
    const PagePlanner::Outcome outcome =
        PagePlanner::move(subject.page, destination.id, subject.title, pages, names, choice, index,
                          PageOperationFlow::folderOrder(subject.parent, tree),
                          PageOperationFlow::folderOrder(destination.id, tree));
    if (const auto *collision = std::get_if<PagePlanner::Collision>(&outcome)) {
        // A collision in spite of an answer ends the move, so the question cannot come up in an
        // endless loop.
        if (choice) {
            if (done)
                done(false);
            return;
        }
        settleCollision(*collision, destination.title, destination.id, pages, names, done,
                        [=, this](const PageSnapshot &read, const QSet<QString> &taken,
                                  PagePlanner::CollisionChoice answer) {
                            planMove(subject, destination, index, read, taken, answer, done);
                        });
        return;
    }
    // Neither a collision nor a plan: the planner has no move to offer for this destination.
    const auto *planned = std::get_if<PagePlanner::Planned>(&outcome);
    if (!planned) {
        beep();
        if (done)
            done(false);
        return;
    }
    run(planned->operation, subject.title, Kind::move,
        PageOperationFlow::footerText(
            QCoreApplication::translate("Tarvel::PageOperationFlow", "Moved to %1").arg(destination.title),
            planned->summary.linksInOtherPages),
        done);
}

// Move to the Trash

void PageOperationFlows::moveToTrash(const PageOperationSubject &subject, Done done)
{
    auto fail = [done] {
        if (done)
            done(false);
    };
    prepared(
        QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” wasn't moved to the Trash").arg(subject.title),
        [=, this] {
            // The plan covers the page and the attachments that go with it. What belongs to it is
            // worked out before the alert, because the alert states the number of files and links
            // concerned.
            readPages(m_folder.tree(), [=, this](PageSnapshot pages) {
                const QString root = rootPath();
                const AttachmentPlanner::Uses uses = AttachmentPlanner::uses(pages);
                QSet<QString> removed;
                // Collects the page's own file and, for a section, all pages below its folder. The
                // slash keeps neighbours out: "guide-old/x.md" does not belong to "guide".
                for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
                    if (it.key() == subject.page.file
                        || (subject.page.folder && it.key().startsWith(*subject.page.folder + QLatin1Char('/'))))
                        removed.insert(it.key());
                }
                const AttachmentPlanner::Owned owned = AttachmentPlanner::owned(
                    removed, uses, [root](const QString &path) { return PageOperationFlow::fileExists(path, root); });
                // Just for the alert's text. Single files count directly; a folder that goes as a
                // whole counts with the attachment files found in it, compared without letter
                // case. The break counts a file once even if two of the folders contain it.
                qint64 count = owned.files.size();
                if (!owned.folders.isEmpty()) {
                    for (const AttachmentPlanner::File &file : AttachmentPlanner::attachmentFiles(root)) {
                        const QString lower = file.path.toLower();
                        for (const QString &folder : owned.folders) {
                            if (lower.startsWith(folder.toLower() + QLatin1Char('/'))) {
                                ++count;
                                break;
                            }
                        }
                    }
                }
                // The folders that lose a file, each listed once, so that the run can remove those
                // left empty: "assets/a.png" gives "assets", and a file at the root gives an empty
                // path.
                QStringList emptied;
                for (const QString &file : owned.files) {
                    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
                    const QString parent = slash < 0 ? QString() : file.left(slash);
                    if (!emptied.contains(parent))
                        emptied.append(parent);
                }
                // Sorted by UTF-8 bytes, so the plan does not depend on the order in which the
                // files were listed.
                std::sort(emptied.begin(), emptied.end(),
                          [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });

                // Pages below the removed one go to the Trash with it, so their links are not
                // counted. Without a link index the number stays 0.
                qint64 links = 0;
                if (m_folder.linkIndex()) {
                    for (const QString &id : m_folder.linkIndex()->linkingPages(subject.id)) {
                        if (!id.startsWith(subject.id + QLatin1Char('/')))
                            ++links;
                    }
                }
                PageOperationAlert alert{
                    QCoreApplication::translate("Tarvel::PageOperationFlow", "Move “%1” to the Trash?").arg(subject.title),
                    PageOperationFlow::trashInformativeText(links, count),
                    {button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Move to Trash"), true),
                     button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Cancel"), false, true, true)},
                    {}};
                QPointer<PageOperationFlows> self(this);
                m_prompter.present(alert, [=](PageOperationAnswer answer) {
                    if (!self)
                        return;
                    if (answer.button != 0) {
                        fail();
                        return;
                    }
                    // Found in the tree as it is before the run, since afterwards the page has no
                    // place from which a neighbour could be worked out.
                    const std::optional<QString> after = PageOperationFlow::pageAfterRemoval(subject.id, self->m_folder.tree());
                    const std::optional<QString> &shown = self->m_navigation.selection();
                    // True when the page on show is the removed one or lies below it. Other
                    // selections stay as they are.
                    const bool leavesSelection =
                        shown && (*shown == subject.id || shown->startsWith(subject.id + QLatin1Char('/')));
                    PageOperation plan;
                    plan.name = QCoreApplication::translate("Tarvel::PageOperationFlow", "Move “%1” to the Trash").arg(subject.title);
                    // A section goes as its whole folder, an ordinary page as its single file.
                    plan.trash.append(subject.page.folder.value_or(subject.page.file));
                    plan.trash.append(owned.folders);
                    plan.trash.append(owned.files);
                    plan.removeIfEmpty = emptied;
                    // The page leaves its folder's order too; a folder without one gets none.
                    const PagePlanner::FolderOrder order =
                        PageOperationFlow::folderOrder(subject.parent, self->m_folder.tree());
                    if (order.pages) {
                        if (const std::optional<PageOperation::Write> write =
                                PagePlanner::orderWrite(order, subject.name, std::nullopt, std::nullopt))
                            plan.writes.append(*write);
                    }
                    self->run(plan, subject.title, Kind::trash,
                              QCoreApplication::translate("Tarvel::PageOperationFlow", "Moved “%1” to the Trash").arg(subject.title),
                              [=](bool succeeded) {
                                  // The selection was inside what went to the Trash: the page after it.
                                  if (self && succeeded && leavesSelection) {
                                      // Goes to the page that followed, or else to Home, or else
                                      // to no page at all.
                                      const std::optional<TreeNode> &home = self->m_folder.tree().home();
                                      self->m_navigation.navigate(after ? after : home ? std::optional(home->id)
                                                                                         : std::nullopt);
                                  }
                                  if (done)
                                      done(succeeded);
                              });
                });
            });
        },
        fail);
}

// Child pages, child sections, duplicates

bool PageOperationFlows::skipsChildPageAlert() const
{
    // Without stored settings the question is asked each time.
    if (!m_services.defaults)
        return false;
    // The choice is kept per folder. Cleaning the path lets two spellings match: "/docs/./x" and
    // "/docs//x" both become "/docs/x". skipChildPageAlert() has to build its key in the same way.
    const QString key = QDir::cleanPath(rootPath());
    return m_services.defaults->value(skipChildPageAlertKey).toStringList().contains(key);
}

void PageOperationFlows::skipChildPageAlert()
{
    if (!m_services.defaults)
        return;
    // Adds to the stored list, so the choices for other folders stay. Duplicates are removed and
    // the order is fixed, which keeps the stored value the same when a folder is added again.
    QStringList list = m_services.defaults->value(skipChildPageAlertKey).toStringList();
    list.append(QDir::cleanPath(rootPath()));
    list.removeDuplicates();
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    m_services.defaults->setValue(skipChildPageAlertKey, list);
}

// Turns an ordinary page into a section and passes on its new id. The continuation receives an
// empty value if a conflict, an existing page in the folder, the user or a failed run stops the
// conversion, so callers need one test for all of these.
void PageOperationFlows::addChildPage(const PageOperationSubject &subject,
                                      std::function<void(std::optional<QString>)> then)
{
    auto none = [then] { then(std::nullopt); };
    prepared(
        QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” wasn't changed").arg(subject.title),
        [=, this] {
            readPages(m_folder.tree(), [=, this](PageSnapshot pages) {
                const QString file = subject.page.file;
                // Removes the extension only if the dot lies inside the file name and not at its
                // start. "guide/setup.md" has its dot at 11 and its slash at 5, so the stem is
                // "guide/setup"; in "guide/.md" the dot is at 6, which is not greater than 6, and
                // the name stays whole.
                const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
                const QString stem = dot > file.lastIndexOf(QLatin1Char('/')) + 1 ? file.left(dot) : file;
                // Absent when nothing exists yet at the place of the future folder, which differs
                // from an existing folder without names in it.
                std::optional<QSet<QString>> futureNames;
                if (PageOperationFlow::fileExists(stem, rootPath()))
                    futureNames = PageOperationFlow::namesInFolder(RelativePaths::joined(rootPath(), stem));
                const PagePlanner::Conversion conversion =
                    PagePlanner::addChildPage(file, subject.page.folder, subject.title, pages, futureNames,
                                              PageOperationFlow::folderOrder(subject.parent, m_folder.tree()));
                // The future folder already holds a page that would compete with this one. The
                // user has to settle that first, so nothing is run.
                if (const auto *blocked = std::get_if<PagePlanner::Conflict>(&conversion)) {
                    showMessage(
                        QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” can't get child pages yet")
                            .arg(subject.title),
                        QCoreApplication::translate("Tarvel::PageOperationFlow",
                                                    "The folder %1/ already has %2. Move or rename that page first; Tarvel doesn't choose between them.")
                            .arg(stem, RelativePaths::lastComponent(blocked->existing)),
                        none);
                    return;
                }
                const PagePlanner::Planned planned = std::get<PagePlanner::Planned>(conversion);
                QPointer<PageOperationFlows> self(this);
                // Shared by the way without a question and the way through the alert. It tests the
                // pointer itself because the alert may be answered after the window has closed.
                auto go = [=] {
                    if (!self)
                        return;
                    self->run(planned.operation, subject.title, Kind::addChildPage,
                              PageOperationFlow::footerText(
                                  QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” now has child pages")
                                      .arg(subject.title),
                                  planned.summary.linksInOtherPages),
                              [=](bool succeeded) {
                                  if (!self || !succeeded) {
                                      then(std::nullopt);
                                      return;
                                  }
                                  const DocumentationTree::FileTable table = self->m_folder.tree().fileTable();
                                  // The section's id is read from the refreshed tree by way of the
                                  // new file's path, because the conversion moves the file and the
                                  // old id may no longer lead to the page.
                                  then(table.contains(planned.summary.newFile)
                                           ? std::optional(table.value(planned.summary.newFile))
                                           : std::nullopt);
                              });
                };
                if (skipsChildPageAlert()) {
                    go();
                    return;
                }
                const auto [message, informative] = PageOperationFlow::childPageAlertTexts(
                    subject.title, file, planned.summary.linkingPages.size());
                PageOperationAlert alert{
                    message,
                    informative,
                    {button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Add Child Page"), false, true),
                     button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Cancel"), false, false, true)},
                    QCoreApplication::translate("Tarvel::PageOperationFlow", "Don't ask again")};
                m_prompter.present(alert, [=](PageOperationAnswer answer) {
                    if (!self)
                        return;
                    if (answer.button != 0) {
                        then(std::nullopt);
                        return;
                    }
                    // Remembered only together with a yes; ticking the box and then cancelling
                    // changes nothing.
                    if (answer.suppressed)
                        self->skipChildPageAlert();
                    go();
                });
            });
        },
        none);
}

void PageOperationFlows::newChildSection(const QString &pageID)
{
    const DocumentationTree &tree = m_folder.tree();
    const std::optional<TreeNode> node = tree.node(pageID);
    // Asks the presentation for a new section below the given parent. It looks the parent up at
    // the time of the call, since a conversion may have replaced the tree by then, and shows the
    // documentation's own name if the parent is not found. The fresh id makes each request a new
    // one, even for the same parent.
    auto request = [this](const QString &parent) {
        if (!m_presentation)
            return;
        const std::optional<TreeNode> section = m_folder.tree().node(parent);
        m_presentation->setNewSectionRequest(WindowPresentation::NewSectionRequest{
            QUuid::createUuid(), parent, section ? section->title : m_folder.tree().displayName()});
    };
    if (node && node->kind == TreeNode::Kind::section) {
        request(node->id);
        return;
    }
    const std::optional<PageOperationSubject> subject = PageOperationFlow::subject(pageID, tree);
    if (!subject || !PageOperationFlow::canHaveChildPages(pageID, tree)) {
        beep();
        return;
    }
    QPointer<PageOperationFlows> self(this);
    // An ordinary page has to become a section before it can hold one. If the conversion stops for
    // whatever reason, a beep ends the command.
    addChildPage(*subject, [self, request](std::optional<QString> section) {
        if (!self)
            return;
        if (section)
            request(*section);
        else
            self->beep();
    });
}

// Without a destination the copy stays in the page's own folder; with one it goes there and may
// meet a name that is taken. Names are read from whichever folder receives the copy.
void PageOperationFlows::duplicate(const PageOperationSubject &subject,
                                   const std::optional<MoveDestination> &destination, std::optional<qsizetype> index,
                                   Done done)
{
    prepared(QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” wasn't duplicated").arg(subject.title),
             [=, this] {
                 readForPlan(destination ? destination->id : subject.parent,
                             [=, this](const PageSnapshot &pages, const QSet<QString> &names) {
                                 planDuplicate(subject, destination, index, pages, names, std::nullopt, done);
                             });
             },
             [done] {
                 if (done)
                     done(false);
             });
}

// Planned like a move: first without a choice and, after a collision, once more with the user's
// answer.
void PageOperationFlows::planDuplicate(const PageOperationSubject &subject,
                                       const std::optional<MoveDestination> &destination,
                                       std::optional<qsizetype> index, const PageSnapshot &pages,
                                       const QSet<QString> &names, std::optional<PagePlanner::CollisionChoice> choice,
                                       Done done)
{
    const QString target = destination ? destination->id : subject.parent;
    const PagePlanner::Outcome outcome = PagePlanner::duplicate(
        subject.page, subject.title, destination ? std::optional(destination->id) : std::nullopt, pages, names, choice,
        index, PageOperationFlow::folderOrder(target, m_folder.tree()));
    if (const auto *collision = std::get_if<PagePlanner::Collision>(&outcome)) {
        // A second collision after an answer gives up. So does a collision without a destination,
        // because the question is meant for copies into a chosen folder.
        if (choice || !destination) {
            if (done)
                done(false);
            return;
        }
        settleCollision(*collision, destination->title, target, pages, names, done,
                        [=, this](const PageSnapshot &read, const QSet<QString> &taken,
                                  PagePlanner::CollisionChoice answer) {
                            planDuplicate(subject, destination, index, read, taken, answer, done);
                        });
        return;
    }
    const auto *planned = std::get_if<PagePlanner::Planned>(&outcome);
    if (!planned) {
        beep();
        if (done)
            done(false);
        return;
    }
    const QString footer =
        destination ? QCoreApplication::translate("Tarvel::PageOperationFlow", "Copied to %1").arg(destination->title)
                    : QCoreApplication::translate("Tarvel::PageOperationFlow", "Duplicated “%1”").arg(subject.title);
    const QString newFile = planned->summary.newFile;
    QPointer<PageOperationFlows> self(this);
    // Shows the copy before reporting to done. Its id comes from the refreshed tree, which can
    // list the new file only after the run.
    run(planned->operation, subject.title, Kind::duplicate, footer, [self, newFile, done](bool succeeded) {
        if (self && succeeded) {
            const DocumentationTree::FileTable table = self->m_folder.tree().fileTable();
            if (table.contains(newFile))
                self->m_navigation.navigate(table.value(newFile));
        }
        if (done)
            done(succeeded);
    });
}

// Drops and moving up and down

void PageOperationFlows::performDrop(const SidebarDrop &drop, Done done)
{
    const std::optional<PageOperationSubject> subject = PageOperationFlow::subject(drop.page, m_folder.tree());
    if (!subject) {
        beep();
        if (done)
            done(false);
        return;
    }
    // The page was dropped on another page, which must become a section before it can take the
    // dropped one. If that page is not in the tree, the drop goes on with the folder it names.
    if (drop.converting) {
        if (const std::optional<PageOperationSubject> target =
                PageOperationFlow::subject(*drop.converting, m_folder.tree())) {
            QPointer<PageOperationFlows> self(this);
            addChildPage(*target, [self, drop, done](std::optional<QString> section) {
                if (!self)
                    return;
                // The dropped page is looked up again after the conversion, because the subject
                // found before it describes the files as they were then.
                const std::optional<PageOperationSubject> again =
                    section ? PageOperationFlow::subject(drop.page, self->m_folder.tree()) : std::nullopt;
                if (!again) {
                    if (done)
                        done(false);
                    return;
                }
                self->dropInto(*again, *section, drop, done);
            });
            return;
        }
    }
    dropInto(*subject, drop.folder, drop, done);
}

// Chooses among three operations: a copy, a new position within the same folder, and a move. Drops
// that converted a page go on to a copy or a move, not to the reordering.
void PageOperationFlows::dropInto(const PageOperationSubject &subject, const QString &folder,
                                  const SidebarDrop &drop, Done done)
{
    const MoveDestination destination = destinationFor(folder, m_folder.tree());
    const std::optional<qsizetype> index = drop.index ? std::optional<qsizetype>(*drop.index) : std::nullopt;
    if (drop.copy) {
        // A copy into the page's own folder is passed on without a destination, so it is treated
        // as a plain duplicate and does not raise the question about taken names.
        duplicate(subject, folder == subject.parent ? std::nullopt : std::optional(destination), index, done);
        return;
    }
    // Within the same folder no file has to move, so only the folder's order is planned. That
    // needs a position to move to.
    if (!drop.converting && index && folder == subject.parent) {
        prepared(
            QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” wasn't moved").arg(subject.title),
            [=, this] {
                // The order is read after the flush, from the tree as it is then. If the planner
                // has nothing to change, the drop ends in done(false) without a beep.
                const std::optional<PageOperation> plan =
                    PagePlanner::reorder(subject.name, subject.title,
                                         PageOperationFlow::folderOrder(folder, m_folder.tree()), *index);
                if (!plan) {
                    if (done)
                        done(false);
                    return;
                }
                run(*plan, subject.title, Kind::move,
                    QCoreApplication::translate("Tarvel::PageOperationFlow", "Moved “%1” in %2")
                        .arg(subject.title, destination.title),
                    done);
            },
            [done] {
                if (done)
                    done(false);
            });
        return;
    }
    move(subject, destination, index, done);
}

// An offset of -1 moves the page up by one place and +1 down. If the page has no place to go in
// that direction, the command beeps before anything is flushed or read.
void PageOperationFlows::moveUpOrDown(const PageOperationSubject &subject, int offset, Done done)
{
    auto fail = [done] {
        if (done)
            done(false);
    };
    const std::optional<qsizetype> moved = PageOperationFlow::movedIndex(subject.id, offset, m_folder.tree());
    if (!moved) {
        beep();
        fail();
        return;
    }
    prepared(
        QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” wasn't moved").arg(subject.title),
        [=, this] {
            const DocumentationTree &tree = m_folder.tree();
            // The target index was worked out before the flush, while the folder's order is read
            // again here.
            const std::optional<PageOperation> plan = PagePlanner::reorder(
                subject.name, subject.title, PageOperationFlow::folderOrder(subject.parent, tree), *moved);
            if (!plan) {
                beep();
                fail();
                return;
            }
            run(*plan, subject.title, Kind::move,
                QCoreApplication::translate("Tarvel::PageOperationFlow", "Moved “%1” in %2")
                    .arg(subject.title, PageOperationFlow::folderTitle(subject.parent, tree)),
                done);
        },
        [this, fail] {
            beep();
            fail();
        });
}

// The Home page

namespace {

// Compares without letter case, so "README.md" and "Readme.md" both match.
bool isSectionPageName(const QString &name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("readme.md") || lower == QLatin1String("index.md");
}

} // namespace

void PageOperationFlows::addHomePage(Done done)
{
    auto fail = [done] {
        if (done)
            done(false);
    };
    // With a Home page in place there is nothing to add, so the caller hears false at once and no
    // document is flushed.
    if (m_folder.tree().home()) {
        fail();
        return;
    }
    prepared(
        QCoreApplication::translate("Tarvel::PageOperationFlow", "The Home page wasn't added"),
        [=, this] {
            // The folder itself is searched because a file may have appeared that the tree does
            // not show yet. Writing a Home page next to it would give the folder two candidates.
            for (const QString &name : PageOperationFlow::namesInFolder(rootPath())) {
                if (!isSectionPageName(name))
                    continue;
                showMessage(QCoreApplication::translate("Tarvel::PageOperationFlow",
                                                        "The documentation already has a Home page"),
                            QCoreApplication::translate("Tarvel::PageOperationFlow",
                                                        "The documentation folder has %1; Tarvel shows it now.")
                                .arg(name),
                            [this, fail] {
                                // The refresh lets the tree find the existing file, and the window
                                // then goes to it. done still receives false, since this operation
                                // added nothing.
                                whenFinished(this, m_folder.refreshTree(), [this, fail] {
                                    if (const std::optional<TreeNode> &home = m_folder.tree().home())
                                        m_navigation.navigate(home->id);
                                    fail();
                                });
                            });
                return;
            }
            PageOperation plan;
            plan.name = QCoreApplication::translate("Tarvel::PageOperationFlow", "Add Home Page");
            // The new page holds just a heading with the documentation's name, for example "#
            // Handbook" and a line feed.
            plan.writes.append({QStringLiteral("README.md"), std::nullopt,
                                QStringLiteral("# %1\n").arg(m_folder.tree().displayName()).toUtf8()});
            QPointer<PageOperationFlows> self(this);
            run(plan, m_folder.tree().displayName(), Kind::addHomePage,
                QCoreApplication::translate("Tarvel::PageOperationFlow", "Home page added"), [self, done](bool ok) {
                    if (self && ok) {
                        const std::optional<TreeNode> &home = self->m_folder.tree().home();
                        // The refresh may have led the window to the new page already; it is not
                        // navigated there a second time.
                        if (home && self->m_navigation.selection() != home->id)
                            self->m_navigation.navigate(home->id);
                        if (self->m_presentation)
                            self->m_presentation->setMode(EditorMode::visual);
                    }
                    if (done)
                        done(ok);
                });
        },
        fail);
}

void PageOperationFlows::removeHomePage(Done done)
{
    auto fail = [done] {
        if (done)
            done(false);
    };
    const std::optional<TreeNode> home = m_folder.tree().home();
    const std::optional<PageOperationSubject> subject =
        home ? PageOperationFlow::subject(home->id, m_folder.tree()) : std::nullopt;
    if (!subject) {
        fail();
        return;
    }
    prepared(
        QCoreApplication::translate("Tarvel::PageOperationFlow", "The Home page wasn't removed"),
        [=, this] {
            const QString file = subject->page.file;
            const FileResult<QByteArray> read = FileSystem::readAll(RelativePaths::joined(rootPath(), file));
            const QByteArray bytes = std::holds_alternative<QByteArray>(read) ? std::get<QByteArray>(read) : QByteArray();
            // Counts the other pages that link to Home. The comparison adds 1 for a different id
            // and 0 for Home itself, so a link from Home to itself does not count.
            qint64 links = 0;
            if (m_folder.linkIndex()) {
                for (const QString &id : m_folder.linkIndex()->linkingPages(subject->id))
                    links += id != subject->id;
            }
            for (const QString &name : PageOperationFlow::namesInFolder(rootPath())) {
                // A second file with such a name would take over as Home: with README.md removed,
                // an index.md beside it would move up. The removal stops until the user has dealt
                // with that file.
                if (isSectionPageName(name) && name.toLower() != file.toLower()) {
                    showMessage(QCoreApplication::translate("Tarvel::PageOperationFlow",
                                                            "The Home page can't be removed yet"),
                                QCoreApplication::translate("Tarvel::PageOperationFlow",
                                                            "The documentation folder also has %1, which would become Home. Move or rename that file first; Tarvel doesn't choose between them.")
                                    .arg(name),
                                fail);
                    return;
                }
            }
            PageOperation plan;
            plan.name = QCoreApplication::translate("Tarvel::PageOperationFlow", "Remove Home Page");
            plan.trash.append(file);
            QPointer<PageOperationFlows> self(this);
            // Used both directly and from the alert's answer; it tests the pointer itself, so the
            // callers need not.
            auto go = [=] {
                if (!self)
                    return;
                self->run(plan, subject->title, Kind::removeHomePage,
                          QCoreApplication::translate("Tarvel::PageOperationFlow", "Home page removed"), [=](bool ok) {
                              // Goes to the first page of the documentation, or to none if it is
                              // empty. If the refreshed tree still has a Home page, the selection
                              // stays.
                              if (self && ok && !self->m_folder.tree().home()) {
                                  const QList<TreeNode> &children = self->m_folder.tree().children();
                                  self->m_navigation.navigate(children.isEmpty() ? std::nullopt
                                                                                 : std::optional(children.first().id));
                              }
                              if (done)
                                  done(ok);
                          });
            };
            // Without links from other pages and without text below the title there is little to
            // lose, so the page goes without a question.
            if (links == 0 && !PageOperationFlow::hasContentBeyondTitle(bytes)) {
                go();
                return;
            }
            const QString rootName = QFileInfo(rootPath()).fileName();
            const auto [message, informative] = PageOperationFlow::homePageRemovalTexts(
                file, links, m_folder.tree().displayName(), TreeScanner::titleFromName(rootName));
            PageOperationAlert alert{
                message,
                informative,
                {button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Remove Home Page"), true),
                 button(QCoreApplication::translate("Tarvel::PageOperationFlow", "Cancel"), false, true, true)},
                {}};
            m_prompter.present(alert, [=](PageOperationAnswer answer) {
                if (answer.button == 0)
                    go();
                else
                    fail();
            });
        },
        fail);
}

// New untitled pages

QString PageOperationFlows::startNewPage(const std::optional<QString> &section)
{
    // Puts a new page into the window without creating a file. The document lives under a
    // temporary id made from a prefix and a random UUID until createNewPageFile() gives it a file
    // name and a lasting id. A section that is not in the tree is treated like the root when the
    // folder is chosen.
    const DocumentationTree &tree = m_folder.tree();
    const std::optional<TreeNode> node = section ? tree.node(*section) : std::nullopt;
    const QString folder = node ? node->id : QString();
    const QString place = node ? node->title : tree.displayName();
    const QString id = PageOperationFlow::untitledPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The URL is provisional: no "untitled.md" is written here. It comes from the store's
    // environment, so the page's later writes pass the same folder check as other pages.
    std::shared_ptr<PageDocument> document = PageDocument::untitled(
        id, QUrl::fromLocalFile(RelativePaths::joined(RelativePaths::joined(rootPath(), folder), QStringLiteral("untitled.md"))),
        m_folder.documents().environment());
    QPointer<PageOperationFlows> self(this);
    // Lets the document ask for its file when it is flushed. The future finishes once the file has
    // been created or the attempt has ended, so a flush of all documents can wait for it. If the
    // flows are gone or the page is no longer pending, it is finished at once.
    document->setNameOnFlush([self, id]() -> QFuture<void> {
        Completion finished;
        if (!self || !self->m_navigation.newPageWithID(id)) {
            finished();
            return finished.future();
        }
        self->createNewPageFile(id, [finished](std::optional<QString>) { finished(); });
        return finished.future();
    });
    // The document first, so that the pending page's row has its title when it appears.
    m_folder.documents().insertDocument(id, document);
    m_navigation.addNewPage({id, folder, section, place});
    if (section) {
        // Opens the section and all its ancestors, since the new row would stay hidden in a closed
        // section.
        QSet<QString> expanded = m_navigation.expanded();
        for (const QString &ancestor : WindowNavigation::ancestors(*section))
            expanded.insert(ancestor);
        expanded.insert(*section);
        m_navigation.setExpanded(expanded);
    }
    m_navigation.navigate(id);
    if (m_presentation)
        m_presentation->setMode(EditorMode::visual);
    return id;
}

// Gives a pending page its file and its lasting id, named after its first line. The continuation
// may be empty; it receives the new id, or an empty value if there is nothing to create or the
// file could not be made.
void PageOperationFlows::createNewPageFile(const QString &pageID, std::function<void(std::optional<QString>)> then)
{
    auto none = [then] {
        if (then)
            then(std::nullopt);
    };
    const std::optional<WindowNavigation::NewPage> pending = m_navigation.newPageWithID(pageID);
    const std::shared_ptr<PageDocument> document = m_folder.documents().document(pageID);
    // A creation already under way stops a second one, which would otherwise leave two files for
    // one page, for instance when a flush and finishNewPage() come close together. Blank pages get
    // no file.
    if (m_creating.contains(pageID) || !pending || !document || !document->awaitingName()
        || PageOperationFlow::isBlankPageText(document->bytes())) {
        none();
        return;
    }
    // Set before the asynchronous part and taken back on both ways out; an id left in the set
    // would block any further attempt for that page.
    m_creating.insert(pageID);
    // The text may go on changing while the file is being created, so the file is made from this
    // copy and the later steps compare against it.
    const QByteArray snapshot = document->bytes();
    const std::optional<QString> title = PageOperationFlow::pageTitleFromFirstLine(snapshot);
    // Absent when there is no title or the title yields no usable file name; the file is then
    // called "untitled".
    const std::optional<QString> stem = title ? PageNames::fileStem(*title) : std::nullopt;
    const QString fileStem = stem.value_or(QStringLiteral("untitled"));
    const QUrl folder = QUrl::fromLocalFile(RelativePaths::joined(rootPath(), pending->folder) + QLatin1Char('/'));
    // The callback mentions the creator just so that it is captured, which keeps it alive until
    // its future has finished.
    auto creator = std::make_shared<PageCreator>();
    // Builds the content once the final name is known. If the name was taken and the file got a
    // number, the title gets the same number, so that page and file still match.
    const auto contents = [snapshot, title, fileStem](const QString &name) {
        if (const std::optional<qint64> number = title ? PageNames::numberSuffix(name, fileStem) : std::nullopt)
            return PagePlanner::retitle(snapshot, PageNames::numberedTitle(*title, number));
        return snapshot;
    };
    whenFinished(this, creator->createPage(fileStem, folder, contents),
                 [=, this](std::optional<PageCreator::Result<PageCreator::CreatedPage>> result) {
                     const PageCreator::CreatedPage *created =
                         result ? std::get_if<PageCreator::CreatedPage>(&*result) : nullptr;
                     if (!created) {
                         m_creating.remove(pageID);
                         none();
                         return;
                     }
                     (void)creator;
                     // The file's text differs from the copy when its title was numbered. The
                     // document takes the change over only if nothing has been typed since;
                     // otherwise the user's newer text stays.
                     if (created->bytes != snapshot && document->bytes() == snapshot) {
                         // Narrows the replacement to the part that differs. From "# Setup" to "#
                         // Setup 2", each with a line feed, the common start is 7 bytes and the
                         // line feed matches at the end, so the ends go from 8 and 10 to 7 and 9,
                         // and " 2" is inserted at 7.
                         qsizetype start = 0;
                         while (start < snapshot.size() && start < created->bytes.size()
                                && snapshot.at(start) == created->bytes.at(start))
                             ++start;
                         qsizetype oldEnd = snapshot.size();
                         qsizetype newEnd = created->bytes.size();
                         // Both ends stop at start, so that the common beginning is not counted a
                         // second time as a common ending.
                         while (oldEnd > start && newEnd > start && snapshot.at(oldEnd - 1) == created->bytes.at(newEnd - 1)) {
                             --oldEnd;
                             --newEnd;
                         }
                         document->replace(start, oldEnd, created->bytes.mid(start, newEnd - start),
                                           QCoreApplication::translate("Tarvel::PageOperationFlow", "Typing"), false);
                     }
                     const QString fileName = QFileInfo(created->url.toLocalFile()).fileName();
                     const QString newID = RelativePaths::joined(pending->folder, fileName);
                     // The document learns its file before the tree is refreshed. The bytes passed
                     // are those in the file, which may be older than the text in the document.
                     document->assignFile(newID, created->url, created->bytes);
                     whenFinished(this, m_folder.refreshTree(), [=, this] {
                         // The document moves to its new id first, so the navigation finds it
                         // there when it follows. The pending entry goes after that, and the
                         // creation mark last, so no second attempt can start in between.
                         m_folder.documents().moveDocument(pageID, newID);
                         m_navigation.pageRenamed(pageID, newID);
                         m_navigation.removeNewPage(pageID);
                         m_creating.remove(pageID);
                         if (then)
                             then(newID);
                     });
                 });
}

// Ends the pending state of a new page: one with text gets its file, a blank one disappears from
// the navigation and the store without leaving anything on disk. Pages that already have a name,
// or are not pending, are left alone.
void PageOperationFlows::finishNewPage(const QString &page)
{
    // A copy: the caller's id may live in the list of new pages that this changes.
    const QString pageID = page;
    if (!m_navigation.newPageWithID(pageID))
        return;
    const std::shared_ptr<PageDocument> document = m_folder.documents().document(pageID);
    if (!document || !document->awaitingName())
        return;
    if (!PageOperationFlow::isBlankPageText(document->bytes())) {
        createNewPageFile(pageID);
        return;
    }
    m_navigation.removeNewPage(pageID);
    m_folder.documents().removeDocument(pageID);
}

} // namespace Tarvel
