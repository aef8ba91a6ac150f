/*
 * Draws a two-button switcher and keeps it in step with the inspector tab held by the window's
 * WindowPresentation. A click writes the new tab there, then refresh reads it back and sets both
 * buttons, as it also does when the presentation signals a change. The checked state is thus only
 * a copy, and paintEvent takes the selected side from that copy.
 */
#include "Tarvel/Inspector/View/InspectorTabs.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace Tarvel {

namespace {

QPushButton *tabButton(const QString &title, const QString &help, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setCheckable(true);
    button->setFlat(true);
    button->setToolTip(help);
    button->setFixedHeight(26);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

InspectorTabs::InspectorTabs(WindowPresentation *presentation, QWidget *parent)
    : QWidget(parent)
    , m_presentation(presentation)
{
    setObjectName(QStringLiteral("inspectorTabs"));
    setAccessibleName(tr("Inspector"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(0);
    m_outline = tabButton(tr("Outline"), tr("Show Outline (Ctrl+Alt+O)"), this);
    m_outline->setObjectName(QStringLiteral("outlineTab"));
    m_info = tabButton(tr("Info"), tr("Show Page Info (Ctrl+Alt+I)"), this);
    m_info->setObjectName(QStringLiteral("infoTab"));
    row->addWidget(m_outline);
    row->addWidget(m_info);
    // Qt has already flipped the checked state when clicked arrives, so a click on the selected
    // tab would leave it unchecked. The refresh restores it without relying on a change signal.
    connect(m_outline, &QPushButton::clicked, this, [this] {
        if (m_presentation)
            m_presentation->setInspectorTab(WindowPresentation::InspectorTab::outline);
        refresh();
    });
    connect(m_info, &QPushButton::clicked, this, [this] {
        if (m_presentation)
            m_presentation->setInspectorTab(WindowPresentation::InspectorTab::info);
        refresh();
    });
    if (m_presentation)
        connect(m_presentation, &WindowPresentation::inspectorTabChanged, this, &InspectorTabs::refresh);
    refresh();
}

void InspectorTabs::refresh()
{
    // With no presentation, or once it is destroyed and the QPointer is null, Outline counts as
    // selected. Setting both buttons from one value keeps exactly one checked.
    const bool outline = !m_presentation || m_presentation->inspectorTab() == WindowPresentation::InspectorTab::outline;
    m_outline->setChecked(outline);
    m_info->setChecked(!outline);
    update();
}

void InspectorTabs::paintEvent(QPaintEvent *)
{
    // A capsule behind the row, and a fainter one behind the selected tab.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor text = palette().color(QPalette::WindowText);
    // The half-pixel inset keeps the one-pixel outline inside the widget. At a height of 32 the
    // capsule is 31 high with a radius of 15.5.
    const QRectF whole = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(whole, whole.height() / 2, whole.height() / 2);
    text.setAlphaF(0.04);
    painter.fillPath(capsule, text);
    text.setAlphaF(0.12);
    painter.setPen(QPen(text, 1));
    painter.drawPath(capsule);
    const QPushButton *selected = m_outline->isChecked() ? m_outline : m_info;
    const QRectF tab = QRectF(selected->geometry());
    QPainterPath mark;
    mark.addRoundedRect(tab, tab.height() / 2, tab.height() / 2);
    text.setAlphaF(0.10);
    painter.fillPath(mark, text);
}

} // namespace Tarvel
