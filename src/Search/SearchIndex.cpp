#include "Search/SearchIndex.h"

#include "Platform/NameOrder.h"
#include "Platform/ParallelFor.h"
#include "Platform/SerialExecutor.h"
#include "Platform/Utf8.h"
#include "Search/Folding.h"
#include "Search/TextMatching_p.h"
#include "Search/TrigramIndex_p.h"
#include "Platform/RelativePaths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <numeric>
#include <span>

namespace Tarvel {

using namespace Search;

namespace {

constexpr int cancellationStride = 64;

// A query's pass runs on the calling thread alone this long; each helper woken for the
// rest is to take about helperShare of it.
constexpr std::chrono::microseconds aloneFor{100};
constexpr std::chrono::microseconds helperShare{150};

QByteArrayView foldedBlock(QByteArrayView folded, std::span<const std::int32_t> starts, qsizetype i)
{
    return folded.sliced(starts[size_t(i)], starts[size_t(i) + 1] - 1 - starts[size_t(i)]);
}

// The starts of a pack's blocks, one more than there are blocks.
std::span<const std::int32_t> blockStarts(const PackedBlocks &blocks)
{
    return {blocks.foldedStarts.constData(), size_t(std::min(blocks.foldedStarts.size(), blocks.blockCount() + 1))};
}

// folded: the blocks' folded pack, or a copy of it; starts: its blocks' starts, one
// more than there are blocks.
std::optional<int> firstMatchingBlock(QByteArrayView folded, std::span<const std::int32_t> starts,
                                      const QList<QByteArray> &words, qsizetype &index)
{
    // No block before the one holding a word's first occurrence can hold that word
    // (the 0 byte after each block keeps a word inside one), so none before the
    // latest of those blocks holds them all.
    const qsizetype firstAt = folded.isEmpty() ? -1 : findBytes(folded, words.first());
    if (firstAt < 0)
        return std::nullopt;
    qsizetype latestAt = firstAt;
    for (qsizetype w = 1; w < words.size(); ++w) {
        const qsizetype at = findBytes(folded, words[w]);
        if (at < 0)
            return std::nullopt;
        latestAt = std::max(latestAt, at);
    }
    const qsizetype blockCount = qsizetype(starts.size()) - 1;
    const qsizetype firstBlock =
        std::upper_bound(starts.begin(), starts.end(), std::int32_t(latestAt)) - starts.begin() - 1;
    if (words.size() == 1 && firstBlock >= 0 && !words.first().contains('\0')) {
        // The block of the word's first occurrence is the first that holds it (the
        // word cannot span the 0 byte after a block).
        index = firstBlock;
        return containingMatchScore(foldedBlock(folded, starts, firstBlock), words);
    }
    const auto blockAt = [&](qsizetype at) {
        return std::upper_bound(starts.begin(), starts.end(), std::int32_t(at)) - starts.begin() - 1;
    };
    if (firstBlock >= 0 && std::none_of(words.begin(), words.end(), [](const QByteArray &w) { return w.contains('\0'); })) {
        // Each word's next occurrence from the current block's start: one that lies in a
        // later block rules out every block before it, until all lie in the same one.
        for (qsizetype current = firstBlock;;) {
            qsizetype later = current;
            for (const QByteArray &word : words) {
                const qsizetype at = findBytes(folded, word, starts[size_t(current)]);
                if (at < 0)
                    return std::nullopt;
                later = blockAt(at);
                if (later > current)
                    break;
            }
            if (later == current) {
                index = current;
                return containingMatchScore(foldedBlock(folded, starts, current), words);
            }
            current = later;
        }
    }
    for (qsizetype i = std::max<qsizetype>(firstBlock, 0); i < blockCount; ++i) {
        const QByteArrayView block = foldedBlock(folded, starts, i);
        if (containsAllWords(block, words)) {
            index = i;
            return containingMatchScore(block, words);
        }
    }
    return std::nullopt;
}

struct Match
{
    int score = 0;
    qsizetype position = 0;
    const SearchIndex::Indexed *page = nullptr;
    qsizetype index = 0; // heading or block index
    bool byFileName = false;
};

// Best first, by page order on a tie. Matches come in page order, each page's in
// index order, so position then index decides as a stable sort would, and only
// the kept ones need sorting.
void rank(QList<Match> &matches, int limit)
{
    const auto better = [](const Match &a, const Match &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.position != b.position ? a.position < b.position : a.index < b.index;
    };
    const qsizetype kept = std::min<qsizetype>(matches.size(), std::max(limit, 0));
    std::partial_sort(matches.begin(), matches.begin() + kept, matches.end(), better);
    matches.resize(kept);
}

} // namespace

QString SearchHit::kindName(Kind kind)
{
    switch (kind) {
    case Kind::page: return QStringLiteral("page");
    case Kind::heading: return QStringLiteral("heading");
    case Kind::text: return QStringLiteral("text");
    }
    return {};
}

QString SearchHit::id() const
{
    return QStringList{kindName(kind), pageID, anchor.value_or(QString()),
                       QString::number(offset.value_or(-1)), leftCharacters(text, 40)}
        .join(u'|');
}

SearchIndex::Indexed SearchIndex::indexed(PageEntry entry, qsizetype packLimit)
{
    Indexed page;
    page.title = Folded::of(entry.title);
    page.fileName = Folded::of(RelativePaths::lastComponent(entry.file));
    for (const PageEntry::Heading &heading : entry.headings)
        page.headings.append(Folded::of(heading.text));
    page.blocks = PackedBlocks::make(entry.blocks, packLimit);
    page.titleKey.emplace(localizedStandardSortKey(entry.title));
    QList<QByteArrayView> texts;
    texts.reserve(page.headings.size() + 3);
    texts.append(page.title.bytes);
    texts.append(page.fileName.bytes);
    for (const Folded &heading : page.headings)
        texts.append(heading.bytes);
    texts.append(page.blocks.folded);
    page.trigrams = TrigramIndex::pageCodes(texts);
    entry.blocks.clear();
    page.entry = std::move(entry);
    return page;
}

void SearchIndex::State::update(const QList<PageEntry> &entries)
{
    QList<Indexed> pages;
    pages.reserve(entries.size());
    for (const PageEntry &entry : entries)
        pages.append(indexed(entry));
    updateIndexed(std::move(pages));
}

namespace {

// The page order: by title as the keys compare, then by id, as a stable sort of the
// entries (kept by id) by title gives it.
bool orderedBefore(const SearchIndex::Indexed *a, const SearchIndex::Indexed *b)
{
    if (const int byTitle = a->titleKey->compare(*b->titleKey); byTitle != 0)
        return byTitle < 0;
    return a->entry.id < b->entry.id;
}

} // namespace

void SearchIndex::State::updateIndexed(QList<Indexed> pages)
{
    if (pages.isEmpty())
        return;
    // The sorted pages take the new ones in as they come, so that a pass that feeds
    // the index batch by batch leaves nothing to sort at its end: a batch costs a
    // search for each page's place and one copy of the order.
    std::vector<const Indexed *> added;
    added.reserve(size_t(pages.size()));
    std::vector<std::size_t> replaced; // places in m_sorted of the pages replaced
    for (Indexed &page : pages) {
        const QString id = page.entry.id;
        // Pages mostly come in id order, which the hint at the end makes one comparison each.
        auto at = m_entries.end();
        if (!m_entries.empty() && std::prev(at)->first < id)
            at = m_entries.emplace_hint(at, id, std::move(page));
        else if (const auto found = m_entries.find(id); found == m_entries.end())
            at = m_entries.emplace(id, std::move(page)).first;
        else {
            // Its place goes with its old title; a run of replacements is sorted afresh.
            if (m_sortedValid && (replaced.size() + 1) * 16 <= m_sorted.size()) {
                const auto place = std::lower_bound(m_sorted.begin(), m_sorted.end(), &found->second, orderedBefore);
                if (place != m_sorted.end() && *place == &found->second)
                    replaced.push_back(std::size_t(place - m_sorted.begin()));
                else
                    m_sortedValid = false; // given twice in this list
            } else {
                m_sortedValid = false;
            }
            found->second = std::move(page);
            at = found;
        }
        added.push_back(&at->second);
    }
    if (m_sortedValid) {
        for (const std::size_t place : replaced)
            m_sorted[place] = nullptr;
        if (!replaced.empty())
            std::erase(m_sorted, nullptr);
        // A page given twice in one list is filed once.
        std::sort(added.begin(), added.end(), orderedBefore);
        added.erase(std::unique(added.begin(), added.end()), added.end());
        m_merged.clear();
        m_merged.reserve(m_sorted.size() + added.size());
        auto from = m_sorted.cbegin();
        for (const Indexed *page : added) {
            const auto place = std::upper_bound(from, m_sorted.cend(), page, orderedBefore);
            m_merged.insert(m_merged.end(), from, place);
            m_merged.push_back(page);
            from = place;
        }
        m_merged.insert(m_merged.end(), from, m_sorted.cend());
        m_sorted.swap(m_merged);
    }
    m_stale = true;
    ++m_version;
}

void SearchIndex::State::remove(const QStringList &ids)
{
    bool removed = false;
    for (const QString &id : ids)
        removed |= m_entries.erase(id) > 0;
    if (removed) {
        m_sortedValid = false;
        m_stale = true;
        ++m_version;
    }
}

void SearchIndex::State::retain(const QSet<QString> &ids)
{
    QStringList gone;
    for (const auto &[id, page] : m_entries) {
        if (!ids.contains(id))
            gone.append(id);
    }
    remove(gone);
}

const QStringList &SearchIndex::State::order() const
{
    refresh();
    return m_order;
}

void SearchIndex::State::rebuildOrder()
{
    m_sortedValid = false;
    m_stale = true;
    refresh();
}

void SearchIndex::State::refresh() const
{
    if (!m_stale)
        return;
    m_stale = false;
    if (!m_sortedValid) {
        m_sorted.clear();
        m_sorted.reserve(m_entries.size());
        for (const auto &[id, page] : m_entries)
            m_sorted.push_back(&page);
        // Each page came with its title's collation key; the keys order as the titles compare.
        std::stable_sort(m_sorted.begin(), m_sorted.end(),
                         [](const Indexed *a, const Indexed *b) { return a->titleKey->compare(*b->titleKey) < 0; });
        m_sortedValid = true;
    }
    const std::vector<const Indexed *> &pages = m_sorted;
    // Queries read each page's texts where the page holds them: nothing is copied.
    m_order.clear();
    m_order.reserve(qsizetype(pages.size()));
    m_foldedTexts.clear();
    m_foldedTexts.reserve(pages.size());
    m_headings.clear();
    std::vector<std::span<const std::uint32_t>> trigrams;
    trigrams.reserve(pages.size());
    for (const Indexed *page : pages) {
        m_order.append(page->entry.id);
        FoldedTexts &texts = m_foldedTexts.emplace_back();
        texts.title = page->title.bytes;
        texts.fileName = page->fileName.bytes;
        texts.blocks = page->blocks.folded;
        texts.blockStarts = blockStarts(page->blocks);
        texts.headingsBegin = qsizetype(m_headings.size());
        for (const Folded &heading : page->headings)
            m_headings.push_back(heading.bytes);
        texts.headingsEnd = qsizetype(m_headings.size());
        trigrams.push_back(page->trigrams);
    }
    m_pages = pages;
    if (!m_trigrams)
        m_trigrams = std::make_shared<TrigramIndex>();
    m_trigrams->assign(std::move(trigrams));
}

std::optional<PageEntry> SearchIndex::State::entry(const QString &id) const
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return std::nullopt;
    PageEntry entry = it->second.entry;
    const PackedBlocks &blocks = it->second.blocks;
    for (qsizetype i = 0; i < blocks.blockCount(); ++i)
        entry.blocks.append({Utf8::decodeRepairing(blocks.textBlock(i)), qint64(blocks.offsets[i])});
    return entry;
}

std::optional<SearchResults> SearchIndex::State::search(const QString &query, int limit,
                                                        const CancelToken &cancel) const
{
    const QList<QString> words = queryWords(query);
    if (words.isEmpty())
        return SearchResults{};
    const QList<QByteArray> bytes = utf8Words(words);
    refresh();
    // Pages without every trigram of the query are passed over.
    const TrigramIndex::Codes trigrams = TrigramIndex::queryCodes(bytes);
    const qsizetype pageCount = qsizetype(m_pages.size());

    // Runs of pages are narrowed and matched, each into lists of its own that are
    // then joined in run order: the same matches in the same order however the runs
    // are shared out.
    struct Found
    {
        QList<Match> pages, headings, text;
    };
    const qsizetype runLength = 128;
    const qsizetype runs = std::max<qsizetype>((pageCount + runLength - 1) / runLength, 1);
    std::vector<Found> found(static_cast<std::size_t>(runs));
    std::atomic_bool cancelled = false;
    const auto matchRun = [&](std::size_t run) {
        Found &out = found[run];
        const qsizetype begin = qsizetype(run) * runLength;
        const qsizetype end = std::min(pageCount, begin + runLength);
        // A list that gets one match mostly gets one from each page after it.
        const auto add = [end](QList<Match> &list, qsizetype position, Match match) {
            if (list.isEmpty())
                list.reserve(end - position);
            list.append(match);
        };
        // Narrowing costs about what matching a page that lacks the words does: once
        // most of a run's first pages pass, the rest of the run is matched outright.
        bool narrow = !trigrams.empty();
        qsizetype passed = 0;
        for (qsizetype position = begin; position < end; ++position) {
            if (position % cancellationStride == 0 && (cancelled.load(std::memory_order_relaxed) || cancel.isCancelled())) {
                cancelled = true;
                return;
            }
            if (narrow) {
                if (!m_trigrams->pageHolds(size_t(position), trigrams))
                    continue;
                if (++passed >= 12 && position - begin < 16)
                    narrow = false;
            }
            const Indexed *page = m_pages[size_t(position)];
            const FoldedTexts &texts = m_foldedTexts[size_t(position)];
            if (auto score = byteMatchScore(texts.title, bytes))
                add(out.pages, position, {*score, position, page, 0, false});
            else if (auto byName = byteMatchScore(texts.fileName, bytes))
                add(out.pages, position, {*byName - 1, position, page, 0, true});
            for (qsizetype h = texts.headingsBegin; h < texts.headingsEnd; ++h) {
                if (auto score = byteMatchScore(m_headings[size_t(h)], bytes))
                    out.headings.append({*score, position, page, h - texts.headingsBegin, false});
            }
            qsizetype block = 0;
            if (auto score = firstMatchingBlock(texts.blocks, texts.blockStarts, bytes, block))
                add(out.text, position, {*score, position, page, block, false});
        }
    };
    // A small query is done on this thread before woken helpers would have started: it
    // works alone for a while, then wakes as many helpers as what is left is worth.
    std::size_t done = 0;
    int helpers = 0;
    if (m_sharing == Sharing::allCores) {
        helpers = std::numeric_limits<int>::max();
    } else {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        Clock::duration elapsed{};
        while (done < std::size_t(runs) && !cancelled) {
            matchRun(done++);
            elapsed = Clock::now() - start;
            if (m_sharing == Sharing::automatic && elapsed >= aloneFor)
                break;
        }
        const std::size_t left = std::size_t(runs) - done;
        if (left > 0 && !cancelled) {
            const auto leftTime = elapsed * double(left) / double(done);
            helpers = int(std::min<double>(leftTime / helperShare, 64.0));
        }
    }
    if (done < std::size_t(runs) && !cancelled)
        parallelFor(std::size_t(runs) - done, [&](std::size_t run) { matchRun(done + run); }, helpers);
    if (cancelled || cancel.isCancelled())
        return std::nullopt;
    QList<Match> pageMatches, headingMatches, textMatches;
    const auto total = [&](QList<Match> Found::*list) {
        qsizetype size = 0;
        for (const Found &run : found)
            size += (run.*list).size();
        return size;
    };
    pageMatches.reserve(total(&Found::pages));
    headingMatches.reserve(total(&Found::headings));
    textMatches.reserve(total(&Found::text));
    for (Found &run : found) {
        pageMatches.append(std::move(run.pages));
        headingMatches.append(std::move(run.headings));
        textMatches.append(std::move(run.text));
    }
    rank(pageMatches, limit);
    rank(headingMatches, limit);
    rank(textMatches, limit);

    // The hits' texts, match ranges and snippets, on every core when there are many.
    SearchResults results;
    results.pages.resize(pageMatches.size());
    results.headings.resize(headingMatches.size());
    results.text.resize(textMatches.size());
    const qsizetype pageHits = pageMatches.size(), headingCount = headingMatches.size();
    const auto makeHit = [&](std::size_t slot) {
        const qsizetype at = qsizetype(slot);
        if (at < pageHits) {
            const Match &match = pageMatches[at];
            const Indexed &page = *match.page;
            SearchHit hit{SearchHit::Kind::page, page.entry.id, page.entry.title, {}, page.entry.location, {}, {}};
            if (!match.byFileName)
                hit.matches = matchRanges(words, QString::fromUtf8(page.title.bytes));
            results.pages[at] = std::move(hit);
        } else if (at < pageHits + headingCount) {
            const Match &match = headingMatches[at - pageHits];
            const Indexed &page = *match.page;
            const PageEntry::Heading &heading = page.entry.headings[match.index];
            results.headings[at - pageHits] = {SearchHit::Kind::heading, page.entry.id, heading.text,
                                                matchRanges(words, QString::fromUtf8(page.headings[match.index].bytes)),
                                                page.entry.title, heading.slug, heading.offset};
        } else {
            const Match &match = textMatches[at - pageHits - headingCount];
            const Indexed &page = *match.page;
            const Snippet snippet =
                makeSnippet(Utf8::decodeRepairing(page.blocks.textBlock(match.index)), words);
            results.text[at - pageHits - headingCount] = {SearchHit::Kind::text, page.entry.id, snippet.text,
                                                           snippet.matches, page.entry.title, {},
                                                           qint64(page.blocks.offsets[match.index])};
        }
    };
    // A page of hits is made faster on this thread than handed out to busy cores.
    const std::size_t hitCount = std::size_t(pageHits + headingCount + textMatches.size());
    if (hitCount <= 256) {
        for (std::size_t slot = 0; slot < hitCount; ++slot)
            makeHit(slot);
    } else {
        parallelFor(hitCount, makeHit);
    }
    return results;
}

std::optional<QHash<QString, FilterMatch>> SearchIndex::State::filter(const QString &query,
                                                                      const CancelToken &cancel) const
{
    const QList<QString> words = queryWords(query);
    QHash<QString, FilterMatch> matches;
    if (words.isEmpty())
        return matches;
    const QList<QByteArray> bytes = utf8Words(words);
    refresh();
    const std::optional<std::vector<std::uint32_t>> candidates = m_trigrams->candidates(bytes);
    const qsizetype candidateCount = candidates ? qsizetype(candidates->size()) : qsizetype(m_pages.size());
    for (qsizetype candidate = 0; candidate < candidateCount; ++candidate) {
        if (candidate % cancellationStride == 0 && cancel.isCancelled())
            return std::nullopt;
        const Indexed &page = *m_pages[size_t(candidates ? qsizetype((*candidates)[size_t(candidate)]) : candidate)];
        const QString &id = page.entry.id;
        if (containsAllWords(page.title.bytes, bytes)) {
            matches.insert(id, FilterMatch::title);
            continue;
        }
        if (std::any_of(page.headings.begin(), page.headings.end(),
                        [&](const Folded &heading) { return containsAllWords(heading.bytes, bytes); })) {
            matches.insert(id, FilterMatch::heading);
            continue;
        }
        qsizetype block = 0;
        if (firstMatchingBlock(page.blocks.folded, blockStarts(page.blocks), bytes, block))
            matches.insert(id, FilterMatch::text);
    }
    return matches;
}

SearchIndex::SearchIndex()
    : m_state(std::make_shared<State>()), m_executor(std::make_unique<SerialExecutor>(QStringLiteral("search-index")))
{
}

SearchIndex::~SearchIndex() = default;

QFuture<qint64> SearchIndex::version() const
{
    return m_executor->run([state = m_state] { return state->version(); });
}

QFuture<qint64> SearchIndex::count() const
{
    return m_executor->run([state = m_state] { return state->count(); });
}

QFuture<void> SearchIndex::update(QList<PageEntry> entries)
{
    return m_executor->run([state = m_state, entries = std::move(entries)] { state->update(entries); });
}

QFuture<void> SearchIndex::updateIndexed(QList<Indexed> pages)
{
    return m_executor->run([state = m_state, pages = std::move(pages)]() mutable { state->updateIndexed(std::move(pages)); });
}

QFuture<void> SearchIndex::remove(QStringList ids)
{
    return m_executor->run([state = m_state, ids = std::move(ids)] { state->remove(ids); });
}

QFuture<void> SearchIndex::retain(QSet<QString> ids)
{
    return m_executor->run([state = m_state, ids = std::move(ids)] { state->retain(ids); });
}

QFuture<void> SearchIndex::rebuildOrder()
{
    return m_executor->run([state = m_state] { state->rebuildOrder(); });
}

QFuture<std::optional<PageEntry>> SearchIndex::entry(QString id) const
{
    return m_executor->run([state = m_state, id = std::move(id)] { return state->entry(id); });
}

QFuture<std::optional<SearchResults>> SearchIndex::search(QString query, int limit, CancelToken cancel) const
{
    return m_executor->run([state = m_state, query = std::move(query), limit, cancel] {
        return state->search(query, limit, cancel);
    });
}

QFuture<std::optional<QHash<QString, FilterMatch>>> SearchIndex::filter(QString query, CancelToken cancel) const
{
    return m_executor->run(
        [state = m_state, query = std::move(query), cancel] { return state->filter(query, cancel); });
}

} // namespace Tarvel
