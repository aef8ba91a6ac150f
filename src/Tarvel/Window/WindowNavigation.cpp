/*
 * Moves one window between pages and keeps the history that lets it return. User moves pass
 * through navigate or a jump, which record the place being left, while select changes the page and
 * opens its ancestors without touching history. Back and forward pop one stack, append the current
 * place to the other and then apply the popped entry. Jumps are published as a numbered request
 * that stays until jumpHandled reports that number. When the tree changes, applyTree drops stale
 * expansion and finds another page if the selected one is gone.
 */
#include "Tarvel/Window/WindowNavigation.h"

#include "Workspace/DocumentationTree.h"

#include <QPointer>

namespace Tarvel {

WindowNavigation::WindowNavigation(qint64 keyboardOpenDelayMilliseconds, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_keyboardOpenDelay(keyboardOpenDelayMilliseconds)
{
}

WindowNavigation::~WindowNavigation() = default;

// Stores the value before signalling, so a slot that reads the field sees the new state. An equal
// value ends here, which also stops two-way bindings from echoing each other.
template<typename T>
void WindowNavigation::assign(T &field, const T &value, void (WindowNavigation::*signal)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)();
}

void WindowNavigation::setSelection(const std::optional<QString> &page)
{
    assign(m_selection, page, &WindowNavigation::selectionChanged);
}
void WindowNavigation::setExpanded(const QSet<QString> &expanded)
{
    assign(m_expanded, expanded, &WindowNavigation::expandedChanged);
}
void WindowNavigation::setStarredCollapsed(bool collapsed)
{
    assign(m_starredCollapsed, collapsed, &WindowNavigation::starredCollapsedChanged);
}
void WindowNavigation::setJumpRequest(const std::optional<JumpRequest> &request)
{
    assign(m_jumpRequest, request, &WindowNavigation::jumpRequestChanged);
}

void WindowNavigation::jumpHandled(qint64 requestID)
{
    // The id check protects a newer request: if request 4 is reported while 5 is waiting, 5 stays.
    if (m_jumpRequest && m_jumpRequest->id == requestID)
        setJumpRequest(std::nullopt);
}

void WindowNavigation::cancelPendingOpen() { m_pendingOpen.cancel(); }

QStringList WindowNavigation::ancestors(const QString &page)
{
    QStringList result;
    const QStringList components = page.split(QLatin1Char('/'));
    QString prefix;
    // The last component is the page itself, so the loop stops one short; a top-level page such as
    // "a.md" has no ancestors.
    for (qsizetype index = 0; index + 1 < components.size(); ++index) {
        prefix = index == 0 ? components[0] : prefix + QLatin1Char('/') + components[index];
        result.append(prefix);
    }
    return result;
}

void WindowNavigation::insertAncestors(const QString &page)
{
    // Works on a copy and assigns it once, so several new ancestors cause one signal, and none if
    // all were already expanded.
    QSet<QString> expanded = m_expanded;
    for (const QString &ancestor : ancestors(page))
        expanded.insert(ancestor);
    setExpanded(expanded);
}

void WindowNavigation::select(const std::optional<QString> &page)
{
    cancelPendingOpen();
    setSelection(page);
    if (page)
        insertAncestors(*page);
}

// Records a place the user leaves by a new move. That starts a new branch of history, so the
// forward entries are dropped.
void WindowNavigation::pushBack(const HistoryEntry &entry)
{
    m_backStack.append(entry);
    Q_EMIT backStackChanged();
    if (!m_forwardStack.isEmpty()) {
        m_forwardStack.clear();
        Q_EMIT forwardStackChanged();
    }
}

void WindowNavigation::navigate(const std::optional<QString> &page)
{
    cancelPendingOpen();
    // Reopening the current page, or moving from or to no page, records nothing. The entry has no
    // position, so going back to it selects the page without issuing a jump.
    if (m_selection && page && *m_selection != *page)
        pushBack({*m_selection, std::nullopt});
    select(page);
}

void WindowNavigation::openFromSidebar(const QString &page, bool chosenByKeyboard)
{
    if (!chosenByKeyboard) {
        navigate(page);
        return;
    }
    // Each further keyboard step cancels the previous open, so walking quickly over rows opens
    // only the one where the user rests for the delay.
    cancelPendingOpen();
    QPointer<WindowNavigation> self(this);
    m_pendingOpen = m_scheduler.after(m_keyboardOpenDelay, [self, page] {
        if (!self)
            return;
        self->navigate(page);
    });
}

void WindowNavigation::issueJump(const QString &page, const std::optional<QString> &anchor, qint64 sourceOffset,
                                 bool placesCaret, bool flashes)
{
    // The fresh number makes two otherwise identical requests differ. Without it, assign would see
    // no change when the same jump is repeated while the first is still pending, and would not
    // signal.
    ++m_jumpCount;
    setJumpRequest(JumpRequest{m_jumpCount, page, anchor, sourceOffset, placesCaret, flashes});
}

void WindowNavigation::restorePosition(const QString &page, qint64 sourceOffset)
{
    issueJump(page, std::nullopt, sourceOffset, false, false);
}

void WindowNavigation::jump(const std::optional<QString> &anchor, qint64 sourceOffset,
                            std::optional<qint64> currentPosition, bool flashes)
{
    if (!m_selection)
        return;
    const QString page = *m_selection;
    pushBack({page, currentPosition.value_or(0)});
    issueJump(page, anchor, sourceOffset, true, flashes);
}

void WindowNavigation::navigateAndJump(const QString &page, qint64 sourceOffset, const std::optional<QString> &anchor,
                                       std::optional<qint64> currentPosition)
{
    // A jump within the page must record its position, as the page alone would not lead back to
    // it. For another page, navigate records the entry and changes the selection before the jump
    // is issued.
    if (m_selection == page)
        pushBack({page, currentPosition.value_or(0)});
    else
        navigate(page);
    issueJump(page, anchor, sourceOffset, true, true);
}

// The home page is checked separately, so it resolves even when node() does not find its id.
bool WindowNavigation::resolves(const QString &page, const DocumentationTree &tree)
{
    return tree.node(page).has_value() || (tree.home() && tree.home()->id == page);
}

std::optional<WindowNavigation::HistoryEntry>
WindowNavigation::popResolvingEntry(QList<HistoryEntry> &stack, void (WindowNavigation::*signal)(),
                                    const DocumentationTree &tree)
{
    std::optional<HistoryEntry> found;
    bool popped = false;
    // Entries whose page no longer resolves are discarded for good on the way. With a stack of {a,
    // gone}, "gone" is dropped and a is returned. The signal is sent once after the loop, even if
    // nothing usable was found.
    while (!stack.isEmpty()) {
        HistoryEntry entry = stack.takeLast();
        popped = true;
        if (resolves(entry.page, tree)) {
            found = std::move(entry);
            break;
        }
    }
    if (popped)
        Q_EMIT(this->*signal)();
    return found;
}

void WindowNavigation::applyHistoryEntry(const HistoryEntry &entry)
{
    if (m_selection != entry.page)
        select(entry.page);
    if (entry.position)
        issueJump(entry.page, std::nullopt, *entry.position, false, false);
}

void WindowNavigation::goBack(const DocumentationTree &tree, std::optional<qint64> currentPosition)
{
    const std::optional<HistoryEntry> entry = popResolvingEntry(m_backStack, &WindowNavigation::backStackChanged, tree);
    if (!entry)
        return;
    if (m_selection) {
        // The current position is kept only when both places are on the same page, where returning
        // needs an offset to tell them apart.
        m_forwardStack.append({*m_selection, entry->page == *m_selection ? currentPosition : std::nullopt});
        Q_EMIT forwardStackChanged();
    }
    applyHistoryEntry(*entry);
}

void WindowNavigation::goForward(const DocumentationTree &tree, std::optional<qint64> currentPosition)
{
    const std::optional<HistoryEntry> entry =
        popResolvingEntry(m_forwardStack, &WindowNavigation::forwardStackChanged, tree);
    if (!entry)
        return;
    if (m_selection) {
        // Appends directly instead of calling pushBack, which would clear the forward entries that
        // are still ahead.
        m_backStack.append({*m_selection, entry->page == *m_selection ? currentPosition : std::nullopt});
        Q_EMIT backStackChanged();
    }
    applyHistoryEntry(*entry);
}

bool WindowNavigation::canGoBack(const DocumentationTree &tree) const
{
    // Scans the whole stack because goBack skips unresolvable entries; one usable entry at any
    // depth is enough.
    return std::any_of(m_backStack.cbegin(), m_backStack.cend(),
                       [&](const HistoryEntry &entry) { return resolves(entry.page, tree); });
}

bool WindowNavigation::canGoForward(const DocumentationTree &tree) const
{
    return std::any_of(m_forwardStack.cbegin(), m_forwardStack.cend(),
                       [&](const HistoryEntry &entry) { return resolves(entry.page, tree); });
}

void WindowNavigation::revealSelection()
{
    if (!m_selection)
        return;
    insertAncestors(*m_selection);
    // A counter rather than a flag, so revealing the same selection twice still signals twice.
    ++m_revealRequest;
    Q_EMIT revealRequestChanged();
}

QSet<QString> WindowNavigation::initialExpansion(const DocumentationTree &tree)
{
    QSet<QString> result;
    for (const TreeNode &node : tree.children()) {
        // Opens only top-level sections that have children but no page of their own.
        if (node.kind == TreeNode::Kind::section && !node.hasSectionPage() && !node.children.isEmpty())
            result.insert(node.id);
    }
    return result;
}

void WindowNavigation::applyTree(const DocumentationTree &tree)
{
    // The first tree sets the default expansion; later ones only remove ids that are gone, so the
    // user's own choices survive a reload.
    if (!didApplyInitialExpansion) {
        setExpanded(initialExpansion(tree));
        didApplyInitialExpansion = true;
    } else {
        QSet<QString> kept;
        for (const QString &id : std::as_const(m_expanded)) {
            if (tree.node(id))
                kept.insert(id);
        }
        setExpanded(kept);
    }

    // The window's own untitled pages are part of the tree it shows.
    if (m_selection && (resolves(*m_selection, tree) || newPageWithID(m_selection)))
        return;
    if (m_selection) {
        // Searches from the newest entry and uses select, so the history stays as it is and the
        // vanished page is not added to it.
        for (auto it = m_backStack.crbegin(); it != m_backStack.crend(); ++it) {
            if (resolves(it->page, tree)) {
                select(it->page);
                return;
            }
        }
    }
    if (tree.home())
        navigate(tree.home()->id);
    else if (!tree.children().isEmpty())
        navigate(tree.children().first().id);
    else
        navigate(std::nullopt);
}

void WindowNavigation::pageRenamed(const QString &oldID, const QString &newID)
{
    if (m_selection == oldID)
        setSelection(newID);
    const auto rename = [&](QList<HistoryEntry> &stack, void (WindowNavigation::*signal)()) {
        bool changed = false;
        for (HistoryEntry &entry : stack) {
            if (entry.page == oldID) {
                entry.page = newID;
                changed = true;
            }
        }
        if (changed)
            Q_EMIT(this->*signal)();
    };
    rename(m_backStack, &WindowNavigation::backStackChanged);
    rename(m_forwardStack, &WindowNavigation::forwardStackChanged);
    // An untitled page that was given a file is now found in the tree under its new id, so its
    // placeholder goes. For other pages this does nothing.
    removeNewPage(oldID);
}

void WindowNavigation::addNewPage(const NewPage &page)
{
    m_newPages.append(page);
    Q_EMIT newPagesChanged();
}

std::optional<WindowNavigation::NewPage> WindowNavigation::newPageWithID(const std::optional<QString> &id) const
{
    if (!id)
        return std::nullopt;
    for (const NewPage &page : m_newPages) {
        if (page.id == *id)
            return page;
    }
    return std::nullopt;
}

void WindowNavigation::removeNewPage(const QString &id)
{
    if (m_newPages.removeIf([&](const NewPage &page) { return page.id == id; }) > 0)
        Q_EMIT newPagesChanged();
}

} // namespace Tarvel
