#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Tarvel::Search {

// Which pages may hold a folded word: the distinct byte trigrams of each page's folded
// texts, as sorted codes made once per page (on the thread that indexes it), so that
// adding or ordering pages never rebuilds the others'. A page that holds a word holds
// all of the word's trigrams, so the pages found for a query are a superset of the
// pages that match it.
class TrigramIndex
{
public:
    // A trigram's bytes as one number: the first byte highest.
    using Codes = std::vector<std::uint32_t>;

    // The sorted distinct trigrams of one page's texts; none spans two texts.
    static Codes pageCodes(const QList<QByteArrayView> &texts);
    // The sorted distinct trigrams of every word; empty when no word has three bytes.
    static Codes queryCodes(const QList<QByteArray> &words);
    // Whether a page's codes hold every one of query's (both sorted).
    static bool holdsAll(std::span<const std::uint32_t> page, std::span<const std::uint32_t> query);

    // pageTexts[p]: the folded texts of page p (UTF-8), looked at only during the call;
    // each page's codes are made on every core.
    void build(const std::vector<QList<QByteArrayView>> &pageTexts);
    // Pages whose codes were made elsewhere: page p's are pages[p], which must outlive
    // their use here.
    void assign(std::vector<std::span<const std::uint32_t>> pages);

    std::size_t pageCount() const { return m_pages.size(); }
    bool pageHolds(std::size_t page, std::span<const std::uint32_t> query) const
    {
        return holdsAll(m_pages[page], query);
    }

    // Ascending numbers of the pages that hold every trigram of every word; none when no
    // word has three bytes or more to narrow them by.
    std::optional<std::vector<std::uint32_t>> candidates(const QList<QByteArray> &words) const;

private:
    std::vector<Codes> m_owned; // made by build
    std::vector<std::span<const std::uint32_t>> m_pages;
};

} // namespace Tarvel::Search
