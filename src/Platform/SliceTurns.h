#pragma once

#include <QtGlobal>

#include <functional>

namespace Tarvel {

// Background work of the main thread done in slices (a page written into its view,
// laid out, the rest of a render put in) takes turns: of the slices that fall due in
// one turn of the event loop only the first runs, the others try again after a pause,
// so that input and painting run between any two slices of different work. A slice
// that had to wait is owed the next turn. Main thread.
class SliceTurns
{
public:
    static constexpr qint64 pauseMilliseconds = 1;
    // A turn owed to work that never came back for it is forgotten after this long.
    static constexpr qint64 owedMilliseconds = 50;

    // nanoseconds: a monotonic clock.
    explicit SliceTurns(std::function<qint64()> nanoseconds);

    // Whether the slice of who may run now. When not, who is owed the next turn and
    // tries again after pauseMilliseconds.
    bool mayRun(const void *who);
    // The slice of who has just ended.
    void ran(const void *who);
    // who does no more slices (done or gone): a turn owed to it is forgotten.
    void leave(const void *who);

    // The one the event loop's slices share.
    static SliceTurns &mainThread();

private:
    std::function<qint64()> m_nanoseconds;
    const void *m_last = nullptr;
    qint64 m_lastEnd = 0;
    const void *m_owed = nullptr;
    qint64 m_owedSince = 0;
};

} // namespace Tarvel
