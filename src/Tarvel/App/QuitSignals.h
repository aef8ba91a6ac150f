#pragma once

#include <QObject>

class QSocketNotifier;

namespace Tarvel {

// Turns SIGTERM and SIGINT into a signal on the main thread, so that a quit asked
// by the system or from a terminal goes through the same flow as Quit in the menu.
// The handler only writes the signal number to a pipe; a socket notifier reads it.
// One instance at a time; it restores the earlier handlers when destroyed.
class QuitSignals final : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or the handlers could not be set up (the default handling stays).
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace Tarvel
