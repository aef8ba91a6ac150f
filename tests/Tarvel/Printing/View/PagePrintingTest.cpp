/*
 * Runs page printing end to end against real dialogs and a temporary folder. Each test builds a
 * PrintingWindow, calls printPage, whose third argument chooses between PDF export and the print
 * panel, then finds the dialog by its object name and answers it as a user would. Results are read
 * back from the written file, the signals and a beep counter. Dialogs and output may arrive later,
 * so the tests keep the event loop running while they wait.
 */
#include "Tarvel/Printing/View/PagePrinting.h"

#include "Preview/View/ImageCache.h"
#include "Preview/View/PageSound.h"
#include "Tarvel/Window/WindowContext.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Workspace/DocumentationTree.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// A window showing a folder with one page on disk, its page selected.
struct PrintingWindow
{
    PrintingWindow()
    {
        page = dir.filePath(QStringLiteral("guide.md"));
        QFile file(page);
        // EXPECT rather than ASSERT, since ASSERT returns from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Installation guide\n\nRun the installer.\n");
        file.close();
        TreeNode node{QStringLiteral("guide"), TreeNode::Kind::page, QStringLiteral("Guide"),
                      QUrl::fromLocalFile(page), {}, {}};
        tree = DocumentationTree(QUrl::fromLocalFile(dir.path() + u'/'), QStringLiteral("Docs"), std::nullopt, {node});
        navigation = new WindowNavigation(0, Scheduler::mainThread(), &window);
        navigation->setSelection(QStringLiteral("guide"));
        context.navigation = navigation;
        window.resize(400, 300);
        window.show();
        // The player is set through a static call and outlives this object, while the lambda holds
        // this. The destructor must therefore clear it, or a later beep would write to a destroyed
        // window.
        PageSound::setPlayer([this] { ++beeps; });
    }
    ~PrintingWindow() { PageSound::setPlayer({}); }

    // Looks the dialog up again on each poll, because it may not exist yet when printPage returns.
    // It has to be a descendant of the window to be found. Null means that no child of this type
    // and name was there at the last look, after up to ten seconds.
    template<class T>
    T *waitForPanel(const char *name)
    {
        T *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = window.findChild<T *>(QString::fromLatin1(name));
                return found && found->isVisible();
            },
            10000);
        return found;
    }
    // Reads the first page only. A file that cannot be loaded or has no pages gives an empty
    // string, so the caller's contains() check fails instead of reading a missing page.
    QString pdfText(const QString &path)
    {
        QPdfDocument pdf;
        if (pdf.load(path) != QPdfDocument::Error::None || pdf.pageCount() < 1)
            return {};
        return pdf.getAllText(0).text();
    }

    QTemporaryDir dir;
    QString page;
    DocumentationTree tree;
    QWidget window;
    WindowNavigation *navigation = nullptr;
    WindowContext context;
    ImageCache images;
    // Built from images, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    PagePrinting printing{images};
    int beeps = 0;
};

TEST(PagePrintingTest, ExportProposesThePageFileNameAndWritesThePdfThere)
{
    PrintingWindow w;
    // The spy is attached before the command runs so that an early signal is counted too.
    QSignalSpy exported(&w.printing, &PagePrinting::exported);
    w.printing.printPage(w.context, w.tree, true, false);
    auto *panel = w.waitForPanel<QFileDialog>("exportPDFPanel");
    ASSERT_TRUE(panel);
    ASSERT_FALSE(panel->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(panel->selectedFiles().first()).fileName(), QStringLiteral("guide.pdf"));
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);

    // The bare name typed below is resolved against the panel's folder, so this path also checks
    // that the panel opened in the page's own folder.
    const QString target = w.dir.filePath(QStringLiteral("out.pdf"));
    auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("out.pdf")); // typed by the user
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own handling still runs.
    static_cast<QDialog *>(panel)->accept();
    // wait() only notices signals that come after it starts, so the count is checked first.
    ASSERT_TRUE(exported.count() == 1 || exported.wait(10000));
    EXPECT_EQ(exported.first().first().toString(), target);
    EXPECT_TRUE(w.pdfText(target).contains(QStringLiteral("Installation guide")));
    // Chopping ".md" and adding ".pdf" gives guide.pdf, the proposed name the user typed over.
    EXPECT_FALSE(QFileInfo::exists(w.page.chopped(3) + QStringLiteral(".pdf"))) << "nothing else written";
    EXPECT_EQ(w.beeps, 0);
}

TEST(PagePrintingTest, AnExistingFileIsReplacedOnlyAfterTheUserChoseTo)
{
    PrintingWindow w;
    const QString target = w.dir.filePath(QStringLiteral("guide.pdf"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    QSignalSpy exported(&w.printing, &PagePrinting::exported);

    // Cancel has to come first: it needs the old contents still in place, and replace then
    // overwrites them in the same window.
    for (const char *answer : {"cancel", "replace"}) {
        w.printing.printPage(w.context, w.tree, true, false);
        auto *panel = w.waitForPanel<QFileDialog>("exportPDFPanel");
        ASSERT_TRUE(panel) << answer;
        panel->selectFile(target);
        static_cast<QDialog *>(panel)->accept();
        auto *alert = w.waitForPanel<QMessageBox>("replacePDFAlert");
        ASSERT_TRUE(alert) << answer;
        // The answers double as the object names of the alert's buttons.
        auto *button = alert->findChild<QPushButton *>(QString::fromLatin1(answer));
        ASSERT_TRUE(button) << answer;
        button->click();
        // Gives a mistaken write time to happen before the file is checked.
        QTest::qWait(50);
        if (QByteArray(answer) == "cancel") {
            QFile kept(target);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), QByteArray("old contents"));
            EXPECT_EQ(exported.count(), 0);
        }
    }
    EXPECT_TRUE(exported.count() == 1 || exported.wait(10000));
    EXPECT_TRUE(w.pdfText(target).contains(QStringLiteral("Installation guide")));
}

TEST(PagePrintingTest, CancellingThePanelWritesNothing)
{
    PrintingWindow w;
    w.printing.printPage(w.context, w.tree, true, false);
    auto *panel = w.waitForPanel<QFileDialog>("exportPDFPanel");
    ASSERT_TRUE(panel);
    panel->reject();
    QTest::qWait(50);
    // Hidden files are listed as well, so a leftover dot file would also fail the test.
    EXPECT_EQ(QDir(w.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("guide.md")});
    EXPECT_EQ(w.beeps, 0);
}

TEST(PagePrintingTest, WithoutAPrintablePageBothCommandsBeepAndShowNoPanel)
{
    struct Row
    {
        const char *name;
        std::optional<QString> selection;
        QByteArray onDisk;
    } rows[] = {
        {"nothing selected", std::nullopt, "# Page\n"},
        {"a page not in the tree", QStringLiteral("gone"), "# Page\n"},
        {"bytes that are not UTF-8", QStringLiteral("guide"), "# Page \xff\xfe\n"},
    };
    for (const Row &row : rows) {
        // A fresh window for each command starts the beep count at zero, so exactly one beep can
        // be expected.
        for (bool asPDF : {true, false}) {
            PrintingWindow w;
            // Opening with WriteOnly truncates, so the row's bytes replace the page the
            // constructor wrote.
            QFile file(w.page);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.onDisk);
            file.close();
            w.navigation->setSelection(row.selection);
            w.printing.printPage(w.context, w.tree, asPDF, false);
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.beeps == 1; }, 5000)) << row.name;
            // Waits a little past the beep so that a panel opened after it would still be caught.
            QTest::qWait(20);
            EXPECT_EQ(w.window.findChild<QDialog *>(), nullptr) << row.name;
        }
    }
}

TEST(PagePrintingTest, PrintGoesThroughThePrintPanelToTheSharedPrinter)
{
    PrintingWindow w;
    const QString target = w.dir.filePath(QStringLiteral("printed.pdf"));
    // With the shared printer already set to write a PDF file, the test needs no real device, and
    // the output shows that the job went through this very printer.
    w.printing.printer().setOutputFormat(QPrinter::PdfFormat);
    w.printing.printer().setOutputFileName(target);
    QSignalSpy printed(&w.printing, &PagePrinting::printed);
    w.printing.printPage(w.context, w.tree, false, false);
    auto *panel = w.waitForPanel<QPrintDialog>("printPanel");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(QFileInfo::exists(target)) << "nothing printed before the panel is answered";
    panel->done(QDialog::Accepted);
    ASSERT_TRUE(printed.count() == 1 || printed.wait(10000));
    EXPECT_TRUE(w.pdfText(target).contains(QStringLiteral("Installation guide")));
    // The job is named after the page's heading, not after the tree node, whose title is just
    // "Guide".
    EXPECT_EQ(w.printing.printer().docName(), QStringLiteral("Installation guide"));
}

} // namespace
} // namespace Tarvel
