#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QByteArray>
#include <QString>

namespace Tarvel {

// The page document as the source editor sees it; the page area implements it over
// the page's document and undo history. Called on the GUI thread.
class SourceEditorHost
{
public:
    virtual ~SourceEditorHost() = default;

    virtual QByteArray documentBytes() const = 0;
    // Grows with every change of the bytes.
    virtual qint64 revision() const = 0;
    // Applies one user edit (UTF-8 byte range of the bytes before it, its new bytes)
    // as undoable typing and returns the new revision.
    virtual qint64 replace(ByteRange range, const QByteArray &bytes) = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual bool canUndo() const { return false; }
    virtual bool canRedo() const { return false; }
    // Menu titles; empty means the editor's own "Undo" and "Redo".
    virtual QString undoTitle() const { return {}; }
    virtual QString redoTitle() const { return {}; }
};

} // namespace Tarvel
