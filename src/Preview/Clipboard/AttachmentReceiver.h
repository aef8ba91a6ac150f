#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace Tarvel {

// A file or picture offered to a page by a paste or a drop.
struct AttachmentSource
{
    enum class Tag { file, imageData };
    Tag tag = Tag::file;
    QUrl url;         // file: a local file
    QByteArray bytes; // imageData: image bytes (PNG from the clipboard)
    friend bool operator==(const AttachmentSource &, const AttachmentSource &) = default;
};

// What takes the files and pictures offered to a page: it copies them into the
// documentation folder and inserts their Markdown at a source offset once they are
// there. The page never links a file outside the folder by its absolute path: such
// files are handed here. Without a receiver, pasted files are refused.
class AttachmentReceiver
{
public:
    virtual ~AttachmentReceiver() = default;
    // Starts adding; false when nothing could be started. inCell: the offset lies in
    // a table cell.
    virtual bool add(const QList<AttachmentSource> &sources, qsizetype offset, bool inCell) = 0;
};

} // namespace Tarvel
