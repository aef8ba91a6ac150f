#pragma once

#include "Platform/CancelToken.h"
#include "Preview/Clipboard/AttachmentContext.h"
#include "Preview/Clipboard/AttachmentReceiver.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace Tarvel {

class AttachmentCopier;

// What the page shows for one file or pasted image that is queued, being copied or
// failed. Main thread only; changed() follows every change of fileName and state.
class AttachmentPlaceholder : public QObject
{
    Q_OBJECT
public:
    struct State
    {
        enum class Tag { waiting, copying, failed };
        Tag tag = Tag::waiting;
        qint64 done = 0;  // copying: bytes written
        qint64 total = 0; // copying: bytes of the source, 0 until the first report
        QString reason;   // failed: localised, shown to the user
        static State waiting() { return {}; }
        static State copying(qint64 done, qint64 total) { return {Tag::copying, done, total, {}}; }
        static State failed(const QString &reason) { return {Tag::failed, 0, 0, reason}; }
        friend bool operator==(const State &, const State &) = default;
    };

    AttachmentPlaceholder(QString fileName, bool isImage, QObject *parent = nullptr);

    const QUuid id;
    const bool isImage; // an image or a diagram file

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    State state() const { return m_state; }
    void setState(const State &state);

    // The line shown: "Waiting to copy name…", "Copying name… 1 of 3 MB", "name wasn’t
    // added — reason.".
    QString message() const;
    // Decimal units: "%1 of %2 KB" below 1,000,000 bytes in all (at least 1 KB
    // shown), else "%1 of %2 MB".
    static QString progressText(qint64 done, qint64 total);

    // The buttons; they do nothing until the adder sets them.
    std::function<void()> onCancel, onRetry, onRemove;

Q_SIGNALS:
    void changed();

private:
    QString m_fileName;
    State m_state;
};

// What the adder needs of the page it adds to. The page owns the adder.
class AttachmentPage
{
public:
    virtual ~AttachmentPage() = default;
    // The page source now; none when the page has none.
    virtual std::optional<QByteArray> documentBytes() const = 0;
    virtual std::optional<AttachmentContext> attachmentContext() const = 0;
    virtual QString lineEnding() const = 0;
    // Applies the edit as one undoable change named by its action name.
    virtual void commit(const ListEditing::Edit &edit) = 0;
    // Selects the rendered image or file whose source starts at offset.
    virtual void selectAttachment(qsizetype offset) = 0;
    // placeholders: show the placeholders anew (after rebasing the adder on the
    // current bytes); otherwise only keep the selection in the text.
    virtual void refreshAfterAttachmentEdit(bool placeholders) = 0;
};

// The page's queue of attachment copies: each file or pasted image is copied into
// the page's folder under "assets" by the copier, off the main thread and one at a
// time, and its link is written as a paragraph of its own at the place it was
// queued for, as one undoable edit. Offsets are UTF-8 bytes of the page source;
// they follow the page's edits (rebase). Main thread only.
class AttachmentAdder : public QObject, public AttachmentReceiver
{
    Q_OBJECT
public:
    static constexpr int showDelay = 300;      // milliseconds before a placeholder shows
    static constexpr int progressInterval = 100; // milliseconds between progress updates

    using SuffixSource = std::function<QString()>;

    explicit AttachmentAdder(AttachmentPage *page, QObject *parent = nullptr);
    ~AttachmentAdder() override; // cancels the copy in progress

    // Queues one job per source, in order, all at offset. Refuses (false) without
    // bytes, context or sources. inCell: the links go into the table cell text at
    // offset, one after the other, rather than into paragraphs of their own.
    bool add(const QList<AttachmentSource> &sources, qsizetype offset, bool inCell) override;
    // Queues one job that puts the source in place of the file of the image whose
    // Markdown begins at offset and whose source is oldSource; when that image is no
    // longer there once the copy is done, the file is added after the image's block.
    bool replace(qsizetype offset, const QByteArray &oldSource, const AttachmentSource &source);
    void cancel(const QUuid &id);
    void retry(const QUuid &id);
    void remove(const QUuid &id);

    QList<AttachmentPlaceholder *> shownPlaceholders() const;
    std::optional<qsizetype> offsetOfPlaceholder(const AttachmentPlaceholder *placeholder) const;
    // Moves the offsets of the jobs from the last seen bytes to these.
    void rebase(const QByteArray &bytes);

    bool isIdle() const { return m_jobs.isEmpty(); }
    // The suffix of a new attachments folder; random unless set.
    void setSuffixSource(SuffixSource salt) { m_salt = std::move(salt); }

Q_SIGNALS:
    // The queue changed (a job was queued, finished, dropped or failed).
    void jobsChanged();

private:
    struct Job
    {
        AttachmentPlaceholder *placeholder = nullptr; // owned by the adder
        AttachmentSource source;
        qsizetype offset = 0;
        bool shown = false;
        std::optional<qsizetype> replacing; // the image whose file this job replaces
        QByteArray replacingSource;         // that image's source as it was
        bool inCell = false;                // the link goes into a table cell's text
    };
    struct Running;

    int indexOf(const QUuid &id) const;
    bool enqueue(const QList<AttachmentSource> &sources, qsizetype offset, bool inCell);
    void startSoon();
    void startWorker();
    void runJob(const QUuid &id);
    void compare(const QUuid &id);
    void copy(const QUuid &id, bool replacing);
    void copied(const QUuid &id, const QString &failure, bool nameTaken, bool cancelled);
    void endRun(const QUuid &id);
    void markShown(const QUuid &id);
    void markFailed(const QUuid &id, const QString &reason);
    void drop(const QUuid &id);
    void finish(const QUuid &id, const QString &linkPath);
    QString folderFor(const AttachmentContext &context);
    void sweepPartials(const QString &folderPath) const;

    AttachmentPage *m_page;
    std::unique_ptr<AttachmentCopier> m_copier;
    QList<Job> m_jobs;
    QByteArray m_snapshot;
    std::unique_ptr<Running> m_running;
    QHash<QString, QString> m_folders; // page path -> attachments folder
    SuffixSource m_salt;
    QTimer *m_progressTimer;
};

} // namespace Tarvel
