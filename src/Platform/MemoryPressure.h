#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QTimer;

namespace Tarvel {

// The process's one source of memory-pressure events. Linux has no signal for it:
// the monitor reads the kernel's pressure stall figures (/proc/pressure/memory) every
// few seconds on the main thread and emits when the level rises. Tests call trigger().
class MemoryPressure final : public QObject
{
    Q_OBJECT
public:
    enum class Level { warning, critical };

    // The process-wide monitor, created on first use; not started until start().
    static MemoryPressure &instance();

    // The level a pressure file's text shows: critical when all tasks stalled on
    // memory ("full avg10") at least 5 % of the last ten seconds, warning when some
    // did ("some avg10") at least 10 %; none below that or for unreadable text.
    static std::optional<Level> levelOf(const QByteArray &pressureText);

    // Starts polling; later calls do nothing. Without the pressure file (an older
    // kernel, a container) the monitor stays quiet.
    void start(const QString &path = QStringLiteral("/proc/pressure/memory"), int intervalMilliseconds = 2000);
    bool isStarted() const;

    // Delivers a pressure event as the poller would.
    void trigger(Level level);

    // Reads the pressure file once and emits when the level rose since the last read.
    void poll();

    // Hands the heap's freed pages back to the system (glibc keeps them otherwise, so
    // a large page once rendered and dropped would stay resident). Costs a walk of the
    // free lists: call it when idle, not per keystroke.
    static void releaseFreedMemory();
    // The same on a thread of the global pool, so that the walk (tens of milliseconds
    // on a heap that held a large page) holds up no turn of the event loop. One at a
    // time: asked again while one runs, nothing more is done.
    static void releaseFreedMemoryInBackground();

    // Hands back the free top of the calling thread's own heap. A pool thread's heap
    // is not the main one: releaseFreedMemory frees the pages inside it but not its
    // top, which keeps up to the trim threshold (64 MiB) resident for good. Call on a
    // pool thread at the end of a job that freed much (a parse of a whole page).
    static void releaseThreadFreedMemory();

    // Keeps freed heap memory for reuse until releaseFreedMemory hands it back. By
    // default glibc returns the heap's top and every block of a few megabytes as soon
    // as they are freed, so each edit of a large page faults the same pages in again.
    // Call once, at start.
    static void keepFreedMemoryUntilReleased();

Q_SIGNALS:
    void pressure(Tarvel::MemoryPressure::Level level);

private:
    explicit MemoryPressure(QObject *parent = nullptr);

    QTimer *m_timer = nullptr;
    QString m_path;
    std::optional<Level> m_last;
};

} // namespace Tarvel
