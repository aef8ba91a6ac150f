#pragma once

#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Render/PageEditingStyle.h"
#include "Preview/Render/RenderBlock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace Tarvel {

class UndoHistory;

// The state of one enlarged table: its row filter, the body rows kept shown under
// the filter across edits, the column-width mode, the frozen first column and the
// zoom. Body rows count from 0 under the header, which is never filtered. Held by
// shared pointer and compared by identity; main thread only. Setters notify only
// when the value changes.
class ExpandedTableModel : public QObject
{
    Q_OBJECT

public:
    static constexpr double minimumZoom = 0.7;
    static constexpr double maximumZoom = 1.5;

    ExpandedTableModel() = default;

    const QString &filter() const { return m_filter; }
    // A different text empties the kept rows.
    void setFilter(const QString &filter);
    // Not observed: reaches views through rowsRevision or a filter change.
    const QSet<qint64> &keptRows() const { return m_keptRows; }
    qint64 rowsRevision() const { return m_rowsRevision; }
    // Called by the grid after each edit it makes: the shown rows may differ.
    void noteRowsChanged();
    bool fitsToWindow() const { return m_fitsToWindow; }
    void setFitsToWindow(bool fits);
    bool freezesFirstColumn() const { return m_freezesFirstColumn; }
    void setFreezesFirstColumn(bool freezes);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    // Ascending indexes of the rows with a cell whose shown text contains the filter
    // (spaces and tabs around it ignored, letter case and canonical equivalence
    // too); every row for an empty filter.
    static QList<qint64> matchingRows(const QList<QList<QList<InlineRun>>> &rows, const QString &filter);
    // The matching rows and the kept rows that the table still has, ascending.
    QList<qint64> visibleRows(const RenderBlock::Table &table) const;
    // Keeps shown each of rows that is a row of bodyRows.
    void keepRows(const QList<qint64> &rows, const QList<QList<QList<InlineRun>>> &bodyRows);
    // After the shown table changed from oldTable to newRows: kept rows follow their
    // rows, rows changed or inserted in between stay shown, and so do touchedRows.
    // Nothing while the filter is empty.
    void carryKeptRows(const RenderBlock::Table &oldTable, const QList<QList<QList<InlineRun>>> &newRows,
                       const QList<qint64> &touchedRows);

    bool canZoomIn() const { return m_zoom < 1.499; }
    bool canZoomOut() const { return m_zoom > 0.701; }
    // By tenths, from the nearest tenth, within 0.7 ... 1.5.
    void zoomIn();
    void zoomOut();
    void resetZoom();
    // "100 %", not translated.
    QString zoomLabel() const;

Q_SIGNALS:
    void filterChanged();
    void rowsRevisionChanged();
    void fitsToWindowChanged();
    void freezesFirstColumnChanged();
    void zoomChanged();

private:
    // matchingRows for the filter, searching the folded cell texts of rows, which are
    // made once for each table.
    QList<qint64> matchingRows(const QList<QList<QList<InlineRun>>> &rows) const;

    QString m_filter;
    QSet<qint64> m_keptRows;
    // The rows last filtered, held so that their data is theirs while it is known
    // again by its address, and the folded text of each of their cells.
    mutable QList<QList<QList<InlineRun>>> m_foldedRows;
    mutable QList<QStringList> m_foldedCells;
    qint64 m_rowsRevision = 0;
    bool m_fitsToWindow = true;
    bool m_freezesFirstColumn = true;
    double m_zoom = 1.0;
};

// How an editable enlarged table reads and changes its page; an enlarged table
// without one is read-only.
struct ExpandedTableEditing
{
    PageEditing::Style style;
    // The page's current source and its revision (every change of the page, an edit
    // made here or elsewhere, a reload, gives a new one).
    std::function<QByteArray()> bytes;
    std::function<qint64()> revision;
    // Replaces [range) of the page by the bytes as one undoable edit under the name
    // (typing may join the page's open typing group); gives the page's new revision.
    std::function<qint64(ByteRange range, const QByteArray &replacement, const QString &actionName, bool typing)>
        onEdit;
    UndoHistory *undoManager = nullptr;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    bool checksSpelling = false;
    // The editing context of the cell or lines selected, for the menus.
    std::function<void(const PageEditing::Context &)> onContext;
    // Renders the source at once; the table with the enlarged table's ordinal, or
    // none when the page no longer has it.
    std::function<std::optional<RenderBlock::Table>(const QByteArray &)> renderNow;
};

} // namespace Tarvel
