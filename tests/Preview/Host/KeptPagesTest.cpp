/*
 * Tests how KeptPages stores, reuses, renames and drops pages, using a small host that numbers
 * each page as it is built. Because a serial is never reused within a host, comparing serials or
 * the build counter tells whether a switch found a kept page or made a new one. Entries run from
 * the least recently shown to the current page, and that order decides which page is evicted. The
 * last suite covers the separate decision of whether an update calls for a switch at all.
 */
#include "Preview/Host/KeptPages.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

struct Page
{
    explicit Page(int serial) : serial(serial) {}
    int serial;
};

// A host's kept pages with a counter of the pages built.
struct Host
{
    // Every test therefore begins with "p0" as the current page, serial 0, and a build count of 1.
    Host() { pages.start(QStringLiteral("p0"), make()); }
    std::shared_ptr<Page> make() { return std::make_shared<Page>(built++); }
    // Switches to key; returns the serial of the page now current.
    int show(const KeptPages<Page>::Key &key)
    {
        // The factory is passed as a callback so that a page is built only when the key has none
        // kept.
        pages.switchTo(key, [this] { return make(); });
        return pages.current()->serial;
    }

    // Doubles as the serial of the next page, because make() passes the value from before the
    // increment.
    int built = 0;
    KeptPages<Page> pages;
};

TEST(KeptPages, TheTenthPageEvictsTheFirst)
{
    Host host;
    // A weak pointer watches the page without owning it; a shared one would keep it alive and
    // expired() could never become true.
    std::weak_ptr<Page> first = host.pages.current();
    for (int i = 1; i <= 9; ++i)
        host.show(QStringLiteral("p%1").arg(i));
    EXPECT_EQ(host.pages.entries().size(), 9u);
    EXPECT_TRUE(first.expired()) << "the dropped page is released";

    // Any of the last nine comes back without a new page.
    const int builtBefore = host.built;
    // Ten pages exist by now, with serials 0 to 9, so a kept "p1" answers 1 while a rebuilt one
    // would answer 10.
    EXPECT_EQ(host.show(QStringLiteral("p1")), 1);
    EXPECT_EQ(host.show(QStringLiteral("p5")), 5);
    EXPECT_EQ(host.built, builtBefore);
    // The first one is built again.
    EXPECT_EQ(host.show(QStringLiteral("p0")), builtBefore);
    EXPECT_EQ(host.built, builtBefore + 1);
}

TEST(KeptPages, ARenamedPageKeepsItsViewUnderTheNewKeyAndDropsAStaleOne)
{
    Host host;
    // This page gets serial 1, while "p0" holds serial 0, so the two can be told apart after the
    // rename.
    host.show(QStringLiteral("b")); // a page kept under the key the current one takes
    host.show(QStringLiteral("p0"));
    const std::shared_ptr<Page> current = host.pages.current();
    host.pages.rekey(QStringLiteral("p0"), QStringLiteral("b"));
    EXPECT_EQ(host.pages.currentKey(), QStringLiteral("b"));
    // Must hold before entries()[0] is read below.
    ASSERT_EQ(host.pages.entries().size(), 1u) << "the stale page under the new key goes";
    EXPECT_EQ(host.pages.entries()[0].page, current);
    const int builtBefore = host.built;
    EXPECT_EQ(host.show(QStringLiteral("b")), current->serial) << "the renamed page is not built again";
    EXPECT_EQ(host.built, builtBefore);
    host.pages.rekey(QStringLiteral("gone"), QStringLiteral("c"));
    EXPECT_EQ(host.pages.currentKey(), QStringLiteral("b")) << "an unknown key changes nothing";
}

// The order goes from [p0] to [p0, a], then [a, p0], [p0, a] and finally [a, p0], with no key
// entered twice.
TEST(KeptPages, ShowingAgainMovesTheEntryToTheEndAndKeepsEachKeyOnce)
{
    Host host;
    host.show(QStringLiteral("a"));
    host.show(QStringLiteral("p0"));
    host.show(QStringLiteral("a"));
    host.show(QStringLiteral("p0"));
    EXPECT_EQ(host.built, 2) << "alternating reuses the two pages";
    ASSERT_EQ(host.pages.entries().size(), 2u);
    EXPECT_EQ(host.pages.entries()[0].key, QStringLiteral("a"));
    EXPECT_EQ(host.pages.entries()[1].key, QStringLiteral("p0"));
    EXPECT_EQ(host.pages.currentKey(), QStringLiteral("p0"));
}

TEST(KeptPages, AnAbsentKeyFindsOnlyAnAbsentKey)
{
    Host host;
    // The absent key gets serial 1 and the empty string serial 2, so the last check fails if the
    // two are treated as one key.
    const int untitled = host.show(std::nullopt);
    host.show(QString());
    EXPECT_NE(host.pages.current()->serial, untitled) << "an empty key is a key";
    EXPECT_EQ(host.show(std::nullopt), untitled);
}

TEST(KeptPages, MemoryPressureKeepsOnlyTheCurrentPage)
{
    Host host;
    for (int i = 1; i <= 4; ++i)
        host.show(QStringLiteral("p%1").arg(i));
    // The front entry is "p0", the one shown longest ago; it is watched weakly so that the test
    // does not keep it alive.
    std::weak_ptr<Page> other = host.pages.entries().front().page;
    // A raw pointer is enough for comparing identity, as the container goes on owning the current
    // page.
    const Page *current = host.pages.current().get();
    host.pages.keepOnlyCurrent();
    ASSERT_EQ(host.pages.entries().size(), 1u);
    EXPECT_EQ(host.pages.entries().front().page.get(), current);
    EXPECT_EQ(host.pages.current().get(), current);
    EXPECT_TRUE(other.expired());
    const int builtBefore = host.built;
    host.show(QStringLiteral("p2"));
    EXPECT_EQ(host.built, builtBefore + 1) << "a dropped page is built again";
}

struct SwitchCase
{
    const char *name;
    bool hasText;
    std::optional<QString> key;
    // True passes the address of the string already shown, false that of a different one.
    bool sameString;
    bool expected;
};

class KeptPagesSwitch : public testing::TestWithParam<SwitchCase>
{
};

TEST_P(KeptPagesSwitch, DecidesFromTextKeyAndShownString)
{
    Host host; // current key "p0"
    // Both hold 0, but they are distinct objects with distinct addresses, and only the addresses
    // are passed on.
    const int shown = 0, other = 0;
    const void *current = &shown;
    const void *text = GetParam().sameString ? current : &other;
    EXPECT_EQ(host.pages.switches(GetParam().hasText, GetParam().key, text, current), GetParam().expected);
}

// "OtherKey" is the basic case that switches. Taking away the text, using the current key "p0" or
// passing the shown string each turns the answer to false, while an absent key still counts as
// different from "p0".
INSTANTIATE_TEST_SUITE_P(Cases, KeptPagesSwitch,
                         testing::Values(SwitchCase{"NoText", false, QStringLiteral("b"), false, false},
                                         SwitchCase{"SameKey", true, QStringLiteral("p0"), false, false},
                                         SwitchCase{"OtherKey", true, QStringLiteral("b"), false, true},
                                         SwitchCase{"OtherKeySameString", true, QStringLiteral("b"), true, false},
                                         SwitchCase{"AbsentAgainstPresent", true, std::nullopt, false, true}),
                         [](const testing::TestParamInfo<SwitchCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvel
