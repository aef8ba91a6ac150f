/*
 * Shows one documentation folder as a title and a short summary, and guards the window's close
 * against unsaved pages. The constructor shows the folder at once when the model has it open;
 * otherwise it asks the model to open it and ends in either the summary or a closing window. The
 * window registers with the model once, as soon as it is both visible and has an open folder, and
 * unregisters in its destructor. A close runs in two passes: the first is refused while pages are
 * flushed, and a second goes through once m_allowClose is set.
 */
#include "Tarvel/App/View/PlaceholderWindow.h"

#include "Tarvel/Documents/FutureSupport_p.h"

#include <QCloseEvent>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

// Adds the home page's count, or 0 when the tree has no home, to the counts of the top-level
// nodes. A home that counts 1 and two nodes that count 3 and 2 give 6.
int countPages(const DocumentationTree &tree)
{
    int count = tree.home() ? tree.home()->pageCount() : 0;
    for (const TreeNode &node : tree.children())
        count += node.pageCount();
    return count;
}

} // namespace

PlaceholderWindow::PlaceholderWindow(AppModel &model, WindowManager &windows, const WindowRoute &route,
                                     AppActions *actions)
    : m_model(model)
    , m_windows(windows)
    , m_route(route)
{
    setObjectName(QStringLiteral("documentationWindow"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("placeholderText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::RichText);
    m_text->setMargin(48);
    setCentralWidget(m_text);
    if (actions)
        actions->addMenus(*this);

    // Both paths may run before the window is visible, so neither can count on showEvent having
    // happened.
    if (m_model.openFolder(m_route.folder))
        showFolder();
    else
        openFolder();
}

PlaceholderWindow::~PlaceholderWindow()
{
    // Keeps the calls paired: a window that never registered, such as one whose folder failed to
    // open, must not report that it disappeared.
    if (m_registered)
        m_model.windowDisappeared(m_route);
}

void PlaceholderWindow::openFolder()
{
    setWindowTitle(tr("Opening…"));
    m_text->setText(tr("Opening the folder…"));
    // The result may arrive after the window is gone; the guarded pointer is null then and the
    // callback does nothing.
    QPointer<PlaceholderWindow> self(this);
    auto opened = [self](const AppModel::OpenResult &result) {
        if (!self)
            return;
        if (result.kind == AppModel::OpenResult::Kind::opened || result.kind == AppModel::OpenResult::Kind::alreadyOpen) {
            // The route takes the folder id from the result before showFolder looks the folder up
            // by it.
            if (result.folder)
                self->m_route.folder = *result.folder;
            self->showFolder();
        } else {
            self->showOpeningFailed();
        }
    };
    // A folder the model knows is opened by its id. Otherwise the pending launch folder is taken,
    // if there is one; with neither, nothing says which folder to open and the window closes.
    if (m_model.isKnownFolder(m_route.folder)) {
        m_model.openRecent(m_route.folder, opened);
    } else if (std::optional<QUrl> pending = m_model.takePendingLaunchFolder()) {
        m_model.openFolder(*pending, nullptr, false, opened);
    } else {
        showOpeningFailed();
    }
}

void PlaceholderWindow::showFolder()
{
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    if (!folder)
        return;
    const DocumentationTree &tree = folder->tree();
    setWindowTitle(tree.displayName());
    const int pages = countPages(tree);
    // One page has its own text; other counts, 0 included, go through the plural form with the
    // number in place of %n.
    const QString count = pages == 1 ? tr("One page.") : tr("%n pages.", nullptr, pages);
    // The label reads rich text, so names and paths are escaped: "R&D" becomes "R&amp;D". The four
    // values are filled in by one arg call, so a "%2" inside a folder name is not taken for a
    // placeholder.
    m_text->setText(QStringLiteral("<h2>%1</h2><p>%2</p><p>%3</p><p>%4</p>")
                        .arg(tree.displayName().toHtmlEscaped(), count.toHtmlEscaped(),
                             QDir::toNativeSeparators(folder->url().toLocalFile()).toHtmlEscaped(),
                             tr("The page view is not built yet.").toHtmlEscaped()));
    // Covers a folder that finished opening after the window was shown, when showEvent had nothing
    // to register. From the constructor the window is still hidden, and showEvent registers it
    // later.
    if (isVisible() && !m_registered) {
        m_registered = true;
        m_model.windowAppeared(m_route);
    }
}

void PlaceholderWindow::showOpeningFailed()
{
    // A window whose folder cannot be opened goes; its restored state goes with it.
    m_model.forgetRestoredWindows(m_route.folder);
    // The program is not left without a window when the only one could not open.
    bool othersShown = false;
    for (QWidget *window : m_windows.documentationWindows())
        othersShown = othersShown || (window != this && window->isVisible());
    if (!othersShown)
        m_windows.showWelcome();
    // Lets closeEvent accept at once, with no flush or question. The close itself waits for the
    // event loop because this can run inside the constructor, before the caller has the window.
    m_allowClose = true;
    QTimer::singleShot(0, this, &QWidget::close);
}

void PlaceholderWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events can repeat, for instance after hiding; m_registered keeps the model from
    // counting the window twice.
    if (!m_registered && m_model.openFolder(m_route.folder)) {
        m_registered = true;
        m_model.windowAppeared(m_route);
        m_model.takeRestoredState(m_route.id);
    }
}

void PlaceholderWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The event also comes when the window loses activation, so only the gain is passed on.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_model.windowActivated(m_route.id);
    }
}

void PlaceholderWindow::closeEvent(QCloseEvent *event)
{
    if (m_allowClose || m_model.isTerminating()) {
        event->accept();
        return;
    }
    // Flushing finishes later, so this close is refused and a new one is started when nothing
    // blocks it. Further close requests during the flush are refused too, without starting
    // another.
    event->ignore();
    if (m_closing)
        return;
    m_closing = true;
    OpenFolder *folder = m_model.openFolder(m_route.folder);
    QFuture<void> flushed = folder ? folder->documents().flushAll() : QtFuture::makeReadyFuture();
    QPointer<PlaceholderWindow> self(this);
    whenFinished(this, flushed, [self] {
        if (!self)
            return;
        self->m_closing = false;
        // Asked only after the flush, so pages that it managed to save no longer count as
        // blocking.
        const QList<std::shared_ptr<PageDocument>> blocking = self->m_model.documentsBlockingClose(self->m_route.id);
        if (blocking.isEmpty()) {
            self->m_allowClose = true;
            self->close();
            return;
        }
        const UnsavedPagesAlert alert = UnsavedPagesAlert::make(blocking, false, &UnsavedPagesAlert::fileNameTitle);
        // Only discard closes the window here. After saving copies or another choice it stays
        // open, and a new close request starts again with a flush.
        self->m_prompter.ask(alert, [self, blocking](UnsavedPagesPrompter::Choice choice) {
            if (!self)
                return;
            if (choice == UnsavedPagesPrompter::Choice::saveCopy) {
                self->m_prompter.saveCopies(blocking, [] {});
            } else if (choice == UnsavedPagesPrompter::Choice::discard) {
                self->m_allowClose = true;
                self->close();
            }
        });
    });
}

// The window is made without a parent and not yet shown; both are left to the caller. Null actions
// give a window without the added menus.
QWidget *PlaceholderWindowFactory::createWindow(AppModel &model, WindowManager &windows, const WindowRoute &route)
{
    return new PlaceholderWindow(model, windows, route, m_actions);
}

} // namespace Tarvel
