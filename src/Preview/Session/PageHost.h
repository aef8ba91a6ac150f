#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Preview/Session/PageSnapshot.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace Tarvel {

// The document side of a shown page: holds the bytes, applies the byte edits of the
// edit cycle and renders on request. The page area of a window implements it; tests
// hold the bytes in memory.
class PageHost
{
public:
    virtual ~PageHost() = default;

    // The page source as the host holds it now.
    virtual QByteArray documentBytes() const = 0;
    // The revision of documentBytes().
    virtual qint64 revision() const = 0;
    // Applies one replacement of range (UTF-8 offsets of documentBytes()) by bytes;
    // returns the document's new revision. typing: plain typing, which the undo
    // history may coalesce.
    virtual qint64 edit(const ByteRange &range, const QByteArray &bytes, const QString &actionName, bool typing) = 0;
    // Renders bytes synchronously; null when nothing was rendered.
    virtual std::shared_ptr<const PageSnapshot> renderNow(const QByteArray &bytes) = 0;
    // The same, starting from previous, the last render shown of this page, so that
    // only the blocks that differ are rendered again (PageSnapshot::render). A host
    // whose settings or link targets changed since previous renders whole.
    virtual std::shared_ptr<const PageSnapshot> renderFrom(const QByteArray &bytes,
                                                           const std::shared_ptr<const PageSnapshot> &previous)
    {
        Q_UNUSED(previous);
        return renderNow(bytes);
    }
};

} // namespace Tarvel
