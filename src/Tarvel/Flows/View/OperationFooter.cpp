/*
 * Mirrors the footer held by the window's presentation into a floating message with an Undo
 * button. Each change signal runs through follow, which hides the widget or updates its text,
 * starts the timeout for a new message and places it over the parent. The timeout clears the
 * footer in the presentation rather than hiding the widget, so both stay in step.
 */
#include "Tarvel/Flows/View/OperationFooter.h"

#include "Tarvel/Window/WindowPresentation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace Tarvel {

OperationFooter::OperationFooter(WindowPresentation &presentation, std::function<void()> undo, Scheduler &scheduler,
                                 QWidget *parent)
    : QWidget(parent)
    , m_presentation(&presentation)
    , m_undo(std::move(undo))
    , m_scheduler(scheduler)
    , m_text(new QLabel(this))
    , m_undoButton(new QPushButton(tr("Undo"), this))
{
    setObjectName(QStringLiteral("operationFooter"));
    m_text->setObjectName(QStringLiteral("operationFooterText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_undoButton->setObjectName(QStringLiteral("operationFooterUndo"));
    m_undoButton->setFlat(true);
    m_undoButton->setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = m_undoButton->palette();
    linkPalette.setColor(QPalette::ButtonText, linkPalette.color(QPalette::Link));
    m_undoButton->setPalette(linkPalette);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(m_text, 1);
    row->addSpacing(4);
    row->addWidget(m_undoButton);

    connect(m_undoButton, &QPushButton::clicked, this, [this] {
        if (m_undo)
            m_undo();
    });
    connect(&presentation, &WindowPresentation::footerChanged, this, &OperationFooter::follow);
    if (parent)
        parent->installEventFilter(this);
    follow();
}

QString OperationFooter::text() const
{
    return m_text->text();
}

void OperationFooter::follow()
{
    const std::optional<PageOperations::Footer> footer =
        m_presentation ? m_presentation->footer() : std::optional<PageOperations::Footer>();
    // Forgetting the shown id lets the same footer get a full timeout if it is set again.
    if (!footer) {
        m_timeout.cancel();
        m_shown = {};
        hide();
        return;
    }
    m_text->setText(footer->text);
    // A change signal that carries the same id updates the text but keeps the running timer, so it
    // does not prolong the message.
    if (footer->id != m_shown) {
        m_shown = footer->id;
        const QUuid id = footer->id;
        m_timeout = m_scheduler.after(displayDuration, [this, id] {
            // Compares ids so that a timeout belonging to an older message leaves a newer one
            // alone.
            if (m_presentation && m_presentation->footer() && m_presentation->footer()->id == id)
                m_presentation->setFooter(std::nullopt);
        });
    }
    // Comes after setText, because the size depends on the text, and before show, because resizes
    // are not followed while hidden.
    place();
    show();
    raise();
}

void OperationFooter::place()
{
    if (!parentWidget())
        return;
    const QRect area = parentWidget()->rect();
    // At least 280 wide, but with 8 pixels free on each side: a hint of 200 gives 280 in a 400
    // wide parent and 184 in a 200 wide one. The inner maximum keeps the width from going negative
    // in a tiny parent.
    const int width = std::min(std::max(sizeHint().width(), 280), std::max(area.width() - 16, 0));
    // The label wraps, so the height follows from the chosen width; the size hint is the fallback.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry(area.center().x() - width / 2, area.bottom() - 8 - height, width, height);
}

bool OperationFooter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void OperationFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel inset centres the one pixel outline on whole pixels, so it stays sharp and is
    // not cut off at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlpha(240);
    painter.fillPath(shape, fill);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawPath(shape);
}

} // namespace Tarvel
