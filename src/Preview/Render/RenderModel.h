#pragma once

#include "Preview/Render/RenderBlock.h"
#include "Preview/Render/LinkResolver.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace Tarvel {

class MarkdownDocument;

// Turns one parsed page into the render blocks a page view shows. Pure: keeps
// nothing between calls and never fails.
namespace RenderModel {

// Whether a file or folder exists at a local path; by default the file system is asked.
using FileExists = std::function<bool(const QString &localPath)>;

// root: the documentation folder (a file URL); pageFile: the page's path within it.
// A title line is offered when the page has no title; titlePlaceholder is shown in
// it while it is empty. Every link, image and file link is resolved through resolve.
// A page that is not valid UTF-8 or holds a NUL byte gives no blocks.
QList<RenderBlock> build(const MarkdownDocument &document, const QUrl &root, const QString &pageFile,
                         bool offersTitleLine, const std::optional<QString> &titlePlaceholder,
                         const LinkResolver &resolve, const FileExists &fileExists = {});

} // namespace RenderModel
} // namespace Tarvel
