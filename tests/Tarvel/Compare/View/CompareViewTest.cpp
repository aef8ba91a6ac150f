/*
 * Drives the compare sheet, the two banners and the dialogs for saving a copy as real widgets,
 * with real files in temporary folders. The sheet tests act on buttons and the editor and then
 * read the CompareModel, which holds the resolutions; the banner tests change a document's state
 * or a name and read what is visible. The copy tests start a save, find its dialogs by object name
 * among the host's children, answer them and wait for the callback. Dialogs and updates arrive
 * through the event loop, so steps are separated by processEvents or by polling, and their order
 * matters.
 */
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Tarvel/Compare/CompareModel.h"
#include "Tarvel/Compare/View/CompareSession.h"
#include "Tarvel/Compare/View/CompareSheet.h"
#include "Tarvel/Compare/View/ConflictEditor.h"
#include "Tarvel/Compare/View/FolderBanner.h"
#include "Tarvel/Compare/View/PageBanner.h"
#include "Tarvel/Compare/View/SaveCopy.h"
#include "Tarvel/Documents/PageDocument.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace Tarvel {
namespace {

// "Alpha." and "Beta." stand here once each. The tests edit by replacing them, and replace changes
// every occurrence, so a second one would alter more than one paragraph.
const QByteArray base = "# Guide\n\n## Setup\n\nAlpha.\n\n## Usage\n\nBeta.\n";

// Disk and mine change the same two paragraphs in different ways, so the merge against the base
// finds two conflicts, one in each section.
std::unique_ptr<CompareModel> twoConflicts()
{
    CompareModel::Initial values;
    values.title = QStringLiteral("Guide");
    values.base = base;
    // replace works in place, so each version starts from its own copy of the constant base.
    values.disk = QByteArray(base).replace("Alpha.", "Alpha on disk.").replace("Beta.", "Beta on disk.");
    values.mine = QByteArray(base).replace("Alpha.", "Alpha of mine.").replace("Beta.", "Beta of mine.");
    values.baseDate = QDateTime::currentDateTime();
    return std::make_unique<CompareModel>(values);
}

// With TARVEL_SCREENSHOTS set, a picture of the widget for review.
void saveShot(QWidget *widget, const QString &name)
{
    // QPixmap::save creates no folder, so the one named in the variable has to exist already.
    const QString folder = qEnvironmentVariable("TARVEL_SCREENSHOTS");
    if (!folder.isEmpty())
        widget->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// Up to 200 rounds of 10 ms, thus about two seconds, during which events are handled. The
// condition is asked once more at the end, so one that came true in the last round still counts.
// It may run many times and has to bear that; if it holds at once, no events are processed.
bool waitForShown(const std::function<bool()> &condition)
{
    for (int round = 0; round < 200 && !condition(); ++round)
        QTest::qWait(10);
    return condition();
}

// isVisibleTo asks whether the label would show if the widget itself did, so a label hidden within
// the widget does not count while an unshown widget does no harm. The text has to match as a
// whole.
bool hasLabel(const QWidget &widget, const QString &text)
{
    for (const QLabel *label : widget.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&widget) && label->text() == text)
            return true;
    }
    return false;
}

TEST(CompareSheet, ConflictsAreWrittenOneAfterTheOtherInTheEditor)
{
    std::unique_ptr<CompareModel> model = twoConflicts();
    ASSERT_EQ(model->merge().conflicts.size(), 2);
    CompareSheet sheet(model.get());
    QSignalSpy saves(&sheet, &CompareSheet::saveRequested);
    sheet.show();
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Resolve 2 Conflicts"));
    // click() does nothing on a disabled button, so no save may be requested while conflicts are
    // still open.
    sheet.primaryButton()->click();
    EXPECT_EQ(saves.count(), 0);

    // Opens the first conflict that has no resolution yet. The later calls show the rest of the
    // rule: with the first one resolved the second opens, and with both resolved it starts at the
    // first again.
    sheet.editConflicts();
    ASSERT_NE(sheet.conflictEditor(), nullptr);
    // Kept by value, because its id is compared again after the model has changed.
    const BlockMerge::Conflict first = model->merge().conflicts.at(0);
    EXPECT_EQ(sheet.conflictEditor()->conflict().id, first.id);
    EXPECT_EQ(sheet.conflictEditor()->textEdit()->toPlainText(), QStringLiteral("Alpha on disk.\n\nAlpha of mine.\n\n"));
    sheet.conflictEditor()->textEdit()->setPlainText(QStringLiteral("Alpha, both."));
    // Mine ends in a blank line here, so the typed "Alpha, both." is stored with two line breaks
    // added.
    sheet.conflictEditor()->useText();
    QApplication::processEvents();
    EXPECT_EQ(model->resolutions().value(first.id), BlockMerge::Resolution::makeCustom("Alpha, both.\n\n"));
    EXPECT_TRUE(hasLabel(sheet, QStringLiteral("Written in Markdown")));
    // Rows are told apart by their conflictID property. A text written by hand is neither side, so
    // neither choice button of that row may be checked.
    for (QFrame *row : sheet.findChildren<QFrame *>(QStringLiteral("conflictRow"))) {
        if (row->property("conflictID").toString() == first.id) {
            EXPECT_FALSE(row->findChild<QPushButton *>(QStringLiteral("chooseDiskButton"))->isChecked());
            EXPECT_FALSE(row->findChild<QPushButton *>(QStringLiteral("chooseMineButton"))->isChecked());
        }
    }

    sheet.editConflicts();
    ASSERT_NE(sheet.conflictEditor(), nullptr);
    EXPECT_EQ(sheet.conflictEditor()->conflict().id, model->merge().conflicts.at(1).id);
    sheet.conflictEditor()->reject();
    QApplication::processEvents();
    EXPECT_EQ(model->resolutions().size(), 1) << "cancelling the editor changes nothing";

    // The row with the other id is the conflict left open by the cancelled editor. Choosing mine
    // there resolves the last one, which enables the save button and changes its text.
    for (QFrame *row : sheet.findChildren<QFrame *>(QStringLiteral("conflictRow"))) {
        if (row->property("conflictID").toString() != first.id)
            row->findChild<QPushButton *>(QStringLiteral("chooseMineButton"))->click();
    }
    QApplication::processEvents();
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Save Result"));
    sheet.editConflicts();
    EXPECT_EQ(sheet.conflictEditor()->conflict().id, first.id) << "with all resolved the first opens again";
    // The same button as at the start, now enabled: the click emits one request, whose argument
    // says that the merged result is to be saved.
    sheet.primaryButton()->click();
    ASSERT_EQ(saves.count(), 1);
    EXPECT_EQ(saves.at(0).at(0).value<CompareModel::Primary>(), CompareModel::Primary::of(CompareModel::Primary::Kind::result));
    // The result is the base with the custom text in the first place and mine in the second. The
    // two line breaks added to the custom text are what keeps the empty line before "## Usage".
    EXPECT_EQ(model->resultBytes(), QByteArray(base).replace("Alpha.", "Alpha, both.").replace("Beta.", "Beta of mine."));
}

// Disk changes only Beta and mine only Alpha, so the merge takes both without a conflict. That
// gives two change rows, no conflict row, and the 2 in the heading. The edit button still exists
// as a child and is merely hidden.
TEST(CompareSheet, WithoutConflictsThereIsNoEditButtonAndTheHintSaysSo)
{
    CompareModel::Initial values;
    values.title = QStringLiteral("Guide");
    values.base = base;
    values.disk = QByteArray(base).replace("Beta.", "Beta on disk.");
    values.mine = QByteArray(base).replace("Alpha.", "Alpha of mine.");
    CompareModel model(values);
    CompareSheet sheet(&model);
    sheet.show();
    EXPECT_FALSE(sheet.findChild<QPushButton *>(QStringLiteral("editBothButton"))->isVisible());
    EXPECT_TRUE(hasLabel(sheet, QStringLiteral("These edits touch different blocks and were checked against the "
                                               "version both started from. Untick a change to leave it out.")));
    EXPECT_TRUE(hasLabel(sheet, QStringLiteral("CHANGES SINCE THE LAST SAVE · 2")));
    EXPECT_TRUE(sheet.findChildren<QFrame *>(QStringLiteral("conflictRow")).isEmpty());
    EXPECT_EQ(sheet.findChildren<QFrame *>(QStringLiteral("changeRow")).size(), 2);
}

TEST(CompareSheet, PreviewTextRules)
{
    EXPECT_EQ(CompareSheet::pieceText(" \t\n\r\n"), QString()) << "white space alone shows nothing";
    EXPECT_EQ(CompareSheet::pieceText("\n  Text \n\n"), QStringLiteral("  Text ")) << "only line ends are trimmed";
    // The delimiter row is not returned, cells are trimmed, and an empty cell at the end of a row
    // is dropped: "| 1 |   |" gives the single cell "1".
    EXPECT_EQ(CompareSheet::tableRows(QStringLiteral("| A | B |\n|---|---|\n| 1 |   |\n")),
              (QList<QStringList>{{"A", "B"}, {"1"}}));
    // The label has a capital first letter and small ones after it, whichever way the marker was
    // written, and also for a word that is no known kind of callout.
    EXPECT_EQ(CompareSheet::calloutMarkerLabel(QStringLiteral("WARNING")), QStringLiteral("Warning"));
    EXPECT_EQ(CompareSheet::calloutMarkerLabel(QStringLiteral("foo")), QStringLiteral("Foo"));
}

// The banner's button of that name now shown (buttons of an earlier state go later).
QPushButton *shownButton(QWidget &banner, const QString &name)
{
    for (QPushButton *button : banner.findChildren<QPushButton *>(name)) {
        if (button->isVisibleTo(&banner))
            return button;
    }
    return nullptr;
}

// One banner goes through all the states in turn, so a row also checks that the title and buttons
// of the row before are gone. setDocument is called once; after that only the document changes,
// and the banner has to follow its state by itself.
TEST(PageBanner, ShowsOnlyForFailedConflictAndDeletedPages)
{
    auto document = std::make_shared<PageDocument>(QStringLiteral("a.md"), QUrl::fromLocalFile(QStringLiteral("/nowhere/a.md")),
                                                   QByteArray("# A\n"));
    QWidget host;
    // The host owns the banner. It is declared after the document, so the banner is destroyed
    // before the test lets go of the document.
    auto *banner = new PageBanner(&host);
    host.show();
    banner->setDocument(document, QStringLiteral("A"));
    using State = PageDocumentState;
    struct Case
    {
        const char *name;
        State state;
        QString title; // empty: hidden
        QStringList buttons;
    } const cases[] = {
        {"rest", State::rest(), {}, {}},
        {"unsaved", State::unsaved(), {}, {}},
        {"saved", State::saved(), {}, {}},
        {"moved", State::moved(QStringLiteral("b.md")), {}, {}},
        {"failed", State::failed(SaveFailure::diskFull()), "Couldn’t Save — changes are kept in this window",
         {"Try Again", "Save a Copy…"}},
        {"conflict", State::conflict(std::nullopt), "This page changed on disk while you were editing",
         {"Compare Versions…", "Discard My Edits and Reload…", "Replace Disk Version with Mine…"}},
        {"deleted", State::deleted(), "This page’s file was deleted outside Tarvel.",
         {"Restore Page", "Save a Copy…", "Close Page"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        document->setState(test.state);
        // The banner is given a turn of the event loop to follow the new state before it is read.
        QApplication::processEvents();
        EXPECT_EQ(banner->isVisibleTo(&host), !test.title.isEmpty());
        if (test.title.isEmpty())
            continue;
        EXPECT_EQ(banner->findChild<QLabel *>(QStringLiteral("pageBannerTitle"))->text(), test.title);
        if (!qEnvironmentVariableIsEmpty("TARVEL_SCREENSHOTS")) {
            // heightForWidth gives -1 for a widget whose height does not depend on its width; the
            // height of the size hint is used then.
            banner->resize(900, banner->heightForWidth(900) > 0 ? banner->heightForWidth(900) : banner->sizeHint().height());
            saveShot(banner, QStringLiteral("pageBanner-") + QString::fromUtf8(test.name));
        }
        // The texts are compared in the order of the banner's child objects, so a button created
        // in another place in the sequence fails the row too.
        QStringList shown;
        for (QPushButton *button : banner->findChildren<QPushButton *>()) {
            if (button->isVisibleTo(banner))
                shown.append(button->text());
        }
        EXPECT_EQ(shown, test.buttons);
    }

    // The last row left the document deleted, so the conflict is set again. Without a comparison
    // on offer only the compare button is disabled; discarding and replacing have to stay
    // possible, or the page could not leave the conflict from here.
    document->setState(State::conflict(std::nullopt));
    banner->setCompareAvailable(false);
    QApplication::processEvents();
    ASSERT_NE(shownButton(*banner, QStringLiteral("compareButton")), nullptr);
    EXPECT_FALSE(shownButton(*banner, QStringLiteral("compareButton"))->isEnabled());
    EXPECT_TRUE(shownButton(*banner, QStringLiteral("discardButton"))->isEnabled());
    EXPECT_TRUE(shownButton(*banner, QStringLiteral("replaceButton"))->isEnabled());
}

TEST(FolderBanner, NamesTheFolderAndOffersToLocateItOrSaveThePagesElsewhere)
{
    QWidget host;
    auto *banner = new FolderBanner(&host);
    QSignalSpy locate(banner, &FolderBanner::locateRequested);
    QSignalSpy elsewhere(banner, &FolderBanner::saveElsewhereRequested);
    // The name has quotation marks of its own, which have to arrive unchanged inside the pair that
    // the title puts around it.
    banner->setName(QStringLiteral("Field “Guide”"));
    banner->show();
    host.show();
    EXPECT_EQ(banner->findChild<QLabel *>(QStringLiteral("folderBannerTitle"))->text(),
              QStringLiteral("“Field “Guide”” is no longer available."));
    EXPECT_EQ(banner->findChild<QLabel *>(QStringLiteral("folderBannerMessage"))->text(),
              QStringLiteral("The drive or network folder was disconnected. Open pages stay readable; edits made now are "
                             "kept in this window and saved when the folder comes back."));
    EXPECT_EQ(banner->colour(), BannerFrame::orange);
    QStringList shown;
    for (QPushButton *button : banner->findChildren<QPushButton *>()) {
        if (button->isVisibleTo(banner))
            shown.append(button->text());
    }
    ASSERT_EQ(shown, (QStringList{QStringLiteral("Locate Folder…"), QStringLiteral("Save Open Pages Elsewhere…")}));
    if (!qEnvironmentVariableIsEmpty("TARVEL_SCREENSHOTS")) {
        banner->resize(900, banner->heightForWidth(900) > 0 ? banner->heightForWidth(900) : banner->sizeHint().height());
        saveShot(banner, QStringLiteral("folderBanner"));
    }
    auto *locateButton = banner->findChild<QPushButton *>(QStringLiteral("locateFolderButton"));
    EXPECT_TRUE(locateButton->isDefault());

    // The second button is clicked first, while both counters are at zero, so a click wired to the
    // wrong signal shows in either count.
    banner->findChild<QPushButton *>(QStringLiteral("saveElsewhereButton"))->click();
    EXPECT_EQ(elsewhere.count(), 1);
    EXPECT_EQ(locate.count(), 0);
    // Return inside the strip runs the first button.
    QApplication::setActiveWindow(&host);
    // Keyboard focus needs an active window. Where the platform gives none, only the rest is
    // skipped; the checks above have already run.
    if (!QTest::qWaitForWindowActive(&host))
        GTEST_SKIP() << "the platform does not activate windows";
    locateButton->setFocus();
    QTest::keyClick(locateButton, Qt::Key_Return);
    EXPECT_EQ(locate.count(), 1);
    // Still the one from the click above, so Return did not run the other button as well.
    EXPECT_EQ(elsewhere.count(), 1);
}

// In a window's column layout the wrapped message keeps every line it needs.
TEST(FolderBanner, AWindowLayoutGivesTheMessageAllItsLines)
{
    QMainWindow window;
    auto *content = new QWidget(&window);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *banner = new FolderBanner(content);
    banner->setName(QStringLiteral("Tarvel User Guide"));
    banner->show();
    column->addWidget(banner);
    // This widget has the stretch and takes the spare height. Without it the column would share
    // that height with the banner, and a banner asking for too little would go unnoticed.
    column->addWidget(new QWidget(content), 1);
    window.setCentralWidget(content);
    // From wide to narrow, since the text needs more lines as the width shrinks. At each width the
    // label must be at least as high as its own text needs there, and at least two lines high even
    // at 1100.
    for (const int width : {1100, 700, 420}) {
        SCOPED_TRACE(width);
        window.resize(width, 600);
        window.show();
        // Handling one layout request can post another, so the events are processed twice before
        // heights are read.
        QApplication::processEvents();
        QApplication::processEvents();
        QLabel *message = banner->messageLabel();
        EXPECT_GE(message->height(), message->heightForWidth(message->width()));
        EXPECT_GE(message->height(), 2 * QFontMetrics(message->font()).lineSpacing()) << "the message wraps";
    }

    // A failure told at great length is cut after four lines; the title never is.
    auto document = std::make_shared<PageDocument>(QStringLiteral("a.md"), QUrl::fromLocalFile(QStringLiteral("/nowhere/a.md")),
                                                   QByteArray("# A\n"));
    auto *pageBanner = new PageBanner(content);
    // Index 1 puts the page banner between the folder banner and the stretching widget, so it too
    // gets only the height it asks for.
    column->insertWidget(1, pageBanner);
    pageBanner->setDocument(document, QStringLiteral("A"));
    // The reason is 22 characters repeated 60 times, so 1320 in all, far more than four lines hold
    // at this width.
    document->setState(PageDocumentState::failed(SaveFailure::other(QStringLiteral("far too long a reason ").repeated(60))));
    window.resize(700, 600);
    QApplication::processEvents();
    QApplication::processEvents();
    const int line = QFontMetrics(pageBanner->messageLabel()->font()).lineSpacing();
    EXPECT_LE(pageBanner->messageLabel()->height(), 4 * line);
    // The lower bound shows that the text was cut near the limit and not squeezed into one or two
    // lines.
    EXPECT_GE(pageBanner->messageLabel()->height(), 3 * line);
    EXPECT_GE(pageBanner->titleLabel()->height(), pageBanner->titleLabel()->heightForWidth(pageBanner->titleLabel()->width()));
}

// A page document with its own scheduler, so no autosave runs while a copy is saved.
struct CopiedPage
{
    CopiedPage(const QString &path, const QByteArray &bytes)
    {
        // The environment points at the clock and scheduler inside this object, so a CopiedPage
        // has to stay where it was built for as long as its document is in use.
        PageDocument::Environment environment = PageDocument::Environment::standard();
        environment.clock = &clock;
        environment.scheduler = &scheduler;
        document = std::make_shared<PageDocument>(QFileInfo(path).fileName(), QUrl::fromLocalFile(path), bytes,
                                                  environment);
    }
    // The scheduler is built from the clock, so the clock comes first. The document comes last and
    // is therefore released first, while both still exist.
    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::shared_ptr<PageDocument> document;
};

// Waits about two seconds for a visible child of that type and name and gives nullptr if none
// came. Hidden ones are passed over, so a dialog that was answered but not yet deleted is not
// found again. If several are visible, the last one found is returned.
template<typename T>
T *shownChild(QWidget &host, const QString &name)
{
    T *found = nullptr;
    waitForShown([&] {
        for (T *child : host.findChildren<T *>(name)) {
            if (child->isVisible())
                found = child;
        }
        return found != nullptr;
    });
    return found;
}

// The marker for a file that cannot be opened tells it apart from an empty one, which gives no
// bytes.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Answers the panel with the path and lets the events run that follow. The panel must not be null.
void choose(QFileDialog *panel, const QString &path)
{
    panel->selectFile(path);
    // A file the panel lists already is selected in its list, which offscreen does not
    // always reach the name field; the field is what the panel answers with.
    if (auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    // accept is protected in QFileDialog but public in QDialog. It is virtual, so the call still
    // runs the file dialog's own handling.
    static_cast<QDialog *>(panel)->accept();
    QApplication::processEvents();
}

// A disk version captured with the conflict wins over the file, although the file says something
// else by now. Without one the file is read, and a missing file or one that is not regular counts
// as empty.
TEST(CompareSession, ComparesWithTheCapturedDiskVersionElseTheFileAsPagesAreRead)
{
    QTemporaryDir folder;
    enum class File { regular, missing, fifo };
    const struct
    {
        const char *name;
        File file;
        std::optional<QByteArray> captured;
        QByteArray disk;
    } rows[] = {
        {"captured when the conflict was found", File::regular, QByteArray("# A\n\nCaptured.\n"), "# A\n\nCaptured.\n"},
        {"nothing captured: the file now", File::regular, std::nullopt, "# A\n\nOn disk now.\n"},
        {"nothing captured, file gone", File::missing, std::nullopt, ""},
        {"nothing captured, not a regular file", File::fifo, std::nullopt, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The row's name becomes the file name, with hyphens for spaces, so the rows do not meet
        // in the shared folder.
        const QString path = folder.filePath(QString::fromUtf8(row.name).replace(u' ', u'-') + QStringLiteral(".md"));
        if (row.file == File::regular) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("# A\n\nOn disk now.\n");
        } else if (row.file == File::fifo) {
            // Opening a FIFO for reading blocks until somebody writes to it, so a session that
            // read the path without looking at its type would hang in this row.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        CopiedPage page(path, "# A\n");
        // Position 4 is the end of the four bytes "# A\n", so the typed text follows the heading
        // and mine differs from the disk.
        page.document->replace(4, 4, "\nMine.\n", QStringLiteral("Typing"), true);
        // The document keeps these bytes. The file itself still holds "On disk now.", which is how
        // the first row tells the two sources apart.
        if (row.captured)
            page.document->diskChanged(*row.captured, std::nullopt);
        QWidget window;
        window.show();
        auto *session = new CompareSession(&window, page.document, QStringLiteral("A"));
        EXPECT_EQ(session->model()->disk(), row.disk);
        EXPECT_EQ(session->model()->mine(), page.document->bytes());
        // Creating the session is enough to open its sheet; nothing else was called.
        EXPECT_TRUE(session->sheet()->isVisible());
    }
}

// The copy comes from the document's bytes, CRLF line endings included. The page itself must not
// notice: its state, revision, address and file are the same afterwards, whether it was edited,
// deleted on disk or empty.
TEST(SaveCopy, WritesTheWindowsTextAsItIsAndLeavesThePageAlone)
{
    QTemporaryDir folder;
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool edited;
        bool deleted;
    } rows[] = {
        {"unsaved edits", "# Setup\r\n\r\nOn disk.\r\n", true, false},
        {"file deleted on disk", "# Gone\n\nLast version.\n", false, true},
        {"empty page", "", false, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString pagePath = folder.filePath(QString::fromUtf8(row.name).replace(u' ', u'-') + QStringLiteral(".md"));
        if (!row.deleted) {
            // Opening for writing creates the file and leaves it empty. The page's text goes
            // straight to the document, so a copy taken from the file would be empty and fail the
            // first row.
            ASSERT_TRUE(QFile(pagePath).open(QIODevice::WriteOnly));
        }
        CopiedPage page(pagePath, row.bytes);
        if (row.edited)
            page.document->replace(0, 0, "Mine. ", QStringLiteral("Typing"), true);
        if (row.deleted)
            page.document->setState(PageDocumentState::deleted());
        // Taken after the edit or the deleted state and before the save, as the values to compare
        // with once the copy is written.
        const QByteArray shown = page.document->bytes();
        const PageDocumentState state = page.document->state();
        const qint64 revision = page.document->revision();

        QWidget host;
        host.show();
        int done = 0;
        // The call returns while the panel is still open; done is counted only after the user's
        // answer has been carried out.
        saveCopyOfPage(&host, page.document, [&] { ++done; });
        auto *panel = shownChild<QFileDialog>(host, QStringLiteral("saveCopyPanel"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
        ASSERT_FALSE(panel->selectedFiles().isEmpty());
        EXPECT_EQ(QFileInfo(panel->selectedFiles().first()).fileName(), QFileInfo(pagePath).fileName())
            << "the page file's name is proposed, also for a deleted file";
        EXPECT_EQ(done, 0);
        const QString copy = folder.filePath(QStringLiteral("copies/") + QFileInfo(pagePath).fileName());
        // The target folder has to be there before the panel is answered, because saving does not
        // create it; a missing one leads to the error alert tested further down.
        QDir().mkpath(QFileInfo(copy).absolutePath());
        choose(panel, copy);
        ASSERT_TRUE(waitForShown([&] { return done == 1; }));
        EXPECT_EQ(fileBytes(copy), shown) << "the bytes shown, no line endings changed";
        EXPECT_EQ(page.document->state(), state);
        EXPECT_EQ(page.document->revision(), revision);
        EXPECT_EQ(page.document->fileURL(), QUrl::fromLocalFile(pagePath));
        EXPECT_EQ(QFile::exists(pagePath), !row.deleted) << "the page's own file is left as it was";
    }
}

// The panel's answer alone must not touch a file that is there already: only Replace in the second
// dialog does, and Cancel leads back to the panel. The older text is longer than the new one, so
// bytes left over from it would show in the comparison.
TEST(SaveCopy, AnExistingFileIsReplacedWholeOnlyOnceTheUserConfirms)
{
    QTemporaryDir folder;
    CopiedPage page(folder.filePath(QStringLiteral("setup.md")), "# Setup\n");
    const QString copy = folder.filePath(QStringLiteral("kept.md"));
    const QByteArray older = "# An older and much longer text\n\nthat must not survive in part.\n";
    {
        // The file is closed at the end of this block, so the older text is completely on disk
        // before the save begins.
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    QWidget host;
    host.show();
    int done = 0;
    saveCopyOfPage(&host, page.document, [&] { ++done; });

    // Cancel goes back to the panel and writes nothing.
    choose(shownChild<QFileDialog>(host, QStringLiteral("saveCopyPanel")), copy);
    auto *question = shownChild<QMessageBox>(host, QStringLiteral("saveCopyReplaceConfirmation"));
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("“kept.md” already exists. Do you want to replace it?"));
    EXPECT_EQ(question->defaultButton()->text(), QStringLiteral("Cancel"));
    // Escape answers the box with Cancel, the same as its default button.
    QTest::keyClick(question, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(fileBytes(copy), older);
    EXPECT_EQ(done, 0);

    // The panel has come back by itself. The save was not started again, and done is still 0,
    // since cancelling the question does not end it.
    choose(shownChild<QFileDialog>(host, QStringLiteral("saveCopyPanel")), copy);
    question = shownChild<QMessageBox>(host, QStringLiteral("saveCopyReplaceConfirmation"));
    ASSERT_NE(question, nullptr);
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == QStringLiteral("Replace"))
            button->click();
    }
    ASSERT_TRUE(waitForShown([&] { return done == 1; }));
    EXPECT_EQ(fileBytes(copy), QByteArray("# Setup\n"));
}

// done is called for each way the save can end, so a caller that waits for it goes on after a
// cancelled panel and after a failure too. After a failure it comes only once the alert has been
// closed.
TEST(SaveCopy, CancellingWritesNothingAndAFailedWriteShowsWhyBeforeItIsDone)
{
    QTemporaryDir folder;
    CopiedPage page(folder.filePath(QStringLiteral("setup.md")), "# Setup\n");
    QWidget host;
    host.show();
    int done = 0;
    saveCopyOfPage(&host, page.document, [&] { ++done; });
    auto *panel = shownChild<QFileDialog>(host, QStringLiteral("saveCopyPanel"));
    ASSERT_NE(panel, nullptr);
    panel->reject();
    ASSERT_TRUE(waitForShown([&] { return done == 1; }));
    // The page's own file was never written, so the folder has to be empty. Hidden files are
    // listed as well, so a temporary file left behind would be seen.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});

    // The same counter runs on: it stands at 1 from the cancelled save and reaches 2 with this
    // one.
    saveCopyOfPage(&host, page.document, [&] { ++done; });
    choose(shownChild<QFileDialog>(host, QStringLiteral("saveCopyPanel")),
           folder.filePath(QStringLiteral("missing folder/setup.md")));
    auto *error = shownChild<QMessageBox>(host, QStringLiteral("saveCopyError"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("The copy couldn’t be saved."));
    EXPECT_FALSE(error->informativeText().isEmpty()) << "the system's reason";
    EXPECT_EQ(done, 1) << "done waits for the alert";
    error->accept();
    ASSERT_TRUE(waitForShown([&] { return done == 2; }));
}

// The pages come in the order of the list, and the next panel opens only after the last one was
// answered. The callback runs once, after the final copy, not after each page.
TEST(SaveCopy, SeveralPagesAreOfferedOneAfterTheOther)
{
    QTemporaryDir folder;
    CopiedPage first(folder.filePath(QStringLiteral("first.md")), "# First\n");
    CopiedPage second(folder.filePath(QStringLiteral("second.md")), "# Second\n");
    QWidget host;
    host.show();
    bool done = false;
    saveCopiesOfPages(&host, {first.document, second.document}, [&] { done = true; });
    QDir().mkpath(folder.filePath(QStringLiteral("copies")));
    for (const char *name : {"first.md", "second.md"}) {
        SCOPED_TRACE(name);
        // The panels share one object name. The answered one is no longer visible, so this finds
        // the next, and the proposed file name tells which page it is for.
        auto *panel = shownChild<QFileDialog>(host, QStringLiteral("saveCopyPanel"));
        ASSERT_NE(panel, nullptr);
        // value(0) gives an empty string for an empty list, so a panel without a proposal fails
        // here instead of reading past the end.
        EXPECT_EQ(QFileInfo(panel->selectedFiles().value(0)).fileName(), QString::fromUtf8(name));
        EXPECT_FALSE(done);
        choose(panel, folder.filePath(QStringLiteral("copies/") + QString::fromUtf8(name)));
    }
    ASSERT_TRUE(waitForShown([&] { return done; }));
    EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("copies/first.md"))), QByteArray("# First\n"));
    EXPECT_EQ(fileBytes(folder.filePath(QStringLiteral("copies/second.md"))), QByteArray("# Second\n"));
}

} // namespace
} // namespace Tarvel
