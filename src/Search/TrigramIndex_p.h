#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Tarvel::Search {

// Which pages may hold a folded word: the byte trigrams of every page's folded texts,
// hashed into buckets, each with the ascending numbers of the pages that hold one of
// its trigrams. A page that holds a word holds all of the word's trigrams, so the
// pages found for a query are a superset of the pages that match it.
class TrigramIndex
{
public:
    // pageTexts[p]: the folded texts of page p (UTF-8), looked at only during the call.
    void build(const std::vector<QList<QByteArrayView>> &pageTexts);

    // Ascending numbers of the pages that hold every trigram of every word; none when no
    // word has three bytes or more to narrow them by.
    std::optional<std::vector<std::uint32_t>> candidates(const QList<QByteArray> &words) const;

private:
    std::uint32_t bucket(const char *three) const;

    int m_bits = 0;
    // Left unfilled on allocation: the build's tasks write every element, each its own
    // range, so that no single thread zeroes or first touches tens of megabytes.
    std::unique_ptr<std::uint32_t[]> m_starts; // per bucket, one more at the end
    std::unique_ptr<std::uint32_t[]> m_pages;
};

} // namespace Tarvel::Search
