/*
 * Keeps the side columns and the presentation in step in both directions. The presentation's
 * signals run the two apply methods, which show or hide the widgets. A moved divider runs
 * dividerMoved, which asks the presentation to hide a column dragged shut and then restores or
 * hides it by the answer. While m_applying is set, dividerMoved returns at once, so changes made
 * here are not taken for the user's. Divider moves and resizes both end in reportWidths.
 */
#include "Tarvel/Window/View/WindowColumns.h"

#include "Tarvel/Window/WindowHandle.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QResizeEvent>

namespace Tarvel {

WindowColumns::WindowColumns(WindowPresentation *presentation, WindowHandle *handle, QWidget *sidebar,
                             QWidget *pageArea, QWidget *inspector, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
    , m_presentation(presentation)
    , m_handle(handle)
{
    addWidget(sidebar);
    addWidget(pageArea);
    addWidget(inspector);
    setChildrenCollapsible(true);
    // Exempts the page area from the line above, so a drag can shut only the side columns.
    setCollapsible(1, false);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setStretchFactor(2, 0);

    if (m_presentation) {
        const int inspectorWidth = int(m_presentation->pageInfoWidth.value_or(m_presentation->inspectorIdealWidth()));
        // setSizes shares out the real width in view of these values, so 600 is a starting share
        // for the page area and not a fixed width.
        setSizes({int(m_presentation->sidebarWidth), 600, inspectorWidth});
        sidebar->setVisible(m_presentation->isSidebarShown());
        inspector->setVisible(m_presentation->isPageInfoShown());
        connect(m_presentation, &WindowPresentation::columnVisibilityChanged, this,
                &WindowColumns::applySidebarVisibility);
        connect(m_presentation, &WindowPresentation::isPageInfoShownChanged, this,
                &WindowColumns::applyInspectorVisibility);
    }
    connect(this, &QSplitter::splitterMoved, this, &WindowColumns::dividerMoved);
}

WindowColumns::~WindowColumns() = default;

void WindowColumns::applySidebarVisibility()
{
    // Equal means the widget already matches: hidden is true and shown is false, or the reverse.
    // Returning here keeps the handle from being told of a toggle that does not happen.
    if (!m_presentation || sidebar()->isHidden() == !m_presentation->isSidebarShown())
        return;
    if (m_handle)
        m_handle->sidebarWillToggle();
    m_applying = true;
    sidebar()->setVisible(m_presentation->isSidebarShown());
    // A column last dragged shut can come back with zero width, shown but not visible, so it gets
    // the presentation's width again.
    if (m_presentation->isSidebarShown() && sizes().value(0) == 0) {
        QList<int> widths = sizes();
        widths[0] = int(m_presentation->sidebarWidth);
        setSizes(widths);
    }
    m_applying = false;
}

void WindowColumns::applyInspectorVisibility()
{
    // Works like the sidebar's method, except that the handle is not told.
    if (!m_presentation || inspector()->isHidden() == !m_presentation->isPageInfoShown())
        return;
    m_applying = true;
    inspector()->setVisible(m_presentation->isPageInfoShown());
    if (m_presentation->isPageInfoShown() && sizes().value(2) == 0) {
        QList<int> widths = sizes();
        widths[2] = int(m_presentation->pageInfoWidth.value_or(m_presentation->inspectorIdealWidth()));
        setSizes(widths);
    }
    m_applying = false;
}

void WindowColumns::dividerMoved()
{
    if (!m_presentation || m_applying)
        return;
    const QList<int> widths = sizes();
    // A divider dragged shut collapses its column to zero width: that is the user
    // hiding it, which the presentation may refuse.
    if (!sidebar()->isHidden() && widths.value(0) == 0) {
        m_presentation->setColumnVisibility(WindowPresentation::ColumnVisibility::detailOnly);
        // Asked again after the request, because the presentation may have kept the sidebar shown;
        // the stored width then undoes the drag.
        if (m_presentation->isSidebarShown()) {
            QList<int> restored = widths;
            restored[0] = int(m_presentation->sidebarWidth);
            setSizes(restored);
        } else {
            // Collapsed by hand; hide the widget without a second minimum-size lift.
            m_applying = true;
            sidebar()->hide();
            m_applying = false;
        }
    }
    if (!inspector()->isHidden() && widths.value(2) == 0) {
        m_presentation->setPageInfoShown(false);
        if (m_presentation->isPageInfoShown()) {
            // Read afresh, since the sidebar branch above may have changed the sizes after widths
            // was taken.
            QList<int> restored = sizes();
            restored[2] = int(m_presentation->pageInfoWidth.value_or(m_presentation->inspectorIdealWidth()));
            setSizes(restored);
        } else {
            m_applying = true;
            inspector()->hide();
            m_applying = false;
        }
    }
    reportWidths();
}

void WindowColumns::reportWidths()
{
    if (!m_presentation)
        return;
    const QList<int> widths = sizes();
    // A hidden or collapsed column is left out, so zero is never reported as a width to settle on.
    if (!sidebar()->isHidden() && widths.value(0) > 0)
        m_presentation->settle(WindowPresentation::Panel::sidebar, widths.value(0));
    if (!inspector()->isHidden() && widths.value(2) > 0)
        m_presentation->settle(WindowPresentation::Panel::pageInfo, widths.value(2));
}

void WindowColumns::resizeEvent(QResizeEvent *event)
{
    // The base class lays out the columns first, so reportWidths below reads the new sizes.
    QSplitter::resizeEvent(event);
    if (!m_presentation)
        return;
    // A change of height alone does not need a new layout.
    if (event->size().width() != event->oldSize().width()) {
        m_presentation->windowWidth = event->size().width();
        m_presentation->updateLayout();
    }
    reportWidths();
}

} // namespace Tarvel
