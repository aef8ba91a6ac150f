#pragma once

#include "Tarvel/Window/WindowPresentation.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace Tarvel {

// The inspector's two-tab switcher, "Outline" and "Info", bound to the window's
// inspector tab in both directions.
class InspectorTabs final : public QWidget
{
    Q_OBJECT

public:
    explicit InspectorTabs(WindowPresentation *presentation, QWidget *parent = nullptr);

    QPushButton *outlineButton() const { return m_outline; }
    QPushButton *infoButton() const { return m_info; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<WindowPresentation> m_presentation;
    QPushButton *m_outline = nullptr;
    QPushButton *m_info = nullptr;
};

} // namespace Tarvel
