#include "PreviewTestSupport.h"
#include "Preview/Render/InlineRunBuilder_p.h"
#include "Preview/Render/LinkBuilder_p.h"

#include <QMap>
#include <QSet>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;

namespace {

QList<InlineRun> paragraphRuns(const QByteArray &page)
{
    const QList<RenderBlock> blocks = render(page);
    for (const RenderBlock &block : blocks) {
        if (block.kind.is(RenderBlock::Kind::Tag::paragraph))
            return block.kind.runs();
    }
    return {};
}

struct RunCase
{
    const char *name;
    QByteArray page;
    // Shown text of each run, "|" between runs; atoms in brackets after their text.
    QString expected;
};

void PrintTo(const RunCase &c, std::ostream *out)
{
    *out << c.name;
}

QString describe(const QList<InlineRun> &runs)
{
    QStringList parts;
    for (const InlineRun &run : runs) {
        QString part = run.text;
        part.replace(QChar(0x2028), QStringLiteral("<LS>")).replace(QChar(0x2060), QStringLiteral("<WJ>"));
        if (run.atom)
            part += QStringLiteral("{") + QString(*run.atom).replace(QLatin1Char('\n'), QStringLiteral("\\n")) + QStringLiteral("}");
        if (run.style.rawValue)
            part += QStringLiteral("/") + QString::number(run.style.rawValue);
        parts.append(part);
    }
    return parts.join(QLatin1Char('|'));
}

class InlineRunCases : public testing::TestWithParam<RunCase>
{
};

TEST_P(InlineRunCases, GiveExpectedRuns)
{
    EXPECT_EQ(describe(paragraphRuns(GetParam().page)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InlineRunCases,
    testing::Values(
        RunCase{"EscapedStar", "a\\*b\n", "a|*{\\*}|b"},
        RunCase{"Entity", "x &amp; y\n", "x |&{&amp;}| y"},
        // Literal characters the writer would escape are atoms of themselves.
        RunCase{"UnknownEntityStaysText", "x &bogus; y\n", "x |&{&}|bogus; y"},
        RunCase{"SoftBreakLineFeed", "one\ntwo\n", "one| {\\n}|two"},
        RunCase{"SoftBreakCRLF", "one\r\ntwo\r\n", "one| {\r\\n}|two"},
        RunCase{"SoftBreakWithIndentation", "one\n  two\n", "one| {\\n  }|two"},
        RunCase{"SoftBreakTrailingBlanks", "one \ntwo\n", "one| { \\n}|two"},
        RunCase{"HardBreakSpaces", "one  \ntwo\n", "one|<LS>{  \\n}|two"},
        RunCase{"HardBreakBackslash", "one\\\ntwo\n", "one|<LS>{\\\\n}|two"},
        RunCase{"SoftBreakAfterLoneCR", "one\rtwo\r", "one| {\r}|two"},
        RunCase{"HardBreakAfterLoneCR", "one  \rtwo\r", "one|<LS>{  \r}|two"},
        RunCase{"Underline", "a <u>word</u> b\n", "a |word/16| b"},
        // Runs of one style on either side of tags that show nothing are merged.
        RunCase{"EmptyTagPairsBetweenThreeTexts", "a<u></u>b<u></u>c\n", "abc"},
        RunCase{"UnderlineCapitalsAndSpace", "a <U >word</u > b\n", "a |word/16| b"},
        RunCase{"BreakTag", "a<BR />b\n", "a|<LS>{<BR />}|b"},
        RunCase{"StyleTagsPaddedWithSpaces", "a <strong          >b</strong    > c\n", "a |b/1| c"},
        RunCase{"TagLongerThanAStyleTag", "a<strongest>b\n", "a|<WJ>{<strongest>}|b"},
        RunCase{"OtherTagIsInvisible", "a<span>b\n", "a|<WJ>{<span>}|b"},
        RunCase{"StrongInsideEmphasis", "*a **b***\n", "a /2|b/3"},
        RunCase{"InlineCode", "a `b` c\n", "a |b/4| c"},
        RunCase{"EmptyLinkShowsDestination", "a [](x.md) b\n", "a |x.md{[](x.md)}| b"},
        RunCase{"FootnoteReferences", "a[^1] b[^x] c[^1]\n", "a|1{[^1]}/32| b|2{[^x]}/32| c|1{[^1]}/32"},
        RunCase{"MalformedReferenceEndsSearch", "a[^ x] b[^y]\n", "a|[{[}|^ x|]{]}| b|[{[}|^y|]{]}"},
        RunCase{"Autolink", "see www.example.com.\n", "see |www.example.com{www.example.com}|."},
        RunCase{"AutolinksInCapitals", "see WWW.A.ORG and FTP://b.org\n",
                "see |WWW.A.ORG{WWW.A.ORG}| and |FTP://b.org{FTP://b.org}"},
        RunCase{"AutolinkAfterLetterIsText", "xhttp://a.org\n", "xhttp://a.org"},
        RunCase{"AutolinkInParentheses", "(http://a.org/x)\n", "(|http://a.org/x{http://a.org/x}|)"},
        RunCase{"TrailingBlanksKept", "text   \n", "text   "}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

TEST(InlineRuns, BracketedLinksCarryLinkSourcesNumberedPerBlock)
{
    const QList<InlineRun> runs = paragraphRuns("[a *b*](x.md) and [c](y.md \"t\")\n");
    ASSERT_EQ(runs.size(), 4);
    ASSERT_TRUE(runs[0].linkSource && runs[1].linkSource && runs[3].linkSource);
    EXPECT_EQ(runs[0].linkSource, (LinkSource{1, QStringLiteral("](x.md)"), std::nullopt}));
    EXPECT_EQ(runs[1].linkSource, runs[0].linkSource);
    EXPECT_EQ(runs[1].style.rawValue, InlineRun::Style::emphasis);
    EXPECT_EQ(runs[3].linkSource, (LinkSource{2, QStringLiteral("](y.md \"t\")"), std::nullopt}));
    ASSERT_TRUE(runs[0].link);
    EXPECT_EQ(runs[0].link->target, RenderLink::Target::page(QStringLiteral("x.md")));
}

// A paragraph's link texts are slices of one buffer where its room was known ahead;
// links across lines, escaped destinations and text other than ASCII read the same.
TEST(InlineRuns, LinkTextsReadTheSameFromTheirSharedBuffer)
{
    const QList<InlineRun> runs = paragraphRuns("[`a`][] [b](x.md) [c\nd](y\\(1\\).md) [e](é.md \"t\")\n\n"
                                                "[`a`]: z.md\n");
    QList<LinkSource> sources;
    QStringList destinations;
    QSet<const void *> buffers;
    for (const InlineRun &run : runs) {
        if (!run.linkSource || (!sources.isEmpty() && sources.last() == *run.linkSource))
            continue;
        sources.append(*run.linkSource);
        destinations.append(run.link->destination);
        buffers.insert(const_cast<QString &>(run.link->destination).data_ptr().d_ptr());
    }
    EXPECT_EQ(sources, (QList<LinkSource>{{1, QStringLiteral("][]"), QStringLiteral("`a`")},
                                          {2, QStringLiteral("](x.md)"), std::nullopt},
                                          {3, QStringLiteral("](y\\(1\\).md)"), std::nullopt},
                                          {4, QStringLiteral("](é.md \"t\")"), std::nullopt}}));
    EXPECT_EQ(destinations, (QStringList{QStringLiteral("z.md"), QStringLiteral("x.md"), QStringLiteral("y(1).md"),
                                         QStringLiteral("é.md")}));
    // The first three destinations are ASCII and on one line with their links.
    EXPECT_EQ(buffers.size(), 2);
}

TEST(InlineRuns, ExternalLinksKeepTheirOwnAddresses)
{
    const QList<InlineRun> runs =
        paragraphRuns("[a](https://a.org/x) [b](https://b.org/y) [c](https://a.org/x) www.c.org\n");
    QList<QUrl> targets;
    for (const InlineRun &run : runs) {
        if (run.link)
            targets.append(run.link->target.url);
    }
    EXPECT_EQ(targets, (QList<QUrl>{QUrl(QStringLiteral("https://a.org/x")), QUrl(QStringLiteral("https://b.org/y")),
                                    QUrl(QStringLiteral("https://a.org/x")), QUrl(QStringLiteral("http://www.c.org"))}));
}

// Every address must give the URL a strict parse gives: same parts, validity, error
// and hash, whether or not it takes a cheaper parse, and whether or not its site was
// met before.
TEST(InlineRuns, AddressesParseAsStrictly)
{
    const char *const addresses[] = {
        "https://github.com/nodejs/node/pull/3000",
        "https://github.com/nodejs/node/commit/abc:d@e",
        "https://github.com//x/./../y",
        "https://github.com/",
        "https://github.com/a?b",
        "https://github.com/a#b",
        "http://127.0.0.1/x",
        "http://0x7f.1/x",
        "http://a..b/x",
        "http://-a.org/x",
        "HTTP://Example.ORG/A/./b/../c",
        "http://user:pw@host:80/p?q=a=b&c;d#f(x)*+,$!'~",
        "mailto:someone@example.org",
        "//example.com/x",
        "http:///path",
        "1http://x",
        "http://a!b.org/",
        "http://host:99999/",
        "http://host:8o/",
        "https://localhost:1234'",
        "http://ho%41st/",
        "http://a.org/%7e%zz",
        "https://a.org/a b",
        "http://[::1]:80/",
        "http://ex\u00e4mple.org/",
        "http://a.org/{x}|^`\"<>",
        "",
        // Sites met before with odd paths, and odd sites.
        "https://github.com/a%20b/%41",
        "https://github.com/a%2",
        "https://github.com/a b",
        "https://github.com/[x]",
        "https://github.com/\u00e4\u00df/\u4e2d",
        "https://github.com/a?",
        "https://github.com/#",
        "https://github.com/a/b#c?d",
        "https://github.com:443/a",
        "https://user@github.com/a",
        "https://user:pass@github.com/a",
        "https://GitHub.com/a",
        "https://github.com./a",
        "https://github.com\\a",
        "https://xn--exmple-cua.org/a",
        "https://ex\u00e4mple.org/a",
        "https://\u4f8b\u3048.jp/a",
        "https://[2001:db8::1]/a",
        "https://[::1/a",
        "https://a.org:/a",
        "https://a.org:8080/a(b)*c+d,e;f=g",
        "https:/a.org/b",
        "https:a.org/b",
        "https://a.org//",
        "https://a.org/\t",
        "https://a.org/ ",
        " https://a.org/",
        "https://.org/a",
        "https://-/a",
        "ftp://files.example.org/pub/file.txt",
        "file:///etc/hosts",
        "javascript:alert(1)",
        "https://a.org/%E4%B8%AD",
        "https://a.org/%e4%b8%ad%",
        "https://a.org/~user/_x_/-y-/.z.",
        "https://a.org/a@b:c!$&'",
    };
    // Each address three times: the second time its site was met before in the same
    // render, the third time in an earlier one only.
    TextTable<QUrl> origins, laterOrigins;
    for (TextTable<QUrl> *render : {&origins, &origins, &laterOrigins}) {
        for (const char *written : addresses) {
            const QString address = QString::fromUtf8(written);
            const QUrl strict(address, QUrl::StrictMode);
            const QUrl url = strictURL(address, *render);
            SCOPED_TRACE(written);
            EXPECT_EQ(url, strict);
            EXPECT_EQ(url.isValid(), strict.isValid());
            EXPECT_EQ(url.host(), strict.host());
            EXPECT_EQ(url.toString(), strict.toString());
            EXPECT_EQ(url.errorString(), strict.errorString());
            EXPECT_EQ(qHash(url), qHash(strict));
        }
    }
}

TEST(InlineRuns, AngleAutolinkHasLinkButNoLinkSource)
{
    const QList<InlineRun> runs = paragraphRuns("<https://a.org>\n");
    ASSERT_EQ(runs.size(), 1);
    ASSERT_TRUE(runs[0].link);
    EXPECT_FALSE(runs[0].linkSource);
    EXPECT_EQ(runs[0].link->target.tag, RenderLink::Target::Tag::external);
}

TEST(InlineRuns, FootnoteInsideLinkKeepsItsOwnLinkAndInheritsTheSource)
{
    const QList<InlineRun> runs = paragraphRuns("[a[^n]](x.md)\n");
    ASSERT_EQ(runs.size(), 2);
    ASSERT_TRUE(runs[1].link);
    EXPECT_EQ(runs[1].link->target, RenderLink::Target::footnoteNumber(1));
    EXPECT_EQ(runs[1].linkSource, runs[0].linkSource);
}

TEST(InlineRuns, AddressesInsideLinksAndCodeAreNotAutolinks)
{
    const QList<InlineRun> runs = paragraphRuns("[http://a.org](x.md) `http://b.org`\n");
    for (const InlineRun &run : runs)
        EXPECT_FALSE(run.link && run.link->destination == QLatin1String("http://b.org"));
    EXPECT_EQ(runs[0].link->destination, QStringLiteral("x.md"));
}

// Escapes, literal brackets and soft breaks before indented lines recur on a page:
// their runs share one atom box each, and their one-character texts take no
// allocation, so a paragraph's texts stay in one buffer.
TEST(InlineRuns, RecurringAtomsShareOneBox)
{
    const QList<RenderBlock> blocks = render("- \\[a] \\[b] [c] d\n  e\n- \\[f]\n  g\n");
    ASSERT_EQ(blocks.size(), 1);
    const QList<RenderBlock::ListItem> &items = blocks[0].kind.items();
    ASSERT_EQ(items.size(), 2);
    QList<InlineRun> runs = items[0].content.value(0).runs();
    runs += items[1].content.value(0).runs();
    QMap<QString, QList<const InlineRun *>> byAtom;
    for (const InlineRun &run : runs) {
        if (run.atom)
            byAtom[*run.atom].append(&run);
        if (run.text.size() == 1 && run.atom) {
            EXPECT_EQ(const_cast<QString &>(run.text).data_ptr().d_ptr(), nullptr) << run.text.toStdString();
        }
    }
    for (const QString &atom : {QStringLiteral("\\["), QStringLiteral("\n  ")}) {
        const auto found = byAtom.value(atom);
        ASSERT_GE(found.size(), 2) << atom.toStdString();
        for (const InlineRun *run : found)
            EXPECT_TRUE(run->atom.sharesBoxWith(found.first()->atom)) << atom.toStdString();
    }
    // The text of the first item: one buffer besides its static texts.
    ASSERT_FALSE(items[0].content.isEmpty());
    const QList<InlineRun> &first = items[0].content.at(0).runs();
    QSet<const void *> buffers;
    for (const InlineRun &run : first) {
        if (const void *data = const_cast<QString &>(run.text).data_ptr().d_ptr())
            buffers.insert(data);
    }
    EXPECT_EQ(buffers.size(), 1);
}

struct AutolinkCase
{
    const char *name;
    QString text;
    QStringList addresses;
};

void PrintTo(const AutolinkCase &c, std::ostream *out)
{
    *out << c.name;
}

class AutolinkRanges : public testing::TestWithParam<AutolinkCase>
{
};

TEST_P(AutolinkRanges, FindAddresses)
{
    QStringList found;
    for (const auto &[start, end] : InlineRunBuilder::autolinkRanges(GetParam().text))
        found.append(GetParam().text.mid(start, end - start));
    EXPECT_EQ(found, GetParam().addresses);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutolinkRanges,
    testing::Values(AutolinkCase{"BalancedParentheses", "see http://a.org/x_(y) now", {"http://a.org/x_(y)"}},
                    AutolinkCase{"QuotesAndColonDropped", "see http://a.org\": x", {"http://a.org"}},
                    AutolinkCase{"AfterStar", "*http://a.org*", {"http://a.org"}},
                    AutolinkCase{"CapitalScheme", "HTTP://A.ORG", {"HTTP://A.ORG"}},
                    AutolinkCase{"Localhost", "http://localhost:3000/x", {"http://localhost:3000/x"}},
                    AutolinkCase{"HostWithoutDot", "http://intranet/x", {}},
                    AutolinkCase{"Ftp", "ftp://files.example.org", {"ftp://files.example.org"}},
                    AutolinkCase{"EndsBeforeAngle", "http://a.org<b", {"http://a.org"}},
                    AutolinkCase{"Two", "www.a.com and https://b.org", {"www.a.com", "https://b.org"}}),
    [](const auto &info) { return std::string(info.param.name); });
