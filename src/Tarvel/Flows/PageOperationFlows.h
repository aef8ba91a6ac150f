#pragma once

#include "FileOps/AttachmentPlanner.h"
#include "FileOps/PageOperationRunner.h"
#include "FileOps/PagePlanner.h"
#include "Platform/UndoHistory.h"
#include "Tarvel/Flows/PageOperationSubject.h"
#include "Tarvel/Flows/PageOperationTexts.h"
#include "Tarvel/Sidebar/SidebarDrop.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace Tarvel {

class DocumentationTree;
class OpenFolder;
class PageOperationPrompter;
class WindowNavigation;

struct PageOperationFlowsServices
{
    PageOperationRunner::MoveToTrash moveToTrash = &PageOperationRunner::defaultMoveToTrash;
    // Where "don't ask again" for child pages is kept; never recorded when null.
    QSettings *defaults = nullptr;
};

// The page operations of one documentation window: each flow saves the open pages and
// stops on a conflict, reads the pages, plans, asks where it must, runs the plan and
// applies the result to the open documents, the tree and the navigation. Every run is
// one step of the window's operation undo history; undo runs the inverse plan the
// runner returned, redo the forward plan again, each registering the other at once.
// Flows continue through callbacks on the main thread; the callbacks do not run when
// the flows object is gone. Main thread.
// No Q_OBJECT: the header shares a name with the edit model's page snapshot and must
// stay out of the module's combined moc unit.
class PageOperationFlows final : public QObject
{
public:
    using Services = PageOperationFlowsServices;
    using Done = std::function<void(bool succeeded)>;

    inline static const QString skipChildPageAlertKey = QStringLiteral("SkipChildPageConversionAlert");

    // All of them must outlive the flows.
    PageOperationFlows(OpenFolder &folder, WindowNavigation &navigation, WindowPresentation &presentation,
                       PageOperationPrompter &prompter, Services services = {}, QObject *parent = nullptr);
    ~PageOperationFlows() override;

    UndoHistory &undoHistory() { return m_undo; }
    // Where "don't ask again" is kept; it must outlive the flows.
    void setDefaults(QSettings *defaults) { m_services.defaults = defaults; }
    OpenFolder &folder() const { return m_folder; }

    // Starts the flow of a request the flows carry out directly (duplicate, trash, new
    // child page or section, move up or down, Home page); false for the kinds that need
    // a sheet first (rename, move, section page, unused attachments).
    bool perform(const WindowPresentation::PageRequest &request);

    // Saves every open page; gives the title of an open page in conflict, if any.
    void prepare(std::function<void(std::optional<QString> conflict)> then);
    // The bytes of every file of the tree's file table that could be read; off the main thread.
    void readPages(const DocumentationTree &tree, std::function<void(PageSnapshot)> then);
    // Runs a plan with one undo step and the footer; false when the runner refused it.
    void run(const PageOperation &plan, const QString &name, PageOperationFlow::Kind kind, const QString &footer,
             Done done = {});

    // Saves the open pages, reads the folder and runs the rename planned with its
    // attachments; a plan with nothing to change ends the flow without a footer.
    void rename(const PageOperationSubject &subject, const QString &title, bool renameFile, bool updateLinks,
                Done done = {});
    void move(const PageOperationSubject &subject, const MoveDestination &destination,
              std::optional<qsizetype> index, Done done = {});
    void moveToTrash(const PageOperationSubject &subject, Done done = {});
    void duplicate(const PageOperationSubject &subject, const std::optional<MoveDestination> &destination,
                   std::optional<qsizetype> index, Done done = {});
    // Gives the id of the section the page became.
    void addChildPage(const PageOperationSubject &subject, std::function<void(std::optional<QString>)> then);
    void newChildSection(const QString &pageID);
    void performDrop(const SidebarDrop &drop, Done done = {});
    void moveUpOrDown(const PageOperationSubject &subject, int offset, Done done = {});
    void addHomePage(Done done = {});
    void removeHomePage(Done done = {});
    // A section with a section page loses it to the Trash; a folder without one gets a
    // README.md holding its title. One undo step each.
    void turnIntoFolder(const QString &sectionID, Done done = {});
    void turnIntoPage(const QString &sectionID, Done done = {});
    // The section page request: beeps when unavailable, else whichever of the two fits.
    void toggleSectionPage(const QString &pageID, Done done = {});
    // A new section folder with its README.md, named from the title, in the parent
    // folder (the top level when none); selected with its ancestors expanded. Silent
    // when it cannot be made.
    void createSection(const QString &title, const std::optional<QString> &parent, Done done = {});
    // The files in "assets" that no page links to, once the open pages are saved; the
    // search runs off the main thread.
    void findUnusedAttachments(std::function<void(QList<AttachmentPlanner::File>)> then);
    // Moves the files into "assets/_unused", keeping their sub-folders; one undo step.
    void moveToUnused(const QList<AttachmentPlanner::File> &files, Done done = {});

    // An untitled page, selected, in the section (or at the top level); gives its id.
    QString startNewPage(const std::optional<QString> &section);
    // Creates the file of an untitled page that holds something; gives its new id.
    void createNewPageFile(const QString &pageID, std::function<void(std::optional<QString>)> then = {});
    // Creates the file of an untitled page that holds something, else discards it.
    void finishNewPage(const QString &pageID);

    // Settles a name collision of a move or duplicate; Replace puts the existing page in
    // the Trash first.
    void askCollision(const QString &existingName, const QString &keepBothName, const QString &destinationTitle,
                      const QString &destinationFolder,
                      std::function<void(std::optional<PagePlanner::CollisionChoice>)> then);

    bool skipsChildPageAlert() const;
    void skipChildPageAlert();

    // The alert helpers of the flows.
    void showMessage(const QString &title, const QString &text, std::function<void()> then = {});
    void beep();

private:
    struct PendingInverse
    {
        std::optional<PageOperation> operation;
    };
    using Footer = std::function<void(std::optional<PageOperations::Footer>)>;

    class Busy;
    using BusyHold = std::shared_ptr<Busy>;

    void registerStep(std::function<void()> handler, const QString &name);
    void undoStep(const PageOperation &forward, Footer footer, std::shared_ptr<PendingInverse> pending);
    void redoStep(const PageOperation &forward, Footer footer);
    void applyResult(const QList<PageOperation::Move> &moves, const QStringList &written, std::function<void()> then);
    void reloadWritten(QStringList written, std::function<void()> then);
    // Runs the plan with the folder's operation count raised; the count stays up while
    // `then` holds the hold, and goes down when it releases or drops it.
    void startRun(const PageOperation &plan, bool flagged,
                  std::function<void(PageOperationRunner::Outcome, BusyHold)> then);
    // prepare, then `go`; a conflict shows `title` with the conflict text, other stops beep.
    void prepared(const QString &title, std::function<void()> go, std::function<void()> stopped = {});
    using Replan = std::function<void(const PageSnapshot &, const QSet<QString> &, PagePlanner::CollisionChoice)>;
    // Reads the names taken in `folder` and the folder's pages, then plans with them.
    void readForPlan(const QString &folder, std::function<void(const PageSnapshot &, const QSet<QString> &)> plan);
    // Asks about a name taken in `folder` and plans again with the answer: Keep Both with
    // the pages already read, Replace with the folder read afresh; no answer ends the flow.
    void settleCollision(const PagePlanner::Collision &collision, const QString &destinationTitle,
                         const QString &folder, const PageSnapshot &pages, const QSet<QString> &names, Done done,
                         Replan replan);
    void planMove(const PageOperationSubject &subject, const MoveDestination &destination,
                  std::optional<qsizetype> index, const PageSnapshot &pages, const QSet<QString> &names,
                  std::optional<PagePlanner::CollisionChoice> choice, Done done);
    void planDuplicate(const PageOperationSubject &subject, const std::optional<MoveDestination> &destination,
                       std::optional<qsizetype> index, const PageSnapshot &pages, const QSet<QString> &names,
                       std::optional<PagePlanner::CollisionChoice> choice, Done done);
    void dropInto(const PageOperationSubject &subject, const QString &folder, const SidebarDrop &drop, Done done);
    QString rootPath() const;

    OpenFolder &m_folder;
    WindowNavigation &m_navigation;
    QPointer<WindowPresentation> m_presentation;
    PageOperationPrompter &m_prompter;
    Services m_services;
    UndoHistory m_undo;
    QSet<QString> m_creating; // untitled pages whose file is being made
};

} // namespace Tarvel
