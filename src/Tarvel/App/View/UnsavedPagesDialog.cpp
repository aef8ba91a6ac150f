#include "Tarvel/App/View/UnsavedPagesDialog.h"

#include "Platform/FileSystem.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace Tarvel {

void UnsavedPagesDialog::ask(const UnsavedPagesAlert &alert, std::function<void(Choice)> answer)
{
    auto *box = new QMessageBox(QMessageBox::Warning, alert.message, alert.message, QMessageBox::NoButton, m_window);
    box->setObjectName(QStringLiteral("unsavedPagesAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setInformativeText(alert.informativeText);
    QPushButton *saveCopy = box->addButton(alert.saveCopyButton, QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(alert.cancelButton, QMessageBox::RejectRole);
    QPushButton *discard = box->addButton(alert.discardButton, QMessageBox::DestructiveRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::finished, box, [box, saveCopy, discard, answer] {
        QAbstractButton *clicked = box->clickedButton();
        if (clicked == saveCopy)
            answer(Choice::saveCopy);
        else if (clicked == discard)
            answer(Choice::discard);
        else
            answer(Choice::cancel);
    });
    box->open();
}

void UnsavedPagesDialog::saveCopies(const QList<std::shared_ptr<PageDocument>> &documents, std::function<void()> done)
{
    saveCopy(documents, std::move(done));
}

void UnsavedPagesDialog::saveCopy(QList<std::shared_ptr<PageDocument>> documents, std::function<void()> done)
{
    if (documents.isEmpty()) {
        done();
        return;
    }
    const std::shared_ptr<PageDocument> document = documents.takeFirst();
    auto *dialog = new QFileDialog(m_window, tr("Save a Copy"), document->fileURL().toLocalFile());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(QFileInfo(document->fileURL().toLocalFile()).fileName());
    QObject::connect(dialog, &QFileDialog::finished, dialog, [this, dialog, document, documents, done](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty()) {
            if (const std::optional<FileError> error = FileSystem::writeAtomically(chosen.first(), document->bytes())) {
                auto *box = new QMessageBox(QMessageBox::Warning, tr("The copy couldn’t be saved."),
                                            tr("The copy couldn’t be saved."), QMessageBox::Ok, m_window);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->setInformativeText(error->message);
                QObject::connect(box, &QMessageBox::finished, box,
                                 [this, documents, done] { saveCopy(documents, done); });
                box->open();
                return;
            }
        }
        saveCopy(documents, done);
    });
    dialog->open();
}

} // namespace Tarvel
