#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Preview/Render/RenderLink.h"

#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace Tarvel {

class PageAttachment;

// Makes the widget a page attachment hosts. The page view owns what it returns (as a
// child of its viewport) and keeps it for as long as the attachment object stays in
// the text. Subsystems of tables, images, code headers and diagrams each install
// theirs; a null result falls back to the view's own plain widgets.
class AttachmentViewFactory
{
public:
    virtual ~AttachmentViewFactory() = default;
    virtual QWidget *makeView(const PageAttachment &attachment, QWidget *parent) = 0;
    // The attachment object was refreshed with new content while its widget stays.
    virtual void refreshView(const PageAttachment &attachment, QWidget *view) {}
    // The size the view it would make under parent takes in a text column this wide
    // (none or 0: not known yet), where that is known without making the view; none
    // otherwise, and the page makes the view to measure it.
    virtual std::optional<QSizeF> sizeWithoutView(const PageAttachment &attachment, QWidget *parent,
                                                  double columnWidth)
    {
        return std::nullopt;
    }
};

// Callbacks of the page view towards the subsystems built on it; each is optional
// and unset means the gesture does nothing.
struct PageViewHooks
{
    // Follows a link of the page (the link editor and navigation).
    std::function<void(const RenderLink &link, Qt::KeyboardModifiers modifiers)> onLink;
    // Toggles the task whose Markdown occupies the byte range (list commands).
    std::function<void(const ByteRange &range)> onToggleTask;
    // "/" at a line start: the insert menu opens at the caret.
    std::function<void(int characterIndex)> onInsertMenu;
    // Undo and redo of the host document; the source offset for the caret, if any.
    std::function<std::optional<qsizetype>()> onUndo;
    std::function<std::optional<qsizetype>()> onRedo;
    // Shows or hides the source of the diagram block at a source offset.
    std::function<void(qsizetype offset, bool open)> onDiagramSource;
    // Switches code line numbers on or off for every page (a code block's language picker).
    std::function<void()> onToggleCodeLineNumbers;
    // Opens the table with this ordinal in the expanded table view.
    std::function<void(qint64 ordinal)> onExpandTable;
    // The insert-image (imagesOnly) and insert-file commands: files chosen to add.
    std::function<void(bool imagesOnly)> onInsertFiles;
    // Whether the table of this identity is widened to the page area, and the
    // change of it; unset keeps the choice in the view for its life.
    std::function<bool(const QString &identity)> isTablePageWidth;
    std::function<void(const QString &identity, bool on)> setTablePageWidth;
    // Called once a rendered page has been shown.
    std::function<void()> onDidShowText;
    // Called before input, a command, a find or anything else that reads or changes
    // the whole page: a view showing only the start of its page takes the rest now.
    std::function<void()> onWholePageNeeded;
    // While a view shows only the start of its page: the characters before this index
    // stand for the same bytes there as in the whole page, so text typed among them
    // goes in without waiting for the rest. None (or unset): every edit waits.
    std::function<std::optional<qsizetype>()> typingLimitBeforeWholePage;
};

} // namespace Tarvel
