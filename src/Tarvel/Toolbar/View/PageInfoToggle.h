#pragma once

#include <QPointer>
#include <QToolButton>

namespace Tarvel {

class WindowNavigation;
class WindowPresentation;

// The button that shows or hides the outline and page info column: checked while the
// column is shown, disabled while no page is selected.
class PageInfoToggle final : public QToolButton
{
    Q_OBJECT

public:
    PageInfoToggle(WindowNavigation *navigation, WindowPresentation *presentation, QWidget *parent = nullptr);

private:
    void refresh();

    QPointer<WindowNavigation> m_navigation;
    QPointer<WindowPresentation> m_presentation;
};

} // namespace Tarvel
