/*
 * Checks search over small in-memory indexes, and the text helpers beneath it, against results
 * worked out by hand. Index tests build pages, put them in a State through update() and read them
 * back through search(), which lists page, heading and text hits separately, or through filter(),
 * which maps page ids to a kind of match. Other tests call scoring, byte search, snippet cutting
 * and character counting directly. Match ranges are half-open: the start is included, the end is
 * not.
 */
#include "Search/SearchIndex.h"

#include "Search/TextMatching_p.h"

#include <gtest/gtest.h>

#include <random>

using namespace Tarvel;
using Ranges = QList<CharacterRange>;

namespace {

// An omitted file falls back to the id, so such a page can also be found by its id's file name.
// The location is fixed and comes back as the detail of a page hit.
PageEntry page(QString id, QString title, QString file = {}, QList<ReadableText::Block> blocks = {},
               QList<PageEntry::Heading> headings = {})
{
    PageEntry entry;
    entry.id = id;
    entry.file = file.isEmpty() ? id : file;
    entry.title = std::move(title);
    entry.location = QStringLiteral("Guide");
    entry.headings = std::move(headings);
    entry.blocks = std::move(blocks);
    return entry;
}

SearchResults search(const SearchIndex::State &state, const char *query, int limit = 6)
{
    return state.search(QString::fromUtf8(query), limit, {}).value_or(SearchResults{});
}

std::optional<int> titleScore(const char *title, const char *query)
{
    return Search::byteMatchScore(Folded::of(QString::fromUtf8(title)).bytes,
                                  Search::utf8Words(Search::queryWords(QString::fromUtf8(query))));
}

} // namespace

struct ScoreCase
{
    const char *name;
    const char *field;
    const char *query;
    std::optional<int> score;
    friend void PrintTo(const ScoreCase &c, std::ostream *out) { *out << c.name; }
};

class ByteMatchScore : public testing::TestWithParam<ScoreCase>
{
};

TEST_P(ByteMatchScore, RanksWholeFieldPrefixWordStartAndInside)
{
    EXPECT_EQ(titleScore(GetParam().field, GetParam().query), GetParam().score);
}

// A single word scores 50 as the whole field, 40 as a prefix, 30 at a word start and 20 inside a
// word: ray follows a hyphen in X-ray and gets 30, but a letter in Array and gets 20. After a
// Cyrillic letter a match still counts as a word start, so the match inside Программа gets 30. Two
// words that equal the whole field get 40, not 50.
INSTANTIATE_TEST_SUITE_P(Cases, ByteMatchScore,
                         testing::Values(ScoreCase{"wholeTitle", "INSTALL", "install", 50},
                                         ScoreCase{"twoWordsWholeHeadingIsPrefix", "quick start", "quick start", 40},
                                         ScoreCase{"prefix", "Ray tracing", "ray", 40},
                                         ScoreCase{"wordStart", "X-ray", "ray", 30},
                                         ScoreCase{"inside", "Array", "ray", 20},
                                         ScoreCase{"afterCyrillicLetter", "Программа", "грамм", 30},
                                         ScoreCase{"wordsInAnyOrder", "a b", "b a", 30},
                                         ScoreCase{"missingWord", "a b", "a c", std::nullopt},
                                         ScoreCase{"onlySpaces", "a", " \t ", std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

// The byte search answers as QByteArrayView::indexOf does, at every kind of start.
TEST(FindBytes, AgreesWithIndexOf)
{
    struct Case
    {
        const char *name;
        QByteArray haystack;
        QByteArray needle;
        qsizetype from;
        qsizetype expected;
    };
    // Positions count bytes: the second é of the multiByte row starts at 9, after caf, two bytes
    // of é, a space and caf. An empty needle is found at from itself, and -3 in six bytes starts
    // at 3. The zero-byte row passes lengths because a plain literal would end at the zero.
    const Case cases[] = {
        {"atStart", "archive", "arch", 0, 0},
        {"atEnd", "an archive", "ive", 0, 7},
        {"secondAfterFrom", "abcabc", "abc", 1, 3},
        {"fromAtMatch", "abcabc", "abc", 3, 3},
        {"missing", "abcabc", "abd", 0, -1},
        {"longerThanHaystack", "ab", "abc", 0, -1},
        {"fromPastEnd", "abc", "c", 4, -1},
        {"negativeFromCountsFromEnd", "abcabc", "abc", -3, 3},
        {"emptyNeedle", "abc", "", 2, 2},
        {"emptyNeedleAtEnd", "abc", "", 3, 3},
        {"emptyHaystack", "", "a", 0, -1},
        {"acrossZeroByte", QByteArray("ab\0cd", 5), QByteArray("b\0c", 3), 0, 1},
        {"multiByte", "caf\xC3\xA9 caf\xC3\xA9", "\xC3\xA9", 5, 9},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Search::findBytes(c.haystack, c.needle, c.from), c.expected) << c.name;
        // Holds the table itself to Qt's behaviour, so an expected value can't drift from indexOf.
        EXPECT_EQ(QByteArrayView(c.haystack).indexOf(c.needle, c.from), c.expected) << c.name;
    }
}

// Long texts are searched sixteen starts at a time: every start, needle length and
// place of the needle's rarest bytes still answers as indexOf does.
TEST(FindBytes, AgreesWithIndexOfOverLongTexts)
{
    std::mt19937 random(66);
    // Nine byte values make near misses frequent. The zero byte and the two bytes above 0x7F check
    // that neither string ends nor signed chars change the answer.
    const QByteArray alphabet = QByteArray("fileab") + '\0' + "\xD1\x84";
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1), length(0, 70), needleLength(1, 9);
    for (int round = 0; round < 300; ++round) {
        QByteArray haystack;
        for (int i = length(random); i > 0; --i)
            haystack += alphabet[pick(random)];
        QByteArray needle;
        // Even rounds with a long enough haystack cut the needle out of it, so a match exists; the
        // others draw it at random and may find none. The cut starts at size minus 9 at the
        // latest, so a nine-byte needle fits, and the size check keeps that bound above zero.
        if (haystack.size() > 9 && round % 2 == 0) {
            needle = haystack.mid(std::uniform_int_distribution<int>(0, int(haystack.size()) - 9)(random), needleLength(random));
        } else {
            for (int i = needleLength(random); i > 0; --i)
                needle += alphabet[pick(random)];
        }
        for (qsizetype from = 0; from <= haystack.size() + 1; ++from)
            ASSERT_EQ(Search::findBytes(haystack, needle, from), QByteArrayView(haystack).indexOf(needle, from))
                << haystack.toHex().constData() << " " << needle.toHex().constData() << " from " << from;
    }
}

TEST(FullTextSearch, PageHitsByTitleAndFileName)
{
    SearchIndex::State state;
    state.update({page(QStringLiteral("install.md"), QStringLiteral("INSTALL")),
                  page(QStringLiteral("docs/readme.md"), QStringLiteral("Overview"))});
    const SearchResults install = search(state, "install");
    ASSERT_EQ(install.pages.size(), 1);
    EXPECT_EQ(install.pages[0].matches, (Ranges{{0, 7}}));
    EXPECT_EQ(install.pages[0].detail, QStringLiteral("Guide"));
    EXPECT_EQ(install.pages[0].offset, std::nullopt);

    // The file name matches, but the hit shows the title, so there is no range to highlight. The
    // filter ignores file names and leaves the page out.
    const SearchResults readme = search(state, "readme");
    ASSERT_EQ(readme.pages.size(), 1);
    EXPECT_EQ(readme.pages[0].text, QStringLiteral("Overview"));
    EXPECT_TRUE(readme.pages[0].matches.isEmpty());
    EXPECT_TRUE(state.filter(QStringLiteral("readme"), {})->isEmpty());
}

TEST(FullTextSearch, EqualScoresFollowTitleOrderAndLimitCuts)
{
    SearchIndex::State state;
    QList<PageEntry> pages;
    for (int i = 10; i >= 1; --i)
        pages.append(page(QStringLiteral("p%1.md").arg(i), QStringLiteral("Page %1 notes").arg(i)));
    state.update(pages);
    // Numbers in titles compare by value, whatever the order of insertion. Plain text order would
    // give 1, 10, 2, 3, 4, 5 and put p5, not p6, in sixth place.
    const SearchResults results = search(state, "notes");
    ASSERT_EQ(results.pages.size(), 6);
    EXPECT_EQ(results.pages[0].pageID, QStringLiteral("p1.md"));
    EXPECT_EQ(results.pages[5].pageID, QStringLiteral("p6.md"));
    EXPECT_TRUE(search(state, "notes", 0).isEmpty());
}

TEST(FullTextSearch, HeadingAndTextHits)
{
    SearchIndex::State state;
    const QList<PageEntry::Heading> headings{{QStringLiteral("Setup guide"), 2, QStringLiteral("setup-guide"), 10},
                                             {QStringLiteral("More setup"), 2, QStringLiteral("more-setup"), 30},
                                             {QStringLiteral("Setup again"), 3, QStringLiteral("setup-again"), 50}};
    state.update({page(QStringLiteral("a.md"), QStringLiteral("Alpha"), {},
                       {{QStringLiteral("nothing"), 0}, {QStringLiteral("second setup block"), 40},
                        {QStringLiteral("fifth setup block"), 90}},
                       headings)});
    const SearchResults results = search(state, "setup");
    ASSERT_EQ(results.headings.size(), 3);
    EXPECT_EQ(results.headings[0].anchor, QStringLiteral("setup-guide"));
    EXPECT_EQ(results.headings[1].anchor, QStringLiteral("setup-again")); // 40 before 30
    EXPECT_EQ(results.headings[2].anchor, QStringLiteral("more-setup"));
    // A page gives at most one text hit, for its first matching block, so the block at 90 is
    // absent. The match starts after the seven characters of "second ", hence 7 to 12.
    ASSERT_EQ(results.text.size(), 1);
    EXPECT_EQ(results.text[0].offset, 40);
    EXPECT_EQ(results.text[0].text, QStringLiteral("second setup block"));
    EXPECT_EQ(results.text[0].matches, (Ranges{{7, 12}}));
    EXPECT_EQ(results.text[0].id(), QStringLiteral("text|a.md||40|second setup block"));
}

// A text hit needs every query word in the same block; matches from separate blocks don't add up.
TEST(FullTextSearch, WordsInDifferentBlocksGiveNoTextMatch)
{
    SearchIndex::State state;
    state.update({page(QStringLiteral("a.md"), QStringLiteral("A"), {},
                       {{QStringLiteral("alpha"), 0}, {QStringLiteral("beta"), 9}})});
    EXPECT_TRUE(search(state, "alpha beta").text.isEmpty());
}

TEST(FullTextSearch, CancelledSearchGivesNothing)
{
    SearchIndex::State state;
    state.update({page(QStringLiteral("a.md"), QStringLiteral("A"))});
    CancelToken cancel;
    cancel.cancel();
    // Cancelling gives no value, which a caller can tell from a finished search without hits.
    EXPECT_EQ(state.search(QStringLiteral("a"), 6, cancel), std::nullopt);
    EXPECT_EQ(state.filter(QStringLiteral("a"), cancel), std::nullopt);
}

TEST(SidebarFilter, TitleBeforeHeadingBeforeText)
{
    SearchIndex::State state;
    state.update({page(QStringLiteral("t.md"), QStringLiteral("Deploy"), {}, {{QStringLiteral("deploy"), 0}}),
                  page(QStringLiteral("h.md"), QStringLiteral("H"), {}, {},
                       {{QStringLiteral("How to deploy"), 2, QStringLiteral("how-to-deploy"), 0}}),
                  page(QStringLiteral("x.md"), QStringLiteral("X"), {}, {{QStringLiteral("we deploy daily"), 0}}),
                  page(QStringLiteral("n.md"), QStringLiteral("N"))});
    const auto matches = state.filter(QStringLiteral("deploy"), {});
    ASSERT_TRUE(matches);
    EXPECT_EQ(matches->size(), 3);
    // This page matches in both title and text, and the title wins.
    EXPECT_EQ(matches->value(QStringLiteral("t.md")), FilterMatch::title);
    EXPECT_EQ(matches->value(QStringLiteral("h.md")), FilterMatch::heading);
    EXPECT_EQ(matches->value(QStringLiteral("x.md")), FilterMatch::text);
    // A blank query is a finished filter without pages, so the result still holds a value.
    EXPECT_TRUE(state.filter(QStringLiteral("  "), {})->isEmpty());
}

TEST(Snippet, WindowAroundTheFirstMatch)
{
    const QList<QString> words{QStringLiteral("needle")};
    const QString shortText = QStringLiteral("0123456789needle and more text to forty c");
    const Search::Snippet whole = Search::makeSnippet(shortText, words);
    EXPECT_EQ(whole.text, shortText);
    EXPECT_EQ(whole.matches, (Ranges{{10, 16}}));

    QString longText = QString(100, u'a') + QStringLiteral("needle") + QString(394, u'b');
    const Search::Snippet cut = Search::makeSnippet(longText, words);
    // The window is 90 characters and starts 30 before the match at 100, so at 70. The leading
    // ellipsis then moves the match from 30 to 31.
    EXPECT_EQ(cut.text, QChar(0x2026) + longText.mid(70, 90) + QChar(0x2026));
    EXPECT_EQ(cut.matches, (Ranges{{31, 37}}));

    // Without a match the first 90 characters are kept, and no ellipsis marks the cut.
    const Search::Snippet missing = Search::makeSnippet(QString(120, u'x'), words);
    EXPECT_EQ(missing.text, QString(90, u'x'));
    EXPECT_TRUE(missing.matches.isEmpty());
}

namespace {

// Character counts by the Unicode grapheme rules, for ASCII (where a CR before an LF
// joins it) as for any other text.
TEST(CharacterCount, FollowsGraphemeClusters)
{
    struct Row
    {
        const char16_t *text;
        // position is an index in UTF-16 units; before counts the graphemes up to it, total those
        // of the whole text.
        qsizetype position, before, total;
    };
    // In the fourth row CR, CR, LF, LF make three characters, CR, CRLF and LF, and two of them end
    // by index 3. The emoji is two UTF-16 units but one character.
    const Row rows[]{{u"plain words", 5, 5, 11},   {u"a\r\nb", 3, 2, 3},        {u"a\r\nb", 4, 3, 3},
                     {u"\r\r\n\n", 3, 2, 3},       {u"tab\there\x01", 8, 8, 9}, {u"e\u0301te", 2, 1, 3},
                     {u"\U0001F642 ok", 2, 1, 4}, {u"", 0, 0, 0}};
    for (const Row &row : rows) {
        const QString text = QString::fromUtf16(row.text);
        EXPECT_EQ(Search::characterCount(text, row.position), row.before) << text.toStdString();
        EXPECT_EQ(Search::characterCount(text), row.total) << text.toStdString();
    }
    // Two characters are three UTF-16 units here, because CRLF must not be split.
    EXPECT_EQ(Search::leftCharacters(u"a\r\nbc"_qs, 2), u"a\r\n"_qs);
}

} // namespace
