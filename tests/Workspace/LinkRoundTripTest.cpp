#include "Workspace/LinkRewritePlanner.h"

#include "LinkTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::LinkRewritePlanner;
using WorkspaceTest::LinkFolder;

namespace {

// Pages that link each other in every style the planner keeps: relative, rooted,
// angle-bracketed, percent-encoded, reference-style, with query and fragment, to
// sections, section pages, attachments and themselves.
const QList<std::pair<QString, QByteArray>> fixtureFolder{
    {u"README.md"_qs, "# Home\n\n[guide](guide) [intro](guide/intro.md#usage) [api](api/)\n"
                      "![logo](assets/logo.png) [ref][intro] [mine](<guide/My Page.md>)\n"
                      "[rooted](/guide/intro.md#setup)\n\n[intro]: guide/intro.md\n"},
    {u"guide/README.md"_qs, "# Guide\n\n[intro](intro.md#setup) [home](../README.md) ![logo](../assets/logo.png)\n"
                            "[page](<My Page.md>) [deep](deeper/leaf.md)\n"},
    {u"guide/intro.md"_qs, "# Setup\n\n# Usage\n\n[self](#usage) [mine](intro.md) [sibling](My%20Page.md)\n"
                           "![img](/assets/logo.png) [section](./)\n"},
    {u"guide/My Page.md"_qs, "# Mine\n\n[intro](./intro.md?x=1#usage) [up](../README.md) [api](../api)\n"},
    {u"guide/deeper/leaf.md"_qs, "# Leaf\n\n[guide](../) [intro](../intro.md) [logo](../../assets/logo.png)\n"},
    {u"api/"_qs, {}},
    {u"assets/logo.png"_qs, "png"},
};

struct RoundTripCase
{
    const char *name;
    QList<Move> moves;
};

void PrintTo(const RoundTripCase &row, std::ostream *out)
{
    *out << row.name;
}

const RoundTripCase roundTripCases[] = {
    {"FolderRenamed", {{u"guide"_qs, u"manual"_qs}}},
    {"PageMovedUp", {{u"guide/intro.md"_qs, u"intro.md"_qs}}},
    {"PageMovedDown", {{u"guide/My Page.md"_qs, u"guide/deeper/My Page.md"_qs}}},
    {"FolderMovedIntoAnother", {{u"guide/deeper"_qs, u"api/deeper"_qs}}},
    {"PageRenamedWithAngleBracketAndParentheses", {{u"guide/My Page.md"_qs, u"guide/odd>name <(1).md"_qs}}},
    {"PageRenamedWithHashAndEscapeLikePercent", {{u"guide/My Page.md"_qs, u"guide/c# 100%41.md"_qs}}},
    {"PageRenamedWithBackslashAndLineBreak", {{u"guide/My Page.md"_qs, u"guide/back\\_slash\nline.md"_qs}}},
    {"PageRenamedToSchemeLikeName", {{u"guide/My Page.md"_qs, u"guide/note:1.md"_qs}}},
    {"TwoMoves", {{u"guide/intro.md"_qs, u"start.md"_qs}, {u"guide/deeper"_qs, u"leaves"_qs}}},
};

// Where a sound link leads, as a file-system path relative to the root.
std::optional<QString> reachedPath(const LinkIndex &index, const ResolvedLink &link)
{
    if (link.problem)
        return std::nullopt;
    switch (link.target.tag) {
    case ResolvedLink::Target::Tag::page: return index.fileByPageID().value(link.target.text);
    case ResolvedLink::Target::Tag::section:
    case ResolvedLink::Target::Tag::file: return link.target.text;
    default: return std::nullopt;
    }
}

struct SoundLink
{
    QString sourceFile;
    qsizetype ordinal = 0;
    QString reached;
    std::optional<QString> anchor;
};

QList<SoundLink> soundLinks(const LinkIndex &index)
{
    QList<SoundLink> result;
    for (auto it = index.outbound().cbegin(); it != index.outbound().cend(); ++it) {
        const QString file = index.fileByPageID().value(it.key());
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            if (const auto reached = reachedPath(index, it.value()[i]))
                result.append({file, i, *reached, it.value()[i].target.anchor});
        }
    }
    return result;
}

class LinkRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(LinkRoundTrip, EverySoundLinkStillReachesItsFile)
{
    const QList<Move> &moves = GetParam().moves;
    LinkFolder folder(fixtureFolder);
    const LinkIndex before = folder.index();
    const QList<SoundLink> links = soundLinks(before);
    ASSERT_EQ(links.size(), 22); // every link of the fixture but the same-page one

    QMap<QString, QByteArray> pages;
    for (auto it = before.fileByPageID().cbegin(); it != before.fileByPageID().cend(); ++it) {
        QFile file(folder.root() + u'/' + it.value());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        pages.insert(it.value(), file.readAll());
    }
    const Plan result = plan(moves, pages);
    EXPECT_TRUE(result.unresolved.isEmpty());

    for (const Move &move : moves) {
        const QString target = folder.root() + u'/' + move.to;
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QDir().rename(folder.root() + u'/' + move.from, target)) << move.to.toStdString();
    }
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        const QString after = result.movedFiles.value(it.key(), it.key());
        if (!result.edits.contains(after))
            continue;
        const std::optional<QByteArray> bytes = applyEdits(result.edits.value(after), it.value());
        ASSERT_TRUE(bytes.has_value());
        WorkspaceTest::writeFile(folder.root(), after, *bytes);
    }

    folder.rescan();
    const LinkIndex afterIndex = folder.index();
    for (const SoundLink &link : links) {
        const QString source = movedPath(link.sourceFile, moves);
        const QString sourceID = afterIndex.pageIDByFile().value(source);
        ASSERT_FALSE(sourceID.isEmpty()) << source.toStdString();
        const QList<ResolvedLink> resolved = afterIndex.outbound().value(sourceID);
        ASSERT_LT(link.ordinal, resolved.size()) << source.toStdString();
        const ResolvedLink &now = resolved[link.ordinal];
        EXPECT_EQ(reachedPath(afterIndex, now), movedPath(link.reached, moves))
            << source.toStdString() << " link " << link.ordinal << ": " << now;
        EXPECT_EQ(now.target.anchor, link.anchor) << source.toStdString() << " link " << link.ordinal;
    }
}

INSTANTIATE_TEST_SUITE_P(LinkRewritePlanner, LinkRoundTrip, testing::ValuesIn(roundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase> &info) { return std::string(info.param.name); });

} // namespace
