#include "SourceEditor/SourceHighlighter.h"

#include <gtest/gtest.h>

#include <QTextDocument>

#include <vector>

namespace Tarvel {
namespace {

using HighlightRun = SourceHighlighter::Run;
using MarkdownHighlighter::Token;

// Every run moved or clipped in one go, over the whole list.
std::vector<HighlightRun> followedWhole(const std::vector<HighlightRun> &runs, qsizetype position, qsizetype removed, qsizetype added)
{
    const qsizetype changeEnd = position + removed;
    const qsizetype delta = added - removed;
    std::vector<HighlightRun> kept;
    for (HighlightRun run : runs) {
        if (run.end <= position) {
            kept.push_back(run);
        } else if (run.start >= changeEnd) {
            kept.push_back({run.start + delta, run.end + delta, run.token});
        } else {
            const qsizetype start = std::min(run.start, position);
            const qsizetype end = run.end > changeEnd ? run.end + delta : position;
            if (end > start)
                kept.push_back({start, end, run.token});
        }
    }
    return kept;
}

// Runs followed one change at a time, far apart, back and forth, over runs and
// removing whole runs, agree with moving every run at each change; so does the
// colouring after the next pass starts from them.
TEST(SourceHighlighter, FollowedChangesMatchMovingEveryRun)
{
    std::vector<HighlightRun> runs;
    for (qsizetype at = 0; at < 2000; at += 10)
        runs.push_back({at + 2, at + 6, at % 20 == 0 ? Token::punctuation : Token::code});
    const struct
    {
        const char *name;
        qsizetype position;
        qsizetype removed;
        qsizetype added;
    } changes[] = {
        {"typeBeforeEverything", 0, 0, 1},
        {"typeInTheMiddle", 1003, 0, 1},
        {"typeRightAfter", 1004, 0, 1},
        {"typeFarBack", 15, 0, 3},
        {"typeFarAhead", 1900, 0, 2},
        {"deleteInsideARun", 504, 1, 0},
        {"deleteWholeRuns", 700, 35, 0},
        {"replaceAcrossRuns", 300, 12, 5},
        {"typeAtARunsEnd", 26, 0, 1},
        {"typeAtARunsStart", 42, 0, 1},
        {"deleteToTheEnd", 1500, 600, 0},
        {"typeAtTheEnd", 1500, 0, 4},
    };
    QTextDocument document;
    SourceHighlighter highlighter(&document);
    highlighter.setRuns(runs);
    for (const auto &change : changes) {
        highlighter.followChange(change.position, change.removed, change.added);
        runs = followedWhole(runs, change.position, change.removed, change.added);
        ASSERT_EQ(highlighter.runs(), runs) << change.name;
    }
    highlighter.setRuns(runs);
    EXPECT_EQ(highlighter.runs(), runs);
}

} // namespace
} // namespace Tarvel
