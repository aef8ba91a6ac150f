/*
 * Shows the unsaved-pages warning without blocking the caller. ask() builds a message box and
 * returns, and the answer comes later from the box's finished signal. m_open keeps track of the
 * boxes so that dismiss() can close them unanswered.
 */
#include "Tarvel/App/View/UnsavedPagesDialog.h"

#include "Tarvel/Compare/View/SaveCopy.h"

#include <QMessageBox>
#include <QPushButton>

namespace Tarvel {

void UnsavedPagesDialog::ask(const UnsavedPagesAlert &alert, std::function<void(Choice)> answer)
{
    auto *box = new QMessageBox(QMessageBox::Warning, alert.message, alert.message, QMessageBox::NoButton, m_window);
    box->setObjectName(QStringLiteral("unsavedPagesAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(alert.informativeText);
    QPushButton *saveCopy = box->addButton(alert.saveCopyButton, QMessageBox::AcceptRole);
    QPushButton *cancel = box->addButton(alert.cancelButton, QMessageBox::RejectRole);
    QPushButton *discard = box->addButton(alert.discardButton, QMessageBox::DestructiveRole);
    // Closed boxes delete themselves and leave null pointers here; they are dropped before the new
    // box is added.
    m_open.removeAll(nullptr);
    m_open.append(box);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Any end other than the two buttons compared here, Escape included, is answered as cancel.
    QObject::connect(box, &QMessageBox::finished, box, [box, saveCopy, discard, answer] {
        QAbstractButton *clicked = box->clickedButton();
        if (clicked == saveCopy)
            answer(Choice::saveCopy);
        else if (clicked == discard)
            answer(Choice::discard);
        else
            answer(Choice::cancel);
    });
    // open() makes any box window-modal, which without a window blocks nothing.
    if (m_window) {
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
    }
}

void UnsavedPagesDialog::dismiss()
{
    const QList<QPointer<QWidget>> open = std::exchange(m_open, {});
    for (const QPointer<QWidget> &box : open) {
        if (!box)
            continue;
        // Closing emits finished, which would answer cancel; cutting the box's connections first
        // keeps the callback from running.
        box->disconnect();
        box->close();
    }
}

void UnsavedPagesDialog::saveCopies(const QList<std::shared_ptr<PageDocument>> &documents, std::function<void()> done)
{
    saveCopiesOfPages(m_window, documents, std::move(done));
}

} // namespace Tarvel
