#include "Search/TrigramIndex_p.h"

#include <algorithm>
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

    // Two passes over the texts: the first counts each bucket's pages, the second
    // files each page under its buckets, page after page, so every bucket's list
    // ascends. A page is filed once per bucket however many of its trigrams fall there.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> lastPage(buckets, none);
    auto forEachDistinctBucket = [&](auto &&fn) {
        for (std::size_t page = 0; page < pageTexts.size(); ++page) {
            for (QByteArrayView text : pageTexts[page]) {
                for (qsizetype at = 0; at + 3 <= text.size(); ++at) {
                    const std::uint32_t b = bucket(text.data() + at);
                    if (lastPage[b] == std::uint32_t(page))
                        continue;
                    lastPage[b] = std::uint32_t(page);
                    fn(b, std::uint32_t(page));
                }
            }
        }
    };

    m_starts.assign(buckets + 1, 0);
    forEachDistinctBucket([&](std::uint32_t b, std::uint32_t) { ++m_starts[b + 1]; });
    for (std::size_t b = 0; b < buckets; ++b)
        m_starts[b + 1] += m_starts[b];

    m_pages.assign(m_starts[buckets], 0);
    std::vector<std::uint32_t> fill(m_starts.begin(), m_starts.end() - 1);
    std::fill(lastPage.begin(), lastPage.end(), none);
    forEachDistinctBucket([&](std::uint32_t b, std::uint32_t page) { m_pages[fill[b]++] = page; });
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
