#include "Tarvel/App/QuitFlow.h"

#include "Tarvel/App/AppModel.h"
#include "Tarvel/Documents/FutureSupport_p.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace Tarvel {

UnsavedPagesAlert UnsavedPagesAlert::make(const QList<std::shared_ptr<PageDocument>> &documents, bool quitting,
                                          const std::function<QString(const PageDocument &)> &title)
{
    UnsavedPagesAlert alert;
    if (documents.size() == 1)
        alert.message = tr("“%1” couldn’t be saved.").arg(title(*documents.first()));
    else
        alert.message = tr("%n pages couldn’t be saved.", nullptr, int(documents.size()));
    alert.informativeText = quitting ? tr("If you quit, your recent changes will be lost.")
                                     : tr("If you close the window, your recent changes will be lost.");
    alert.saveCopyButton = tr("Save a Copy…");
    alert.cancelButton = tr("Cancel");
    alert.discardButton = quitting ? tr("Quit Without Saving") : tr("Close Without Saving");
    return alert;
}

QString UnsavedPagesAlert::fileNameTitle(const PageDocument &document)
{
    return QFileInfo(document.fileURL().path()).completeBaseName();
}

void QuitFlow::run(AppModel &model, UnsavedPagesPrompter &prompter, std::function<void(bool quit)> reply)
{
    QPointer<AppModel> guarded(&model);
    auto answer = [reply](bool quit) {
        relaunchRequested = false;
        reply(quit);
    };
    auto quitNow = [guarded, answer] {
        if (guarded) {
            guarded->setIsTerminating(true);
            guarded->writeSession(false);
        }
        if (relaunchRequested)
            relaunchApplication();
        answer(true);
    };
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
        const UnsavedPagesAlert alert = UnsavedPagesAlert::make(unsaved, true, &UnsavedPagesAlert::fileNameTitle);
        prompter.ask(alert, [&prompter, unsaved, answer, quitNow](UnsavedPagesPrompter::Choice choice) {
            switch (choice) {
            case UnsavedPagesPrompter::Choice::saveCopy:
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

bool QuitFlow::relaunchApplication()
{
    const QString script = QStringLiteral("while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; exec \"$2\"");
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), script, QStringLiteral("relaunch"),
                                    QString::number(QCoreApplication::applicationPid()),
                                    QCoreApplication::applicationFilePath()});
}

} // namespace Tarvel
