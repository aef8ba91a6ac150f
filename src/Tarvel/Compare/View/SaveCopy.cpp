/*
 * Saves copies of pages through a chain of dialogs that never block: each step opens the next one
 * and returns, and the work goes on in a finished handler. The path runs from the file panel,
 * through an overwrite question if the target exists, to the write and, if that fails, an error
 * alert. The done callback is handed along the chain and called where it ends, whether by success,
 * cancellation or a closed error alert. For several pages, that callback is what starts the next
 * panel.
 */
#include "Tarvel/Compare/View/SaveCopy.h"

#include "Platform/FileSystem.h"
#include "Tarvel/Documents/PageDocument.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace Tarvel {

namespace {

// Free functions have no tr(), so the context is named here. It has to match the one in the
// QT_TRANSLATE_NOOP marks, or the lookup finds no translation.
QString translated(const char *text)
{
    return QCoreApplication::translate("SaveCopy", text);
}

QMessageBox *newAlert(QWidget *parent, const QString &objectName)
{
    auto *alert = new QMessageBox(parent);
    alert->setObjectName(objectName);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    return alert;
}

// Modal to its window, or to the whole application without one; never a nested loop.
void showModal(QDialog *dialog, QWidget *parent)
{
    if (parent) {
        dialog->open();
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
}

void writeCopy(QWidget *parent, const std::shared_ptr<PageDocument> &document, const QString &path,
               const std::function<void()> &done)
{
    // The bytes are fetched here, not when the panel opened, so the copy holds the page's text as
    // it is at the moment of writing.
    const std::optional<FileError> error = FileSystem::writeAtomically(path, document->bytes());
    if (!error) {
        done();
        return;
    }
    QMessageBox *alert = newAlert(parent, QStringLiteral("saveCopyError"));
    alert->setText(translated(QT_TRANSLATE_NOOP("SaveCopy", "The copy couldn’t be saved.")));
    alert->setInformativeText(error->message);
    alert->addButton(QMessageBox::Ok);
    QObject::connect(alert, &QMessageBox::finished, alert, [done] { done(); });
    showModal(alert, parent);
}

// The panel's own question runs a nested event loop; this one is opened like every
// other alert. Cancel goes back to the panel.
void confirmOverwrite(QWidget *parent, const std::shared_ptr<PageDocument> &document, const QString &path,
                      const std::function<void()> &done)
{
    QMessageBox *alert = newAlert(parent, QStringLiteral("saveCopyReplaceConfirmation"));
    alert->setText(translated(QT_TRANSLATE_NOOP("SaveCopy", "“%1” already exists. Do you want to replace it?")).arg(QFileInfo(path).fileName()));
    QPushButton *replace = alert->addButton(translated(QT_TRANSLATE_NOOP("SaveCopy", "Replace")), QMessageBox::DestructiveRole);
    QPushButton *cancel = alert->addButton(translated(QT_TRANSLATE_NOOP("SaveCopy", "Cancel")), QMessageBox::RejectRole);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    QPointer<QWidget> guarded(parent);
    // A null guarded pointer alone is ambiguous: either the call had no parent, which is allowed,
    // or the parent was destroyed while the question was open. This flag tells them apart, and
    // only the second case stops the chain.
    const bool hadParent = parent != nullptr;
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, replace, guarded, hadParent, document, path, done] {
        if (hadParent && !guarded) {
            done();
            return;
        }
        if (alert->clickedButton() == replace)
            writeCopy(guarded, document, path, done);
        else
            saveCopyOfPage(guarded, document, done);
    });
    showModal(alert, parent);
}

} // namespace

void saveCopyOfPage(QWidget *parent, const std::shared_ptr<PageDocument> &document, std::function<void()> done)
{
    // An empty callback becomes one that does nothing, so the later steps can call done without
    // checking; calling an empty std::function throws.
    if (!done)
        done = [] {};
    if (!document) {
        done();
        return;
    }
    auto *panel = new QFileDialog(parent);
    panel->setObjectName(QStringLiteral("saveCopyPanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    // With the panel's question off, the exists check in the handler below is what protects a file
    // already there. Accepting the proposed name unchanged leads to that question too, as long as
    // the page's own file still exists.
    panel->setOption(QFileDialog::DontConfirmOverwrite);
    const QFileInfo page(document->fileURL().toLocalFile());
    panel->setDirectory(page.absolutePath());
    panel->selectFile(page.fileName());
    QPointer<QWidget> guarded(parent);
    const bool hadParent = parent != nullptr;
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, guarded, hadParent, document, done](int result) {
        const QStringList chosen = panel->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty() || (hadParent && !guarded)) {
            done();
            return;
        }
        const QString path = chosen.first();
        if (QFileInfo::exists(path))
            confirmOverwrite(guarded, document, path, done);
        else
            writeCopy(guarded, document, path, done);
    });
    showModal(panel, parent);
}

void saveCopiesOfPages(QWidget *parent, QList<std::shared_ptr<PageDocument>> documents, std::function<void()> done)
{
    if (documents.isEmpty()) {
        if (done)
            done();
        return;
    }
    // The list was passed by value, so taking from it leaves the caller's list alone. With pages
    // A, B and C, A's panel opens now and the callback carries B and C; the round with an empty
    // list calls done. Cancelling one panel also runs its callback, so the next page is still
    // offered.
    const std::shared_ptr<PageDocument> first = documents.takeFirst();
    QPointer<QWidget> guarded(parent);
    const bool hadParent = parent != nullptr;
    saveCopyOfPage(parent, first, [guarded, hadParent, documents, done] {
        saveCopiesOfPages(hadParent ? guarded.data() : nullptr, documents, done);
    });
}

} // namespace Tarvel
