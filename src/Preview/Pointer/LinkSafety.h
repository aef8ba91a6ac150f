#pragma once

#include "Preview/Render/RenderLink.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace Tarvel {

// What following a link of page content may do. Web and mail addresses go to the
// desktop, pages and sections open in the window, files open only when they lie
// inside the documentation folder and are neither programs nor desktop launchers;
// everything else is refused.
struct LinkAction
{
    enum class Tag { openPage, openDesktop, openFile, refuse };
    enum class Refusal { none, broken, scheme, outsideFolder, notAFile, executable, launcher };

    Tag tag = Tag::refuse;
    QString page;                  // openPage: page or section id
    std::optional<QString> anchor; // openPage
    QUrl url;                      // openDesktop, openFile
    Refusal refusal = Refusal::none;

    static LinkAction refused(Refusal why) { return {Tag::refuse, {}, {}, {}, why}; }
};

// Decides for a link handed to the host (pages, sections, files, external addresses);
// `folder` is the documentation folder's local path. Reads the file system for files.
LinkAction classifyLink(const RenderLink &link, const QString &folder);

// The local-file rule alone: an existing regular file whose real path lies inside
// the folder's real path, with no execute permission and not a ".desktop" file.
LinkAction::Refusal localFileRefusal(const QString &path, const QString &folder);

} // namespace Tarvel
