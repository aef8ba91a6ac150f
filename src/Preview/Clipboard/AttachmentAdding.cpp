/*
 * Runs a queue of attachment jobs, one at a time, from a dropped file or pasted image to a link in
 * the page source. A run picks the folder and name, compares with what is already there, asks the
 * user on a clash, copies, then edits the page and releases the run so that the next job can
 * start. Steps continue asynchronously, so jobs are looked up by id again after each wait, because
 * a job may be dropped meanwhile. Job offsets are counted in the last seen page bytes and must be
 * moved whenever those bytes change.
 */
#include "Preview/Clipboard/AttachmentAdding.h"

#include "MarkdownCore/LinkTarget.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/FileSystem.h"
#include "Platform/FutureJob.h"
#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/Images/ImageMarkdown.h"
#include "Preview/Tables/TableCellText.h"
#include "Workspace/AttachmentCopier.h"
#include "Workspace/AttachmentPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace Tarvel {

namespace {

// Looks up a string in the one translation context used here; the literals are marked with the
// same context at the call sites so that the translation tools find them.
QString translated(const char *text)
{
    return QCoreApplication::translate("Tarvel::AttachmentAdder", text);
}

// Targets of copies running in this program, whose partial files a sweep leaves alone.
QSet<QString> &activeTargets()
{
    // One set for the whole process, so an adder's sweep also sees the targets of other adders. It
    // has no lock and relies on main-thread use.
    static QSet<QString> paths;
    return paths;
}

bool pathExists(const QString &path)
{
    // exists() follows links and is false for a dangling one, yet such a link still occupies the
    // name.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QSet<QString> namesIn(const QString &folderPath)
{
    // Hidden and System are needed to list dot files and broken links, whose names are taken too.
    // A missing folder gives an empty set.
    const QStringList names =
        QDir(folderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

qint64 rounded(double value)
{
    return qint64(std::round(value)); // halves away from zero
}

const QString partialSuffix = QStringLiteral(".tarvel-partial");

} // namespace

AttachmentPlaceholder::AttachmentPlaceholder(QString fileName, bool image, QObject *parent)
    : QObject(parent)
    , id(QUuid::createUuid())
    , isImage(image)
    , m_fileName(std::move(fileName))
{
}

void AttachmentPlaceholder::setFileName(const QString &name)
{
    // An unchanged name emits nothing, so the page isn't redrawn for it.
    if (name == m_fileName)
        return;
    m_fileName = name;
    Q_EMIT changed();
}

void AttachmentPlaceholder::setState(const State &state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT changed();
}

QString AttachmentPlaceholder::progressText(qint64 done, qint64 total)
{
    // The total picks the unit for both numbers. 400 bytes in all would round to 0 KB and is
    // raised to 1; a total of 0, before the first report, also reads "0 of 1 KB"; 1,500,000 bytes
    // read as 2 MB.
    if (total < 1000000)
        return translated(QT_TRANSLATE_NOOP("Tarvel::AttachmentAdder", "%1 of %2 KB"))
            .arg(rounded(double(done) / 1000))
            .arg(std::max<qint64>(1, rounded(double(total) / 1000)));
    return translated(QT_TRANSLATE_NOOP("Tarvel::AttachmentAdder", "%1 of %2 MB"))
        .arg(rounded(double(done) / 1000000))
        .arg(rounded(double(total) / 1000000));
}

QString AttachmentPlaceholder::message() const
{
    switch (m_state.tag) {
    case State::Tag::waiting:
        return translated(QT_TRANSLATE_NOOP("Tarvel::AttachmentAdder", "Waiting to copy %1\u2026")).arg(m_fileName);
    case State::Tag::copying:
        // Both values go into one arg() call, which substitutes in a single pass; with chained
        // calls a file name containing "%2" would swallow the progress text.
        return translated(QT_TRANSLATE_NOOP("Tarvel::AttachmentAdder", "Copying %1\u2026 %2"))
            .arg(m_fileName, progressText(m_state.done, m_state.total));
    case State::Tag::failed:
        return translated(QT_TRANSLATE_NOOP("Tarvel::AttachmentAdder", "%1 wasn\u2019t added \u2014 %2."))
            .arg(m_fileName, m_state.reason);
    }
    return {};
}

// The job being run and where its file goes.
struct AttachmentAdder::Running
{
    // Tells late continuations whether the run they belong to is still the current one.
    QUuid id;
    AttachmentContext context;
    QString folder;     // documentation path of the attachments folder
    QString folderPath; // its file path
    QString fileName;
    CancelToken cancel;
    // Shared with the copier's progress callback, which may still hold the counters after this
    // struct is gone; atomic because the copy runs off the main thread.
    std::shared_ptr<std::atomic<qint64>> done = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<qint64>> total = std::make_shared<std::atomic<qint64>>(0);
    QStringList partials; // the copy's target, in activeTargets while it runs

    // Two views of the same file: the path on disk for copying, and the documentation path for
    // links. Both follow fileName, so a rename during the run changes them together.
    QString destination() const { return folderPath + u'/' + fileName; }
    QString linkPath() const { return folder + u'/' + fileName; }
};

AttachmentAdder::AttachmentAdder(AttachmentPage *page, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_copier(std::make_unique<AttachmentCopier>([](const QUrl &url) -> std::optional<FileError> {
        // moveToTrash tells only whether it worked, so a failure is passed on as a general I/O
        // error.
        if (!QFile::moveToTrash(url.toLocalFile()))
            return FileError::fromErrno(EIO);
        return std::nullopt;
    }))
    , m_salt(&AttachmentPaths::randomSuffix)
    , m_progressTimer(new QTimer(this))
{
    m_progressTimer->setInterval(progressInterval);
    // Polls the counters instead of being signalled for each piece copied. setState ignores equal
    // values, so a stalled copy causes no redraw.
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        if (const int index = indexOf(m_running->id); index >= 0)
            m_jobs[index].placeholder->setState(AttachmentPlaceholder::State::copying(*m_running->done, *m_running->total));
    });
}

AttachmentAdder::~AttachmentAdder()
{
    // The cancel must come before the copier is destroyed, or its destructor would wait for the
    // full copy. The targets are taken out by hand because the set outlives this object and endRun
    // won't be reached.
    if (m_running) {
        m_running->cancel.cancel();
        for (const QString &partial : std::as_const(m_running->partials))
            activeTargets().remove(partial);
    }
    m_copier.reset(); // waits for the copy, which stops at its next piece
}

// Gives -1 once the job was dropped or finished. Positions shift as jobs leave the list, so only
// the id may be kept across an asynchronous step.
int AttachmentAdder::indexOf(const QUuid &id) const
{
    for (int i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs[i].placeholder->id == id)
            return i;
    }
    return -1;
}

bool AttachmentAdder::add(const QList<AttachmentSource> &sources, qsizetype offset, bool inCell)
{
    if (!enqueue(sources, offset, inCell))
        return false;
    Q_EMIT jobsChanged();
    startSoon();
    return true;
}

// Queues a job per source without starting any: a caller completes the jobs first.
bool AttachmentAdder::enqueue(const QList<AttachmentSource> &sources, qsizetype offset, bool inCell)
{
    const std::optional<QByteArray> bytes = m_page->documentBytes();
    if (!bytes || sources.isEmpty() || !m_page->attachmentContext())
        return false;
    // Only an empty queue takes a new base here; with jobs waiting, their offsets are still
    // counted in the old snapshot and rebase needs it to move them.
    if (m_jobs.isEmpty())
        m_snapshot = *bytes;
    for (const AttachmentSource &source : sources) {
        // Image data has no file name yet, so a general label stands in until runJob picks the
        // real name.
        const bool imageData = source.tag == AttachmentSource::Tag::imageData;
        const QString name = imageData ? translated(QT_TRANSLATE_NOOP("Tarvel::AttachmentAdder", "Pasted image"))
                                       : source.url.fileName();
        auto *placeholder = new AttachmentPlaceholder(name, imageData || AttachmentPaths::isEmbedded(name), this);
        const QUuid id = placeholder->id;
        // The buttons reach the adder through a guarded pointer and the id, never through a job
        // position, so a late click on a job that has gone does nothing.
        const QPointer<AttachmentAdder> self(this);
        placeholder->onCancel = [self, id] { if (self) self->cancel(id); };
        placeholder->onRemove = [self, id] { if (self) self->remove(id); };
        placeholder->onRetry = [self, id] { if (self) self->retry(id); };
        Job job{placeholder, source, std::clamp<qsizetype>(offset, 0, bytes->size()), false};
        job.inCell = inCell;
        m_jobs.append(job);
        // A job that finishes within the delay never shows a placeholder, since markShown no
        // longer finds its id. With this as context the timer is dropped if the adder is
        // destroyed.
        QTimer::singleShot(showDelay, this, [this, id] { markShown(id); });
    }
    return true;
}

bool AttachmentAdder::replace(qsizetype offset, const QByteArray &oldSource, const AttachmentSource &source)
{
    const std::optional<QByteArray> bytes = m_page->documentBytes();
    if (!bytes || offset < 0 || offset > bytes->size())
        return false;
    // Where the link goes if the image can't be replaced when the copy ends. The point is searched
    // from one byte into the image's source, not from its leading edge.
    const qsizetype fallback = AttachmentInsertion::insertionPoint(offset + 1, *bytes);
    if (!enqueue({source}, fallback, false))
        return false;
    // enqueue added exactly one job, so the last one is ours. The fields can still be set now
    // because jobs start only from the event loop.
    m_jobs.last().replacing = offset;
    m_jobs.last().replacingSource = oldSource;
    Q_EMIT jobsChanged();
    startSoon();
    return true;
}

// The job leaves the queue at once, but the run stays open until its pending step reports back and
// calls endRun; until then no other job starts.
void AttachmentAdder::cancel(const QUuid &id)
{
    if (m_running && m_running->id == id)
        m_running->cancel.cancel();
    drop(id);
}

void AttachmentAdder::retry(const QUuid &id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    // The job keeps its place in the queue, so it goes before jobs queued after it. If another run
    // is open, startWorker returns and the next endRun picks this one up.
    m_jobs[index].placeholder->setState(AttachmentPlaceholder::State::waiting());
    startWorker();
}

void AttachmentAdder::remove(const QUuid &id)
{
    drop(id);
}

QList<AttachmentPlaceholder *> AttachmentAdder::shownPlaceholders() const
{
    QList<AttachmentPlaceholder *> shown;
    for (const Job &job : m_jobs) {
        if (job.shown)
            shown.append(job.placeholder);
    }
    return shown;
}

std::optional<qsizetype> AttachmentAdder::offsetOfPlaceholder(const AttachmentPlaceholder *placeholder) const
{
    for (const Job &job : m_jobs) {
        if (job.placeholder == placeholder)
            return job.offset;
    }
    return std::nullopt;
}

// Treats the difference between the snapshot and the new bytes as one changed stretch between a
// common prefix and suffix. From "abcdef" to "abXYZef" the prefix is 2, the suffix 2, changedEnd 4
// and growth 1: offset 5 becomes 6, offset 3 falls back to 2, and offset 2 stays.
void AttachmentAdder::rebase(const QByteArray &bytes)
{
    if (m_jobs.isEmpty() || bytes == m_snapshot) {
        m_snapshot = bytes;
        return;
    }
    const qsizetype oldLength = m_snapshot.size();
    const qsizetype newLength = bytes.size();
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(oldLength, newLength);
    while (prefix < shorter && m_snapshot[prefix] == bytes[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The limit keeps the suffix from overlapping the prefix when text repeats: from "aa" to "aaa"
    // the prefix takes 2 bytes and the suffix none, so the change counts as an insertion at 2.
    while (suffix < shorter - prefix && m_snapshot[oldLength - 1 - suffix] == bytes[newLength - 1 - suffix])
        ++suffix;
    const qsizetype changedEnd = oldLength - suffix;
    const qsizetype growth = newLength - oldLength;
    for (Job &job : m_jobs) {
        // An insertion exactly at a job's offset has changedEnd equal to that offset, so the job
        // moves behind the new text.
        if (job.offset >= changedEnd)
            job.offset += growth;
        else if (job.offset > prefix)
            job.offset = prefix;
        // An image edited meanwhile is not replaced: the file is added instead.
        if (job.replacing && *job.replacing >= changedEnd)
            *job.replacing += growth;
        else if (job.replacing && *job.replacing >= prefix)
            job.replacing.reset();
    }
    m_snapshot = bytes;
}

// Jobs start from the event loop, never inside add or replace: a comparison whose
// future is already finished runs its continuation at once, and the caller may still
// change the page or the job list after queuing.
void AttachmentAdder::startSoon()
{
    QTimer::singleShot(0, this, &AttachmentAdder::startWorker);
}

void AttachmentAdder::startWorker()
{
    // Calls may pile up from add, retry and endRun; this check makes the extra ones harmless and
    // keeps copies one at a time.
    if (m_running)
        return;
    for (const Job &job : std::as_const(m_jobs)) {
        // Failed jobs stay in the list until retried or removed and must not block those behind
        // them.
        if (job.placeholder->state().tag != AttachmentPlaceholder::State::Tag::failed) {
            // Followed directly by the return, because runJob may take a job out of the list this
            // loop is walking.
            runJob(job.placeholder->id);
            return;
        }
    }
}

void AttachmentAdder::runJob(const QUuid &id)
{
    const std::optional<AttachmentContext> context = m_page->attachmentContext();
    const int index = indexOf(id);
    // Without a context there is nowhere to copy to. The job is dropped and the next one tried
    // from the event loop, so each job gets its own check.
    if (!context || index < 0) {
        drop(id);
        QTimer::singleShot(0, this, &AttachmentAdder::startWorker);
        return;
    }
    m_running = std::make_unique<Running>();
    m_running->id = id;
    m_running->context = *context;
    m_running->folder = folderFor(*context);
    m_running->folderPath = QDir::cleanPath(QDir(context->rootPath).absoluteFilePath(m_running->folder));
    // Swept before the folder is listed, so removed leftovers don't count as taken names.
    sweepPartials(m_running->folderPath);
    const Job &job = m_jobs[index];
    const QSet<QString> taken = namesIn(m_running->folderPath);
    // Pasted images get a name that is new to the folder; files keep their own, and compare deals
    // with a clash.
    m_running->fileName = job.source.tag == AttachmentSource::Tag::imageData
                              ? AttachmentPaths::pastedImageName(context->pageID, taken)
                              : job.source.url.fileName();
    job.placeholder->setFileName(m_running->fileName);
    compare(id);
}

// Decides between copying, linking to the file already there and asking the user. The job must
// still be queued on entry; runJob has just checked that.
void AttachmentAdder::compare(const QUuid &id)
{
    const Job &job = m_jobs[indexOf(id)];
    const QUrl destination = QUrl::fromLocalFile(m_running->destination());
    QFuture<AttachmentCopier::Existing> existing = job.source.tag == AttachmentSource::Tag::imageData
                                                       ? m_copier->compareImage(destination, job.source.bytes)
                                                       : m_copier->compareFile(destination, job.source.url);
    whenReady(std::move(existing), this, [this, id](AttachmentCopier::Existing found) {
        // The job was dropped during the comparison: nothing has been written yet, so only the run
        // is released.
        if (indexOf(id) < 0)
            return endRun(id);
        switch (found) {
        case AttachmentCopier::Existing::none:
            return copy(id, false);
        case AttachmentCopier::Existing::identical:
            // The same content is already there, so the page links to it and nothing is copied.
            // finish needs m_running for the page path and therefore comes before endRun.
            finish(id, m_running->linkPath());
            return endRun(id);
        case AttachmentCopier::Existing::different:
            break;
        }
        const AttachmentContext &context = m_running->context;
        const QString name = m_running->fileName;
        const int count = context.usedBy ? context.usedBy(m_running->linkPath()) : 0;
        // Worked out before asking, so the name offered is the one used for keeping both. If it is
        // taken while the user decides, the copy reports that and another name is chosen.
        const QString freeName = AttachmentPaths::freeName(name, namesIn(m_running->folderPath));
        // With nobody to ask, the existing file is left alone and the job is given up.
        if (!context.askSameName) {
            drop(id);
            return endRun(id);
        }
        // The answer may come much later, so the adder, the run and the job are each checked
        // again. The run stays open meanwhile, which holds back the rest of the queue.
        const QPointer<AttachmentAdder> self(this);
        context.askSameName(name, freeName, count, [self, id, name, freeName, count](SameNameChoice choice) {
            if (!self || !self->m_running || self->m_running->id != id)
                return;
            if (self->indexOf(id) < 0)
                return self->endRun(id);
            switch (choice) {
            case SameNameChoice::keepBoth:
                self->m_running->fileName = freeName;
                self->m_jobs[self->indexOf(id)].placeholder->setFileName(freeName);
                return self->copy(id, false);
            case SameNameChoice::useExisting:
                self->finish(id, self->m_running->linkPath());
                return self->endRun(id);
            case SameNameChoice::replace:
                // Without a way to confirm, replacing is treated like cancelling: the break leads
                // to the drop below.
                if (!self->m_running->context.confirmReplace)
                    break;
                // A second question with the same checks. The return after it leaves the run open,
                // and each answer either copies or ends it.
                self->m_running->context.confirmReplace(name, count, [self, id](bool replace) {
                    if (!self || !self->m_running || self->m_running->id != id)
                        return;
                    if (self->indexOf(id) < 0)
                        return self->endRun(id);
                    if (replace)
                        return self->copy(id, true);
                    self->drop(id);
                    self->endRun(id);
                });
                return;
            case SameNameChoice::cancel:
                break;
            }
            self->drop(id);
            self->endRun(id);
        });
    });
}

// Replacing copies the new file beside the old one first; the old one goes to the
// Trash only once the copy is complete, then the new one takes its name.
void AttachmentAdder::copy(const QUuid &id, bool replacing)
{
    Running &running = *m_running;
    const Job &job = m_jobs[indexOf(id)];
    job.placeholder->setState(AttachmentPlaceholder::State::copying(0, 0));
    *running.done = 0;
    *running.total = 0;
    // Replacing "a.png" writes to ".a.png.replacing.tarvel-partial" in the same folder, a name
    // that a later sweep recognises if the program stops halfway.
    const QString target = replacing ? running.folderPath + QLatin1String("/.") + running.fileName
                                           + QLatin1String(".replacing") + partialSuffix
                                     : running.destination();
    // Still filled when copy runs again for the same run after a name was taken; the earlier
    // target must not stay registered.
    for (const QString &partial : std::as_const(running.partials))
        activeTargets().remove(partial);
    // Cleaned so that its folder compares equal to the cleaned folder path in sweepPartials.
    running.partials = {QDir::cleanPath(target)};
    for (const QString &partial : std::as_const(running.partials))
        activeTargets().insert(partial);
    m_progressTimer->start();

    // Common end of image writes and file copies. It captures by value because it runs after copy
    // has returned, and it must end the run, start another copy or hand over to the trash step;
    // otherwise the queue stops.
    const auto ended = [this, id, replacing, target](const AttachmentCopier::CopyResult &result) {
        if (!m_running || m_running->id != id)
            return;
        m_progressTimer->stop();
        const auto *failure = std::get_if<AttachmentCopier::Failure>(&result);
        const bool done = std::holds_alternative<AttachmentCopier::Done>(result);
        if (indexOf(id) < 0) {
            // Cancelled after the last check: the file, made fresh by this copy, goes.
            if (done)
                QFile::remove(target);
            return endRun(id);
        }
        if (done && replacing) {
            // The new file is complete at target but the old one still holds the name. The run
            // stays open through this second wait, so both the run and the job are checked again
            // when it ends.
            whenReady(m_copier->trash(QUrl::fromLocalFile(m_running->destination())), this,
                      [this, id, target](const AttachmentCopier::WriteResult &trashed) {
                    if (!m_running || m_running->id != id)
                        return;
                    // Stays empty only if trashing and renaming both worked; the rename isn't
                    // tried when trashing failed.
                    std::optional<QString> reason;
                    if (const auto *failure = std::get_if<AttachmentCopier::Failure>(&trashed))
                        reason = failure->reason;
                    else if (const auto error = FileSystem::renameNoReplace(target, m_running->destination()))
                        reason = AttachmentCopier::failureReason(*error);
                    // After a failed trash or rename the new file still has its temporary name and
                    // is deleted here; after a successful rename nothing is left at target.
                    if (reason || indexOf(id) < 0)
                        QFile::remove(target);
                    if (indexOf(id) >= 0)
                        reason ? markFailed(id, *reason) : finish(id, m_running->linkPath());
                    endRun(id);
                });
            return;
        }
        if (done) {
            finish(id, m_running->linkPath());
            return endRun(id);
        }
        // Tries again within the same run under a new name. A pasted image gets a fresh generated
        // name, a file a free variant of its current one; the placeholder follows, and copy resets
        // the progress.
        if (failure && failure->nameTaken) {
            // Another copy took the name meanwhile: both are kept.
            const QSet<QString> taken = namesIn(m_running->folderPath);
            const Job &job = m_jobs[indexOf(id)];
            m_running->fileName = job.source.tag == AttachmentSource::Tag::imageData
                                      ? AttachmentPaths::pastedImageName(m_running->context.pageID, taken)
                                      : AttachmentPaths::freeName(m_running->fileName, taken);
            job.placeholder->setFileName(m_running->fileName);
            return copy(id, false);
        }
        if (failure)
            markFailed(id, failure->reason);
        else
            drop(id); // cancelled
        endRun(id);
    };

    if (job.source.tag == AttachmentSource::Tag::imageData) {
        // Image data is written without progress or a cancel token, so the counters stay at 0 and
        // a cancel takes effect in ended. The result is turned into a CopyResult so that ended
        // serves both paths.
        whenReady(m_copier->writeImage(job.source.bytes, QUrl::fromLocalFile(target)), this,
                  [ended](const AttachmentCopier::WriteResult &result) {
                if (const auto *failure = std::get_if<AttachmentCopier::Failure>(&result))
                    ended(*failure);
                else
                    ended(AttachmentCopier::Done{});
            });
        return;
    }
    // Copies of the shared pointers keep the counters alive for the progress callback even if the
    // run is released first.
    const auto doneBytes = running.done;
    const auto totalBytes = running.total;
    whenReady(m_copier->copyFile(job.source.url, QUrl::fromLocalFile(target),
                                 [doneBytes, totalBytes](qint64 written, qint64 total) {
                                     *doneBytes = written;
                                     *totalBytes = total;
                                 },
                                 false, running.cancel),
              this, ended);
}

// Releases the run and lets the queue go on. The id check means a late or repeated call can't end
// another job's run.
void AttachmentAdder::endRun(const QUuid &id)
{
    if (!m_running || m_running->id != id)
        return;
    for (const QString &partial : std::as_const(m_running->partials))
        activeTargets().remove(partial);
    m_running.reset();
    m_progressTimer->stop();
    // Posted instead of called, so the next run starts after the continuation that ended this one
    // has returned.
    QTimer::singleShot(0, this, &AttachmentAdder::startWorker);
}

void AttachmentAdder::markShown(const QUuid &id)
{
    const int index = indexOf(id);
    // Also reached when a failure has already shown the job before its delay ran out; a second
    // refresh isn't needed then.
    if (index < 0 || m_jobs[index].shown)
        return;
    m_jobs[index].shown = true;
    m_page->refreshAfterAttachmentEdit(true);
}

// Keeps the job in the queue so that it can be retried or removed, and shows it at once, even
// within the delay, so that a quick failure doesn't go unseen.
void AttachmentAdder::markFailed(const QUuid &id, const QString &reason)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    m_jobs[index].placeholder->setState(AttachmentPlaceholder::State::failed(reason));
    if (!m_jobs[index].shown) {
        m_jobs[index].shown = true;
        m_page->refreshAfterAttachmentEdit(true);
    }
    Q_EMIT jobsChanged();
}

void AttachmentAdder::drop(const QUuid &id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    // Taken out before the refresh, so the page no longer gets this placeholder from
    // shownPlaceholders.
    const Job job = m_jobs.takeAt(index);
    if (job.shown)
        m_page->refreshAfterAttachmentEdit(true);
    // Deleted later because drop can be running inside this placeholder's own cancel or remove
    // callback.
    job.placeholder->deleteLater();
    Q_EMIT jobsChanged();
}

// Writes the link of a copied or existing file into the page: in place of an image's source, into
// a cell, or as a block. Each path moves the other jobs' offsets and sets m_snapshot to the new
// bytes before commit, so a rebase on those bytes finds no difference and doesn't move the jobs
// twice.
void AttachmentAdder::finish(const QUuid &id, const QString &linkPath)
{
    const std::optional<QByteArray> current = m_page->documentBytes();
    const int found = indexOf(id);
    if (found < 0)
        return;
    // The page has no source to edit, so the job goes without a link; the file itself stays in the
    // folder.
    if (!current) {
        drop(id);
        return;
    }
    // Must come before the job is taken out, so that its own offsets also move to the current
    // bytes.
    rebase(*current);
    const Job job = m_jobs.takeAt(indexOf(id));
    const QString pageID = m_running ? m_running->context.pageID : QString();
    const QString fileName = linkPath.section(u'/', -1);
    const bool image = job.source.tag == AttachmentSource::Tag::imageData
                    || AttachmentPaths::isEmbedded(job.source.url.fileName()) || AttachmentPaths::isEmbedded(fileName);
    if (job.replacing) {
        const qsizetype at = *job.replacing;
        // rebase only clears the position when an edit touches it, so the image is read again and
        // its place and source compared before anything is overwritten.
        const std::optional<ImageMarkdown> image = ImageMarkdown::parse(*current, at);
        // Only the very image the job was queued for takes the new file.
        if (image && image->isEditable() && image->range.start == at && image->source.toUtf8() == job.replacingSource) {
            const QString destination = LinkTarget::relativeDestination(pageID, linkPath);
            if (const auto replaced = ImageMarkdown::replacingSource(*image, destination, *current);
                replaced && *replaced != *current) {
                const qsizetype growth = replaced->size() - current->size();
                // Only positions after the image's start move; a job at the start itself still
                // points to the same image. If the new destination is 3 bytes longer, offset 50
                // becomes 53 for an image at 20.
                for (Job &other : m_jobs) {
                    if (other.offset > at)
                        other.offset += growth;
                    if (other.replacing && *other.replacing > at)
                        *other.replacing += growth;
                }
                m_snapshot = *replaced;
                if (job.shown)
                    m_page->refreshAfterAttachmentEdit(false);
                job.placeholder->deleteLater();
                ListEditing::Edit edit;
                edit.bytes = *replaced;
                edit.caret = at;
                edit.actionName = translated(QT_TRANSLATE_NOOP("Tarvel::AttachmentAdder", "Replace Image"));
                m_page->commit(edit);
                m_page->selectAttachment(at);
                Q_EMIT jobsChanged();
                return;
            }
        }
    }
    const QString link = AttachmentPaths::linkMarkdown(linkPath, pageID);
    const QString actionName = image ? QStringLiteral("Add Image") : QStringLiteral("Add File");
    if (job.inCell) {
        // Into the cell's text, "|" escaped; later links of the cell follow this one.
        auto [bytes, caret] = escapeTableCellPipes(link, job.offset, *current);
        const qsizetype growth = bytes.size() - current->size();
        for (Job &other : m_jobs) {
            // Files added together share one offset; moving the others to the caret keeps their
            // links in the order they were queued.
            if (other.offset == job.offset)
                other.offset = caret;
            else if (other.offset > job.offset)
                other.offset += growth;
            // Here an image that starts exactly at the insertion point is pushed along by the new
            // link, hence >= and not >.
            if (other.replacing && *other.replacing >= job.offset)
                *other.replacing += growth;
        }
        m_snapshot = bytes;
        if (job.shown)
            m_page->refreshAfterAttachmentEdit(false);
        job.placeholder->deleteLater();
        ListEditing::Edit edit;
        edit.bytes = std::move(bytes);
        edit.caret = caret;
        edit.actionName = actionName;
        m_page->commit(edit);
        Q_EMIT jobsChanged();
        return;
    }
    const ListEditing::Edit edit =
        AttachmentInsertion::insertBlock(link, job.offset, *current, m_page->lineEnding(), actionName);
    // The caret marks where the link begins, and its end is counted in UTF-8 bytes like all
    // offsets here. A link of 12 bytes starting at 11 moves a second job queued at the same place
    // to 23, behind the first.
    const qsizetype start = edit.caret;
    const qsizetype end = start + link.toUtf8().size();
    const qsizetype growth = edit.bytes.size() - current->size();
    for (Job &other : m_jobs) {
        if (other.offset == job.offset)
            other.offset = end;
        else if (other.offset > job.offset)
            other.offset += growth;
        if (other.replacing && *other.replacing >= job.offset)
            *other.replacing += growth;
    }
    m_snapshot = edit.bytes;
    if (job.shown)
        m_page->refreshAfterAttachmentEdit(false);
    job.placeholder->deleteLater();
    m_page->commit(edit);
    // After the commit, because start is an offset in the edited bytes.
    m_page->selectAttachment(start);
    Q_EMIT jobsChanged();
}

QString AttachmentAdder::folderFor(const AttachmentContext &context)
{
    const auto remembered = m_folders.constFind(context.pageID);
    // A remembered folder counts only while it exists on disk; once deleted, or if it was never
    // created, the choice is made again from the page's links.
    if (remembered != m_folders.constEnd() && pathExists(QDir(context.rootPath).filePath(*remembered)))
        return *remembered;
    const MarkdownDocument document(m_page->documentBytes().value_or(QByteArray()), false);
    const QString root = context.rootPath;
    // Paths are relative to the root, so the existence check resolves them against it. Without a
    // usedElsewhere function no folder counts as used by other pages.
    const QString folder = AttachmentPaths::folderForPage(
        context.pageID, AttachmentPaths::linkedPaths(document, context.pageID),
        [&](const QString &path) { return context.usedElsewhere && context.usedElsewhere(path); },
        [&](const QString &path) { return pathExists(QDir(root).filePath(path)); }, m_salt);
    m_folders.insert(context.pageID, folder);
    return folder;
}

// Partial files left by a copy that ended without cleaning up (a crash, a power cut).
void AttachmentAdder::sweepPartials(const QString &folderPath) const
{
    const QDir folder(folderPath);
    const QStringList partials =
        folder.entryList({QStringLiteral(".*") + partialSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    QStringList active;
    // Only targets in this folder matter, and they are reduced to file names to match the listing.
    for (const QString &target : std::as_const(activeTargets())) {
        if (QFileInfo(target).absolutePath() == QDir::cleanPath(folder.absolutePath()))
            active.append(QFileInfo(target).fileName());
    }
    for (const QString &name : partials) {
        // A running copy's target and its ".<name>.tarvel-partial" or ".<name>.<N>.tarvel-partial" stay.
        const bool running = std::any_of(active.begin(), active.end(), [&](const QString &target) {
            // With "a.png" being copied, ".a.png.2.tarvel-partial" stays and
            // ".b.png.tarvel-partial" goes. The equality covers a replacing copy, whose target
            // itself ends in the suffix.
            return name == target || name.startsWith(u'.' + target + u'.');
        });
        if (!running)
            QFile::remove(folder.absoluteFilePath(name));
    }
}

} // namespace Tarvel
