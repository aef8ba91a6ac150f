/*
 * Builds LinkIndex objects over small sets of Markdown pages and checks what they report about the
 * links between those pages. The inbound, spelling, query and update tests write the pages into a
 * LinkFolder, index it and compare query results with the links in the page texts. The update
 * tests then change one page and look at how far the change spreads. The build and facts tests
 * call LinkIndex::build, loadFacts and PageFacts directly to pin down cancellation, unreadable
 * pages and the equality of facts.
 */
#include "LinkTestSupport.h"

#include "CorpusPages.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/MarkdownSource.h"
#include "MarkdownCore/ScannedBlocks.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>

using namespace Tarvel;
using Target = ResolvedLink::Target;
using Problem = ResolvedLink::Problem;
using WorkspaceTest::LinkFolder;

namespace {

QList<Target> targets(const QList<ResolvedLink> &links)
{
    QList<Target> result;
    for (const ResolvedLink &link : links)
        result.append(link.target);
    return result;
}

// The page holds two links to itself, one by file name and one by fragment alone. Only the first
// becomes an inbound entry, which is why the count is 1 and not 2, and linkingPages leaves the
// page out of its own list.
TEST(LinkIndexInbound, SelfLinkCountsInboundButNotAsLinkingPage)
{
    const LinkFolder folder({{u"intro.md"_qs, "# Usage\n\n[me](intro.md) [top](#usage)\n"}});
    const LinkIndex index = folder.index();
    ASSERT_EQ(index.inbound().value(u"intro.md"_qs).size(), 1);
    EXPECT_EQ(index.inbound().value(u"intro.md"_qs).first().source, u"intro.md"_qs);
    EXPECT_TRUE(index.linkingPages(u"intro.md"_qs).isEmpty());
}

TEST(LinkIndexInbound, TwoLinksFromOnePage_TwoEntriesOneLinkingPage)
{
    const LinkFolder folder({{u"a.md"_qs, "[one](b.md) and [two](b.md#x)\n"}, {u"b.md"_qs, "# X\n"}});
    const LinkIndex index = folder.index();
    EXPECT_EQ(index.inbound().value(u"b.md"_qs).size(), 2);
    EXPECT_EQ(index.linkingPages(u"b.md"_qs), QStringList{u"a.md"_qs});
}

// Z is U+005A and a is U+0061, so Zeta.md comes first by code point; a case-blind sort would put
// alpha.md first.
TEST(LinkIndexInbound, LinkingPagesInScalarOrder_CapitalsFirst)
{
    const LinkFolder folder({{u"alpha.md"_qs, "[t](target.md)\n"},
                             {u"Zeta.md"_qs, "[t](target.md)\n"},
                             {u"target.md"_qs, "Target.\n"}});
    EXPECT_EQ(folder.index().linkingPages(u"target.md"_qs), (QStringList{u"Zeta.md"_qs, u"alpha.md"_qs}));
}

// Two files whose names differ only in normalisation are two pages, each with its own
// links, headings and linking pages; a link leads to the one it spells.
TEST(LinkIndexSpellings, TwinsKeepTheirOwnLinksAndHeadings)
{
    // One name holds the single character U+00E9, the other an e followed by the combining accent
    // U+0301. QString compares code units, so the two are different keys, and the folder below
    // needs a file system that keeps both files.
    const QString composed = u"caf\u00e9.md"_qs;
    const QString decomposed = u"cafe\u0301.md"_qs;
    const LinkFolder folder({{composed, "# Composed\n\n[a](a.md)\n"},
                             {decomposed, "# Decomposed\n\n[b](b.md) [up](#decomposed)\n"},
                             {u"a.md"_qs, "A.\n"},
                             {u"b.md"_qs, "[one](caf\u00e9.md#composed) [two](cafe\u0301.md#decomposed)\n"}});
    const LinkIndex index = folder.index();
    EXPECT_EQ(targets(index.resolvedLinks(composed)), (QList<Target>{Target::page(u"a.md"_qs, std::nullopt)}));
    EXPECT_EQ(targets(index.resolvedLinks(decomposed)),
              (QList<Target>{Target::page(u"b.md"_qs, std::nullopt), Target::sameDocument(u"decomposed"_qs)}));
    // An empty list shows that #decomposed was tested against this page's own heading; its twin
    // has only the slug composed, so mixed-up anchors would report a missing one.
    EXPECT_TRUE(index.brokenLinks(decomposed).isEmpty());
    ASSERT_EQ(index.pageHeadings(decomposed).size(), 1);
    EXPECT_EQ(index.pageHeadings(decomposed).first().slug, u"decomposed"_qs);
    EXPECT_EQ(index.linkingPages(u"b.md"_qs), QStringList{decomposed});
    EXPECT_EQ(targets(index.resolvedLinks(u"b.md"_qs)),
              (QList<Target>{Target::page(composed, u"composed"_qs), Target::page(decomposed, u"decomposed"_qs)}));
    EXPECT_TRUE(index.brokenLinks(u"b.md"_qs).isEmpty());
    EXPECT_EQ(index.inbound().value(composed).size(), 1);
    EXPECT_EQ(index.inbound().value(decomposed).size(), 1);
}

TEST(LinkIndexSpellings, UpdateOfADecomposedPageKeepsItsSpelling)
{
    const QString decomposed = u"cafe\u0301.md"_qs;
    const LinkFolder folder({{decomposed, "# Menu\n"}, {u"a.md"_qs, "A.\n"}});
    LinkIndex index = folder.index();
    index.update(decomposed, "# Menu\n\n[a](a.md)\n");
    EXPECT_EQ(index.linkingPages(u"a.md"_qs), QStringList{decomposed});
    // No page is spelled with U+00E9 here, so the lookup has to reach the canonically equivalent
    // name; the one link found is the one just added.
    EXPECT_EQ(index.resolvedLinks(u"caf\u00e9.md"_qs).size(), 1);
}

TEST(LinkIndexSpellings, ALinkInEitherSpellingFindsADecomposedPage)
{
    const QString decomposed = u"cafe\u0301.md"_qs;
    const LinkFolder folder({{decomposed, "# Menu\n"},
                             {u"a.md"_qs, "[one](caf\u00e9.md#menu) [two](cafe\u0301.md#menu)\n"}});
    const LinkIndex index = folder.index();
    EXPECT_EQ(targets(index.resolvedLinks(u"a.md"_qs)),
              (QList<Target>{Target::page(decomposed, u"menu"_qs), Target::page(decomposed, u"menu"_qs)}));
    EXPECT_TRUE(index.brokenLinks(u"a.md"_qs).isEmpty());
    EXPECT_EQ(index.linkingPages(decomposed), QStringList{u"a.md"_qs});
}

TEST(LinkIndexQueries, Attachments_OncePerPathWithoutMissingPages)
{
    const LinkFolder folder({{u"page.md"_qs, "![a](assets/a.png) ![again](assets/a.png)\n"
                                             "[gone](gone.md) [Gone](Gone.MD)\n"
                                             "![old](assets/old.png) [folder](files)\n"},
                             {u"assets/a.png"_qs, "png"},
                             {u"files/"_qs, {}},
                             {u"files/data.bin"_qs, "bin"}});
    const LinkIndex index = folder.index();
    // The second member of an entry is true when nothing exists at the path: old.png was never
    // written, whereas a.png and files are on disk.
    EXPECT_EQ(index.attachments(u"page.md"_qs),
              (QList<LinkIndex::Attachment>{{u"assets/a.png"_qs, false}, {u"assets/old.png"_qs, true},
                                            {u"files"_qs, false}}));
    EXPECT_TRUE(index.attachments(u"nothing.md"_qs).isEmpty());
}

// upper.md and missing.md count although their targets do not exist, so the query goes by the path
// a link spells. assets-old shares only leading characters with assets, not a whole component, and
// a link to the folder itself does not lead into it.
TEST(LinkIndexQueries, PagesLinkingIntoFolder_CaseBlindPrefixOfWholeComponents)
{
    const LinkFolder folder({{u"upper.md"_qs, "![x](Assets/x.png)\n"},
                             {u"missing.md"_qs, "[y](assets/sub/y.pdf)\n"},
                             {u"old.md"_qs, "![x](assets-old/x.png)\n"},
                             {u"folder.md"_qs, "[assets](assets)\n"},
                             {u"assets/a.png"_qs, "png"},
                             {u"assets-old/x.png"_qs, "png"}});
    EXPECT_EQ(folder.index().pagesLinkingIntoFolder(u"assets"_qs),
              (QSet<QString>{u"upper.md"_qs, u"missing.md"_qs}));
}

TEST(LinkIndexQueries, PagesLinkingToFile_LetterCaseMatters)
{
    // Linux keeps a.png and A.png apart, so both links resolve to files.
    const LinkFolder folder({{u"lower.md"_qs, "![a](assets/a.png)\n"},
                             {u"upper.md"_qs, "![A](assets/A.png)\n"},
                             {u"assets/a.png"_qs, "png"},
                             {u"assets/A.png"_qs, "PNG"}});
    const LinkIndex index = folder.index();
    EXPECT_EQ(index.pagesLinkingToFile(u"assets/a.png"_qs), QStringList{u"lower.md"_qs});
    EXPECT_EQ(index.pagesLinkingToFile(u"assets/A.png"_qs), QStringList{u"upper.md"_qs});
}

TEST(LinkIndexQueries, BrokenLinksInPageOrderAndHeadings)
{
    const LinkFolder folder({{u"page.md"_qs, "# Title\n\n[ok](#title) [bad](#nope) [gone](gone.md)\n"}});
    const LinkIndex index = folder.index();
    const QList<ResolvedLink> broken = index.brokenLinks(u"page.md"_qs);
    ASSERT_EQ(broken.size(), 2);
    EXPECT_EQ(broken[0].problem, Problem::missingAnchor(u"nope"_qs));
    EXPECT_EQ(broken[1].problem, Problem::missingFile());
    ASSERT_EQ(index.pageHeadings(u"page.md"_qs).size(), 1);
    EXPECT_EQ(index.pageHeadings(u"page.md"_qs).first().slug, u"title"_qs);
}

TEST(LinkIndexUpdate, SameHeadings_ReResolvesOnlyThatPage)
{
    LinkFolder folder({{u"a.md"_qs, "[b](b.md#old) ![new](assets/new.png)\n"}, {u"b.md"_qs, "# Old\n"}});
    LinkIndex index = folder.index();
    ASSERT_EQ(index.outbound().value(u"a.md"_qs).at(1).target, Target::missing(u"assets/new.png"_qs));

    // The image appears on disk; a.md is not resolved again while b.md keeps its anchors.
    WorkspaceTest::writeFile(folder.root(), u"assets/new.png"_qs, "png");
    // The heading Old keeps its slug, so the anchors of b.md do not change and only b.md is
    // resolved again. The stale missing result for the image, although the file now exists, is how
    // the test can tell that a.md was left alone.
    index.update(u"b.md"_qs, "# Old\n\nMore text.\n");
    EXPECT_EQ(index.outbound().value(u"a.md"_qs).at(1).target, Target::missing(u"assets/new.png"_qs));

    // Old gives way to Renamed, so links into b.md may break and a.md is resolved again as a
    // whole: its anchor goes missing, and its image, which has nothing to do with b.md, is now
    // found.
    index.update(u"b.md"_qs, "# Renamed\n");
    const QList<ResolvedLink> links = index.outbound().value(u"a.md"_qs);
    EXPECT_EQ(links.at(0).problem, Problem::missingAnchor(u"old"_qs));
    EXPECT_EQ(links.at(1).target, Target::file(u"assets/new.png"_qs));
}

TEST(LinkIndexUpdate, RenamedHeading_MissingAnchorAppearsAndDisappears)
{
    LinkFolder folder({{u"a.md"_qs, "[b](b.md#setup)\n"}, {u"b.md"_qs, "# Setup\n"}});
    LinkIndex index = folder.index();
    EXPECT_TRUE(index.brokenLinks(u"a.md"_qs).isEmpty());

    index.update(u"b.md"_qs, "# Install\n");
    ASSERT_EQ(index.brokenLinks(u"a.md"_qs).size(), 1);
    EXPECT_EQ(index.inbound().value(u"b.md"_qs).first().link.problem, Problem::missingAnchor(u"setup"_qs));

    index.update(u"b.md"_qs, "# Setup\n");
    EXPECT_TRUE(index.brokenLinks(u"a.md"_qs).isEmpty());
}

TEST(LinkIndexUpdate, NewLinksOfUpdatedPageEnterInbound)
{
    LinkFolder folder({{u"a.md"_qs, "No links.\n"}, {u"b.md"_qs, "B.\n"}});
    LinkIndex index = folder.index();
    index.update(u"a.md"_qs, "[b](b.md)\n");
    EXPECT_EQ(index.linkingPages(u"b.md"_qs), QStringList{u"a.md"_qs});
    EXPECT_EQ(targets(index.outbound().value(u"a.md"_qs)), QList<Target>{Target::page(u"b.md"_qs)});
}

// With the token set before build starts, no page gets its links resolved, although a.md has a
// link to b.md. What comes from the tree and from the given facts is still there: the file and
// section lookups, and the anchor a from the heading of a.md.
TEST(LinkIndexBuild, CancelledBeforeFirstPage_LookupsAndAnchorsOnly)
{
    const LinkFolder folder({{u"a.md"_qs, "# A\n\n[b](b.md)\n"}, {u"b.md"_qs, "# B\n"}, {u"sub/c.md"_qs, "C\n"}});
    CancelToken cancel;
    cancel.cancel();
    const LinkIndex index = LinkIndex::build(folder.tree(), LinkIndex::loadFacts({{u"a.md"_qs, [] {
        return std::optional<QByteArray>("# A\n\n[b](b.md)\n");
    }}}), folder.fileExists(), cancel);
    EXPECT_TRUE(index.outbound().isEmpty());
    EXPECT_TRUE(index.inbound().isEmpty());
    EXPECT_EQ(index.anchors().value(u"a.md"_qs), QSet<QString>{u"a"_qs});
    EXPECT_EQ(index.pageIDByFile().value(u"sub/c.md"_qs), u"sub/c.md"_qs);
    EXPECT_TRUE(index.sectionIDs().contains(u"sub"_qs));
    EXPECT_FALSE(index.sectionsWithPage().contains(u"sub"_qs));
}

// 600 pages make two full blocks of 256 and a rest. Cancelling at the tenth existence test leaves
// the running block to finish, so 256 pages get links; testing the token at every page would give
// about 10, and ignoring it 600.
TEST(LinkIndexBuild, CancelledMidway_StopsAtTheNextMultipleOf256)
{
    LinkIndex::FactsByID facts;
    for (int i = 0; i < 600; ++i)
        facts.insert(QStringLiteral("p%1.md").arg(i), LinkIndex::PageFacts::fromData("[x](x.md)\n"));
    CancelToken cancel;
    int calls = 0;
    // The existence test runs once per page here; cancel while the first block runs.
    const LinkIndex index = LinkIndex::build(DocumentationTree(), facts, [&](const QString &) {
        if (++calls == 10)
            cancel.cancel();
        return false;
    }, cancel);
    EXPECT_EQ(index.outbound().size(), 256);
}

TEST(LinkIndexFacts, LoadFacts_SkipsUnreadableAndLaterPairWins)
{
    std::atomic<int> calls{0};
    const auto loader = [&calls](QByteArray bytes) {
        return [&calls, bytes]() -> std::optional<QByteArray> {
            ++calls;
            return bytes;
        };
    };
    const LinkIndex::FactsByID facts = LinkIndex::loadFacts({
        {u"a.md"_qs, loader("[first](x.md)\n")},
        {u"b.md"_qs, [&calls]() -> std::optional<QByteArray> { ++calls; return std::nullopt; }},
        {u"a.md"_qs, loader("# Second\n")},
    });
    // All three loaders run, so the first a.md is read even though the later pair replaces it.
    // b.md, whose loader returns nullopt, gets no entry rather than an empty one.
    EXPECT_EQ(calls.load(), 3);
    EXPECT_EQ(facts.keys(), QStringList{u"a.md"_qs});
    EXPECT_TRUE(facts.value(u"a.md"_qs).links.isEmpty());
    EXPECT_EQ(facts.value(u"a.md"_qs).headings.size(), 1);
}

TEST(LinkIndexFacts, EqualityFollowsLinksAndHeadings)
{
    const auto facts = LinkIndex::PageFacts::fromData;
    EXPECT_EQ(facts("# A\n\n[x](x.md)\n"), facts("# A\n\n[x](x.md)\n"));
    EXPECT_NE(facts("# A\n\n[x](x.md)\n"), facts("# A\n\n[x](y.md)\n"));
    EXPECT_NE(facts("# A\n"), facts("# B\n"));
    // The explicit length of 10 takes in the zero byte after the nine characters of the link;
    // without it QByteArray would stop there and hold an ordinary link. Content with a zero byte
    // yields no links.
    EXPECT_TRUE(facts(QByteArray("[x](x.md)\0", 10)).links.isEmpty());
}

// Pages read without a parse give the facts of their parse: every link with its
// ranges, and the anchors with their block ids.
TEST(LinkIndexFacts, ScannedPagesGiveTheFactsOfTheirParse)
{
    QList<QByteArray> pages{
        "# Guide\n\nSee [setup](setup.md#first-steps), ![logo](img/logo.png) and <https://example.org>.\n\n"
        "## Guide\n\n> Quoted [link](../up.md \"title\")\nlazy www.example.com\n\n- An [item](<a b.md>)\n- `[not](a.md)`\n",
        "```\n[inside](code.md)\n```\n\n### Ünïcode héading\n\nmail me@example.org\n",
    };
    for (const CorpusPage &page : corpusPages({.systemPages = true}))
        pages.append(page.bytes);
    int scanned = 0;
    for (const QByteArray &bytes : std::as_const(pages)) {
        // A page the scanner does not take is skipped, as there is then no second way of reading
        // to compare.
        if (!ScannedBlocks::read(MarkdownSource(bytes)))
            continue;
        ++scanned;
        EXPECT_EQ(LinkIndex::PageFacts::fromData(bytes), LinkIndex::PageFacts::fromDocument(MarkdownDocument(bytes, false)))
            << bytes.toStdString();
    }
    EXPECT_GE(scanned, 2); // the pages written above at least
}

} // namespace
