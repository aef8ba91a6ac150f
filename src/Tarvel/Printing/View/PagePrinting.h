#pragma once

#include "Tarvel/Menus/MenuServices.h"

#include <QObject>
#include <QPointer>
#include <QPrinter>

#include <memory>

class QWidget;

namespace Tarvel {

class ImageCache;

// Printing and PDF export of a window's selected page, for the File menu. The page
// is rendered afresh on a worker thread, its pictures are given a bounded time, then
// it is printed through the print panel or written as a PDF file the user names.
// Both use one shared printer, whose paper and margins "Page Setup…" edits. Panels
// open with open(). Main thread.
class PagePrinting final : public QObject, public MenuPrinting
{
    Q_OBJECT
public:
    explicit PagePrinting(ImageCache &images, QObject *parent = nullptr);
    ~PagePrinting() override;

    void printPage(const WindowContext &window, const DocumentationTree &tree, bool asPDF,
                   bool drawDiagrams) override;
    void pageSetup() override;

    // The shared print settings.
    QPrinter &printer() { return m_printer; }

Q_SIGNALS:
    // A PDF file was written (path), or writing it failed.
    void exported(const QString &path);
    void exportFailed(const QString &path);
    // A page was sent to the printer.
    void printed();

private:
    class Job;
    void askForFile(std::shared_ptr<Job> job);
    void confirmReplace(std::shared_ptr<Job> job, const QString &path);
    void write(std::shared_ptr<Job> job, const QString &path);
    void print(std::shared_ptr<Job> job);

    ImageCache &m_images;
    QPrinter m_printer;
};

} // namespace Tarvel
