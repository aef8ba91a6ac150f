#include "Platform/MemoryPressure.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Tarvel {

namespace {

// The avg10 figure of the line that starts with prefix ("some" or "full").
std::optional<double> average10(const QByteArray &text, const QByteArray &prefix)
{
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields.first() != prefix)
            continue;
        for (const QByteArray &field : fields) {
            if (!field.startsWith("avg10="))
                continue;
            bool ok = false;
            const double value = field.mid(6).toDouble(&ok);
            if (ok && value >= 0)
                return value;
        }
    }
    return std::nullopt;
}

} // namespace

MemoryPressure::MemoryPressure(QObject *parent) : QObject(parent) {}

MemoryPressure &MemoryPressure::instance()
{
    // Lives as long as the process; parented to nothing so it outlives windows.
    static MemoryPressure *monitor = new MemoryPressure;
    return *monitor;
}

std::optional<MemoryPressure::Level> MemoryPressure::levelOf(const QByteArray &pressureText)
{
    if (const auto full = average10(pressureText, "full"); full && *full >= 5.0)
        return Level::critical;
    if (const auto some = average10(pressureText, "some"); some && *some >= 10.0)
        return Level::warning;
    return std::nullopt;
}

void MemoryPressure::start(const QString &path, int intervalMilliseconds)
{
    if (m_timer)
        return;
    m_path = path;
    m_timer = new QTimer(this);
    m_timer->setInterval(intervalMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &MemoryPressure::poll);
    if (QFile::exists(m_path))
        m_timer->start();
}

bool MemoryPressure::isStarted() const
{
    return m_timer && m_timer->isActive();
}

void MemoryPressure::trigger(Level level)
{
    Q_EMIT pressure(level);
}

void MemoryPressure::poll()
{
    QFile file(m_path);
    // The pressure file is a few short lines; a bound keeps a strange file harmless.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    const std::optional<Level> level = levelOf(file.read(4096));
    const bool rose = level && (!m_last || int(*level) > int(*m_last));
    m_last = level;
    if (rose)
        trigger(*level);
}

void MemoryPressure::releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {

constexpr int keptTrimThreshold = 64 * 1024 * 1024;
std::atomic<bool> keepsFreedMemory = false;

} // namespace

void MemoryPressure::releaseThreadFreedMemory()
{
#if defined(__GLIBC__)
    // glibc trims a thread's heap only when a block of 64 KiB or more is freed there
    // and its top exceeds the threshold: lowered for one such free, the top goes back.
    if (!keepsFreedMemory.load())
        return; // glibc's own threshold is low: the top went back as it was freed
    mallopt(M_TRIM_THRESHOLD, 0);
    void *volatile block = std::malloc(256 * 1024); // volatile: the pair is not optimised away
    std::free(block);
    mallopt(M_TRIM_THRESHOLD, keptTrimThreshold);
#endif
}

void MemoryPressure::releaseFreedMemoryInBackground()
{
    static std::atomic_bool running = false;
    if (running.exchange(true))
        return;
    QThreadPool::globalInstance()->start([] {
        releaseFreedMemory();
        running = false;
    });
}

void MemoryPressure::keepFreedMemoryUntilReleased()
{
#if defined(__GLIBC__)
    // An edit's blocks of a few megabytes come from the heap; larger blocks keep
    // mappings of their own, so a long-held one leaves no hole in the heap when it
    // goes.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, keptTrimThreshold);
    keepsFreedMemory.store(true);
#endif
}

} // namespace Tarvel
