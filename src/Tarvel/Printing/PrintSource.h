#pragma once

#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageSnapshot.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

namespace Tarvel {

class DocumentationTree;

// What printing or exporting a page starts from: the page, its file and, when it is
// open in the window, its current bytes (unsaved edits included).
struct PrintSource
{
    QString pageID;
    QUrl fileURL;
    std::optional<QByteArray> bytes;

    // The selected page with a file; none when nothing is selected or the page has no
    // file yet.
    static std::optional<PrintSource> of(const std::optional<QString> &selection, const DocumentationTree &tree,
                                         std::optional<QByteArray> openBytes);
};

namespace PrintRendering {

// A page renders for paper at zoom 1, without code line numbers, diagram chrome or
// the title line offered to an untitled page; links resolve against the files on disk.
// Diagrams are drawn only when asked and pages draw them.
PageRenderSettings settings(const DocumentationTree &tree, const QUrl &fileURL, bool drawsDiagrams);
// The page text of the bytes; none when they are not UTF-8 or hold a NUL byte.
std::optional<PageText> render(const QByteArray &bytes, const PageRenderSettings &settings);
// Reads the file when the source has no bytes and renders it on a worker thread; done
// runs on context's thread, and not at all once context is gone. A file that cannot
// be read gives none.
void renderInBackground(const PrintSource &source, const PageRenderSettings &settings, QObject *context,
                        std::function<void(std::optional<PageText>)> done);
// The PDF file name proposed for a page: its file's name without extension, ".pdf".
QString proposedPDFName(const QUrl &fileURL);

} // namespace PrintRendering

} // namespace Tarvel
