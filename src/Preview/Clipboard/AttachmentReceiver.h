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
    QByteArray bytes; // imageData: PNG bytes
    friend bool operator==(const AttachmentSource &, const AttachmentSource &) = default;
};

// Copies files into the documentation folder and inserts their Markdown at a source
// offset once they are there. The page never links a file outside the folder by its
// absolute path: such files are handed to the adder. The application installs its
// adder; without one, pasted files are refused.
class AttachmentAdder
{
public:
    virtual ~AttachmentAdder() = default;
    // Starts adding; false when nothing could be started. inCell: the offset lies in
    // a table cell.
    virtual bool add(const QList<AttachmentSource> &sources, qsizetype offset, bool inCell) = 0;
};

} // namespace Tarvel
