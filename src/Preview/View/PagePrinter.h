#pragma once

#include "Preview/PageText/PageText.h"

#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class QPrinter;

namespace Tarvel {

class ImageCache;
class MediaAttachmentViews;
class PageTextView;

// One print job of a page: its page text laid out again in a page text view of its
// own, at zoom 1 in the light appearance, as wide as the paper's printable area, with
// the pictures the window shows and its diagrams drawn. The window's view is never touched. Main thread.
class PagePrint : public QObject
{
    Q_OBJECT
public:
    // Time given to each picture still loading, and to all of them together.
    static constexpr int msPerPendingPicture = 5000;
    static constexpr int maxWaitMs = 20000;

    PagePrint(const PageText &text, ImageCache &images, QObject *parent = nullptr);
    ~PagePrint() override;

    // Calls ready on a later turn of the event loop, once the page's pictures and
    // the pictures in its tables' cells are decoded or the wait is over (msPerPendingPicture each, maxWaitMs in all). Never
    // fails: pictures still loading print as they are.
    void whenReady(std::function<void()> ready);
    // Lays the page out for the printer's page and paints it page by page; lines are
    // not cut where a page ends. False when the printer could not be painted on.
    bool paint(QPrinter &printer);
    // Writes the page as a PDF file with the page layout. False when it failed.
    bool writePDF(const QString &path, const QPageLayout &layout);

    // The job's name: the first line of the first source block with text among the
    // first 400 characters; empty when there is none.
    static QString jobTitle(const PageText &text);

private:
    void requestDiagrams();
    void pictureAnswered();
    void finishWait();

    std::unique_ptr<MediaAttachmentViews> m_views;
    std::unique_ptr<PageTextView> m_view;
    QString m_title;
    int m_pendingPictures = 0; // page pictures and cell pictures
    QSet<QString> m_pendingCellPictures;
    bool m_waiting = false;
    std::function<void()> m_ready;
};

// The vertical offsets (view units) where pages end, for a view laid out whole:
// each page ends at the bottom of the last line that fits on it; a line taller than
// a page is cut at the page's height. lineBottoms sorted ascending, the last one the
// total height.
QList<double> pageBreaks(const QList<double> &lineBottoms, double pageHeight);

} // namespace Tarvel
