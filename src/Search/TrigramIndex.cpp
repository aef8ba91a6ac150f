#include "Search/TrigramIndex_p.h"

#include "Platform/ParallelFor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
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
    // two tasks touch the same bucket. First, on every core, each page's distinct
    // buckets are found and grouped by range; shards of consecutive pages keep them
    // in one array each.
    constexpr int rangeBits = 6;
    constexpr std::size_t ranges = std::size_t(1) << rangeBits;
    const int rangeShift = m_bits - rangeBits;
    struct Shard
    {
        std::size_t firstPage = 0, pageCount = 0;
        std::vector<std::uint32_t> buckets;
        std::vector<std::uint32_t> rangeStarts; // per page ranges + 1 entries into buckets
    };
    const std::size_t pageCount = pageTexts.size();
    const std::size_t shardCount = std::min<std::size_t>(pageCount, 256);
    std::vector<Shard> shards(shardCount);
    parallelFor(shardCount, [&](std::size_t s) {
        Shard &shard = shards[s];
        shard.firstPage = pageCount * s / shardCount;
        shard.pageCount = pageCount * (s + 1) / shardCount - shard.firstPage;
        shard.rangeStarts.reserve(shard.pageCount * (ranges + 1));
        qsizetype shardBytes = 0;
        for (std::size_t page = shard.firstPage; page < shard.firstPage + shard.pageCount; ++page)
            for (QByteArrayView text : pageTexts[page])
                shardBytes += text.size();
        shard.buckets.reserve(size_t(shardBytes));
        // An open-addressing set of the page's buckets, sized for its trigrams.
        constexpr std::uint32_t empty = std::numeric_limits<std::uint32_t>::max();
        std::vector<std::uint32_t> seen, distinct;
        std::array<std::uint32_t, ranges + 1> counts;
        for (std::size_t page = shard.firstPage; page < shard.firstPage + shard.pageCount; ++page) {
            qsizetype trigrams = 0;
            for (QByteArrayView text : pageTexts[page])
                trigrams += std::max<qsizetype>(text.size() - 2, 0);
            const std::size_t slots = std::bit_ceil(std::size_t(trigrams) * 2 + 2);
            seen.assign(slots, empty);
            distinct.clear();
            for (QByteArrayView text : pageTexts[page]) {
                for (qsizetype at = 0; at + 3 <= text.size(); ++at) {
                    const std::uint32_t b = bucket(text.data() + at);
                    for (std::size_t slot = (b * 2654435761u) & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
                        if (seen[slot] == b)
                            break;
                        if (seen[slot] == empty) {
                            seen[slot] = b;
                            distinct.push_back(b);
                            break;
                        }
                    }
                }
            }
            counts.fill(0);
            for (std::uint32_t b : distinct)
                ++counts[(b >> rangeShift) + 1];
            const std::uint32_t base = std::uint32_t(shard.buckets.size());
            for (std::size_t r = 0; r < ranges; ++r)
                counts[r + 1] += counts[r];
            for (std::size_t r = 0; r <= ranges; ++r)
                shard.rangeStarts.push_back(base + counts[r]);
            shard.buckets.resize(base + distinct.size());
            for (std::uint32_t b : distinct)
                shard.buckets[base + counts[b >> rangeShift]++] = b;
        }
    });

    // Each range's buckets count their pages, then, once the starts are summed, file
    // them page after page, so every bucket's list ascends.
    auto forEachInRange = [&](std::size_t range, auto &&fn) {
        for (const Shard &shard : shards) {
            for (std::size_t p = 0; p < shard.pageCount; ++p) {
                const std::uint32_t *starts = shard.rangeStarts.data() + p * (ranges + 1);
                for (std::uint32_t i = starts[range]; i < starts[range + 1]; ++i)
                    fn(shard.buckets[i], std::uint32_t(shard.firstPage + p));
            }
        }
    };
    m_starts.assign(buckets + 1, 0);
    parallelFor(ranges, [&](std::size_t range) {
        forEachInRange(range, [&](std::uint32_t b, std::uint32_t) { ++m_starts[b + 1]; });
    });
    for (std::size_t b = 0; b < buckets; ++b)
        m_starts[b + 1] += m_starts[b];

    m_pages.assign(m_starts[buckets], 0);
    std::vector<std::uint32_t> fill(m_starts.begin(), m_starts.end() - 1);
    parallelFor(ranges, [&](std::size_t range) {
        forEachInRange(range, [&](std::uint32_t b, std::uint32_t page) { m_pages[fill[b]++] = page; });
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
        return std::span<const std::uint32_t>(m_pages.data() + m_starts[b], m_starts[b + 1] - m_starts[b]);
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
