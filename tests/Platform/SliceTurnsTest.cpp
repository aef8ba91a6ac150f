/*
 * Plays scripted steps against SliceTurns to check which of several works may run its next slice.
 * Each step sets a fake clock, then asks for a turn, reports a slice as run, or leaves. After a
 * slice another work has to wait for a short pause, and a work that was refused is owed the next
 * turn until it takes it, leaves, or too much time passes.
 */
#include "Platform/SliceTurns.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tarvel {
namespace {

constexpr qint64 ms = 1'000'000;

struct Step
{
    qint64 at;   // nanoseconds
    char who;    // 'a', 'b', 'c'
    char action; // 'm' asks mayRun (expecting allowed), 'r' ran, 'l' leave
    // Read for 'm' steps alone; 'r' and 'l' steps leave it at its default.
    bool allowed = true;
};

struct TurnCase
{
    const char *name;
    std::vector<Step> steps;
};

// Lets GoogleTest print a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const TurnCase &row, std::ostream *out)
{
    *out << row.name;
}

class SliceTurnsCases : public ::testing::TestWithParam<TurnCase>
{
};

TEST_P(SliceTurnsCases, GiveEachTurnToOneWork)
{
    qint64 now = 0;
    // The clock reads now by reference, so each step must set now before it calls into turns.
    SliceTurns turns([&] { return now; });
    const char workers[3] = {'a', 'b', 'c'};
    // A work is known by an address alone: 'b' - 'a' = 1 gives &workers[1]. Names outside 'a' to
    // 'c' would index past the array.
    const auto who = [&](char name) { return static_cast<const void *>(&workers[name - 'a']); };
    int index = 0;
    for (const Step &step : GetParam().steps) {
        now = step.at;
        if (step.action == 'm')
            EXPECT_EQ(turns.mayRun(who(step.who)), step.allowed) << "step " << index << " (" << step.who << ")";
        else if (step.action == 'r')
            turns.ran(who(step.who));
        else
            turns.leave(who(step.who));
        ++index;
    }
}

// The times bracket the rules. After a slice that ends at 4 ms, 'b' is refused 10 ns later and
// allowed at 5 ms. In the third case 'b' was refused first, so 'a' is still refused at 5 ms
// although the pause is over, and gets its turn at 10 ms, after the slice of 'b' ended at 9 ms. An
// owed turn lapses owedMilliseconds after the refusal at 4 ms; the request 'a' makes at 10 ms does
// not prolong it.
INSTANTIATE_TEST_SUITE_P(
    SliceTurns, SliceTurnsCases,
    ::testing::Values(
        TurnCase{"one work runs slice after slice", {{0, 'a', 'm'}, {4 * ms, 'a', 'r'}, {4 * ms, 'a', 'm'}}},
        TurnCase{"another waits for the pause after a slice",
                 {{0, 'a', 'm'}, {4 * ms, 'a', 'r'}, {4 * ms + 10, 'b', 'm', false}, {5 * ms, 'b', 'm'}}},
        TurnCase{"who waited goes first, then the other",
                 {{0, 'a', 'm'},
                  {4 * ms, 'a', 'r'},
                  {4 * ms, 'b', 'm', false},
                  {4 * ms + 20, 'a', 'm', false},
                  {5 * ms, 'a', 'm', false},
                  {5 * ms, 'b', 'm'},
                  {9 * ms, 'b', 'r'},
                  {9 * ms, 'a', 'm', false},
                  {10 * ms, 'a', 'm'}}},
        TurnCase{"a third waits while one is owed the turn",
                 {{0, 'a', 'm'},
                  {4 * ms, 'a', 'r'},
                  {4 * ms, 'b', 'm', false},
                  {6 * ms, 'c', 'm', false},
                  {6 * ms, 'b', 'm'},
                  {8 * ms, 'b', 'r'},
                  {9 * ms, 'c', 'm'}}},
        TurnCase{"a turn owed to work that left is forgotten",
                 {{0, 'a', 'm'}, {4 * ms, 'a', 'r'}, {4 * ms, 'b', 'm', false}, {4 * ms, 'b', 'l'}, {5 * ms, 'a', 'm'}}},
        TurnCase{"a turn owed to work that never came back is forgotten after a while",
                 {{0, 'a', 'm'},
                  {4 * ms, 'a', 'r'},
                  {4 * ms, 'b', 'm', false},
                  {10 * ms, 'a', 'm', false},
                  {4 * ms + SliceTurns::owedMilliseconds * ms, 'a', 'm'}}},
        TurnCase{"work that left does not hold the next turn",
                 {{0, 'a', 'm'}, {4 * ms, 'a', 'r'}, {4 * ms, 'a', 'l'}, {4 * ms, 'b', 'm'}}}),
    [](const auto &info) {
        std::string name;
        // GoogleTest accepts only letters, digits and underscores here, so each space becomes '_'.
        // The cast is needed because std::isalnum is undefined for negative values.
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
} // namespace Tarvel
