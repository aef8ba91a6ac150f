/*
 * Keeps a checkable button in step with the presentation's page info flag. A click asks for the
 * opposite of the flag, and refresh then reads back what the presentation made of it; changes from
 * elsewhere arrive through the two signals.
 */
#include "Tarvel/Toolbar/View/PageInfoToggle.h"

#include "Tarvel/Toolbar/View/SymbolIcons.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

namespace Tarvel {

PageInfoToggle::PageInfoToggle(WindowNavigation *navigation, WindowPresentation *presentation, QWidget *parent)
    : QToolButton(parent)
    , m_navigation(navigation)
    , m_presentation(presentation)
{
    setObjectName(QStringLiteral("pageInfoToggle"));
    setAutoRaise(true);
    setCheckable(true);
    setIcon(symbolIcon(QStringLiteral("sidebar.right")));
    setText(tr("Outline and Page Info"));
    setAccessibleName(tr("Outline and Page Info"));
    // Without a theme icon the style is left alone, so the text can stand in.
    if (!icon().isNull())
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The presentation ignores the request in focus mode and while a table is expanded.
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_presentation)
            m_presentation->setPageInfoShown(!m_presentation->isPageInfoShown());
        // The click has already flipped the check mark. If the request was ignored no change
        // signal need follow, so this puts the mark back.
        refresh();
    });
    connect(presentation, &WindowPresentation::isPageInfoShownChanged, this, &PageInfoToggle::refresh);
    connect(navigation, &WindowNavigation::selectionChanged, this, &PageInfoToggle::refresh);
    refresh();
}

void PageInfoToggle::refresh()
{
    if (!m_presentation || !m_navigation)
        return;
    const bool shown = m_presentation->isPageInfoShown();
    setChecked(shown);
    setEnabled(m_navigation->selection().has_value());
    setToolTip(shown ? tr("Hide Outline and Page Info") : tr("Show Outline (Ctrl+Alt+O) · Page Info (Ctrl+Alt+I)"));
}

} // namespace Tarvel
