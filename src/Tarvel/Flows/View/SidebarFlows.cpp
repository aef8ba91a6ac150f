/*
 * Ties a sidebar to the page operation flows of its window. Changes in the folder, its documents,
 * the navigation and the optional sources lead to updateInputs, which builds a whole new
 * SidebarInputs and hands it to the view. What the user does in the view comes back through
 * callbacks, either straight into the flows or as a request set on the window presentation. The
 * binding that does this is a child object of the sidebar, and the free functions at the end find
 * it again by searching widgets and their children, so they need a sidebar from makeSidebar.
 */
#include "Tarvel/Flows/View/SidebarFlows.h"

#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Flows/PageOperationFlows.h"
#include "Tarvel/Flows/PageOperationSidebarRules.h"
#include "Tarvel/Flows/View/OperationFooter.h"
#include "Tarvel/Flows/View/PageOperationAlerts.h"
#include "Tarvel/Flows/View/PageOperationPresenter.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Palettes/PageFilter.h"
#include "Tarvel/State/AppSettings.h"
#include "Tarvel/State/StarredPages.h"
#include "Tarvel/Sidebar/View/SidebarView.h"
#include "Tarvel/Window/WindowContext.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUuid>

namespace Tarvel {

namespace {

// The window's page operations around its sidebar: the sidebar's rows, menus and
// drops go to the flows, the window's page requests that need no sheet start their
// flow, untitled pages show in the tree and are finished when left, and the footer
// floats over the window.
class SidebarFlowsBinding final : public QObject
{
public:
    SidebarFlowsBinding(OpenFolder &folder, WindowNavigation &navigation, WindowPresentation &presentation,
                 SidebarView *sidebar, QWidget *window)
        : QObject(sidebar)
        , m_folder(&folder)
        , m_navigation(&navigation)
        , m_presentation(&presentation)
        , m_sidebar(sidebar)
        , m_alerts(window)
        , m_flows(folder, navigation, presentation, m_alerts)
    {
        SidebarView::Callbacks callbacks;
        callbacks.onNewPage = [this](const std::optional<QString> &section) { m_flows.startNewPage(section); };
        callbacks.onNewSection = [this](const std::optional<QString> &section) {
            if (!m_presentation || !m_folder)
                return;
            // Without a section, or with one the tree does not hold, the request carries the
            // folder's display name as its title; the section id is passed on unchanged in both
            // cases.
            const std::optional<TreeNode> node = section ? m_folder->tree().node(*section) : std::nullopt;
            m_presentation->setNewSectionRequest(WindowPresentation::NewSectionRequest{
                QUuid::createUuid(), section, node ? node->title : m_folder->tree().displayName()});
        };
        callbacks.onPageOperation = [this](WindowPresentation::PageRequest::Kind kind, const QString &page) {
            if (m_presentation)
                m_presentation->setPageRequest(WindowPresentation::PageRequest{QUuid::createUuid(), kind, page});
        };
        callbacks.onDrop = [this](const SidebarDrop &drop) { m_flows.performDrop(drop); };
        sidebar->setCallbacks(std::move(callbacks));

        connect(&folder, &OpenFolder::treeChanged, this, &SidebarFlowsBinding::updateInputs);
        connect(&folder, &OpenFolder::isUnavailableChanged, this, &SidebarFlowsBinding::updateInputs);
        connect(&folder.documents(), &PageDocumentStore::documentsChanged, this, &SidebarFlowsBinding::updateInputs);
        connect(&navigation, &WindowNavigation::newPagesChanged, this, &SidebarFlowsBinding::updateInputs);
        // Connected ahead of updateInputs on the same signal: Qt calls slots in the order they
        // were connected, so the pages left behind go to finishNewPage before the rows are built
        // for the new selection.
        connect(&navigation, &WindowNavigation::selectionChanged, this, &SidebarFlowsBinding::finishLeftPages);
        connect(&presentation, &WindowPresentation::visualEditingChanged, this, &SidebarFlowsBinding::caretMoved);
        // The outline brings its selection, expansion and reveal up to date on each input.
        connect(&navigation, &WindowNavigation::selectionChanged, this, &SidebarFlowsBinding::updateInputs);
        connect(&navigation, &WindowNavigation::expandedChanged, this, &SidebarFlowsBinding::updateInputs);
        connect(&navigation, &WindowNavigation::starredCollapsedChanged, this, &SidebarFlowsBinding::updateInputs);
        connect(&navigation, &WindowNavigation::revealRequestChanged, this, &SidebarFlowsBinding::updateInputs);
        // Page requests: sheets for rename, the flows for the kinds that need none.
        m_presenter = std::make_unique<PageOperationPresenter>(m_flows, folder, presentation, window);
        if (window)
            new OperationFooter(presentation, [this] { m_flows.undoHistory().undo(); }, Scheduler::mainThread(), window);
        updateInputs();
    }

    // Replaces all three sources at once: a null member drops the one set before, and its part of
    // the inputs falls back to the default.
    void setSources(const SidebarFlows::Sources &sources)
    {
        // Without this a second call would leave the old sources driving updateInputs, and a
        // source passed twice would call it twice for each change.
        for (const QMetaObject::Connection &connection : std::as_const(m_sourceConnections))
            disconnect(connection);
        m_sourceConnections.clear();
        m_filter = sources.filter;
        m_starred = sources.starred;
        m_settings = sources.settings;
        if (m_filter)
            m_sourceConnections.append(
                connect(m_filter, &PageFilter::matchesChanged, this, &SidebarFlowsBinding::updateInputs));
        if (m_starred)
            m_sourceConnections.append(
                connect(m_starred, &StarredPages::pagesByFolderChanged, this, &SidebarFlowsBinding::updateInputs));
        if (m_settings) {
            m_sourceConnections.append(connect(m_settings, &AppSettings::settingChanged, this, [this](const QString &key) {
                if (key == AppSettings::showFileExtensionsKey)
                    updateInputs();
            }));
        }
        if (m_sidebar)
            m_sidebar->setStarredStore(m_starred);
        updateInputs();
    }

private:
    // Starts from an empty SidebarInputs on each call, so whatever no longer holds, such as a
    // cleared filter or an ended outage, vanishes without being reset. Also renews the typing
    // connections for the new pages listed now.
    void updateInputs()
    {
        if (!m_folder || !m_navigation || !m_sidebar)
            return;
        QList<PageOperationFlow::PendingPage> pending;
        // A new page's row is titled from its first line: it follows the typing.
        for (const QMetaObject::Connection &connection : std::as_const(m_pendingConnections))
            disconnect(connection);
        m_pendingConnections.clear();
        // Over a copy: finishing a page takes it out of the list.
        const QList<WindowNavigation::NewPage> pages = m_navigation->newPages();
        for (const WindowNavigation::NewPage &page : pages) {
            if (const std::shared_ptr<PageDocument> document = m_folder->documents().document(page.id)) {
                m_pendingConnections.append(
                    connect(document.get(), &PageDocument::bytesChanged, this, &SidebarFlowsBinding::titleTyped));
                pending.append({page.id,
                                PageOperationFlow::pageTitleFromFirstLine(document->bytes())
                                    .value_or(QCoreApplication::translate("Tarvel::SidebarFlows", "Untitled")),
                                document->fileURL()});
            }
        }
        SidebarInputs inputs;
        // The stars below are resolved against this tree with the pending rows in it, not against
        // the folder's own tree.
        inputs.tree = PageOperationFlow::insertPendingPages(m_folder->tree(), pending);
        inputs.changedOnDisk = m_folder->documents().conflictedPageIDs();
        if (m_starred)
            inputs.starred = m_starred->nodes(inputs.tree);
        if (m_settings)
            inputs.showsFileNames = m_settings->showFileExtensions();
        if (m_filter && m_filter->matches())
            inputs.filter = SidebarFilter{m_filter->matchedQuery(), *m_filter->matches()};
        if (m_folder->isUnavailable()) {
            inputs.unavailableReason = QCoreApplication::translate("Tarvel::SidebarFlows", "“%1” is unavailable")
                                           .arg(m_folder->tree().displayName());
        }
        m_sidebar->setInputs(inputs);
    }

    // The caret leaving the title of a new page that holds something gives the page its
    // file at once, named after the title.
    void caretMoved()
    {
        if (!m_navigation || !m_presentation || !m_folder || m_presentation->visualEditing().inTitle)
            return;
        const std::optional<WindowNavigation::NewPage> page = m_navigation->newPageWithID(m_navigation->selection());
        if (!page)
            return;
        const std::shared_ptr<PageDocument> document = m_folder->documents().document(page->id);
        if (!document || PageOperationFlow::isBlankPageText(document->bytes()))
            return;
        m_flows.createNewPageFile(page->id);
    }

    // Typing on a new page changes its row only when its title changes.
    void titleTyped()
    {
        if (!m_folder || !m_navigation)
            return;
        QStringList titles;
        for (const WindowNavigation::NewPage &page : m_navigation->newPages()) {
            if (const std::shared_ptr<PageDocument> document = m_folder->documents().document(page.id))
                titles.append(PageOperationFlow::pageTitleFromFirstLine(document->bytes()).value_or(QString()));
        }
        // With one new page titled "Plan" the list stays ["Plan"] while its body is typed, and
        // nothing is rebuilt; turning the title into "Plans" gives ["Plans"] and a new set of
        // rows.
        if (titles == m_pendingTitles)
            return;
        m_pendingTitles = titles;
        // This drops the very connection that may have called titleTyped, which Qt allows during a
        // signal, and makes a new one.
        updateInputs();
    }

    void finishLeftPages()
    {
        if (!m_navigation)
            return;
        // Over a copy: finishing a page takes it out of the list.
        const QList<WindowNavigation::NewPage> pages = m_navigation->newPages();
        for (const WindowNavigation::NewPage &page : pages) {
            // Each page other than the selected one counts as left, whether or not it was the one
            // shown last.
            if (m_navigation->selection() != page.id)
                m_flows.finishNewPage(page.id);
        }
    }

    // These objects belong to others and may go first; QPointer then reads as null, which the
    // slots test before use.
    QPointer<OpenFolder> m_folder;
    QPointer<WindowNavigation> m_navigation;
    QPointer<WindowPresentation> m_presentation;
    QPointer<SidebarView> m_sidebar;
    QPointer<PageFilter> m_filter;
    QPointer<StarredPages> m_starred;
    QPointer<AppSettings> m_settings;
    QList<QMetaObject::Connection> m_sourceConnections;
    QList<QMetaObject::Connection> m_pendingConnections;
    QStringList m_pendingTitles;
    // The order of the last three members matters: m_flows is built with m_alerts and m_presenter
    // with m_flows, and C++ destroys them in reverse, so the user of each goes before it.
    PageOperationAlerts m_alerts;

public:
    PageOperationFlows m_flows;
    std::unique_ptr<PageOperationPresenter> m_presenter;
};

} // namespace

namespace SidebarFlows {

// One shared object, so that the outline and the File menu, through WindowPageFlows, judge by the
// same rules.
const PageOperationSidebarRules &sidebarRules()
{
    static const PageOperationSidebarRules rules;
    return rules;
}

QWidget *makeSidebar(OpenFolder &folder, WindowNavigation &navigation, WindowPresentation &presentation,
                     QWidget *window)
{
    auto *sidebar = new SidebarView(navigation, sidebarRules(), window);
    // bindingOf and flowsOf search for widgets by this name; under another one a sidebar nested in
    // a widget would not be found.
    sidebar->setObjectName(QStringLiteral("sidebarTree"));
    // Owned by the sidebar through its QObject parent, so nothing deletes it here. It is given the
    // top-level window rather than the widget the sidebar is placed in.
    auto *binding = new SidebarFlowsBinding(folder, navigation, presentation, sidebar, window ? window->window() : nullptr);
    binding->setObjectName(QStringLiteral("sidebarFlows"));
    return sidebar;
}

namespace {

SidebarFlowsBinding *bindingOf(QWidget *sidebar)
{
    if (!sidebar)
        return nullptr;
    // The widget itself is tried first, whatever its name, then the named ones at any depth below
    // it.
    QList<QWidget *> candidates{sidebar};
    candidates += sidebar->findChildren<QWidget *>(QStringLiteral("sidebarTree"));
    for (QWidget *candidate : std::as_const(candidates)) {
        for (QObject *child : candidate->children()) {
            // dynamic_cast, because the class has no Q_OBJECT macro and qobject_cast needs one.
            if (auto *binding = dynamic_cast<SidebarFlowsBinding *>(child))
                return binding;
        }
    }
    return nullptr;
}

} // namespace

void setSources(QWidget *sidebar, const Sources &sources)
{
    if (SidebarFlowsBinding *binding = bindingOf(sidebar))
        binding->setSources(sources);
}

PageOperationFlows *flowsOf(QWidget *sidebar)
{
    SidebarFlowsBinding *binding = bindingOf(sidebar);
    return binding ? &binding->m_flows : nullptr;
}

// Relies on the navigation's QObject parent being the window or another object that has the
// sidebar below it; without a parent the answer is null.
PageOperationFlows *flowsOf(const WindowNavigation &navigation)
{
    QObject *window = navigation.parent();
    if (!window)
        return nullptr;
    for (QWidget *sidebar : window->findChildren<QWidget *>(QStringLiteral("sidebarTree"))) {
        if (PageOperationFlows *flows = flowsOf(sidebar))
            return flows;
    }
    return nullptr;
}

} // namespace SidebarFlows

const SidebarPageRules &WindowPageFlows::rules() const
{
    return SidebarFlows::sidebarRules();
}

// Quietly does nothing when the window has no navigation or no sidebar with flows.
void WindowPageFlows::startNewPage(const WindowContext &window, const std::optional<QString> &section)
{
    if (!window.navigation)
        return;
    if (PageOperationFlows *flows = SidebarFlows::flowsOf(*window.navigation))
        flows->startNewPage(section);
}

} // namespace Tarvel
