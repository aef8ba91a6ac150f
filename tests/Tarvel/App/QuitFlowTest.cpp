/*
 * Runs quitting, termination and window closing against a real model whose page writes are
 * refused, to pin down what the user is asked and what is kept. Pages are edited through the
 * folder's documents and stay unsaved; quitting then goes through a scripted prompter, while
 * termination asks nothing and reports the copies it wrote. SetUp opens one folder in two windows,
 * and the session and closing tests count on those two. The last tests need no model: they put
 * single pages into a state by hand and check the wording of the warning.
 */
#include "App/AppTestSupport.h"

#include "Tarvel/App/QuitFlow.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// Reads pages from disk and refuses every write, so edited pages stay unsaved.
class RefusingWriter final : public PageWriting
{
public:
    QFuture<FileResult<QByteArray>> readPageBytes(const QUrl &url) override { return reader.readPageBytes(url); }
    QFuture<WriteResult> writePage(const QByteArray &, const QUrl &, const std::optional<QByteArray> &, bool) override
    {
        // The count shows a test that a write was tried. The failure comes back as a finished
        // future, so nothing has to be waited for here.
        ++refused;
        return QtFuture::makeReadyFuture(WriteResult::failed(SaveFailure::diskFull()));
    }

    CoordinatedPageWriter reader;
    int refused = 0;
};

// Answers the unsaved-pages question from a script and records what it was shown.
class ScriptedPrompter final : public UnsavedPagesPrompter
{
public:
    void ask(const UnsavedPagesAlert &alert, std::function<void(Choice)> answer) override
    {
        alerts.append(alert);
        // The answer is given before ask returns, so a test must set choice before it starts the
        // quit.
        answer(choice);
    }
    void saveCopies(const QList<std::shared_ptr<PageDocument>> &documents, std::function<void()> done) override
    {
        // Only counts the documents handed over and writes no file; done is called at once so the
        // flow can go on.
        copiesOffered += documents.size();
        done();
    }

    Choice choice = Choice::cancel;
    QList<UnsavedPagesAlert> alerts;
    qsizetype copiesOffered = 0;
};

class QuitFlowTest : public AppModelFixture
{
protected:
    void SetUp() override
    {
        // The base part must run first: it opens the settings file that the model below is given.
        AppModelFixture::SetUp();
        AppModel::Services services;
        services.clock = &clock;
        services.scheduler = &scheduler;
        // The model is built here and not through makeModel because its document services must
        // carry the refusing writer. The writer is shared, so the tests can still read its count.
        services.documents = {writer, &clock, &scheduler, [](const QString &) { return std::optional<FileError>(); }};
        model = std::make_unique<AppModel>(location(), defaults.get(), QStringLiteral("tarvel"),
                                           TreeScanner::Options{}, services);
        const QString path = makeFolder(QStringLiteral("Guide"));
        writeTextFile(path + QStringLiteral("/install.md"), "# Install\n");
        const AppModel::OpenResult opened = open(path);
        ASSERT_EQ(opened.kind, AppModel::OpenResult::Kind::opened);
        // The asynchronous open yields the folder's identity; this call turns it into the
        // OpenFolder that edit works on. The check of kind above comes first because opened.folder
        // is dereferenced here.
        folder = model->openFolder(*opened.folder);
        // The two routes differ only in their random ids, so both windows show the same folder.
        for (int i = 0; i < 2; ++i)
            windows.append(WindowRoute{QUuid::createUuid(), *opened.folder, std::nullopt, std::nullopt});
        for (const WindowRoute &route : windows)
            model->windowAppeared(route);
    }

    // Takes a path relative to the folder, which serves both as the page id and as the end of the
    // file URL. The page must already exist on disk, since the edit is an insertion at offset 0
    // into the loaded text: "# Install\n" becomes "Edited. # Install\n".
    void edit(const char *page)
    {
        const QString id = QString::fromLatin1(page);
        auto document = folder->documents().open(id, QUrl::fromLocalFile(folder->url().toLocalFile() + u'/' + id));
        ASSERT_TRUE(waitFor(document));
        ASSERT_TRUE(document.result());
        document.result()->replace(0, 0, "Edited. ", QStringLiteral("Typing"), true);
    }

    // Runs the whole quit flow and returns its answer. If none arrives in time the optional stays
    // empty, which equals neither true nor false, so the caller's comparison fails as well.
    std::optional<bool> quit()
    {
        std::optional<bool> answer;
        QuitFlow::run(*model, prompter, [&](bool quit) { answer = quit; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        return answer;
    }

    std::shared_ptr<RefusingWriter> writer = std::make_shared<RefusingWriter>();
    ScriptedPrompter prompter;
    OpenFolder *folder = nullptr;
    QList<WindowRoute> windows;
};

TEST_F(QuitFlowTest, NoUnsavedPagesQuitsAndTheSessionKeepsEveryWindow)
{
    // Removed so that the session read at the end must have been written after this point.
    QFile::remove(location().filePath(AppStateLocation::sessionFileName));
    EXPECT_EQ(quit(), true);
    EXPECT_TRUE(prompter.alerts.isEmpty());
    EXPECT_TRUE(model->isTerminating());
    for (const WindowRoute &route : windows)
        model->windowDisappeared(route); // windows closing while quitting stay in the session
    EXPECT_EQ(SessionFile::read(location()).windows.size(), 2);
}

using Choice = UnsavedPagesPrompter::Choice;

// One answer to the unsaved-pages question and what has to follow from it. The quits value is
// checked twice, as the answer of the flow and as the terminating state of the model, so the two
// cannot drift apart.
struct QuitCase
{
    const char *name;
    // Paths of the pages to edit; their number is also the expected number of refused writes.
    QList<const char *> edited;
    Choice choice;
    bool quits;
    // How many documents the prompter is to be handed for copying, which is 0 unless the choice is
    // saveCopy.
    qsizetype copies;
    const char *message;
    const char *informative;
};

class QuitAnswerTest : public QuitFlowTest, public ::testing::WithParamInterface<QuitCase>
{
};

TEST_P(QuitAnswerTest, UnsavedPagesAreListedAndTheAnswerDecides)
{
    const QuitCase &test = GetParam();
    for (const char *page : test.edited)
        edit(page);
    // Set before quit, because the prompter answers from inside ask.
    prompter.choice = test.choice;

    EXPECT_EQ(quit(), test.quits);
    EXPECT_EQ(writer->refused, test.edited.size()); // every page was flushed before asking
    ASSERT_EQ(prompter.alerts.size(), 1);
    const UnsavedPagesAlert &alert = prompter.alerts.first();
    EXPECT_EQ(alert.message, QString::fromUtf8(test.message));
    EXPECT_EQ(alert.informativeText, QString::fromUtf8(test.informative));
    EXPECT_EQ(std::tuple(alert.saveCopyButton, alert.cancelButton, alert.discardButton),
              std::tuple(QStringLiteral("Save a Copy…"), QStringLiteral("Cancel"), QStringLiteral("Quit Without Saving")));
    EXPECT_EQ(prompter.copiesOffered, test.copies);
    EXPECT_EQ(model->isTerminating(), test.quits);
    // A static flag, not part of the model; none of the three answers may set it.
    EXPECT_FALSE(QuitFlow::relaunchRequested);
}

// Only discarding quits. Saving copies hands over both pages and still expects quits to be false.
// In that case the text names “Guide” before “Install” although install.md is edited first, so the
// order of editing does not decide the order of the lines.
INSTANTIATE_TEST_SUITE_P(
    Answers, QuitAnswerTest,
    // Pages are named by their titles (Home by the documentation's), and each write
    // failed because the disk is full.
    ::testing::Values(QuitCase{"CancelStays", {"install.md"}, Choice::cancel, false, 0, "“Install” couldn’t be saved.",
                               "Tarvel couldn’t save this page because the disk is full. "
                               "If you quit, your recent changes will be lost."},
                      QuitCase{"SaveACopyStays", {"install.md", "README.md"}, Choice::saveCopy, false, 2,
                               "2 pages couldn’t be saved.",
                               "“Guide”: Tarvel couldn’t save this page because the disk is full.\n"
                               "“Install”: Tarvel couldn’t save this page because the disk is full.\n\n"
                               "If you quit, your recent changes will be lost."},
                      QuitCase{"QuitWithoutSavingQuits", {"install.md"}, Choice::discard, true, 0,
                               "“Install” couldn’t be saved.",
                               "Tarvel couldn’t save this page because the disk is full. "
                               "If you quit, your recent changes will be lost."}),
    [](const auto &info) { return std::string(info.param.name); });

// A file that cannot be opened gives a marker text, so a comparison cannot mistake it for an empty
// file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST_F(QuitFlowTest, TerminatingAsksNothingKeepsACopyOfEveryUnsavedPageAndWritesTheSession)
{
    const QString root = folder->url().toLocalFile();
    // Two pages share the file name notes.md, so copies that dropped the folder would collide.
    writeTextFile(root + QStringLiteral("/a/notes.md"), "# A\n");
    writeTextFile(root + QStringLiteral("/b/notes.md"), "# B\n");
    for (const char *page : {"install.md", "a/notes.md", "b/notes.md"})
        edit(page);
    // Removed so that the two windows counted at the end come from a file written later than this.
    QFile::remove(location().filePath(AppStateLocation::sessionFileName));

    std::optional<QStringList> copies;
    QuitFlow::terminate(*model, [&](const QStringList &written) { copies = written; });
    ASSERT_TRUE(waitUntil([&] { return copies.has_value(); }));
    EXPECT_TRUE(prompter.alerts.isEmpty());
    // The writer refuses termination's saves too, which is why all three pages end up as copies.
    EXPECT_EQ(writer->refused, 3); // each page was tried first
    ASSERT_EQ(copies->size(), 3);
    QMap<QString, QByteArray> kept;
    for (const QString &copy : *copies) {
        EXPECT_TRUE(copy.startsWith(location().directory + QStringLiteral("/Unsaved Pages/"))) << copy.toStdString();
        // The key is the last folder and the file name of the copy. The page at the top of the
        // folder is expected under the documentation's name, as Guide/install.md, the others under
        // their own folder. Two copies with the same key would leave fewer than three entries and
        // fail the comparison below.
        kept.insert(QFileInfo(copy).dir().dirName() + u'/' + QFileInfo(copy).fileName(), contents(copy));
    }
    const QMap<QString, QByteArray> expected{{QStringLiteral("Guide/install.md"), "Edited. # Install\n"},
                                             {QStringLiteral("a/notes.md"), "Edited. # A\n"},
                                             {QStringLiteral("b/notes.md"), "Edited. # B\n"}};
    EXPECT_EQ(kept, expected);
    // The pages themselves are as they were on disk.
    EXPECT_EQ(contents(root + QStringLiteral("/install.md")), "# Install\n");
    EXPECT_EQ(contents(root + QStringLiteral("/a/notes.md")), "# A\n");
    EXPECT_TRUE(model->isTerminating());
    EXPECT_EQ(SessionFile::read(location()).windows.size(), 2);
}

TEST_F(QuitFlowTest, ACopyTheStateFolderCannotTakeGoesBesideThePageAndReplacesNothing)
{
    edit("install.md");
    const QString root = folder->url().toLocalFile();
    // "Unsaved Pages" cannot be made in the state folder: a file stands in its place.
    const QString blocked = location().directory + QStringLiteral("/Unsaved Pages");
    // With a plain file at this path no folder can be made there, which forces the copy to go
    // elsewhere.
    writeTextFile(blocked, "not a folder");
    QStringList kept;
    // The page is still unsaved after the first round, so the second one needs a name too. The
    // first copy already holds "install (unsaved changes).md", and the second must take " 2"
    // instead of overwriting it.
    for (int round = 0; round < 2; ++round) {
        std::optional<QStringList> copies;
        QuitFlow::terminate(*model, [&](const QStringList &written) { copies = written; });
        ASSERT_TRUE(waitUntil([&] { return copies.has_value(); }));
        ASSERT_EQ(copies->size(), 1);
        kept += *copies;
    }
    EXPECT_EQ(QFileInfo(kept[0]).fileName(), QStringLiteral("install (unsaved changes).md"));
    EXPECT_EQ(QFileInfo(kept[1]).fileName(), QStringLiteral("install (unsaved changes) 2.md"));
    for (const QString &copy : kept) {
        EXPECT_EQ(QFileInfo(copy).dir(), QDir(root));
        EXPECT_EQ(contents(copy), "Edited. # Install\n");
    }
    // Neither the file in the way nor the page itself may be changed by the fallback.
    EXPECT_EQ(contents(blocked), "not a folder");
    EXPECT_EQ(contents(root + QStringLiteral("/install.md")), "# Install\n");
}

TEST_F(QuitFlowTest, ClosingOneOfTwoWindowsOnAFolderLosesNothing)
{
    edit("install.md");
    // Forces the write to be tried and refused, so the page is unsaved because of a full disk and
    // not merely waiting for a save.
    ASSERT_TRUE(waitFor(model->flushAll()));
    // The other window still shows the folder, so closing this one gives up nothing. Once
    // windows[1] has gone, the same question about the same window returns the unsaved page.
    EXPECT_TRUE(model->documentsBlockingClose(windows[0].id).isEmpty());
    model->windowDisappeared(windows[1]);
    EXPECT_EQ(model->documentsBlockingClose(windows[0].id).size(), 1);
    // Passing false picks the wording for closing a window; the reason tests pass true to get the
    // one for quitting.
    const UnsavedPagesAlert alert = UnsavedPagesAlert::make(model->documentsBlockingClose(windows[0].id), false,
                                                            &UnsavedPagesAlert::fileNameTitle);
    EXPECT_EQ(alert.discardButton, QStringLiteral("Close Without Saving"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("Tarvel couldn’t save this page because the disk is full. "
                                                    "If you close the window, your recent changes will be lost."));
}

// A page whose state tells why it is unsaved, and what the warning says about it.
struct ReasonCase
{
    const char *name;
    // Puts a newly built page into the state under test. It runs on a separate page for the single
    // and the several-page warning.
    std::function<void(PageDocument &)> make;
    const char *alone;   // the informative text when it is the only page
    const char *amongst; // its line when it is one of several
};

class UnsavedReasonTest : public ::testing::TestWithParam<ReasonCase>
{
};

// Builds the page straight from bytes, without a folder or a writer. The URL is the same for each
// page made here, so tests tell pages apart by id.
std::shared_ptr<PageDocument> unsavedPage(const char *id, const std::function<void(PageDocument &)> &make)
{
    auto document = std::make_shared<PageDocument>(QString::fromUtf8(id), QUrl::fromLocalFile(QStringLiteral("/d/x.md")),
                                                   QByteArray("# X\n"));
    make(*document);
    return document;
}

// The title lookup handed to the alert. Its titles differ from the file names, so a warning that
// fell back to setup.md would be noticed.
QString titleOf(const PageDocument &document)
{
    return document.pageID() == QStringLiteral("setup.md") ? QStringLiteral("Setup Guide") : QStringLiteral("Other");
}

TEST_P(UnsavedReasonTest, TheWarningSaysWhyBeforeWhatIsLost)
{
    const ReasonCase &test = GetParam();
    const UnsavedPagesAlert one = UnsavedPagesAlert::make({unsavedPage("setup.md", test.make)}, true, &titleOf);
    EXPECT_EQ(one.message, QStringLiteral("“Setup Guide” couldn’t be saved.")) << "named by its title";
    EXPECT_EQ(one.informativeText, QString::fromUtf8(test.alone));

    // The second page's function does nothing, so that page adds to the count of 2 but has no
    // reason to report. The expected text is therefore one line from the case, a blank line and
    // the closing sentence.
    const UnsavedPagesAlert two = UnsavedPagesAlert::make(
        {unsavedPage("setup.md", test.make), unsavedPage("other.md", [](PageDocument &) {})}, false, &titleOf);
    EXPECT_EQ(two.message, QStringLiteral("2 pages couldn’t be saved."));
    EXPECT_EQ(two.informativeText,
              QString::fromUtf8(test.amongst)
                  + QStringLiteral("\n\nIf you close the window, your recent changes will be lost."))
        << "a page whose state tells nothing adds no line";
}

INSTANTIATE_TEST_SUITE_P(
    States, UnsavedReasonTest,
    ::testing::Values(
        ReasonCase{"ChangedOnDisk", [](PageDocument &page) { page.setState(PageDocument::State::conflict(std::nullopt)); },
                   "It changed on disk while you were editing it. If you quit, your recent changes will be lost.",
                   "“Setup Guide” changed on disk."},
        ReasonCase{"DeletedOnDisk", [](PageDocument &page) { page.setState(PageDocument::State::deleted()); },
                   "It was deleted on disk. If you quit, your recent changes will be lost.",
                   "“Setup Guide” was deleted on disk."},
        ReasonCase{"WriteFailed",
                   [](PageDocument &page) { page.setState(PageDocument::State::failed(SaveFailure::permission())); },
                   "Tarvel couldn’t save this page because it no longer has permission to write to it. "
                   "If you quit, your recent changes will be lost.",
                   "“Setup Guide”: Tarvel couldn’t save this page because it no longer has permission to write to it."},
        ReasonCase{"FolderGone", [](PageDocument &page) { page.setIsWaitingForFolder(true); },
                   "Its folder is not available. If you quit, your recent changes will be lost.",
                   "“Setup Guide” is in a folder that is not available."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvel
