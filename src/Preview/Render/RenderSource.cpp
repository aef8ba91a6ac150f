/*
 * Gathers what a render's builders read and fills the gaps: without a style the emphasis markers
 * are inferred from the page, and without a check the file system is asked.
 */
#include "Preview/Render/RenderSource_p.h"

#include "MarkdownCore/HouseStyle.h"

#include <QFileInfo>

#include <algorithm>

namespace Tarvel {

namespace {

RenderModel::FileExists existsOnDisk(const RenderModel::FileExists &fileExists)
{
    if (fileExists)
        return fileExists;
    return [](const QString &path) { return QFileInfo::exists(path); };
}

} // namespace

// The document is kept by reference and must outlive this object.
RenderSource::RenderSource(const MarkdownDocument &document, const QUrl &root, const QString &pageFile,
                           const LinkResolver &resolve, const RenderModel::FileExists &fileExists,
                           const HouseStyle *style)
    : document(document), bytes(document.source().bytes()), markers(style ? *style : HouseStyle::inferEmphasis(document)),
      root(root), pageFile(pageFile), resolve(resolve), fileExists(existsOnDisk(fileExists))
{
}

QString RenderSource::pageText(qsizetype start, qsizetype end) const
{
    return QString::fromUtf8(pageBytes(start, end));
}

QByteArrayView RenderSource::pageBytes(qsizetype start, qsizetype end) const
{
    // Start is clamped first, then end to no less than start: in ten bytes, 8 to 20 gives 8 to 10,
    // and 6 to 2 gives nothing.
    start = std::clamp<qsizetype>(start, 0, bytes.size());
    end = std::clamp<qsizetype>(end, start, bytes.size());
    return QByteArrayView(bytes.constData() + start, end - start);
}

} // namespace Tarvel
