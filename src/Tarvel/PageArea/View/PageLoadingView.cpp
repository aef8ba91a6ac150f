/*
 * Shows a delayed busy placeholder by toggling an inner content widget, while the outer view
 * itself is never hidden here. start stores the title, hides the content and schedules
 * setShown(true); stop cancels that timer and hides the content again. The label's text is
 * recomputed from the stored title on start and on every resize.
 */
#include "Tarvel/PageArea/View/PageLoadingView.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace Tarvel {

PageLoadingView::PageLoadingView(QWidget *parent, Scheduler &scheduler)
    : QWidget(parent), m_scheduler(scheduler), m_content(new QWidget(this)), m_label(new QLabel(m_content))
{
    setObjectName(QStringLiteral("pageLoadingView"));
    setBackgroundRole(QPalette::Base);
    auto *busy = new QProgressBar(m_content);
    // An empty range makes the bar show motion instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(160);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setForegroundRole(QPalette::PlaceholderText);
    auto *column = new QVBoxLayout(m_content);
    column->setSpacing(10);
    column->addWidget(busy, 0, Qt::AlignHCenter);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->addStretch(1);
    layout->addWidget(m_content);
    layout->addStretch(1);
    setShown(false);
}

void PageLoadingView::start(const QString &title)
{
    m_title = title;
    m_content->setAccessibleName(tr("Opening %1").arg(title));
    elide();
    // A placeholder still showing from an earlier start is hidden, so the new title also waits out
    // the delay.
    setShown(false);
    m_delay = m_scheduler.after(delayMilliseconds, [this] { setShown(true); });
}

void PageLoadingView::stop()
{
    m_delay.cancel();
    setShown(false);
}

QString PageLoadingView::text() const { return tr("Opening “%1”…").arg(m_title); }

void PageLoadingView::setShown(bool shown)
{
    m_shown = shown;
    m_content->setVisible(shown);
    setAutoFillBackground(shown);
    // Until it shows, clicks reach what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
}

void PageLoadingView::elide()
{
    // The 80 is the layout's left and right margins of 40 each: a width of 500 leaves 420 for the
    // text, and a width of 60 is held at 0.
    const int width = std::max(0, this->width() - 80);
    m_label->setText(m_label->fontMetrics().elidedText(text(), Qt::ElideMiddle, width));
}

void PageLoadingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elide();
}

} // namespace Tarvel
