/*
 * Works out which body rows of an enlarged table its row filter shows, and holds the zoom and
 * column settings beside it. Filtering runs in two steps: cell texts are folded and searched for
 * the folded query, then the rows kept by earlier edits are merged in. The filter and the kept
 * rows belong together, so a new filter empties the kept rows, while an edit renumbers them by
 * comparing the old and new cell texts.
 */
#include "Preview/Tables/ExpandedTableModel.h"

#include <QStringView>

#include <algorithm>
#include <cmath>

namespace Tarvel {

namespace {

using Rows = QList<QList<QList<InlineRun>>>;

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || (c.category() == QChar::Separator_Space);
}

QString withoutHorizontalSpace(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isHorizontalSpace(text[start]))
        ++start;
    while (end > start && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Lower-cased with the full mapping, composed so that canonically equivalent texts
// compare equal.
QString folded(const QString &text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

// Joins the runs before any search, so a query can match across a change of format: runs "ta" and
// "ble" are found by "table".
QString cellText(const QList<InlineRun> &runs)
{
    QString text;
    for (const InlineRun &run : runs)
        text += run.text;
    return text;
}

QList<QStringList> cellTexts(const Rows &rows)
{
    QList<QStringList> texts;
    texts.reserve(rows.size());
    for (const auto &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const auto &cell : row)
            cells.append(cellText(cell));
        texts.append(cells);
    }
    return texts;
}

double roundedToTenth(double zoom)
{
    return std::round(zoom * 10) / 10;
}

} // namespace

void ExpandedTableModel::setFilter(const QString &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    m_keptRows.clear();
    Q_EMIT filterChanged();
}

void ExpandedTableModel::noteRowsChanged()
{
    // Counted up before the signal, so a slot that reads the revision gets the new one.
    ++m_rowsRevision;
    Q_EMIT rowsRevisionChanged();
}

void ExpandedTableModel::setFitsToWindow(bool fits)
{
    if (fits == m_fitsToWindow)
        return;
    m_fitsToWindow = fits;
    Q_EMIT fitsToWindowChanged();
}

void ExpandedTableModel::setFreezesFirstColumn(bool freezes)
{
    if (freezes == m_freezesFirstColumn)
        return;
    m_freezesFirstColumn = freezes;
    Q_EMIT freezesFirstColumnChanged();
}

// Stores the value as given; the limits are applied in zoomIn and zoomOut.
void ExpandedTableModel::setZoom(double zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    Q_EMIT zoomChanged();
}

QList<qint64> ExpandedTableModel::matchingRows(const Rows &rows, const QString &filter)
{
    const QString query = folded(withoutHorizontalSpace(filter));
    QList<qint64> matching;
    matching.reserve(rows.size());
    for (qint64 row = 0; row < rows.size(); ++row) {
        if (query.isEmpty()) {
            matching.append(row);
            continue;
        }
        const auto &cells = rows[row];
        if (std::any_of(cells.cbegin(), cells.cend(),
                        [&](const QList<InlineRun> &cell) { return folded(cellText(cell)).contains(query); }))
            matching.append(row);
    }
    return matching;
}

QList<qint64> ExpandedTableModel::matchingRows(const Rows &rows) const
{
    const QString query = folded(withoutHorizontalSpace(m_filter));
    // An empty query leaves the folded cells as they are, since no cell has to be searched.
    if (query.isEmpty())
        return matchingRows(rows, m_filter);
    // Folding every cell took most of a filter keystroke; a keystroke now only searches.
    if (m_foldedRows.constData() != rows.constData() || m_foldedRows.size() != rows.size()
        || m_foldedCells.size() != rows.size()) {
        m_foldedCells.clear();
        m_foldedCells.reserve(rows.size());
        for (const auto &row : rows) {
            QStringList cells;
            cells.reserve(row.size());
            for (const auto &cell : row)
                cells.append(folded(cellText(cell)));
            m_foldedCells.append(std::move(cells));
        }
        // Sharing the list keeps its data alive, so its address cannot pass to another table, and
        // a write through another copy detaches to a new address. The address test above relies on
        // both.
        m_foldedRows = rows;
    }
    QList<qint64> matching;
    matching.reserve(rows.size());
    for (qint64 row = 0; row < rows.size(); ++row) {
        const QStringList &cells = m_foldedCells[row];
        if (std::any_of(cells.cbegin(), cells.cend(), [&](const QString &cell) { return cell.contains(query); }))
            matching.append(row);
    }
    return matching;
}

QList<qint64> ExpandedTableModel::visibleRows(const RenderBlock::Table &table) const
{
    QList<qint64> matching = matchingRows(table.rows);
    if (m_keptRows.isEmpty() || matching.size() == table.rows.size())
        return matching;
    for (qint64 row : m_keptRows) {
        if (row >= 0 && row < table.rows.size())
            matching.append(row);
    }
    // The kept rows come from an unordered set and may also match the filter, so sorting must
    // precede the removal of neighbouring duplicates.
    std::sort(matching.begin(), matching.end());
    matching.erase(std::unique(matching.begin(), matching.end()), matching.end());
    return matching;
}

void ExpandedTableModel::keepRows(const QList<qint64> &rows, const Rows &bodyRows)
{
    for (qint64 row : rows) {
        if (row >= 0 && row < bodyRows.size())
            m_keptRows.insert(row);
    }
}

// Narrows the change to the rows between an equal start and an equal end. From A B C D E to A B X
// Y D E, prefix and suffix are both 2: a kept row 3 (D) moves to 3 + 6 - 5 = 4, and old row 2
// gives way to new rows 2 and 3.
void ExpandedTableModel::carryKeptRows(const RenderBlock::Table &oldTable, const Rows &newRows,
                                       const QList<qint64> &touchedRows)
{
    if (withoutHorizontalSpace(m_filter).isEmpty())
        return;
    if (oldTable.rows == newRows) {
        keepRows(touchedRows, newRows);
        return;
    }
    const QList<QStringList> oldTexts = cellTexts(oldTable.rows);
    const QList<QStringList> newTexts = cellTexts(newRows);
    const qint64 oldCount = oldTexts.size();
    const qint64 newCount = newTexts.size();
    const qint64 shorter = std::min(oldCount, newCount);
    qint64 prefix = 0;
    while (prefix < shorter && oldTexts[prefix] == newTexts[prefix])
        ++prefix;
    qint64 suffix = 0;
    // Stopping at shorter - prefix keeps a row from counting at both ends: for A A cut to A,
    // prefix is 1 and suffix stays 0.
    while (suffix < shorter - prefix && oldTexts[oldCount - 1 - suffix] == newTexts[newCount - 1 - suffix])
        ++suffix;
    // Taken before m_keptRows is replaced, because visibleRows reads it and its indexes still
    // refer to the old table.
    const QList<qint64> shown = visibleRows(oldTable);

    QSet<qint64> kept;
    for (qint64 row : std::as_const(m_keptRows)) {
        if (row < prefix)
            kept.insert(row);
        else if (row >= oldCount - suffix)
            kept.insert(row + newCount - oldCount);
    }
    const bool middleShown = std::any_of(shown.cbegin(), shown.cend(), [&](qint64 row) {
        return row >= prefix && row < oldCount - suffix;
    });
    // A longer table keeps its new middle rows even if no old row there was shown, so an inserted
    // row stays visible without matching. With an equal or smaller count, a hidden middle gains no
    // kept rows here.
    if (middleShown || newCount > oldCount) {
        for (qint64 row = prefix; row < newCount - suffix; ++row)
            kept.insert(row);
    }
    // A kept index past the old table's end counts as part of the suffix and can land outside the
    // new table.
    for (auto it = kept.begin(); it != kept.end();) {
        if (*it >= newCount || *it < 0)
            it = kept.erase(it);
        else
            ++it;
    }
    m_keptRows = kept;
    keepRows(touchedRows, newRows);
}

void ExpandedTableModel::zoomIn()
{
    // Rounding first returns to the tenths grid: 1.04 goes to 1.0, then 1.1. From 1.46 the step
    // gives 1.6, which is held at 1.5.
    setZoom(std::min(roundedToTenth(m_zoom) + 0.1, maximumZoom));
}

void ExpandedTableModel::zoomOut()
{
    setZoom(std::max(roundedToTenth(m_zoom) - 0.1, minimumZoom));
}

void ExpandedTableModel::resetZoom()
{
    setZoom(1.0);
}

QString ExpandedTableModel::zoomLabel() const
{
    // Rounded before the cast, which would otherwise cut a product just below a whole percent down
    // to the one beneath.
    return QString::number(qint64(std::round(m_zoom * 100))) + QStringLiteral(" %");
}

} // namespace Tarvel
