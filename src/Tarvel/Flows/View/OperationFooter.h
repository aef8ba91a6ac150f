#pragma once

#include "Platform/Scheduler.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace Tarvel {

class WindowPresentation;

// The outcome of the window's last page operation with an "Undo" button, shown while
// the presentation holds a footer. Each message clears itself six seconds after it
// was shown unless a newer one took its place; Undo does not clear it (the undo step
// does). Floats at the bottom centre of its parent. Main thread.
class OperationFooter final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 displayDuration = 6000; // milliseconds

    // `presentation` and `scheduler` must outlive the footer.
    OperationFooter(WindowPresentation &presentation, std::function<void()> undo, Scheduler &scheduler,
                    QWidget *parent);

    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    void place();

    QPointer<WindowPresentation> m_presentation;
    std::function<void()> m_undo;
    Scheduler &m_scheduler;
    QLabel *m_text;
    QPushButton *m_undoButton;
    QUuid m_shown;
    ScheduledTimer m_timeout;
};

} // namespace Tarvel
