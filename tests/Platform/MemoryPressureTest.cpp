#include "Platform/MemoryPressure.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace Tarvel {
namespace {

using Level = MemoryPressure::Level;

struct LevelCase
{
    const char *name;
    QByteArray text;
    std::optional<Level> expected;
};

class MemoryPressureLevel : public testing::TestWithParam<LevelCase>
{
};

TEST_P(MemoryPressureLevel, ReadsTheStallFigures)
{
    EXPECT_EQ(MemoryPressure::levelOf(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryPressureLevel,
    testing::Values(
        LevelCase{"Idle",
                  "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
                  std::nullopt},
        LevelCase{"SomeStalled", "some avg10=12.50 avg60=3.00 avg300=1.00 total=9\nfull avg10=1.00 avg60=0 avg300=0 total=1\n",
                  Level::warning},
        LevelCase{"FullStalled", "some avg10=40.00 avg60=3.00 avg300=1.00 total=9\nfull avg10=7.25 avg60=0 avg300=0 total=1\n",
                  Level::critical},
        LevelCase{"OnlyLongAveragesHigh", "some avg10=1.00 avg60=90.00 avg300=90.00 total=9\n", std::nullopt},
        LevelCase{"Garbage", "some avg10=lots\nfull\n\x01\x02", std::nullopt},
        LevelCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<LevelCase> &info) { return std::string(info.param.name); });

TEST(MemoryPressure, PollEmitsOnlyWhenTheLevelRises)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("memory"));
    auto write = [&](const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    MemoryPressure &monitor = MemoryPressure::instance();
    std::vector<Level> seen;
    QObject context;
    QObject::connect(&monitor, &MemoryPressure::pressure, &context, [&](Level level) { seen.push_back(level); });
    monitor.start(path, 60'000);

    write("some avg10=0.00\nfull avg10=0.00\n");
    monitor.poll();
    write("some avg10=20.00\nfull avg10=0.00\n");
    monitor.poll();
    monitor.poll(); // still warning: no second event
    write("some avg10=50.00\nfull avg10=9.00\n");
    monitor.poll();
    write("some avg10=0.00\nfull avg10=0.00\n");
    monitor.poll();
    write("some avg10=20.00\nfull avg10=0.00\n");
    monitor.poll();
    EXPECT_EQ(seen, (std::vector<Level>{Level::warning, Level::critical, Level::warning}));

    seen.clear();
    monitor.trigger(Level::critical);
    EXPECT_EQ(seen, std::vector<Level>{Level::critical});
}

// The address sanitizer's allocator keeps freed blocks aside: what these tests watch
// does not happen under it.
constexpr bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// A large block freed while editing comes back without faulting its pages in again.
TEST(MemoryPressureRelease, FreedMemoryIsKeptForReuseUntilReleased)
{
    if (underAddressSanitizer())
        GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks aside";
    MemoryPressure::keepFreedMemoryUntilReleased();
    constexpr size_t size = 3 * 1024 * 1024; // 768 pages
    const auto faultsToFill = [] {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        char *block = static_cast<char *>(std::malloc(size));
        std::memset(block, 1, size);
        asm volatile("" : : "r"(block) : "memory"); // the block is written, not optimised away
        std::free(block);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        return after.ru_minflt - before.ru_minflt;
    };
    faultsToFill(); // the first fill faults its pages in
    EXPECT_LT(faultsToFill(), 64);
    MemoryPressure::releaseFreedMemory();
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// A pool job that builds and drops a whole page's structures leaves them free at the
// top of its thread's heap (which the idle release does not reach); the job's own
// release gives them back.
TEST(MemoryPressureRelease, APoolThreadGivesBackWhatItsJobFreed)
{
    if (underAddressSanitizer())
        GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks aside";
    if (residentMiB() == 0)
        GTEST_SKIP() << "no resident set figure";
    MemoryPressure::keepFreedMemoryUntilReleased();
    double released = 0;
    std::thread job([&] {
        std::vector<char *> blocks(8192); // 32 MiB in small blocks, as a parse makes
        for (char *&block : blocks) {
            block = static_cast<char *>(std::malloc(4096));
            std::memset(block, 1, 4096);
        }
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            std::free(*it);
        blocks = {};
        const double before = residentMiB();
        MemoryPressure::releaseThreadFreedMemory();
        released = before - residentMiB();
    });
    job.join();
    EXPECT_GT(released, 24);
}

} // namespace
} // namespace Tarvel
