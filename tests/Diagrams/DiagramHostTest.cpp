/*
 * Drives a DiagramHost with a fake page in place of a real one and checks its queue, its time
 * limits and the life of its page. A request goes through the fixture to the host, which launches
 * a page when it needs one; the source text, such as "slow:30" or "hang", selects how the fake
 * behaves. Answers arrive later and are collected in order, so a test waits for their number
 * before it looks at them. The log shared with the fake pages shows what was really drawn, printed
 * and loaded.
 */
#include "Diagrams/DiagramHost/DiagramHost.h"

#include "FakeDiagramPage.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace std::chrono_literals;
using Case = DiagramNotation::Case;
using Priority = DiagramHost::Priority;

namespace {

// Holds the host under test together with what the tests observe. The log is shared with each page
// the host launches, so its entries outlast a page that is released or replaced.
class DiagramHostFake : public testing::Test
{
protected:
    std::shared_ptr<FakePageLog> log = std::make_shared<FakePageLog>();
    std::unique_ptr<DiagramHost> host;
    // The caller object behind the fixture's requests. Answers are dropped once their caller is
    // gone, so it has to live as long as the test.
    QObject context;
    // Becomes null by itself when the host deletes the page, so a test can check it before use.
    QPointer<FakeDiagramPage> lastPage;
    QList<std::pair<QString, DiagramResult>> answers;

    // The default idle time of 10 s keeps the page alive through an ordinary test. The watchdogs
    // are shortened to 150 ms for text notations and 600 ms for file notations so that a hanging
    // page is noticed quickly. Calling this again replaces the host and its counters but keeps the
    // log.
    void makeHost(DiagramHost::Duration idle = 10000ms)
    {
        // The host calls this factory at each launch, so lastPage follows the newest page.
        host = std::make_unique<DiagramHost>(QStringLiteral("test"), idle, [this] {
            auto page = std::make_unique<FakeDiagramPage>(log);
            lastPage = page.get();
            return page;
        });
        host->setWatchdogs(150ms, 600ms);
    }

    void SetUp() override { makeHost(); }

    // Returns the host's number for the request, which cancel takes; 0 means that the request was
    // refused.
    quint64 request(const QString &source, Priority priority = Priority::visible, Case notation = Case::mermaid)
    {
        return host->draw(DiagramNotation(notation), source, DiagramAppearance::light, 0, priority, &context,
                          [this, source](const DiagramResult &result) { answers.append({source, result}); });
    }

    bool waitForAnswers(qsizetype count) { return waitUntil([&] { return answers.size() >= count; }); }

    // A drawn result is turned into a failure with the text "<drawn>", so that a wrong success
    // shows up as a readable mismatch instead of an exception from std::get.
    static DiagramFailure failure(const DiagramResult &result)
    {
        const auto *found = std::get_if<DiagramFailure>(&result);
        return found ? *found : DiagramFailure{DiagramFailure::Kind::host, QStringLiteral("<drawn>")};
    }
};

} // namespace

TEST_F(DiagramHostFake, VisibleRequestsJumpTheQueueThenArrivalOrder)
{
    // The first request occupies the page for a while, so the other three wait together and can be
    // reordered. It is drawn first despite its low priority because it has already started.
    request(QStringLiteral("slow:30"), Priority::background);
    request(QStringLiteral("b1"), Priority::background);
    request(QStringLiteral("b2"), Priority::background);
    request(QStringLiteral("v1"), Priority::visible);
    ASSERT_TRUE(waitForAnswers(4));
    EXPECT_EQ(log->drawn, (QStringList{"slow:30", "v1", "b1", "b2"}));
    EXPECT_EQ(host->drawings(), 4);
    EXPECT_EQ(host->launches(), 1);
    const auto &drawn = std::get<DrawnDiagram>(answers.first().second);
    EXPECT_EQ(drawn.pdf, QByteArrayLiteral("%PDF-fake"));
    // The size is that of the printed rectangle (3, 4, 10, 20) without its origin.
    EXPECT_EQ(drawn.size, QSizeF(10, 20));
    EXPECT_EQ(log->printed.first(), QRectF(3, 4, 10, 20));
}

TEST_F(DiagramHostFake, RepliesAreSortedIntoEngineAndHostFailures)
{
    // An error reported by the engine concerns the source alone, so the page is kept. A reply of
    // the wrong kind, no reply or a failing script puts the page itself in doubt, and the host
    // drops it.
    const struct
    {
        const char *source;
        DiagramFailure expected;
        bool keepsPage;
    } cases[] = {
        {"error:bad arrow", DiagramFailure::engine(QStringLiteral("bad arrow")), true},
        {"number", DiagramFailure::host(QStringLiteral("No reply from the drawing page")), false},
        {"text", DiagramFailure::host(QStringLiteral("No reply from the drawing page")), false},
        {"none", DiagramFailure::host(QStringLiteral("No reply from the drawing page")), false},
        {"throw", DiagramFailure::host(QStringLiteral("script failed")), false},
    };
    for (const auto &c : cases) {
        answers.clear();
        // Makes sure a page is running before launches are counted; otherwise the first case would
        // include the launch of its own page.
        request(QStringLiteral("warm"));
        ASSERT_TRUE(waitForAnswers(1));
        const int launches = host->launches();
        request(QString::fromUtf8(c.source));
        ASSERT_TRUE(waitForAnswers(2)) << c.source;
        EXPECT_EQ(failure(answers[1].second), c.expected) << c.source;
        EXPECT_EQ(host->hasPage(), c.keepsPage) << c.source;
        request(QStringLiteral("after"));
        ASSERT_TRUE(waitForAnswers(3));
        // A dropped page costs exactly one launch for the next request, a kept page none.
        EXPECT_EQ(host->launches(), launches + (c.keepsPage ? 0 : 1)) << c.source;
    }
}

TEST_F(DiagramHostFake, MissingNumbersCountAsZero)
{
    // The reply has no origin and gives its height as text, so x, y and height become 0 and only
    // the width of 7 remains.
    request(QStringLiteral("noOrigin"));
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(log->printed.last(), QRectF(0, 0, 7, 0)) << "a height that is text is no number";
    EXPECT_EQ(std::get<DrawnDiagram>(answers[0].second).size, QSizeF(7, 0));
}

TEST_F(DiagramHostFake, WatchdogAnswersTooSlowAndRelaunches)
{
    // The watchdog ends the first drawing after 150 ms, and the request waiting behind it is not
    // lost: it is drawn on a second page.
    request(QStringLiteral("hang"));
    request(QStringLiteral("next"));
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(failure(answers[0].second), DiagramFailure::tooSlow());
    EXPECT_TRUE(std::holds_alternative<DrawnDiagram>(answers[1].second));
    EXPECT_EQ(host->launches(), 2);

    // Files get the longer watchdog: 300 ms is too slow for a fence, not for a file.
    answers.clear();
    // 300 ms lies between the two watchdogs, 150 and 600 ms, so the same source passes as bpmn and
    // fails as mermaid.
    request(QStringLiteral("slow:300"), Priority::visible, Case::bpmn);
    request(QStringLiteral("slow:300"), Priority::visible, Case::mermaid);
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_TRUE(std::holds_alternative<DrawnDiagram>(answers[0].second));
    EXPECT_EQ(failure(answers[1].second), DiagramFailure::tooSlow());
}

TEST_F(DiagramHostFake, CancelWithdrawsOnlyQueuedRequests)
{
    // Starts at once and keeps the page busy, which leaves the second request in the queue where
    // it can still be withdrawn.
    const quint64 first = request(QStringLiteral("slow:40"));
    const quint64 second = request(QStringLiteral("queued"));
    host->cancel(first); // already being drawn: goes on
    host->cancel(second);
    // A number that was never handed out is ignored and produces no answer.
    host->cancel(9999);
    ASSERT_TRUE(waitForAnswers(2));
    // The withdrawn request is answered as cancelled without waiting for its turn, so its answer
    // comes before that of the older drawing.
    EXPECT_EQ(answers[0].first, QStringLiteral("queued"));
    EXPECT_EQ(failure(answers[0].second), DiagramFailure::cancelled());
    EXPECT_TRUE(std::holds_alternative<DrawnDiagram>(answers[1].second));
    EXPECT_EQ(log->drawn, QStringList{"slow:40"});
}

TEST_F(DiagramHostFake, IdlePageIsReusedThenReleased)
{
    makeHost(600ms); // long enough that a loaded machine answers "b" within it
    request(QStringLiteral("a"));
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_TRUE(host->hasPage());
    request(QStringLiteral("b")); // within the idle time: same page
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(host->launches(), 1);
    // The page goes away some time after the last answer, so the test polls for up to 3 s, well
    // beyond the idle time of 600 ms.
    ASSERT_TRUE(waitUntil([&] { return !host->hasPage(); }, 3000));
    request(QStringLiteral("c"));
    ASSERT_TRUE(waitForAnswers(3));
    EXPECT_EQ(host->launches(), 2);
}

TEST_F(DiagramHostFake, ZeroIdleReleasesAfterEachBurst)
{
    // Even with no idle time the page stays while requests are queued, so "a" and "b" share one
    // launch and the release follows the second.
    makeHost(0ms);
    request(QStringLiteral("a"));
    request(QStringLiteral("b"));
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(host->launches(), 1);
    ASSERT_TRUE(waitUntil([&] { return !host->hasPage(); }, 1000));
}

TEST_F(DiagramHostFake, FailedLaunchAnswersHostAndTheNextRequestLaunchesAgain)
{
    // Set before the request, since it is the request that launches the page. The load error's
    // text is passed on in the answer, and the host keeps no half-loaded page, so the next request
    // starts afresh.
    log->failNextLoad = true;
    request(QStringLiteral("a"));
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(failure(answers[0].second), DiagramFailure::host(QStringLiteral("load failed")));
    EXPECT_FALSE(host->hasPage());
    request(QStringLiteral("b"));
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_TRUE(std::holds_alternative<DrawnDiagram>(answers[1].second));
    EXPECT_EQ(log->loads, 2);
}

TEST_F(DiagramHostFake, SizeLimitsRefuseBeforeTheHostIsTouched)
{
    // Text limits count characters as a reader sees them, and file limits count UTF-8 bytes. This
    // character takes two UTF-16 units and four bytes but must count as one.
    const QString fourByteCharacter = QString::fromUcs4(U"\U0001F600", 1);
    // One large text serves both file cases: the limit and one byte more.
    const QString largeFile(DiagramHost::fileLimit + 1, u'a');
    // Half the limit in two-byte characters plus one "a" is one byte over the limit, though the
    // string has only about half that many characters. This relies on fileLimit being even.
    const QString twoByteFile = QString(DiagramHost::fileLimit / 2, QChar(0x00e9)) + u'a';
    const QString longText(DiagramHost::textLimit + 1, u'a');
    const QString fourByteText = fourByteCharacter.repeated(DiagramHost::textLimit);
    // Two code points each, a letter and a combining accent, which count as one character, so the
    // text is exactly at the limit.
    const QString combiningText = QStringLiteral("e\u0301").repeated(DiagramHost::textLimit);
    // The sources are views, so the strings above must stay alive as long as the table does.
    const struct
    {
        const char *name;
        Case notation;
        QStringView source;
        bool refused;
    } cases[] = {
        {"textAtLimit", Case::mermaid, QStringView(longText).first(DiagramHost::textLimit), false},
        {"textOverLimit", Case::mermaid, longText, true},
        {"fourByteCharactersAtLimit", Case::math, fourByteText, false},
        {"combiningMarksCountOnce", Case::math, combiningText, false},
        {"fileAtLimit", Case::bpmn, QStringView(largeFile).first(DiagramHost::fileLimit), false},
        {"fileOverLimit", Case::drawio, largeFile, true},
        {"fileOverLimitInBytes", Case::drawio, twoByteFile, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DiagramHost::exceedsLimit(DiagramNotation(c.notation), c.source), c.refused) << c.name;

    // The refusal is reported twice, by the number 0 and by an ordinary answer to the callback,
    // and no page is launched for it.
    EXPECT_EQ(request(QString(DiagramHost::textLimit + 1, u'a')), 0u);
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(failure(answers[0].second), DiagramFailure::tooLarge());
    EXPECT_EQ(host->launches(), 0);
}

TEST_F(DiagramHostFake, EndedProcessReleasesTheIdlePage)
{
    request(QStringLiteral("a"));
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_TRUE(host->hasPage());
    ASSERT_TRUE(lastPage);
    // The page is gone as soon as this returns, without a wait, so a later request cannot be sent
    // to a dead process.
    lastPage->endProcess();
    EXPECT_FALSE(host->hasPage());
    request(QStringLiteral("b"));
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(host->launches(), 2);
}

TEST_F(DiagramHostFake, AnswersDropWhenTheCallerHasGone)
{
    // Counts calls for both vanished callers and must stay 0 to the end.
    int called = 0;
    {
        // Destroyed right after the request is made, before the answer can arrive.
        QObject caller;
        host->draw(DiagramNotation(Case::mermaid), QStringLiteral("a"), DiagramAppearance::light, 0, Priority::visible,
                   &caller, [&called](const DiagramResult &) { ++called; });
    }
    request(QStringLiteral("b"));
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(called, 0);
    EXPECT_EQ(log->drawn.size(), 2) << "the drawing under way when the caller went still ran";

    // A queued request whose caller has gone is dropped without being drawn.
    answers.clear();
    // Keeps the page busy so that "orphan" is still in the queue when its caller goes.
    request(QStringLiteral("slow:20"));
    {
        QObject caller;
        host->draw(DiagramNotation(Case::mermaid), QStringLiteral("orphan"), DiagramAppearance::light, 0,
                   Priority::visible, &caller, [&called](const DiagramResult &) { ++called; });
    }
    // Queued behind "orphan" with the same priority. Once it is answered, the orphan's turn has
    // passed, so its absence from the log proves that it was skipped and not merely late.
    request(QStringLiteral("c"));
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_FALSE(log->drawn.contains(QStringLiteral("orphan")));
    EXPECT_EQ(called, 0);
}
