/*
 * Carries out a page operation on disk and returns either the plan that undoes it or the item that
 * stopped it. Both entry points hand perform to the runner's executor; perform checks the plan's
 * paths and then drives a Run, which takes the steps and journals how to take each one back. A
 * failed restore, move or trash step rolls the journal back, whereas a refused write is only
 * recorded and the run goes on. The inverse plan is built from the steps that were really done, in
 * reverse order.
 */
#include "FileOps/PageOperationRunner.h"

#include "FileOps/PageFileSteps.h"
#include "Platform/SerialExecutor.h"
#include "Platform/RelativePaths.h"
#include "Workspace/PageNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <vector>

namespace Tarvel {

namespace {

// The string is looked up at run time; the QT_TRANSLATE_NOOP marks at the callers are what lets
// Qt's tools find it for translation, since no literal appears here.
QString text(const char *english)
{
    return QCoreApplication::translate("FileOps", english);
}

// "" counts 0, "a" 1 and "a/b" 2. The folder removals sort by this number and also use it to spare
// the root.
qsizetype componentCount(const QString &path)
{
    return path.split(u'/', Qt::SkipEmptyParts).size();
}

// The freedesktop record that describes an item in a Trash: <trash>/info/<name>.trashinfo
// beside <trash>/files/<name>. Absent when the path does not lie in such a folder.
std::optional<QString> trashInfoPath(const QString &pathInTrash)
{
    // For "/t/files/a.md" the parent ends in "files", so the record is "/t/info/a.md.trashinfo".
    const QString filesFolder = RelativePaths::parentPath(pathInTrash);
    if (RelativePaths::lastComponent(filesFolder) != QLatin1String("files"))
        return std::nullopt;
    return RelativePaths::parentPath(filesFolder) + QStringLiteral("/info/") + RelativePaths::lastComponent(pathInTrash) + QStringLiteral(".trashinfo");
}

QString realPath(const QString &path)
{
    // Given a null buffer, realpath allocates its result, which must be freed here. It returns
    // null when a component does not exist, and callers see that as an empty string.
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

} // namespace

// The state of one run: the journal of completed steps, each with the action that
// takes it back, so that a failed step can return the folder to where it was.
class PageOperationRunner::Run
{
public:
    Run(const PageFileSteps &steps, const MoveToTrash &moveToTrash, QString root)
        : m_steps(steps), m_moveToTrash(moveToTrash), m_root(std::move(root)), m_realRoot(realPath(m_root))
    {
    }

    QString absolute(const QString &path) const { return path.isEmpty() ? m_root : m_root + u'/' + path; }

    // Whether the item at a root-relative path lies inside the root's real path once
    // symbolic links are resolved: its folder's (the deepest one that exists), and
    // with followItem the item's own when it is a link (a write goes through it).
    bool staysInside(const QString &path, bool followItem) const
    {
        if (m_realRoot.isEmpty())
            return true; // a root that cannot be resolved fails at its first step
        QString probe = followItem ? path : RelativePaths::parentPath(path);
        QString resolved;
        // Climbs because the parents of a new path may not have been made yet: for the folder
        // "a/b" with only "a" on disk it tries "a/b", then "a". An empty probe is the root itself
        // and ends the climb.
        for (;;) {
            resolved = realPath(absolute(probe));
            if (!resolved.isEmpty() || probe.isEmpty())
                break;
            probe = RelativePaths::parentPath(probe);
        }
        if (resolved.isEmpty())
            return false;
        // The added slash keeps siblings out: with the root "/docs", "/docs-old/a" begins with
        // "/docs" but not with "/docs/". A root of "/" already ends in one.
        return resolved == m_realRoot || resolved.startsWith(m_realRoot == u"/" ? m_realRoot : m_realRoot + u'/');
    }

    // Takes back every journalled step, last first. The steps taken back journal
    // themselves again; those entries are dropped.
    void rollBack()
    {
        // Undo actions such as the one for a write append to m_journal, which would invalidate
        // iterators into it, so the loop walks a list that has been swapped out.
        std::vector<std::function<void()>> journal;
        journal.swap(m_journal);
        // Later steps rest on earlier ones: a folder made for a move can be removed only after the
        // item has moved out of it again.
        for (auto undo = journal.rbegin(); undo != journal.rend(); ++undo)
            (*undo)();
        m_journal.clear();
    }

    // Creates the missing parents of an absolute path, journalling each new folder.
    std::optional<FileError> makeParents(const QString &path)
    {
        QStringList missing;
        // Prepending puts the outermost folder first, so each one is made inside a parent that
        // exists: for "/r/a/b/c.md" with only "/r" present the list is "/r/a", "/r/a/b".
        for (QString folder = RelativePaths::parentPath(path); !folder.isEmpty() && !m_steps.exists(folder); folder = RelativePaths::parentPath(folder))
            missing.prepend(folder);
        for (const QString &folder : std::as_const(missing)) {
            if (auto error = m_steps.makeFolder(folder); error && !error->isAlreadyExists())
                return error;
            // The undo removes only an empty folder, so one that has gained other content by then
            // stays.
            m_journal.push_back([this, folder] { m_steps.removeFolder(folder); });
            m_created.append(folder);
        }
        return std::nullopt;
    }

    // A rename that changes only letter case goes through a temporary name: on a
    // disk that ignores case the destination "exists" as the item itself.
    std::optional<FileError> plainMove(const QString &from, const QString &to)
    {
        if (from == to || from.toLower() != to.toLower())
            return m_steps.move(from, to);
        // The temporary name lies in the item's own folder, which avoids a move across file
        // systems. The random suffix makes a clash unlikely, and the move refuses a name that is
        // taken.
        const QString temporary = RelativePaths::parentPath(from) + QStringLiteral("/.") + RelativePaths::lastComponent(from) + QStringLiteral(".moving-")
                                  + QString::number(QRandomGenerator::global()->generate64(), 36);
        if (auto error = m_steps.move(from, temporary))
            return error;
        if (auto error = m_steps.move(temporary, to)) {
            // Tried here because nothing has been journalled yet: a rollback would not know of the
            // temporary name and would leave the item under it.
            m_steps.move(temporary, from);
            return error;
        }
        return std::nullopt;
    }

    // Moves one item to its complete new place, creating missing parent folders;
    // refuses an existing destination.
    std::optional<FileError> moveItem(const QString &from, const QString &to)
    {
        // On a disk that ignores case the existence check would find the item itself and refuse
        // "a.md" to "A.md", so it is skipped for such a move. The move step still refuses a name
        // that another item holds.
        const bool caseOnly = from != to && from.toLower() == to.toLower();
        if (!caseOnly && m_steps.exists(to))
            return FileError::fromErrno(EEXIST);
        if (auto error = makeParents(to))
            return error;
        if (auto error = plainMove(from, to))
            return error;
        // Undone through plainMove and not moveItem: a change of case needs the temporary name on
        // the way back too, while the old parent folder needs no making.
        m_journal.push_back([this, from, to] { plainMove(to, from); });
        return std::nullopt;
    }

    // Moves the item out of the Trash, then drops its record there. When the second part fails the
    // move is already journalled, so the caller's rollback returns the item to the Trash.
    std::optional<FileError> restore(const PageOperation::Restore &restore)
    {
        // Only the destination is made absolute, since restore.from already is.
        const QString to = absolute(restore.to);
        if (auto error = moveItem(restore.from, to))
            return error;
        return forgetTrashRecord(restore.from);
    }

    FileResult<QString> trash(const QString &path)
    {
        const QString item = absolute(path);
        FileResult<QString> outcome = m_moveToTrash(item);
        if (const QString *inTrash = std::get_if<QString>(&outcome)) {
            const QString pathInTrash = *inTrash;
            // Journalled only on success, when the place in the Trash is known. move returns an
            // error or nothing, so the record is dropped only after the item has come back; an
            // item still in the Trash keeps its record.
            m_journal.push_back([this, item, pathInTrash] {
                if (!m_steps.move(pathInTrash, item))
                    forgetTrashRecord(pathInTrash);
            });
        }
        return outcome;
    }

    // Takes out the record of an item that left the Trash (none is fine), journalling
    // its return; a record that stays would list the item in the Trash still.
    std::optional<FileError> forgetTrashRecord(const QString &pathInTrash)
    {
        const auto infoPath = trashInfoPath(pathInTrash);
        if (!infoPath)
            return std::nullopt;
        // Read before the removal, because the undo has to write the same bytes back.
        const auto info = m_steps.read(*infoPath);
        if (!std::holds_alternative<QByteArray>(info))
            return std::nullopt;
        if (auto error = m_steps.removeFile(*infoPath))
            return error;
        const QByteArray bytes = std::get<QByteArray>(info);
        const QString record = *infoPath;
        m_journal.push_back([this, record, bytes] { m_steps.create(record, bytes); });
        return std::nullopt;
    }

    // Checks and carries out one write; the failure clause when it is not done.
    std::optional<QString> write(const PageOperation::Write &write)
    {
        if (!staysInside(write.path, true))
            return outsideReason();
        const QString path = absolute(write.path);
        const FileResult<QByteArray> current = m_steps.read(path);
        if (const FileError *error = std::get_if<FileError>(&current)) {
            // A write that expects content fails on any read error, while a create goes on only
            // when nothing was found. Another error with an item at the path, such as a folder
            // there, is reported to a create as a name already taken.
            if (write.expected)
                return failureReason(*error);
            if (!error->isNotFound())
                return failureReason(m_steps.exists(path) ? FileError::fromErrno(EEXIST) : *error);
        } else {
            if (!write.expected)
                return failureReason(FileError::fromErrno(EEXIST));
            // Compares the whole content, so an edit made after the plan was computed is kept and
            // the write is refused.
            if (std::get<QByteArray>(current) != *write.expected)
                return text(QT_TRANSLATE_NOOP("FileOps", "it changed on disk meanwhile"));
            // Unlinking a file, or renaming another over it, needs rights on its folder and not on
            // the file itself, so a read-only file has to be refused explicitly.
            if (!m_steps.isWritable(path))
                return failureReason(FileError::fromErrno(EACCES));
        }
        if (write.bytes) {
            if (auto error = makeParents(path))
                return failureReason(*error);
            // create refuses a file that appeared after the read above, so the check for absence
            // still holds at this point.
            auto error = write.expected ? m_steps.replace(path, *write.bytes) : m_steps.create(path, *write.bytes);
            if (error)
                return failureReason(*error);
        } else if (auto error = m_steps.removeFile(path)) {
            return failureReason(*error);
        }
        // Swapping the two contents gives the opposite write: a create, with nothing expected and
        // X written, becomes a delete that expects X. The undo passes the same guards, so it
        // leaves a file alone whose content has changed since.
        const PageOperation::Write inverse{write.path, write.bytes, write.expected};
        m_journal.push_back([this, inverse] { this->write(inverse); });
        return std::nullopt;
    }

    // The folders this run created, relative to the root, deepest first.
    QStringList createdFolders() const
    {
        QStringList relative;
        const QString prefix = m_root + u'/';
        for (const QString &folder : m_created) {
            // Folders outside the prefix, such as the root itself when it had to be made, are left
            // out, because a plan names places below the root.
            if (folder.startsWith(prefix))
                relative.append(folder.mid(prefix.size()));
        }
        // An inner folder must go before the one that holds it: "a/b/c" (3), "a/b" (2), "a" (1).
        std::stable_sort(relative.begin(), relative.end(), [](const QString &a, const QString &b) {
            return componentCount(a) > componentCount(b);
        });
        relative.removeDuplicates();
        return relative;
    }

    // Removes each folder that holds nothing (a ".DS_Store" alone counts as nothing).
    void removeCreatedFolders(const QStringList &paths)
    {
        QStringList ordered = paths;
        std::stable_sort(ordered.begin(), ordered.end(), [](const QString &a, const QString &b) {
            return componentCount(a) > componentCount(b);
        });
        for (const QString &path : std::as_const(ordered)) {
            // A count of 0 means the root, which must stay.
            if (componentCount(path) < 1)
                continue;
            const QString folder = absolute(path);
            const auto entries = m_steps.list(folder);
            // all_of holds for an empty list, so a folder without entries passes as well. One that
            // can't be listed, perhaps because it is already gone, is skipped.
            if (!entries || !std::all_of(entries->cbegin(), entries->cend(),
                                         [](const QString &entry) { return entry == QLatin1String(".DS_Store"); }))
                continue;
            // rmdir refuses a folder with a file in it, so the lone ".DS_Store" goes first; an
            // error there leaves the folder in place.
            if (!entries->isEmpty() && m_steps.removeFile(folder + QStringLiteral("/.DS_Store")))
                continue;
            m_steps.removeFolder(folder);
        }
    }

    // Removes each listed folder that is empty and then climbs to its parents as long as they are
    // empty too. Unlike removeCreatedFolders it spares top-level folders: from "a/b/c" it may
    // remove "a/b/c" and "a/b", but not "a".
    void removeEmptyFolders(const QStringList &paths)
    {
        QStringList ordered = paths;
        std::stable_sort(ordered.begin(), ordered.end(), [](const QString &a, const QString &b) {
            return componentCount(a) > componentCount(b);
        });
        for (QString path : std::as_const(ordered)) {
            while (componentCount(path) >= 2) {
                const QString folder = absolute(path);
                const auto entries = m_steps.list(folder);
                // Also ends the climb for a folder that an earlier, deeper entry has already
                // removed on its way up.
                if (!entries)
                    break;
                const bool onlyIgnorable = std::all_of(entries->cbegin(), entries->cend(), [](const QString &entry) {
                    return entry == QLatin1String(".DS_Store");
                });
                if (!onlyIgnorable)
                    break;
                if (!entries->isEmpty() && m_steps.removeFile(folder + QStringLiteral("/.DS_Store")))
                    break;
                if (m_steps.removeFolder(folder))
                    break;
                path = RelativePaths::parentPath(path);
            }
        }
    }

private:
    // Both references must outlive the run; perform keeps its Run on the stack and passes members
    // of the runner.
    const PageFileSteps &m_steps;
    const MoveToTrash &m_moveToTrash;
    // Declared before m_realRoot, whose initializer reads it.
    QString m_root;
    QString m_realRoot; // empty when the root cannot be resolved
    std::vector<std::function<void()>> m_journal;
    QStringList m_created; // absolute, in the order made
};

QString PageOperationRunner::outsideReason()
{
    return text(QT_TRANSLATE_NOOP("FileOps", "it lies outside the documentation folder"));
}

FileResult<QString> PageOperationRunner::defaultMoveToTrash(const QString &path)
{
    QString pathInTrash;
    // Cleared so that a value left by an earlier call is not taken for this failure. When none is
    // set, an item that is still there gives EIO and a missing one ENOENT.
    errno = 0;
    if (!QFile::moveToTrash(path, &pathInTrash))
        return FileError::fromErrno(errno != 0 ? errno : (QFileInfo::exists(path) ? EIO : ENOENT));
    // A missing place counts as a failure, since both the rollback and the inverse plan need that
    // path to bring the item back.
    if (pathInTrash.isEmpty())
        return FileError::fromErrno(ENOENT);
    return pathInTrash;
}

// Null steps select the plain PageFileSteps, which work on the real disk.
PageOperationRunner::PageOperationRunner(MoveToTrash moveToTrash, std::shared_ptr<const PageFileSteps> steps)
    : m_moveToTrash(std::move(moveToTrash))
    , m_steps(steps ? std::move(steps) : std::make_shared<const PageFileSteps>())
    , m_executor(std::make_unique<SerialExecutor>(QStringLiteral("PageOperationRunner")))
{
}

// Defined here, where SerialExecutor is a complete type, as deleting it through the unique_ptr
// requires.
PageOperationRunner::~PageOperationRunner() = default;

// The task holds its own copies of plan and root, but only a pointer to the runner, which must
// still exist when the task runs.
QFuture<PageOperationRunner::Outcome> PageOperationRunner::run(const PageOperation &plan, const QString &root)
{
    return m_executor->run([this, plan, root] { return perform(plan, root, false); });
}

// Runs the writes before the moves, as an inverse plan needs: its writes name pages by the paths
// they had after the original moves, and moving first would take the files away from those paths.
QFuture<PageOperationRunner::Outcome> PageOperationRunner::runFlagged(const PageOperation &plan, const QString &root)
{
    return m_executor->run([this, plan, root] { return perform(plan, root, true); });
}

QString PageOperationRunner::failureReason(const FileError &error)
{
    if (error.isNotFound())
        return text(QT_TRANSLATE_NOOP("FileOps", "it can’t be found"));
    if (error.isPermissionDenied() || error.isReadOnly())
        return text(QT_TRANSLATE_NOOP("FileOps", "it is read-only on disk"));
    // Renaming onto a folder that has content may report ENOTEMPTY instead of EEXIST; both mean
    // that the name is taken.
    if (error.isAlreadyExists() || error.code == ENOTEMPTY)
        return text(QT_TRANSLATE_NOOP("FileOps", "a file with that name exists"));
    if (error.isDiskFull())
        return text(QT_TRANSLATE_NOOP("FileOps", "the disk is full"));
    return error.message;
}

PageOperationRunner::Outcome PageOperationRunner::perform(const PageOperation &plan, const QString &root,
                                                          bool writesFirst)
{
    Run run(*m_steps, m_moveToTrash, root);
    Result result;
    result.inverse.name = plan.name;

    // Nothing runs when any step would leave the folder: by its letters (a crafted
    // "../" path) or through a symbolic link to a folder outside. A write through a
    // link to a file outside is only skipped and reported, as any refused write.
    QStringList placed; // items that move, are made or go to the Trash
    for (const PageOperation::Restore &restore : plan.restores)
        placed.append(restore.to);
    for (const PageOperation::Move &move : plan.moves)
        placed << move.from << move.to;
    placed += plan.trash;
    placed += plan.removeIfEmpty;
    placed += plan.createdFolders;
    for (const QString &path : std::as_const(placed)) {
        // The last component is not followed: a link that is moved or trashed is handled as the
        // link itself, so only the folder holding it has to lie inside.
        if (!PageNames::isDocumentationPath(path) || !run.staysInside(path, false))
            return MoveFailed{path, outsideReason()};
    }
    for (const PageOperation::Write &write : plan.writes) {
        if (!PageNames::isDocumentationPath(write.path))
            return MoveFailed{write.path, outsideReason()};
    }

    // Shared by restores, moves and trash. The rollback also takes back writes done so far, since
    // they are in the same journal.
    const auto failed = [&run](const QString &path, const FileError &error) -> Outcome {
        run.rollBack();
        return MoveFailed{path, failureReason(error)};
    };

    QList<PageOperation::Restore> restored;
    for (const PageOperation::Restore &restore : plan.restores) {
        if (auto error = run.restore(restore))
            return failed(restore.to, *error);
        restored.append(restore);
    }

    QList<PageOperation::Write> inverseWrites;
    const auto applyWrites = [&] {
        for (const PageOperation::Write &write : plan.writes) {
            if (auto reason = run.write(write)) {
                result.failures.append({write.path, *reason});
                continue;
            }
            // Prepended so that the latest write is undone first. If one file went from X to Y and
            // then to Z, the inverse writes Z to Y, then Y to X; the other order would fail the
            // check for expected content. Refused writes never get here, so they have no inverse.
            inverseWrites.prepend({write.path, write.bytes, write.expected});
            result.written.append(write.path);
        }
    };

    if (writesFirst)
        applyWrites();

    QList<PageOperation::Move> moved;
    for (const PageOperation::Move &move : plan.moves) {
        if (auto error = run.moveItem(run.absolute(move.from), run.absolute(move.to)))
            return failed(move.from, *error);
        moved.append(move);
    }

    if (!writesFirst)
        applyWrites();

    QList<PageOperation::Restore> trashed;
    for (const QString &path : plan.trash) {
        FileResult<QString> outcome = run.trash(path);
        if (const FileError *error = std::get_if<FileError>(&outcome))
            return failed(path, *error);
        // Already in the shape the inverse needs: from is the place in the Trash and to is the
        // original path.
        trashed.append({std::get<QString>(outcome), path});
    }

    // Comes after the last step that can fail the run, because these removals are not journalled.
    // An item that moves back later has its missing parent folders made again by moveItem.
    run.removeEmptyFolders(plan.removeIfEmpty);
    run.removeCreatedFolders(plan.createdFolders);

    PageOperation &inverse = result.inverse;
    for (auto it = trashed.crbegin(); it != trashed.crend(); ++it)
        inverse.restores.append(*it);
    // Reversed in order as well as direction: "a" to "b" followed by "c" to "a" is undone as "a"
    // to "c", then "b" to "a". The other order would find "a" taken.
    for (auto it = moved.crbegin(); it != moved.crend(); ++it)
        inverse.moves.append({it->to, it->from});
    inverse.writes = inverseWrites;
    // What this run brought back from the Trash goes there again when it is undone.
    for (auto it = restored.crbegin(); it != restored.crend(); ++it)
        inverse.trash.append(it->to);
    // When a move left a folder listed in removeIfEmpty, the folder it went to may be left empty
    // by the undo and is listed in turn. With "g/a" listed, moving "g/a/x.md" to "g/b/x.md" adds
    // "g/b"; the set keeps it once however many items moved there.
    const QSet<QString> emptiedFolders(plan.removeIfEmpty.cbegin(), plan.removeIfEmpty.cend());
    std::set<QByteArray> folders; // UTF-8 bytes: code-point order
    for (const PageOperation::Move &move : std::as_const(moved)) {
        if (emptiedFolders.contains(RelativePaths::parentPath(move.from)))
            folders.insert(RelativePaths::parentPath(move.to).toUtf8());
    }
    for (const QByteArray &folder : folders)
        inverse.removeIfEmpty.append(QString::fromUtf8(folder));
    inverse.createdFolders = run.createdFolders();
    return result;
}

// Shows refused writes with their reasons beside those carried out, since one result can hold
// both.
void PrintTo(const PageOperationRunner::Result &result, std::ostream *out)
{
    *out << "inverse ";
    PrintTo(result.inverse, out);
    *out << " failures:";
    for (const auto &failure : result.failures)
        *out << ' ' << failure.path.toStdString() << " (" << failure.reason.toStdString() << ')';
    *out << " written:";
    for (const auto &path : result.written)
        *out << ' ' << path.toStdString();
}

void PrintTo(const PageOperationRunner::MoveFailed &failed, std::ostream *out)
{
    *out << "MoveFailed " << failed.path.toStdString() << " (" << failed.reason.toStdString() << ')';
}

} // namespace Tarvel
