#include "Tarvel/Documentation/View/EditorColumns.h"

#include "Tarvel/Documentation/View/DocumentationWindow.h"

#include "Platform/FutureJob.h"
#include "Preview/Render/LinkResolver.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Flows/View/SidebarFlows.h"
#include "Tarvel/Inspector/View/ExpandedTableOverlay.h"
#include "Tarvel/Inspector/View/ExpandedTablePane.h"
#include "Tarvel/Inspector/View/TableWindow.h"
#include "Tarvel/Window/WindowPresentation.h"
#include "Tarvel/PageArea/LinkTargetsBuilder.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/State/AppSettings.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace Tarvel {

// Declared again here: its header brings the page planner's snapshot type, whose
// name the rendered page's own snapshot type also takes.
namespace PageOperationFlow {
bool titleDiffersFromFileName(const QString &pageID, const QByteArray &bytes, const DocumentationTree &tree);
} // namespace PageOperationFlow

namespace {

// Calls back when the palette of a widget it watches changes.
class PaletteWatcher final : public QObject
{
public:
    PaletteWatcher(std::function<void()> changed, QObject *parent) : QObject(parent), m_changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            m_changed();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};


// The page area as the window's page column; pages render against the folder they lie in.
class PageAreaColumnView final : public PageAreaColumn
{
public:
    PageAreaColumnView(OpenFolder &folder, WindowNavigation &navigation, WindowPresentation &presentation,
                       QWidget *parent)
        : m_folder(&folder)
        , m_navigation(&navigation)
        , m_window(qobject_cast<DocumentationWindow *>(parent))
        , m_view(new PageAreaView(presentation, parent))
    {
        // A followed page link opens the page in this window, at its heading when it
        // names one; with Ctrl in a new tab, with Alt or Ctrl+Shift in a new window.
        m_view->linkOpener().setPageOpener(
            [window = m_window, navigation = QPointer<WindowNavigation>(&navigation)](
                const QString &page, const std::optional<QString> &anchor, Qt::KeyboardModifiers modifiers) {
                if (openElsewhere(window, page, modifiers) || !navigation)
                    return;
                if (anchor)
                    navigation->navigateAndJump(page, 0, anchor, std::nullopt);
                else
                    navigation->navigate(page);
            });
        m_view->setObjectName(QStringLiteral("pageArea"));
        // Undo in a page without edits of its own reaches the window's page operations.
        m_view->setUndoFallback([window = m_window](bool undo) {
            if (!window || window->undoStep(!undo).target != DocumentationWindow::UndoStep::Target::operations)
                return false;
            window->takeUndoStep(!undo);
            return true;
        });
        if (m_window) {
            m_view->setSettings(&m_window->model().settings());
            QObject::connect(&m_window->model().settings(), &AppSettings::settingChanged, m_context.get(),
                             [this](const QString &key) {
                                 if (key == AppSettings::codeLineNumbersKey)
                                     refreshRenderSettings();
                             });
            m_view->setTableWidths(&m_window->model().tableWidths(), folder.url().toLocalFile());
        }
        m_view->setLinkIndexSource([folder = QPointer<OpenFolder>(&folder)]() -> const LinkIndex * {
            return folder && folder->linkIndex() ? &*folder->linkIndex() : nullptr;
        });
        // The note under a page's title offers a rename once the title and the file
        // name part ways.
        m_view->setTitleDiffersCheck([folder = QPointer<OpenFolder>(&folder)](const QString &page, const QByteArray &bytes) {
            return folder && PageOperationFlow::titleDiffersFromFileName(page, bytes, folder->tree());
        });
        // The link targets follow the folder's pages, its link index and the back history.
        QObject::connect(&folder, &OpenFolder::treeChanged, m_context.get(), [this] {
            refreshLocation();
            refreshLinkTargets();
            linksChanged();
        });
        // A crumb goes to its section, or for the documentation to the Home page.
        QObject::connect(m_view, &PageAreaView::entryActivated, m_context.get(),
                         [this](const QString &id, Qt::KeyboardModifiers modifiers) {
                             if (!openElsewhere(m_window, id, modifiers) && m_navigation)
                                 m_navigation->navigate(id);
                         });
        QObject::connect(m_view, &PageAreaView::crumbActivated, m_context.get(),
                         [this](const PageLocation::Crumb &crumb, Qt::KeyboardModifiers modifiers) {
                             if (!m_folder || !m_navigation)
                                 return;
                             if (const std::optional<QString> target = PageLocation::crumbTarget(crumb, m_folder->tree());
                                 target && !openElsewhere(m_window, *target, modifiers))
                                 m_navigation->navigate(*target);
                         });
        QObject::connect(&folder, &OpenFolder::linkIndexChanged, m_context.get(), [this] {
            refreshLinkTargets();
            linksChanged();
        });
        QObject::connect(&navigation, &WindowNavigation::backStackChanged, m_context.get(), [this] { refreshLinkTargets(); });
        // The window's jumps (a link to a heading, a search hit, a history step) scroll the
        // rendered page once the page they name is shown.
        QObject::connect(&navigation, &WindowNavigation::jumpRequestChanged, m_context.get(), [this] { applyJump(); });
        QObject::connect(m_view, &PageAreaView::jumpHandled, m_context.get(), [this](qint64 id) {
            if (m_navigation)
                m_navigation->jumpHandled(id);
        });
        applyJump();
        // The expanded table covers the page area and renders against the same folder.
        m_expanded = new ExpandedTableOverlay(*m_view, presentation, [this] {
            return m_view && m_view->document() ? renderSettings(*m_view->document()) : PageRenderSettings{};
        });
        // "Open in New Window" and the menu's command open the table in a table window.
        presentation.requestTableWindow = [this, presentation = QPointer<WindowPresentation>(&presentation)](
                                              qint64 ordinal) {
            if (!m_window || !m_view || !m_view->document())
                return;
            const std::shared_ptr<PageDocument> &document = m_view->document();
            const bool editable = !document->isReadOnly()
                                  && !(presentation && presentation->readOnlyPages().contains(document->pageID()));
            std::optional<QString> identity;
            if (m_expanded && m_expanded->pane() && m_expanded->pane()->ordinal() == ordinal)
                identity = m_expanded->pane()->identity();
            TableWindows::of(m_window->model())
                .open(TableWindowRoute{m_window->route().folder, document->pageID(), ordinal, editable}, identity);
        };
        // A new appearance gives the page area a new palette: the page's text colours follow.
        m_view->installEventFilter(new PaletteWatcher([this] { refreshRenderSettings(); }, m_context.get()));
    }

    void applyJump()
    {
        if (!m_view || !m_navigation)
            return;
        const std::optional<WindowNavigation::JumpRequest> &request = m_navigation->jumpRequest();
        if (!request) {
            m_view->setJump(std::nullopt);
            return;
        }
        m_view->setJump(PageJump{request->id, request->anchor, qsizetype(request->sourceOffset), request->flashes},
                        request->page);
    }

    QWidget *widget() override { return m_view; }

    void showPage(std::shared_ptr<PageDocument> document) override
    {
        if (!m_view)
            return;
        PageRenderSettings settings = renderSettings(*document);
        // A page renamed or moved while shown keeps its place in the crumbs, and its
        // links resolve from where it is now.
        QObject::disconnect(m_pageIDConnection);
        m_pageIDConnection = QObject::connect(document.get(), &PageDocument::pageIDChanged, m_context.get(), [this] {
            refreshLocation();
            refreshLinkTargets();
            refreshRenderSettings();
        });
        if (m_expanded)
            m_expanded->pageShown(document);
        m_view->showPage(std::move(document), std::move(settings));
        refreshLocation();
        refreshLinkTargets();
    }

    void placeCaret(qint64 sourceOffset) override
    {
        if (m_view)
            m_view->placeCaretWhenShown(sourceOffset);
    }

    void showNoPage() override
    {
        if (!m_view)
            return;
        // A selected section without a page of its own lists its entries.
        if (m_folder && m_navigation && m_navigation->selection()) {
            const std::optional<PageLocation> location = PageLocation::build(*m_navigation->selection(), m_folder->tree());
            if (location && location->index) {
                m_view->showSection(*location);
                return;
            }
        }
        m_view->showNoPage();
    }

    void showUnreadable(const QString &pageID, const QString &reason) override
    {
        if (m_view)
            m_view->showUnreadable(reason);
        Q_UNUSED(pageID);
    }

    void showLoading(const QString &pageID) override
    {
        if (!m_view)
            return;
        std::optional<PageLocation> location = m_folder ? PageLocation::build(pageID, m_folder->tree()) : std::nullopt;
        m_view->showLoading(location ? location->title : pageID);
    }

private:
    // Opens the page in another tab or window of the documentation window when a
    // modifier asks for it; false when the page stays for this window.
    static bool openElsewhere(const QPointer<DocumentationWindow> &window, const QString &page,
                              Qt::KeyboardModifiers modifiers)
    {
        if (!window)
            return false;
        if (modifiers & Qt::AltModifier || (modifiers & Qt::ControlModifier && modifiers & Qt::ShiftModifier)) {
            window->openPageElsewhere(page, OpenTarget::window);
            return true;
        }
        if (modifiers & Qt::ControlModifier) {
            window->openPageElsewhere(page, OpenTarget::tab);
            return true;
        }
        return false;
    }

    // What a page renders against: the folder, the page's file, the title line and
    // the folder's link index (or the files on disk until the index is built).
    PageRenderSettings renderSettings(const PageDocument &document) const
    {
        PageRenderSettings settings;
        // Text colours for the palette in use: a dark palette needs light text.
        settings.style.appearance = m_view->palette().color(QPalette::Base).lightness() < 128 ? PageAppearance::dark
                                                                                           : PageAppearance::light;
        // An editable page without a title offers a title line to type it in; an empty
        // new page is that line alone, with the caret in it.
        settings.offersTitleLine = true;
        settings.style.codeLineNumbers = m_window && m_window->model().settings().codeLineNumbers();
        settings.linksVersion = m_linksVersion;
        if (!m_folder)
            return settings;
        const DocumentationTree &tree = m_folder->tree();
        const QString &page = document.pageID();
        if (!page.startsWith(QLatin1String("new-page:"))) {
            if (tree.home() && tree.home()->id == page)
                settings.titlePlaceholder = tree.displayName();
            else if (const std::optional<TreeNode> node = tree.node(page))
                settings.titlePlaceholder = node->title;
        }
        const QUrl root = tree.rootURL();
        settings.root = root;
        settings.pageFile = QDir(root.toLocalFile()).relativeFilePath(document.fileURL().toLocalFile());
        // Renders run on a worker thread: they read their own copy of the index.
        if (const std::optional<LinkIndex> &index = m_folder->linkIndex()) {
            settings.resolve = [index = *index, file = settings.pageFile, page](const QString &destination) {
                return index.resolve(destination, file, page);
            };
        } else {
            // Until the folder's link index is built, links resolve against the files on disk.
            settings.resolve = resolverOnDisk(root.toLocalFile(), settings.pageFile);
        }
        settings.fileExists = [](const QString &local) { return QFileInfo::exists(local); };
        return settings;
    }

    // The folder's tree or link index changed: links may lead elsewhere now.
    void linksChanged()
    {
        ++m_linksVersion;
        refreshRenderSettings();
    }

    void refreshRenderSettings()
    {
        if (m_view && m_view->document())
            m_view->setRenderSettings(renderSettings(*m_view->document()));
    }

    void refreshLocation()
    {
        if (m_view && m_folder && m_view->document())
            m_view->setLocation(PageLocation::build(m_view->document()->pageID(), m_folder->tree()));
    }

    // Built away from the main thread; a result overtaken by a newer request is dropped.
    void refreshLinkTargets()
    {
        if (!m_view || !m_folder || !m_view->document())
            return;
        QStringList recent;
        if (m_navigation) {
            const auto &back = m_navigation->backStack();
            for (auto it = back.rbegin(); it != back.rend(); ++it)
                recent.append(it->page);
        }
        const quint64 request = ++m_linkTargetsRequest;
        const QString page = m_view->document()->pageID();
        QFuture<LinkTargets> future =
            runOnPool(*QThreadPool::globalInstance(),
                      [tree = m_folder->tree(), index = m_folder->linkIndex(), page, recent] {
                          return buildLinkTargets(tree, page, index ? &*index : nullptr, recent);
                      });
        whenReady(std::move(future), m_context.get(), [this, request, page](const LinkTargets &targets) {
            if (request == m_linkTargetsRequest && m_view && m_view->document() && m_view->document()->pageID() == page)
                m_view->setLinkTargets(targets);
        });
    }

    QPointer<OpenFolder> m_folder;
    QPointer<WindowNavigation> m_navigation;
    QPointer<DocumentationWindow> m_window;
    QPointer<PageAreaView> m_view;
    QPointer<ExpandedTableOverlay> m_expanded;
    quint64 m_linkTargetsRequest = 0;
    qint64 m_linksVersion = 0;
    // Carries the connections and the pending result; they end with the column.
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    QMetaObject::Connection m_pageIDConnection;
};

} // namespace

QWidget *EditorColumns::makeSidebar(OpenFolder &folder, WindowNavigation &navigation,
                                    WindowPresentation &presentation, QWidget *parent)
{
    return SidebarFlows::makeSidebar(folder, navigation, presentation, parent);
}

std::unique_ptr<PageAreaColumn> EditorColumns::makePageArea(OpenFolder &folder, WindowNavigation &navigation,
                                                            WindowPresentation &presentation, QWidget *parent)
{
    return std::make_unique<PageAreaColumnView>(folder, navigation, presentation, parent);
}

} // namespace Tarvel
