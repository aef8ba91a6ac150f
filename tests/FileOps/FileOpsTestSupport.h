/*
 * Gives tests a throwaway folder, a blocking way to run a plan in it, and file steps that fail at
 * a chosen point. A test fills a Folder, passes its root to runPlan, unwraps the outcome with
 * expectResult and compares files() with an earlier copy. FailingSteps goes in as the steps
 * argument; a trash function can share its counter through failsNow(), so that both kinds of step
 * are numbered in one sequence.
 */
#pragma once

#include "FileOps/PageFileSteps.h"
#include "FileOps/PageOperationRunner.h"
#include "FileOps/PageSnapshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <map>

// GoogleTest finds PrintTo through the namespace of the argument's type, so this one has to stand
// in the global namespace beside QString.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace Tarvel::FileOpsTest {

// A documentation folder in a temporary directory.
class Folder
{
public:
    Folder() { EXPECT_TRUE(m_dir.isValid()); }

    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const { return root() + u'/' + relative; }

    // Creates missing parent folders and overwrites an existing file. A failed ASSERT leaves only
    // this function; the calling test goes on.
    void write(const QString &relative, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    void makeFolder(const QString &relative) const { QDir().mkpath(path(relative)); }

    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }

    QByteArray read(const QString &relative) const
    {
        QFile file(path(relative));
        // The marker keeps a missing file apart from an empty one when bytes are compared.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Every file (path -> bytes), hidden ones included.
    std::map<QString, QByteArray> files() const
    {
        std::map<QString, QByteArray> result;
        // Linked folders are not entered, because the iterator isn't told to follow links.
        QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Cuts the root and its slash: with root /tmp/t, the path /tmp/t/a.md is cut at 7 and
            // leaves a.md.
            result[file.mid(root().size() + 1)] = read(file.mid(root().size() + 1));
        }
        return result;
    }

    QStringList folders() const
    {
        QStringList result;
        QDirIterator it(root(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            result.append(it.next().mid(root().size() + 1));
        // The iterator promises no order, so sorting is what makes two lists comparable.
        result.sort();
        return result;
    }

    // The Markdown pages as the planner's snapshot.
    PageSnapshot snapshot() const
    {
        PageSnapshot result;
        for (const auto &[file, bytes] : files()) {
            if (file.endsWith(QLatin1String(".md")))
                result.insert(file, bytes);
        }
        return result;
    }

private:
    QTemporaryDir m_dir;
};

inline PageOperationRunner::Outcome runPlan(const PageOperation &plan, const QString &root, bool flagged = false,
                                            std::shared_ptr<const PageFileSteps> steps = nullptr,
                                            PageOperationRunner::MoveToTrash trash = nullptr)
{
    PageOperationRunner runner(trash ? trash : &PageOperationRunner::defaultMoveToTrash, std::move(steps));
    auto future = flagged ? runner.runFlagged(plan, root) : runner.run(plan, root);
    // Waits for the run to finish, which also keeps the local runner alive until then.
    return future.result();
}

// Fails the test when the run was rolled back, but returns an empty Result so that the caller can
// continue.
inline PageOperationRunner::Result expectResult(const PageOperationRunner::Outcome &outcome)
{
    if (const auto *failed = std::get_if<PageOperationRunner::MoveFailed>(&outcome)) {
        ADD_FAILURE() << "run failed at " << failed->path.toStdString() << ": " << failed->reason.toStdString();
        return {};
    }
    return std::get<PageOperationRunner::Result>(outcome);
}

// Real file steps of which the n-th changing step (1-based) fails with EIO.
class FailingSteps : public PageFileSteps
{
public:
    explicit FailingSteps(int failAt) : m_failAt(failAt) {}

    // Includes the failed step. A count below failAt means that the failure was never reached.
    int changes() const { return m_count; }
    // Counts a step taken outside these methods (the Trash); true when it is to fail.
    bool failsNow() const { return fails(); }

    std::optional<FileError> makeFolder(const QString &path) const override
    {
        // fails() advances the counter, so each step must call it exactly once, before touching
        // the disk.
        return fails() ? eio() : PageFileSteps::makeFolder(path);
    }
    std::optional<FileError> move(const QString &from, const QString &to) const override
    {
        return fails() ? eio() : PageFileSteps::move(from, to);
    }
    std::optional<FileError> replace(const QString &path, const QByteArray &bytes) const override
    {
        return fails() ? eio() : PageFileSteps::replace(path, bytes);
    }
    std::optional<FileError> create(const QString &path, const QByteArray &bytes) const override
    {
        return fails() ? eio() : PageFileSteps::create(path, bytes);
    }
    std::optional<FileError> removeFile(const QString &path) const override
    {
        return fails() ? eio() : PageFileSteps::removeFile(path);
    }

private:
    static std::optional<FileError> eio() { return FileError::fromErrno(EIO); }
    // Equality makes exactly one step fail: with 3, steps 1 and 2 work, 3 fails, and 4 onwards
    // work again, so the steps that put things back can succeed.
    bool fails() const { return ++m_count == m_failAt; }

    int m_failAt;
    // Mutable because the overridden methods are const, atomic because the runner hands back a
    // future and may count on another thread.
    mutable std::atomic<int> m_count{0};
};

} // namespace Tarvel::FileOpsTest
