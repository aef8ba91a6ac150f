#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Render/RenderBlock.h"

#include <QByteArray>
#include <QPoint>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace Tarvel {

// What the in-place cell editor of a table works with, filled by its host.
struct CellEditorEnvironment
{
    double zoom = 1;
    PageEditing::Style editStyle;
    std::function<QByteArray()> bytes;
    // The page's revision now; the editor writes only while it is the one it knows.
    std::function<qint64()> revision;
    // Records an edit made in a cell as an edit of the page; answers the edited revision.
    std::function<qint64(const ByteRange &range, const QByteArray &bytes, const QString &actionName, bool typing)> record;
    std::function<void(bool redo)> undo;
    bool checksSpelling = false;
    std::function<void(const RenderLink &link, Qt::KeyboardModifiers modifiers)> follow;
};

// How a table controller reaches the view that hosts its tables (the page view or
// the expanded table). Tables are named by their ordinal in the page.
class TableControllerHost
{
public:
    virtual ~TableControllerHost() = default;

    virtual QWidget *hostView() const = 0;
    virtual bool cellsEditable() const = 0;
    virtual std::optional<QByteArray> pageBytes() const = 0;
    // The revision of pageBytes(); -1 without a page.
    virtual qint64 pageRevision() const = 0;
    // The revision the tables shown were rendered from; -1 when not known.
    virtual qint64 shownRevision() const = 0;
    virtual PageEditing::Style editStyle() const = 0;
    virtual CellEditorEnvironment cellEditorEnvironment() = 0;
    virtual QWidget *tableSurface(qint64 ordinal) const = 0;
    virtual std::optional<RenderBlock::Table> tableContent(qint64 ordinal) const = 0;
    // The source offset of the table's first cell that carries one.
    virtual std::optional<qint64> tableSourceOffset(qint64 ordinal) const = 0;
    // The table read from bytes at that offset; none when it is not a table there.
    virtual std::optional<MarkdownTable> markdownTable(qint64 ordinal, const QByteArray &bytes) = 0;
    // Rows counting the header, and the largest cell count of any row.
    virtual std::optional<std::pair<int, int>> tableSize(qint64 ordinal) const = 0;
    // keepingRows: rows of the Markdown table that a filtered surface keeps shown.
    virtual void commit(const ListEditing::Edit &edit, const QByteArray &fromBytes,
                        const QList<qint64> &keepingRows) = 0;
    virtual void rerenderNow() = 0;
    virtual void revealTable(qint64 ordinal) = 0;
    virtual std::optional<qint64> wholeSelectedTable() const = 0;
    // The table whose cell is open in its surface's own editor.
    virtual std::optional<qint64> tableWithOpenCell() const { return std::nullopt; }
    virtual void selectTable(qint64 ordinal) = 0;
    virtual void dropAttachmentSelection() = 0;
    virtual bool spanSelectionFromCell(qint64 ordinal, int row, int column, QPoint windowPoint) = 0;
    virtual void dropSpanningSelection(qint64 ordinal) = 0;
    virtual bool caretMayLeaveTable() const = 0;
    virtual void leaveTable(qint64 ordinal, bool before) = 0;
    virtual void setTableLineSelected(bool selected) = 0;
    virtual void reportEditingContext() = 0;
};

// The one item the page's own preview window shows: a local picture or file of the
// selection.
class QuickLookSource
{
public:
    virtual ~QuickLookSource() = default;
    virtual std::optional<QUrl> quickLookURL() const = 0;
};

} // namespace Tarvel
