/*
 * Sets up the folder dialogs and turns their outcome into a single callback. Both choosers
 * configure a dialog, connect it through finishWith and only then open it, returning while it is
 * still on screen. newDocumentation passes the chosen path to createAndOpen, which creates the
 * folder and then either calls open or shows an alert.
 */
#include "Tarvel/Window/View/FolderPanels.h"

#include "Tarvel/Window/DocumentationFolderCreation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace Tarvel::FolderPanels {

namespace {

// Free functions have no tr of their own; the context string here is the one under which
// translations of these texts are looked up.
QString tr(const char *text)
{
    return QCoreApplication::translate("Tarvel::FolderPanels", text);
}

void finishWith(QFileDialog *dialog, Completion done)
{
    // The dialog is both sender and context, so the captured raw pointer is valid whenever the
    // handler runs.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        // An accepted dialog without a usable path counts as cancelled, so done gets either a
        // non-empty path or nothing.
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
            done(chosen.first());
        else
            done(std::nullopt);
    });
}

} // namespace

QFileDialog *chooseDocumentationFolder(QWidget *parent, const std::optional<QString> &startIn, Completion done)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Directory mode is also what makes the ShowDirsOnly option take effect.
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, tr("Open"));
    dialog->setWindowTitle(tr("Choose a folder that contains Markdown documentation."));
    // Without a place of its own, the user's home, not the program's working folder.
    dialog->setDirectory(startIn.value_or(QDir::homePath()));
    finishWith(dialog, std::move(done));
    dialog->open();
    return dialog;
}

QFileDialog *chooseNewDocumentationLocation(QWidget *parent, Completion done)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, as a folder still to be created must.
    dialog->setFileMode(QFileDialog::AnyFile);
    // The chosen name is a folder to create; never ask to overwrite a file.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setLabelText(QFileDialog::FileName, tr("Name:"));
    dialog->setLabelText(QFileDialog::Accept, tr("Create"));
    dialog->setWindowTitle(tr("Choose a name and location for the new documentation folder."));
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(QStringLiteral("Documentation"));
    finishWith(dialog, std::move(done));
    dialog->open();
    return dialog;
}

void createAndOpen(QWidget *parent, const QString &path, const std::function<void(const QString &folder)> &open)
{
    // An empty optional means success; otherwise it carries the error whose message the alert
    // shows.
    const std::optional<FileError> failure = createDocumentationFolder(path);
    if (!failure) {
        open(path);
        return;
    }
    auto *alert = new QMessageBox(QMessageBox::Warning, tr("Couldn’t Create Documentation"),
                                  tr("Couldn’t create “%1”.").arg(QFileInfo(path).fileName()), QMessageBox::Ok,
                                  parent);
    alert->setInformativeText(failure->message);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

void newDocumentation(QWidget *parent, std::function<void(const QString &folder)> open)
{
    // The parent may be destroyed before a path arrives; the pointer then reads null and an alert
    // would simply have no parent.
    QPointer<QWidget> owner(parent);
    chooseNewDocumentationLocation(parent, [owner, open = std::move(open)](const std::optional<QString> &path) {
        if (path)
            createAndOpen(owner, *path, open);
    });
}

} // namespace Tarvel::FolderPanels
