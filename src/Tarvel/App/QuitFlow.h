#pragma once

#include "Tarvel/Documents/PageDocument.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>

namespace Tarvel {

class AppModel;

// The texts of the warning about pages that could not be saved, for quitting or for
// closing a window.
struct UnsavedPagesAlert
{
    Q_DECLARE_TR_FUNCTIONS(UnsavedPagesAlert)

public:
    QString message;
    QString informativeText;
    QString saveCopyButton;
    QString cancelButton;
    QString discardButton; // destructive

    // `title` gives a document's title; one document is named, more are counted. The
    // informative text says first why each page is unsaved, where its state tells
    // (changed or deleted on disk, a failed write, its folder gone).
    static UnsavedPagesAlert make(const QList<std::shared_ptr<PageDocument>> &documents, bool quitting,
                                  const std::function<QString(const PageDocument &)> &title);
    // A page's title when no tree names it: the page file's name without its extension.
    static QString fileNameTitle(const PageDocument &document);
};

// Asks the user what to do with pages that could not be saved, without blocking:
// the answer comes back later on the main thread.
class UnsavedPagesPrompter
{
public:
    enum class Choice { saveCopy, cancel, discard };
    virtual ~UnsavedPagesPrompter() = default;
    virtual void ask(const UnsavedPagesAlert &alert, std::function<void(Choice)> answer) = 0;
    // Offers to save a copy of each document, one after the other.
    virtual void saveCopies(const QList<std::shared_ptr<PageDocument>> &documents, std::function<void()> done) = 0;
};

// Quitting: flush every page, ask about the pages that still need attention, and on
// quitting mark the model terminating and write the session synchronously.
class QuitFlow
{
public:
    // reply(true) means quit now; reply(false) means stay. Clears relaunchRequested.
    static void run(AppModel &model, UnsavedPagesPrompter &prompter, std::function<void(bool quit)> reply);

    // Ending at the system's request (the session logging out, SIGTERM): nothing is
    // asked. Every page is flushed (for at most flushLimit milliseconds), each page
    // that is still unsaved is kept as a copy, the model is marked
    // terminating and the session written synchronously; then done runs with the
    // paths of the copies.
    static constexpr int flushLimit = 4000;
    // A copy is a new file below the state folder's "Unsaved Pages/<time>/", under
    // the page's folder and file name, or where that fails beside the page as
    // "<name> (unsaved changes).md"; no file is ever replaced. A page that can be kept
    // nowhere is reported on the standard error.
    static void terminate(AppModel &model, std::function<void(const QStringList &copies)> done);

    // Set by the settings' relaunch action; read and cleared by every quit attempt.
    static inline bool relaunchRequested = false;
    // Starts a shell that waits for this process to end and starts the program again.
    static bool relaunchApplication();
};

} // namespace Tarvel
