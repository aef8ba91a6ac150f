#include "Search/TrigramIndex_p.h"

#include "Platform/ParallelFor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>

namespace Tarvel::Search {

std::uint32_t TrigramIndex::bucket(const char *three) const
{
    const std::uint32_t code = std::uint32_t(std::uint8_t(three[0])) << 16 | std::uint32_t(std::uint8_t(three[1])) << 8
                               | std::uint32_t(std::uint8_t(three[2]));
    return std::uint32_t(code * 2654435761u) >> (32 - m_bits);
}

void TrigramIndex::build(const std::vector<QList<QByteArrayView>> &pageTexts)
{
    // About one bucket per two bytes of text, between 2^10 and 2^20 of them.
    qsizetype totalBytes = 0;
    for (const QList<QByteArrayView> &texts : pageTexts)
        for (QByteArrayView text : texts)
            totalBytes += text.size();
    m_bits = std::clamp(int(std::bit_width(std::uint64_t(totalBytes / 2))), 10, 20);
    const std::size_t buckets = std::size_t(1) << m_bits;

    // Buckets are filed in ranges of consecutive buckets, one task per range, so no
    // two tasks touch the same bucket and each works in a window of the tables small
    // enough for its core's cache. First, on every core, each page's distinct buckets
    // are found; shards of consecutive pages keep them grouped by range, in page
    // order within a range, so that a range task reads one run per shard. A shard's
    // entry is a bucket within its range, with the page within the shard above it.
    constexpr int rangeBits = 6;
    constexpr std::size_t ranges = std::size_t(1) << rangeBits;
    const int localBits = m_bits - rangeBits;
    const std::uint32_t localMask = (std::uint32_t(1) << localBits) - 1;
    struct Shard
    {
        std::size_t firstPage = 0;
        std::unique_ptr<std::uint32_t[]> entries; // by range, then page
        std::array<std::uint32_t, ranges + 1> rangeStarts{};
    };
    const std::size_t pageCount = pageTexts.size();
    const std::size_t pagesPerShardLimit = std::size_t(1) << (32 - localBits);
    const std::size_t shardCount =
        std::min(pageCount, std::max<std::size_t>(256, (pageCount + pagesPerShardLimit - 1) / pagesPerShardLimit));
    std::vector<Shard> shards(shardCount);
    parallelFor(shardCount, [&](std::size_t s) {
        Shard &shard = shards[s];
        shard.firstPage = pageCount * s / shardCount;
        const std::size_t endPage = pageCount * (s + 1) / shardCount;
        // The buckets seen on the current page, as bits, cleared again after each page,
        // and the shard's buckets, page after page: kept by the thread for its next
        // shard rather than zeroed or faulted in anew (the list only up to 256 KB).
        thread_local std::vector<std::uint64_t> seen;
        thread_local std::vector<std::uint32_t> found, pageEnds;
        if (seen.size() != buckets / 64)
            seen.assign(buckets / 64, 0);
        found.clear();
        pageEnds.clear();
        for (std::size_t page = shard.firstPage; page < endPage; ++page) {
            const std::size_t pageStart = found.size();
            for (QByteArrayView text : pageTexts[page]) {
                for (qsizetype at = 0; at + 3 <= text.size(); ++at) {
                    const std::uint32_t b = bucket(text.data() + at);
                    const std::uint64_t bit = std::uint64_t(1) << (b & 63);
                    if (!(seen[b >> 6] & bit)) {
                        seen[b >> 6] |= bit;
                        found.push_back(b);
                    }
                }
            }
            for (std::size_t i = pageStart; i < found.size(); ++i)
                seen[found[i] >> 6] = 0;
            pageEnds.push_back(std::uint32_t(found.size()));
        }
        // A stable counting sort by range keeps each range's entries in page order.
        std::array<std::uint32_t, ranges + 1> counts{};
        for (std::uint32_t b : found)
            ++counts[(b >> localBits) + 1];
        for (std::size_t r = 0; r < ranges; ++r)
            counts[r + 1] += counts[r];
        shard.rangeStarts = counts;
        shard.entries = std::make_unique_for_overwrite<std::uint32_t[]>(found.size());
        std::size_t i = 0;
        for (std::size_t local = 0; local < pageEnds.size(); ++local) {
            for (; i < pageEnds[local]; ++i)
                shard.entries[counts[found[i] >> localBits]++] = (found[i] & localMask) | std::uint32_t(local) << localBits;
        }
        if (found.capacity() > (std::size_t(1) << 16))
            std::vector<std::uint32_t>().swap(found);
    });

    // Each range's buckets count their pages and get their starts in the range; once
    // the ranges' totals are summed, each range files its pages shard after shard, so
    // every bucket's list ascends.
    const std::size_t bucketsPerRange = buckets / ranges;
    m_starts = std::make_unique_for_overwrite<std::uint32_t[]>(buckets + 1);
    m_starts[0] = 0;
    std::vector<std::uint32_t> rangeTotals(ranges + 1, 0);
    parallelFor(ranges, [&](std::size_t range) {
        std::uint32_t *counts = m_starts.get() + range * bucketsPerRange + 1;
        std::fill(counts, counts + bucketsPerRange, 0u);
        for (const Shard &shard : shards)
            for (std::uint32_t i = shard.rangeStarts[range]; i < shard.rangeStarts[range + 1]; ++i)
                ++counts[shard.entries[i] & localMask];
        std::uint32_t total = 0;
        for (std::size_t b = 0; b < bucketsPerRange; ++b)
            total += counts[b];
        rangeTotals[range + 1] = total;
    });
    for (std::size_t r = 0; r < ranges; ++r)
        rangeTotals[r + 1] += rangeTotals[r];
    m_pages = std::make_unique_for_overwrite<std::uint32_t[]>(rangeTotals[ranges]);
    parallelFor(ranges, [&](std::size_t range) {
        // counts[b] holds bucket b's count until it becomes the start of bucket b + 1.
        const std::size_t first = range * bucketsPerRange;
        std::uint32_t start = rangeTotals[range];
        std::vector<std::uint32_t> fill(bucketsPerRange);
        for (std::size_t b = 0; b < bucketsPerRange; ++b) {
            fill[b] = start;
            start += m_starts[first + b + 1];
        }
        for (const Shard &shard : shards) {
            for (std::uint32_t i = shard.rangeStarts[range]; i < shard.rangeStarts[range + 1]; ++i) {
                const std::uint32_t entry = shard.entries[i];
                m_pages[fill[entry & localMask]++] = std::uint32_t(shard.firstPage + (entry >> localBits));
            }
        }
        // fill[b] is now the end of bucket b, the start of bucket b + 1.
        std::copy(fill.begin(), fill.end(), m_starts.get() + first + 1);
    });
}

std::optional<std::vector<std::uint32_t>> TrigramIndex::candidates(const QList<QByteArray> &words) const
{
    if (m_bits == 0)
        return std::nullopt;
    std::vector<std::uint32_t> buckets;
    for (const QByteArray &word : words)
        for (qsizetype at = 0; at + 3 <= word.size(); ++at)
            buckets.push_back(bucket(word.constData() + at));
    if (buckets.empty())
        return std::nullopt;
    std::sort(buckets.begin(), buckets.end());
    buckets.erase(std::unique(buckets.begin(), buckets.end()), buckets.end());
    auto pagesOf = [this](std::uint32_t b) {
        return std::span<const std::uint32_t>(m_pages.get() + m_starts[b], m_starts[b + 1] - m_starts[b]);
    };
    std::sort(buckets.begin(), buckets.end(),
              [&](std::uint32_t a, std::uint32_t b) { return pagesOf(a).size() < pagesOf(b).size(); });

    const std::span<const std::uint32_t> fewest = pagesOf(buckets.front());
    std::vector<std::uint32_t> found(fewest.begin(), fewest.end());
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 1; i < buckets.size() && !found.empty(); ++i) {
        const std::span<const std::uint32_t> pages = pagesOf(buckets[i]);
        kept.clear();
        std::set_intersection(found.begin(), found.end(), pages.begin(), pages.end(), std::back_inserter(kept));
        std::swap(found, kept);
    }
    return found;
}

} // namespace Tarvel::Search
