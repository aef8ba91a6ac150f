/*
 * Drives the quick-open and search palettes laid over a window's page column. The show and close
 * calls only set the presentation's palette; its change signal leads to paletteChanged, which
 * throws away the old model and overlay and builds new ones. A row chosen in the frame arrives at
 * openRow, which closes the palette before it navigates, schedules a menu action or starts a page.
 * One method recomputes the geometry whenever rows, selection, status or the column's size change.
 * The menu walk at the end turns the menu bar into command rows for the search model.
 */
#include "Tarvel/Palettes/View/WindowPalettes.h"

#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Flows/View/SidebarFlows.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/PageArea/PageLocation.h"
#include "Tarvel/Palettes/PaletteNewPage.h"
#include "Tarvel/Palettes/PalettePages.h"
#include "Tarvel/Palettes/View/PaletteFrame.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QKeySequence>
#include <QEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace Tarvel {

WindowPalettes::WindowPalettes(OpenFolder &folder, WindowNavigation *navigation, WindowPresentation *presentation,
                               QWidget *pageColumn, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_navigation(navigation)
    , m_presentation(presentation)
    , m_pageColumn(pageColumn)
{
    m_filter = new PageFilter(folder.searchIndex(), this);
    connect(presentation, &WindowPresentation::paletteChanged, this, &WindowPalettes::paletteChanged);
    // The panel pointer is set only while the search palette is open, whereas the filter lives as
    // long as this object and is told of each new index version.
    connect(&folder, &OpenFolder::searchVersionChanged, this, [this] {
        if (m_searchPanel)
            m_searchPanel->refresh(); // the search runs again on the updated index
        m_filter->indexChanged();
    });
    connect(&folder, &OpenFolder::indexProgressChanged, this, &WindowPalettes::updateStatus);
    // The overlay's geometry is set by hand, so eventFilter has to see the column's resizes.
    if (pageColumn)
        pageColumn->installEventFilter(this);
}

WindowPalettes::~WindowPalettes()
{
    // The overlay is a child of the page column, not of this object, so it would stay on screen if
    // it were not taken down here.
    dropModels();
}

void WindowPalettes::showQuickOpen()
{
    m_presentation->setPalette(WindowPresentation::Palette::quickOpen);
}

void WindowPalettes::showSearch()
{
    m_presentation->setPalette(WindowPresentation::Palette::search);
}

void WindowPalettes::close()
{
    // Does nothing when no palette is open, so openRow can call it regardless of how the row was
    // reached.
    if (m_presentation && m_presentation->palette())
        m_presentation->setPalette(std::nullopt);
}

QList<RecentPage> WindowPalettes::recent() const
{
    // The models call this through a callback, so navigation and tree are read when the list is
    // asked for, not when the palette opened.
    if (!m_navigation)
        return {};
    return recentPages(*m_navigation, m_folder.tree(), 6);
}

void WindowPalettes::dropModels()
{
    // Cancelled first, because the deletion below is deferred and the model lives on until the
    // event loop gets to it.
    if (m_searchPanel)
        m_searchPanel->cancelSearch();
    if (m_overlay) {
        m_overlay->hide();
        // Deletion has to be deferred: openRow and close run from signals of the frame inside this
        // overlay, and the frame must survive until its signal returns. Hiding makes the palette
        // vanish at once, and the frame is later deleted with its parent.
        m_overlay->deleteLater();
    }
    if (m_searchPanel)
        m_searchPanel->deleteLater();
    if (m_quickOpen)
        m_quickOpen->deleteLater();
    // A QPointer becomes null only when its object is really deleted. Until then the other methods
    // would still find the old palette, so the pointers are cleared by hand.
    m_overlay = nullptr;
    m_frame = nullptr;
    m_searchPanel = nullptr;
    m_quickOpen = nullptr;
}

void WindowPalettes::paletteChanged()
{
    // Every opening starts afresh, with an empty query.
    dropModels();
    if (!m_presentation || !m_presentation->palette())
        return;
    // Both models get this callback; the weak pointer makes it answer with an empty list should it
    // outlive this object.
    const auto recent = [self = QPointer<WindowPalettes>(this)] { return self ? self->recent() : QList<RecentPage>(); };
    if (*m_presentation->palette() == WindowPresentation::Palette::quickOpen) {
        m_quickOpen = new QuickOpenModel(PalettePages(m_folder.tree()).entries(), recent, this);
        showFrame(m_quickOpen, false);
        return;
    }
    const DocumentationTree tree = m_folder.tree(); // as the palette opened
    QPointer<WindowNavigation> navigation = m_navigation;
    // Gives the title of the selected page's location, or the tree's display name when nothing is
    // selected or no location can be built. The selection is read at each call, but against the
    // tree captured above.
    const auto section = [tree, navigation]() -> QString {
        if (navigation && navigation->selection())
            if (std::optional<PageLocation> location = PageLocation::build(*navigation->selection(), tree))
                return location->locationTitle;
        return tree.displayName();
    };
    QPointer<QMenuBar> menuBar = m_menuBar;
    m_searchPanel = new SearchPanelModel(
        m_folder.searchIndex(), recent, [menuBar](const QString &query) { return menuCommandRows(menuBar, query); },
        section, this);
    // m_searchPanel must be set by now, because updateStatus, called from showFrame, shows
    // indexing progress only when there is a search panel.
    showFrame(m_searchPanel, true);
}

void WindowPalettes::showFrame(PaletteModel *model, bool search)
{
    // Without a page column there is nothing to lay the palette over; the model then exists
    // without a frame.
    if (!m_pageColumn)
        return;
    m_overlay = new QWidget(m_pageColumn);
    m_overlay->setObjectName(QStringLiteral("paletteOverlay"));
    m_overlay->setAttribute(Qt::WA_NoSystemBackground);
    m_overlay->installEventFilter(this);
    // Key texts as the menus write them.
    const QString quickOpenKeys = commandInfo(CommandID::quickOpen).shortcutText().value_or(QString());
    const QString searchKeys = commandInfo(CommandID::searchDocumentation).shortcutText().value_or(QString());
    const QString newWindow =
        tr("%1 New Window").arg(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return).toString(QKeySequence::NativeText));
    const QStringList footer = search
        ? QStringList{tr("↑↓ Select"), tr("↵ Open"), newWindow, tr("Titles only: Quick Open %1").arg(quickOpenKeys)}
        : QStringList{tr("↵ Open"), newWindow, tr("Full-text search: %1").arg(searchKeys)};
    m_frame = new PaletteFrame(model, search ? tr("Search documentation") : tr("Quick Open"), footer, !search,
                               m_overlay);
    m_frame->setObjectName(search ? QStringLiteral("searchPalette") : QStringLiteral("quickOpenPalette"));
    connect(m_frame, &PaletteFrame::openRequested, this, &WindowPalettes::openRow);
    connect(m_frame, &PaletteFrame::closeRequested, this, &WindowPalettes::close);
    // placeOverlay takes the frame's height from its size hint, so it runs again after each change
    // that may alter the rows.
    connect(model, &PaletteModel::rowsChanged, this, &WindowPalettes::placeOverlay);
    connect(model, &PaletteModel::selectionChanged, this, &WindowPalettes::placeOverlay);
    updateStatus();
    placeOverlay();
    m_overlay->show();
    m_overlay->raise();
    // Focus is set last, with the overlay already visible, so typing reaches the query at once.
    m_frame->queryField()->setFocus(Qt::OtherFocusReason);
}

void WindowPalettes::placeOverlay()
{
    if (!m_overlay || !m_pageColumn || !m_frame)
        return;
    m_overlay->setGeometry(m_pageColumn->rect());
    m_frame->adjustSize();
    // Keeps the preferred width unless the column is too narrow, leaving 8 on each side. A frame
    // that prefers 560 sits at x = 220 in a column 1000 wide; in one 400 wide it is cut to 384 and
    // sits at x = 8. The inner max keeps the width from going negative in a column narrower than
    // 16.
    const int width = std::min(m_frame->width(), std::max(0, m_overlay->width() - 16));
    m_frame->setGeometry((m_overlay->width() - width) / 2, 48, width, m_frame->sizeHint().height());
}

void WindowPalettes::updateStatus()
{
    if (!m_frame)
        return;
    const std::optional<OpenFolder::IndexProgress> &progress = m_folder.indexProgress();
    // Quick Open shows no progress, so its status is cleared even while indexing runs.
    if (m_searchPanel && progress) {
        const QLocale locale;
        m_frame->setStatus(tr("Indexing pages — %1 of %2; results so far")
                               .arg(locale.toString(progress->done), locale.toString(progress->total)));
    } else {
        m_frame->setStatus(std::nullopt);
    }
    // Showing or clearing the status line can change the frame's height.
    placeOverlay();
}

bool WindowPalettes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_overlay && event->type() == QEvent::MouseButtonPress) {
        // A click beside the palette closes it.
        close();
        // Consumed, so the click does not travel on to the page column, which is the overlay's
        // parent.
        return true;
    }
    // Only observed, not consumed: the event goes on below so the column still handles its own
    // resize.
    if (watched == m_pageColumn && event->type() == QEvent::Resize)
        placeOverlay();
    return QObject::eventFilter(watched, event);
}

void WindowPalettes::openRow(const PaletteRow &row, Qt::KeyboardModifiers modifiers)
{
    // Read before close, which leads to dropModels and clears m_searchPanel. It stays empty for
    // Quick Open and is used only by the new-page row.
    const QString query = m_searchPanel ? PaletteNewPage::trimmedQuery(m_searchPanel->query()) : QString();
    close();
    if (!m_navigation || !m_presentation)
        return;
    // Ctrl opens the row's page in a new tab of this window, Ctrl+Shift or Alt in a
    // window of its own; both from the page's top. Ctrl wins over Alt.
    std::optional<OpenTarget> target;
    if (modifiers & Qt::ControlModifier)
        target = modifiers & Qt::ShiftModifier ? OpenTarget::window : OpenTarget::tab;
    else if (modifiers & Qt::AltModifier)
        target = OpenTarget::window;
    // Needs both a held modifier and a handler; without the handler the row opens in this window.
    // Ctrl+Alt gives a tab, while Shift alone leaves the target empty and opens in place.
    const bool elsewhere = m_openElsewhere && target;
    using Tag = PaletteRow::Kind::Tag;
    switch (row.kind.tag) {
    case Tag::page:
        if (elsewhere)
            m_openElsewhere(row.kind.page, *target);
        else
            m_navigation->navigate(row.kind.page);
        break;
    case Tag::heading:
    case Tag::text:
        if (elsewhere) {
            m_openElsewhere(row.kind.page, *target);
        } else {
            // Only a heading with a non-empty anchor passes one on; a text match is located by its
            // offset alone.
            const std::optional<QString> anchor =
                row.kind.tag == Tag::heading && !row.kind.anchor.isEmpty() ? std::optional(row.kind.anchor) : std::nullopt;
            m_navigation->navigateAndJump(row.kind.page, row.kind.offset, anchor, m_presentation->topSourceOffset);
        }
        break;
    // A header has nothing to open, though the palette has already been closed above.
    case Tag::header:
        break;
    case Tag::command:
        // Runs once the palette is gone.
        QTimer::singleShot(0, this, [perform = row.perform] {
            if (perform)
                perform();
        });
        break;
    case Tag::newPage:
        // The handler set from outside comes first; otherwise the window's flows take the query,
        // and without flows nothing starts.
        if (m_newPage) {
            m_newPage(query);
        } else if (PageOperationFlows *flows = SidebarFlows::flowsOf(*m_navigation)) {
            PaletteNewPage::start(*flows, *m_navigation, query);
        }
        break;
    }
}

namespace {

// Turns a menu text into a plain title. The expression removes an ampersand that no other follows,
// so "&Open" gives "Open" and "A && B" gives "A & B". The last replacement is for longer runs:
// "&&&Open" becomes "&&Open" and then "&Open".
QString plainTitle(const QAction *action)
{
    QString title = action->text();
    title.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return title.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QString withoutEllipsis(QString title)
{
    while (title.endsWith(u'…'))
        title.chop(1);
    while (title.startsWith(u'…'))
        title.remove(0, 1);
    return title;
}

// Walks a menu depth first. The whole recursion appends to the same rows, so the limit of four
// counts across all menus, and path holds the menu titles from the top one down.
void walkMenu(QMenu *menu, const QStringList &path, const QStringList &words, QList<PaletteRow> &rows)
{
    Q_EMIT menu->aboutToShow(); // menus bring their items' state up to date as they open
    const QString searchTitle = withoutEllipsis(commandInfo(CommandID::searchDocumentation).title);
    const QString quickOpenTitle = withoutEllipsis(commandInfo(CommandID::quickOpen).title);
    for (QAction *action : menu->actions()) {
        if (rows.size() >= 4)
            return;
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString title = plainTitle(action);
        // A submenu contributes its items; its own title is not matched against the query.
        if (QMenu *submenu = action->menu()) {
            walkMenu(submenu, path + QStringList{title}, words, rows);
            continue;
        }
        if (!action->isEnabled())
            continue;
        const QString lower = title.toLower();
        // Each word must occur somewhere in the title, in any order, so "page new" finds "New
        // Page". The words arrive already in lower case.
        if (!std::all_of(words.begin(), words.end(), [&](const QString &word) { return lower.contains(word); }))
            continue;
        // The commands that open the palettes are not offered inside one. Comparing prefixes
        // without the ellipsis also catches titles that end in it.
        if (title.startsWith(searchTitle) || title.startsWith(quickOpenTitle))
            continue;
        PaletteRow row;
        row.id = QStringLiteral("c-") + (path + QStringList{title}).join(u'/');
        row.kind = PaletteRow::Kind::command();
        row.title = title;
        // Only the first word is marked, with the end exclusive: "page" in "New Page" gives 4 to
        // 8.
        const qsizetype at = lower.indexOf(words.first());
        if (at >= 0)
            row.matches = {{at, at + words.first().size()}};
        // Leaves out the top menu: a path of File, Export gives "Export", and an item directly in
        // File gets an empty detail. The id above keeps the full path.
        row.detail = path.mid(1).join(QStringLiteral(" ▸ "));
        row.glyph = QStringLiteral("⌘");
        // The action may be deleted or disabled between listing and choosing, so both are checked
        // again at the moment it runs.
        row.perform = [weak = QPointer<QAction>(action)] {
            if (weak && weak->isEnabled())
                weak->trigger();
        };
        rows.append(row);
    }
}

} // namespace

QList<PaletteRow> WindowPalettes::menuCommandRows(QMenuBar *menuBar, const QString &query)
{
    QList<PaletteRow> rows;
    const QStringList words = query.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // A blank query offers no commands; this also guarantees walkMenu the first word it reads.
    if (words.isEmpty() || !menuBar)
        return rows;
    for (QAction *top : menuBar->actions()) {
        // Stops before entering another menu, and so before its aboutToShow is emitted for
        // nothing.
        if (rows.size() >= 4)
            break;
        if (QMenu *menu = top->menu(); menu && top->isVisible())
            walkMenu(menu, {plainTitle(top)}, words, rows);
    }
    return rows;
}

} // namespace Tarvel
