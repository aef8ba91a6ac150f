/*
 * Compares the index with a plain scan that folds and scores every page for each query. The
 * fixture generates pages from a fixed seed, loads them once, then rewrites some and removes
 * others, and all query rows run against that one state. Both sides are reduced to lists of keys,
 * so the comparison covers order as well as content. The scan itself relies on Search::fold and
 * Search::byteMatchScore, so it checks which pages are found and how they rank, not the rules of
 * folding or scoring.
 */
#include "Search/SearchIndex.h"
#include "Search/TextMatching_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace Tarvel;

namespace {

// Words of several scripts, cases, widths and accents, so that folding matters.
const QStringList vocabulary{
    QStringLiteral("Configuration"), QStringLiteral("config"),  QStringLiteral("CAFÉ"),       QStringLiteral("café"),
    QStringLiteral("naïve"),         QStringLiteral("Straße"),  QStringLiteral("STRASSE"),    QStringLiteral("Привет"),
    QStringLiteral("мир"),           QStringLiteral("Ёлка"),    QStringLiteral("елка"),       QStringLiteral("ＡＢＣ"),
    QStringLiteral("日本語"),        QStringLiteral("résumé"),  QStringLiteral("Ærø"),        QStringLiteral("über"),
    QStringLiteral("open"),          QStringLiteral("file"),    QStringLiteral("opening"),    QStringLiteral("profile"),
    QStringLiteral("🙂"),            QStringLiteral("a"),       QStringLiteral("the"),        QStringLiteral("Theme"),
    QStringLiteral("e\u0301t\u00e9"), QStringLiteral("ǅungla"), QStringLiteral("x-ray"),      QStringLiteral("ПРОФИЛЬ")};

// All draws come from the caller's generator, so adding or moving one changes the rest of this
// page and every later page.
PageEntry generatedPage(int number, std::mt19937 &random)
{
    std::uniform_int_distribution<int> word(0, int(vocabulary.size()) - 1);
    auto words = [&](int count) {
        QStringList picked;
        for (int i = 0; i < count; ++i)
            picked.append(vocabulary[word(random)]);
        return picked.join(u' ');
    };
    std::uniform_int_distribution<int> few(0, 3), some(1, 6), many(3, 12);
    PageEntry entry;
    entry.id = QStringLiteral("folder-%1/page-%2.md").arg(number % 7).arg(number);
    // Every fifth page gets a file name from the vocabulary instead of its id, so words can match
    // file names too.
    entry.file = number % 5 == 0 ? QStringLiteral("folder/%1 %2.md").arg(vocabulary[word(random)]).arg(number) : entry.id;
    entry.title = words(1 + few(random) % 2);
    entry.location = QStringLiteral("Docs");
    // Headings take offsets 40 apart and the blocks continue from there, so keys built from an
    // offset are unique within a page. Two headings get 0 and 40, and the first block then gets
    // 80.
    qint64 offset = 0;
    for (int h = few(random); h > 0; --h) {
        const QString text = words(some(random));
        entry.headings.append({text, 2, QStringLiteral("h-%1").arg(offset), offset});
        offset += 40;
    }
    for (int b = some(random); b > 0; --b) {
        entry.blocks.append({words(many(random)), offset});
        offset += 100;
    }
    return entry;
}

// What a scan of every page in order finds, ranked as the index ranks: score first,
// then page order. Keys: page id; page id, anchor and offset; page id and offset.
struct Expected
{
    QStringList pages, headings, text;
};

// position is the page's place in state.order(), so all hits of one page share it.
struct Scored
{
    int score;
    qsizetype position;
    QString key;
};

QStringList ranked(QList<Scored> matches)
{
    // The sort must be stable: two headings of a page can tie on both score and position, and then
    // have to stay in document order.
    std::stable_sort(matches.begin(), matches.end(), [](const Scored &a, const Scored &b) {
        return a.score != b.score ? a.score > b.score : a.position < b.position;
    });
    QStringList keys;
    for (const Scored &match : matches)
        keys.append(match.key);
    return keys;
}

Expected scanEveryPage(const SearchIndex::State &state, const QString &query)
{
    const QList<QByteArray> words = Search::utf8Words(Search::queryWords(query));
    QList<Scored> pages, headings, text;
    if (words.isEmpty())
        return {};
    for (qsizetype position = 0; position < state.order().size(); ++position) {
        const PageEntry entry = *state.entry(state.order()[position]);
        // Without a slash lastIndexOf gives -1, and adding 1 keeps the whole name.
        const QString fileName = entry.file.mid(entry.file.lastIndexOf(u'/') + 1);
        // The file name counts only if the title doesn't match, so a page appears once. It gets
        // one point less than a title matched the same way: a file name prefix gets 39, below a
        // title prefix at 40 but above a title word start at 30.
        if (auto score = Search::byteMatchScore(Search::fold(entry.title).toUtf8(), words))
            pages.append({*score, position, entry.id});
        else if (auto byName = Search::byteMatchScore(Search::fold(fileName).toUtf8(), words))
            pages.append({*byName - 1, position, entry.id});
        for (const PageEntry::Heading &heading : entry.headings) {
            if (auto score = Search::byteMatchScore(Search::fold(heading.text).toUtf8(), words))
                headings.append({*score, position, entry.id + u'|' + heading.slug + u'|' + QString::number(heading.offset)});
        }
        for (const ReadableText::Block &block : entry.blocks) {
            if (auto score = Search::byteMatchScore(Search::fold(block.text).toUtf8(), words)) {
                text.append({*score, position, entry.id + u'|' + QString::number(block.offset)});
                // The first matching block stands for the page, even if a later one would score
                // higher.
                break;
            }
        }
    }
    return {ranked(pages), ranked(headings), ranked(text)};
}

// Keys must have the same form as in scanEveryPage. A missing offset becomes -1, which no
// generated page uses, so it shows up as a difference.
Expected keysOf(const SearchResults &results)
{
    Expected keys;
    for (const SearchHit &hit : results.pages)
        keys.pages.append(hit.pageID);
    for (const SearchHit &hit : results.headings)
        keys.headings.append(hit.pageID + u'|' + hit.anchor.value_or(QString()) + u'|' + QString::number(hit.offset.value_or(-1)));
    for (const SearchHit &hit : results.text)
        keys.text.append(hit.pageID + u'|' + QString::number(hit.offset.value_or(-1)));
    return keys;
}

// The pages whose title, a heading or a text block holds every word, sorted.
QStringList filteredByScan(const SearchIndex::State &state, const QString &query)
{
    const QList<QByteArray> words = Search::utf8Words(Search::queryWords(query));
    QStringList pages;
    if (words.isEmpty())
        return pages;
    // File names are left out here, unlike in scanEveryPage, because the filter doesn't look at
    // them.
    auto holds = [&](const QString &text) { return Search::byteMatchScore(Search::fold(text).toUtf8(), words).has_value(); };
    for (const QString &id : state.order()) {
        const PageEntry entry = *state.entry(id);
        if (holds(entry.title)
            || std::any_of(entry.headings.begin(), entry.headings.end(), [&](const auto &h) { return holds(h.text); })
            || std::any_of(entry.blocks.begin(), entry.blocks.end(), [&](const auto &b) { return holds(b.text); }))
            pages.append(id);
    }
    // The filter returns a hash, which has no order, so both sides are sorted before they are
    // compared.
    pages.sort();
    return pages;
}

// One key a line, so that a failure reads as text.
std::string lines(const QStringList &keys)
{
    return keys.join(u'\n').toStdString();
}

struct QueryCase
{
    const char *name;
    const char *query;
    // False marks rows that must find nothing. The scan's result is held to this, so a row meant
    // to find something can't pass by comparing empty lists.
    bool findsSome = true;
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of its
// raw bytes.
void PrintTo(const QueryCase &c, std::ostream *out)
{
    *out << c.name;
}

// The tests share one state, built once for the suite, so a test that changes it must put it back.
class IndexedSearch : public testing::TestWithParam<QueryCase>
{
protected:
    static void SetUpTestSuite()
    {
        // More pages than one run of a query's parallel pass takes.
        constexpr int pageCount = 1300;
        std::mt19937 random(281);
        QList<PageEntry> entries;
        for (int number = 0; number < pageCount; ++number)
            entries.append(generatedPage(number, random));
        state = new SearchIndex::State;
        state->update(entries.mid(0, 150));
        state->update(entries.mid(150)); // two batches, one order
        // Pages changed and dropped after a first query still answer as a scan does.
        ASSERT_FALSE(state->search(QStringLiteral("config"), 10, {})->isEmpty());
        for (int number = 0; number < pageCount; number += 9) {
            // The copy keeps id, title and headings, and only the blocks change; entries still
            // holds the old text. The two loops overlap: page 36 is rewritten here and removed
            // below.
            PageEntry changed = entries[number];
            changed.blocks = {{QStringLiteral("Rewritten with Привет and naïve"), 7}};
            state->update({changed});
        }
        QStringList gone;
        for (int number = 3; number < pageCount; number += 11)
            gone.append(entries[number].id);
        state->remove(gone);
    }
    static void TearDownTestSuite()
    {
        delete state;
        state = nullptr;
    }
    static SearchIndex::State *state;
};

SearchIndex::State *IndexedSearch::state = nullptr;

TEST_P(IndexedSearch, FindsWhatAScanOfEveryPageFinds)
{
    const QString query = QString::fromUtf8(GetParam().query);
    const Expected expected = scanEveryPage(*state, query);
    // 1300 pages with at most three headings each can't reach this limit, so nothing is cut.
    const std::optional<SearchResults> results = state->search(query, 1'000'000, {});
    ASSERT_TRUE(results);
    const Expected found = keysOf(*results);
    EXPECT_EQ(lines(found.pages), lines(expected.pages));
    EXPECT_EQ(lines(found.headings), lines(expected.headings));
    EXPECT_EQ(lines(found.text), lines(expected.text));
    EXPECT_EQ(expected.pages.isEmpty() && expected.headings.isEmpty() && expected.text.isEmpty(), !GetParam().findsSome)
        << "the generated pages no longer give this row its point";

    // A limit keeps the best of the same ranking.
    const std::optional<SearchResults> limited = state->search(query, 5, {});
    ASSERT_TRUE(limited);
    EXPECT_EQ(lines(keysOf(*limited).pages), lines(expected.pages.mid(0, 5)));
    EXPECT_EQ(lines(keysOf(*limited).text), lines(expected.text.mid(0, 5)));

    const std::optional<QHash<QString, FilterMatch>> filtered = state->filter(query, {});
    ASSERT_TRUE(filtered);
    QStringList filteredPages = filtered->keys();
    filteredPages.sort();
    EXPECT_EQ(lines(filteredPages), lines(filteredByScan(*state, query)));
}

// The pass over the pages gives the same hits in the same order on the calling thread
// alone as shared out to every core.
TEST_P(IndexedSearch, CallingThreadAndAllCoresAgree)
{
    const QString query = QString::fromUtf8(GetParam().query);
    // The small limit cuts the hits and the large one keeps them all, so the two ways must agree
    // in both cases.
    for (const int limit : {5, 1'000'000}) {
        state->setSharing(SearchIndex::State::Sharing::calling);
        const std::optional<SearchResults> alone = state->search(query, limit, {});
        state->setSharing(SearchIndex::State::Sharing::allCores);
        const std::optional<SearchResults> shared = state->search(query, limit, {});
        // Set back before the assertion, because a failing ASSERT leaves the function and later
        // tests use the same state.
        state->setSharing(SearchIndex::State::Sharing::automatic);
        ASSERT_TRUE(alone && shared);
        EXPECT_EQ(*shared, *alone) << "limit " << limit;
    }
}

// Several rows spell one word in two ways that must fold alike, such as strasse and STRAßE, or
// елка and ёлка. The page-12 row can match only file names, as no vocabulary word contains it, and
// rewritten occurs only in the text that the fixture puts in after its first query.
INSTANTIATE_TEST_SUITE_P(
    Queries, IndexedSearch,
    testing::Values(QueryCase{"prefix", "conf"}, QueryCase{"wholeWord", "Configuration"},
                    QueryCase{"wordInsideWords", "file"}, QueryCase{"twoWords", "open file"},
                    QueryCase{"threeWordsAnyOrder", "theme the open"}, QueryCase{"upperCase", "CONFIG"},
                    QueryCase{"accentDropped", "cafe"}, QueryCase{"accentKept", "Café"},
                    QueryCase{"diaeresis", "naive"}, QueryCase{"combiningAccent", "ete"},
                    QueryCase{"sharpS", "strasse"}, QueryCase{"sharpSWritten", "STRAßE"},
                    QueryCase{"russian", "привет"}, QueryCase{"russianUpperTwoWords", "ПРИВЕТ МИР"},
                    QueryCase{"russianYo", "елка"}, QueryCase{"russianYoWritten", "ёлка"},
                    QueryCase{"russianMixedCase", "пРоФиЛь"}, QueryCase{"fullWidth", "abc"},
                    QueryCase{"fullWidthWritten", "ＡＢＣ"}, QueryCase{"japanese", "日本"},
                    QueryCase{"titlecaseDigraph", "ǄUNGLA"}, QueryCase{"emoji", "🙂"},
                    QueryCase{"oneLetter", "a"}, QueryCase{"twoBytes", "ми"}, QueryCase{"shortAndLong", "a config"},
                    QueryCase{"fileName", "page-12"}, QueryCase{"hyphen", "x-ray"},
                    QueryCase{"rewrittenText", "rewritten"}, QueryCase{"missing", "zzzz", false},
                    QueryCase{"missingSecondWord", "config zzzz", false}, QueryCase{"spacesOnly", "   ", false}));

} // namespace
