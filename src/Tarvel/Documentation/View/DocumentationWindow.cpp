/*
 * Runs one window onto a documentation folder, from opening the folder to the checks made before
 * the window closes. The constructor builds the view at once if the model already has the folder
 * open; otherwise openFolder() waits for the model's answer and showFolder() builds it. m_route
 * holds the window's folder, page and mode, and the handlers look the folder up through it anew,
 * returning early when it is no longer open. A change of selection leads to a document being
 * shown, and that document's state changes lead to updateTitles(), which feeds the titles, banner
 * and announcements. Layout and navigation changes are gathered into a state report for the model.
 * Answers that come later hold a QPointer to the window, as it may be gone by then.
 */
#include "Tarvel/Documentation/View/DocumentationWindow.h"

#include "Preview/View/Diagrams/DiagramNotices.h"

#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Compare/View/CompareSession.h"
#include "Tarvel/Compare/View/FolderBanner.h"
#include "Tarvel/Compare/View/PageBanner.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"
#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Documentation/View/DocumentationSwitcher.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Flows/PageOperationFlows.h"
#include "Tarvel/Flows/View/SidebarFlows.h"
#include "Tarvel/Folder/NotificationHub.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Inspector/View/InspectorView.h"
#include "Tarvel/Menus/View/CommandKeys.h"
#include "Tarvel/Palettes/PageFilter.h"
#include "Tarvel/Palettes/PaletteNewPage.h"
#include "Tarvel/Palettes/View/WindowPalettes.h"
#include "Tarvel/Sidebar/View/SidebarView.h"
#include "Tarvel/State/AppSettings.h"
#include "Tarvel/Toolbar/View/WindowToolbar.h"
#include "Tarvel/Window/OutlineSource.h"
#include "Tarvel/Window/View/FilterPagesField.h"
#include "Tarvel/Window/View/FolderPanels.h"
#include "Tarvel/Window/View/WidgetMinimumSize.h"
#include "Tarvel/Window/View/WindowColumns.h"
#include "Tarvel/Window/WindowHandle.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QAccessible>
#include <QApplication>
#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QFrame>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

// The commands the window answers from the keyboard until the menus take them.
constexpr CommandID::Case windowCommands[] = {
    CommandID::save, CommandID::undo, CommandID::redo, CommandID::back, CommandID::forward,
    CommandID::quickOpen, CommandID::searchDocumentation, CommandID::visual, CommandID::markdown, CommandID::preview,
    CommandID::sideBySide, CommandID::sidebar, CommandID::pageInfo,
};

// Why a page file could not be opened, where the file itself tells.
QString unreadableReason(const QString &file)
{
    // Only the size can be named as a reason. A missing file, a directory or a file exactly at the
    // limit gives an empty string, which showUnreadable() then receives as it is.
    const QFileInfo info(file);
    if (info.isFile() && info.size() > CoordinatedPageWriter::maximumPageSize) {
        const QLocale locale;
        return DocumentationWindow::tr("At %1 it is larger than the %2 a page can have.")
            .arg(locale.formattedDataSize(info.size()), locale.formattedDataSize(CoordinatedPageWriter::maximumPageSize));
    }
    return {};
}

} // namespace

// The model is still used in the destructor, so it must outlive the window. Without a column maker
// the plain one is used, so m_columnMaker is set from here on.
DocumentationWindow::DocumentationWindow(AppModel &model, WindowManager &windows, const WindowRoute &route,
                                         AppActions *actions, std::shared_ptr<FolderViewColumns> columns,
                                         Scheduler &scheduler)
    : m_model(model)
    , m_windows(windows)
    , m_route(route)
    , m_actions(actions)
    , m_columnMaker(columns ? std::move(columns) : std::make_shared<PlainFolderViewColumns>())
    , m_scheduler(scheduler)
{
    setObjectName(QStringLiteral("documentationWindow"));
    setMinimumSize(900, 600);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("openingText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    // The label is the central widget only until buildFolderView() sets the real content.
    // QMainWindow deletes the widget it replaces, so m_text is meant for the time before that.
    setCentralWidget(m_text);
    // The menus take over the window's own command actions, so those come first.
    addCommandActions();
    if (m_actions)
        m_actions->addMenus(*this);

    // When the folder is already open, folderViewShown is emitted inside the constructor, before a
    // caller can connect to it. Code that waits for the signal has to allow for a view that
    // already exists.
    if (OpenFolder *folder = m_model.openFolder(m_route.folder))
        buildFolderView(*folder);
    else
        openFolder();
}

DocumentationWindow::~DocumentationWindow()
{
    // The document is shared and can outlive the window. QObject would cut the connection only in
    // its own destructor, after this class's members are destroyed, and a state change in between
    // would reach a half-destroyed window.
    QObject::disconnect(m_documentState);
    // A window closed before its folder opened was never announced to the model, so it is not
    // withdrawn either; windowAppeared() and windowDisappeared() stay paired.
    if (m_registered)
        m_model.windowDisappeared(m_route);
}

// Tries three ways in order: a folder the model remembers, a folder waiting from the launch, and
// last a short wait before the window closes. The first two end in the same callback, so success
// and failure are handled in one place.
void DocumentationWindow::openFolder()
{
    setWindowTitle(tr("Tarvel"));
    m_text->setText(tr("Opening the folder…"));
    QPointer<DocumentationWindow> self(this);
    auto opened = [self](const AppModel::OpenResult &result) {
        if (!self)
            return;
        // A folder that another window opened meanwhile counts as success too. The id in the
        // result replaces the one in the route first, because showFolder() finds the folder by
        // m_route.folder and would return without building anything if the two differed.
        if (result.kind == AppModel::OpenResult::Kind::opened || result.kind == AppModel::OpenResult::Kind::alreadyOpen) {
            if (result.folder)
                self->m_route.folder = *result.folder;
            self->showFolder();
        } else if (result.kind != AppModel::OpenResult::Kind::cancelled) {
            // Reached for the outcomes that are neither success nor a cancel. After a cancel the
            // window stays as it is, still showing its opening text.
            self->showOpeningFailed();
        }
    };
    if (m_model.isKnownFolder(m_route.folder)) {
        m_model.openRecent(m_route.folder, opened);
    } else if (std::optional<QUrl> pending = m_model.takePendingLaunchFolder()) {
        m_model.openFolder(*pending, nullptr, false, opened);
    } else {
        // Neither open nor remembered: the window stays a short while, in case a folder
        // is handed to it, and then goes.
        m_unknownFolderClose = m_scheduler.after(unknownFolderDelay, [self] {
            // The folder is looked up again when the delay ends, as it may have been opened in the
            // meantime; the window then stays.
            if (self && !self->m_model.openFolder(self->m_route.folder))
                self->closeUnknownFolder();
        });
    }
}

// Builds the view at most once: buildFolderView() sets m_columns, so a later call returns at the
// first test instead of making a second set of widgets.
void DocumentationWindow::showFolder()
{
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    if (!folder || m_columns)
        return;
    m_unknownFolderClose.cancel();
    // A window shown before its folder opened had its show event too early, and registerWindow()
    // did nothing then. So once the view exists, a window already on screen is registered below.
    buildFolderView(*folder);
    // A tab behind another one is on screen all the same.
    if (isVisible() || (!isWindow() && window()->isVisible()))
        registerWindow();
}

// The order of the steps counts. Navigation, presentation and handle come first because the
// columns, toolbar and palettes are built on them; the filter belongs to the palettes, so its
// links to the field come after those; saved state is applied before the handlers are connected;
// and the first update of banner, page and titles comes last.
void DocumentationWindow::buildFolderView(OpenFolder &folder)
{
    m_navigation = new WindowNavigation(WindowNavigation::standardKeyboardOpenDelay, m_scheduler, this);
    m_presentation = new WindowPresentation(m_scheduler, this);
    m_handle = new WindowHandle(m_scheduler, this);
    m_minimumSize = std::make_shared<WidgetMinimumSize>(this, m_handle);
    m_handle->bind(m_minimumSize);

    QWidget *sidebar = m_columnMaker->makeSidebar(folder, *m_navigation, *m_presentation, this);
    // The column maker can be supplied from outside, so the sidebar it returns need not have
    // flows; the settings are handed over only if it does.
    if (PageOperationFlows *flows = SidebarFlows::flowsOf(sidebar))
        flows->setDefaults(m_model.settings().defaults());
    m_pageArea = m_columnMaker->makePageArea(folder, *m_navigation, *m_presentation, this);
    auto *inspector = new InspectorView(
        folder, m_navigation, m_presentation, m_model.outlineCollapse(),
        [this](const QString &page, bool newWindow) {
            openPageElsewhere(page, newWindow ? OpenTarget::window : OpenTarget::tab);
        },
        this);
    // The folder switcher and the filter field head the sidebar column, above the outline.
    auto *sidebarColumn = new QWidget(this);
    sidebarColumn->setObjectName(QStringLiteral("sidebarColumn"));
    auto *filterField = new FilterPagesField(m_presentation, sidebarColumn);
    filterField->setObjectName(QStringLiteral("filterPagesField"));
    auto *sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->setSpacing(0);
    auto *switcher = new DocumentationSwitcher(
        m_model, m_windows, m_route.folder,
        [this] {
            // Looked up at each call and not captured, since the label can be asked for after the
            // folder was closed; the name is then empty.
            OpenFolder *open = m_model.openFolder(m_route.folder);
            return open ? open->tree().displayName() : QString();
        },
        sidebarColumn);
    connect(&folder, &OpenFolder::treeChanged, switcher, &DocumentationSwitcher::updateLabel);
    sidebarLayout->addWidget(switcher);
    sidebarLayout->addWidget(filterField);
    sidebarLayout->addWidget(sidebar, 1);
    // Focus given to the column goes on to the outline, not to the switcher or the filter field
    // above it.
    sidebarColumn->setFocusProxy(sidebar);
    m_columns = new WindowColumns(m_presentation, m_handle, sidebarColumn, m_pageArea->widget(), inspector, this);
    m_columns->setObjectName(QStringLiteral("folderView"));

    // While the folder is unavailable a banner above the columns says so and offers to
    // locate the folder or save the open pages somewhere else; the edits stay in the window meanwhile.
    m_banner = new FolderBanner(this);
    connect(m_banner, &FolderBanner::locateRequested, this, &DocumentationWindow::locateFolder);
    connect(m_banner, &FolderBanner::saveElsewhereRequested, this, &DocumentationWindow::saveOpenPagesElsewhere);
    m_pageBanner = new PageBanner(this);
    connect(m_pageBanner, &PageBanner::compareRequested, this, &DocumentationWindow::openCompare);
    connect(m_pageBanner, &PageBanner::closePageRequested, this, &DocumentationWindow::closePage);

    auto *content = new QWidget(this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_banner);
    contentLayout->addWidget(m_pageBanner);
    contentLayout->addWidget(m_columns, 1);
    setCentralWidget(content);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("windowSubtitle"));

    m_toolbar = new WindowToolbar(
        [this]() -> const DocumentationTree & {
            // The callback returns a reference, so the empty tree used when the folder is no
            // longer open must live on after the call. Being static, it is made once and shared by
            // the windows.
            static const DocumentationTree none;
            OpenFolder *open = m_model.openFolder(m_route.folder);
            return open ? open->tree() : none;
        },
        m_navigation, m_presentation, this);
    m_toolbar->setShowsFormattingControls(m_model.settings().showFormattingControls());
    // The toolbar's layout is stored under the window's id, so a window restored with the same id
    // finds its own layout. Only the id is put in capitals: {0a1b2c3d-0000-0000-0000-00000000000f}
    // gives tarvel.window.0A1B2C3D-0000-0000-0000-00000000000F. Changing this form would lose the
    // layouts already stored.
    m_toolbar->setCustomizationStore(m_model.settings().defaults(),
                                     QStringLiteral("tarvel.window.") + m_route.id.toString(QUuid::WithoutBraces).toUpper());
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // The selected page's headings, for the focus-mode outline and Go to Section.
    new OutlineSource(folder, m_navigation, m_presentation, Scheduler::mainThread(), this);
    m_palettes = new WindowPalettes(folder, m_navigation, m_presentation, m_pageArea->widget(), this);
    m_palettes->setMenuBar(menuBar());
    m_palettes->setOpenElsewhere([this](const QString &page, OpenTarget target) { openPageElsewhere(page, target); });
    // A page started from a query goes on after the title the query gave it.
    m_palettes->setNewPageFromQuery([this](const QString &query) {
        if (PageOperationFlows *flows = SidebarFlows::flowsOf(*m_navigation)) {
            PaletteNewPage::start(*flows, *m_navigation, query);
            // Only a caret position above 0 is passed on; at 0 the page area is left to place the
            // caret itself.
            if (const qsizetype caret = PaletteNewPage::caretAfter(query); caret > 0 && m_pageArea)
                m_pageArea->placeCaret(caret);
        }
    });
    // The column maker may return the outline itself or a widget that contains it, so both are
    // tried. With neither, the sidebar gets no way to open pages elsewhere and the rest of the
    // window works on.
    auto *outline = qobject_cast<SidebarView *>(sidebar);
    if (!outline)
        outline = sidebar->findChild<SidebarView *>();
    if (outline) {
        outline->setOpenElsewhere([this](const QString &page, SidebarView::OpenTarget target) {
            openPageElsewhere(page, target == SidebarView::OpenTarget::tab ? OpenTarget::tab : OpenTarget::window);
        });
    }
    statusBar()->addWidget(m_subtitle, 1);

    // The field edits the window's filter, the filter's matches prune the sidebar, and
    // the field tells while the folder's pages are still being indexed.
    PageFilter *filter = m_palettes->filter();
    connect(filterField, &FilterPagesField::queryChanged, filter, &PageFilter::setQuery);
    // The query travels back as well, so a filter changed from somewhere other than the field
    // still shows in it.
    connect(filter, &PageFilter::queryChanged, filterField, [filterField, filter] { filterField->setQuery(filter->query()); });
    connect(&folder, &OpenFolder::indexProgressChanged, filterField,
            [filterField, open = QPointer<OpenFolder>(&folder)] {
                if (open)
                    filterField->setIndexing(open->indexProgress());
            });
    // The signal tells only of later progress, so the present value is fetched once by hand; an
    // index that is already complete might otherwise never be reported to the field.
    filterField->setIndexing(folder.indexProgress());
    SidebarFlows::setSources(sidebar, {filter, &m_model.starredPages(), &m_model.settings()});

    // This may fill in the page and mode of m_route, so it has to come before the tests of both
    // below. The saved reading position is used only when the page opened is the saved one: if the
    // state holds page A at offset 1200 and the route asks for page B, B gets no offset.
    const std::optional<WindowState> restored = applyRestoredState();
    if (m_route.page)
        m_navigation->select(*m_route.page);
    // A restored page opens where it was being read.
    if (restored && restored->topSourceOffset && m_route.page && restored->route.page == m_route.page)
        m_navigation->restorePosition(*m_route.page, *restored->topSourceOffset);
    // The route's mode comes first, and it may have been filled in from the saved state just
    // above. The default from the settings is for windows without saved state; saved state that
    // names no mode keeps whatever restore() left.
    if (m_route.mode)
        m_presentation->setMode(*m_route.mode);
    else if (!restored)
        m_presentation->setMode(m_model.settings().defaultMode());
    m_navigation->applyTree(folder.tree());

    // Connected only now, so that applying the saved selection, expansion and tree above does not
    // already load a page or ask for a state report.
    connect(m_navigation, &WindowNavigation::selectionChanged, this, &DocumentationWindow::selectionChanged);
    connect(&folder, &OpenFolder::treeChanged, this, &DocumentationWindow::treeChanged);
    connect(&folder, &OpenFolder::isUnavailableChanged, this, &DocumentationWindow::availabilityChanged);
    // A braced list in a for loop needs elements of one type, so only signals of the same class
    // with the same parameters can share it. That is why the navigation's signal is connected
    // separately below.
    for (auto signal : {&WindowPresentation::expandedTableChanged, &WindowPresentation::expandedTableTitleChanged,
                        &WindowPresentation::readOnlyPagesChanged})
        connect(m_presentation, signal, this, &DocumentationWindow::updateTitles);
    connect(m_navigation, &WindowNavigation::newPagesChanged, this, &DocumentationWindow::updateTitles);
    for (auto signal : {&WindowPresentation::isSideBySideChanged, &WindowPresentation::splitFractionChanged,
                        &WindowPresentation::columnVisibilityChanged, &WindowPresentation::isPageInfoShownChanged,
                        &WindowPresentation::modeChanged, &WindowPresentation::currentSourceOffsetChanged})
        connect(m_presentation, signal, this, &DocumentationWindow::scheduleStateReport);
    // selectionChanged is connected a second time here. Qt calls slots in the order they were
    // connected, and the report is delayed besides, so m_route.page is up to date when the state
    // is read.
    for (auto signal : {&WindowNavigation::expandedChanged, &WindowNavigation::starredCollapsedChanged,
                        &WindowNavigation::selectionChanged})
        connect(m_navigation, signal, this, &DocumentationWindow::scheduleStateReport);
    connect(m_presentation, &WindowPresentation::footerChanged, this,
            [this] { m_announcements.observeFooter(m_presentation->footer()); });
    m_announcements.observeFooter(m_presentation->footer());
    connect(&NotificationHub::instance(), &NotificationHub::pagesMovedOutside, this,
            &DocumentationWindow::pagesMovedOutside);
    // Diagram files shown in pages and table cells hear of changed files, once per process.
    static const bool diagramNotices = [] {
        // Both ends are single objects for the whole process, so these connections outlast the
        // window that made them. Connected once per window instead, a notice would be posted as
        // many times as there had been windows.
        NotificationHub &hub = NotificationHub::instance();
        DiagramNotices &notices = DiagramNotices::instance();
        connect(&hub, &NotificationHub::documentationFilesMayHaveChanged, &notices,
                &DiagramNotices::postDocumentationFilesMayHaveChanged);
        connect(&hub, &NotificationHub::applicationBecameActive, &notices,
                &DiagramNotices::postApplicationBecameActive);
        return true;
    }();
    Q_UNUSED(diagramNotices);
    // The signals connected above tell only of later changes, so the present availability and
    // selection are taken up by direct calls; the second one also loads the first page.
    availabilityChanged();
    selectionChanged();
    Q_EMIT folderViewShown();
}

// Puts the state saved under this window's id into the presentation, navigation and route. An
// empty result tells buildFolderView() that there was none, so that it uses the default mode. The
// state is only read here; registerWindow() calls takeRestoredState() later.
std::optional<WindowState> DocumentationWindow::applyRestoredState()
{
    const std::optional<WindowState> restored = m_model.restoredState(m_route.id);
    if (!restored)
        return std::nullopt;
    m_presentation->restore(*restored);
    if (restored->sidebarWidth)
        m_presentation->sidebarWidth = *restored->sidebarWidth;
    m_navigation->setExpanded(QSet<QString>(restored->expanded.begin(), restored->expanded.end()));
    m_navigation->didApplyInitialExpansion = true;
    m_navigation->setStarredCollapsed(restored->starredCollapsed.value_or(false));
    // A page or mode the route already names wins over the saved one, so a window asked to open a
    // certain page does open it.
    if (restored->route.page && !m_route.page)
        m_route.page = restored->route.page;
    if (restored->route.mode && !m_route.mode)
        m_route.mode = restored->route.mode;
    return restored;
}

void DocumentationWindow::showOpeningFailed()
{
    // A window whose folder cannot be opened goes; its restored state goes with it.
    m_model.forgetRestoredWindows(m_route.folder);
    closeUnknownFolder();
}

// Closes a window that never got its folder. The welcome window is shown first, and only if no
// other documentation window is visible and the model has no folder open.
void DocumentationWindow::closeUnknownFolder()
{
    // The program is not left without a window when the only one goes.
    bool othersShown = false;
    // This window is left out of the count because it may itself still be visible, although it is
    // about to go.
    for (QWidget *window : m_windows.documentationWindows())
        othersShown = othersShown || (window != this && window->isVisible());
    if (!othersShown && m_model.openFolders().empty())
        m_windows.showWelcome();
    // Makes closeEvent() accept at once. This window has built no view and holds no page, so there
    // is nothing to flush or to ask about.
    m_allowClose = true;
    // The close waits for the event loop, so the model's callback or the timer that led here
    // returns before the window goes. Tied to this object, the shot is dropped if the window is
    // deleted first.
    QTimer::singleShot(0, this, &QWidget::close);
}

// Brings the route, the shown document and the page area in line with the navigation's selection.
// There are three ways through: the document already on screen stays, an open document or an empty
// selection is shown at once, and any other page is read from its file and shown when the answer
// comes.
void DocumentationWindow::selectionChanged()
{
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    if (!folder || !m_navigation)
        return;
    const std::optional<QString> &page = m_navigation->selection();
    m_route.page = page;
    // The test goes by the document's own id. A renamed or moved page therefore stays on screen
    // only if its document already carries the new id when the selection changes; otherwise it is
    // flushed, let go and shown again.
    if (m_shownDocument && (!page || m_shownDocument->pageID() != *page)) {
        // Leaving a page writes what was typed on it.
        QObject::disconnect(m_documentState);
        m_shownDocument->flush();
        m_shownDocument.reset();
    }
    // Counted up at every change of selection, even when nothing has to be read, so that a late
    // answer is recognised. If page A was asked for as request 5 and page B then as 6, the answer
    // for A finds 5 against 6 and is dropped instead of covering B.
    const quint64 request = ++m_openRequest;
    std::optional<TreeNode> node = page ? folder->tree().node(*page) : std::nullopt;
    std::shared_ptr<PageDocument> open = page ? folder->documents().document(*page) : nullptr;
    // The shown page under a new id (renamed, moved, a new page given its file) stays as
    // it is on screen, caret and all.
    if (open && open == m_shownDocument) {
        updateTitles();
        return;
    }
    // An open document is shown even if the tree has no file for it, as with a page not yet
    // written. Without a document, a page that has no node or no file leaves the page area empty.
    if (open || !node || !node->fileURL) {
        m_shownDocument = open;
        if (open) {
            m_documentState = connect(open.get(), &PageDocument::stateChanged, this, &DocumentationWindow::updateTitles);
            m_pageArea->showPage(open);
        } else {
            m_pageArea->showNoPage();
        }
        updateTitles();
        return;
    }
    // The titles follow the new selection at once, without waiting for the file to be read.
    updateTitles();
    m_pageArea->showLoading(*page);
    QPointer<DocumentationWindow> self(this);
    // The page id and path are captured as copies: page refers to the navigation's current
    // selection, which can change before the answer comes, and node ends with this method.
    whenFinished(this, folder->documents().open(*page, *node->fileURL),
                 [self, request, page = *page, file = node->fileURL->toLocalFile()](
                     const std::optional<std::shared_ptr<PageDocument>> &opened) {
                     if (!self || request != self->m_openRequest)
                         return;
                     // A future that ends without a result and one that holds a null document are
                     // treated alike: the page is shown as unreadable.
                     const std::shared_ptr<PageDocument> document = opened.value_or(nullptr);
                     self->m_shownDocument = document;
                     if (document) {
                         self->m_documentState = connect(document.get(), &PageDocument::stateChanged, self,
                                                         &DocumentationWindow::updateTitles);
                         self->m_pageArea->showPage(document);
                     } else {
                         self->m_pageArea->showUnreadable(page, unreadableReason(file));
                     }
                     self->updateTitles();
                 });
}

void DocumentationWindow::treeChanged()
{
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    if (!folder)
        return;
    // A page operation's flow points the navigation at the moved pages and applies the
    // tree itself once they are known; applied now, a renamed page would look gone.
    if (folder->operations == 0)
        m_navigation->applyTree(folder->tree());
    // The titles are renewed even while an operation runs and the navigation has not been given
    // the new tree yet.
    updateTitles();
}

// Collects what the titles depend on, lets windowTitles() work them out, and passes the shown
// page's state on to the announcements and the page banner. It is called for many unrelated
// changes, so what it calls often receives the same values again; work added here must bear that.
void DocumentationWindow::updateTitles()
{
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    if (!folder || !m_navigation)
        return;
    WindowTitleInput input;
    if (m_presentation->expandedTable())
        input.expandedTableTitle = m_presentation->expandedTableTitle();
    input.folderUnavailable = folder->isUnavailable();
    input.selection = m_navigation->selection();
    if (std::optional<WindowNavigation::NewPage> newPage = m_navigation->newPageWithID(input.selection))
        input.newPageSection = newPage->section;
    // While a page is still being read there is no shown document, and the titles are made without
    // a state.
    if (m_shownDocument)
        input.selectedState = m_shownDocument->state();
    // The test of the selection comes first because the optional must not be read when it is
    // empty; no selection counts as not read-only.
    input.selectionReadOnly = input.selection && m_presentation->readOnlyPages().contains(*input.selection);
    m_titles = windowTitles(input, folder->tree());
    setWindowTitle(m_titles.title);
    m_subtitle->setText(m_titles.subtitle);
    // Every change of the shown page's state passes here.
    const QString shownTitle = m_shownDocument ? pageTitle(*m_shownDocument) : QString();
    m_announcements.observePage(m_shownDocument ? std::optional(m_shownDocument->state()) : std::nullopt, shownTitle);
    m_pageBanner->setDocument(m_shownDocument, shownTitle);
}

QString DocumentationWindow::pageTitle(const PageDocument &document) const
{
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    const std::optional<TreeNode> node = folder ? folder->tree().node(document.pageID()) : std::nullopt;
    // The page id stands in when the folder is no longer open, the page is not in the tree or its
    // title is empty, so the caller gets a text that still identifies the page.
    return node && !node->title.isEmpty() ? node->title : document.pageID();
}

CompareSession *DocumentationWindow::compareSession() const
{
    return qobject_cast<CompareSession *>(m_compare.data());
}

// One comparison at a time: while m_compare is set a further request is ignored. It is cleared
// when the session says it has ended, not when the session object is deleted.
void DocumentationWindow::openCompare(const std::shared_ptr<PageDocument> &document)
{
    if (!document || m_compare)
        return;
    auto *session = new CompareSession(this, document, pageTitle(*document));
    m_compare = session;
    // The session goes later; the next comparison may open at once.
    connect(session, &CompareSession::ended, this, [this] { m_compare.clear(); });
}

// Unlike leaving a page through the selection, this does not write the text to the file. The order
// is what ensures it: m_shownDocument is let go before the selection is cleared, because
// selectionChanged() would otherwise find the document still shown and flush it.
void DocumentationWindow::closePage(const std::shared_ptr<PageDocument> &document)
{
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    if (!folder || !document)
        return;
    // The page's text in the window is dropped; the window then shows no page.
    if (m_shownDocument == document) {
        QObject::disconnect(m_documentState);
        m_shownDocument.reset();
        m_pageArea->showNoPage();
    }
    folder->documents().removeDocument(document->pageID());
    m_navigation->select(std::nullopt);
    updateTitles();
}

// The message has a value exactly when the folder is unavailable, so it serves as the text for the
// presentation and also decides whether the banner shows. This is the one place here that shows or
// hides the folder banner.
void DocumentationWindow::availabilityChanged()
{
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    if (!folder || !m_presentation)
        return;
    std::optional<QString> message;
    if (folder->isUnavailable())
        message = tr("“%1” is unavailable").arg(folder->tree().displayName());
    m_presentation->setFolderUnavailable(message);
    m_banner->setName(folder->tree().displayName());
    m_banner->setVisible(message.has_value());
    m_announcements.observeAvailability(folder->isUnavailable(), folder->tree().displayName());
    updateTitles();
}

void DocumentationWindow::announce(const QString &text)
{
    m_announced.append(text);
    // The last 50 texts are kept: the 51st pushes out the oldest, so a window left open for long
    // does not gather them without end.
    if (m_announced.size() > 50)
        m_announced.removeFirst();
    // Read out by assistive technologies as an alert of the window.
    setAccessibleDescription(text);
    // The event carries no text of its own, only the object and the kind. The description must
    // therefore be set before it is sent, or the old text could be read out.
    QAccessibleEvent event(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void DocumentationWindow::pagesMovedOutside(const QVariantMap &userInfo)
{
    // Only the moves of this window's folder; the tree and documents follow them on
    // their own, the navigation is pointed at the new ids here.
    const QVariant folder = userInfo.value(NotificationHub::folderKey);
    if (!folder.canConvert<QUuid>() || folder.value<QUuid>() != m_route.folder.rawValue || !m_navigation)
        return;
    const QVariant moves = userInfo.value(NotificationHub::movesKey);
    // The moves must be a map and each new id a string; anything else is passed over without a
    // message.
    if (moves.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = moves.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // An entry with key guide/old and value guide/new becomes pageRenamed("guide/old",
        // "guide/new").
        if (it.value().typeId() == QMetaType::QString)
            m_navigation->pageRenamed(it.key(), it.value().toString());
    }
}

// Only opens the panel; the copies are written in its callback once a folder is chosen. The open
// folder is looked up again there because it may have been closed while the panel was up.
void DocumentationWindow::saveOpenPagesElsewhere()
{
    QPointer<DocumentationWindow> self(this);
    QFileDialog *dialog = FolderPanels::chooseDocumentationFolder(this, std::nullopt, [self](const std::optional<QString> &path) {
        if (!self || !path)
            return;
        OpenFolder *folder = self->m_model.openFolder(self->m_route.folder);
        if (!folder)
            return;
        // The result holds either an error or the list of files written. The error must be dealt
        // with first, since std::get below throws if the list is not there.
        const FileResult<QList<QUrl>> written = folder->documents().saveCopies(*path);
        if (const FileError *error = std::get_if<FileError>(&written)) {
            auto *alert = new QMessageBox(QMessageBox::Warning, tr("Tarvel couldn’t save the open pages"),
                                          tr("Tarvel couldn’t save the open pages"), QMessageBox::Ok, self);
            alert->setObjectName(QStringLiteral("saveCopiesAlert"));
            alert->setInformativeText(error->message);
            alert->setWindowModality(Qt::WindowModal);
            // open() returns at once and nothing here keeps the alert, so it has to delete itself
            // when it closes.
            alert->setAttribute(Qt::WA_DeleteOnClose);
            alert->open();
            return;
        }
        const QList<QUrl> &urls = std::get<QList<QUrl>>(written);
        // If m_reveal is set it replaces the default way of showing the copies, and it also
        // receives an empty list. By default the folder of the first copy is opened:
        // /tmp/out/Home.md opens /tmp/out.
        if (self->m_reveal)
            self->m_reveal(urls);
        else if (!urls.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(urls.first().toLocalFile()).absolutePath()));
    });
    dialog->setObjectName(QStringLiteral("saveElsewherePanel"));
    dialog->setWindowTitle(tr("Save Open Pages Elsewhere"));
    dialog->setLabelText(QFileDialog::Accept, tr("Save Here"));
}

// Asks for the folder's new place and has the model move the open folder there. Only a failure is
// answered here; after a success the banner goes when the folder's isUnavailableChanged signal
// reaches availabilityChanged().
void DocumentationWindow::locateFolder()
{
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    if (!folder)
        return;
    const QString name = folder->tree().displayName();
    QPointer<DocumentationWindow> self(this);
    QFileDialog *dialog = FolderPanels::chooseDocumentationFolder(this, std::nullopt, [self](const std::optional<QString> &path) {
        if (!self || !path)
            return;
        self->m_model.relocateFolder(self->m_route.folder, QUrl::fromLocalFile(*path), [self](bool moved) {
            if (!self || moved)
                return;
            auto *alert = new QMessageBox(QMessageBox::Warning, tr("Tarvel couldn’t open that folder"),
                                          tr("Tarvel couldn’t open that folder"), QMessageBox::Ok, self);
            alert->setObjectName(QStringLiteral("locateFailedAlert"));
            alert->setInformativeText(tr("Choose the documentation folder itself."));
            alert->setWindowModality(Qt::WindowModal);
            alert->setAttribute(Qt::WA_DeleteOnClose);
            alert->open();
        });
    });
    dialog->setObjectName(QStringLiteral("locateFolderPanel"));
    dialog->setWindowTitle(tr("Choose “%1” at its new place.").arg(name));
    dialog->setLabelText(QFileDialog::Accept, tr("Locate"));
}

// reportState() reads the values when it runs, not when it is scheduled. If the mode and the split
// both change in one event, the first change starts the timer, the second finds it active, and the
// single report holds both.
void DocumentationWindow::scheduleStateReport()
{
    // A burst of changes makes one report.
    if (!m_stateReport.isActive())
        m_stateReport = m_scheduler.after(0, [this] { reportState(); });
}

// Does nothing until the window is registered, so changes made earlier are not reported one by
// one; registerWindow() schedules a report that covers them.
void DocumentationWindow::reportState()
{
    if (!m_registered || !m_navigation)
        return;
    WindowState state;
    state.route = m_route;
    // m_route.mode is only the mode the window was opened with, so the present one replaces it in
    // the copy. The page needs no such step, as selectionChanged() keeps it current in m_route.
    state.route.mode = m_presentation->mode();
    state.isSideBySide = m_presentation->isSideBySide();
    state.splitFraction = m_presentation->splitFraction();
    // The user's own columns: those an expanded table or focus mode hides for a time
    // come back at the next start.
    const WindowPresentation::SavedLayout layout = m_presentation->savedLayout();
    state.sidebarVisible = layout.sidebarShown;
    state.sidebarWidth = m_presentation->sidebarWidth;
    // A QSet has no fixed order. Sorting gives the same list for the same expanded pages, so that
    // two reports can be compared.
    QStringList expanded(m_navigation->expanded().begin(), m_navigation->expanded().end());
    expanded.sort();
    state.expanded = expanded;
    // Written only when collapsed; applyRestoredState() reads a missing value as false.
    if (m_navigation->starredCollapsed())
        state.starredCollapsed = true;
    state.pageInfoShown = layout.inspectorShown;
    // A reading position means something only together with its page, so without a page it is left
    // out.
    if (state.route.page)
        state.topSourceOffset = m_presentation->topSourceOffset;
    m_model.windowStateChanged(state);
}

// Makes an action for each command in windowCommands that has a shortcut. The actions belong to
// the window, so their keys work wherever the focus is inside it, and all of them end in
// runCommand().
void DocumentationWindow::addCommandActions()
{
    for (CommandID::Case id : windowCommands) {
        const CommandInfo &info = commandInfo(id);
        if (!info.shortcut)
            continue;
        auto *action = new QAction(info.title, this);
        action->setShortcuts(commandKeys(info));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        addAction(action);
        // commandAction() looks the action up by ordinal(), so that number and the enum value used
        // as the key here have to agree.
        m_commandActions.insert(int(id), action);
    }
}

// Gives null for a command that has no action here: one that is not in windowCommands or that has
// no shortcut.
QAction *DocumentationWindow::commandAction(CommandID id) const
{
    return m_commandActions.value(id.ordinal());
}

// Decides, without changing anything, which of two histories an undo or redo would act on: the
// shown page's text or the sidebar's page operations. The focus says which is asked first and the
// other is the fallback. With the focus in the sidebar and no operation to undo, a page with typed
// text still gives the page step. With neither, the target is none.
DocumentationWindow::UndoStep DocumentationWindow::undoStep(bool redo) const
{
    const std::shared_ptr<PageDocument> &document = m_shownDocument;
    QWidget *sidebar = m_columns ? m_columns->sidebar() : nullptr;
    PageOperationFlows *flows = SidebarFlows::flowsOf(sidebar);
    UndoStep page;
    // Typing still in its open group undoes too: the group closes on undo.
    if (document
        && (redo ? document->undoManager().canRedo()
                 : document->undoManager().canUndo() || document->undoManager().groupingLevel() > 0))
        page = {UndoStep::Target::page,
                redo ? document->undoManager().redoActionName() : document->undoManager().undoActionName()};
    UndoStep operations;
    if (flows && (redo ? flows->undoHistory().canRedo() : flows->undoHistory().canUndo()))
        operations = {UndoStep::Target::operations,
                      redo ? flows->undoHistory().redoActionName() : flows->undoHistory().undoActionName()};
    QWidget *focus = QApplication::focusWidget();
    // Focus outside the sidebar, in another window or nowhere at all puts the page first.
    const bool inSidebar = sidebar && focus && (focus == sidebar || sidebar->isAncestorOf(focus));
    const UndoStep &first = inSidebar ? operations : page;
    const UndoStep &second = inSidebar ? page : operations;
    return first.target != UndoStep::Target::none ? first : second;
}

// Asks undoStep() at the moment of use and relies on its answer: a page target means there is a
// shown document, and an operations target means the sidebar and its flows exist. That is why the
// pointers are not tested again below.
void DocumentationWindow::takeUndoStep(bool redo)
{
    switch (undoStep(redo).target) {
    case UndoStep::Target::page:
        redo ? m_shownDocument->redo() : m_shownDocument->undo();
        break;
    case UndoStep::Target::operations: {
        UndoHistory &history = SidebarFlows::flowsOf(m_columns->sidebar())->undoHistory();
        redo ? history.redo() : history.undo();
        break;
    }
    case UndoStep::Target::none:
        QApplication::beep();
        break;
    }
}

// The window's actions lead here. Until the folder is open and its view is built, a command has no
// effect; a command without a case is ignored.
void DocumentationWindow::runCommand(CommandID id)
{
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    if (!folder || !m_navigation)
        return;
    // A copy of the shared pointer, so the document stays alive through the command even if
    // m_shownDocument is let go meanwhile.
    const std::shared_ptr<PageDocument> document = m_shownDocument;
    switch (id.kind()) {
    case CommandID::save:
        if (document)
            document->save(true);
        break;
    case CommandID::undo:
    case CommandID::redo:
        takeUndoStep(id.kind() == CommandID::redo);
        break;
    case CommandID::back:
        m_navigation->goBack(folder->tree(), m_presentation->topSourceOffset);
        break;
    case CommandID::forward:
        m_navigation->goForward(folder->tree(), m_presentation->topSourceOffset);
        break;
    case CommandID::quickOpen:
        m_presentation->togglePalette(WindowPresentation::Palette::quickOpen);
        break;
    case CommandID::searchDocumentation:
        m_presentation->togglePalette(WindowPresentation::Palette::search);
        break;
    case CommandID::visual:
        m_presentation->setMode(EditorMode::visual);
        break;
    case CommandID::markdown:
        m_presentation->setMode(EditorMode::markdown);
        break;
    case CommandID::preview:
        m_presentation->setMode(EditorMode::preview);
        break;
    case CommandID::sideBySide:
        // Switching off is always possible, switching on only while side by side is available.
        // Testing availability alone would leave a window stuck side by side once it no longer
        // was.
        if (m_presentation->isSideBySideAvailable() || m_presentation->isSideBySide())
            m_presentation->setIsSideBySide(!m_presentation->isSideBySide());
        break;
    case CommandID::sidebar:
        m_presentation->setColumnVisibility(m_presentation->isSidebarShown()
                                                ? WindowPresentation::ColumnVisibility::detailOnly
                                                : WindowPresentation::ColumnVisibility::all);
        break;
    case CommandID::pageInfo:
        m_presentation->togglePageInfo();
        break;
    case CommandID::rename:
    case CommandID::moveTo:
    case CommandID::duplicate:
    case CommandID::moveToTrash:
    case CommandID::newChildPage:
    case CommandID::turnIntoPage:
    case CommandID::homePage:
    case CommandID::unusedAttachments:
        requestPageOperation(id);
        break;
    case CommandID::newPage:
        // A new page goes straight to the sidebar's flows instead of through the page request
        // slot, and its section is worked out from the selected page and the tree.
        if (PageOperationFlows *flows = SidebarFlows::flowsOf(m_columns ? m_columns->sidebar() : nullptr))
            flows->startNewPage(PageOperationFlow::newPageSection(m_navigation->selection(), folder->tree()));
        break;
    default:
        break;
    }
}

// The page commands go to the window's page request slot, where the flows (or the
// sheet of the request) take them up.
void DocumentationWindow::requestPageOperation(CommandID id)
{
    using Kind = WindowPresentation::PageRequest::Kind;
    const std::optional<QString> &page = m_navigation->selection();
    // The home page and unused attachments concern the whole folder, so they need no selected
    // page; if there is none, their request carries an empty page id. The others are dropped
    // without a selection.
    if (!page && id.kind() != CommandID::homePage && id.kind() != CommandID::unusedAttachments)
        return;
    // Rename has no case below and keeps this starting value. Any other command sent here without
    // its own case would also become a rename, so a new one needs a case in this switch as well as
    // in runCommand().
    Kind kind = Kind::rename;
    switch (id.kind()) {
    case CommandID::moveTo: kind = Kind::move; break;
    case CommandID::duplicate: kind = Kind::duplicate; break;
    case CommandID::moveToTrash: kind = Kind::trash; break;
    case CommandID::newChildPage: kind = Kind::newChild; break;
    case CommandID::turnIntoPage: kind = Kind::sectionPage; break;
    case CommandID::homePage: kind = Kind::homePage; break;
    case CommandID::unusedAttachments: kind = Kind::unusedAttachments; break;
    default: break;
    }
    // The fresh id makes each request distinct, even when the same command is given twice for the
    // same page.
    m_presentation->setPageRequest(WindowPresentation::PageRequest{QUuid::createUuid(), kind, page.value_or(QString())});
}

// The new window or tab gets an id of its own, and with it its own saved state and toolbar layout.
// It starts in the mode this window shows now, or in the route's mode if the view is not built
// yet.
void DocumentationWindow::openPageElsewhere(const QString &page, OpenTarget target)
{
    WindowRoute route;
    route.id = QUuid::createUuid();
    route.folder = m_route.folder;
    route.page = page;
    route.mode = m_presentation ? std::optional(m_presentation->mode()) : m_route.mode;
    if (target == OpenTarget::tab)
        m_windows.openTab(route, m_route.id);
    else
        m_windows.openWindow(route);
}

// Announces the window to the model once it is on screen and its folder is open. Those two can
// happen in either order, so both showEvent() and showFolder() call this, and m_registered lets
// only the first complete call through. The flag is set before the report is scheduled, since
// reportState() requires it.
void DocumentationWindow::registerWindow()
{
    if (m_registered || !m_model.openFolder(m_route.folder))
        return;
    m_registered = true;
    m_model.windowAppeared(m_route);
    m_model.takeRestoredState(m_route.id);
    scheduleStateReport();
}

void DocumentationWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    registerWindow();
}

// The activation change comes on gaining and on losing the focus: the first tells the model which
// window is in use, the second writes the shown page.
void DocumentationWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // A tab behind another one counts as a window that is not active.
    if (isActiveWindow() && isVisible())
        m_model.windowActivated(m_route.id);
    else if (m_shownDocument)
        m_shownDocument->flush(); // a window left behind keeps nothing unwritten
}

// Closing takes two passes. The first is refused and starts writing the open pages; when that is
// done and no document stands in the way, or the user chooses to discard, m_allowClose is set and
// close() comes here again and is accepted. A terminating program is let through at once.
void DocumentationWindow::closeEvent(QCloseEvent *event)
{
    if (m_allowClose || m_model.isTerminating()) {
        event->accept();
        return;
    }
    // The event must be answered before this method returns, while the writing ends later, so it
    // can only be refused for now.
    event->ignore();
    // A second close request while the pages are being written adds nothing; the first one goes on
    // to close the window.
    if (m_closing)
        return;
    m_closing = true;
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    // If the folder is no longer open there is nothing to write, and a finished future leads down
    // the same path.
    QFuture<void> flushed = folder ? folder->documents().flushAll() : QtFuture::makeReadyFuture();
    QPointer<DocumentationWindow> self(this);
    whenFinished(this, flushed, [self] {
        if (!self)
            return;
        // Cleared before the result is known, so that the window can be closed again later if the
        // user decides to stay.
        self->m_closing = false;
        const QList<std::shared_ptr<PageDocument>> blocking = self->m_model.documentsBlockingClose(self->m_route.id);
        if (blocking.isEmpty()) {
            self->m_allowClose = true;
            self->close();
            return;
        }
        const UnsavedPagesAlert alert = UnsavedPagesAlert::make(
            blocking, false, [self](const PageDocument &document) { return self->m_model.pageTitle(document); });
        self->m_prompter.ask(alert, [self, blocking](UnsavedPagesPrompter::Choice choice) {
            if (!self)
                return;
            // Of the answers only discard closes the window. After saving copies, or any other
            // choice, it stays open and the documents are left as they are.
            if (choice == UnsavedPagesPrompter::Choice::saveCopy) {
                self->m_prompter.saveCopies(blocking, [] {});
            } else if (choice == UnsavedPagesPrompter::Choice::discard) {
                self->m_allowClose = true;
                self->close();
            }
        });
    });
}

// The columns and the scheduler are passed on to every window made here, so the windows share
// them. Either may be null: the window then uses plain columns, and createWindow() the main
// thread's scheduler.
DocumentationWindowMaker::DocumentationWindowMaker(AppActions *actions, std::shared_ptr<FolderViewColumns> columns,
                                                   Scheduler *scheduler)
    : m_actions(actions)
    , m_columns(std::move(columns))
    , m_scheduler(scheduler)
{}

// The window comes without a parent and is not shown yet; both showing and owning it are left to
// the caller.
QWidget *DocumentationWindowMaker::createWindow(AppModel &model, WindowManager &windows, const WindowRoute &route)
{
    return new DocumentationWindow(model, windows, route, m_actions, m_columns,
                                   m_scheduler ? *m_scheduler : Scheduler::mainThread());
}

} // namespace Tarvel
