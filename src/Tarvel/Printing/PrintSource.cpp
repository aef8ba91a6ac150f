/*
 * Turns the selected page into text ready for paper. A source is resolved from the selection and
 * the tree, settings are derived for its file, and a pool thread renders the bytes and posts the
 * result back to the application's thread. A missing local file, an unreadable one or undecodable
 * bytes all end as an empty optional, so callers have one failure case to handle.
 */
#include "Tarvel/Printing/PrintSource.h"

#include "Preview/Render/LinkResolver.h"
#include "Workspace/DocumentationTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStringDecoder>
#include <QThreadPool>

namespace Tarvel {

std::optional<PrintSource> PrintSource::of(const std::optional<QString> &selection, const DocumentationTree &tree,
                                           std::optional<QByteArray> openBytes)
{
    if (!selection)
        return std::nullopt;
    const std::optional<TreeNode> node = tree.node(*selection);
    // The file is later opened by its local path, so a node without a file or with a remote URL
    // gives no source.
    if (!node || !node->fileURL || !node->fileURL->isLocalFile())
        return std::nullopt;
    return PrintSource{node->id, *node->fileURL, std::move(openBytes)};
}

namespace PrintRendering {

PageRenderSettings settings(const DocumentationTree &tree, const QUrl &fileURL, bool drawsDiagrams)
{
    PageRenderSettings settings;
    settings.root = tree.rootURL();
    const QString root = tree.rootURL().toLocalFile();
    // Relative to the root: with root /docs, the file /docs/guide/a.md gives guide/a.md.
    settings.pageFile = QDir(root).relativeFilePath(fileURL.toLocalFile());
    settings.offersTitleLine = false;
    settings.resolve = resolverOnDisk(root, settings.pageFile);
    settings.fileExists = [](const QString &local) { return QFileInfo::exists(local); };
    settings.style.zoom = 1;
    settings.style.codeLineNumbers = false;
    // Diagrams print drawn when pages draw them; otherwise a diagram fence prints as
    // the code it is.
    settings.style.drawsDiagrams = drawsDiagrams;
    settings.style.openDiagrams.clear();
    settings.style.diagramChrome = false;
    settings.style.appearance = PageAppearance::light;
    return settings;
}

std::optional<PageText> render(const QByteArray &bytes, const PageRenderSettings &settings)
{
    // NUL is valid UTF-8 and would pass the decoder below, so it is looked for separately.
    if (bytes.contains('\0'))
        return std::nullopt;
    // Only the error flag matters here. Converting to QString is what makes the decoder run, and
    // the string is then dropped because the snapshot renders from the bytes.
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder.decode(bytes));
    if (decoder.hasError())
        return std::nullopt;
    const std::shared_ptr<const PageSnapshot> snapshot = PageSnapshot::render(bytes, 0, settings);
    if (!snapshot)
        return std::nullopt;
    return snapshot->pageText;
}

void renderInBackground(const PrintSource &source, const PageRenderSettings &settings, QObject *context,
                        std::function<void(std::optional<PageText>)> done)
{
    QPointer<QObject> guard(context);
    // The task holds its own copies of source and settings, so the caller's may go away while it
    // runs.
    QThreadPool::globalInstance()->start([source, settings, guard, done = std::move(done)] {
        std::optional<QByteArray> bytes = source.bytes;
        if (!bytes) {
            QFile file(source.fileURL.toLocalFile());
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            // Checked after reading, as a read that fails midway can still return some bytes; half
            // a page must not be printed.
            if (file.error() != QFileDevice::NoError)
                bytes.reset();
        }
        std::optional<PageText> text = bytes ? render(*bytes, settings) : std::nullopt;
        // The application object outlives the work; the context is checked on its thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, text = std::move(text)] {
                if (guard)
                    done(text);
            },
            Qt::QueuedConnection);
    });
}

QString proposedPDFName(const QUrl &fileURL)
{
    // Only the last suffix is replaced: guide.v2.md gives guide.v2.pdf.
    return QFileInfo(fileURL.toLocalFile()).completeBaseName() + QStringLiteral(".pdf");
}

} // namespace PrintRendering

} // namespace Tarvel
