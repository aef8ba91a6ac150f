/*
 * Keeps the live bytes of one page beside a base, the bytes last read from or written to its file,
 * and tells unsaved work by comparing the two. An edit enters through replace, which changes the
 * bytes, raises the revision, registers the inverse for undo and lets noteEdit start the autosave
 * delay. The timer, an explicit save or a flush then reaches save, which decides from the state
 * whether to write, and write, which lets one write run at a time. finishWrite makes the written
 * snapshot the new base and schedules another save if edits arrived meanwhile. A conflict or
 * failure leaves the base alone and stops autosaving.
 */
#include "Tarvel/Documents/PageDocument.h"

#include "Platform/ShorterSideReplace.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"
#include "Tarvel/Documents/FutureSupport_p.h"

#include <QCoreApplication>
#include <QFile>

#include <ostream>

namespace Tarvel {

namespace {

std::optional<FileError> moveToTrash(const QString &path)
{
    QFile file(path);
    if (file.moveToTrash())
        return std::nullopt;
    // The code is a general I/O error; the actual cause is in QFile's message.
    return FileError{EIO, file.errorString()};
}

QByteArray sha256(const QByteArray &bytes)
{
    return CoordinatedPageWriter::hash(bytes);
}

} // namespace

PageDocument::Environment PageDocument::Environment::standard()
{
    // The clock and scheduler are borrowed pointers, so whatever is put in their place must
    // outlive the document.
    return {std::make_shared<CoordinatedPageWriter>(), &Clock::system(), &Scheduler::mainThread(), moveToTrash};
}

// The bytes are copied into m_bytes before they are moved into m_baseBytes. Members initialize in
// the order the class declares them, so m_bytes must stay declared before m_baseBytes or the page
// would open empty.
PageDocument::PageDocument(QString pageID, QUrl fileURL, QByteArray bytes, Environment environment)
    : m_environment(std::move(environment))
    , m_pageID(std::move(pageID))
    , m_fileURL(std::move(fileURL))
    , m_bytes(bytes)
    , m_baseBytes(std::move(bytes))
{
    // Fills in just the missing parts, so a caller may supply a writer alone. This has to come
    // before the clock is used for the base date below.
    if (!m_environment.writer || !m_environment.clock || !m_environment.scheduler || !m_environment.trashItem) {
        const Environment standard = Environment::standard();
        if (!m_environment.writer)
            m_environment.writer = standard.writer;
        if (!m_environment.clock)
            m_environment.clock = standard.clock;
        if (!m_environment.scheduler)
            m_environment.scheduler = standard.scheduler;
        if (!m_environment.trashItem)
            m_environment.trashItem = standard.trashItem;
    }
    m_baseHash = sha256(m_baseBytes);
    m_baseDate = m_environment.clock->now();
}

std::shared_ptr<PageDocument> PageDocument::untitled(QString pageID, QUrl fileURL, Environment environment)
{
    auto document = std::make_shared<PageDocument>(std::move(pageID), std::move(fileURL), QByteArray(),
                                                   std::move(environment));
    // Set directly rather than through setAwaitingName, since nobody can be connected to the new
    // object's signal yet.
    document->m_awaitingName = true;
    return document;
}

PageDocument::~PageDocument() = default;

// Observed properties -------------------------------------------------------

void PageDocument::setPageID(const QString &pageID)
{
    if (m_pageID == pageID)
        return;
    m_pageID = pageID;
    Q_EMIT pageIDChanged();
}

void PageDocument::setFileURL(const QUrl &fileURL)
{
    if (m_fileURL == fileURL)
        return;
    m_fileURL = fileURL;
    Q_EMIT fileURLChanged();
}

void PageDocument::setIsWaitingForFolder(bool waiting)
{
    if (m_isWaitingForFolder == waiting)
        return;
    m_isWaitingForFolder = waiting;
    Q_EMIT isWaitingForFolderChanged();
}

void PageDocument::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

// Swaps the whole content without an undo step or a new revision; callers bump the revision and
// clear the history themselves, because old undo offsets don't fit the new bytes.
void PageDocument::setBytes(const QByteArray &bytes)
{
    if (m_bytes == bytes)
        return;
    m_bytes = bytes;
    Q_EMIT bytesChanged();
}

void PageDocument::setConflictDisk(std::optional<QByteArray> disk)
{
    if (m_conflictDisk == disk)
        return;
    m_conflictDisk = std::move(disk);
    Q_EMIT conflictDiskChanged();
}

void PageDocument::setAwaitingName(bool awaiting)
{
    if (m_awaitingName == awaiting)
        return;
    m_awaitingName = awaiting;
    Q_EMIT awaitingNameChanged();
}

void PageDocument::bumpRevision()
{
    ++m_revision;
    Q_EMIT revisionChanged();
}

// For a base that came from disk. Bytes and hash must change together: the hash is what save hands
// to the writer as the expected content.
void PageDocument::takeBase(const QByteArray &bytes)
{
    m_baseBytes = bytes;
    m_baseHash = sha256(bytes);
    m_baseDate = m_environment.clock->now();
    m_baseWasSaved = false;
}

void PageDocument::clearUndoHistory()
{
    // Closing first resets m_typingGroupOpen; otherwise the next key would register its undo
    // action without beginning a group.
    closeTypingGroup();
    m_undo.removeAllActions();
}

// Gives the state to fall back to when a notice, conflict or deletion ends, judged by content
// alone.
PageDocument::State PageDocument::restingState() const
{
    return m_bytes == m_baseBytes ? State::rest() : State::unsaved();
}

// Editing -------------------------------------------------------------------

PageDocument::Replacement PageDocument::narrowReplacement(const QByteArray &bytes, qsizetype start, qsizetype end,
                                                          const QByteArray &replacement)
{
    // An invalid range is passed back unchanged, which leaves the refusal to replace.
    if (start < 0 || start > end || end > bytes.size())
        return {start, end, replacement};
    const qsizetype oldLength = end - start;
    const qsizetype newLength = replacement.size();
    const char *old = bytes.constData() + start;
    const char *next = replacement.constData();
    qsizetype prefix = 0;
    while (prefix < oldLength && prefix < newLength && old[prefix] == next[prefix])
        ++prefix;
    // The suffix may not reach into the prefix, or shared bytes would count twice. Turning "aa"
    // into "aaa" gives prefix 2 and suffix 0, so "a" is inserted at [2, 2). Turning "abcd" into
    // "abXd" gives prefix 2 and suffix 1, so [2, 3) becomes "X".
    qsizetype suffix = 0;
    while (suffix < oldLength - prefix && suffix < newLength - prefix
           && old[oldLength - 1 - suffix] == next[newLength - 1 - suffix])
        ++suffix;
    return {start + prefix, end - suffix, replacement.mid(prefix, newLength - prefix - suffix)};
}

void PageDocument::replace(qsizetype start, qsizetype end, const QByteArray &newBytes, const QString &actionName,
                           bool typing)
{
    if (start < 0 || start > end || end > m_bytes.size() || isReadOnly())
        return;
    m_lastChangeEnd = start + newBytes.size();
    const QDateTime now = m_environment.clock->now();
    m_lastEditDate = now;
    // Tested before the bytes change, so it records when the page left its base; later edits keep
    // that time until the page matches the base again.
    if (m_bytes == m_baseBytes)
        m_editedSince = now;

    // Copied out now because the next step overwrites these bytes, and undo needs them.
    const QByteArray removed = m_bytes.mid(start, end - start);
    // A key in the 1 MB page of the page area's code keystroke benchmark, under
    // callgrind: 0.11 M instructions here instead of 1.15 M.
    replaceMovingShorterSide(m_bytes, start, end, newBytes);
    Q_EMIT bytesChanged();
    bumpRevision();

    const qsizetype newEnd = start + newBytes.size();
    // Anything but plain typing gets a group of its own, and ends a running typing group first so
    // the two don't merge into one undo step.
    if (!typing || m_undo.isUndoing() || m_undo.isRedoing()) {
        closeTypingGroup();
        m_undo.beginGroup();
        registerUndo(start, newEnd, removed, actionName);
        m_undo.endGroup();
    } else {
        // The group stays open across calls, so a run of keys is undone together until the pause
        // timer or another action closes it.
        if (!m_typingGroupOpen) {
            m_undo.beginGroup();
            m_typingGroupOpen = true;
        }
        registerUndo(start, newEnd, removed, actionName);
        restartTypingPause();
    }
    noteEdit();
}

// The inverse covers the range as it is after the edit. Replacing [2, 5) with two bytes registers
// a replacement of [2, 4) by the three removed bytes. Running it calls replace again, which
// registers the opposite change in turn.
void PageDocument::registerUndo(qsizetype start, qsizetype newEnd, const QByteArray &removed,
                                const QString &actionName)
{
    // The history belongs to this document, so its actions never outlive it.
    m_undo.registerUndo([this, start, newEnd, removed, actionName] {
        replace(start, newEnd, removed, actionName, false);
    });
    // The name is translated only here; the action above keeps the untranslated key, so an undo
    // can look it up again.
    m_undo.setActionName(QCoreApplication::translate("Tarvel", actionName.toUtf8().constData()));
}

void PageDocument::closeTypingGroup()
{
    m_typingPause.cancel();
    if (!m_typingGroupOpen)
        return;
    m_typingGroupOpen = false;
    // Guards against ending a group the history no longer has open.
    if (m_undo.groupingLevel() > 0)
        m_undo.endGroup();
}

void PageDocument::restartTypingPause()
{
    m_typingPause = m_environment.scheduler->after(typingPauseDuration, [this] { closeTypingGroup(); });
}

void PageDocument::undo()
{
    // The keys typed so far must form a finished group before the history steps back.
    closeTypingGroup();
    if (m_undo.canUndo())
        m_undo.undo();
}

void PageDocument::redo()
{
    closeTypingGroup();
    if (m_undo.canRedo())
        m_undo.redo();
}

void PageDocument::noteEdit()
{
    m_savedTask.cancel();
    // In these states an edit changes the bytes but neither the state nor the timers: the user
    // must first resolve the problem or save explicitly.
    switch (m_state.kind) {
    case State::Kind::deleted:
    case State::Kind::conflict:
    case State::Kind::failed:
        return;
    default:
        break;
    }
    if (m_bytes == m_baseBytes) {
        // The write under way may be putting other bytes in the file, so matching the old base
        // proves nothing yet; finishWrite compares again.
        if (m_isWriting)
            return;
        m_autosaveTask.cancel();
        setState(State::rest());
        return;
    }
    if (!m_isWriting)
        setState(State::unsaved());
    scheduleAutosave();
}

void PageDocument::scheduleAutosave()
{
    m_autosaveTask = m_environment.scheduler->after(autosaveDelay, [this] { save(false, [] {}); });
}

// Saving --------------------------------------------------------------------

void PageDocument::setReadOnlyReason(const std::optional<QString> &reason)
{
    if (m_readOnlyReason == reason)
        return;
    m_readOnlyReason = reason;
    Q_EMIT readOnlyReasonChanged();
}

// The future also finishes when nothing was written or the write failed; the outcome shows in the
// state.
QFuture<void> PageDocument::save(bool explicitSave)
{
    Completion done;
    save(explicitSave, done);
    return done.future();
}

void PageDocument::save(bool explicitSave, Done done)
{
    if (m_awaitingName)
        return done();
    if (isReadOnly()) {
        // An autosave with nothing unsaved leaves the state alone, so merely holding a read-only
        // page open shows no failure.
        if (explicitSave || m_state.kind == State::Kind::unsaved) {
            m_autosaveTask.cancel();
            setState(State::failed(SaveFailure::outsideFolder()));
        }
        return done();
    }
    bool writes = false;
    // Autosave writes only from unsaved, while an explicit save may also retry a failure. Conflict
    // and deleted never write from here; restore and the conflict actions call write directly.
    switch (m_state.kind) {
    case State::Kind::unsaved:
        writes = true;
        break;
    case State::Kind::failed:
        writes = explicitSave;
        break;
    case State::Kind::rest:
    case State::Kind::moved:
    case State::Kind::saved:
    case State::Kind::updated:
        writes = explicitSave && m_bytes != m_baseBytes;
        break;
    case State::Kind::conflict:
    case State::Kind::saving:
    case State::Kind::deleted:
        writes = false;
        break;
    }
    // A save during a write is dropped, not queued, since finishWrite schedules another if the
    // bytes have moved on.
    if (!writes || m_isWriting || m_isWaitingForFolder)
        return done();
    m_autosaveTask.cancel();
    write(m_baseHash, explicitSave, std::move(done));
}

void PageDocument::whenWriteIdle(Done next)
{
    if (!m_hasCurrentWrite)
        return next();
    // Another waiter may start its write first; then wait for that one too.
    m_writeWaiters.push_back([this, next = std::move(next)]() mutable { whenWriteIdle(std::move(next)); });
}

void PageDocument::write(std::optional<QByteArray> expectedHash, bool explicitSave, Done done)
{
    whenWriteIdle([this, expectedHash = std::move(expectedHash), explicitSave, done = std::move(done)] {
        m_isWriting = true;
        m_hasCurrentWrite = true;
        // Bytes and revision are read when the turn comes, so a write that had to wait sends the
        // newest content.
        performWrite(m_bytes, m_revision, expectedHash, explicitSave, [this, done] {
            m_hasCurrentWrite = false;
            // The list is taken out before it runs, because a waiter may start a write and the
            // ones after it then queue themselves again in m_writeWaiters.
            std::vector<Done> waiters = std::move(m_writeWaiters);
            m_writeWaiters.clear();
            done();
            for (Done &waiter : waiters)
                waiter();
        });
    });
}

void PageDocument::performWrite(const QByteArray &bytes, qint64 revision,
                                const std::optional<QByteArray> &expectedHash, bool explicitSave, Done done)
{
    const qint64 start = m_environment.clock->monotonicMilliseconds();
    // Saving shows only once a write has lasted 500 ms, so quick writes don't flicker in the
    // status.
    m_slowSaveTask = m_environment.scheduler->after(slowSaveThreshold, [this] {
        if (m_isWriting)
            setState(State::saving());
    });
    const QFuture<WriteResult> result
        = m_environment.writer->writePage(bytes, m_fileURL, expectedHash, !expectedHash.has_value());
    // An absent outcome counts as a failure, so finishWrite still runs and clears m_isWriting.
    whenFinished(this, result, [this, bytes, revision, start, explicitSave, done](std::optional<WriteResult> outcome) {
        finishWrite(outcome.value_or(WriteResult::failed(SaveFailure::other(
                        QCoreApplication::translate("Tarvel", "The file couldn’t be written.")))),
                    bytes, revision, start, explicitSave);
        done();
    });
}

void PageDocument::finishWrite(const WriteResult &result, const QByteArray &written, qint64 revisionAtStart,
                               qint64 startMilliseconds, bool explicitSave)
{
    m_slowSaveTask.cancel();
    m_isWriting = false;
    switch (result.kind) {
    case WriteResult::Kind::conflict:
        setState(State::conflict(result.modified));
        return;
    case WriteResult::Kind::failed:
        setState(State::failed(result.failure));
        return;
    case WriteResult::Kind::saved:
        break;
    }
    // The base becomes the snapshot that was written, not m_bytes, which may have been edited
    // since.
    m_baseBytes = written;
    m_baseHash = result.hash;
    m_baseDate = m_environment.clock->now();
    m_baseWasSaved = true;
    setConflictDisk(std::nullopt);
    // Typing a character and undoing it during the write moves the revision from 7 to 9, yet the
    // bytes match the new base and the page is clean.
    const bool clean = m_revision == revisionAtStart || m_bytes == m_baseBytes;
    if (!clean) {
        setState(State::unsaved());
        scheduleAutosave();
        return;
    }
    // A 300 ms autosave goes quietly to rest; a 600 ms one, or any explicit save, shows Saved for
    // two seconds.
    const bool slow = m_environment.clock->monotonicMilliseconds() - startMilliseconds > slowSaveThreshold;
    if (!explicitSave && !slow) {
        setState(State::rest());
        return;
    }
    setState(State::saved());
    m_savedTask = m_environment.scheduler->after(savedDisplayDuration, [this] {
        if (m_state.kind == State::Kind::saved)
            setState(State::rest());
    });
}

QFuture<void> PageDocument::flush()
{
    Completion done;
    if (m_awaitingName) {
        if (m_nameOnFlush)
            whenFinished(this, m_nameOnFlush(), done);
        else
            done();
        return done.future();
    }
    // Waits for a running write first, then saves what was typed during it. Pages in conflict,
    // failed or deleted finish without writing.
    whenWriteIdle([this, done] {
        if (m_state.kind == State::Kind::unsaved || m_state.kind == State::Kind::saving)
            save(false, done);
        else
            done();
    });
    return done.future();
}

void PageDocument::assignFile(const QString &pageID, const QUrl &fileURL, const QByteArray &bytes)
{
    setPageID(pageID);
    setFileURL(fileURL);
    setAwaitingName(false);
    m_baseBytes = bytes;
    m_baseHash = sha256(bytes);
    m_baseWasSaved = true; // the page's file was just written with these bytes
    // Text typed while the file was being created differs from the given bytes, so it is kept and
    // autosaved.
    if (m_bytes == bytes) {
        setState(State::rest());
    } else {
        setState(State::unsaved());
        scheduleAutosave();
    }
}

void PrintTo(const PageDocument::Replacement &replacement, std::ostream *out)
{
    *out << "[" << replacement.start << ", " << replacement.end << ") \"" << replacement.bytes.toStdString() << "\"";
}

} // namespace Tarvel
