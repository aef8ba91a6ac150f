/*
 * Shows a page's table in a window of its own and keeps a record of the windows that are open.
 * TableWindow::refresh() looks up the route's folder, page and file, then either shows the
 * unavailable label or asks the folder's documents for the page, whose arrival leads to
 * showPane(). m_openRequest numbers these requests so that an overtaken answer is dropped. The
 * pane reports its title, editing context and identity through callbacks, and a changed identity
 * travels by entryChanged() to TableWindows::write(). TableWindows creates the windows, holds them
 * weakly and saves their entries.
 */
#include "Tarvel/Inspector/View/TableWindow.h"

#include "Platform/FutureJob.h"
#include "Preview/Render/LinkResolver.h"
#include "Tarvel/App/AppModel.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Documents/PageDocumentStore.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Inspector/View/ExpandedTablePane.h"
#include "Tarvel/PageArea/PageLocation.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

namespace Tarvel {

namespace {

// The home page is compared on its own before the tree's nodes are searched. An empty result makes
// refresh() show the table as unavailable.
std::optional<QUrl> pageURL(const DocumentationTree &tree, const QString &page)
{
    if (tree.home() && tree.home()->id == page)
        return tree.home()->fileURL;
    if (const std::optional<TreeNode> node = tree.node(page))
        return node->fileURL;
    return std::nullopt;
}

PageRenderSettings renderSettings(const OpenFolder &folder, const QString &page, const QUrl &file, const QPalette &palette)
{
    PageRenderSettings settings;
    // Lightness runs from 0 to 255: a base of 30 counts as dark, a white one of 255 as light. The
    // palette is read once, when the pane's settings are made.
    settings.style.appearance =
        palette.color(QPalette::Base).lightness() < 128 ? PageAppearance::dark : PageAppearance::light;
    const QUrl root = folder.tree().rootURL();
    settings.root = root;
    // Relative to the folder's root: "/docs/guide/a.md" under "/docs" becomes "guide/a.md".
    settings.pageFile = QDir(root.toLocalFile()).relativeFilePath(file.toLocalFile());
    // The index is copied into the resolver, which therefore does not depend on the folder object
    // staying alive, but also does not see later changes of the index. Without an index, links are
    // resolved against the files on disk.
    if (const std::optional<LinkIndex> &index = folder.linkIndex()) {
        settings.resolve = [index = *index, pageFile = settings.pageFile, page](const QString &destination) {
            return index.resolve(destination, pageFile, page);
        };
    } else {
        settings.resolve = resolverOnDisk(root.toLocalFile(), settings.pageFile);
    }
    settings.fileExists = [](const QString &local) { return QFileInfo::exists(local); };
    return settings;
}

} // namespace

TableWindow::TableWindow(AppModel &model, TableWindowSession::Entry entry, QWidget *parent)
    : QMainWindow(parent), m_model(model), m_entry(std::move(entry)), m_title(tr("Table"))
{
    setObjectName(QStringLiteral("tableWindow"));
    // The window deletes itself on closing, which is why TableWindows keeps QPointers to its
    // windows.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(600, 400);
    resize(900, 600);
    m_stack = new QStackedWidget(this);
    m_unavailable = new QLabel(tr("This table is no longer on the page."), m_stack);
    m_unavailable->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_unavailable);
    setCentralWidget(m_stack);
    m_subtitle = new QLabel(this);
    statusBar()->addWidget(m_subtitle);
    setWindowTitle(m_title);

    // Zoom and undo reach this window's table and page.
    const auto addKey = [this](QKeySequence::StandardKey key, auto action) {
        auto *item = new QAction(this);
        item->setShortcuts(key);
        item->setShortcutContext(Qt::WindowShortcut);
        connect(item, &QAction::triggered, this, action);
        addAction(item);
    };
    addKey(QKeySequence::ZoomIn, [this] { m_tableModel->zoomIn(); });
    addKey(QKeySequence::ZoomOut, [this] { m_tableModel->zoomOut(); });
    // Qt has no standard key for the actual size, so this one is set up by hand.
    auto *actual = new QAction(this);
    actual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(actual, &QAction::triggered, this, [this] { m_tableModel->resetZoom(); });
    addAction(actual);
    // A route that does not say whether it is editable counts as read-only, here and in
    // showPane(). The pane is checked as well, since there is none while the table is unavailable.
    addKey(QKeySequence::Undo, [this] {
        if (m_pane && m_pane->document() && m_entry.route.editable.value_or(false))
            m_pane->document()->undo();
    });
    addKey(QKeySequence::Redo, [this] {
        if (m_pane && m_pane->document() && m_entry.route.editable.value_or(false))
            m_pane->document()->redo();
    });

    connect(&m_model, &AppModel::openFoldersChanged, this, &TableWindow::refresh);
    // Comes last because it uses the stack and both labels made above.
    refresh();
}

TableWindow::~TableWindow() = default;

std::optional<PageEditing::Context> TableWindow::editingContext() const
{
    if (!m_entry.route.editable.value_or(false))
        return std::nullopt;
    return m_editingContext;
}

ExpandedTablePane *TableWindow::pane() const
{
    return m_pane;
}

void TableWindow::closeEvent(QCloseEvent *event)
{
    // Deleting the window does not run this override, so a window destroyed without being closed
    // stays in the saved record.
    Q_EMIT closedByUser();
    QMainWindow::closeEvent(event);
}

void TableWindow::refresh()
{
    OpenFolder *folder = m_model.openFolder(m_entry.route.folder);
    // A folder closed and opened again can be a different object, so the connection moves to the
    // new one. The old folder may already be gone, in which case the guarded pointer is null.
    if (folder != m_folder) {
        if (m_folder)
            disconnect(m_folder, nullptr, this, nullptr);
        m_folder = folder;
        if (folder)
            connect(folder, &OpenFolder::treeChanged, this, &TableWindow::refresh);
    }
    const std::optional<PageLocation> location =
        folder ? PageLocation::build(m_entry.route.page, folder->tree()) : std::nullopt;
    const std::optional<QUrl> url = folder ? pageURL(folder->tree(), m_entry.route.page) : std::nullopt;
    if (!folder || !location || !url) {
        showUnavailable();
        return;
    }
    m_subtitle->setText(tr("Table in %1").arg(location->title));
    // A tree change that leaves the page's file where it was keeps the pane, and with it whatever
    // the user is doing there. A page whose file has moved gets past this check and is opened
    // again.
    if (m_pane && m_pane->document() && m_pane->document()->fileURL() == *url)
        return;
    // Each opening takes a new number. If request 5 is still under way when 6 starts, the answer
    // to 5 no longer matches and is ignored. A null document changes nothing on show.
    const quint64 request = ++m_openRequest;
    QPointer<TableWindow> self = this;
    QPointer<OpenFolder> guarded = folder;
    whenReady(folder->documents().open(m_entry.route.page, *url), this, [self, guarded, request](
                                                                     const std::shared_ptr<PageDocument> &document) {
        if (!self || !guarded || request != self->m_openRequest || !document)
            return;
        self->showPane(*guarded, document);
    });
}

void TableWindow::showPane(OpenFolder &folder, const std::shared_ptr<PageDocument> &document)
{
    // deleteLater() lets a call that is still running inside the old pane finish first.
    if (m_pane) {
        m_stack->removeWidget(m_pane);
        m_pane->deleteLater();
    }
    const bool editable = m_entry.route.editable.value_or(false);
    // The window's own table model is handed to each new pane, so the zoom keys act on the same
    // object whichever pane is showing.
    auto *pane = new ExpandedTablePane(document,
                                       renderSettings(folder, m_entry.route.page, document->fileURL(), palette()),
                                       m_entry.route.ordinal, m_tableModel, editable, m_stack);
    if (m_entry.identity)
        pane->setIdentity(*m_entry.identity);
    pane->onTitle = [this](const QString &title) {
        m_title = title;
        setWindowTitle(title);
    };
    pane->onEditingContext = [this](const PageEditing::Context &context) { m_editingContext = context; };
    // Each entryChanged() makes TableWindows write the record, so an unchanged report stops here.
    // The ordinal is compared too: a table that keeps its identity but moves from 2 to 3 must
    // still be recorded.
    pane->onIdentity = [this, pane](const QString &identity) {
        if (m_entry.identity == identity && m_entry.route.ordinal == pane->ordinal())
            return;
        m_entry.identity = identity;
        m_entry.route.ordinal = pane->ordinal();
        Q_EMIT entryChanged();
    };
    m_pane = pane;
    m_stack->addWidget(pane);
    m_stack->setCurrentWidget(pane);
}

void TableWindow::showUnavailable()
{
    // Invalidates an opening still under way; its document would otherwise replace the label with
    // a pane.
    ++m_openRequest;
    if (m_pane) {
        m_stack->removeWidget(m_pane);
        m_pane->deleteLater();
        // Cleared by hand, because after deleteLater() the guarded pointer stays set until the
        // event loop deletes the pane.
        m_pane = nullptr;
    }
    m_stack->setCurrentWidget(m_unavailable);
    m_subtitle->clear();
    // m_title still holds the last title the pane reported, so the window keeps its name.
    setWindowTitle(m_title);
}

TableWindows::TableWindows(AppModel &model) : QObject(&model), m_model(model)
{
    setObjectName(QStringLiteral("tableWindows"));
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { m_quitting = true; });
}

// Finds the set by the object name its constructor gives it, so the two strings must stay equal.
// The model is the parent and deletes the set with itself.
TableWindows &TableWindows::of(AppModel &model)
{
    if (auto *found = model.findChild<TableWindows *>(QStringLiteral("tableWindows"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new TableWindows(model);
}

// The window returned belongs to itself and is gone once closed, so a caller that keeps the
// pointer needs a guarded one.
TableWindow *TableWindows::open(const TableWindowRoute &route, std::optional<QString> identity)
{
    auto *window = new TableWindow(m_model, {route, std::move(identity)});
    m_windows.append(window);
    QPointer<TableWindow> guarded = window;
    connect(window, &TableWindow::entryChanged, this, &TableWindows::write);
    connect(window, &TableWindow::closedByUser, this, [this, guarded] {
        // Removed at once, as the closed window is deleted later and would still count as open in
        // windows().
        m_windows.removeAll(guarded);
        // Quitting closes every window too: what the next launch reopens is written
        // only when the program goes on running after the close.
        QTimer::singleShot(0, this, [this] {
            if (!m_quitting)
                write();
        });
    });
    window->show();
    write();
    return window;
}

void TableWindows::restore()
{
    // The record is read before the first open(), whose write() replaces it with the windows
    // opened so far. With three entries it is rewritten with one, two and then three.
    for (const TableWindowSession::Entry &entry : TableWindowSession::read(m_model.location()))
        open(entry.route, entry.identity);
}

// Skips windows that were deleted without being closed; their null pointers stay in the list.
QList<TableWindow *> TableWindows::windows() const
{
    QList<TableWindow *> shown;
    for (const QPointer<TableWindow> &window : m_windows)
        if (window)
            shown.append(window);
    return shown;
}

void TableWindows::write()
{
    // Without a state folder there is nowhere to write, so the windows are not remembered.
    if (m_model.location().directory.isEmpty())
        return;
    QList<TableWindowSession::Entry> entries;
    for (TableWindow *window : windows())
        entries.append(window->entry());
    TableWindowSession::write(m_model.location(), entries);
}

} // namespace Tarvel
