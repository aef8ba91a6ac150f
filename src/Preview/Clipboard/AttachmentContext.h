#pragma once

#include "Preview/Clipboard/SameNameChoice.h"

#include <QString>

#include <functional>

namespace Tarvel {

// The folder and the page a view shows, for links and files that a paste rewrites,
// and the page's services for adding attachments. Unset functions count 0 pages,
// answer cancel and refuse.
struct AttachmentContext
{
    AttachmentContext() = default;
    AttachmentContext(QString root, QString page) : rootPath(std::move(root)), pageID(std::move(page)) {}

    QString rootPath; // the documentation folder
    QString pageID;   // the page's path within it, "/"-separated
    // How many pages link to a documentation path.
    std::function<int(const QString &path)> usedBy;
    // A different file of that name is in the attachments folder: what to do. Gets the
    // name, the first free name and the existing file's usedBy count; answers later.
    std::function<void(const QString &name, const QString &freeName, int count,
                       std::function<void(SameNameChoice)> answer)>
        askSameName;
    // Whether to replace the existing file (which goes to the Trash).
    std::function<void(const QString &name, int count, std::function<void(bool)> answer)> confirmReplace;
    // Whether a page other than this one links into a folder (documentation path).
    std::function<bool(const QString &folder)> usedElsewhere;
};

} // namespace Tarvel
