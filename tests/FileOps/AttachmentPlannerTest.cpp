/*
 * Feeds small sets of pages to the attachment planner and compares the plans it returns with
 * literal ones. AP::uses turns page bytes into a map from attachment to the pages that link it,
 * and that map then drives the questions of ownership, renaming and unused files. The planning
 * functions return moves and don't carry them out, so the tests pass in the existence check, the
 * folder names and the suffixes themselves, which makes each result repeatable. Only the listing
 * test at the end fills a real folder.
 */
#include "FileOpsTestSupport.h"

#include "FileOps/AttachmentPlanner.h"

namespace Tarvel {
namespace {

namespace AP = AttachmentPlanner;

// Fixed answers in place of a disk lookup: one claims that any path exists, the other that none
// does.
const AP::Exists always = [](const QString &) { return true; };
const AP::Exists never = [](const QString &) { return false; };

// Hands out the given suffixes in order, one for each call. Once they are used up it returns
// zzzzzz, so an unexpected extra draw shows up in the compared paths instead of failing on an
// empty list.
std::function<QString()> salts(QStringList values)
{
    // The list sits behind a shared pointer because a lambda's captures are const when it is
    // called, and because copies of the std::function must go on drawing from the same list rather
    // than start again.
    auto remaining = std::make_shared<QStringList>(std::move(values));
    return [remaining] { return remaining->isEmpty() ? QStringLiteral("zzzzzz") : remaining->takeFirst(); };
}

TEST(AttachmentUses, CaseVariantsShareOneEntrySpelledByTheFirstPage)
{
    // b.md is given first, yet the entry takes the spelling from a.md: first means first by page
    // name, not by position in this list.
    const auto uses = AP::uses({{QStringLiteral("b.md"), "![x](assets/shot.png)\n"},
                                {QStringLiteral("a.md"), "![x](assets/Shot.png)\n"},
                                {QStringLiteral("c.md"), "no attachments, only [a](a.md)\n"}});
    ASSERT_EQ(uses.size(), 1);
    // The key is the lower-case path, while the value keeps the spelling used for the real file
    // and the sorted pages that link it.
    EXPECT_EQ(uses.value(QStringLiteral("assets/shot.png")),
              (AP::Use{QStringLiteral("assets/Shot.png"), {QStringLiteral("a.md"), QStringLiteral("b.md")}}));
}

TEST(AttachmentUses, ByteSearchIgnoresCase)
{
    EXPECT_TRUE(AP::mentionsAttachments("see ASSETS/x"));
    EXPECT_TRUE(AP::mentionsAttachments("aSsEtS/"));
    // Neither a backslash after the word nor the bare word counts; the slash is part of what is
    // searched for.
    EXPECT_FALSE(AP::mentionsAttachments("assets\\x assets"));
}

TEST(AttachmentOwned, FolderNamedAfterThePage_UnlessShared)
{
    // guide-notes also begins with the page's base name, but isn't taken for one of its folders,
    // so n.png is owned as a single file while the other two folders are owned whole.
    AP::Uses uses = AP::uses({{QStringLiteral("guide.md"), "![a](assets/guide/a.png) ![b](assets/guide/b.png)\n"
                                                           "![c](assets/guide-k3x9q2/c.png) ![n](assets/guide-notes/n.png)\n"}});
    EXPECT_EQ(AP::owned({QStringLiteral("guide.md")}, uses, always),
              (AP::Owned{{QStringLiteral("assets/guide"), QStringLiteral("assets/guide-k3x9q2")},
                         {QStringLiteral("assets/guide-notes/n.png")}}));

    // Now other.md links b.png as well. The folder can't be owned whole any more, b.png drops out,
    // and a.png, linked by guide.md alone, is still owned as a file.
    uses = AP::uses({{QStringLiteral("guide.md"), "![a](assets/guide/a.png) ![b](assets/guide/b.png)\n"},
                     {QStringLiteral("other.md"), "![b](assets/guide/b.png)\n"}});
    EXPECT_EQ(AP::owned({QStringLiteral("guide.md")}, uses, always),
              (AP::Owned{{}, {QStringLiteral("assets/guide/a.png")}}));
    // With nothing on disk, links alone give no ownership.
    EXPECT_EQ(AP::owned({QStringLiteral("guide.md")}, uses, never), (AP::Owned{}));
}

TEST(AttachmentRename, SameBaseName_MovesNothing)
{
    // Only the page's folder changes, its base name stays guide, so assets/guide still fits and no
    // suffix is needed.
    const auto uses = AP::uses({{QStringLiteral("guide.md"), "![a](assets/guide/a.png)\n"}});
    EXPECT_EQ(AP::movesForRename(QStringLiteral("guide.md"), QStringLiteral("docs/guide.md"), uses,
                                 {QStringLiteral("guide")}, always, salts({})),
              AP::Moves{});
}

TEST(AttachmentRename, FoldersGetTheNewBaseAndFreshSuffixes)
{
    // The first suffix would give setup-aaaaaa, which the folder list already holds, so bbbbbb is
    // drawn next. guide-k3x9q2 keeps its own suffix and draws none. Since the existence check says
    // yes to everything, taken folder names must come from the list.
    const auto uses = AP::uses({{QStringLiteral("guide.md"), "![a](assets/guide/a.png) ![c](assets/guide-k3x9q2/c.png)\n"}});
    const auto moves = AP::movesForRename(QStringLiteral("guide.md"), QStringLiteral("setup.md"), uses,
                                          {QStringLiteral("guide"), QStringLiteral("guide-k3x9q2"),
                                           QStringLiteral("setup-aaaaaa")},
                                          always, salts({QStringLiteral("aaaaaa"), QStringLiteral("bbbbbb")}));
    EXPECT_EQ(moves.moves,
              (QList<PageOperation::Move>{{QStringLiteral("assets/guide"), QStringLiteral("assets/setup-bbbbbb")},
                                          {QStringLiteral("assets/guide-k3x9q2"), QStringLiteral("assets/setup-k3x9q2")}}));
}

TEST(AttachmentRename, FilesOfSharedFoldersGoToTheFirstMovedFolderWithFreeNames)
{
    // other.md uses files in both suffixed folders, so those two stay and only guide.md's own
    // files leave them. assets/guide is not shared and moves whole.
    const auto uses = AP::uses({{QStringLiteral("guide.md"), "![a](assets/guide/a.png) ![x](assets/guide-aaaaaa/x.png)"
                                                             " ![y](assets/guide-bbbbbb/x.png)\n"},
                                {QStringLiteral("other.md"), "![o](assets/guide-aaaaaa/o.png) ![o](assets/guide-bbbbbb/o.png)\n"}});
    // Below assets/guide/ only x.png exists. The check has to be asked about the old folder name,
    // because the planned move hasn't happened yet and the new folder isn't there to look into.
    const AP::Exists exists = [](const QString &path) {
        return !path.startsWith(QStringLiteral("assets/guide/")) || path == QStringLiteral("assets/guide/x.png");
    };
    const auto moves = AP::movesForRename(QStringLiteral("guide.md"), QStringLiteral("setup.md"), uses,
                                          {QStringLiteral("guide"), QStringLiteral("guide-aaaaaa"),
                                           QStringLiteral("guide-bbbbbb")},
                                          exists, salts({QStringLiteral("cccccc")}));
    // x.png is taken in the moving folder, so the first file becomes x-2.png. That name is then
    // claimed by the plan itself, though not on disk, and the second file becomes x-3.png.
    EXPECT_EQ(moves.moves,
              (QList<PageOperation::Move>{{QStringLiteral("assets/guide"), QStringLiteral("assets/setup-cccccc")},
                                          {QStringLiteral("assets/guide-aaaaaa/x.png"),
                                           QStringLiteral("assets/setup-cccccc/x-2.png")},
                                          {QStringLiteral("assets/guide-bbbbbb/x.png"),
                                           QStringLiteral("assets/setup-cccccc/x-3.png")}}));
    // Lists the folders that lost single files, not the one that moved whole.
    EXPECT_EQ(moves.folders, (QStringList{QStringLiteral("assets/guide-aaaaaa"), QStringLiteral("assets/guide-bbbbbb")}));
}

// Twins that differ only in letter case are two folders on a disk that tells case
// apart: only the one the page's links name moves.
TEST(AttachmentRename, CaseTwinFolders_OnlyTheLinkedSpellingMoves)
{
    const auto uses = AP::uses({{QStringLiteral("guide.md"), "![a](assets/guide/a.png)\n"}});
    const auto twins = AP::movesForRename(QStringLiteral("guide.md"), QStringLiteral("setup.md"), uses,
                                          {QStringLiteral("Guide"), QStringLiteral("guide")}, always,
                                          salts({QStringLiteral("aaaaaa")}));
    EXPECT_EQ(twins.moves,
              (QList<PageOperation::Move>{{QStringLiteral("assets/guide"), QStringLiteral("assets/setup-aaaaaa")}}));

    // With no exact match, the folder that differs only in case is taken, and the move uses the
    // spelling from the folder list, not the one in the link.
    const auto otherCase = AP::movesForRename(QStringLiteral("guide.md"), QStringLiteral("setup.md"), uses,
                                              {QStringLiteral("Guide")}, always, salts({QStringLiteral("aaaaaa")}));
    EXPECT_EQ(otherCase.moves,
              (QList<PageOperation::Move>{{QStringLiteral("assets/Guide"), QStringLiteral("assets/setup-aaaaaa")}}));

    const auto missing = AP::movesForRename(QStringLiteral("guide.md"), QStringLiteral("setup.md"), uses, {}, never,
                                            salts({QStringLiteral("aaaaaa")}));
    EXPECT_TRUE(missing.moves.isEmpty());
}

TEST(AttachmentUnused, TakenTargetGetsANumber)
{
    // Only the target of the first move is taken, so a.png becomes a-2.png while b.png keeps its
    // name. The path below assets is kept under _unused.
    const AP::Exists exists = [](const QString &path) { return path == QStringLiteral("assets/_unused/img/a.png"); };
    const auto moves = AP::movesToUnused({QStringLiteral("assets/img/a.png"), QStringLiteral("assets/b.png")}, exists);
    EXPECT_EQ(moves.moves,
              (QList<PageOperation::Move>{{QStringLiteral("assets/img/a.png"), QStringLiteral("assets/_unused/img/a-2.png")},
                                          {QStringLiteral("assets/b.png"), QStringLiteral("assets/_unused/b.png")}}));
    EXPECT_EQ(moves.folders, (QStringList{QStringLiteral("assets"), QStringLiteral("assets/img")}));
}

TEST(AttachmentFiles, SkipsHiddenFilesTheUnusedFolderAndFolders)
{
    FileOpsTest::Folder folder;
    // A root without an assets folder gives an empty list, not an error.
    EXPECT_TRUE(AP::attachmentFiles(folder.root()).isEmpty());
    folder.write(QStringLiteral("assets/img10.png"), "1234");
    folder.write(QStringLiteral("assets/img9.png"), "1");
    folder.write(QStringLiteral("assets/.hidden.png"), "h");
    // The capital U shows that the unused folder is recognised in any letter case.
    folder.write(QStringLiteral("assets/_Unused/old.png"), "o");
    folder.write(QStringLiteral("assets/sub/x.png"), "xx");
    folder.makeFolder(QStringLiteral("assets/empty"));
    const auto files = AP::attachmentFiles(folder.root());
    // Numbers in names sort by value, so img9 comes before img10. The second field is the size in
    // bytes.
    EXPECT_EQ(files, (QList<AP::File>{{QStringLiteral("assets/img9.png"), 1},
                                      {QStringLiteral("assets/img10.png"), 4},
                                      {QStringLiteral("assets/sub/x.png"), 2}}));
    // IMG9.png in the link covers img9.png on disk, which leaves two of the three files unused.
    const auto uses = AP::uses({{QStringLiteral("a.md"), "![i](assets/IMG9.png)\n"}});
    EXPECT_EQ(AP::unusedFiles(files, uses).size(), 2);
}

} // namespace
} // namespace Tarvel
