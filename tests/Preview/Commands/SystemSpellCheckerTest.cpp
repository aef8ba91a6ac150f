#include "Preview/Commands/SystemSpellChecker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

TEST(SystemSpellChecker, KnowsEnglishAndRussianWords)
{
    const auto checker = makeSystemSpellChecker();
    if (!checker)
        GTEST_SKIP() << "no Hunspell dictionaries on this machine";
    EXPECT_TRUE(checker->isCorrect(u"words"));
    EXPECT_FALSE(checker->isCorrect(u"wrods"));
    EXPECT_TRUE(checker->isCorrect(u"слово"));
    EXPECT_FALSE(checker->isCorrect(u"слвоо"));
}

TEST(SystemSpellChecker, MissingDictionariesGiveNoChecker)
{
    EXPECT_EQ(makeSystemSpellChecker({QStringLiteral("/nonexistent")}, {QStringLiteral("xx_XX")}), nullptr);
}

// Loaded once off the main thread; every caller gets the one checker on the main
// thread, and a caller gone before it is ready gets nothing.
TEST(SystemSpellChecker, LoadsInTheBackgroundAndAnswersOnTheMainThread)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "TestPreviewModel";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    struct Answer
    {
        std::shared_ptr<const SpellChecker> checker;
        QThread *thread = nullptr;
        bool came = false;
    };
    Answer first, second, gone;
    QObject a, b;
    auto *c = new QObject;
    auto record = [](Answer &answer) {
        return [&answer](std::shared_ptr<const SpellChecker> checker) {
            answer = {std::move(checker), QThread::currentThread(), true};
        };
    };
    whenSystemSpellCheckerLoaded(&a, record(first));
    whenSystemSpellCheckerLoaded(c, record(gone));
    delete c;
    QDeadlineTimer deadline(10000);
    while (!first.came && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(first.came);
    whenSystemSpellCheckerLoaded(&b, record(second));
    EXPECT_FALSE(second.came); // never called back from inside the request
    while (!second.came && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(second.came);
    EXPECT_FALSE(gone.came);
    EXPECT_EQ(first.thread, QThread::currentThread());
    EXPECT_EQ(second.thread, QThread::currentThread());
    EXPECT_EQ(first.checker, second.checker);
    if (first.checker) {
        EXPECT_TRUE(first.checker->isCorrect(u"words"));
        EXPECT_FALSE(first.checker->isCorrect(u"wrods"));
    }
}

} // namespace
} // namespace Tarvel
