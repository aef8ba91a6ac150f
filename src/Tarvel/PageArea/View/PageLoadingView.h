#pragma once

#include "Platform/Scheduler.h"

#include <QWidget>

class QLabel;

namespace Tarvel {

// The placeholder of a page that is still opening: nothing, and transparent to
// clicks, for its first 0.15 s; then a busy indicator and "Opening “title”…" on
// the page background. Each start begins the delay again. Main thread only.
class PageLoadingView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 delayMilliseconds = 150;

    explicit PageLoadingView(QWidget *parent = nullptr, Scheduler &scheduler = Scheduler::mainThread());

    void start(const QString &title);
    void stop();
    bool isShown() const { return m_shown; }
    QString text() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setShown(bool shown);
    void elide();

    Scheduler &m_scheduler;
    ScheduledTimer m_delay;
    QWidget *m_content;
    QLabel *m_label;
    QString m_title;
    bool m_shown = false;
};

} // namespace Tarvel
