/*
 * Checks how a folder on disk becomes a documentation tree. Most tests lay out files under a
 * temporary root, scan it and compare a text outline, so that one expectation covers order,
 * titles, section files and unreadable marks together. Others pass their own title provider to
 * watch how titles are requested, how progress is counted and how cancelling ends a scan. The last
 * groups call the title reader and the name conversion directly, then return to scans with special
 * files and with names that differ in normalisation. The layouts need a file system that tells
 * upper from lower case and supports symbolic links.
 */
#include "Workspace/TreeScanner.h"

#include "WorkspaceTestSupport.h"
#include "TimeLimits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tarvel;
using WorkspaceTest::makeFolder;
using WorkspaceTest::writeFile;

namespace {

// One line per node, indented by depth: kind, id, title, the file relative to the
// root when it differs from the id, and the status when unreadable.
void describe(const TreeNode &node, const QString &rootPath, int depth, QString &out)
{
    out += QString(depth * 2, QLatin1Char(' '));
    out += node.kind == TreeNode::Kind::page ? QStringLiteral("page ") : QStringLiteral("section ");
    out += node.id + QStringLiteral(" \"") + node.title + QLatin1Char('"');
    if (node.fileURL) {
        // Cuts off the root and the slash after it, so the file must lie below the root. A page's
        // id equals this path and nothing is added; the section "lower" with the file
        // lower/readme.md prints both.
        const QString relative = node.fileURL->toLocalFile().mid(rootPath.size() + 1);
        if (relative != node.id)
            out += QStringLiteral(" <") + relative + QLatin1Char('>');
    }
    if (node.status.unreadable) {
        out += node.status.unreadable->kind == TreeNode::UnreadableReason::Kind::permissionDenied
            ? QStringLiteral(" !denied")
            : QStringLiteral(" !failed");
    }
    out += QLatin1Char('\n');
    for (const TreeNode &child : node.children)
        describe(child, rootPath, depth + 1, out);
}

// Turns each possible outcome of a scan into text, so a cancelled or failed scan shows up as a
// readable mismatch instead of an exception from the variant.
QString outline(const TreeScanner::ScanResult &result, const QString &rootPath)
{
    if (std::holds_alternative<TreeScanner::Cancelled>(result))
        return QStringLiteral("cancelled");
    if (const auto *error = std::get_if<FileError>(&result))
        return QStringLiteral("error ") + error->message;
    const DocumentationTree &tree = std::get<DocumentationTree>(result);
    QString out = QStringLiteral("name \"") + tree.displayName() + QStringLiteral("\"\n");
    // The home page is held apart from the children, so it is printed before them here.
    if (tree.home())
        describe(*tree.home(), rootPath, 0, out);
    for (const TreeNode &child : tree.children())
        describe(child, rootPath, 0, out);
    return out;
}

// Each test gets a fresh temporary directory, removed when the fixture is destroyed. The root is a
// folder below it with a fixed name, because a tree without a home page is named after its root:
// My_docs becomes "My Docs".
class TreeScannerTest : public testing::Test
{
protected:
    QString scanned(const TreeScanner::Options &options = {})
    {
        return outline(TreeScanner(options).scan(rootURL()), root());
    }
    QString root() const { return m_dir.path() + QStringLiteral("/My_docs"); }
    QUrl rootURL() const { return QUrl::fromLocalFile(root()); }
    // The default text has no heading, so a page written without bytes gets its title from its
    // file name.
    void write(const QString &path, const QByteArray &bytes = "text\n") { writeFile(root(), path, bytes); }
    void folder(const QString &path) { makeFolder(root(), path); }
    // The target is stored as given, so a relative one is resolved from the folder that holds the
    // link. The function returns nothing because ASSERT_EQ needs that; a failure ends this helper
    // but not the test that called it.
    void link(const QString &target, const QString &path)
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                            QFile::encodeName(root() + QLatin1Char('/') + path).constData()),
                  0);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(TreeScannerTest, SectionsHomeAndWhichFoldersAreShown)
{
    // The root's README becomes the home page. Its heading names the whole tree, while the node
    // itself is titled "Home".
    write("README.md", "# Welcome Docs\n");
    write("getting-started.md", "No heading here.\n");
    write("guide/README.md", "# The Guide\n");
    write("guide/setup.md", "# Setup\n");
    write("guide/assets/diagram.png");
    // A section file without a heading still belongs to the section, but the title then comes from
    // the folder name.
    write("tutorials/index.md", "Intro without heading\n");
    write("tutorials/Basics.MD", "# Basics\n");
    // Neither .markdown nor .txt makes a page, whereas .MD in upper case does.
    write("tutorials/notes.markdown");
    write("tutorials/notes.txt");
    write("lower/readme.md", "# Lower\n");
    folder("empty-folder");
    // Folders that hold nothing but other files, directly or further down, are left out. An empty
    // folder is shown.
    write("pictures/a.png");
    write("nested-images/sub/a.png");
    write("mixed/a.png");
    write("mixed/only-page.md");
    // A hidden file doesn't count as content, so this folder is treated like an empty one and
    // shown.
    write("dotfiles/.keep");
    // The name is compared exactly: "assets" is skipped even with a page in it, and "Assets" is an
    // ordinary section.
    write("assets/page-in-assets.md", "# Never shown\n");
    write("Assets/shown.md", "# Shown\n");

    // Siblings are sorted by title and not by path, which puts guide, titled "The Guide", after
    // mixed. Folder names are turned into words, but a page without a heading keeps its file name
    // as it is, such as getting-started.
    EXPECT_EQ(scanned(), QString(R"(name "Welcome Docs"
page README.md "Home"
section Assets "Assets"
  page Assets/shown.md "Shown"
section dotfiles "Dotfiles"
section empty-folder "Empty Folder"
page getting-started.md "getting-started"
section lower "Lower" <lower/readme.md>
section mixed "Mixed"
  page mixed/only-page.md "only-page"
section guide "The Guide" <guide/README.md>
  page guide/setup.md "Setup"
section tutorials "Tutorials" <tutorials/index.md>
  page tutorials/Basics.MD "Basics"
)"));
}

TEST_F(TreeScannerTest, SectionPageOrderChoosesBetweenReadmeAndIndex)
{
    write("README.md", "# From Readme\n");
    write("index.md", "# From Index\n");
    TreeScanner::Settings settings;
    EXPECT_EQ(scanned(TreeScanner::Options::fromSettings(settings)), QString(R"(name "From Readme"
page README.md "Home"
page index.md "From Index"
)"));
    // With the other preference the two files swap roles: the loser is not lost but listed as an
    // ordinary page under its own heading.
    settings.sectionPageOrder = TreeScanner::SectionPageOrder::indexFirst;
    EXPECT_EQ(scanned(TreeScanner::Options::fromSettings(settings)), QString(R"(name "From Index"
page index.md "Home"
page README.md "From Readme"
)"));
}

TEST_F(TreeScannerTest, CandidatesDifferingInCaseKeepTheOtherAsAPage)
{
    // Both files could be the section's page. The upper-case README.md wins, and readme.md stays
    // visible as a child.
    write("guide/README.md", "# Upper\n");
    write("guide/readme.md", "# Lower\n");
    EXPECT_EQ(scanned(), QString(R"(name "My Docs"
section guide "Upper" <guide/README.md>
  page guide/readme.md "Lower"
)"));
}

TEST_F(TreeScannerTest, PagesFileOrdersListedEntriesFirst)
{
    // Two of these names take effect. missing.md has no file, Intro.md differs in case from
    // intro.md, and a name with a slash can't order anything in a subfolder. The remaining entries
    // follow by title, chapter 2 before Chapter 10.
    write(".pages", "# Order of the root\nzeta.md\nmissing.md\nIntro.md\nguide\nguide/nested.md\n");
    write("zeta.md", "# Zeta\n");
    write("intro.md", "# Intro\n");
    write("chapter-10.md", "# Chapter 10\n");
    write("chapter-2.md", "# chapter 2\n");
    write("guide/b.md");
    write("guide/a.md");
    // Each folder is ordered by its own file. Here b.md is listed and a.md is not, so b comes
    // first.
    write("guide/.pages", "b.md\n");
    EXPECT_EQ(scanned(), QString(R"(name "My Docs"
page zeta.md "Zeta"
section guide "Guide"
  page guide/b.md "b"
  page guide/a.md "a"
page chapter-2.md "chapter 2"
page chapter-10.md "Chapter 10"
page intro.md "Intro"
)"));
}

TEST_F(TreeScannerTest, PagesFileThatIsNotUtf8OrdersLikeNone)
{
    // One invalid byte makes the whole file count as absent. If the valid first line were still
    // used, b.md would come before a.md.
    write(".pages", "b.md\n\xff\n");
    write("a.md");
    write("b.md");
    EXPECT_EQ(scanned(), QString(R"(name "My Docs"
page a.md "a"
page b.md "b"
)"));
}

TEST_F(TreeScannerTest, HiddenEntriesFollowTheSetting)
{
    write(".notes.md", "# Notes\n");
    write(".drafts/draft.md", "# Draft\n");
    write(".only-hidden/.x.md");
    // The page and its folder are both hidden, so this section appears with hidden entries shown
    // and is gone without them.
    write("visible/.hidden.png");
    write("images/a.png");
    write("images/.secret.md");
    // "images" holds only an image once its hidden page is left out.
    EXPECT_EQ(scanned(), QString(R"(name "My Docs"
section visible "Visible"
)"));

    TreeScanner::Options options;
    options.showHidden = true;
    // A hidden page makes its folder hold Markdown; hidden files never count as visible.
    EXPECT_EQ(scanned(options), QString(R"(name "My Docs"
section .drafts ".drafts"
  page .drafts/draft.md "Draft"
section .only-hidden ".only Hidden"
  page .only-hidden/.x.md ".x"
section images "Images"
  page images/.secret.md ".secret"
page .notes.md "Notes"
section visible "Visible"
)"));
}

TEST_F(TreeScannerTest, SymbolicLinksToFoldersAreNeverFollowed)
{
    write("guide/page.md", "# Page\n");
    // This link leads back to its own folder, so following it would make the scan descend without
    // end.
    link(QStringLiteral("."), QStringLiteral("guide/loop"));
    link(root() + QStringLiteral("/guide"), QStringLiteral("guide-link"));
    // A link to a file is read like a file. It gets its own node under its own name, with the
    // title of the page it points to.
    link(QStringLiteral("page.md"), QStringLiteral("guide/alias.md"));
    // A link without a target still appears, titled after its file name and marked as unreadable,
    // so the reader can see that something is wrong there.
    link(QStringLiteral("nowhere.md"), QStringLiteral("broken.md"));
    EXPECT_EQ(scanned(), QString(R"(name "My Docs"
page broken.md "broken" !failed
section guide "Guide"
  page guide/alias.md "Page"
  page guide/page.md "Page"
)"));
}

TEST_F(TreeScannerTest, UnreadablePagesFoldersAndRoot)
{
    // Permission bits don't stop root from reading, so nothing would be denied and the
    // expectations could not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    write("secret.md", "# Secret\n");
    write("locked/README.md", "# Locked\n");
    write("guide/README.md", "# Guide\n");
    ::chmod(QFile::encodeName(root() + "/secret.md").constData(), 0);
    ::chmod(QFile::encodeName(root() + "/locked").constData(), 0);
    ::chmod(QFile::encodeName(root() + "/guide/README.md").constData(), 0);
    // Scanned before the permissions are put back, and compared afterwards. The folder must be
    // accessible again even if the comparison fails, or the temporary directory could not be
    // cleaned up.
    const QString result = scanned();
    ::chmod(QFile::encodeName(root() + "/locked").constData(), 0755);
    // An unreadable section file marks its section, which keeps the link to that file. A folder
    // that can't be listed has no such file to name. The page falls back to "secret" from its file
    // name, since its heading could not be read.
    EXPECT_EQ(result, QString(R"(name "My Docs"
section guide "Guide" <guide/README.md> !denied
section locked "Locked" !denied
page secret.md "secret" !denied
)"));

    ::chmod(QFile::encodeName(root()).constData(), 0);
    // Below the root a denied entry is marked inside the tree, but without access to the root
    // there is no tree, and the scan itself returns the error.
    const TreeScanner::ScanResult denied = TreeScanner().scan(rootURL());
    ::chmod(QFile::encodeName(root()).constData(), 0755);
    ASSERT_TRUE(std::holds_alternative<FileError>(denied));
    EXPECT_TRUE(std::get<FileError>(denied).isPermissionDenied());
}

TEST_F(TreeScannerTest, MissingRootIsTheListingError)
{
    const TreeScanner::ScanResult result = TreeScanner().scan(QUrl::fromLocalFile(root() + "/absent"));
    ASSERT_TRUE(std::holds_alternative<FileError>(result));
    EXPECT_TRUE(std::get<FileError>(result).isNotFound());
}

TEST_F(TreeScannerTest, TitleProviderFailuresMakePagesAndSectionsUnreadable)
{
    write("a.md");
    write("guide/README.md");
    // Titles may be requested from several threads at once, so the list of requests needs a lock.
    std::mutex mutex;
    QStringList asked;
    const TreeScanner::TitleProvider provider = [&](const QUrl &url, const QString &relativePath)
        -> TreeScanner::TitleOutcome {
        {
            std::lock_guard lock(mutex);
            asked.append(relativePath);
        }
        EXPECT_EQ(url, QUrl::fromLocalFile(root() + QLatin1Char('/') + relativePath));
        if (relativePath == QLatin1String("guide/README.md"))
            return FileError::fromErrno(EIO);
        // The explicit optional picks the right alternative of the outcome: a title, an absent
        // title and an error are three different answers.
        return std::optional<QString>(QStringLiteral("Title of ") + relativePath);
    };
    const auto result = TreeScanner().scan(rootURL(), provider);
    // The order in which titles are requested is not fixed, so the list is sorted before it is
    // compared. It also shows that the section's file is asked for once, like a page.
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"a.md", "guide/README.md"}));
    EXPECT_EQ(outline(result, root()), QString(R"(name "My Docs"
section guide "Guide" <guide/README.md> !failed
page a.md "Title of a.md"
)"));
    const TreeNode guide = std::get<DocumentationTree>(result).children().at(0);
    ASSERT_TRUE(guide.status.unreadable);
    // The provider's error message reaches the node unchanged.
    EXPECT_EQ(guide.status.unreadable->message, FileError::fromErrno(EIO).message);
}

TEST_F(TreeScannerTest, ProgressCountsEveryPageOnceAcrossBatches)
{
    // Three hundred pages over seven folders exceed one batch of 256, so the count has to carry on
    // from one batch into the next.
    for (int i = 0; i < 300; ++i)
        write(QStringLiteral("f%1/p%2.md").arg(i % 7).arg(i), "# T\n");
    std::vector<int> counts;
    const TreeScanner::TitleProvider provider = [](const QUrl &url, const QString &) {
        return TreeScanner::readTitle(url, 65536);
    };
    // This vector has no lock, so the test counts on progress calls not overlapping.
    const auto result = TreeScanner().scan(rootURL(), provider, [&](int n) { counts.push_back(n); });
    ASSERT_TRUE(std::holds_alternative<DocumentationTree>(result));
    EXPECT_EQ(std::get<DocumentationTree>(result).pageCount(), 300);
    // Exactly the numbers 1 to 300 in rising order: no page is skipped, counted twice or reported
    // out of turn.
    ASSERT_EQ(counts.size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(counts[size_t(i)], i + 1);
}

TEST_F(TreeScannerTest, CancellationHandsBackNothing)
{
    // Six hundred pages need more than two batches, so there is plenty of work left when the token
    // is cancelled.
    for (int i = 0; i < 600; ++i)
        write(QStringLiteral("p%1.md").arg(i));
    CancelToken cancel;
    std::atomic<int> calls{0};
    const TreeScanner::TitleProvider provider = [&](const QUrl &, const QString &) {
        // The counter is atomic because calls may run side by side, and exactly one of them sees
        // the value 10.
        if (++calls == 10)
            cancel.cancel();
        return TreeScanner::TitleOutcome(std::optional<QString>());
    };
    const auto result = TreeScanner().scan(rootURL(), provider, {}, cancel);
    EXPECT_TRUE(std::holds_alternative<TreeScanner::Cancelled>(result));
    // Requests of the running batch may still finish after the tenth, so the bound is the size of
    // a batch and not 10.
    EXPECT_LE(calls.load(), 256); // the second batch never starts

    // A token cancelled beforehand gives the same outcome, not a partial or empty tree.
    CancelToken early;
    early.cancel();
    EXPECT_TRUE(std::holds_alternative<TreeScanner::Cancelled>(TreeScanner().scan(rootURL(), early)));
}

TEST_F(TreeScannerTest, NamesThatAreNotUtf8AreShownEscapedAndUnreadable)
{
    // An empty path creates the root itself, which the plain system calls below need to exist.
    folder(QString());
    // The names are built as bytes, since converting them to QString and back would not preserve
    // FF and FE.
    const QByteArray base = QFile::encodeName(root());
    const QList<QByteArray> names{"/bad\xff.md", "/folder\xfe", "/pic\xff.png"};
    for (const QByteArray &name : names) {
        if (name.contains("folder"))
            ASSERT_EQ(::mkdir((base + name).constData(), 0755), 0);
        else
            ASSERT_EQ(::close(::open((base + name).constData(), O_CREAT | O_WRONLY, 0644)), 0);
    }
    write("ok.md", "# Fine\n");
    // In a raw string \xFF is four visible characters, which is how the undecodable byte is shown.
    // The picture is missing because it is no page. A mismatch here doesn't end the test, so the
    // files are still removed below.
    EXPECT_EQ(scanned(), QString(R"(name "My Docs"
page bad\xFF.md "bad\xFF" !failed
page ok.md "Fine"
section folder\xFE "Folder\xFE" !failed
)"));
    // QTemporaryDir cannot remove names that do not decode.
    for (const QByteArray &name : names)
        ::remove((base + name).constData());
}

namespace {

struct TitleReadCase
{
    const char *name;
    QByteArray page;
    // The number of bytes that may be read from the start of the page in search of a title.
    int limit;
    std::optional<QString> expected;
};

void PrintTo(const TitleReadCase &c, std::ostream *os) { *os << c.name; }

// Adds lines of 29 bytes until the requested size is reached. For 20000 that takes 690 lines and
// gives 20014 bytes with the opening marker, so the heading begins at byte 20018: within a limit
// of 65536 but beyond one of 16384.
QByteArray frontMatterThenTitle(int frontMatterBytes)
{
    QByteArray page = "---\n";
    while (page.size() < frontMatterBytes)
        page += "key: value value value value\n";
    return page + "---\n# Late Title\n";
}

class TreeScannerReadTitle : public testing::TestWithParam<TitleReadCase> {};

TEST_P(TreeScannerReadTitle, FindsTheTitleWithinTheLimit)
{
    QTemporaryDir dir;
    writeFile(dir.path(), QStringLiteral("page.md"), GetParam().page);
    const auto outcome = TreeScanner::readTitle(QUrl::fromLocalFile(dir.filePath("page.md")), GetParam().limit);
    // Finding no title within the limit is a success with an absent value; an error would be the
    // other alternative of the outcome.
    ASSERT_TRUE(std::holds_alternative<std::optional<QString>>(outcome));
    EXPECT_EQ(std::get<std::optional<QString>>(outcome), GetParam().expected);
}

// With a limit of 9 exactly "# Heading" is read, so a heading cut by the limit still counts with
// the part that was seen.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeScannerReadTitle,
    testing::Values(
        TitleReadCase{"ShortPage", "# Short\n", 65536, QString("Short")},
        TitleReadCase{"LongFrontMatterWithinLimit", frontMatterThenTitle(20000), 65536, QString("Late Title")},
        TitleReadCase{"TitleBeyondLimit", frontMatterThenTitle(20000), 16384, std::nullopt},
        TitleReadCase{"SmallLimitCutsTheHeading", "# Heading that is long\n", 9, QString("Heading")},
        TitleReadCase{"TitleInFirstBytesOfALongPage", QByteArray("# Early\n") + QByteArray(20000, 'x'), 65536,
                      QString("Early")},
        TitleReadCase{"NoHeading", QByteArray(10000, 'y'), 65536, std::nullopt}),
    [](const testing::TestParamInfo<TitleReadCase> &info) { return std::string(info.param.name); });

struct NameCase
{
    const char *name;
    const char *input;
    const char *expected;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }

class TreeScannerTitleFromName : public testing::TestWithParam<NameCase> {};

TEST_P(TreeScannerTitleFromName, CapitalisesEachWord)
{
    EXPECT_EQ(TreeScanner::titleFromName(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

// Runs of hyphens, underscores and spaces act as one separator and vanish at the ends, so a name
// made of nothing else gives an empty title. Only a word's first letter changes, hence "IOS". The
// last row holds U+10428, which takes two UTF-16 units; its capital U+10400 is found only if the
// pair is treated as one character.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeScannerTitleFromName,
    testing::Values(NameCase{"SeparatorsCollapse", "my_api--notes", "My Api Notes"},
                    NameCase{"RestOfWordUnchanged", "iOS-notes", "IOS Notes"},
                    NameCase{"OnlySeparators", "-_ -", ""},
                    NameCase{"NonAscii", "\xc3\xa9t\xc3\xa9 plan", "\xc3\x89t\xc3\xa9 Plan"},
                    NameCase{"SupplementaryLetter", "\xf0\x90\x90\xa8x", "\xf0\x90\x90\x80x"}),
    [](const testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

} // namespace

TEST(TreeScannerReason, PermissionErrorsAreDeniedOthersFail)
{
    EXPECT_EQ(TreeScanner::unreadableReason(FileError::fromErrno(EACCES)),
              TreeNode::UnreadableReason::permissionDenied());
    // Both permission codes give the same reason, which carries no message, while other errors
    // keep theirs.
    EXPECT_EQ(TreeScanner::unreadableReason(FileError::fromErrno(EPERM)),
              TreeNode::UnreadableReason::permissionDenied());
    EXPECT_EQ(TreeScanner::unreadableReason(FileError::fromErrno(EIO)),
              TreeNode::UnreadableReason::failed(FileError::fromErrno(EIO).message));
}

// A FIFO or a link to a device named like the order file or like a page never hangs
// the scan nor fills memory: the order file reads as none, such a page as unreadable.
TEST_F(TreeScannerTest, SpecialFilesNeitherHangNorFillMemory)
{
    struct Case
    {
        const char *name;
        const char *special; // the name given to the special file
        bool fifo;           // else a link to /dev/zero
    };
    const Case cases[] = {
        {"FIFO order file", ".pages", true},
        {"device order file", ".pages", false},
        {"FIFO page", "x.md", true},
        {"device page", "x.md", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each round from an empty root, so the special file of the previous round can't
        // affect this one.
        QDir(root()).removeRecursively();
        write("b.md", "# B\n");
        write("a.md", "# A\n");
        const QString path = root() + QLatin1Char('/') + QLatin1String(c.special);
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
        // Reading /dev/zero never reaches an end, so a read without a limit would go on until
        // memory runs out.
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else
            link(QStringLiteral("/dev/zero"), QLatin1String(c.special));
        QElapsedTimer timer;
        timer.start();
        const TreeScanner::ScanResult result = TreeScanner().scan(rootURL());
        EXPECT_LT(timer.elapsed(), Testing::timeLimit(5000));
        ASSERT_TRUE(std::holds_alternative<DocumentationTree>(result));
        const DocumentationTree &tree = std::get<DocumentationTree>(result);
        const bool pageSpecial = QLatin1String(c.special) == QLatin1String("x.md");
        // A special file in place of the order file adds no node. In place of a page it adds a
        // third, which sorts last because its title x follows A and B.
        ASSERT_EQ(tree.children().size(), pageSpecial ? 3 : 2);
        EXPECT_EQ(tree.children()[0].id, QStringLiteral("a.md"));
        if (pageSpecial) {
            EXPECT_TRUE(tree.children()[2].status.unreadable);
        }
    }
}

// Names that differ only in normalisation are two files on Linux: two nodes, two
// ids, and file-table keys spelled as on disk, so that each opens its own file.
TEST_F(TreeScannerTest, NamesDifferingOnlyInNormalisation_AreTwoPagesKeptAsOnDisk)
{
    const QString composed = QString::fromUtf8("caf\xc3\xa9.md");
    const QString decomposed = QString::fromUtf8("cafe\xcc\x81.md");
    write(composed, "# Composed\n");
    write(decomposed, "# Decomposed\n");
    const TreeScanner::ScanResult result = TreeScanner().scan(rootURL());
    ASSERT_TRUE(std::holds_alternative<DocumentationTree>(result));
    const DocumentationTree &tree = std::get<DocumentationTree>(result);
    ASSERT_EQ(tree.children().size(), 2);
    // Compared as UTF-8 bytes, so that two spellings of the same visible name count as different.
    EXPECT_NE(tree.children().at(0).id.toUtf8(), tree.children().at(1).id.toUtf8());

    for (const auto &[name, title] : {std::pair(composed, QStringLiteral("Composed")),
                                      std::pair(decomposed, QStringLiteral("Decomposed"))}) {
        // Looking up either spelling must find its own page, as the two headings show.
        const auto node = tree.node(name);
        ASSERT_TRUE(node) << name.toStdString();
        EXPECT_EQ(node->id.toUtf8(), name.toUtf8());
        EXPECT_EQ(node->title, title);
        EXPECT_EQ(tree.fileTable().value(name).toUtf8(), name.toUtf8());
    }
    const DocumentationTree::FileTable table = tree.fileTable();
    ASSERT_EQ(table.size(), 2);
    // A key changed to the other normal form could still name the second file, so this check
    // stands beside the comparison of spellings above and doesn't replace it.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        EXPECT_TRUE(QFileInfo::exists(root() + u'/' + it.key())) << it.key().toStdString();
}
