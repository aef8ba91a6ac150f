#pragma once

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/PageEditingStyle.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Render/LinkResolver.h"
#include "Preview/Render/RenderBlock.h"
#include "Preview/Render/RenderModel.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <memory>
#include <optional>

namespace Tarvel {

// What a page is rendered against: its folder, its file and the look of the text.
struct PageRenderSettings
{
    QUrl root;
    QString pageFile;
    bool offersTitleLine = false;
    std::optional<QString> titlePlaceholder;
    LinkResolver resolve;
    RenderModel::FileExists fileExists;
    PageStyle style;
};

// One revision of a page, parsed once: its bytes, document, render blocks, the page
// text built from them and the page's Markdown habits. Immutable once made; shared
// by the edit cycle and the rules it asks.
struct PageSnapshot
{
    QByteArray bytes;
    qint64 revision = -1;
    std::shared_ptr<const MarkdownDocument> document;
    QList<RenderBlock> blocks;
    PageText pageText;
    PageEditing::Style editStyle;

    // The page parsed, without blocks or page text: what the edit rules read.
    static std::shared_ptr<const PageSnapshot> parse(const QByteArray &bytes, qint64 revision = -1);
    // The whole render of the bytes. The one entry through which the edit cycle and
    // its hosts render; an incremental render can take its place behind it.
    static std::shared_ptr<const PageSnapshot> render(const QByteArray &bytes, qint64 revision,
                                                      const PageRenderSettings &settings);
};

} // namespace Tarvel
