/*
 * Checks the search that feeds the link editor: how a query ranks pages, headings and files, when
 * it counts as a web address instead, and which recent pages an empty one brings back. Small
 * builders make the targets, and results are reduced to strings that show order and omissions at
 * once. Ranking puts a match at the start of a title before one at the start of a later word, and
 * that before one inside a word; each kind of target then has its own rule for ties. Later tests
 * cover the prepared index, word splitting and the English and Russian texts, the last of which
 * depend on an installed translator.
 */
#include "Preview/Links/LinkSearch.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace Tarvel {
namespace {

// Reads the literal as UTF-8, so the Cyrillic and accented rows need a build that keeps narrow
// literals in that encoding.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// "Über" written with a combining diaeresis, and "Ü" precomposed.
const QString decomposedUber = QStringLiteral("U\u0308ber");

// Makes a page whose identifier and destination are the same path: Setup in Admin becomes
// "Admin/Setup.md". Without a location there is no leading slash, just "Setup.md".
LinkTargets::Page page(const QString &location, const QString &title)
{
    const QString id = (location.isEmpty() ? QString() : location + u'/') + title + QStringLiteral(".md");
    return {id, title, location, id};
}

// Breadcrumbs rather than titles, so that pages with the same title can be told apart: "Admin ›
// Setup" and "Users › Setup".
QStringList breadcrumbs(const QList<LinkTargets::Page> &pages)
{
    QStringList shown;
    for (const LinkTargets::Page &found : pages)
        shown.append(found.breadcrumb());
    return shown;
}

struct PageOrderRow
{
    const char *name;
    // Listed out of the expected order, so a search that merely kept the input order would fail.
    QList<LinkTargets::Page> pages;
    QString query;
    QStringList expected; // breadcrumbs, best first
};

class LinkSearchPageOrder : public testing::TestWithParam<PageOrderRow>
{
};

// The whole list is compared, so a page that should not match fails the test just as a misplaced
// one does. An ordinary query must also leave the recent pages and the web address empty.
TEST_P(LinkSearchPageOrder, RanksPagesByStartThenWordThenContainsThenLengthThenBreadcrumb)
{
    LinkTargets targets;
    targets.pages = GetParam().pages;
    const LinkSearch::Results results = LinkSearch::search(GetParam().query, targets);
    EXPECT_EQ(breadcrumbs(results.pages), GetParam().expected);
    EXPECT_TRUE(results.recent.isEmpty());
    EXPECT_FALSE(results.web);
}

// The location of a page at the top level, whose breadcrumb is its title alone.
const QString none;

// For "set", Setup and Setup guide start with the query and the shorter leads; Asset sets has a
// later word starting with it; Reset merely contains it; Unrelated drops out. Pages with equal
// titles are ordered by breadcrumb, which puts "Admin › Setup" before "Setup". The query is
// trimmed and its case ignored, in Cyrillic as well. A page located in Setup but titled Overview
// is not found, because locations are not searched.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkSearchPageOrder,
    testing::Values(
        PageOrderRow{"StartWordContained",
                     {page(none, u"Reset"_qs), page(none, u"Asset sets"_qs), page(none, u"Setup guide"_qs),
                      page(none, u"Unrelated"_qs), page(none, u"Setup"_qs)},
                     u"set"_qs,
                     {u"Setup"_qs, u"Setup guide"_qs, u"Asset sets"_qs, u"Reset"_qs}},
        PageOrderRow{"QueryTrimmedAndCaseFolded",
                     {page(none, u"Introduction"_qs), page(none, u"An intro"_qs), page(none, u"Outro"_qs)},
                     u"  INTRO \n"_qs,
                     {u"Introduction"_qs, u"An intro"_qs}},
        PageOrderRow{"SameTitleByBreadcrumb",
                     {page(u"Users"_qs, u"Setup"_qs), page(none, u"Setup"_qs), page(u"Admin"_qs, u"Setup"_qs)},
                     u"setup"_qs,
                     {u"Admin › Setup"_qs, u"Setup"_qs, u"Users › Setup"_qs}},
        // With a separator in the query no word can start with it: both are merely
        // contained, so the shorter title leads.
        PageOrderRow{"SeparatorInQueryNeverRanksAsWord",
                     {page(none, u"x getting stuck"_qs), page(none, u"xgetting st"_qs),
                      page(none, u"Getting started"_qs)},
                     u"getting st"_qs,
                     {u"Getting started"_qs, u"xgetting st"_qs, u"x getting stuck"_qs}},
        PageOrderRow{"HashIsPlainText",
                     {page(none, u"Intro"_qs), page(none, u"Notes #intro"_qs), page(none, u"#intro notes"_qs)},
                     u"#intro"_qs,
                     {u"#intro notes"_qs, u"Notes #intro"_qs}},
        PageOrderRow{"OnlyTitlesAreSearched",
                     {page(u"Setup"_qs, u"Overview"_qs), page(none, u""_qs)},
                     u"setup"_qs,
                     {}},
        PageOrderRow{"Cyrillic",
                     {page(none, text("Переустановка")), page(none, text("Быстрая установка")),
                      page(none, text("Установка"))},
                     text("УСТ"),
                     {text("Установка"), text("Быстрая установка"), text("Переустановка")}},
        // Canonically equivalent spellings match; a base letter alone does not match
        // a character that carries a combining mark.
        PageOrderRow{"CharactersNotCodeUnits",
                     {page(none, decomposedUber), page(none, u"Ubuntu"_qs), page(none, text("Das Über"))},
                     text("über"),
                     {decomposedUber, text("Das Über")}},
        PageOrderRow{"BaseLetterDoesNotMatchMarkedCharacter",
                     {page(none, QStringLiteral("Q\u0307uick")), page(none, u"Quick"_qs)},
                     u"q"_qs,
                     {u"Quick"_qs}},
        PageOrderRow{"MarkedCharacterMatchesItself",
                     {page(none, QStringLiteral("Q\u0307uick")), page(none, u"Quick"_qs)},
                     QStringLiteral("q\u0307"),
                     {QStringLiteral("Q\u0307uick")}}),
    [](const testing::TestParamInfo<PageOrderRow> &info) { return std::string(info.param.name); });

// Like the page rows, but the order among equal ranks differs: headings go by page title and
// ordinal, and their length plays no part.
struct HeadingRow
{
    const char *name;
    QList<LinkTargets::Heading> headings;
    QString query;
    QStringList expected; // pageTitle/text/ordinal
};

// The anchor is the text in lower case with hyphens for spaces, so "Page notes" gives
// "page-notes". Repeated headings are not numbered here: two with the same text on one page share
// an anchor, and the caller sets ordinal and count.
LinkTargets::Heading heading(const QString &pageTitle, const QString &headingText, int ordinal = 1, int count = 1)
{
    const QString slug = headingText.toLower().replace(u' ', u'-');
    return {pageTitle + QStringLiteral(".md"), pageTitle, headingText, slug, pageTitle + QStringLiteral(".md#") + slug,
            ordinal, count};
}

class LinkSearchHeadingOrder : public testing::TestWithParam<HeadingRow>
{
};

TEST_P(LinkSearchHeadingOrder, RanksHeadingsThenOrdersByPageTitleThenOrdinal)
{
    LinkTargets targets;
    targets.headings = GetParam().headings;
    QStringList shown;
    // The first arg call fills the page title and the text in one pass; the second puts the
    // ordinal in the marker that is left, giving for example "Guide/Notes/2".
    for (const LinkTargets::Heading &found : LinkSearch::search(GetParam().query, targets).headings)
        shown.append(QStringLiteral("%1/%2/%3").arg(found.pageTitle, found.text).arg(found.ordinal));
    EXPECT_EQ(shown, GetParam().expected);
}

// Page titles compare by character code, so "Zeta" comes before "alpha". In the second row all
// four headings start with "note" on the same page: the three with ordinal 1 keep their order in
// the list, though Note is the shortest, and the one with ordinal 2 goes last. In the third,
// Install leads despite its page title being last, because rank is compared before the page.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkSearchHeadingOrder,
    testing::Values(
        HeadingRow{"UpperCaseBeforeLowerCase",
                   {heading(u"alpha"_qs, u"Usage"_qs), heading(u"Zeta"_qs, u"Usage"_qs)},
                   u"usage"_qs,
                   {u"Zeta/Usage/1"_qs, u"alpha/Usage/1"_qs}},
        HeadingRow{"OrdinalThenDocumentOrderNotLength",
                   {heading(u"Guide"_qs, u"Notes on everything"_qs), heading(u"Guide"_qs, u"Notes"_qs, 2, 2),
                    heading(u"Guide"_qs, u"Notes"_qs, 1, 2), heading(u"Guide"_qs, u"Note"_qs)},
                   u"note"_qs,
                   {u"Guide/Notes on everything/1"_qs, u"Guide/Notes/1"_qs, u"Guide/Note/1"_qs,
                    u"Guide/Notes/2"_qs}},
        HeadingRow{"RankBeforePage",
                   {heading(u"Alpha"_qs, u"Quick install"_qs), heading(u"Beta"_qs, u"Reinstall"_qs),
                    heading(u"Zeta"_qs, u"Install"_qs)},
                   u"install"_qs,
                   {u"Zeta/Install/1"_qs, u"Alpha/Quick install/1"_qs, u"Beta/Reinstall/1"_qs}}),
    [](const testing::TestParamInfo<HeadingRow> &info) { return std::string(info.param.name); });

// Both logo.png files tie on name and length, so the path decides and a comes before b. The longer
// logotype.pdf still starts with the query and follows them, ahead of company-logo.svg, where a
// later word matches. The file shot.png is left out although its folder is called logos: the name
// is searched, not the path.
TEST(LinkSearchTest, FilesRankByNameThenLengthThenPath)
{
    LinkTargets targets;
    targets.files = {
        {u"assets/b/logo.png"_qs, u"logo.png"_qs, u"../assets/b/logo.png"_qs},
        {u"assets/a/logo.png"_qs, u"logo.png"_qs, u"../assets/a/logo.png"_qs},
        {u"assets/company-logo.svg"_qs, u"company-logo.svg"_qs, u"../assets/company-logo.svg"_qs},
        {u"assets/logos/shot.png"_qs, u"shot.png"_qs, u"../assets/logos/shot.png"_qs},
        {u"assets/logotype.pdf"_qs, u"logotype.pdf"_qs, u"../assets/logotype.pdf"_qs},
    };
    QStringList shown;
    for (const LinkTargets::File &found : LinkSearch::search(u"logo"_qs, targets).files)
        shown.append(found.id);
    EXPECT_EQ(shown, (QStringList{u"assets/a/logo.png"_qs, u"assets/b/logo.png"_qs, u"assets/logotype.pdf"_qs,
                                  u"assets/company-logo.svg"_qs}));
}

TEST(LinkSearchTest, LimitCutsEachListAfterRanking)
{
    LinkTargets targets;
    // Counts down so that the best matches come last in the input. A limit applied before ranking
    // would keep the wrong entries.
    for (int i = 12; i >= 1; --i) {
        targets.pages.append(page(none, QStringLiteral("Page %1").arg(i)));
        // The number is padded to two digits because page titles compare as text, where "P10"
        // would come before "P2". With "P01" to "P12" the first eight are P01 to P08.
        targets.headings.append(heading(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')), u"Page notes"_qs));
        targets.files.append({QStringLiteral("assets/page-%1.png").arg(i), QStringLiteral("page-%1.png").arg(i),
                              QString()});
    }
    targets.pages.append(page(none, u"Page"_qs));
    const LinkSearch::Results results = LinkSearch::search(u"page"_qs, targets);
    // Eight is the limit when none is given, out of 13 matching pages and 12 matching headings and
    // files. It applies to each list by itself.
    ASSERT_EQ(results.pages.size(), 8);
    EXPECT_EQ(results.pages.first().title, u"Page"_qs); // last in the targets, shortest title
    ASSERT_EQ(results.headings.size(), 8);
    EXPECT_EQ(results.headings.first().pageTitle, u"P01"_qs);
    EXPECT_EQ(results.headings.last().pageTitle, u"P08"_qs);
    EXPECT_EQ(results.files.size(), 8);
    EXPECT_EQ(LinkSearch::search(u"page"_qs, targets, 3).pages.size(), 3);

    // A limit of 0 empties the three searched lists, and with no web address or recent pages the
    // result as a whole counts as empty.
    const LinkSearch::Results nothing = LinkSearch::search(u"page"_qs, targets, 0);
    EXPECT_TRUE(nothing.isEmpty());
}

TEST(LinkSearchTest, EmptyQueryGivesFiveRecentPagesThatStillExist)
{
    LinkTargets targets;
    for (const char *title : {"A", "B", "C", "D", "E", "F", "G"})
        targets.pages.append(page(none, QString::fromLatin1(title)));
    // The entry without a page is skipped and does not use up one of the five places: G, A, F, B
    // and C are shown and D is cut. E exists but was never opened recently, so it does not fill
    // in.
    targets.recent = {u"G.md"_qs, u"gone.md"_qs, u"A.md"_qs, u"F.md"_qs, u"B.md"_qs, u"C.md"_qs, u"D.md"_qs};

    // Blank queries count as empty, including one made of line breaks, a tab and the Unicode line
    // separator.
    for (const QString &query : {QString(), u"   "_qs, u" \n\t\u2028"_qs}) {
        // The limit of 0 is deliberate: it governs the searched lists, and the recent pages must
        // still come back.
        const LinkSearch::Results results = LinkSearch::search(query, targets, 0);
        EXPECT_EQ(breadcrumbs(results.recent),
                  (QStringList{u"G"_qs, u"A"_qs, u"F"_qs, u"B"_qs, u"C"_qs}));
        EXPECT_TRUE(results.pages.isEmpty() && results.headings.isEmpty() && results.files.isEmpty());
        EXPECT_FALSE(results.web);
        EXPECT_EQ(LinkSearch::sections(results), QList<LinkSearch::Section>{LinkSearch::Section::recentPages});
    }
    // With no targets either, an empty query has nothing to offer and the result must say so.
    EXPECT_TRUE(LinkSearch::search(QString(), LinkTargets()).isEmpty());
}

TEST(LinkSearchTest, WebAddressQuerySearchesNothingElse)
{
    LinkTargets targets;
    // The page and the heading carry the very text of the query, so they would turn up if the
    // search still ran after an address was recognised.
    targets.pages = {page(none, u"www.example.com"_qs)};
    targets.headings = {heading(u"Web"_qs, u"www.example.com"_qs)};
    const LinkSearch::Results results = LinkSearch::search(u" www.example.com "_qs, targets);
    ASSERT_TRUE(results.web);
    EXPECT_EQ(results.web->address, u"https://www.example.com"_qs);
    EXPECT_TRUE(results.pages.isEmpty() && results.headings.isEmpty() && results.recent.isEmpty());
    // The web address alone makes the result count as filled, although it adds no section.
    EXPECT_FALSE(results.isEmpty());
    EXPECT_TRUE(LinkSearch::sections(results).isEmpty()); // the web row is the editor's own

    // Without a scheme or "www." a dotted name is ordinary text.
    targets.pages = {page(none, u"example.com notes"_qs)};
    targets.headings.clear();
    const LinkSearch::Results plain = LinkSearch::search(u"example.com"_qs, targets);
    EXPECT_FALSE(plain.web);
    EXPECT_EQ(breadcrumbs(plain.pages), QStringList{u"example.com notes"_qs});
    EXPECT_EQ(LinkSearch::sections(plain), QList<LinkSearch::Section>{LinkSearch::Section::pages});
}

struct WebRow
{
    const char *name;
    QString text;
    // Without a value, the text must not be taken for a web address.
    std::optional<LinkSearch::Web> expected;
};

class LinkSearchWebAddress : public testing::TestWithParam<WebRow>
{
};

TEST_P(LinkSearchWebAddress, AcceptsOnlyHttpWithRealHostAndMail)
{
    const std::optional<LinkSearch::Web> found = LinkSearch::webAddress(GetParam().text);
    // Ends the test when one side has a value and the other does not, so the expected value can be
    // read below whenever one was found.
    ASSERT_EQ(found.has_value(), GetParam().expected.has_value()) << GetParam().text.toStdString();
    if (found) {
        EXPECT_EQ(found->address, GetParam().expected->address);
        EXPECT_EQ(found->host, GetParam().expected->host);
    }
}

LinkSearch::Web web(const QString &address, const QString &host)
{
    return {address, host};
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkSearchWebAddress,
    testing::Values(
        WebRow{"Https", u"https://example.com"_qs, web(u"https://example.com"_qs, u"example.com"_qs)},
        WebRow{"HostKeepsItsCase", u"HTTP://Docs.Example.COM/Path?q=1#top"_qs,
               web(u"HTTP://Docs.Example.COM/Path?q=1#top"_qs, u"Docs.Example.COM"_qs)},
        WebRow{"UserAndPortAreNotHost", u"https://user:pw@docs.example.com:8443/a"_qs,
               web(u"https://user:pw@docs.example.com:8443/a"_qs, u"docs.example.com"_qs)},
        WebRow{"PercentEncodingKept", u"https://ex%41mple.com/a%20b"_qs,
               web(u"https://ex%41mple.com/a%20b"_qs, u"ex%41mple.com"_qs)},
        WebRow{"NonAsciiPath", text("https://ru.wikipedia.org/wiki/Москва"),
               web(text("https://ru.wikipedia.org/wiki/Москва"), u"ru.wikipedia.org"_qs)},
        WebRow{"Loopback", u"http://localhost:8080/docs"_qs, web(u"http://localhost:8080/docs"_qs, u"localhost"_qs)},
        WebRow{"WwwGainsHttps", u"WWW.Example.org/x"_qs, web(u"https://WWW.Example.org/x"_qs, u"WWW.Example.org"_qs)},
        WebRow{"WwwAlone", u"www."_qs, web(u"https://www."_qs, u"www."_qs)},
        WebRow{"Mail", u"mailto:team@example.com"_qs, web(u"mailto:team@example.com"_qs, u"team@example.com"_qs)},
        WebRow{"MailUpperCase", u"MAILTO:x"_qs, web(u"MAILTO:x"_qs, u"x"_qs)},
        WebRow{"MailEmpty", u"mailto:"_qs, web(u"mailto:"_qs, QString())},
        WebRow{"MailWithoutColon", u"mailto"_qs, std::nullopt},
        WebRow{"SchemeWithoutHost", u"http:"_qs, std::nullopt},
        WebRow{"EmptyAuthority", u"https://"_qs, std::nullopt},
        WebRow{"NoAuthority", u"http:example.com"_qs, std::nullopt},
        WebRow{"UndottedHost", u"https://intranet/page"_qs, std::nullopt},
        WebRow{"LoopbackInCapitals", u"http://LOCALHOST/"_qs, std::nullopt},
        WebRow{"BadPort", u"https://example.com:80x/"_qs, std::nullopt},
        WebRow{"Javascript", u"javascript:alert(document.cookie)"_qs, std::nullopt},
        WebRow{"JavascriptWithDottedAuthority", u"JavaScript://example.com/%0Aalert(1)"_qs, std::nullopt},
        WebRow{"File", u"file:///etc/passwd"_qs, std::nullopt},
        WebRow{"Ftp", u"ftp://example.com/file"_qs, std::nullopt},
        WebRow{"Data", u"data:text/html,hello"_qs, std::nullopt},
        WebRow{"NoScheme", u"example.com"_qs, std::nullopt},
        WebRow{"SchemeLikeName", u"localhost:8080"_qs, std::nullopt},
        WebRow{"InnerSpace", u"https://exa mple.com"_qs, std::nullopt},
        WebRow{"LineBreak", u"https://example.com/\nmore"_qs, std::nullopt},
        WebRow{"ForbiddenCharacter", u"https://exa<mple.com"_qs, std::nullopt},
        WebRow{"BrokenEscape", u"https://example.com/%zz"_qs, std::nullopt}),
    [](const testing::TestParamInfo<WebRow> &info) { return std::string(info.param.name); });

// Covers the promise behind prepare: it may speed up a search but must not change what is found,
// not even when a title is edited afterwards.
TEST(LinkSearchTest, PreparedTargetsFindTheSameAndAListChangedLaterIsSearchedAnew)
{
    LinkTargets targets;
    targets.pages = {page(u"Admin"_qs, u"Setup"_qs), page(QString(), u"Reset"_qs), page(QString(), decomposedUber)};
    targets.headings = {heading(u"Guide"_qs, u"Setup steps"_qs), heading(u"Guide"_qs, u"Asset sets"_qs)};
    targets.files = {{u"assets/set.png"_qs, u"set.png"_qs, u"assets/set.png"_qs}};
    // Copied before prepare runs, so the original stays unindexed and serves as the reference for
    // the comparisons below.
    LinkTargets prepared = targets;
    LinkSearch::prepare(prepared);
    EXPECT_EQ(prepared, targets); // the index is no part of the value
    // The queries reach different cases: several ranks at once, a capital precomposed letter
    // against a decomposed title, a single letter, and no match.
    for (const QString &query : {u"set"_qs, u"ÜBER"_qs, u"s"_qs, u"zz"_qs})
        EXPECT_EQ(LinkSearch::search(query, prepared), LinkSearch::search(query, targets)) << query.toStdString();

    // Reset becomes Offset in both copies after the index was made. An index used without noticing
    // the change would still hold the old title and find nothing for "offs".
    prepared.pages[1].title = u"Offset"_qs;
    targets.pages[1].title = u"Offset"_qs;
    const LinkSearch::Results found = LinkSearch::search(u"offs"_qs, prepared);
    ASSERT_EQ(found.pages.size(), 1);
    EXPECT_EQ(found.pages[0].title, u"Offset"_qs);
    EXPECT_EQ(found, LinkSearch::search(u"offs"_qs, targets));
}

// Words decide which matches rank second, so what separates them matters to the ordering tests
// above.
TEST(LinkSearchTest, WordsAreRunsOfLettersAndNumbers)
{
    const struct
    {
        QString text;
        // Hyphen, underscore, dot and brackets separate words while digits join letters, so "v2.0"
        // gives "v2" and "0". A combining accent belongs to the letter before it and does not
        // split the word. Text without letters or digits gives no words.
        QStringList words;
    } rows[] = {
        {u"Getting-started_guide v2.0"_qs, {u"Getting"_qs, u"started"_qs, u"guide"_qs, u"v2"_qs, u"0"_qs}},
        {u"  -- "_qs, {}},
        {QString(), {}},
        {QStringLiteral("e\u0301t\u00E9 (de\u0301but)"), {QStringLiteral("e\u0301t\u00E9"), QStringLiteral("de\u0301but")}},
        {text("Шаг 3: настройка"), {text("Шаг"), u"3"_qs, text("настройка")}},
    };
    for (const auto &row : rows) {
        QStringList found;
        for (QStringView word : LinkSearch::words(row.text))
            found.append(word.toString());
        EXPECT_EQ(found, row.words) << row.text.toStdString();
    }
}

TEST(LinkSearchTest, HeadingSubtitleAndOrdinalsInEnglish)
{
    // With a count of 1 the ordinal is left out, since there is no other heading to tell this one
    // from.
    EXPECT_EQ(heading(u"Guide"_qs, u"Notes"_qs).subtitle(), u"in Guide"_qs);
    EXPECT_EQ(heading(u"Guide"_qs, u"Notes"_qs, 2, 3).subtitle(), u"in Guide · 2nd of 3"_qs);
    // The title holds "%2", which looks like a placeholder. Filling the page title first and the
    // numbers afterwards would replace it, so the text must come through as typed.
    EXPECT_EQ(heading(u"100%2 sure"_qs, u"Notes"_qs, 1, 2).subtitle(), u"in 100%2 sure · 1st of 2"_qs);
    EXPECT_EQ(heading(u"Guide"_qs, u"Notes"_qs).id(), u"Guide.md#notes"_qs);

    // The ending follows the last digit, as in 21st, 22nd and 1002nd, except where the last two
    // digits are 11, 12 or 13: 111 gives "111th", not "111st".
    const struct
    {
        int ordinal;
        const char *ordinalText;
    } rows[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {11, "11th"}, {12, "12th"},
                {13, "13th"},   {21, "21st"},   {22, "22nd"},   {23, "23rd"},   {101, "101st"}, {111, "111th"},
                {112, "112th"}, {1002, "1002nd"}};
    // The count of 2000 is larger than the ordinals in the table and stays the same, so the rows
    // differ in the ordinal text alone.
    for (const auto &row : rows)
        EXPECT_EQ(heading(u"Guide"_qs, u"Notes"_qs, row.ordinal, 2000).subtitle(),
                  u"in Guide · "_qs + QString::fromLatin1(row.ordinalText) + u" of 2000"_qs)
            << row.ordinal;
}

// Shows that the texts go through translation, and that they follow the installed translator at
// the time of the call.
TEST(LinkSearchTest, TextsInRussian)
{
    std::unique_ptr<QCoreApplication> application;
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so they are
    // static rather than locals that could go first.
    static int argc = 1;
    static char name[] = "TestPreviewEditing";
    static char *argv[] = {name, nullptr};
    // Translators need an application object, and a process may hold just one. One that already
    // exists is used as it is; one made here is destroyed when the test ends.
    if (!QCoreApplication::instance())
        application = std::make_unique<QCoreApplication>(argc, argv);
    QTranslator russian;
    // A failed load would leave the English texts in place and make the comparisons below
    // misleading, so the test stops here instead.
    ASSERT_TRUE(russian.load(u":/link-search-texts/tarvel_ru.qm"_qs));
    ASSERT_TRUE(QCoreApplication::installTranslator(&russian));

    EXPECT_EQ(heading(u"Guide"_qs, u"Notes"_qs).subtitle(), text("на странице «Guide»"));
    // Russian uses one ending for the ordinals tried here, 2-й and 13-й, so the English rules for
    // st, nd, rd and th must not leak into the translation.
    EXPECT_EQ(heading(u"Guide"_qs, u"Notes"_qs, 2, 3).subtitle(), text("на странице «Guide» · 2-й из 3"));
    EXPECT_EQ(heading(u"Guide"_qs, u"Notes"_qs, 13, 21).subtitle(), text("на странице «Guide» · 13-й из 21"));
    EXPECT_EQ(LinkSearch::sectionTitle(LinkSearch::Section::recentPages), text("Недавние страницы"));
    EXPECT_EQ(LinkSearch::sectionTitle(LinkSearch::Section::pages), text("Страницы"));
    EXPECT_EQ(LinkSearch::sectionTitle(LinkSearch::Section::headings), text("Заголовки"));
    EXPECT_EQ(LinkSearch::sectionTitle(LinkSearch::Section::files), text("Файлы"));

    // Removed so that later tests in the process see English again. The title then changes back at
    // once, which shows that it is looked up on each call and not kept from the first one.
    QCoreApplication::removeTranslator(&russian);
    EXPECT_EQ(LinkSearch::sectionTitle(LinkSearch::Section::recentPages), u"Recent Pages"_qs);
}

} // namespace
} // namespace Tarvel
