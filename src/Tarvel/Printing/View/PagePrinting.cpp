/*
 * Prints the selected page or exports it as a PDF. A command gathers what it needs into a job, has
 * the text rendered in the background, waits until the print object reports ready and then opens
 * the save panel or the print panel. The callbacks of the stages share the job and so keep it
 * alive between them. Printing, export and page setup work with the same printer, so a page layout
 * chosen once carries over to later output. The dialogs open without blocking and delete
 * themselves when closed.
 */
#include "Tarvel/Printing/View/PagePrinting.h"

#include "Preview/View/PagePrinter.h"
#include "Preview/View/PageSound.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Printing/PrintSource.h"
#include "Tarvel/Window/WindowContext.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPushButton>

namespace Tarvel {

// One print or export, from the menu command until the page is printed, written or
// the panel was cancelled.
class PagePrinting::Job
{
public:
    // Empty until the background render delivers its text; the panels open only after it is set.
    std::unique_ptr<PagePrint> print;
    // Weak, since the window may be destroyed while the job waits. The panels then open without a
    // parent and not as window modal.
    QPointer<QWidget> window;
    QString proposedName;
    QString folder;
};

namespace {

// Finds the window through the navigation's parent, provided that is a widget; otherwise returns
// null and the panels have no parent.
QWidget *windowOf(const WindowContext &context)
{
    if (!context.navigation)
        return nullptr;
    auto *widget = qobject_cast<QWidget *>(context.navigation->parent());
    return widget ? widget->window() : nullptr;
}

} // namespace

PagePrinting::PagePrinting(ImageCache &images, QObject *parent)
    : QObject(parent), m_images(images), m_printer(QPrinter::HighResolution)
{
}

PagePrinting::~PagePrinting() = default;

void PagePrinting::printPage(const WindowContext &window, const DocumentationTree &tree, bool asPDF,
                             bool drawDiagrams)
{
    std::optional<QByteArray> openBytes;
    // With no open document the bytes stay empty, and the background task reads the file instead.
    if (const std::shared_ptr<PageDocument> document = window.selectedDocument())
        openBytes = document->bytes();
    const std::optional<PrintSource> source =
        PrintSource::of(window.navigation ? window.navigation->selection() : std::nullopt, tree,
                        std::move(openBytes));
    if (!source) {
        PageSound::beep();
        return;
    }
    auto job = std::make_shared<Job>();
    job->window = windowOf(window);
    job->proposedName = PrintRendering::proposedPDFName(source->fileURL);
    job->folder = QFileInfo(source->fileURL.toLocalFile()).absolutePath();
    const PageRenderSettings settings = PrintRendering::settings(tree, source->fileURL, drawDiagrams);
    // Passing this as the context drops the result if the object is destroyed meanwhile, so the
    // captured pointer is valid whenever the callback runs. A page that renders to empty text ends
    // in a beep, like a failed render.
    PrintRendering::renderInBackground(*source, settings, this, [this, job, asPDF](std::optional<PageText> text) {
        if (!text || text->string.isEmpty()) {
            PageSound::beep();
            return;
        }
        job->print = std::make_unique<PagePrint>(*text, m_images);
        // The callback holds the job, and with it the print object that calls it.
        job->print->whenReady([this, job, asPDF] {
            if (asPDF)
                askForFile(job);
            else
                print(job);
        });
    });
}

void PagePrinting::askForFile(std::shared_ptr<Job> job)
{
    auto *dialog = new QFileDialog(job->window, tr("Export as PDF"));
    dialog->setObjectName(QStringLiteral("exportPDFPanel"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(tr("PDF documents (*.pdf)"));
    // The suffix is added to a name typed without one, so whether the file exists is checked on
    // the path the dialog returns.
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    // Replacing a file is asked below, in a sheet of our own.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setDirectory(job->folder);
    dialog->selectFile(job->proposedName);
    if (job->window)
        dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, [this, job](const QString &path) {
        if (path.isEmpty())
            return;
        if (QFileInfo::exists(path))
            confirmReplace(job, path);
        else
            write(job, path);
    });
    // Returns at once; the job goes on in fileSelected. Cancelling does not emit that signal, so
    // nothing is written or reported.
    dialog->open();
}

void PagePrinting::confirmReplace(std::shared_ptr<Job> job, const QString &path)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Replace the existing file?"),
                                tr("“%1” already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()),
                                QMessageBox::NoButton, job->window);
    box->setObjectName(QStringLiteral("replacePDFAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *replace = box->addButton(tr("Replace"), QMessageBox::DestructiveRole);
    replace->setObjectName(QStringLiteral("replace"));
    QPushButton *cancel = box->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Return therefore keeps the existing file; replacing it takes a deliberate choice.
    box->setDefaultButton(cancel);
    if (job->window)
        box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, job, path, replace](QAbstractButton *button) {
        // With another button the job ends here and nothing is written.
        if (button == replace)
            write(job, path);
    });
    box->open();
}

void PagePrinting::write(std::shared_ptr<Job> job, const QString &path)
{
    // Written beside the target first, so a failed export leaves an existing file whole.
    const QFileInfo target(path);
    // For /docs/guide.pdf this is /docs/.guide.pdf.partial. Staying in the same directory lets the
    // last step be a plain rename instead of a copy between file systems.
    const QString partial = target.dir().filePath(QStringLiteral(".%1.partial").arg(target.fileName()));
    // Clears what an earlier attempt may have left under this name.
    QFile::remove(partial);
    QPageLayout layout = m_printer.pageLayout();
    // An empty file counts as a failure even if writePDF reports success.
    const bool written = job->print->writePDF(partial, layout) && QFileInfo(partial).size() > 0;
    // Evaluated left to right, stopping at the first failure. The old file is removed only after
    // the new PDF is complete, and it has to go because QFile::rename does not overwrite.
    if (!written || (QFileInfo::exists(path) && !QFile::remove(path)) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        PageSound::beep();
        Q_EMIT exportFailed(path);
        return;
    }
    Q_EMIT exported(path);
}

void PagePrinting::print(std::shared_ptr<Job> job)
{
    auto *dialog = new QPrintDialog(&m_printer, job->window);
    dialog->setObjectName(QStringLiteral("printPanel"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (job->window)
        dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, job] {
        // The dialog sets its choices on m_printer itself, so painting uses them and they remain
        // for the next print.
        if (job->print->paint(m_printer))
            Q_EMIT printed();
        else
            PageSound::beep();
    });
    dialog->open();
}

void PagePrinting::pageSetup()
{
    // Needs neither a job nor a window, because it edits the shared printer; the next print or
    // export picks up the page layout from there.
    auto *dialog = new QPageSetupDialog(&m_printer, nullptr);
    dialog->setObjectName(QStringLiteral("pageSetupPanel"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace Tarvel
