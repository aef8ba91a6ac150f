/*
 * Carries a signal from its handler to the event loop through a process-wide pipe: the handler
 * writes the signal number, the notifier wakes readPending, and that emits quitRequested. The pipe
 * and the earlier handlers are globals because a signal handler is given no object to work with.
 */
#include "Tarvel/App/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Tarvel {

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT};

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(handledSignals)];

// Can interrupt any code, so it keeps to async-signal-safe calls and puts errno back as it was.
extern "C" void onQuitSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Non-blocking: when the pipe is full a quit is already pending.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (g_pipe[0] >= 0)
        return; // another instance handles them
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(handledSignals); ++i)
        ::sigaction(handledSignals[i], &action, &g_previous[i]);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPending);
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    // The handlers go back before the pipe closes, or a signal in between would write to a closed
    // descriptor.
    for (std::size_t i = 0; i < std::size(handledSignals); ++i)
        ::sigaction(handledSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::readPending()
{
    unsigned char bytes[16];
    ssize_t count;
    // Drains the pipe until the non-blocking read finds nothing; signals that arrived together are
    // emitted one by one.
    while ((count = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT quitRequested(bytes[i]);
    }
}

} // namespace Tarvel
