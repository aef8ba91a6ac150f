/*
 * Lets tests of PageDocument decide when time passes and when a write ends. DocumentFixture hands
 * each document a shared FakePageWriter, a manual clock and scheduler, and a trash function; the
 * writer records every write and leaves its future open. A typical test edits, advances the
 * scheduler, completes the write and then checks the state. The helpers run the Qt event loop in
 * between, because results may arrive as queued events.
 */
#pragma once

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"
#include "Tarvel/Documents/PageDocument.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Tarvel::Testing {

// The model's futures and watchers need a QCoreApplication; the test executable
// has gtest's own main, so the first test that needs one makes it.
inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv for as long as it lives, so they are
    // static. The application is never deleted and serves all later tests.
    static int argc = 1;
    static char name[] = "TestAppModel";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Delivers queued callbacks (future watchers) until none are left.
inline void drainEvents()
{
    // A delivered callback may queue another one, so the passes are repeated. Their number is
    // fixed, and a very long chain may need another call.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

template<typename T>
bool waitFor(const QFuture<T> &future, int timeoutMilliseconds = 5000)
{
    // This deadline runs in real time. A future that depends on the manual scheduler does not
    // finish here unless the test has advanced it, and the result is then false.
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (!future.isFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    // The future can be finished before its watchers have been told, so their callbacks are
    // delivered before returning.
    drainEvents();
    return future.isFinished();
}

inline bool waitUntil(const std::function<bool()> &condition, int timeoutMilliseconds = 5000)
{
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    drainEvents();
    // Asked again after the last events, which may have changed the answer. The condition runs
    // many times and should have no side effects.
    return condition();
}

// A page writer whose writes wait until the test completes them; reads come from a
// table of answers (a missing entry reads as "no such file").
class FakePageWriter final : public PageWriting
{
public:
    struct Write
    {
        QByteArray bytes;
        QUrl url;
        std::optional<QByteArray> expectedHash;
        bool force = false;
        // QPromise can only be moved, so the shared pointer keeps Write copyable. It also keeps
        // the promise alive: one destroyed before it finishes would cancel its future.
        std::shared_ptr<QPromise<WriteResult>> promise;
    };

    std::vector<Write> writes;
    // Keyed by local file path, not by URL text.
    std::map<QString, FileResult<QByteArray>> files;
    int reads = 0;

    QFuture<FileResult<QByteArray>> readPageBytes(const QUrl &url) override
    {
        ++reads;
        const auto found = files.find(url.toLocalFile());
        return QtFuture::makeReadyFuture<FileResult<QByteArray>>(
            found == files.end() ? FileResult<QByteArray>(FileError::fromErrno(ENOENT)) : found->second);
    }

    QFuture<WriteResult> writePage(const QByteArray &bytes, const QUrl &url,
                                   const std::optional<QByteArray> &expectedHash, bool force) override
    {
        auto promise = std::make_shared<QPromise<WriteResult>>();
        promise->start();
        writes.push_back({bytes, url, expectedHash, force, promise});
        return promise->future();
    }

    bool hasPendingWrite() const
    {
        // Looks at the last write only; an earlier one left open is not noticed and cannot be
        // completed through complete.
        return !writes.empty() && !writes.back().promise->future().isFinished();
    }

    void complete(const WriteResult &result)
    {
        ASSERT_TRUE(hasPendingWrite());
        writes.back().promise->addResult(result);
        writes.back().promise->finish();
        drainEvents();
    }

    // Needs at least one recorded write, since its bytes are hashed before complete checks for an
    // open one.
    void completeSaved() { complete(WriteResult::saved(CoordinatedPageWriter::hash(writes.back().bytes))); }
};

// A document with a fake writer, a manual clock and timers, and a trash that keeps
// what it is given in a list.
class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override { ensureApplication(); }

    PageDocument::Environment environment()
    {
        // The document gets plain pointers into the fixture and this function holds `this`, so a
        // document must not be used after its fixture. A refusal returns before the file is
        // touched; otherwise the content is read before the file is removed.
        return {writer, &clock, &scheduler, [this](const QString &path) -> std::optional<FileError> {
                    if (trashRefuses)
                        return FileError::fromErrno(EACCES);
                    QFile file(path);
                    file.open(QIODevice::ReadOnly);
                    trashed.push_back({path, file.readAll()});
                    file.close();
                    QFile::remove(path);
                    return std::nullopt;
                }};
    }

    std::shared_ptr<PageDocument> makeDocument(const QByteArray &bytes,
                                               const QString &path = QStringLiteral("/pages/page.md"))
    {
        return std::make_shared<PageDocument>(QStringLiteral("page.md"), QUrl::fromLocalFile(path), bytes,
                                              environment());
    }

    void type(PageDocument &document, const QByteArray &text)
    {
        // Each byte is its own edit at the current end, so a character of several bytes arrives in
        // pieces. The final true lets neighbouring edits join into one undo step.
        for (char c : text)
            document.replace(document.bytes().size(), document.bytes().size(), QByteArray(1, c),
                             QStringLiteral("Typing"), true);
    }

    ManualClock clock;
    // Declared after the clock because it is built from it, and members are initialized in the
    // order of declaration.
    ManualScheduler scheduler{clock};
    std::shared_ptr<FakePageWriter> writer = std::make_shared<FakePageWriter>();
    std::vector<std::pair<QString, QByteArray>> trashed;
    bool trashRefuses = false;
};

} // namespace Tarvel::Testing
