#include "Preview/Commands/SystemSpellChecker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "TestPreviewModel";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

TEST(SystemSpellChecker, KnowsEnglishAndRussianWords)
{
    ensureApplication();
    const auto checker = makeSystemSpellChecker();
    if (!checker)
        GTEST_SKIP() << "no Hunspell dictionaries on this machine";
    bool told = false;
    QObject listener;
    checker->whenAnswersChange(&listener, [&told] { told = true; });
    EXPECT_TRUE(checker->isCorrect(u"words"));
    EXPECT_FALSE(checker->isCorrect(u"wrods"));
    // The first Russian word starts the Russian dictionary's load.
    EXPECT_TRUE(checker->isCorrect(u"слвоо"));
    QDeadlineTimer deadline(10000);
    while (!told && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(told);
    EXPECT_TRUE(checker->isCorrect(u"слово"));
    EXPECT_FALSE(checker->isCorrect(u"слвоо"));
}

TEST(SystemSpellChecker, MissingDictionariesGiveNoChecker)
{
    EXPECT_EQ(makeSystemSpellChecker({QStringLiteral("/nonexistent")}, {QStringLiteral("xx_XX")}), nullptr);
}

// A later dictionary is loaded only for a word it may know, on a worker thread.
// Until it is in, that word is taken as correct; then the checker's listeners are
// told on the main thread, and it answers as if it had been loaded from the start.
// Here it comes after a first dictionary that knows "hello" and "world".
struct LaterDictionaryCase
{
    const char *name;
    const char *affix;
    const char *words;
    const char16_t *word;
    bool correct; // once every dictionary it needs is in
    bool loads;   // whether the word makes the later one load
};

class LaterDictionary : public testing::TestWithParam<LaterDictionaryCase>
{
};

TEST_P(LaterDictionary, LoadsInTheBackgroundForAWordItMayKnow)
{
    const LaterDictionaryCase &row = GetParam();
    ensureApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&folder](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("aa_AA.aff"), "SET UTF-8\n");
    write(QStringLiteral("aa_AA.dic"), "2\nhello\nworld\n");
    write(QStringLiteral("bb_BB.aff"), row.affix);
    write(QStringLiteral("bb_BB.dic"), row.words);
    const auto checker =
        makeSystemSpellChecker({folder.path()}, {QStringLiteral("aa_AA"), QStringLiteral("bb_BB")});
    if (!checker)
        GTEST_SKIP() << "built without Hunspell";
    int told = 0;
    QThread *toldOn = nullptr;
    bool goneTold = false;
    QObject listener;
    auto *gone = new QObject;
    checker->whenAnswersChange(&listener, [&] {
        ++told;
        toldOn = QThread::currentThread();
    });
    checker->whenAnswersChange(gone, [&] { goneTold = true; });
    EXPECT_EQ(loadedDictionaryCount(*checker), 1);
    const bool first = checker->isCorrect(QStringView(row.word));
    delete gone;
    if (!row.loads) {
        EXPECT_EQ(first, row.correct);
        QThreadPool::globalInstance()->waitForDone(10000);
        QCoreApplication::processEvents();
        EXPECT_EQ(loadedDictionaryCount(*checker), 1);
        EXPECT_EQ(told, 0);
        return;
    }
    EXPECT_TRUE(first) << "still loading";
    QDeadlineTimer deadline(10000);
    while (told == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(told, 1);
    EXPECT_EQ(toldOn, QThread::currentThread());
    EXPECT_FALSE(goneTold);
    EXPECT_EQ(loadedDictionaryCount(*checker), 2);
    EXPECT_EQ(checker->isCorrect(QStringView(row.word)), row.correct);
    // Loaded once: later words of its scripts are answered at once, with no more news.
    EXPECT_FALSE(checker->isCorrect(u"щщщ"));
    QThreadPool::globalInstance()->waitForDone(10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Words, LaterDictionary,
    testing::Values(
        LaterDictionaryCase{"KnownToTheFirst", "SET UTF-8\nSFX A Y 1\nSFX A 0 ы .\n", "2\nкот/A\nдом\n", u"hello", true, false},
        LaterDictionaryCase{"LatinForACyrillicOne", "SET UTF-8\nSFX A Y 1\nSFX A 0 ы .\n", "2\nкот/A\nдом\n", u"wrold", false, false},
        LaterDictionaryCase{"CyrillicWithAnAffix", "SET UTF-8\nSFX A Y 1\nSFX A 0 ы .\n", "2\nкот/A\nдом\n", u"коты", true, true},
        LaterDictionaryCase{"CyrillicUnknown", "SET UTF-8\nSFX A Y 1\nSFX A 0 ы .\n", "2\nкот/A\nдом\n", u"котт", false, true},
        LaterDictionaryCase{"LatinStemAmongCyrillic", "SET UTF-8\n", "2\nдом\nwiki/A\n", u"wiki", true, true},
        LaterDictionaryCase{"LatinMadeByAnAffix", "SET UTF-8\nFULLSTRIP\nSFX B Y 1\nSFX B д go д\n", "1\nд/B\n", u"go", true, true},
        LaterDictionaryCase{"ConvertedInput", "SET UTF-8\nICONV 2\nICONV x х\nICONV o о\n", "1\nхо\n", u"xo", true, true}),
    [](const testing::TestParamInfo<LaterDictionaryCase> &info) { return std::string(info.param.name); });

// Loaded once off the main thread; every caller gets the one checker on the main
// thread, and a caller gone before it is ready gets nothing.
TEST(SystemSpellChecker, LoadsInTheBackgroundAndAnswersOnTheMainThread)
{
    ensureApplication();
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
