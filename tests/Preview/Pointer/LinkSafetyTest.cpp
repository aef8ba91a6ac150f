/*
 * Checks how classifyLink turns a rendered link into an action: open a page, hand a URL to the
 * desktop, open a file, or refuse with a reason. The fixture builds a real folder on disk for each
 * test, because the answers for files depend on permissions, symbolic links and whether the path
 * exists. One table covers the kinds of target, and two smaller tests cover the values an action
 * carries and the case without a folder.
 */
#include "Preview/Pointer/LinkSafety.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

using Target = RenderLink::Target;
using Tag = LinkAction::Tag;
using Refusal = LinkAction::Refusal;

// Leaves the other fields of the link at their defaults, so a result depends on the target and the
// folder alone.
RenderLink linkTo(Target target)
{
    RenderLink link;
    link.target = std::move(target);
    return link;
}

// A documentation folder with an ordinary file, a program, a launcher and a symbolic
// link that leads out of the folder, next to a file outside it.
class LinkSafetyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder must exist before anything is written below it; a fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(outer.isValid());
        ASSERT_TRUE(QDir(outer.path()).mkdir(QStringLiteral("docs")));
        folder = outer.path() + QStringLiteral("/docs");
        write(folder + QStringLiteral("/report.pdf"));
        // The owner's execute bit is what makes this an executable for the tests; the other files
        // are written without it.
        write(folder + QStringLiteral("/tool.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The capital letter in the suffix makes the launcher case cover names that differ in
        // case. The file has no execute bit, so the launcher refusal can't come from its
        // permissions.
        write(folder + QStringLiteral("/Run.Desktop"));
        write(outer.path() + QStringLiteral("/secret.txt"));
        // The first argument is what the link points to and the second is the link itself. Its own
        // path lies in the folder, so only resolving it shows that it leads outside.
        ASSERT_TRUE(QFile::link(outer.path() + QStringLiteral("/secret.txt"), folder + QStringLiteral("/inside.txt")));
        QDir(folder).mkdir(QStringLiteral("assets"));
    }

    // Writes one byte, closes the file and then sets exactly the given permissions, so the result
    // does not depend on the umask of the process.
    static void write(const QString &path, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        ASSERT_TRUE(file.setPermissions(permissions));
    }

    // Joins the parts as text and does not resolve dots here, so that cases such as
    // "../secret.txt" leave that work to classifyLink.
    QUrl local(const QString &relative) const { return QUrl::fromLocalFile(folder + QLatin1Char('/') + relative); }

    // Removes the whole tree when the fixture is destroyed, so the tests share no files.
    QTemporaryDir outer;
    QString folder;
};

TEST_F(LinkSafetyTest, FollowsOnlyWhatTheSafetyRulesAllow)
{
    struct Case
    {
        const char *name;
        Target target;
        Tag tag;
        Refusal refusal;
    };
    // The same file is tried both as a file target and as an external file URL, and the answer
    // must not depend on which. Where several refusals could apply, the row fixes which one is
    // told: "/bin/sh" gives outsideFolder, whereas "tool.sh" in the folder gives executable.
    const Case cases[] = {
        {"page", Target::page(QStringLiteral("guide/install.md"), QStringLiteral("setup")), Tag::openPage, Refusal::none},
        {"section", Target::section(QStringLiteral("guide")), Tag::openPage, Refusal::none},
        {"https", Target::external(QUrl(QStringLiteral("https://example.org/a"))), Tag::openDesktop, Refusal::none},
        {"httpUpperCase", Target::external(QUrl(QStringLiteral("HTTP://example.org"))), Tag::openDesktop, Refusal::none},
        {"mailto", Target::external(QUrl(QStringLiteral("mailto:someone@example.org"))), Tag::openDesktop, Refusal::none},
        {"javascript", Target::external(QUrl(QStringLiteral("javascript:alert(1)"))), Tag::refuse, Refusal::scheme},
        {"ftp", Target::external(QUrl(QStringLiteral("ftp://example.org/f"))), Tag::refuse, Refusal::scheme},
        {"smb", Target::external(QUrl(QStringLiteral("smb://server/share"))), Tag::refuse, Refusal::scheme},
        {"fileInside", Target::file(local(QStringLiteral("report.pdf"))), Tag::openFile, Refusal::none},
        {"fileSchemeInside", Target::external(local(QStringLiteral("report.pdf"))), Tag::openFile, Refusal::none},
        {"executable", Target::file(local(QStringLiteral("tool.sh"))), Tag::refuse, Refusal::executable},
        {"executableByFileScheme", Target::external(local(QStringLiteral("tool.sh"))), Tag::refuse, Refusal::executable},
        {"launcher", Target::file(local(QStringLiteral("Run.Desktop"))), Tag::refuse, Refusal::launcher},
        {"outside", Target::external(QUrl::fromLocalFile(outer.path() + QStringLiteral("/secret.txt"))), Tag::refuse,
         Refusal::outsideFolder},
        {"dotDotOutside", Target::file(local(QStringLiteral("../secret.txt"))), Tag::refuse, Refusal::outsideFolder},
        {"symlinkOutside", Target::file(local(QStringLiteral("inside.txt"))), Tag::refuse, Refusal::outsideFolder},
        {"systemProgram", Target::external(QUrl::fromLocalFile(QStringLiteral("/bin/sh"))), Tag::refuse,
         Refusal::outsideFolder},
        {"folderNotFile", Target::file(local(QStringLiteral("assets"))), Tag::refuse, Refusal::notAFile},
        {"missingFile", Target::file(local(QStringLiteral("gone.pdf"))), Tag::refuse, Refusal::notAFile},
        {"remoteFileTarget", Target::file(QUrl(QStringLiteral("https://example.org/x.pdf"))), Tag::refuse, Refusal::scheme},
        {"broken", Target::broken(), Tag::refuse, Refusal::broken},
    };
    for (const Case &c : cases) {
        const LinkAction action = classifyLink(linkTo(c.target), folder);
        EXPECT_EQ(action.tag, c.tag) << c.name;
        // The tag alone would let a link be refused for the wrong reason, so the reason is
        // compared too; it is none for links that are followed.
        EXPECT_EQ(action.refusal, c.refusal) << c.name;
    }
}

TEST_F(LinkSafetyTest, PageLinksKeepTheirAnchorAndFilesTheirRealPath)
{
    const LinkAction page = classifyLink(linkTo(Target::page(QStringLiteral("a.md"), QStringLiteral("intro"))), folder);
    EXPECT_EQ(page.page, QStringLiteral("a.md"));
    EXPECT_EQ(page.anchor, QStringLiteral("intro"));
    // The path goes through "assets", which SetUp creates, and back out; the action must carry the
    // resolved path without the detour.
    const LinkAction file = classifyLink(linkTo(Target::file(local(QStringLiteral("assets/../report.pdf")))), folder);
    ASSERT_EQ(file.tag, Tag::openFile);
    // The temporary folder may itself be reached through a symbolic link, so the expected path is
    // made canonical as well.
    EXPECT_EQ(file.url.toLocalFile(), QFileInfo(folder + QStringLiteral("/report.pdf")).canonicalFilePath());
}

TEST_F(LinkSafetyTest, WithoutAFolderNoFileOpens)
{
    // The same file opens when the folder is given, so this refusal comes from the empty folder
    // path alone.
    EXPECT_EQ(classifyLink(linkTo(Target::file(local(QStringLiteral("report.pdf")))), QString()).refusal,
              Refusal::outsideFolder);
}

} // namespace
