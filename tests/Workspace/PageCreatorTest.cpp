/*
 * Tests how titles become file names and how new pages and sections are put on disk under those
 * names. The PageNames tests are mostly tables of inputs and expected results: stems, free names,
 * number suffixes, numbered titles and path checks. The PageCreator tests work in temporary
 * folders and cover name clashes, numbering, passed-on file errors and refused names. Results come
 * back as a variant, so each test checks which alternative it holds before reading it.
 */
#include "Workspace/PageCreator.h"
#include "Workspace/PageNames.h"

#include "WorkspaceTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Tarvel;

namespace {

struct StemCase
{
    const char *name;
    const char *title;
    // Empty when the title leaves nothing to build a name from, as with "?!".
    std::optional<QString> stem;
};

void PrintTo(const StemCase &c, std::ostream *os) { *os << c.name; }

class PageNamesFileStem : public testing::TestWithParam<StemCase> {};

TEST_P(PageNamesFileStem, GivesTheStem)
{
    EXPECT_EQ(PageNames::fileStem(QString::fromUtf8(GetParam().title)), GetParam().stem);
}

// Letters are lowercased, and a run of other characters becomes one hyphen, with none left at the
// ends: "  --Hello,  World--  " gives hello-world. Apostrophes are the exception and vanish, so
// "Don’t" gives dont and not don-t. A combining accent is joined to its letter instead of
// splitting the word.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageNamesFileStem,
    testing::Values(StemCase{"Words", "Getting Started", QString("getting-started")},
                    StemCase{"ApostrophesDropped", "Don\xe2\x80\x99t Panic!", QString("dont-panic")},
                    StemCase{"AsciiApostrophe", "it's here", QString("its-here")},
                    StemCase{"SeparatorsAtEndsAndRuns", "  --Hello,  World--  ", QString("hello-world")},
                    StemCase{"DotsBecomeSeparators", "Version 1.2", QString("version-1-2")},
                    StemCase{"Symbols", "R&D plans", QString("r-d-plans")},
                    StemCase{"Cyrillic", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\x9c\xd0\xb8\xd1\x80",
                             QString::fromUtf8("\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82-\xd0\xbc\xd0\xb8\xd1\x80")},
                    StemCase{"DecomposedAccentStaysWithItsLetter", "Cafe\xcc\x81 Menu", QString::fromUtf8("caf\xc3\xa9-menu")},
                    StemCase{"SlashIsASeparator", "a/b", QString("a-b")},
                    StemCase{"OnlyPunctuation", "?!", std::nullopt},
                    StemCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<StemCase> &info) { return std::string(info.param.name); });

struct FreeNameCase
{
    const char *name;
    const char *stem;
    // Without an extension the name is meant for a folder.
    std::optional<QString> extension;
    QStringList taken;
    const char *expected;
};

void PrintTo(const FreeNameCase &c, std::ostream *os) { *os << c.name; }

class PageNamesFreeFileName : public testing::TestWithParam<FreeNameCase> {};

TEST_P(PageNamesFreeFileName, SkipsTakenNamesIgnoringCase)
{
    const FreeNameCase &c = GetParam();
    EXPECT_EQ(PageNames::freeFileName(c.stem, c.extension, c.taken), QString(c.expected));
}

// Numbering starts at 2 and goes on until a name is free. With guide.md and GUIDE-2.MD taken,
// guide.md and guide-2.md are both blocked regardless of case, which leaves guide-3.md. The whole
// name is compared, so Guide.md does not block a folder called guide.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageNamesFreeFileName,
    testing::Values(FreeNameCase{"Free", "guide", QString("md"), {}, "guide.md"},
                    FreeNameCase{"OtherCaseBlocks", "guide", QString("md"), {"Guide.md"}, "guide-2.md"},
                    FreeNameCase{"NumbersCount", "guide", QString("md"), {"guide.md", "GUIDE-2.MD"}, "guide-3.md"},
                    FreeNameCase{"Folder", "guide", std::nullopt, {"guide"}, "guide-2"},
                    FreeNameCase{"PageDoesNotBlockFolder", "guide", std::nullopt, {"Guide.md"}, "guide"}),
    [](const testing::TestParamInfo<FreeNameCase> &info) { return std::string(info.param.name); });

struct SuffixCase
{
    const char *name;
    const char *fileName;
    // Empty when the name is not the stem, one hyphen and a number that fits in qint64.
    std::optional<qint64> number;
};

void PrintTo(const SuffixCase &c, std::ostream *os) { *os << c.name; }

class PageNamesNumberSuffix : public testing::TestWithParam<SuffixCase> {};

TEST_P(PageNamesNumberSuffix, ReadsTheNumber)
{
    // The stem is fixed to "guide" for all rows; case is ignored, so Guide-12 gives 12.
    EXPECT_EQ(PageNames::numberSuffix(QString(GetParam().fileName), QStringLiteral("guide")), GetParam().number);
}

// The number in OutOfRange has twenty digits, more than qint64 can hold, and has to give no number
// rather than a wrapped one. TwoNumbers shows that everything between the hyphen and the extension
// must be digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageNamesNumberSuffix,
    testing::Values(SuffixCase{"File", "guide-3.md", 3}, SuffixCase{"FolderOtherCase", "Guide-12", 12},
                    SuffixCase{"NoSuffix", "guide.md", std::nullopt},
                    SuffixCase{"Letters", "guide-x.md", std::nullopt},
                    SuffixCase{"NothingAfterDash", "guide-.md", std::nullopt},
                    SuffixCase{"TwoNumbers", "guide-2-3.md", std::nullopt},
                    SuffixCase{"OutOfRange", "guide-99999999999999999999.md", std::nullopt},
                    SuffixCase{"OtherStem", "guides-2.md", std::nullopt}),
    [](const testing::TestParamInfo<SuffixCase> &info) { return std::string(info.param.name); });

QByteArray contents(const QString &path)
{
    QFile file(path);
    // The marker makes a file that cannot be opened differ from an empty one in a failed
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Without a number the title stays as it is; otherwise the number follows after a space.
TEST(PageNames, NumberedTitle)
{
    EXPECT_EQ(PageNames::numberedTitle(QStringLiteral("Guide"), std::nullopt), QStringLiteral("Guide"));
    EXPECT_EQ(PageNames::numberedTitle(QStringLiteral("Guide"), 2), QStringLiteral("Guide 2"));
}

// Plays the other writer from inside the content callback, which runs after a name is chosen and
// before the page's file is created.
TEST(PageCreator, PageTakesTheNextNameWhenAnotherWriterWinsTheRace)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("new/folder"));
    WorkspaceTest::writeFile(folder, QStringLiteral("untitled.md"), "old");
    // Records the names in the order they are tried.
    QStringList offered;
    PageCreator creator;
    const auto result = creator
                            .createPage(QStringLiteral("untitled"), QUrl::fromLocalFile(folder),
                                        [&](const QString &name) {
                                            // The callback runs again for each new name, so the
                                            // content can depend on the name that is finally used.
                                            offered.append(name);
                                            // Another writer takes the name after the listing.
                                            if (name == QLatin1String("untitled-2.md"))
                                                WorkspaceTest::writeFile(folder, name, "theirs");
                                            return ("# Page for " + name).toUtf8();
                                        })
                            .result();
    ASSERT_TRUE(std::holds_alternative<PageCreator::CreatedPage>(result));
    const auto &created = std::get<PageCreator::CreatedPage>(result);
    // untitled.md is absent because it already existed when the folder was listed. untitled-2.md
    // was free then and clashed only on creation, which led to untitled-3.md.
    EXPECT_EQ(offered, (QStringList{"untitled-2.md", "untitled-3.md"}));
    EXPECT_EQ(created.url, QUrl::fromLocalFile(folder + "/untitled-3.md"));
    // The returned bytes belong to the last attempt, not to the one that clashed.
    EXPECT_EQ(created.bytes, QByteArray("# Page for untitled-3.md"));
    EXPECT_EQ(contents(folder + "/untitled-3.md"), created.bytes);
    // The file that won the race must not be overwritten.
    EXPECT_EQ(contents(folder + "/untitled-2.md"), QByteArray("theirs"));
    EXPECT_EQ(contents(folder + "/untitled.md"), QByteArray("old"));
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// Occupies each offered name before the page can be created, so no attempt succeeds and the retry
// limit has to end the loop.
TEST(PageCreator, GivesUpAfterFiftyClashes)
{
    QTemporaryDir dir;
    int calls = 0;
    const auto result = PageCreator::createPageNow(QStringLiteral("p"), QUrl::fromLocalFile(dir.path()),
                                                   [&](const QString &name) {
                                                       ++calls;
                                                       WorkspaceTest::writeFile(dir.path(), name, "x");
                                                       return QByteArray("mine");
                                                   });
    ASSERT_TRUE(std::holds_alternative<PageCreator::Failure>(result));
    EXPECT_EQ(std::get<PageCreator::Failure>(result).reason, QStringLiteral("no free file name"));
    // One callback per attempt shows that the limit is used up exactly.
    EXPECT_EQ(calls, PageCreator::maxAttempts);
}

// The folder guide already exists, so the section goes to guide-2 and its heading takes the same
// number, Guide 2. The last argument is the line ending written after the heading.
TEST(PageCreator, SectionIsNumberedLikeItsFolder)
{
    QTemporaryDir dir;
    WorkspaceTest::makeFolder(dir.path(), QStringLiteral("guide"));
    PageCreator creator;
    const auto result = creator.createSection(QStringLiteral("Guide"), QUrl::fromLocalFile(dir.path()),
                                              QStringLiteral("\n")).result();
    ASSERT_TRUE(std::holds_alternative<QUrl>(result));
    EXPECT_EQ(std::get<QUrl>(result), QUrl::fromLocalFile(dir.path() + "/guide-2/README.md"));
    EXPECT_EQ(contents(dir.path() + "/guide-2/README.md"), QByteArray("# Guide 2\n"));

    // "?!" gives no stem, so the folder falls back to section, while the heading keeps the title
    // as typed.
    const auto punctuation = PageCreator::createSectionNow(QStringLiteral("?!"), QUrl::fromLocalFile(dir.path()),
                                                           QStringLiteral("\n"));
    ASSERT_TRUE(std::holds_alternative<QUrl>(punctuation));
    EXPECT_EQ(contents(dir.path() + "/section/README.md"), QByteArray("# ?!\n"));
}

TEST(PageCreator, FileSystemErrorsArriveUnchanged)
{
    QTemporaryDir dir;
    // The parent folder is not created on the way; its absence comes back as a FileError.
    const auto missingParent = PageCreator::createSectionNow(
        QStringLiteral("Guide"), QUrl::fromLocalFile(dir.path() + "/absent"), QStringLiteral("\n"));
    ASSERT_TRUE(std::holds_alternative<FileError>(missingParent));
    EXPECT_TRUE(std::get<FileError>(missingParent).isNotFound());

    // Root is not held back by permission bits, so the second half could not fail as expected. The
    // skip stands here so that the missing-parent check runs for every user.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    const QString locked = dir.filePath(QStringLiteral("locked"));
    WorkspaceTest::makeFolder(dir.path(), QStringLiteral("locked"));
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    // The folder can be read and entered but not written to. Its mode is restored before the
    // assertions, because a failed ASSERT returns at once and would leave it locked.
    const auto denied = PageCreator::createPageNow(QStringLiteral("p"), QUrl::fromLocalFile(locked),
                                                   [](const QString &) { return QByteArray("x"); });
    ::chmod(QFile::encodeName(locked).constData(), 0755);
    ASSERT_TRUE(std::holds_alternative<FileError>(denied));
    EXPECT_TRUE(std::get<FileError>(denied).isPermissionDenied());
}

TEST(PageCreator, NameThatLeavesTheFolder_IsRefusedAndNothingIsMade)
{
    QTemporaryDir dir;
    // This folder does not exist yet, so a refusal that came only after creating it would show in
    // the final listing.
    const QString docs = dir.filePath(QStringLiteral("docs/guide"));
    // Covers climbing out, a separator inside the name, the parent folder itself, an empty name
    // and an embedded null character.
    const QStringList stems = {QStringLiteral("../../x"), QStringLiteral("../x"), QStringLiteral("a/b"),
                               QStringLiteral(".."), QString(), QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    for (const QString &stem : stems) {
        SCOPED_TRACE(stem.toStdString());
        const auto result = PageCreator::createPageNow(stem, QUrl::fromLocalFile(docs),
                                                       [](const QString &) { return QByteArray("x"); });
        EXPECT_TRUE(std::holds_alternative<PageCreator::Failure>(result));
    }
    // Lists the top of the temporary folder, two levels above the target. Even ../../x would land
    // there, so an empty list shows that neither docs nor a stray file was made.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

// Runs both checks on the same texts to show where they differ. The empty text is a valid
// documentation path but not a name, and v1..2 is accepted as a path although it is refused as a
// single name. Empty, "." and ".." segments inside a path are refused, as is a leading or trailing
// slash.
TEST(PageNames, SingleNamesAndDocumentationPaths)
{
    struct Case
    {
        const char *text;
        bool singleName;
        bool documentationPath;
    };
    const Case cases[] = {
        {"guide", true, true},      {"guide/setup.md", false, true}, {"", false, true},
        {"..", false, false},       {"../x", false, false},          {"a/../b", false, false},
        {"/etc", false, false},     {"a//b", false, false},          {"a/./b", false, false},
        {"a/", false, false},       {"v1..2", false, true},          {".pages", true, true},
    };
    for (const Case &c : cases) {
        // Adds the text to failure messages, since one loop covers all the cases.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PageNames::isSingleName(QString::fromUtf8(c.text)), c.singleName);
        EXPECT_EQ(PageNames::isDocumentationPath(QString::fromUtf8(c.text)), c.documentationPath);
    }
}
