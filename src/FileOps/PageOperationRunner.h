#pragma once

#include "FileOps/PageOperation.h"
#include "Platform/FileSystem.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <variant>

namespace Tarvel {

class PageFileSteps;
class SerialExecutor;

// Carries out one PageOperation in a documentation folder on its own executor (runs
// of one runner never overlap) and hands back the inverse plan. Every write checks
// the file's exact current bytes first; moves never replace an item. When a restore,
// move or trash step fails, every step already done in the run is taken back, so
// the folder is as it was before the run. Nothing outside the folder's real path is
// touched: a plan with a step that leaves it is refused whole, and a write through a
// symbolic link to a file outside is skipped and reported among the failures.
class PageOperationRunner
{
public:
    // Moves the item at an absolute path to the Trash; gives its path there.
    using MoveToTrash = std::function<FileResult<QString>(const QString &path)>;

    struct Failure
    {
        QString path;
        QString reason; // a clause completing "… because "
        friend bool operator==(const Failure &, const Failure &) = default;
    };

    struct MoveFailed
    {
        QString path;
        QString reason;
        friend bool operator==(const MoveFailed &, const MoveFailed &) = default;
    };

    struct Result
    {
        PageOperation inverse;
        QList<Failure> failures; // writes not carried out, in plan order
        QStringList written;     // writes carried out, in plan order
        friend bool operator==(const Result &, const Result &) = default;
    };

    using Outcome = std::variant<Result, MoveFailed>;

    // The freedesktop Trash (QFile::moveToTrash); a success without a resulting
    // path counts as "not found".
    static FileResult<QString> defaultMoveToTrash(const QString &path);

    explicit PageOperationRunner(MoveToTrash moveToTrash = &PageOperationRunner::defaultMoveToTrash,
                                 std::shared_ptr<const PageFileSteps> steps = nullptr);
    ~PageOperationRunner();
    PageOperationRunner(const PageOperationRunner &) = delete;
    PageOperationRunner &operator=(const PageOperationRunner &) = delete;

    // root is the absolute path of the documentation folder. run puts the writes
    // after the moves (a new operation, redo); runFlagged before them (an inverse
    // plan, whose writes address the places before its moves).
    QFuture<Outcome> run(const PageOperation &plan, const QString &root);
    QFuture<Outcome> runFlagged(const PageOperation &plan, const QString &root);

    // The clause for a failed step: "it can’t be found", "it is read-only on disk",
    // "a file with that name exists", "the disk is full", else the system's text.
    static QString failureReason(const FileError &error);
    // The clause for a step refused because its path leaves the documentation folder.
    static QString outsideReason();

private:
    class Run;

    Outcome perform(const PageOperation &plan, const QString &root, bool writesFirst);

    MoveToTrash m_moveToTrash;
    std::shared_ptr<const PageFileSteps> m_steps;
    std::unique_ptr<SerialExecutor> m_executor;
};

void PrintTo(const PageOperationRunner::Result &result, std::ostream *out);
void PrintTo(const PageOperationRunner::MoveFailed &failed, std::ostream *out);

} // namespace Tarvel
