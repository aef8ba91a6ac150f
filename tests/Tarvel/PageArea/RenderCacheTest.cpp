/*
 * Checks that the render cache stays within its capacity by dropping the least recently used page.
 * Snapshots carry only bytes, enough to tell which render a lookup returned.
 */
#include "Tarvel/PageArea/RenderCache.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

std::shared_ptr<const PageSnapshot> snapshotOf(const QByteArray &bytes)
{
    auto snapshot = std::make_shared<PageSnapshot>();
    snapshot->bytes = bytes;
    return snapshot;
}

RenderKey pageKey(int n)
{
    return {QStringLiteral("page-%1.md").arg(n), 1, 1000};
}

TEST(RenderCacheTest, TenPagesEvictTheFirst)
{
    RenderCache cache;
    for (int n = 0; n < 10; ++n)
        cache.insert(pageKey(n), snapshotOf(QByteArray::number(n)));

    // Ten inserts must lose exactly page 0, so this test holds only while the capacity is nine;
    // changing it means changing the loops too.
    EXPECT_EQ(cache.size(), RenderCache::capacity);
    EXPECT_EQ(cache.find(pageKey(0)), nullptr);
    for (int n = 1; n < 10; ++n) {
        const auto found = cache.find(pageKey(n));
        ASSERT_NE(found, nullptr) << n;
        EXPECT_EQ(found->bytes, QByteArray::number(n));
    }
}

TEST(RenderCacheTest, LookupKeepsAPageAndKeysTellRevisionAndStyleApart)
{
    RenderCache cache;
    for (int n = 0; n < RenderCache::capacity; ++n)
        cache.insert(pageKey(n), snapshotOf(QByteArray::number(n)));
    ASSERT_NE(cache.find(pageKey(0)), nullptr); // now the most recent
    cache.insert(pageKey(100), snapshotOf("new"));

    EXPECT_NE(cache.find(pageKey(0)), nullptr);
    // Page 0 was inserted first, but the lookup made it the most recent, so page 1 became the
    // oldest and gave way to page 100.
    EXPECT_EQ(cache.find(pageKey(1)), nullptr);

    RenderKey otherRevision = pageKey(0);
    otherRevision.revision = 2;
    RenderKey otherStyle = pageKey(0);
    otherStyle.style = 1250;
    EXPECT_EQ(cache.find(otherRevision), nullptr);
    EXPECT_EQ(cache.find(otherStyle), nullptr);

    // A key rendered again holds only its newest render.
    cache.insert(pageKey(0), snapshotOf("again"));
    EXPECT_EQ(cache.find(pageKey(0))->bytes, "again");
    EXPECT_EQ(cache.size(), RenderCache::capacity);
}

} // namespace
} // namespace Tarvel
