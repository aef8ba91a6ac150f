#include "Search/TrigramIndex_p.h"

#include "Platform/ParallelFor.h"

#include <algorithm>
#include <array>
#include <bit>

namespace Tarvel::Search {

namespace {

constexpr std::uint32_t noCode = 0xFFFFFFFFu; // above every trigram's code

std::uint32_t codeAt(const char *three)
{
    return std::uint32_t(std::uint8_t(three[0])) << 16 | std::uint32_t(std::uint8_t(three[1])) << 8
           | std::uint32_t(std::uint8_t(three[2]));
}

// Sorts codes below 2^24 by their bytes, lowest first: three passes of a counting sort.
void sortCodes(std::vector<std::uint32_t> &codes, std::vector<std::uint32_t> &scratch)
{
    if (codes.size() < 64) {
        std::sort(codes.begin(), codes.end());
        return;
    }
    scratch.resize(codes.size());
    for (int shift = 0; shift < 24; shift += 8) {
        std::array<std::uint32_t, 257> starts{};
        for (std::uint32_t code : codes)
            ++starts[((code >> shift) & 0xFF) + 1];
        for (std::size_t b = 0; b < 256; ++b)
            starts[b + 1] += starts[b];
        for (std::uint32_t code : codes)
            scratch[starts[(code >> shift) & 0xFF]++] = code;
        codes.swap(scratch);
    }
}

} // namespace

TrigramIndex::Codes TrigramIndex::pageCodes(const QList<QByteArrayView> &texts)
{
    // Distinct codes are found with an open-addressed table of the thread's, twice as
    // large as the page has trigrams, so that it stays in the core's cache; it is
    // emptied again after each page by rewriting the part used.
    thread_local std::vector<std::uint32_t> table, found, scratch;
    qsizetype positions = 0;
    for (QByteArrayView text : texts)
        positions += std::max<qsizetype>(text.size() - 2, 0);
    if (positions == 0)
        return {};
    const int bits = std::max(6, int(std::bit_width(std::uint64_t(positions))) + 1);
    const std::size_t size = std::size_t(1) << bits;
    if (table.size() < size)
        table.resize(size, noCode);
    const std::uint32_t mask = std::uint32_t(size - 1);
    found.clear();
    for (QByteArrayView text : texts) {
        const char *data = text.data();
        for (qsizetype at = 0; at + 3 <= text.size(); ++at) {
            const std::uint32_t code = codeAt(data + at);
            for (std::uint32_t slot = (code * 2654435761u) >> (32 - bits);; slot = (slot + 1) & mask) {
                if (table[slot] == code)
                    break;
                if (table[slot] == noCode) {
                    table[slot] = code;
                    found.push_back(code);
                    break;
                }
            }
        }
    }
    std::fill(table.begin(), table.begin() + std::ptrdiff_t(size), noCode);
    sortCodes(found, scratch);
    Codes codes(found.begin(), found.end());
    if (found.capacity() > (std::size_t(1) << 20)) {
        // A huge page's lists are not kept for the thread's next one.
        Codes().swap(found);
        Codes().swap(scratch);
        Codes().swap(table);
    }
    return codes;
}

TrigramIndex::Codes TrigramIndex::queryCodes(const QList<QByteArray> &words)
{
    Codes codes;
    for (const QByteArray &word : words)
        for (qsizetype at = 0; at + 3 <= word.size(); ++at)
            codes.push_back(codeAt(word.constData() + at));
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

bool TrigramIndex::holdsAll(std::span<const std::uint32_t> page, std::span<const std::uint32_t> query)
{
    // Both ascend, so each look-up starts where the previous one ended.
    auto from = page.begin();
    for (std::uint32_t code : query) {
        from = std::lower_bound(from, page.end(), code);
        if (from == page.end() || *from != code)
            return false;
        ++from;
    }
    return true;
}

void TrigramIndex::build(const std::vector<QList<QByteArrayView>> &pageTexts)
{
    m_owned.assign(pageTexts.size(), {});
    parallelFor(pageTexts.size(), [&](std::size_t page) { m_owned[page] = pageCodes(pageTexts[page]); });
    assign({m_owned.begin(), m_owned.end()});
}

void TrigramIndex::assign(std::vector<std::span<const std::uint32_t>> pages)
{
    m_pages = std::move(pages);
}

std::optional<std::vector<std::uint32_t>> TrigramIndex::candidates(const QList<QByteArray> &words) const
{
    const Codes query = queryCodes(words);
    if (query.empty())
        return std::nullopt;
    std::vector<std::uint32_t> found;
    for (std::size_t page = 0; page < m_pages.size(); ++page)
        if (holdsAll(m_pages[page], query))
            found.push_back(std::uint32_t(page));
    return found;
}

} // namespace Tarvel::Search
