/*
 * Puts the tab switcher above one content panel and swaps that panel when the tab, the selection
 * or the folder's tree changes. All three signals end in refresh, which works out which kind of
 * panel is due and replaces the current one only if the kind differs. The OutlinePanel is made
 * once and outlives the OutlineViews drawn from it, while the content widgets come and go.
 */
#include "Tarvel/Inspector/View/InspectorView.h"

#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Inspector/OutlinePanel.h"
#include "Tarvel/Inspector/View/InspectorTabs.h"
#include "Tarvel/Inspector/View/OutlineView.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QApplication>
#include <QVBoxLayout>

namespace Tarvel {

InspectorView::InspectorView(OpenFolder &folder, WindowNavigation *navigation, WindowPresentation *presentation,
                             OutlineCollapse &collapse, PageInfoView::PageOpener openElsewhere, QWidget *parent)
    : QWidget(parent)
    , m_folder(&folder)
    , m_navigation(navigation)
    , m_presentation(presentation)
    , m_openElsewhere(std::move(openElsewhere))
    , m_panel(new OutlinePanel(folder, navigation, presentation, collapse, this))
{
    setObjectName(QStringLiteral("inspectorColumn"));
    setMinimumWidth(240);
    setMaximumWidth(320);
    m_panel->beep = [] { QApplication::beep(); };
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto *tabsRow = new QVBoxLayout;
    tabsRow->setContentsMargins(12, 12, 12, 8);
    m_tabs = new InspectorTabs(presentation, this);
    tabsRow->addWidget(m_tabs);
    m_layout->addLayout(tabsRow);

    connect(&folder, &OpenFolder::treeChanged, this, &InspectorView::refresh);
    if (navigation)
        connect(navigation, &WindowNavigation::selectionChanged, this, &InspectorView::refresh);
    if (presentation)
        connect(presentation, &WindowPresentation::inspectorTabChanged, this, &InspectorView::refresh);
    // The first panel is made here, so m_panel, m_tabs and m_layout must all be set by now.
    refresh();
}

InspectorView::~InspectorView() = default;

OutlineView *InspectorView::outlineView() const
{
    return qobject_cast<OutlineView *>(m_content.data());
}

PageInfoView *InspectorView::pageInfoView() const
{
    return qobject_cast<PageInfoView *>(m_content.data());
}

bool InspectorView::hasPage() const
{
    return m_panel->pageURL().has_value();
}

void InspectorView::refresh()
{
    const bool page = hasPage();
    m_tabs->setVisible(page);
    // The outline needs both a page and a presentation that asks for it; in other cases the page
    // information is due.
    const bool outline =
        page && m_presentation && m_presentation->inspectorTab() == WindowPresentation::InspectorTab::outline;
    // A panel of the right kind stays as it is, with its filter and scroll position, and has to
    // follow new content by itself. The m_content test lets the first call through, when
    // m_showsOutline is still its default.
    if (m_content && outline == m_showsOutline)
        return;
    // Read before the old panel is hidden, since hiding a widget takes the focus away from it.
    const bool hadFocus = m_content && m_content->isAncestorOf(QApplication::focusWidget());
    // The old panel may be the sender of the change (a backlink clicked in it).
    if (m_content) {
        m_content->hide();
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_showsOutline = outline;
    if (outline)
        m_content = new OutlineView(m_panel, this);
    else if (m_folder)
        m_content = new PageInfoView(*m_folder, m_navigation, m_openElsewhere, this);
    if (m_content) {
        m_layout->addWidget(m_content, 1);
        if (hadFocus)
            m_content->setFocus();
    }
}

} // namespace Tarvel
