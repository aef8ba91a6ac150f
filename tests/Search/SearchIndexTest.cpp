/*
 * Checks the index from its parts up to whole searches. Pages built in memory go into
 * SearchIndex::State through update, remove and retain, and its count, version, order and entries
 * are compared with values worked out independently in the test. The trigram index and the packed
 * text buffers are tested on their own, below the level of State. The last tests go the other way,
 * from Markdown bytes to a PageEntry, and compare the quick read with the full parse. Random data
 * comes from generators with fixed seeds, so a failure can be repeated.
 */
#include "Search/SearchIndex.h"

#include "CorpusPages.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/MarkdownSource.h"
#include "MarkdownCore/ScannedBlocks.h"
#include "Platform/NameOrder.h"
#include "Search/TrigramIndex_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace Tarvel;

namespace {

// Builds an entry without any Markdown. The id also serves as the file and the location is
// constant, so entries made here differ only in id, title, headings and blocks.
PageEntry page(QString id, QString title, QList<ReadableText::Block> blocks = {}, QList<PageEntry::Heading> headings = {})
{
    PageEntry entry;
    entry.id = id;
    entry.file = id;
    entry.title = std::move(title);
    entry.location = QStringLiteral("Docs");
    entry.headings = std::move(headings);
    entry.blocks = std::move(blocks);
    return entry;
}

} // namespace

TEST(SearchIndex, NewIndexIsEmpty)
{
    SearchIndex index;
    EXPECT_EQ(index.count().result(), 0);
    EXPECT_EQ(index.version().result(), 0);
    EXPECT_EQ(index.entry(QStringLiteral("a.md")).result(), std::nullopt);
}

// The version goes up once for each call that changes the pages held, however many pages the call
// touches, and stays put for a call that changes nothing.
TEST(SearchIndex, VersionCountsOnlyRealChanges)
{
    SearchIndex::State state;
    state.update({});
    EXPECT_EQ(state.version(), 0);
    // The same id twice in one batch is one page: the later entry wins, and the batch still counts
    // as one change.
    state.update({page(QStringLiteral("a.md"), QStringLiteral("A")), page(QStringLiteral("a.md"), QStringLiteral("A2"))});
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(state.version(), 1);
    EXPECT_EQ(state.entry(QStringLiteral("a.md"))->title, QStringLiteral("A2"));
    state.remove({QStringLiteral("nothing.md")});
    EXPECT_EQ(state.version(), 1);
    state.update({page(QStringLiteral("b.md"), QStringLiteral("B"))});
    // Both pages held are on the list, so nothing is dropped and the version stays at the 2 that
    // adding b.md gave it.
    state.retain({QStringLiteral("a.md"), QStringLiteral("b.md")});
    EXPECT_EQ(state.version(), 2);
    // One known id among the unknown ones is enough to make this a change.
    state.remove({QStringLiteral("b.md"), QStringLiteral("nothing.md")});
    EXPECT_EQ(state.version(), 3);
    // Retaining no ids drops whatever is left, here a.md.
    state.retain({});
    EXPECT_EQ(state.count(), 0);
    EXPECT_EQ(state.version(), 4);
}

TEST(SearchIndex, OrderIsTheFileBrowsersTitleOrder)
{
    SearchIndex::State state;
    // Digits compare as numbers and case is ignored, giving 1, 2, 10; a plain string compare would
    // put "Page 10" before "page 2". The ids run against the titles, so sorting by id could not
    // pass.
    state.update({page(QStringLiteral("x.md"), QStringLiteral("Page 10")), page(QStringLiteral("y.md"), QStringLiteral("page 2")),
                  page(QStringLiteral("z.md"), QStringLiteral("Page 1"))});
    EXPECT_EQ(state.order(), (QStringList{QStringLiteral("z.md"), QStringLiteral("y.md"), QStringLiteral("x.md")}));
}

// The order made from collation keys is the pairwise compare's, ties kept in id order.
TEST(SearchIndex, OrderFollowsTheTitleCompareOverTrickyTitles)
{
    // The titles differ by case, accent, script, punctuation, spacing or a leading zero, and one
    // is empty: the places where a key made from one title could disagree with comparing two.
    const QStringList titles{u"Page 10"_qs, u"page 2"_qs, u"Page 1"_qs,   u"\u00C4pfel"_qs, u"apfel"_qs, u"Zebra"_qs,
                             u"zebra"_qs,   u""_qs,       u"10"_qs,       u"9"_qs,          u"\u0451\u043B\u043A\u0430"_qs,
                             u"\u0415\u043B\u043A\u0430"_qs, u"a-b"_qs, u"a b"_qs, u"ab"_qs, u"page 02"_qs, u"Page"_qs};
    QList<PageEntry> entries;
    QStringList ids;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // The ids count down from p17.md to p01.md while the titles are fed in list order, so
        // titles that tie must come out in the reverse of their feeding order. Padding to two
        // digits makes string order equal number order.
        ids.append(QStringLiteral("p%1.md").arg(titles.size() - i, 2, 10, QChar(u'0')));
        entries.append(page(ids.last(), titles[i]));
    }
    SearchIndex::State state;
    state.update(entries);
    QStringList expected = ids;
    // Sorting by id first and then stably by title is what leaves ties in id order.
    expected.sort();
    // Ids and titles share their positions, so the index of an id finds its title.
    const auto titleOf = [&](const QString &id) { return titles[ids.indexOf(id)]; };
    std::stable_sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
        return localizedStandardCompare(titleOf(a), titleOf(b)) < 0;
    });
    EXPECT_EQ(state.order(), expected);
}

// The ids of the pages in the title compare's order, ties in id order.
QStringList titleOrder(const std::map<QString, PageEntry> &pages)
{
    // The map hands out its keys in ascending order, so the list is in id order before the stable
    // sort by title, and ties stay that way.
    QStringList order;
    for (const auto &[id, entry] : pages)
        order.append(id);
    std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        return localizedStandardCompare(pages.at(a).title, pages.at(b).title) < 0;
    });
    return order;
}

// Many pages with few distinct titles, fed in shuffled batches that feed some pages
// again with other titles: the order is the title compare's with ties in id order,
// and every page is the one fed last.
TEST(SearchIndex, ShuffledBatchesGiveTheTitleOrderWithTiesInIdOrder)
{
    const QStringList titles{u"Page 10"_qs, u"page 2"_qs, u"\u00C4pfel"_qs, u"apfel"_qs, u"Zebra"_qs, u""_qs, u"9"_qs};
    std::mt19937 random(17);
    QList<PageEntry> fed;
    // The numbers are not padded, so id order is text order: p10.md comes before p2.md. With 2,000
    // pages and seven titles, large groups of ties are certain.
    for (int number = 0; number < 2'000; ++number)
        fed.append(page(QStringLiteral("p%1.md").arg(number), titles[qsizetype(random() % titles.size())]));
    std::shuffle(fed.begin(), fed.end(), random);
    // The changed copies are appended after the shuffle, so they come later than the pages they
    // change. The list grows as it is drawn from, so a page may be changed more than once.
    for (int again = 0; again < 300; ++again) {
        PageEntry changed = fed[qsizetype(random() % fed.size())];
        changed.title = titles[qsizetype(random() % titles.size())];
        changed.location = QStringLiteral("again %1").arg(again);
        fed.append(changed);
    }
    SearchIndex::State state;
    // The 2,300 entries make five batches of 450 and one of 50. The fifth starts at 1,800 and
    // mixes first feeds with changed copies, so a page can occur twice within it.
    for (qsizetype start = 0; start < fed.size(); start += 450)
        state.update(fed.mid(start, 450));

    std::map<QString, PageEntry> last;
    // Assigning in feeding order leaves the last entry of each id, the rule State is held to.
    for (const PageEntry &entry : fed)
        last.insert_or_assign(entry.id, entry);
    EXPECT_EQ(state.order(), titleOrder(last));
    for (const auto &[id, entry] : last)
        EXPECT_EQ(state.entry(id), entry) << id.toStdString();
}

// The order kept between batches that add a few pages and feed a few again with
// other titles (one of them twice in a batch), read after every batch: it is the
// title compare's with ties in id order each time.
TEST(SearchIndex, OrderKeptAcrossSmallBatchesIsTheTitleOrder)
{
    const QStringList titles{u"Page 10"_qs, u"page 2"_qs, u"\u00C4pfel"_qs, u"apfel"_qs, u"Zebra"_qs, u""_qs, u"9"_qs};
    std::mt19937 random(23);
    std::map<QString, PageEntry> last;
    SearchIndex::State state;
    int number = 0;
    // The first batch lays down p0 to p399 and each later one adds four, ending at 636 pages. The
    // number runs on across batches, so a new page never reuses an id.
    for (int batch = 0; batch < 60; ++batch) {
        QList<PageEntry> fed;
        for (int added = batch == 0 ? 400 : 4; added > 0; --added, ++number)
            fed.append(page(QStringLiteral("p%1.md").arg(number), titles[qsizetype(random() % titles.size())]));
        // Only the first 400 pages are fed again. They are in the map from batch 0 on, so at()
        // finds them.
        for (int again = 0; batch > 0 && again < 3; ++again) {
            PageEntry changed = last.at(QStringLiteral("p%1.md").arg(random() % 400));
            changed.title = titles[qsizetype(random() % titles.size())];
            fed.append(changed);
            // Every seventh batch holds a second copy of the page with another drawn title. The
            // shuffle below decides which copy comes last and therefore counts.
            if (batch % 7 == 0) {
                changed.title = titles[qsizetype(random() % titles.size())];
                fed.append(changed);
            }
        }
        // The shuffle has to come before both the update and the map's loop, since the two must
        // see the same last copy.
        std::shuffle(fed.begin(), fed.end(), random);
        state.update(fed);
        for (const PageEntry &entry : fed)
            last.insert_or_assign(entry.id, entry);
        ASSERT_EQ(state.order(), titleOrder(last)) << "after batch " << batch;
    }
}

TEST(SearchIndex, EntryComesBackWithBlocksAndClampedOffsets)
{
    SearchIndex::State state;
    const PageEntry original = page(QStringLiteral("a.md"), QStringLiteral("A"),
                                    {{QStringLiteral("first"), 5}, {QStringLiteral("zweite Zeile"), 5'000'000'000}});
    state.update({original});
    PageEntry expected = original;
    // An offset beyond the signed 32-bit range comes back as the largest value of that range
    // instead of wrapping round. The small offset and both texts return unchanged.
    expected.blocks[1].offset = 2'147'483'647;
    EXPECT_EQ(state.entry(QStringLiteral("a.md")), expected);
}

// Enough pages for the index's shards and bucket ranges to split them, each with a
// few texts; every word's candidates must ascend once each and hold every page whose
// texts hold the word, and few others.
TEST(TrigramIndex, CandidatesAscendAndHoldEveryPageWithTheWord)
{
    std::mt19937 random(7);
    const std::vector<QByteArray> words{"alpha", "beta", "gamma", "delta", "kappa", "lambda", "omega", "sigma",
                                        "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB", "zeta", "theta", "iota"};
    // Both bounds of this distribution are inclusive, hence the minus one.
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::vector<std::vector<QByteArray>> pages(1'500);
    for (auto &texts : pages)
        for (int t = 0; t < 3; ++t) {
            QByteArray text;
            // A text gets zero to three words. The twelve possible draws spread evenly over the
            // four remainders, so about a quarter of the texts are empty.
            for (int w = int(pick(random) % 4); w > 0; --w)
                text += words[pick(random)] + ' ';
            texts.push_back(text);
        }
    std::vector<QList<QByteArrayView>> views;
    // The views borrow the bytes held in pages, which must stay alive and unchanged while they are
    // used. A page's position in this list is the number that candidates reports.
    for (const auto &texts : pages) {
        QList<QByteArrayView> &own = views.emplace_back();
        for (const QByteArray &text : texts)
            own.append(text);
    }
    Search::TrigramIndex index;
    index.build(views);
    for (const QByteArray &word : words) {
        const std::optional<std::vector<std::uint32_t>> found = index.candidates({word});
        ASSERT_TRUE(found);
        // Searching for a neighbour that is greater or equal catches both a wrong order and a page
        // listed twice.
        EXPECT_TRUE(std::adjacent_find(found->begin(), found->end(), std::greater_equal<>()) == found->end()) << word.constData();
        std::vector<std::uint32_t> holding;
        for (std::uint32_t p = 0; p < pages.size(); ++p)
            if (std::any_of(pages[p].begin(), pages[p].end(), [&](const QByteArray &text) { return text.contains(word); }))
                holding.push_back(p);
        // std::includes needs two ascending ranges: the check above covers the found pages, and
        // the loop over page numbers covers the expected ones.
        EXPECT_TRUE(std::includes(found->begin(), found->end(), holding.begin(), holding.end())) << word.constData();
        // Candidates may include pages without the word, but fewer than 150 of the 1,500.
        EXPECT_LT(found->size(), holding.size() + pages.size() / 10) << word.constData();
    }
    // A word that no page holds gives a list that is present but empty; an optional without a
    // value would not compare equal.
    EXPECT_EQ(index.candidates({"zzz"}), std::vector<std::uint32_t>{});
}

TEST(PackedBlocks, LayoutOfBuffers)
{
    // The original text is joined without separators, while each folded block ends in a zero byte.
    // "Ab" and "É" take two UTF-8 bytes each, so the text starts are 0, 2 and 4; folded, they take
    // 3 and 2 bytes, giving 0, 3 and 5. The last start is the end of the buffer.
    const PackedBlocks packed = PackedBlocks::make({{QStringLiteral("Ab"), 0}, {QStringLiteral("É"), 9}});
    EXPECT_EQ(packed.text, QByteArray("Ab\xC3\x89"));
    // The length is passed because a zero byte would otherwise end the literal early.
    EXPECT_EQ(packed.folded, QByteArray("ab\0e\0", 5));
    EXPECT_EQ(packed.textStarts, (QList<std::int32_t>{0, 2, 4}));
    EXPECT_EQ(packed.foldedStarts, (QList<std::int32_t>{0, 3, 5}));
    // The block is returned without its closing zero byte.
    EXPECT_EQ(packed.foldedBlock(1), QByteArrayView("e"));

    // With no blocks there is still one start, the end of an empty buffer.
    const PackedBlocks empty = PackedBlocks::make({});
    EXPECT_EQ(empty.textStarts, QList<std::int32_t>{0});
    EXPECT_TRUE(empty.offsets.isEmpty());
}

TEST(PackedBlocks, PageTooLargeForStartsIsIndexedWithoutBlocks)
{
    // Ten bytes of text exceed the limit of 8, so the page keeps no blocks at all rather than a
    // cut one. Its folded title is still indexed.
    const PackedBlocks packed = PackedBlocks::make({{QStringLiteral("0123456789"), 0}}, 8);
    EXPECT_EQ(packed.blockCount(), 0);
    SearchIndex::Indexed indexed = SearchIndex::indexed(page(QStringLiteral("big.md"), QStringLiteral("Big"),
                                                             {{QStringLiteral("0123456789"), 0}}), 8);
    EXPECT_EQ(indexed.title.bytes, "big");
}

TEST(PageEntry, KeepsHeadingsFromLevelTwoWithBlockOffsets)
{
    const QByteArray bytes("# Top\n\n## One\n\ntext\n\n### Two\n");
    const PageEntry entry = PageEntry::fromBytes(QStringLiteral("p.md"), QStringLiteral("p.md"), QStringLiteral("P"),
                                                 QString(), bytes);
    ASSERT_EQ(entry.headings.size(), 2);
    EXPECT_EQ(entry.headings[0].text, QStringLiteral("One"));
    EXPECT_EQ(entry.headings[0].slug, QStringLiteral("one"));
    EXPECT_EQ(entry.headings[0].offset, 7);
    EXPECT_EQ(entry.headings[1].level, 3);
    EXPECT_EQ(entry.headings[1].offset, 21);
}

// Pages read without a parse give the entries of the parse: readable text, headings
// with their slugs and offsets.
TEST(PageEntry, ScannedPagesGiveTheEntriesOfTheirParse)
{
    QList<QByteArray> pages{
        "# Top\n\n## Same\n\nText *with* `code` and a [link](a.md).\n\n## Same\n\n### Ёлка и файл\n",
        "# tar12\n\n> Archive   files.\n> More: <https://example.org/tar12>.\n\n- Create an archive:\n\n"
        "`tar12 --create {{path/to/file}}`\n",
        "## Code\n```sh\nrm -rf /\n```\n- item with **bold**\n  and more\nlazy\n- two\n\n## Code #\n",
        "> Quoted [ref] and ![image](pic.png)\nlazy\n\nWords \\* escaped\r\nNext\r\n",
    };
    for (const CorpusPage &page : corpusPages({.systemPages = true}))
        pages.append(page.bytes);
    int scanned = 0;
    for (const QByteArray &bytes : std::as_const(pages)) {
        // A page for which the scanner gives no result is skipped, so the comparison covers only
        // pages it does read.
        if (!ScannedBlocks::read(MarkdownSource(bytes)))
            continue;
        ++scanned;
        const QString id = QStringLiteral("p.md");
        // Id, title and location are the same on both sides, so a difference can only come from
        // how the bytes were read.
        EXPECT_EQ(PageEntry::fromBytes(id, id, QStringLiteral("P"), QStringLiteral("L"), bytes),
                  PageEntry::fromDocument(id, id, QStringLiteral("P"), QStringLiteral("L"), MarkdownDocument(bytes, false)))
            << bytes.toStdString();
    }
    // Without this floor the test would also pass if the scanner turned down every page.
    EXPECT_GE(scanned, 4); // the pages written above at least
}

TEST(PageEntry, InvalidUtf8PageDoesNotStopIndexing)
{
    // The page has an invalid byte and a zero byte, so its length of 7 is given explicitly. It
    // still becomes an entry and counts as a page beside the good one.
    const PageEntry broken = PageEntry::fromBytes(QStringLiteral("bad.md"), QStringLiteral("bad.md"),
                                                  QStringLiteral("Bad"), QString(), QByteArray("# H\xFF\n\0x", 7));
    SearchIndex::State state;
    state.update({broken, page(QStringLiteral("good.md"), QStringLiteral("Good"), {{QStringLiteral("words"), 0}})});
    EXPECT_EQ(state.count(), 2);
    EXPECT_EQ(state.search(QStringLiteral("words"), 6, {})->text.size(), 1);
}
