/*
 * Holds the view state of one window, from zoom and outline to the columns shown and the room left
 * for toolbar and page. Most setters go through assign, which signals only on a change. Changes to
 * columns or their settled widths end in updateLayout, which derives the inspector width, the
 * toolbar form and the side-by-side room. Focus mode and an expanded table first take a snapshot
 * of the columns and then hide them; leaving applies the snapshot again, and savedLayout reads it
 * meanwhile. Width reports wait in settle before applySettledWidth filters them.
 */
#include "Tarvel/Window/WindowPresentation.h"

#include "Tarvel/State/SessionFile.h"

#include <QPointer>

#include <cmath>

namespace Tarvel {

// Must stay in ascending order: zoomIn takes the first larger step and zoomOut, walking backwards,
// the first smaller one.
const QList<double> &WindowPresentation::zoomSteps()
{
    static const QList<double> steps{0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
    return steps;
}

WindowPresentation::WindowPresentation(Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_expandedTableModel(std::make_shared<ExpandedTableModel>())
    , m_expandedTableTitle(tr("Table"))
{
}

WindowPresentation::~WindowPresentation() = default;

template<typename T>
void WindowPresentation::assign(T &field, const T &value, void (WindowPresentation::*signal)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*signal)();
}

void WindowPresentation::setMode(EditorMode mode) { assign(m_mode, mode, &WindowPresentation::modeChanged); }
void WindowPresentation::setIsSideBySide(bool value)
{
    assign(m_isSideBySide, value, &WindowPresentation::isSideBySideChanged);
}

void WindowPresentation::setSplitFraction(double value)
{
    // The raw value is stored and signalled before the clamped one. With the divider already at
    // 0.7, a request for 0.9 therefore signals twice and ends at 0.7, which tells a bound view to
    // move back; clamping first would find no change and stay silent. A listener can read the raw
    // value during the first signal.
    assign(m_splitFraction, value, &WindowPresentation::splitFractionChanged);
    double clamped = m_splitFraction;
    if (clamped <= 0.3)
        clamped = 0.3;
    if (clamped > 0.7)
        clamped = 0.7;
    // A NaN compares false with both bounds; it is not a place for the divider.
    if (std::isnan(clamped))
        clamped = 0.5;
    assign(m_splitFraction, clamped, &WindowPresentation::splitFractionChanged);
}

void WindowPresentation::setZoom(double value) { assign(m_zoom, value, &WindowPresentation::zoomChanged); }
void WindowPresentation::setCurrentSourceOffset(std::optional<qint64> offset)
{
    assign(m_currentSourceOffset, offset, &WindowPresentation::currentSourceOffsetChanged);
}
void WindowPresentation::setIsToolbarShown(bool value)
{
    assign(m_isToolbarShown, value, &WindowPresentation::isToolbarShownChanged);
}
void WindowPresentation::setInspectorTab(InspectorTab tab)
{
    assign(m_inspectorTab, tab, &WindowPresentation::inspectorTabChanged);
}
void WindowPresentation::setCurrentTable(std::optional<qint64> ordinal)
{
    assign(m_currentTable, ordinal, &WindowPresentation::currentTableChanged);
}
void WindowPresentation::setExpandedTableModel(std::shared_ptr<ExpandedTableModel> model)
{
    // Compares pointers, not contents, so a newly made model signals even when it is as empty as
    // the last one.
    assign(m_expandedTableModel, model, &WindowPresentation::expandedTableModelChanged);
}
void WindowPresentation::setExpandedTableTitle(const QString &title)
{
    assign(m_expandedTableTitle, title, &WindowPresentation::expandedTableTitleChanged);
}
void WindowPresentation::setVisualEditing(const PageEditing::Context &context)
{
    assign(m_visualEditing, context, &WindowPresentation::visualEditingChanged);
}
void WindowPresentation::setPageRequest(const std::optional<PageRequest> &request)
{
    assign(m_pageRequest, request, &WindowPresentation::pageRequestChanged);
}
void WindowPresentation::setNewSectionRequest(const std::optional<NewSectionRequest> &request)
{
    assign(m_newSectionRequest, request, &WindowPresentation::newSectionRequestChanged);
}
void WindowPresentation::setPalette(std::optional<Palette> palette)
{
    assign(m_palette, palette, &WindowPresentation::paletteChanged);
}
void WindowPresentation::setFooter(const std::optional<PageOperations::Footer> &footer)
{
    assign(m_footer, footer, &WindowPresentation::footerChanged);
}
void WindowPresentation::setFilterFocusRequest(qint64 value)
{
    assign(m_filterFocusRequest, value, &WindowPresentation::filterFocusRequestChanged);
}
void WindowPresentation::setFolderUnavailable(const std::optional<QString> &message)
{
    assign(m_folderUnavailable, message, &WindowPresentation::folderUnavailableChanged);
}
void WindowPresentation::assignIsFocusMode(bool value)
{
    assign(m_isFocusMode, value, &WindowPresentation::isFocusModeChanged);
}
void WindowPresentation::assignIsOutlinePopoverShown(bool value)
{
    assign(m_isOutlinePopoverShown, value, &WindowPresentation::isOutlinePopoverShownChanged);
}
void WindowPresentation::assignExpandedTable(std::optional<qint64> ordinal)
{
    assign(m_expandedTable, ordinal, &WindowPresentation::expandedTableChanged);
}

void WindowPresentation::zoomIn()
{
    for (double step : zoomSteps()) {
        // The margin keeps a zoom that is a rounding error below a step from counting that step as
        // the next. From 1.0 the result is 1.1, from 0.95 it is 1.0, and at 3.0 or above nothing
        // changes.
        if (step > m_zoom + 0.001) {
            setZoom(step);
            return;
        }
    }
}

void WindowPresentation::zoomOut()
{
    const QList<double> &steps = zoomSteps();
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        if (*it < m_zoom - 0.001) {
            setZoom(*it);
            return;
        }
    }
}

void WindowPresentation::actualSize() { setZoom(1.0); }

bool WindowPresentation::isSideBySideAvailable() const
{
    return m_mode == EditorMode::markdown && m_hasSideBySideRoom;
}

QString WindowPresentation::sideBySideHelp() const
{
    if (m_mode != EditorMode::markdown)
        return tr("Side-by-side preview is available in Markdown");
    if (m_hasSideBySideRoom)
        return tr("Preview Side by Side (Ctrl+Alt+P)");
    return tr("Widen the window to preview side by side");
}

bool WindowPresentation::isVisualEditable(const std::optional<QString> &pageID) const
{
    if (m_mode != EditorMode::visual)
        return false;
    // Without a page id there is nothing to look up, so visual mode alone decides.
    return !pageID || !m_readOnlyPages.contains(*pageID);
}

void WindowPresentation::setReadOnly(bool readOnly, const QString &pageID)
{
    if (readOnly)
        m_readOnlyPages.insert(pageID);
    else
        m_readOnlyPages.remove(pageID);
    Q_EMIT readOnlyPagesChanged();
}

void WindowPresentation::removeReadOnlyPagesNotIn(const std::function<bool(const QString &)> &isPage)
{
    bool removed = false;
    for (auto it = m_readOnlyPages.begin(); it != m_readOnlyPages.end();) {
        if (isPage(*it)) {
            ++it;
        } else {
            // erase returns the iterator after the removed element, so this branch must not
            // advance it again.
            it = m_readOnlyPages.erase(it);
            removed = true;
        }
    }
    if (removed)
        Q_EMIT readOnlyPagesChanged();
}

void WindowPresentation::publishOutline(const PageOutline &outline, const std::optional<QString> &pageID)
{
    assign(m_outlinePage, pageID, &WindowPresentation::outlinePageChanged);
    assign(m_outline, outline, &WindowPresentation::outlineChanged);
}

QList<PageOutline::Entry> WindowPresentation::outlineForPage(const std::optional<QString> &pageID) const
{
    // The outline belongs to the page it was published for; asking for another page gives an empty
    // list instead of the previous page's headings.
    if (!pageID || !m_outlinePage || *m_outlinePage != *pageID)
        return {};
    return m_outline.entries;
}

void WindowPresentation::syncCurrentSourceOffset(std::optional<qint64> previous)
{
    // Compares with the value the caller passes in, not with the tracked offset. If
    // topSourceOffset still equals it, the tracked offset is left alone.
    if (topSourceOffset != previous)
        setCurrentSourceOffset(topSourceOffset);
}

void WindowPresentation::togglePalette(Palette palette)
{
    // Toggling the open palette closes it; toggling a different one replaces it in one step.
    setPalette(m_palette == palette ? std::nullopt : std::optional<Palette>(palette));
}

void WindowPresentation::raiseFilterFocusRequest()
{
    ++m_filterFocusRequest;
    Q_EMIT filterFocusRequestChanged();
}

// Column layout ---------------------------------------------------------------

void WindowPresentation::setColumnVisibility(ColumnVisibility visibility)
{
    // Requests are ignored while something else controls the columns. Code that has to change them
    // regardless, such as applySnapshot and restore, calls the assign functions instead and runs
    // updateLayout itself.
    if (columnsOwnedElsewhere() || visibility == m_columnVisibility)
        return;
    assignColumnVisibility(visibility);
    updateLayout();
}

void WindowPresentation::setPageInfoShown(bool shown)
{
    if (columnsOwnedElsewhere() || shown == m_isPageInfoShown)
        return;
    assignPageInfoShown(shown);
    updateLayout();
}

void WindowPresentation::assignColumnVisibility(ColumnVisibility visibility)
{
    assign(m_columnVisibility, visibility, &WindowPresentation::columnVisibilityChanged);
}

void WindowPresentation::assignPageInfoShown(bool shown)
{
    assign(m_isPageInfoShown, shown, &WindowPresentation::isPageInfoShownChanged);
}

void WindowPresentation::toggleOutline()
{
    // The columns are hidden in focus mode, so the outline appears as a popover. Otherwise the
    // inspector closes only if it already shows the outline; if it shows another tab, it switches
    // and stays open.
    if (m_isFocusMode) {
        m_isOutlinePopoverShown = !m_isOutlinePopoverShown;
        Q_EMIT isOutlinePopoverShownChanged();
    } else if (m_isPageInfoShown && m_inspectorTab == InspectorTab::outline) {
        setPageInfoShown(false);
    } else {
        setInspectorTab(InspectorTab::outline);
        setPageInfoShown(true);
    }
}

void WindowPresentation::togglePageInfo()
{
    if (m_isPageInfoShown && m_inspectorTab == InspectorTab::info) {
        setPageInfoShown(false);
    } else {
        setInspectorTab(InspectorTab::info);
        setPageInfoShown(true);
    }
}

void WindowPresentation::filterOutline()
{
    if (m_isFocusMode) {
        assignIsOutlinePopoverShown(true);
    } else {
        setInspectorTab(InspectorTab::outline);
        setPageInfoShown(true);
    }
    // Signalled on each call, so a repeated request is noticed even when the outline is already
    // visible.
    ++m_outlineFilterRequest;
    Q_EMIT outlineFilterRequestChanged();
}

void WindowPresentation::applySnapshot(const FocusSnapshot &snapshot)
{
    assignColumnVisibility(snapshot.columnVisibility);
    assignPageInfoShown(snapshot.isPageInfoShown);
}

void WindowPresentation::enterFocusMode()
{
    if (columnsOwnedElsewhere())
        return;
    // Must be taken before the two assignments below, or leaving focus mode would restore hidden
    // columns.
    focusSnapshot = FocusSnapshot{m_columnVisibility, m_isPageInfoShown};
    assignColumnVisibility(ColumnVisibility::detailOnly);
    assignPageInfoShown(false);
    assignIsFocusMode(true);
    updateLayout();
}

void WindowPresentation::exitFocusMode()
{
    if (!m_isFocusMode)
        return;
    assignIsFocusMode(false);
    if (focusSnapshot)
        applySnapshot(*focusSnapshot);
    focusSnapshot.reset();
    updateLayout();
}

void WindowPresentation::expandTable(qint64 ordinal)
{
    // Takes a snapshot only when going from no table to one. For a second table the columns are
    // already hidden, and a new snapshot would overwrite the user's layout with that state. In
    // focus mode, focusSnapshot already holds it.
    if (!m_expandedTable && !m_isFocusMode) {
        expandSnapshot = FocusSnapshot{m_columnVisibility, m_isPageInfoShown};
        assignColumnVisibility(ColumnVisibility::detailOnly);
        assignPageInfoShown(false);
    }
    setCurrentTable(ordinal);
    setExpandedTableModel(std::make_shared<ExpandedTableModel>());
    setExpandedTableTitle(tr("Table"));
    assignExpandedTable(ordinal);
    updateLayout();
}

void WindowPresentation::closeExpandedTable()
{
    if (!m_expandedTable)
        return;
    assignExpandedTable(std::nullopt);
    if (expandSnapshot)
        applySnapshot(*expandSnapshot);
    expandSnapshot.reset();
    updateLayout();
}

// Uses the toolbarWidthNeed member if it is set, otherwise the free function of the same name. The
// Tarvel:: qualifier is needed because the member hides that function.
double WindowPresentation::widthNeed(ToolbarForm form) const
{
    return toolbarWidthNeed ? toolbarWidthNeed(form, toolbarContent) : Tarvel::toolbarWidthNeed(form, toolbarContent);
}

void WindowPresentation::updateLayout()
{
    // Comes first because the available width and pageAreaWidth below both read it.
    assign(m_inspectorIdealWidth, windowWidth >= 1100 ? 280.0 : 240.0, &WindowPresentation::inspectorIdealWidthChanged);

    // Both columns are subtracted whether shown or not. For a 1200 point window with a 240 point
    // sidebar and no settled inspector width, 1200 - 240 - 280 leaves 680.
    const double available = windowWidth - sidebarWidth - pageInfoWidth.value_or(m_inspectorIdealWidth);
    ToolbarForm form = ToolbarForm::minimal;
    // Tried from the roomiest form down, and the first that fits wins. If none fits, the preset
    // minimal form stays.
    for (ToolbarForm candidate : {ToolbarForm::labeled, ToolbarForm::wide, ToolbarForm::compact, ToolbarForm::tight,
                                  ToolbarForm::narrow, ToolbarForm::minimal}) {
        const double need = widthNeed(candidate);
        // Widening waits for 12 spare points so a window at the boundary does not flicker.
        const bool taken = candidate <= m_toolbarForm ? need <= available : need + 12 <= available;
        if (taken) {
            form = candidate;
            break;
        }
    }
    assign(m_toolbarForm, form, &WindowPresentation::toolbarFormChanged);

    // Unlike the toolbar width, this depends on which columns are shown. At 1200 points with a 240
    // point sidebar and the 280 point inspector, 680 is too little; hiding the inspector gives
    // 960, which is enough.
    assign(m_hasSideBySideRoom, pageAreaWidth() >= 720, &WindowPresentation::hasSideBySideRoomChanged);
}

double WindowPresentation::pageAreaWidth() const
{
    return windowWidth - (isSidebarShown() ? sidebarWidth : 0) - (m_isPageInfoShown ? m_inspectorIdealWidth : 0);
}

void WindowPresentation::settle(Panel panel, double width)
{
    QPointer<WindowPresentation> self(this);
    // Replacing the entry cancels the pending report of that column.
    m_settling[panel] = m_scheduler.after(settleDelayMilliseconds, [self, panel, width] {
        if (self)
            self->applySettledWidth(panel, width);
    });
}

void WindowPresentation::applySettledWidth(Panel panel, double width)
{
    // Checked when the delay ends, not when the width was reported, as the columns may have been
    // taken over or hidden in between.
    if (columnsOwnedElsewhere())
        return;
    bool taken = false;
    switch (panel) {
    case Panel::pageInfo:
        // Ignores a hidden column, widths below 200 and changes under one point. With no stored
        // width the comparison is against 0, so the first width of at least 200 is taken.
        if (m_isPageInfoShown && width >= 200 && std::abs(width - pageInfoWidth.value_or(0)) >= 1) {
            pageInfoWidth = width;
            taken = true;
        }
        break;
    case Panel::sidebar:
        if (isSidebarShown() && width >= 180 && std::abs(width - sidebarWidth) >= 1) {
            sidebarWidth = width;
            taken = true;
        }
        break;
    }
    if (taken)
        updateLayout();
}

void WindowPresentation::restore(const WindowState &state)
{
    setIsSideBySide(state.isSideBySide);
    // Goes through the setter so that a stored fraction outside the limits is clamped.
    setSplitFraction(state.splitFraction);
    assignColumnVisibility(state.sidebarVisible ? ColumnVisibility::all : ColumnVisibility::detailOnly);
    assignPageInfoShown(state.pageInfoShown);
    updateLayout();
}

WindowPresentation::SavedLayout WindowPresentation::savedLayout() const
{
    // While columns are hidden for focus mode or a table, the snapshot holds the user's real
    // layout. Saving the live state instead would bring the window back with its columns hidden.
    const std::optional<FocusSnapshot> &snapshot = focusSnapshot ? focusSnapshot : expandSnapshot;
    if (snapshot)
        return {snapshot->columnVisibility != ColumnVisibility::detailOnly, snapshot->isPageInfoShown};
    return {isSidebarShown(), m_isPageInfoShown};
}

void WindowPresentation::toggleSidebar()
{
    setColumnVisibility(isSidebarShown() ? ColumnVisibility::detailOnly : ColumnVisibility::all);
}

void WindowPresentation::filterPages()
{
    setColumnVisibility(ColumnVisibility::all);
    raiseFilterFocusRequest();
}

void WindowPresentation::toggleFocusMode()
{
    if (m_isFocusMode)
        exitFocusMode();
    else
        enterFocusMode();
}

void WindowPresentation::toggleExpandedTable()
{
    if (m_expandedTable)
        closeExpandedTable();
    else if (m_currentTable)
        expandTable(*m_currentTable);
}

void WindowPresentation::openTableInNewWindow()
{
    // Copied up front because closeExpandedTable clears m_expandedTable. An expanded table takes
    // precedence over the current one.
    const std::optional<qint64> table = m_expandedTable ? m_expandedTable : m_currentTable;
    if (!table)
        return;
    if (requestTableWindow)
        requestTableWindow(*table);
    closeExpandedTable();
}

} // namespace Tarvel
