#include "Tarvel/Documents/PageDocument.h"

#include "Tarvel/Documents/CoordinatedPageWriter.h"
#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Documents/PageWriting.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// How a page document follows its file on disk and resolves conflicts with it.
namespace Tarvel {

namespace {

QByteArray sha256(const QByteArray &bytes)
{
    return CoordinatedPageWriter::hash(bytes);
}

} // namespace

void PageDocument::diskChanged(const QByteArray &diskBytes, std::optional<FileTimestamp> modified)
{
    if (m_awaitingName || m_isWriting)
        return;
    if (sha256(diskBytes) == m_baseHash) {
        if (m_state.kind == State::Kind::conflict || m_state.kind == State::Kind::deleted) {
            setState(restingState());
            if (m_state.kind == State::Kind::unsaved)
                scheduleAutosave();
        }
        return;
    }
    if (m_bytes == m_baseBytes) {
        adoptDiskVersion(diskBytes);
        return;
    }
    m_autosaveTask.cancel();
    setConflictDisk(diskBytes);
    setState(State::conflict(modified));
}

void PageDocument::adoptDiskVersion(const QByteArray &diskBytes)
{
    setBytes(diskBytes);
    takeBase(diskBytes);
    setConflictDisk(std::nullopt);
    bumpRevision();
    clearUndoHistory();
    m_autosaveTask.cancel();
    showNotice(State::updated());
}

void PageDocument::showNotice(const State &notice)
{
    setState(notice);
    m_noticeTask = m_environment.scheduler->after(updatedDisplayDuration, [this, notice] {
        if (m_state == notice)
            setState(restingState());
    });
}

void PageDocument::movedOnDisk(const QString &pageID, const QUrl &fileURL, const QString &place)
{
    setPageID(pageID);
    setFileURL(fileURL);
    // The new file holds the base: a check that ran on the tree from before the move
    // may have marked the page deleted, which must not stop it saving.
    if (m_state.kind == State::Kind::deleted) {
        setState(restingState());
        if (m_state.kind == State::Kind::unsaved)
            scheduleAutosave();
    }
    if (m_bytes != m_baseBytes)
        return;
    switch (m_state.kind) {
    case State::Kind::rest:
    case State::Kind::updated:
    case State::Kind::saved:
        showNotice(State::moved(place));
        break;
    default:
        break;
    }
}

QFuture<void> PageDocument::reloadFromDisk()
{
    Completion done;
    whenFinished(this, m_environment.writer->readPageBytes(m_fileURL),
                 [this, done](std::optional<FileResult<QByteArray>> read) {
                     if (read && std::holds_alternative<QByteArray>(*read)) {
                         const QByteArray disk = std::get<QByteArray>(*read);
                         setBytes(disk);
                         takeBase(disk);
                         setConflictDisk(std::nullopt);
                         bumpRevision();
                         clearUndoHistory();
                         m_autosaveTask.cancel();
                         setState(State::rest());
                     }
                     done();
                 });
    return done.future();
}

QFuture<void> PageDocument::restore()
{
    Completion done;
    // A failure to make the folder shows in the write that follows.
    FileSystem::makeFolders(QFileInfo(m_fileURL.toLocalFile()).absolutePath());
    write(std::nullopt, false, done);
    return done.future();
}

QFuture<void> PageDocument::replaceDiskVersionWithMine()
{
    Completion done;
    if (m_conflictDisk) {
        keepDiskVersionThenWrite(*m_conflictDisk, done);
        return done.future();
    }
    whenFinished(this, m_environment.writer->readPageBytes(m_fileURL),
                 [this, done](std::optional<FileResult<QByteArray>> read) {
                     if (read && std::holds_alternative<QByteArray>(*read))
                         return keepDiskVersionThenWrite(std::get<QByteArray>(*read), done);
                     const FileError error = read ? std::get<FileError>(*read) : FileError::fromErrno(EIO);
                     if (!error.isNotFound()) {
                         // A file that exists but cannot be read is never written over
                         // unseen: its version could not be kept.
                         setState(State::failed(CoordinatedPageWriter::failureFor(error)));
                         return done();
                     }
                     setConflictDisk(std::nullopt);
                     write(std::nullopt, true, done);
                 });
    return done.future();
}

void PageDocument::keepDiskVersionThenWrite(QByteArray diskBytes, Done done)
{
    if (copyDiskVersion(diskBytes, m_fileURL.toLocalFile(), m_environment.clock->now())) {
        setState(State::failed(SaveFailure::other(QCoreApplication::translate(
            "Tarvel", "Tarvel couldn’t keep a copy of the disk version in the Trash, so nothing was replaced."))));
        return done();
    }
    const QByteArray expected = sha256(diskBytes);
    setConflictDisk(std::nullopt);
    write(expected, true, std::move(done));
}

QString PageDocument::keptDiskVersionName(const QString &pageFileName, const QTime &localTime)
{
    const qsizetype dot = pageFileName.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? pageFileName.left(dot) : pageFileName;
    const QString name = stem + QLatin1String(" (disk version ") + localTime.toString(QStringLiteral("HH-mm"))
        + QLatin1Char(')');
    return hasExtension ? name + pageFileName.mid(dot) : name;
}

std::optional<FileError> PageDocument::copyDiskVersion(const QByteArray &diskBytes, const QString &pagePath,
                                                       const QDateTime &date)
{
    // Prepared beside the page rather than in the system's temporary folder, which is
    // often a memory file system: the Trash takes files by renaming them, and a file
    // on another file system would not go to the Trash of the user's data.
    const QFileInfo page(pagePath);
    const QString folder = page.absolutePath() + QLatin1String("/.tarvel-disk-version-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0)
        return FileError::fromErrno(errno);
    const QString copy = folder + QLatin1Char('/') + keptDiskVersionName(page.fileName(), date.toLocalTime().time());
    std::optional<FileError> failure = FileSystem::writeNew(copy, diskBytes);
    if (!failure)
        failure = m_environment.trashItem(copy);
    // The page itself still holds the disk version when keeping fails, so the
    // prepared copy is not needed and must not stay behind in the user's folder.
    if (failure)
        ::unlink(QFile::encodeName(copy).constData());
    ::rmdir(QFile::encodeName(folder).constData());
    return failure;
}

QFuture<void> PageDocument::combineVersions(const QByteArray &mergedBytes, const QByteArray &diskBytes)
{
    Completion done;
    takeBase(diskBytes);
    setConflictDisk(std::nullopt);
    setState(m_bytes == diskBytes ? State::rest() : State::unsaved());
    if (mergedBytes != m_bytes) {
        const Replacement narrowed = narrowReplacement(m_bytes, 0, m_bytes.size(), mergedBytes);
        replace(narrowed.start, narrowed.end, narrowed.bytes, QString::fromUtf8(QT_TRANSLATE_NOOP("Tarvel", "Combine Versions")), false);
    }
    m_autosaveTask.cancel();
    if (m_bytes == m_baseBytes) {
        setState(State::rest());
        done();
        return done.future();
    }
    save(true, done);
    return done.future();
}

} // namespace Tarvel
