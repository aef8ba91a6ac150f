/*
 * Drives the attachment adder against an in-memory page and two temporary folders, one for the
 * documentation and one for files that come from elsewhere. A test sets the page's bytes, hands
 * sources and an offset to the adder, then pumps the event loop until the adder is idle. Links
 * reach the page through commit, so the tests compare page text, action names and the files on
 * disk. Larger sources keep a copy running long enough to cancel it, destroy its adder or start a
 * second one.
 */
#include "Preview/Clipboard/AttachmentAdding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace Tarvel {
namespace {

// The adder's futures and timers need an application; the test makes one for its
// own time when none exists, and ends it after the adders are gone.
struct ApplicationScope
{
    ApplicationScope()
    {
        if (QCoreApplication::instance())
            return;
        // QCoreApplication keeps a reference to argc and the argv pointer, so they must outlive
        // it; statics do, locals of this constructor would not.
        static int argc = 1;
        static char name[] = "TestPreviewEditing";
        static char *argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::unique_ptr<QCoreApplication> application;
};

// Tests the condition before the clock and before running events, so one that already holds
// returns true at once. A timeout returns false, which the callers turn into a test failure.
bool waitFor(const std::function<bool()> &done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        // Without this call, results posted to this thread would not arrive while a test waits.
        // The sleep that follows keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// A page held in memory; edits apply at once.
struct FakePage : AttachmentPage
{
    QByteArray bytes;
    AttachmentContext context;
    QStringList actions;
    QList<qsizetype> selected;

    std::optional<QByteArray> documentBytes() const override { return bytes; }
    std::optional<AttachmentContext> attachmentContext() const override { return context; }
    QString lineEnding() const override { return QStringLiteral("\n"); }
    void commit(const ListEditing::Edit &edit) override
    {
        bytes = edit.bytes;
        actions.append(edit.actionName);
    }
    void selectAttachment(qsizetype offset) override { selected.append(offset); }
    void refreshAfterAttachmentEdit(bool) override {}
};

// A file that cannot be opened gives a marker, so it is not mistaken for an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + "picture";

class AttachmentAdding : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        page.context = AttachmentContext(root.path(), QStringLiteral("page.md"));
        // A fixed suffix makes the folder name predictable: page.md gets assets/page-abc123, which
        // the expected texts spell out.
        adder.setSuffixSource([] { return QStringLiteral("abc123"); });
    }

    // A file of the documentation folder, or with outside set of a folder beside it.
    QString write(const QString &relative, const QByteArray &content, bool inOutside = false)
    {
        const QString path = (inOutside ? outside : root).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // ASSERT_TRUE returns without a value, so a helper that returns a path has to use
        // EXPECT_TRUE. The file is closed, and its buffered bytes written, when it goes out of
        // scope on return.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // A file of the given size beside the folder that takes no room on disk, or an
    // empty path when it cannot be made.
    QString sparseFile(const QString &name, qint64 size) const
    {
        const QString path = QDir(outside.path()).filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0)
            return QString();
        // Extending an empty file with ftruncate leaves a hole that reads as zeros, so a 400 MiB
        // source is quick to make. The descriptor is closed whether or not this succeeds.
        const bool sized = ::ftruncate(fd, size) == 0;
        ::close(fd);
        return sized ? path : QString();
    }

    // Hidden entries are included because a partial copy can have a name that starts with a dot;
    // without them a leftover would go unnoticed. A folder that does not exist gives an empty
    // list.
    QStringList folderEntries() const
    {
        return QDir(root.filePath(QStringLiteral("assets/page-abc123")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    ApplicationScope scope; // first, so that it ends last
    QTemporaryDir root;
    QTemporaryDir outside;
    FakePage page;
    // Holds a pointer to page, so it is declared after page and destroyed before it.
    AttachmentAdder adder{&page};
};

TEST_F(AttachmentAdding, ThreeFilesBecomeThreeParagraphsInOrder)
{
    page.bytes = "Intro\n\nLast\n";
    const QList<AttachmentSource> sources = {
        {AttachmentSource::Tag::file, QUrl::fromLocalFile(write(QStringLiteral("a.png"), png, true)), {}},
        {AttachmentSource::Tag::file, QUrl::fromLocalFile(write(QStringLiteral("b [x].txt"), "bee", true)), {}},
        {AttachmentSource::Tag::file, QUrl::fromLocalFile(write(QStringLiteral("c.pdf"), "sea", true)), {}},
    };
    // Offset 5 is the end of "Intro", so the new blocks go between the two paragraphs. All links
    // are in place only once the adder is idle.
    ASSERT_TRUE(adder.add(sources, 5, false));
    ASSERT_TRUE(waitFor([&] { return adder.isIdle(); }));
    // An image takes its base name as alternative text, while the other files keep their full
    // name. Brackets are escaped with backslashes in the link text and as %5B and %5D in the path,
    // but the file on disk keeps its real name.
    EXPECT_EQ(page.bytes, "Intro\n\n![a](assets/page-abc123/a.png)\n\n[b \\[x\\].txt](assets/page-abc123/b%20%5Bx%5D.txt)"
                          "\n\n[c.pdf](assets/page-abc123/c.pdf)\n\nLast\n");
    EXPECT_EQ(page.actions, (QStringList{"Add Image", "Add File", "Add File"}));
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("assets/page-abc123/a.png"))), png);
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("assets/page-abc123/b [x].txt"))), "bee");
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("assets/page-abc123/c.pdf"))), "sea");
    // The first image starts after "Intro" and two line breaks: 5 + 2 = 7.
    EXPECT_EQ(page.selected.front(), 7);
}

TEST_F(AttachmentAdding, FilesAddedIntoACellFollowEachOtherInItsText)
{
    page.bytes = "Intro\n\n| A | B |\n|---|---|\n| x | y |\n";
    // Just after the x, which stands at byte 29, so the offset is 30.
    const qsizetype cellEnd = page.bytes.indexOf("x |") + 1;
    const QList<AttachmentSource> sources = {
        {AttachmentSource::Tag::file, QUrl::fromLocalFile(write(QStringLiteral("a.png"), png, true)), {}},
        {AttachmentSource::Tag::file, QUrl::fromLocalFile(write(QStringLiteral("c|d.txt"), "sea", true)), {}},
    };
    // The last argument is true only here, where the offset lies in a table cell. The links are
    // then joined by spaces, since a line break would end the row.
    ASSERT_TRUE(adder.add(sources, cellEnd, true));
    ASSERT_TRUE(waitFor([&] { return adder.isIdle(); }));
    // One row still, its pipes escaped, no blank line; nothing selected.
    EXPECT_EQ(page.bytes, "Intro\n\n| A | B |\n|---|---|\n"
                          "| x ![a](assets/page-abc123/a.png) [c\\|d.txt](assets/page-abc123/c%7Cd.txt) | y |\n");
    EXPECT_EQ(page.actions, (QStringList{QStringLiteral("Add Image"), QStringLiteral("Add File")}));
    EXPECT_TRUE(page.selected.isEmpty());
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("assets/page-abc123/c|d.txt"))), "sea");
}

TEST_F(AttachmentAdding, PastedImagesAreNumberedAndKeptApart)
{
    page.bytes = "Intro\n";
    const QByteArray second = png + "2";
    // Image data comes without a file name, so the files are numbered after the page's name. The
    // second call follows with no events run in between, yet it has to get page-02 and land after
    // the first image, although both name offset 5.
    ASSERT_TRUE(adder.add({{AttachmentSource::Tag::imageData, {}, png}}, 5, false));
    ASSERT_TRUE(adder.add({{AttachmentSource::Tag::imageData, {}, second}}, 5, false));
    ASSERT_TRUE(waitFor([&] { return adder.isIdle(); }));
    EXPECT_EQ(page.bytes,
              "Intro\n\n![page-01](assets/page-abc123/page-01.png)\n\n![page-02](assets/page-abc123/page-02.png)\n");
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("assets/page-abc123/page-01.png"))), png);
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("assets/page-abc123/page-02.png"))), second);
}

TEST_F(AttachmentAdding, AnIdenticalFileIsLinkedNotCopied)
{
    page.bytes = "![x](assets/page-abc123/x.png)\n";
    write(QStringLiteral("assets/page-abc123/x.png"), png);
    bool asked = false;
    page.context.askSameName = [&](const QString &, const QString &, int, std::function<void(SameNameChoice)>) {
        asked = true;
    };
    const QString source = QDir(outside.path()).filePath(QStringLiteral("x.png"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    // QFile buffers writes and this object lives to the end of the test, so it is closed here to
    // put the bytes on disk before the adder reads them.
    file.close();
    // Offset 30 is the end of the existing link: 5 bytes for ![x](, 24 for the path and 1 for the
    // closing parenthesis.
    ASSERT_TRUE(adder.add({{AttachmentSource::Tag::file, QUrl::fromLocalFile(source), {}}}, 30, false));
    ASSERT_TRUE(waitFor([&] { return adder.isIdle(); }));
    EXPECT_FALSE(asked);
    EXPECT_EQ(folderEntries(), QStringList{"x.png"});
    EXPECT_EQ(page.bytes, "![x](assets/page-abc123/x.png)\n\n![x](assets/page-abc123/x.png)\n");
}

TEST_F(AttachmentAdding, ADifferentFileOfTheSameNameIsKeptBesideIt)
{
    page.bytes = "![x](assets/page-abc123/x.png)\n";
    write(QStringLiteral("assets/page-abc123/x.png"), png);
    // Reports three uses of the existing file; that number must reach the question below as its
    // count.
    page.context.usedBy = [](const QString &path) { return path == QLatin1String("assets/page-abc123/x.png") ? 3 : 0; };
    QStringList questions;
    page.context.askSameName = [&](const QString &name, const QString &freeName, int count,
                                   std::function<void(SameNameChoice)> answer) {
        questions << name << freeName << QString::number(count);
        answer(SameNameChoice::keepBoth);
    };
    const QString source = QDir(outside.path()).filePath(QStringLiteral("x.png"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Starts with the same bytes as the existing file, so only a comparison of the whole content
    // tells the two apart.
    file.write(png + "new");
    file.close();
    ASSERT_TRUE(adder.add({{AttachmentSource::Tag::file, QUrl::fromLocalFile(source), {}}}, 30, false));
    ASSERT_TRUE(waitFor([&] { return adder.isIdle(); }));
    EXPECT_EQ(questions, (QStringList{"x.png", "x-2.png", "3"}));
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("assets/page-abc123/x.png"))), png);
    EXPECT_EQ(readFile(root.filePath(QStringLiteral("assets/page-abc123/x-2.png"))), png + "new");
    EXPECT_EQ(page.bytes, "![x](assets/page-abc123/x.png)\n\n![x-2](assets/page-abc123/x-2.png)\n");
}

TEST_F(AttachmentAdding, CancelDuringACopyLeavesNoFile)
{
    page.bytes = "Intro\n";
    const QString source = sparseFile(QStringLiteral("big.bin"), 400LL * 1024 * 1024);
    ASSERT_FALSE(source.isEmpty());
    ASSERT_TRUE(adder.add({{AttachmentSource::Tag::file, QUrl::fromLocalFile(source), {}}}, 5, false));
    AttachmentPlaceholder *placeholder = nullptr;
    // Waits until some bytes are copied while the state is still copying, so that cancel meets a
    // copy under way. value(0) gives null as long as no placeholder is shown.
    ASSERT_TRUE(waitFor([&] {
        placeholder = adder.shownPlaceholders().value(0);
        return placeholder && placeholder->state().tag == AttachmentPlaceholder::State::Tag::copying
            && placeholder->state().done > 0;
    }));
    EXPECT_EQ(placeholder->state().total, 400LL * 1024 * 1024);
    placeholder->onCancel();
    // Cancelling drops the job at once; the adder does not stay busy until the copier has stopped.
    EXPECT_TRUE(adder.isIdle());
    // The copier is done with the file once a later job has run.
    ASSERT_TRUE(adder.add({{AttachmentSource::Tag::imageData, {}, png}}, 5, false));
    ASSERT_TRUE(waitFor([&] { return adder.isIdle(); }));
    EXPECT_EQ(folderEntries(), QStringList{"page-01.png"});
    EXPECT_EQ(page.actions, QStringList{"Add Image"});
}

TEST_F(AttachmentAdding, AnAdderClosedDuringACopyEditsNothingAndLeavesNoPartial)
{
    page.bytes = "Intro\n";
    const QString source = sparseFile(QStringLiteral("big.bin"), 400LL * 1024 * 1024);
    ASSERT_FALSE(source.isEmpty());
    // A separate adder, since the fixture's one lives until the test is over. SetUp gave the
    // suffix only to that one, so it is set again here.
    auto closing = std::make_unique<AttachmentAdder>(&page);
    closing->setSuffixSource([] { return QStringLiteral("abc123"); });
    ASSERT_TRUE(closing->add({{AttachmentSource::Tag::file, QUrl::fromLocalFile(source), {}}}, 5, false));
    ASSERT_TRUE(waitFor([&] {
        const AttachmentPlaceholder *placeholder = closing->shownPlaceholders().value(0);
        return placeholder && placeholder->state().done > 0;
    }));
    closing.reset();
    // Whatever the finished copy posts must reach no one.
    QCoreApplication::processEvents();
    // Events are run before and after a pause, so a result posted late by the copy is delivered
    // too and would show up as an edit.
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.bytes, "Intro\n");
    EXPECT_TRUE(page.actions.isEmpty());
    for (const QString &entry : folderEntries())
        EXPECT_FALSE(entry.endsWith(QLatin1String("partial"))) << entry.toStdString();
}

TEST_F(AttachmentAdding, TwoPagesAddingTheSameNameAtOnceKeepBothFiles)
{
    // Two views of one page, each with its own adder, copying at the same time.
    page.bytes = "![x](assets/page-abc123/x.txt)\n";
    write(QStringLiteral("assets/page-abc123/old.txt"), "old");
    FakePage other;
    other.bytes = page.bytes;
    other.context = page.context;
    // Given no suffix source, so the name abc123 can reach it only through the link in its page or
    // the folder on disk.
    AttachmentAdder otherAdder(&other);
    const auto keepBoth = [](const QString &, const QString &, int, std::function<void(SameNameChoice)> answer) {
        answer(SameNameChoice::keepBoth);
    };
    page.context.askSameName = keepBoth;
    other.context.askSameName = keepBoth;
    // Both are 20 MiB, to let the copies overlap, and of equal length, so only their content tells
    // them apart.
    const QByteArray first(20 * 1024 * 1024, 'a');
    const QByteArray second(20 * 1024 * 1024, 'b');
    QDir(outside.path()).mkpath(QStringLiteral("one"));
    QDir(outside.path()).mkpath(QStringLiteral("two"));
    const QString one = QDir(outside.path()).filePath(QStringLiteral("one/x.txt"));
    const QString two = QDir(outside.path()).filePath(QStringLiteral("two/x.txt"));
    for (const auto &[path, content] : {std::pair{one, first}, std::pair{two, second}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ASSERT_TRUE(adder.add({{AttachmentSource::Tag::file, QUrl::fromLocalFile(one), {}}}, 0, false));
    ASSERT_TRUE(otherAdder.add({{AttachmentSource::Tag::file, QUrl::fromLocalFile(two), {}}}, 0, false));
    // Kept in a variable so that the messages of placeholders still shown are reported before the
    // assertion below ends the test.
    const bool idle = waitFor([&] { return adder.isIdle() && otherAdder.isIdle(); }, 8000);
    for (AttachmentAdder *a : {&adder, &otherAdder})
        for (AttachmentPlaceholder *p : a->shownPlaceholders())
            ADD_FAILURE() << p->message().toStdString();
    ASSERT_TRUE(idle);
    const QString folder = QStringLiteral("assets/page-abc123/");
    const QByteArray x = readFile(root.filePath(folder + QStringLiteral("x.txt")));
    const QByteArray x2 = readFile(root.filePath(folder + QStringLiteral("x-2.txt")));
    // Either copy may claim x.txt first, so both outcomes are right as long as neither content is
    // lost or mixed.
    EXPECT_TRUE((x == first && x2 == second) || (x == second && x2 == first));
    EXPECT_EQ(folderEntries(), (QStringList{"old.txt", "x-2.txt", "x.txt"}));
    EXPECT_NE(page.bytes, other.bytes); // each links the file it copied
}

TEST_F(AttachmentAdding, TheLinkFollowsEditsMadeWhileCopying)
{
    page.bytes = "One\n\nTwo\n";
    const QString source = write(QStringLiteral("f.txt"), "f", true);
    // Offset 3 is the end of "One". The text put above it is 6 bytes long, so that place moves to
    // 9, and offset 3 then lies inside "Zero".
    ASSERT_TRUE(adder.add({{AttachmentSource::Tag::file, QUrl::fromLocalFile(source), {}}}, 3, false));
    page.bytes = "Zero\n\nOne\n\nTwo\n"; // typed above before the copy ends
    ASSERT_TRUE(waitFor([&] { return adder.isIdle(); }));
    EXPECT_EQ(page.bytes, "Zero\n\nOne\n\n[f.txt](assets/page-abc123/f.txt)\n\nTwo\n");
}

TEST_F(AttachmentAdding, AFolderOrStalePartialIsNoFile)
{
    page.bytes = "![x](assets/page-abc123/x.png)\n";
    write(QStringLiteral("assets/page-abc123/x.png"), png);
    // Stands for what an interrupted copy leaves behind. The add below must remove it even though
    // its own source is refused.
    write(QStringLiteral("assets/page-abc123/.y.png.tarvel-partial"), "half");
    ASSERT_TRUE(adder.add({{AttachmentSource::Tag::file, QUrl::fromLocalFile(outside.path()), {}}}, 30, false));
    AttachmentPlaceholder *placeholder = nullptr;
    ASSERT_TRUE(waitFor([&] {
        placeholder = adder.shownPlaceholders().value(0);
        return placeholder && placeholder->state().tag == AttachmentPlaceholder::State::Tag::failed;
    }));
    EXPECT_EQ(placeholder->message(), QFileInfo(outside.path()).fileName()
                                          + QStringLiteral(" wasn\u2019t added \u2014 folders can\u2019t be added."));
    EXPECT_EQ(folderEntries(), QStringList{"x.png"}); // the stale partial is swept
    // The failed placeholder stays until it is removed; after that the adder must be idle, with no
    // edit recorded.
    placeholder->onRemove();
    EXPECT_TRUE(adder.isIdle());
    EXPECT_TRUE(page.actions.isEmpty());
}

TEST(AttachmentPlaceholder, ProgressInDecimalUnits)
{
    // Units are powers of 1000 and both numbers are rounded: 1.2 MB becomes 1 and 2.5 MB becomes
    // 3.
    EXPECT_EQ(AttachmentPlaceholder::progressText(1200000, 2500000), QStringLiteral("1 of 3 MB"));
    // A total that would round to 0 is shown as 1, so 400 bytes here and 0 bytes below both read
    // as 1 KB.
    EXPECT_EQ(AttachmentPlaceholder::progressText(0, 400), QStringLiteral("0 of 1 KB"));
    // 500 bytes round up to 1 KB, and 999499 bytes stay at 999 KB; one byte more would round to
    // 1000.
    EXPECT_EQ(AttachmentPlaceholder::progressText(500, 999499), QStringLiteral("1 of 999 KB"));
    EXPECT_EQ(AttachmentPlaceholder::progressText(0, 0), QStringLiteral("0 of 1 KB"));
}

TEST_F(AttachmentAdding, ReplaceRewritesOnlyTheImageSource)
{
    page.bytes = "Intro\n\n![Chart](old.png \"Q3\")\n\nLast\n";
    const QString source = write(QStringLiteral("new.png"), png, true);
    // Offset 7 is where the image starts. Its present source is passed along as well, so a
    // different image found there after the copy can be told from the one meant.
    ASSERT_TRUE(adder.replace(7, "old.png", {AttachmentSource::Tag::file, QUrl::fromLocalFile(source), {}}));
    ASSERT_TRUE(waitFor([&] { return adder.isIdle(); }));
    EXPECT_EQ(page.bytes, "Intro\n\n![Chart](assets/page-abc123/new.png \"Q3\")\n\nLast\n");
    EXPECT_EQ(page.actions, QStringList{"Replace Image"});
    EXPECT_EQ(page.selected, QList<qsizetype>{7});
}

// The page changes while the file is copied: another image now stands at the offset,
// or the image was edited. Neither is overwritten; the file is added as a block.
TEST_F(AttachmentAdding, ReplaceOfAnImageChangedMeanwhileAddsABlockInstead)
{
    struct Case
    {
        const char *name;
        QByteArray edited;
        QByteArray expected;
    };
    const Case cases[] = {
        {"another image at the offset", "Intro\n\n![Logo](logo.png)\n\nLast\n",
         "Intro\n\n![Logo](logo.png)\n\n![new](assets/page-abc123/new.png)\n\nLast\n"},
        {"the image itself edited", "Intro\n\n![Chart](other.png)\n\nLast\n",
         "Intro\n\n![Chart](other.png)\n\n![new](assets/page-abc123/new.png)\n\nLast\n"},
    };
    const QString source = write(QStringLiteral("new.png"), png, true);
    // Both rounds share one folder. The second finds new.png there from the first with the same
    // bytes, so it is linked again and not copied as new-2.png.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page.bytes = "Intro\n\n![Chart](old.png)\n\nLast\n";
        page.actions.clear();
        ASSERT_TRUE(adder.replace(7, "old.png", {AttachmentSource::Tag::file, QUrl::fromLocalFile(source), {}}));
        // Set after replace returns and before events are run, so the change is in place when the
        // adder comes to write the link.
        page.bytes = c.edited;
        ASSERT_TRUE(waitFor([&] { return adder.isIdle(); }));
        EXPECT_EQ(page.bytes, c.expected);
        EXPECT_EQ(page.actions, QStringList{"Add Image"});
    }
}

} // namespace
} // namespace Tarvel
