#include "Documents/PageDocumentTestSupport.h"

#include "Tarvel/App/QuitSignals.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace Tarvel {
namespace {

using namespace Testing;

QList<int> deliver(QuitSignals &signals, std::initializer_list<int> numbers)
{
    QList<int> received;
    QObject::connect(&signals, &QuitSignals::quitRequested, [&received](int number) { received.append(number); });
    for (int number : numbers)
        ::raise(number);
    QDeadlineTimer deadline(2000);
    while (received.size() < qsizetype(numbers.size()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return received;
}

// The handler only queues the signal; the quit happens on the main thread, after
// the raise has returned, and the process is still alive to run it.
TEST(QuitSignalsTest, TerminateAndInterruptArriveOnTheMainThreadInOrder)
{
    ensureApplication();
    QuitSignals signals;
    ASSERT_TRUE(signals.isActive());
    EXPECT_EQ(deliver(signals, {SIGTERM, SIGINT, SIGTERM}), (QList<int>{SIGTERM, SIGINT, SIGTERM}));
}

TEST(QuitSignalsTest, TheEarlierHandlersComeBackWhenDestroyed)
{
    ensureApplication();
    static volatile sig_atomic_t seen = 0;
    struct sigaction own = {};
    own.sa_handler = [](int) { seen = 1; };
    sigemptyset(&own.sa_mask);
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGTERM, &own, &before), 0);
    {
        QuitSignals signals;
        EXPECT_EQ(deliver(signals, {SIGTERM}), QList<int>{SIGTERM});
        EXPECT_EQ(seen, 0);
        // A second instance leaves the first one's handlers in place.
        QuitSignals second;
        EXPECT_FALSE(second.isActive());
    }
    ::raise(SIGTERM);
    EXPECT_EQ(seen, 1);
    ::sigaction(SIGTERM, &before, nullptr);
}

} // namespace
} // namespace Tarvel
