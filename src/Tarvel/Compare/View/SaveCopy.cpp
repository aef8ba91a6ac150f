#include "Tarvel/Compare/View/SaveCopy.h"

#include "Tarvel/Documents/PageDocument.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

namespace Tarvel {

void saveCopyOfPage(QWidget *parent, const std::shared_ptr<PageDocument> &document)
{
    if (!document)
        return;
    auto *panel = new QFileDialog(parent);
    panel->setObjectName(QStringLiteral("saveCopyPanel"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    const QFileInfo page(document->fileURL().toLocalFile());
    panel->setDirectory(page.absolutePath());
    panel->selectFile(page.fileName());
    const std::weak_ptr<PageDocument> weak = document;
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [parent, weak](const QString &path) {
        const std::shared_ptr<PageDocument> shown = weak.lock();
        if (!shown || path.isEmpty())
            return;
        QSaveFile file(path);
        const bool written = file.open(QIODevice::WriteOnly) && file.write(shown->bytes()) == shown->bytes().size()
            && file.commit();
        if (written)
            return;
        auto *alert = new QMessageBox(QMessageBox::Warning,
                                      QCoreApplication::translate("SaveCopy", "The copy couldn’t be saved."),
                                      file.errorString(), QMessageBox::Ok, parent);
        alert->setObjectName(QStringLiteral("saveCopyError"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    });
    panel->open();
}

} // namespace Tarvel
