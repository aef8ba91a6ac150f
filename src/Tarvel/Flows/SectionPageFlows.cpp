/*
 * Gives a folder section its own page, takes that page away again, and creates new sections. The
 * PageOperationFlow functions build the plans and texts, while the methods check the tree, ask
 * where needed and hand the plan to run. Both conversions go through prepared and look at the disk
 * inside its callback, because the tree may lag behind the files. Paths in plans are relative to
 * the root folder, and a section's id is its folder path in that form. An attempt that stops early
 * reports false through done, if one was given.
 */
#include "Tarvel/Flows/SectionPageFlows.h"

#include "Platform/FileSystem.h"
#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Flows/PageOperationFlows.h"
#include "Tarvel/Flows/PageOperationPrompter.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/PageArea/PageLocation.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Workspace/PageCreator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace Tarvel {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("Tarvel::PageOperationFlow", text);
}

bool isSectionPageName(const QString &name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("readme.md") || lower == QLatin1String("index.md");
}

} // namespace

namespace PageOperationFlow {

// Looks for a second section page before planning the removal. With "guide/README.md" as the page,
// own is "readme.md": an "index.md" beside it stops the plan, as the folder would still have a
// page afterwards. The name is returned in its listed spelling for the message. An empty folder
// means the root itself.
FolderPlan folderPlan(const QString &root, const QString &folder, const QString &pageFile, const QString &name)
{
    const QString own = pageFile.section(u'/', -1).toLower();
    for (const QString &entry : namesInFolder(folder.isEmpty() ? root : QDir(root).filePath(folder))) {
        if (isSectionPageName(entry) && entry.toLower() != own)
            return FolderPlanStop{entry};
    }
    PageOperation plan;
    plan.name = name;
    plan.trash = {pageFile};
    return plan;
}

std::optional<QString> sectionPageEntry(const QString &folderPath)
{
    QStringList names = namesInFolder(folderPath).values();
    // Sorting makes the pick independent of the listing's order when a folder holds both names.
    // The order is by character code, so "README.md" comes before "index.md", but "index.md" comes
    // before "readme.md".
    names.sort();
    for (const QString &entry : names) {
        if (isSectionPageName(entry))
            return entry;
    }
    return std::nullopt;
}

PageOperation turnIntoPagePlan(const QString &folder, const QString &title)
{
    PageOperation plan;
    plan.name = QCoreApplication::translate("Tarvel::PageOperationFlow", "Turn “%1” into a Page").arg(title);
    // For the folder "guide" and the title "Setup" this writes "# Setup" and a line break to
    // "guide/README.md". Text is stored as UTF-8.
    plan.writes = {{folder + QStringLiteral("/README.md"), std::nullopt, (QStringLiteral("# ") + title + u'\n').toUtf8()}};
    return plan;
}

std::pair<QString, QString> turnIntoFolderConfirmation(const QString &title, bool hasChildren, qint64 linkingPages)
{
    QString text = hasChildren ? translated("Its page goes to the Trash; its child pages stay where they are.")
                               : translated("Its page goes to the Trash; the folder stays.");
    // The warning is left out at zero links, and the sentence about restoring stays last in either
    // case.
    if (linkingPages > 0)
        text += u' ' + brokenLinksWarning(linkingPages);
    text += u' ' + translated("You can restore it from the Trash.");
    return {QCoreApplication::translate("Tarvel::PageOperationFlow", "Turn “%1” into a folder?").arg(title), text};
}

} // namespace PageOperationFlow

// Chooses the direction from the tree: a section that has a page loses it, anything else is passed
// to turnIntoPage, which makes its own check. The home page is kept away from turnIntoFolder. An
// unavailable toggle beeps and still answers done, so a waiting caller is not left hanging.
void PageOperationFlows::toggleSectionPage(const QString &pageID, Done done)
{
    const DocumentationTree &tree = m_folder.tree();
    if (PageOperationFlow::sectionPageToggleUnavailableReason(pageID, tree)) {
        beep();
        if (done)
            done(false);
        return;
    }
    const std::optional<TreeNode> node = tree.node(pageID);
    const bool isHome = tree.home() && tree.home()->id == pageID;
    if (!isHome && node && node->hasSectionPage())
        turnIntoFolder(pageID, std::move(done));
    else
        turnIntoPage(pageID, std::move(done));
}

void PageOperationFlows::turnIntoFolder(const QString &sectionID, Done done)
{
    const DocumentationTree &tree = m_folder.tree();
    const std::optional<PageOperationSubject> subject = PageOperationFlow::subject(sectionID, tree);
    const std::optional<TreeNode> node = tree.node(sectionID);
    if (!subject || !node || !node->hasSectionPage()) {
        if (done)
            done(false);
        return;
    }
    const bool hasChildren = !node->children.isEmpty();
    const QString title = subject->title;
    // One callback serves the ways of not going through with it: prepared stopping, the message
    // about a second page, and Cancel. It copies done, since the confirmed path needs it too.
    const auto stopped = [done] {
        if (done)
            done(false);
    };
    prepared(
        QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” wasn't turned into a folder").arg(title),
        [this, subject = *subject, sectionID, hasChildren, title, done, stopped] {
            const QString root = rootPath();
            const FileResult<QByteArray> read = FileSystem::readAll(QDir(root).filePath(subject.page.file));
            const QByteArray *bytes = std::get_if<QByteArray>(&read);
            // Without a link index the count is 0, and the question then depends on the page's
            // content alone.
            const qint64 linking =
                m_folder.linkIndex() ? m_folder.linkIndex()->linkingPages(sectionID).size() : 0;
            const PageOperationFlow::FolderPlan plan = PageOperationFlow::folderPlan(
                root, sectionID, subject.page.file,
                QCoreApplication::translate("Tarvel::PageOperationFlow", "Turn “%1” into a Folder").arg(title));
            // This comes before the question, so the user is not asked to confirm something that
            // cannot be carried out.
            if (const auto *stop = std::get_if<PageOperationFlow::FolderPlanStop>(&plan)) {
                showMessage(
                    QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” can't be turned into a folder yet")
                        .arg(title),
                    QCoreApplication::translate("Tarvel::PageOperationFlow",
                                                "Its folder also has %1, which would become its page. Move or rename that file first; Tarvel doesn't choose between them.")
                        .arg(stop->name),
                    stopped);
                return;
            }
            const PageOperation operation = std::get<PageOperation>(plan);
            const QString footer =
                QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” is now a folder").arg(title);
            const auto go = [this, operation, title, footer, done] {
                run(operation, title, PageOperationFlow::Kind::turnIntoFolder, footer, done);
            };
            // The question is asked when other pages link here or when the content read goes
            // beyond the title. A page that is just its heading, with no links to it, is converted
            // at once.
            if (linking == 0 && !(bytes && PageOperationFlow::hasContentBeyondTitle(*bytes))) {
                go();
                return;
            }
            const auto [message, informative] =
                PageOperationFlow::turnIntoFolderConfirmation(title, hasChildren, linking);
            PageOperationAlert alert{message,
                                     informative,
                                     {{QCoreApplication::translate("Tarvel::PageOperationFlow", "Turn into Folder"), true,
                                       false, false},
                                      {QCoreApplication::translate("Tarvel::PageOperationFlow", "Cancel"), false, true,
                                       true}},
                                     {}};
            // The alert is answered later, and the flows object may be gone by then. The check has
            // to come before go, which uses this.
            QPointer<PageOperationFlows> self(this);
            m_prompter.present(alert, [self, go, stopped](PageOperationAnswer answer) {
                if (!self)
                    return;
                // Button 0 is the first in the alert's list, Turn into Folder. Reordering that
                // list means changing this test as well.
                if (answer.button == 0)
                    go();
                else
                    stopped();
            });
        },
        stopped);
}

void PageOperationFlows::turnIntoPage(const QString &sectionID, Done done)
{
    const std::optional<TreeNode> node = m_folder.tree().node(sectionID);
    // Only a section without a file of its own qualifies; a section that already has one, or an
    // ordinary page, is refused before anything is prepared.
    if (!node || node->kind != TreeNode::Kind::section || node->fileURL) {
        if (done)
            done(false);
        return;
    }
    const QString title = node->title;
    const auto stopped = [done] {
        if (done)
            done(false);
    };
    prepared(
        QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” wasn't turned into a page").arg(title),
        [this, sectionID, title, done, stopped] {
            // The tree said there is no page, but a README or index file may have reached the
            // folder since it was read. Such a file is kept: the tree is refreshed to show it, and
            // done reports false because no page was written here.
            if (const std::optional<QString> entry =
                    PageOperationFlow::sectionPageEntry(QDir(rootPath()).filePath(sectionID))) {
                // The folder may be closed while the message is up, so it is checked again before
                // the refresh. The callback avoids this for the same reason.
                QPointer<OpenFolder> folder(&m_folder);
                showMessage(QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” already has a page").arg(title),
                            QCoreApplication::translate("Tarvel::PageOperationFlow", "Its folder has %1; Tarvel shows it now.")
                                .arg(*entry),
                            [folder, stopped] {
                                if (folder)
                                    folder->refreshTree();
                                stopped();
                            });
                return;
            }
            const QString footer = QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” is now a page").arg(title);
            run(PageOperationFlow::turnIntoPagePlan(sectionID, title), title, PageOperationFlow::Kind::turnIntoPage,
                footer, [this, sectionID, done](bool succeeded) {
                    // The steps after a successful write run in order: open the ancestors so the
                    // section can be seen in the sidebar, select it, then switch to visual
                    // editing. done comes last, so the caller finds navigation already settled.
                    // After a failure, navigation and mode stay as they were.
                    if (succeeded) {
                        for (const QString &ancestor : pageAncestorIDs(sectionID)) {
                            QSet<QString> expanded = m_navigation.expanded();
                            expanded.insert(ancestor);
                            m_navigation.setExpanded(expanded);
                        }
                        if (m_navigation.selection() != sectionID)
                            m_navigation.navigate(sectionID);
                        if (m_presentation && m_presentation->mode() != EditorMode::visual)
                            m_presentation->setMode(EditorMode::visual);
                    }
                    if (done)
                        done(succeeded);
                });
        },
        stopped);
}

void PageOperationFlows::createSection(const QString &title, const std::optional<QString> &parent, Done done)
{
    // A missing parent and an empty one both mean the root folder.
    const QString folderPath = parent && !parent->isEmpty() ? QDir(rootPath()).filePath(*parent) : rootPath();
    // The callback holds a copy of this pointer, which keeps the creator alive until its result
    // has arrived.
    auto creator = std::make_shared<PageCreator>();
    // The trailing slash marks the URL as a directory. Without it, a relative name resolved
    // against the URL would land beside the folder instead of inside it.
    whenFinished(this, creator->createSection(title, QUrl::fromLocalFile(folderPath + u'/'), QStringLiteral("\n")),
                 [this, creator, done](std::optional<PageCreator::Result<QUrl>> result) {
                     // No result at all and a result holding something other than a URL are
                     // treated alike, as a failure.
                     const QUrl *page = result ? std::get_if<QUrl>(&*result) : nullptr;
                     if (!page) {
                         if (done)
                             done(false);
                         return;
                     }
                     // The id is the page's folder relative to the root: with the root "/docs",
                     // the page "/docs/guide/setup/README.md" gives "guide/setup".
                     const QString sectionID =
                         QDir(rootPath()).relativeFilePath(QFileInfo(page->toLocalFile()).absolutePath());
                     // Navigation waits for the refresh, since the tree does not know the new
                     // section before it.
                     whenFinished(this, m_folder.refreshTree(), [this, sectionID, done] {
                         QSet<QString> expanded = m_navigation.expanded();
                         for (const QString &ancestor : pageAncestorIDs(sectionID))
                             expanded.insert(ancestor);
                         m_navigation.setExpanded(expanded);
                         m_navigation.navigate(sectionID);
                         if (done)
                             done(true);
                     });
                 });
}

} // namespace Tarvel
