/*
 * Tests the panels for opening a documentation folder and for creating a new one. The panels do
 * not block: a call shows a file dialog and returns, and the test then accepts or rejects that
 * dialog and looks at what reached the callback. Real temporary folders serve as targets, so the
 * tests can also check what was or was not written to disk.
 */
#include "Tarvel/Window/View/FolderPanels.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

TEST(FolderPanels, CancellingEitherPanel_GivesNothingAndCreatesNothing)
{
    QTemporaryDir root;
    std::vector<std::optional<QString>> results;
    // A QPointer turns null if the dialog is deleted, so the check below cannot touch a dead
    // object.
    QPointer<QFileDialog> open = FolderPanels::chooseDocumentationFolder(
        nullptr, root.path(), [&](const std::optional<QString> &path) { results.push_back(path); });
    ASSERT_TRUE(open && open->isVisible());
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would make equal places differ as text.
    EXPECT_EQ(QDir(open->directory()).canonicalPath(), QDir(root.path()).canonicalPath());
    open->reject();
    QPointer<QFileDialog> create =
        FolderPanels::chooseNewDocumentationLocation(nullptr, [&](const std::optional<QString> &path) {
            results.push_back(path);
        });
    create->setDirectory(root.path());
    create->reject();
    // Cancelling also calls back, with an empty optional, and does so before reject() returns. The
    // size is asserted because the next lines index into the list.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0]);
    EXPECT_FALSE(results[1]);
    EXPECT_TRUE(QDir(root.path()).isEmpty());
    QApplication::processEvents();
}

TEST(FolderPanels, WithoutAStartingPlace_BothPanelsStartInTheHomeFolder)
{
    QTemporaryDir elsewhere;
    const QString working = QDir::currentPath();
    // A QFileDialog given no directory starts in the working directory. Moving that away from home
    // makes a missing start folder visible.
    QDir::setCurrent(elsewhere.path()); // the program may be started from anywhere
    QPointer<QFileDialog> open = FolderPanels::chooseDocumentationFolder(nullptr, std::nullopt, [](const auto &) {});
    QPointer<QFileDialog> create = FolderPanels::chooseNewDocumentationLocation(nullptr, [](const auto &) {});
    // Restored before the first assertion, since a failing ASSERT returns at once and would leave
    // the whole process in a folder about to be deleted.
    QDir::setCurrent(working);
    ASSERT_TRUE(open && create);
    EXPECT_EQ(QDir(open->directory()).canonicalPath(), QDir::home().canonicalPath());
    EXPECT_EQ(QDir(create->directory()).canonicalPath(), QDir::home().canonicalPath());
    open->reject();
    create->reject();
    QApplication::processEvents();
}

TEST(FolderPanels, ChoosingAFolder_GivesItsPath)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("docs")));
    std::optional<QString> result;
    QFileDialog *dialog = FolderPanels::chooseDocumentationFolder(
        nullptr, root.path(), [&](const std::optional<QString> &path) { result = path; });
    dialog->selectFile(root.filePath(QStringLiteral("docs")));
    // accept() is protected in QFileDialog but public in QDialog. The cast only makes the call
    // legal; being virtual, it still runs the file dialog's version.
    static_cast<QDialog *>(dialog)->accept();
    ASSERT_TRUE(result);
    EXPECT_EQ(QDir(*result).canonicalPath(), QDir(root.filePath(QStringLiteral("docs"))).canonicalPath());
}

TEST(FolderPanels, NewDocumentation_CreatesTheFolderAndOpensIt)
{
    QTemporaryDir root;
    std::optional<QString> opened;
    FolderPanels::newDocumentation(nullptr, [&](const QString &folder) { opened = folder; });
    // newDocumentation() does not hand out its dialog, so the test looks for the active modal
    // widget first and then for a visible file dialog among the top-level widgets.
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The visibility check skips dialogs that are closed but not yet deleted.
            if (auto *candidate = qobject_cast<QFileDialog *>(widget); candidate && candidate->isVisible())
                dialog = candidate;
        }
    }
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(root.path());
    dialog->selectFile(root.filePath(QStringLiteral("My Docs")));
    static_cast<QDialog *>(dialog)->accept();
    ASSERT_TRUE(opened);
    QFile readme(*opened + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // The heading comes from the chosen folder's name, so "My Docs" gives "# My Docs" and a line
    // end.
    EXPECT_EQ(readme.readAll(), QByteArray("# My Docs\n"));
}

TEST(FolderPanels, CreatingOverAnExistingFolder_ShowsTheFailureAndOpensNothing)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Taken")));
    QWidget parent;
    parent.show();
    bool opened = false;
    // Calls the step behind the panel directly, with a name that is already taken, so no dialog
    // has to be driven.
    FolderPanels::createAndOpen(&parent, root.filePath(QStringLiteral("Taken")), [&](const QString &) { opened = true; });
    EXPECT_FALSE(opened);
    // The alert is a child of the given parent and does not block, or the test would never get
    // here.
    auto *alert = parent.findChild<QMessageBox *>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(alert->text().contains(QStringLiteral("Taken")));
    EXPECT_FALSE(alert->informativeText().isEmpty());
    // The folder that was already there must not gain a README from the failed attempt.
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("Taken/README.md"))));
    alert->close();
}

} // namespace
