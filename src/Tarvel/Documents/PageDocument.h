#pragma once

#include "Platform/Clock.h"
#include "Platform/FileSystem.h"
#include "Platform/Scheduler.h"
#include "Platform/UndoHistory.h"
#include "Tarvel/Documents/PageDocumentState.h"
#include "Tarvel/Documents/WriteResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tarvel {

class PageWriting;

// One open page: its bytes, the base it was loaded or last saved with, its status,
// its own undo history and the timers that save it a second after typing stops.
// Lives on the main thread and is held by std::shared_ptr (no QObject parent).
// Offsets are UTF-8 byte offsets into bytes(); ranges are half-open. Each observed
// property has a change signal that is emitted only when the value changes (an
// edit's byte replacement and every revision step always notify).
class PageDocument final : public QObject
{
    Q_OBJECT

public:
    using State = PageDocumentState;

    // What a document works with; tests put in a fake writer, a manual clock and
    // scheduler, and a trash of their own.
    struct Environment
    {
        std::shared_ptr<PageWriting> writer;
        Clock *clock = nullptr;
        Scheduler *scheduler = nullptr;
        // Moves a file to the user's Trash.
        std::function<std::optional<FileError>(const QString &path)> trashItem;

        // The coordinated page writer, the system clock, main-thread timers, QFile::moveToTrash.
        static Environment standard();
    };

    struct Replacement
    {
        qsizetype start = 0;
        qsizetype end = 0;
        QByteArray bytes;
        friend bool operator==(const Replacement &, const Replacement &) = default;
    };

    // Durations, in milliseconds of monotonic time.
    static constexpr qint64 autosaveDelay = 1000;
    static constexpr qint64 slowSaveThreshold = 500;
    static constexpr qint64 savedDisplayDuration = 2000;
    static constexpr qint64 typingPauseDuration = 1000;
    static constexpr qint64 updatedDisplayDuration = 3000;

    PageDocument(QString pageID, QUrl fileURL, QByteArray bytes, Environment environment = Environment::standard());
    // A page with no file yet: empty, awaiting a name, never written until assignFile.
    static std::shared_ptr<PageDocument> untitled(QString pageID, QUrl fileURL,
                                                  Environment environment = Environment::standard());
    ~PageDocument() override;

    const QString &pageID() const { return m_pageID; }
    const QUrl &fileURL() const { return m_fileURL; }
    bool awaitingName() const { return m_awaitingName; }
    const QByteArray &bytes() const { return m_bytes; }
    const State &state() const { return m_state; }
    qint64 revision() const { return m_revision; }
    const QByteArray &baseBytes() const { return m_baseBytes; }
    const QByteArray &baseHash() const { return m_baseHash; }
    const QDateTime &baseDate() const { return m_baseDate; }
    // Whether the base was written by a save, rather than read when the page opened
    // or reloaded.
    bool baseWasSaved() const { return m_baseWasSaved; }
    const std::optional<QDateTime> &lastEditDate() const { return m_lastEditDate; }
    const std::optional<QDateTime> &editedSince() const { return m_editedSince; }
    const std::optional<QByteArray> &conflictDisk() const { return m_conflictDisk; }
    const std::optional<qsizetype> &lastChangeEnd() const { return m_lastChangeEnd; }
    bool isWriting() const { return m_isWriting; }
    bool isWaitingForFolder() const { return m_isWaitingForFolder; }
    UndoHistory &undoManager() { return m_undo; }
    const std::shared_ptr<PageWriting> &writer() const { return m_environment.writer; }
    // Why the page cannot be changed (its file lies outside the documentation
    // folder), for the window's banner; absent for an editable page. A read-only
    // page refuses edits, and saving it ends in a failed state instead of writing.
    const std::optional<QString> &readOnlyReason() const { return m_readOnlyReason; }
    bool isReadOnly() const { return m_readOnlyReason.has_value(); }
    void setReadOnlyReason(const std::optional<QString> &reason);

    // Set by the open folder (relocation, outside moves) and the store.
    void setPageID(const QString &pageID);
    void setFileURL(const QUrl &fileURL);
    void setIsWaitingForFolder(bool waiting);
    // Set directly only by the folder-change check (deleted), after cancelling the
    // autosave and notice timers.
    void setState(const State &state);
    void cancelAutosaveTask() { m_autosaveTask.cancel(); }
    void cancelNoticeTask() { m_noticeTask.cancel(); }
    // Run by flush instead of saving while the page awaits a name.
    void setNameOnFlush(std::function<QFuture<void>()> action) { m_nameOnFlush = std::move(action); }

    // Editing. A replacement whose range is not within the bytes (negative start,
    // start after end, end beyond the bytes) is refused without any change.
    void replace(qsizetype start, qsizetype end, const QByteArray &newBytes, const QString &actionName, bool typing);
    static Replacement narrowReplacement(const QByteArray &bytes, qsizetype start, qsizetype end,
                                         const QByteArray &replacement);
    void undo();
    void redo();
    void closeTypingGroup();

    // Saving. The futures finish when the operation is done on the main thread.
    QFuture<void> save(bool explicitSave);
    QFuture<void> flush();
    void assignFile(const QString &pageID, const QUrl &fileURL, const QByteArray &bytes);

    // Changes on disk and their resolution.
    void diskChanged(const QByteArray &diskBytes, std::optional<FileTimestamp> modified);
    void movedOnDisk(const QString &pageID, const QUrl &fileURL, const QString &place);
    QFuture<void> reloadFromDisk();
    QFuture<void> restore();
    QFuture<void> replaceDiskVersionWithMine();
    QFuture<void> combineVersions(const QByteArray &mergedBytes, const QByteArray &diskBytes);

    // "intro (disk version 14-05).md" for intro.md kept at 14:05 local time.
    static QString keptDiskVersionName(const QString &pageFileName, const QTime &localTime);

Q_SIGNALS:
    void pageIDChanged();
    void fileURLChanged();
    void awaitingNameChanged();
    void bytesChanged();
    void stateChanged();
    void revisionChanged();
    void conflictDiskChanged();
    void isWaitingForFolderChanged();
    void readOnlyReasonChanged();

private:
    using Done = std::function<void()>;

    void setBytes(const QByteArray &bytes);
    void setConflictDisk(std::optional<QByteArray> disk);
    void setAwaitingName(bool awaiting);
    void bumpRevision();
    void takeBase(const QByteArray &bytes);
    void clearUndoHistory();
    State restingState() const;

    void noteEdit();
    void registerUndo(qsizetype start, qsizetype newEnd, const QByteArray &removed, const QString &actionName);
    void restartTypingPause();
    void scheduleAutosave();
    void save(bool explicitSave, Done done);
    void whenWriteIdle(Done next);
    void write(std::optional<QByteArray> expectedHash, bool explicitSave, Done done);
    void performWrite(const QByteArray &bytes, qint64 revision, const std::optional<QByteArray> &expectedHash,
                      bool explicitSave, Done done);
    void finishWrite(const WriteResult &result, const QByteArray &written, qint64 revisionAtStart,
                     qint64 startMilliseconds, bool explicitSave);
    void adoptDiskVersion(const QByteArray &diskBytes);
    void showNotice(const State &notice);
    std::optional<FileError> copyDiskVersion(const QByteArray &diskBytes, const QString &pagePath,
                                             const QDateTime &date);
    // Takes the disk bytes by value: callers pass conflictDisk, which this clears.
    void keepDiskVersionThenWrite(QByteArray diskBytes, Done done);

    Environment m_environment;
    QString m_pageID;
    QUrl m_fileURL;
    bool m_awaitingName = false;
    QByteArray m_bytes;
    State m_state;
    qint64 m_revision = 0;
    QByteArray m_baseBytes;
    QByteArray m_baseHash;
    QDateTime m_baseDate;
    bool m_baseWasSaved = false;
    std::optional<QDateTime> m_lastEditDate;
    std::optional<QDateTime> m_editedSince;
    std::optional<QByteArray> m_conflictDisk;
    UndoHistory m_undo;
    bool m_isWriting = false;
    bool m_hasCurrentWrite = false;
    std::vector<Done> m_writeWaiters;
    std::optional<qsizetype> m_lastChangeEnd;
    bool m_typingGroupOpen = false;
    std::function<QFuture<void>()> m_nameOnFlush;
    bool m_isWaitingForFolder = false;
    std::optional<QString> m_readOnlyReason;

    ScheduledTimer m_autosaveTask;
    ScheduledTimer m_savedTask;
    ScheduledTimer m_typingPause;
    ScheduledTimer m_noticeTask;
    ScheduledTimer m_slowSaveTask;
};

void PrintTo(const PageDocument::Replacement &replacement, std::ostream *out);

} // namespace Tarvel
