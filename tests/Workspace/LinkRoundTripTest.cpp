/*
 * Checks that links survive moves of files and folders by writing a small documentation folder,
 * planning the moves, renaming on disk, applying the planned edits and following the links again.
 * Two oracles judge the result: one compares link targets in the index before and after, the other
 * follows the links the Markdown library renders. In both, old links are recorded and the plan is
 * made before a rename, while edits are written after it, because the plan files them under the
 * new paths. The last two tests cover reference definitions in containers and a link that has no
 * editable destination.
 */
#include "Workspace/LinkRewritePlanner.h"

#include "LinkTestSupport.h"

#include "Platform/MarkdownTree.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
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

// One row of the parameter table. The paths in its moves are relative to the fixture root, and the
// moves are planned together but carried out on disk in list order.
struct RoundTripCase
{
    const char *name;
    QList<Move> moves;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in its messages;
// without it a failing row would show up as raw bytes.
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
    // A page target carries a page ID, which has to be turned back into a file, while section and
    // file targets already carry a path. Other kinds of target lead to no file of their own and
    // are left out.
    switch (link.target.tag) {
    case ResolvedLink::Target::Tag::page: return index.fileByPageID().value(link.target.text);
    case ResolvedLink::Target::Tag::section:
    case ResolvedLink::Target::Tag::file: return link.target.text;
    default: return std::nullopt;
    }
}

// A link as recorded before the moves, with what is needed to find the same link afterwards and to
// judge where it leads.
struct SoundLink
{
    QString sourceFile;
    // Position in the page's outbound list. It identifies the link after the moves because edits
    // change destinations but neither add nor remove links.
    qsizetype ordinal = 0;
    QString reached;
    // Expected to stay exactly as it was, since moving a file does not change its headings.
    std::optional<QString> anchor;
};

QList<SoundLink> soundLinks(const LinkIndex &index)
{
    QList<SoundLink> result;
    for (auto it = index.outbound().cbegin(); it != index.outbound().cend(); ++it) {
        const QString file = index.fileByPageID().value(it.key());
        // The index also counts links that are skipped here, so an ordinal can be used directly on
        // the unfiltered list later.
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            if (const auto reached = reachedPath(index, it.value()[i]))
                result.append({file, i, *reached, it.value()[i].target.anchor});
        }
    }
    return result;
}

// Both parameterized tests use this suite, so each row of moves runs through both oracles.
class LinkRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(LinkRoundTrip, EverySoundLinkStillReachesItsFile)
{
    const QList<Move> &moves = GetParam().moves;
    LinkFolder folder(fixtureFolder);
    const LinkIndex before = folder.index();
    const QList<SoundLink> links = soundLinks(before);
    // An exact count keeps the test from passing on an empty or shortened list. The pages
    // contribute 7, 5, 4, 3 and 3 links in fixture order.
    ASSERT_EQ(links.size(), 22); // every link of the fixture but the same-page one

    QMap<QString, QByteArray> pages;
    for (auto it = before.fileByPageID().cbegin(); it != before.fileByPageID().cend(); ++it) {
        QFile file(folder.root() + u'/' + it.value());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        pages.insert(it.value(), file.readAll());
    }
    // The plan sees the old paths and the old bytes, so this has to come before the renames and
    // the edits.
    const Plan result = plan(moves, pages);
    EXPECT_TRUE(result.unresolved.isEmpty());

    for (const Move &move : moves) {
        const QString target = folder.root() + u'/' + move.to;
        // QDir::rename does not create missing parent folders.
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QDir().rename(folder.root() + u'/' + move.from, target)) << move.to.toStdString();
    }
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        // Edits are filed under the path a page has after the moves, while the pages map still
        // uses the old one. With FolderRenamed, guide/intro.md is looked up as manual/intro.md; a
        // page that did not move falls back to its own key.
        const QString after = result.movedFiles.value(it.key(), it.key());
        if (!result.edits.contains(after))
            continue;
        // The edits are positions in the bytes the plan was made from, so they are applied to
        // those bytes and not to a fresh read.
        const std::optional<QByteArray> bytes = applyEdits(result.edits.value(after), it.value());
        ASSERT_TRUE(bytes.has_value());
        WorkspaceTest::writeFile(folder.root(), after, *bytes);
    }

    // The index is built from the last scanned tree, so without a new scan it would still describe
    // the old paths.
    folder.rescan();
    const LinkIndex afterIndex = folder.index();
    for (const SoundLink &link : links) {
        // The page is found again through its moved path and not through its old ID, so the test
        // does not depend on IDs surviving a move.
        const QString source = movedPath(link.sourceFile, moves);
        const QString sourceID = afterIndex.pageIDByFile().value(source);
        ASSERT_FALSE(sourceID.isEmpty()) << source.toStdString();
        const QList<ResolvedLink> resolved = afterIndex.outbound().value(sourceID);
        // Must stop the test on failure, because the next line indexes the list.
        ASSERT_LT(link.ordinal, resolved.size()) << source.toStdString();
        const ResolvedLink &now = resolved[link.ordinal];
        // The expected target goes through the same moves as the files. With PageMovedUp, a link
        // that reached guide/intro.md must now reach intro.md, and a link to assets/logo.png must
        // still reach that file.
        EXPECT_EQ(reachedPath(afterIndex, now), movedPath(link.reached, moves))
            << source.toStdString() << " link " << link.ordinal << ": " << now;
        EXPECT_EQ(now.target.anchor, link.anchor) << source.toStdString() << " link " << link.ordinal;
    }
}

// GoogleTest appends the returned name to the test name, so row names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(LinkRewritePlanner, LinkRoundTrip, testing::ValuesIn(roundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase> &info) { return std::string(info.param.name); });

// The oracle that shares nothing with the page-link extraction: the links that the
// Markdown library itself renders (every link and image node of the whole page),
// followed on disk the way a reader's browser would.
QStringList libraryLinkTargets(const QString &root, const QString &pageFile, const QByteArray &bytes)
{
    // Text up to a colon counts as a scheme, as it does in a browser. A destination written
    // plainly as note:1.md would be dropped here, so PageRenamedToSchemeLikeName passes only if
    // the planner writes it in another form.
    static const QRegularExpression scheme(u"^[A-Za-z][A-Za-z0-9+.-]*:"_qs);
    QStringList reached;
    const MarkdownTree tree = MarkdownTree::parse(bytes);
    const MarkdownNode document = tree.root();
    for (MarkdownNode node = document.firstChild(); node; node = node.nextInPreOrder(document)) {
        if (node.type() != MarkdownNode::Type::Link && node.type() != MarkdownNode::Type::Image)
            continue;
        QString url = QString::fromUtf8(node.url());
        // Empty, same-page and external destinations name no file below the root.
        if (url.isEmpty() || url.startsWith(u'#') || scheme.match(url).hasMatch())
            continue;
        // Fragment and query are cut before percent-decoding, so an encoded # or ? stays part of
        // the file name. For example, intro.md?x=1#usage becomes intro.md. When a mark is absent,
        // indexOf gives -1 and left(-1) keeps the whole string.
        url = url.left(url.indexOf(u'#')).left(url.indexOf(u'?'));
        const QString decoded = QUrl::fromPercentEncoding(url.toUtf8());
        const QString folder = QFileInfo(pageFile).path();
        // A leading slash means the documentation root, not the file system's. Other destinations
        // start at the page's folder, which QFileInfo reports as "." for a top-level page. From
        // guide/My Page.md, ../api becomes guide/../api and then api after cleaning.
        const QString relative = decoded.startsWith(u'/') ? decoded.mid(1)
                                                          : (folder == u"."_qs ? decoded : folder + u'/' + decoded);
        const QString clean = QDir::cleanPath(relative);
        if (clean.startsWith(u"../"_qs) || clean == u".."_qs)
            continue;
        // A broken link adds nothing, so it shows up as a shorter list when the lists are
        // compared. The root itself is recorded as an empty path.
        if (QFileInfo::exists(root + u'/' + clean))
            reached.append(clean == u"."_qs ? QString() : clean);
    }
    return reached;
}

// Every page file below the root, relative, with its bytes.
QMap<QString, QByteArray> readPages(const QString &root)
{
    QMap<QString, QByteArray> pages;
    // Walks the disk without the scanner or the index, which keeps this oracle independent of
    // them.
    QDirIterator it(root, {u"*.md"_qs}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            pages.insert(path.mid(root.size() + 1), file.readAll());
    }
    return pages;
}

// Plans the moves, carries them and the edits out on disk, and checks with the
// library's own links that every link that reached a file before still reaches it.
void expectLibraryLinksFollow(const LinkFolder &folder, const QList<Move> &moves, const Plan &result,
                              const QMap<QString, QByteArray> &pages)
{
    // Holds the expected state after the moves: both the page paths and their targets are already
    // mapped. It has to be filled before the renames, because libraryLinkTargets checks on disk
    // that each target exists.
    QMap<QString, QStringList> before;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        QStringList moved;
        for (const QString &target : libraryLinkTargets(folder.root(), it.key(), it.value()))
            moved.append(movedPath(target, moves));
        before.insert(movedPath(it.key(), moves), moved);
    }
    for (const Move &move : moves) {
        const QString target = folder.root() + u'/' + move.to;
        QDir().mkpath(QFileInfo(target).absolutePath());
        // A failed assertion here returns only from this helper, not from the calling test, so
        // callers make it their last step.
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
    const QMap<QString, QByteArray> afterPages = readPages(folder.root());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // Compares whole lists, so a lost, added or reordered link fails as well as a wrong
        // target. A page missing after the moves reads as empty bytes and yields no links.
        EXPECT_EQ(libraryLinkTargets(folder.root(), it.key(), afterPages.value(it.key())), it.value())
            << it.key().toStdString();
    }
}

TEST_P(LinkRoundTrip, EveryLinkTheLibraryRendersStillReachesItsFile)
{
    LinkFolder folder(fixtureFolder);
    const QMap<QString, QByteArray> pages = readPages(folder.root());
    qsizetype reaching = 0;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it)
        reaching += libraryLinkTargets(folder.root(), it.key(), it.value()).size();
    // The library has to see the same 22 links as the index; the same-page link is dropped for its
    // leading #.
    ASSERT_EQ(reaching, 22);
    const Plan result = plan(GetParam().moves, pages);
    EXPECT_TRUE(result.unresolved.isEmpty());
    expectLibraryLinksFollow(folder, GetParam().moves, result, pages);
}

// Reference definitions where the library takes them inside containers: a list
// item's own definition, one after a list that a later paragraph uses, one in a
// quote, and a plain top-level one.
TEST(LinkRoundTripContained, DefinitionsInsideContainersFollowARename)
{
    LinkFolder folder({
        {u"guide.md"_qs, "# Guide\n"},
        {u"a.md"_qs, "# A\n\n- [Guide]\n\n  [Guide]: guide.md\n"},
        {u"b.md"_qs, "# B\n\n- item\n\n  [Guide]: guide.md\n\nSee [Guide].\n"},
        {u"c.md"_qs, "# C\n\nSee [Guide].\n\n[Guide]: guide.md\n"},
        {u"d.md"_qs, "# D\n\n> Quoted [g][] and\n>\n> [g]: ./guide.md#top\n\n1. one\n   - [x]: guide.md\n\n[x]\n"},
    });
    const LinkIndex index = folder.index();
    // d.md is left out because it holds two links, [g][] and [x]; the library check at the end
    // covers it.
    for (const char *page : {"a.md", "b.md", "c.md"}) {
        const QString id = index.pageIDByFile().value(QString::fromUtf8(page));
        ASSERT_EQ(index.outbound().value(id).size(), 1) << page;
        EXPECT_EQ(reachedPath(index, index.outbound().value(id).first()), u"guide.md"_qs) << page;
    }
    const QMap<QString, QByteArray> pages = readPages(folder.root());
    const QList<Move> moves{{u"guide.md"_qs, u"manual.md"_qs}};
    const Plan result = plan(moves, pages);
    EXPECT_TRUE(result.unresolved.isEmpty());
    // In these pages the path stands only in the definitions, so an edit for each page shows that
    // its definition was found, even inside a list or quote.
    EXPECT_EQ(result.edits.keys(), (QStringList{u"a.md"_qs, u"b.md"_qs, u"c.md"_qs, u"d.md"_qs}));
    expectLibraryLinksFollow(folder, moves, result, pages);
}

// A link the plan cannot edit in place is reported, not left broken silently.
TEST(LinkRoundTripContained, LinkWithoutEditableDestination_IsReported)
{
    // No folder is written here, since the plan works from the moves and the bytes alone.
    const QMap<QString, QByteArray> pages{{u"guide.md"_qs, "# Guide\n"},
                                          {u"e.md"_qs, "# E\n\n[SS] [ok](guide.md)\n\n[\xC3\x9F]: guide.md\n"}};
    const Plan result = plan({{u"guide.md"_qs, u"manual.md"_qs}}, pages);
    // The label matches its definition only by case folding: no range to edit.
    EXPECT_EQ(result.unresolved, (QList<Unresolved>{{u"e.md"_qs, u"guide.md"_qs}}));
    // The definition itself is rewritten like every definition that reached the page,
    // so the link it serves does not dangle either.
    EXPECT_EQ(result.edits.value(u"e.md"_qs).size(), 2);
    // Both guide.md destinations change, the inline one and the one in the definition, while the
    // text [SS] stays as it was.
    EXPECT_EQ(applyEdits(result.edits.value(u"e.md"_qs), pages.value(u"e.md"_qs)),
              QByteArray("# E\n\n[SS] [ok](manual.md)\n\n[\xC3\x9F]: manual.md\n"));
}

} // namespace
