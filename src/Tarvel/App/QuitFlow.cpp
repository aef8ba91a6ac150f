/*
 * Takes the program from a quit request to the point where it may end, and words the alert about
 * unsaved pages. Both ways of ending first flush the pages through the model and go on when that
 * finishes. The interactive one asks about what is still unsaved and answers quit or stay; the
 * other asks nothing, stops waiting after a time limit and writes copies to new files. Before
 * reporting the end, both mark the model terminating and write the session. They hold the model
 * through a QPointer, as it may be gone when the continuation runs.
 */
#include "Tarvel/App/QuitFlow.h"

#include "Tarvel/App/AppModel.h"
#include "Tarvel/Documents/FutureSupport_p.h"
#include "Platform/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cerrno>

namespace Tarvel {

namespace {

// Why the page is unsaved, for an alert that names it already; empty when its state
// does not tell.
QString reason(const PageDocument &document)
{
    const PageDocument::State &state = document.state();
    switch (state.kind) {
    case PageDocument::State::Kind::conflict:
        return UnsavedPagesAlert::tr("It changed on disk while you were editing it.");
    case PageDocument::State::Kind::deleted:
        return UnsavedPagesAlert::tr("It was deleted on disk.");
    case PageDocument::State::Kind::failed:
        return state.failure.cause();
    default:
        break;
    }
    // A conflict, a deletion or a failure has already returned, so the missing folder is named
    // only when the state itself gives no reason.
    return document.isWaitingForFolder() ? UnsavedPagesAlert::tr("Its folder is not available.") : QString();
}

// The same, naming the page among others.
QString namedReason(const PageDocument &document, const QString &title)
{
    const PageDocument::State &state = document.state();
    switch (state.kind) {
    case PageDocument::State::Kind::conflict:
        return UnsavedPagesAlert::tr("“%1” changed on disk.").arg(title);
    case PageDocument::State::Kind::deleted:
        return UnsavedPagesAlert::tr("“%1” was deleted on disk.").arg(title);
    case PageDocument::State::Kind::failed:
        // Both values go into one arg call, so a title that contains "%2" is not itself filled in
        // with the cause.
        return UnsavedPagesAlert::tr("“%1”: %2").arg(title, state.failure.cause());
    default:
        break;
    }
    return document.isWaitingForFolder() ? UnsavedPagesAlert::tr("“%1” is in a folder that is not available.").arg(title)
                                         : QString();
}

} // namespace

// With one document, the reason and the loss share a line, as the message already names the page.
// With more, each reason names its page on a line of its own, followed by a blank line and the
// loss.
UnsavedPagesAlert UnsavedPagesAlert::make(const QList<std::shared_ptr<PageDocument>> &documents, bool quitting,
                                          const std::function<QString(const PageDocument &)> &title)
{
    UnsavedPagesAlert alert;
    QStringList reasons;
    if (documents.size() == 1) {
        alert.message = tr("“%1” couldn’t be saved.").arg(title(*documents.first()));
        reasons.append(reason(*documents.first()));
    } else {
        alert.message = tr("%n pages couldn’t be saved.", nullptr, int(documents.size()));
        for (const std::shared_ptr<PageDocument> &document : documents) {
            if (document)
                reasons.append(namedReason(*document, title(*document)));
        }
    }
    // Pages whose state tells nothing gave empty strings, which would show as blank lines. With
    // two pages, one in conflict and one unexplained, the text becomes one reason, a blank line
    // and the loss.
    reasons.removeAll(QString());
    const QString loss = quitting ? tr("If you quit, your recent changes will be lost.")
                                  : tr("If you close the window, your recent changes will be lost.");
    if (reasons.isEmpty())
        alert.informativeText = loss;
    else if (documents.size() == 1)
        alert.informativeText = reasons.first() + u' ' + loss;
    else
        alert.informativeText = reasons.join(u'\n') + QStringLiteral("\n\n") + loss;
    alert.saveCopyButton = tr("Save a Copy…");
    alert.cancelButton = tr("Cancel");
    alert.discardButton = quitting ? tr("Quit Without Saving") : tr("Close Without Saving");
    return alert;
}

QString UnsavedPagesAlert::fileNameTitle(const PageDocument &document)
{
    // Only the last extension goes: "notes.v2.md" becomes "notes.v2".
    return QFileInfo(document.fileURL().path()).completeBaseName();
}

void QuitFlow::run(AppModel &model, UnsavedPagesPrompter &prompter, std::function<void(bool quit)> reply)
{
    QPointer<AppModel> guarded(&model);
    auto answer = [reply](bool quit) {
        // Cleared before reply runs, whichever way the attempt ends, so a cancelled quit leaves no
        // relaunch behind for the next one.
        relaunchRequested = false;
        reply(quit);
    };
    auto quitNow = [guarded, answer] {
        if (guarded) {
            guarded->setIsTerminating(true);
            guarded->writeSession(false);
        }
        // Must come before answer, which clears the flag.
        if (relaunchRequested)
            relaunchApplication();
        answer(true);
    };
    // The prompter is held by reference across the flush and the user's answer, so it must outlive
    // both.
    whenFinished(&model, model.flushAll(), [guarded, &prompter, answer, quitNow] {
        if (!guarded) {
            quitNow();
            return;
        }
        const QList<std::shared_ptr<PageDocument>> unsaved = guarded->unsavedDocuments();
        if (unsaved.isEmpty()) {
            quitNow();
            return;
        }
        const UnsavedPagesAlert alert = UnsavedPagesAlert::make(
            unsaved, true, [guarded](const PageDocument &document) {
                return guarded ? guarded->pageTitle(document) : UnsavedPagesAlert::fileNameTitle(document);
            });
        prompter.ask(alert, [&prompter, unsaved, answer, quitNow](UnsavedPagesPrompter::Choice choice) {
            switch (choice) {
            case UnsavedPagesPrompter::Choice::saveCopy:
                // Saving copies does not quit: the answer is to stay, and a later attempt flushes
                // and looks for unsaved pages afresh.
                prompter.saveCopies(unsaved, [answer] { answer(false); });
                return;
            case UnsavedPagesPrompter::Choice::discard:
                quitNow();
                return;
            case UnsavedPagesPrompter::Choice::cancel:
                answer(false);
                return;
            }
        });
    });
}

namespace {

// Creates path with bytes, or "name 2.ext", "name 3.ext" … beside it when taken.
std::optional<QString> writeFresh(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Tries path itself, then the numbers 2 to 99. For "a.b.md" the second candidate is "a.b
    // 2.md", as only the last extension is split off.
    for (int number = 1; number < 100; ++number) {
        const QString candidate = number == 1 ? path
                                              : info.dir().filePath(stem + QLatin1Char(' ') + QString::number(number)
                                                                    + suffix);
        const std::optional<FileError> error = FileSystem::writeNew(candidate, bytes);
        if (!error)
            return candidate;
        // A taken name alone leads to the next number; any other error ends the search, and
        // keepCopies can then try its other place.
        if (error->code != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// Writes the current bytes of each document to a new file; gives the paths written.
QStringList keepCopies(const QList<std::shared_ptr<PageDocument>> &documents, const QString &stateFolder,
                       const QDateTime &now)
{
    QStringList written;
    // Worked out once, so all copies of this call share one batch folder.
    const QString batch = QDir(stateFolder).filePath(QStringLiteral("Unsaved Pages/")
                                                     + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
    for (const std::shared_ptr<PageDocument> &document : documents) {
        const QString file = document->fileURL().isLocalFile() ? document->fileURL().toLocalFile() : QString();
        const QFileInfo page(file);
        // Kept under the page's own folder and name, so pages of two folders never meet.
        const QString folderName = page.dir().dirName().isEmpty() ? QStringLiteral("Pages") : page.dir().dirName();
        const QString name = file.isEmpty() ? QStringLiteral("Untitled.md") : page.fileName();
        std::optional<QString> path;
        // This is only the last part of the folder's path. Two folders that end in the same name
        // share it, and writeFresh then numbers equal file names.
        const QString inState = QDir(batch).filePath(folderName);
        if (!stateFolder.isEmpty() && !FileSystem::makeFolders(inState))
            path = writeFresh(QDir(inState).filePath(name), document->bytes());
        // The fallback is the page's own folder, where the added words keep the name apart from
        // the page's: "intro.md" gives "intro (unsaved changes).md". A page without a local file
        // has no such place.
        if (!path && !file.isEmpty()) {
            const QString beside = page.dir().filePath(page.completeBaseName() + QStringLiteral(" (unsaved changes).")
                                                       + (page.suffix().isEmpty() ? QStringLiteral("md") : page.suffix()));
            path = writeFresh(beside, document->bytes());
        }
        if (path)
            written.append(*path);
        else
            qWarning("Tarvel: the unsaved changes of %s could not be kept anywhere", qPrintable(document->pageID()));
    }
    return written;
}

} // namespace

void QuitFlow::terminate(AppModel &model, std::function<void(const QStringList &copies)> done)
{
    QPointer<AppModel> guarded(&model);
    // Shared because end is copied into both the timer and the flush continuation; a plain bool
    // would give each copy its own flag, and the ending would run twice.
    auto finished = std::make_shared<bool>(false);
    auto end = [guarded, finished, done] {
        if (std::exchange(*finished, true))
            return;
        QStringList copies;
        if (guarded) {
            copies = keepCopies(guarded->unsavedDocuments(), guarded->location().directory,
                                QDateTime::currentDateTime());
            for (const QString &copy : copies)
                qWarning("Tarvel: unsaved changes kept in %s", qPrintable(copy));
            guarded->setIsTerminating(true);
            guarded->writeSession(false);
        }
        done(copies);
    };
    // A write that hangs (a lost network folder) must not keep the session from ending.
    QTimer::singleShot(flushLimit, &model, end);
    // Whichever comes first, the finished flush or the timer, does the work; the later one returns
    // at once. After a timeout, the pages the model still counts as unsaved are copied.
    whenFinished(&model, model.flushAll(), end);
}

bool QuitFlow::relaunchApplication()
{
    // kill -0 sends no signal and only tests, every 0.2 seconds, whether the process still exists.
    // The process id arrives as $1 and the program's path as $2, quoted so that a path with spaces
    // stays whole; "relaunch" merely fills $0.
    const QString script = QStringLiteral("while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; exec \"$2\"");
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), script, QStringLiteral("relaunch"),
                                    QString::number(QCoreApplication::applicationPid()),
                                    QCoreApplication::applicationFilePath()});
}

} // namespace Tarvel
