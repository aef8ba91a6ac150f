#include "Tarvel/Documentation/View/EditorColumns.h"

#include "Preview/Render/LinkResolver.h"
#include "Preview/View/PageTextView.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Flows/View/SidebarFlows.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace Tarvel {

namespace {

// The page area as the window's page column; pages render against the folder they lie in.
class PageAreaColumnView final : public PageAreaColumn
{
public:
    PageAreaColumnView(OpenFolder &folder, WindowNavigation &navigation, WindowPresentation &presentation,
                       QWidget *parent)
        : m_folder(&folder)
        , m_view(new PageAreaView(presentation, parent))
    {
        // A followed page link opens the page in this window, at its heading when it names one.
        m_view->linkOpener().setPageOpener(
            [navigation = QPointer<WindowNavigation>(&navigation)](const QString &page,
                                                                   const std::optional<QString> &anchor,
                                                                   Qt::KeyboardModifiers) {
                if (!navigation)
                    return;
                if (anchor)
                    navigation->navigateAndJump(page, 0, anchor, std::nullopt);
                else
                    navigation->navigate(page);
            });
        m_view->setObjectName(QStringLiteral("pageArea"));
        // Focus given to the column goes to the rendered page.
        m_view->setFocusProxy(m_view->visualView());
    }

    QWidget *widget() override { return m_view; }

    void showPage(std::shared_ptr<PageDocument> document) override
    {
        if (!m_view)
            return;
        PageRenderSettings settings;
        // Text colours for the palette in use: a dark palette needs light text.
        settings.style.appearance = m_view->palette().color(QPalette::Base).lightness() < 128 ? PageAppearance::dark
                                                                                           : PageAppearance::light;
        if (m_folder) {
            const QUrl root = m_folder->tree().rootURL();
            settings.root = root;
            settings.pageFile = QDir(root.toLocalFile()).relativeFilePath(document->fileURL().toLocalFile());
            // Renders run on a worker thread: they read their own copy of the index.
            if (const std::optional<LinkIndex> &index = m_folder->linkIndex()) {
                settings.resolve = [index = *index, file = settings.pageFile,
                                    page = document->pageID()](const QString &destination) {
                    return index.resolve(destination, file, page);
                };
            } else {
                // Until the folder's link index is built, links resolve against the files on disk.
                settings.resolve = resolverOnDisk(root.toLocalFile(), settings.pageFile);
            }
            settings.fileExists = [](const QString &local) { return QFileInfo::exists(local); };
        }
        m_view->showPage(std::move(document), std::move(settings));
    }

    void showNoPage() override
    {
        if (m_view)
            m_view->showNoPage();
    }

private:
    QPointer<OpenFolder> m_folder;
    QPointer<PageAreaView> m_view;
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
