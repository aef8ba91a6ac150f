#pragma once

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Render/LinkResolver.h"
#include "Preview/Render/PageEditingStyle.h"
#include "Preview/Render/RenderModel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

namespace Tarvel {

struct HouseStyle;

// What every builder of one render reads and none changes: the page, where it sits in
// the documentation, how its links resolve and the markers its inline Markdown uses.
// All offsets are page byte offsets.
struct RenderSource
{
    // style: the page's house style when known, else inferred from the page.
    RenderSource(const MarkdownDocument &document, const QUrl &root, const QString &pageFile,
                 const LinkResolver &resolve, const RenderModel::FileExists &fileExists, const HouseStyle *style);

    // Page bytes as text (invalid bytes repaired).
    QString pageText(qsizetype start, qsizetype end) const;
    // The bytes pageText reads for the same bounds.
    QByteArrayView pageBytes(qsizetype start, qsizetype end) const;

    const MarkdownDocument &document;
    const QByteArray &bytes;
    const InlineMarkdown::Markers markers;
    const QUrl root;
    const QString pageFile;
    const LinkResolver resolve;
    const RenderModel::FileExists fileExists; // never empty: the file system by default

    // Builders recurse once per level of nesting; pathological pages nest deeper
    // than any stack allows. Blocks and inline content below this depth are shown as
    // their plain text.
    static constexpr int maximumNesting = 128;
    // Texts and container checks decide what they can from the bytes before the
    // general walk and the inline writer; off, everything takes the general path.
    // Set before the build.
    bool takesShortcuts = true;
};

} // namespace Tarvel
