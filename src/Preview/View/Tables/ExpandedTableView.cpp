#include "Preview/View/Tables/ExpandedTableView.h"

#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Tables/TableEditing.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/Tables/CellText.h"
#include "Preview/View/Tables/TableRowsCanvas.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Tarvel {

namespace {

constexpr double boxRadius = 10;

double sum(const QList<double> &values)
{
    return std::accumulate(values.cbegin(), values.cend(), 0.0);
}

TableLayout measureShown(const RenderBlock::Table &shown, const ExpandedTableView::Configuration &configuration,
                         double boxWidth)
{
    if (configuration.fitsToWindow)
        return TableLayout::measure(shown, std::max(boxWidth - 2, 0.0), false, configuration.zoom,
                                    FontCellTextMeasurer::shared());
    return TableLayout::measure(shown, 0, true, configuration.zoom, FontCellTextMeasurer::shared());
}

// The shadow the frozen first column casts on the columns sliding under it: a
// gradient strip painted in place, so scrolling never redraws an effect over the
// column's whole height.
class ColumnShadow final : public QWidget
{
public:
    static constexpr int width = 8;
    explicit ColumnShadow(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width, 0);
        gradient.setColorAt(0, QColor(0, 0, 0, 46));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), gradient);
    }
};

// A bare "|" ends a cell: typed ones are escaped, escaped ones stay as they are.
QByteArray cellSource(const QString &typed)
{
    QByteArray out;
    const QByteArray bytes = typed.toUtf8();
    qsizetype backslashes = 0;
    for (char c : bytes) {
        if (c == '\n' || c == '\r')
            c = ' ';
        if (c == '|' && backslashes % 2 == 0)
            out.append('\\');
        out.append(c);
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return out;
}

} // namespace

ExpandedTableView::ExpandedTableView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    const RenderBlock::Table empty;
    const TableLayout emptyLayout = TableLayout::measure(empty, 0, true, 1, FontCellTextMeasurer::shared());
    QWidget *box = viewport();
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Base);
    m_grid = new TableRowsCanvas(TableRowsCanvas::Part::all, empty, emptyLayout, box);
    m_firstColumn = new TableRowsCanvas(TableRowsCanvas::Part::firstColumn, empty, emptyLayout, box);
    m_header = new TableRowsCanvas(TableRowsCanvas::Part::header, empty, emptyLayout, box);
    m_corner = new TableRowsCanvas(TableRowsCanvas::Part::corner, empty, emptyLayout, box);
    m_shadow = new ColumnShadow(box);
    m_shadow->hide();
    m_firstColumn->hide();
    m_corner->hide();
    m_border = new TableBorderView(boxRadius, box);
    m_editorClip = new QWidget(box);
    m_editorClip->setGeometry(QRect());
    // Back to front, set once: scrolling only moves the parts.
    for (QWidget *part : std::initializer_list<QWidget *>{m_header, m_firstColumn, m_shadow, m_corner, m_editorClip, m_border})
        part->raise();
    QPointer<ExpandedTableView> self = this;
    for (TableRowsCanvas *canvas : {m_grid, m_header, m_firstColumn, m_corner}) {
        canvas->setStriped(true);
        canvas->openLink = [self](const RenderLink &link, Qt::KeyboardModifiers) {
            if (self && self->openLink)
                self->openLink(link);
        };
        canvas->installEventFilter(this);
    }
    setAccessibleName(tr("Table, scrolls in both directions"));
}

ExpandedTableView::~ExpandedTableView() = default;

void ExpandedTableView::setEditing(std::optional<ExpandedTableEditing> editing)
{
    const bool changed = editing.has_value() != m_editing.has_value();
    m_editing = std::move(editing);
    if (!changed)
        return;
    if (!m_editing)
        closeEditor();
    setFocusPolicy(m_editing ? Qt::StrongFocus : Qt::NoFocus);
    const int margin = m_editing ? railMargin : 0;
    setViewportMargins(margin, margin, 0, 0);
    reportEditingContext();
}

qint64 ExpandedTableView::sourceRow(qint64 shownRow, const QList<qint64> &rows)
{
    if (shownRow >= 1 && shownRow <= rows.size())
        return rows[shownRow - 1] + 1;
    return shownRow;
}

std::optional<qint64> ExpandedTableView::shownRow(qint64 sourceRow, const QList<qint64> &rows)
{
    if (sourceRow < 1)
        return 0;
    const auto found = std::lower_bound(rows.cbegin(), rows.cend(), sourceRow - 1);
    if (found == rows.cend() || *found != sourceRow - 1)
        return std::nullopt;
    return qint64(found - rows.cbegin()) + 1;
}

qint64 ExpandedTableView::sourceRow(qint64 shown) const
{
    return m_configuration ? sourceRow(shown, m_configuration->rows) : shown;
}

std::optional<qint64> ExpandedTableView::shownRow(qint64 source) const
{
    if (!m_configuration)
        return source;
    return shownRow(source, m_configuration->rows);
}

RenderBlock::Table ExpandedTableView::filteredTable(const Configuration &configuration)
{
    RenderBlock::Table shown;
    shown.alignments = configuration.table.alignments;
    shown.header = configuration.table.header;
    shown.rows.reserve(configuration.rows.size());
    for (qint64 row : configuration.rows)
        if (row >= 0 && row < configuration.table.rows.size())
            shown.rows.append(configuration.table.rows[row]);
    return shown;
}

QSizeF ExpandedTableView::fittingSize(const Configuration &configuration, double width)
{
    const TableLayout layout = measureShown(filteredTable(configuration), configuration, width);
    if (layout.columnCount() == 0)
        return {2, layout.headerHeight + sum(layout.rowHeights) + 2};
    return {sum(layout.columnWidths) + 2, sum(layout.rowHeights) + layout.headerHeight + 2};
}

void ExpandedTableView::apply(const Configuration &configuration)
{
    if (m_configuration && *m_configuration == configuration)
        return;
    Configuration next = configuration;
    const std::shared_ptr<ExpandedTableModel> model = m_model.lock();
    if (m_configuration && model && m_configuration->table != configuration.table) {
        model->carryKeptRows(m_configuration->table, configuration.table.rows, {});
        next.rows = model->visibleRows(configuration.table);
    }
    m_configuration = std::move(next);
    relayout();
    reportEditingContext();
}

PageEditing::Context ExpandedTableView::tableContext() const
{
    PageEditing::Context context;
    context.inTable = true;
    if (m_configuration) {
        // The whole table, the header among its rows, whatever the filter hides.
        qsizetype columns = m_configuration->table.header.size();
        for (const auto &row : m_configuration->table.rows)
            columns = std::max(columns, row.size());
        context.tableColumns = columns;
        context.tableRows = m_configuration->table.rows.size() + 1;
    }
    return context;
}

void ExpandedTableView::reportEditingContext()
{
    if (m_editing && m_editing->onContext)
        m_editing->onContext(tableContext());
}

void ExpandedTableView::setTable(const RenderBlock::Table &table, const QList<qint64> &keeping)
{
    if (!m_configuration)
        return;
    Configuration next = *m_configuration;
    if (const std::shared_ptr<ExpandedTableModel> model = m_model.lock()) {
        model->carryKeptRows(m_configuration->table, table.rows, keeping);
        next.rows = model->visibleRows(table);
        model->noteRowsChanged();
    }
    next.table = table;
    m_configuration = std::move(next);
    relayout();
    reportEditingContext();
}

void ExpandedTableView::relayout()
{
    if (!m_configuration)
        return;
    m_laidOutWidth = viewport()->width();
    RenderBlock::Table shown = filteredTable(*m_configuration);
    // The whole table is measured once for its widths and zoom; a filter then only
    // picks the heights of its rows, so a keystroke costs the shown rows, not a
    // measurement, and the columns keep their widths while the filter changes.
    const double fitWidth = m_configuration->fitsToWindow ? std::max(m_laidOutWidth - 2, 0.0) : 0;
    const bool sameTable = m_measured && m_measured->fitsToWindow == m_configuration->fitsToWindow
                           && m_measured->zoom == m_configuration->zoom && m_measuredFitWidth == fitWidth
                           && m_measured->table == m_configuration->table;
    if (!sameTable || !m_wholeLayout) {
        m_wholeLayout = measureShown(m_configuration->table, *m_configuration, m_laidOutWidth);
        m_measured = Configuration{m_configuration->table, {}, m_configuration->fitsToWindow,
                                   m_configuration->freezesFirstColumn, m_configuration->zoom};
        m_measuredFitWidth = fitWidth;
        ++m_measureCount;
    }
    TableLayout layout = *m_wholeLayout;
    layout.rowHeights.clear();
    layout.rowHeights.reserve(m_configuration->rows.size());
    for (qint64 row : m_configuration->rows)
        if (row >= 0 && row < m_wholeLayout->rowHeights.size())
            layout.rowHeights.append(m_wholeLayout->rowHeights[row]);
    m_layout = std::move(layout);
    m_shownTable = std::move(shown);
    for (TableRowsCanvas *canvas : {m_grid, m_header, m_firstColumn, m_corner}) {
        canvas->setTable(*m_shownTable, *m_layout);
        if (!canvas->headerLabelOffsets.isEmpty()) {
            canvas->headerLabelOffsets.clear();
            canvas->redrawTiles();
        }
    }
    if (m_editingCell && m_editingCell->row > m_shownTable->rows.size())
        closeEditor();
    syncCanvases();
    updateScrollBars();
    placeParts();
}

void ExpandedTableView::updateScrollBars()
{
    if (!m_layout)
        return;
    const QSize box = viewport()->size();
    const double width = sum(m_layout->columnWidths);
    const double height = m_layout->headerHeight + sum(m_layout->rowHeights);
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(width)) - box.width()));
    horizontalScrollBar()->setPageStep(box.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(height)) - box.height()));
    verticalScrollBar()->setPageStep(std::max(1, box.height() - int(m_layout->headerHeight)));
    verticalScrollBar()->setSingleStep(20);
}

QPointF ExpandedTableView::scrollOrigin() const
{
    return {double(horizontalScrollBar()->value()), double(verticalScrollBar()->value())};
}

void ExpandedTableView::placeParts()
{
    const QRect box = viewport()->rect();
    m_border->setGeometry(box);
    if (!m_layout) {
        m_editorClip->setGeometry(QRect());
        return;
    }
    const QPointF origin = scrollOrigin();
    const int width = int(std::ceil(sum(m_layout->columnWidths)));
    const int header = int(std::ceil(m_layout->headerHeight));
    const int height = int(std::ceil(m_layout->headerHeight + sum(m_layout->rowHeights)));
    const int first = m_layout->columnCount() > 0 ? int(std::ceil(m_layout->columnWidths[0])) : 0;
    const int x = int(origin.x());
    const int y = int(origin.y());
    m_grid->setGeometry(-x, -y, width, height);
    m_header->setGeometry(-x, 0, width, header);
    m_firstColumn->setGeometry(0, -y, first, height);
    m_corner->setGeometry(0, 0, first, header);
    updateFrozenColumn();
    updateHeaderLabels();
    for (TableRowsCanvas *canvas : {m_grid, m_header, m_firstColumn, m_corner})
        canvas->updateTiles();
    placeEditor();
}

void ExpandedTableView::updateFrozenColumn()
{
    if (!m_configuration || !m_layout)
        return;
    const double width = sum(m_layout->columnWidths);
    const bool frozen = m_configuration->freezesFirstColumn && width > viewport()->width() + 0.5;
    m_firstColumn->setVisible(frozen);
    m_corner->setVisible(frozen);
    m_shadow->setVisible(frozen);
    if (frozen && m_layout->columnCount() > 0)
        m_shadow->setGeometry(int(std::ceil(m_layout->columnWidths[0])), 0, ColumnShadow::width, viewport()->height());
}

bool ExpandedTableView::isFirstColumnFrozen() const
{
    return !m_firstColumn->isHidden();
}

double ExpandedTableView::frozenColumnWidth() const
{
    if (!isFirstColumnFrozen() || !m_layout || m_layout->columnCount() == 0)
        return 0;
    return m_layout->columnWidths[0];
}

void ExpandedTableView::updateHeaderLabels()
{
    if (!m_layout || !m_shownTable)
        return;
    const QList<double> offsets =
        TableLayout::headerLabelOffsets(isFirstColumnFrozen(), m_layout->columnWidths, m_layout->headerLabelWidths,
                                        frozenColumnWidth() + scrollOrigin().x());
    if (offsets != m_header->headerLabelOffsets) {
        m_header->headerLabelOffsets = offsets;
        m_header->redrawTiles();
    }
}

void ExpandedTableView::syncCanvases()
{
    for (TableRowsCanvas *canvas : {m_grid, m_header, m_firstColumn, m_corner}) {
        if (canvas->hiddenCell != m_editingCell) {
            canvas->hiddenCell = m_editingCell;
            canvas->redrawTiles();
        }
    }
}

std::optional<TableCellPosition> ExpandedTableView::cellAt(QPointF point) const
{
    if (!m_layout || !QRectF(viewport()->rect()).contains(point))
        return std::nullopt;
    const QPointF origin = scrollOrigin();
    qint64 row = 0;
    if (point.y() >= m_layout->headerHeight) {
        const double y = point.y() + origin.y();
        double bottom = m_layout->headerHeight;
        row = -1;
        for (qsizetype k = 0; k < m_layout->rowHeights.size(); ++k) {
            bottom += m_layout->rowHeights[k];
            if (bottom > y) {
                row = k + 1;
                break;
            }
        }
        if (row < 0)
            return std::nullopt;
    }
    const double x = isFirstColumnFrozen() && m_layout->columnCount() > 0 && point.x() < m_layout->columnWidths[0]
                         ? point.x()
                         : point.x() + origin.x();
    double right = 0;
    for (qsizetype j = 0; j < m_layout->columnCount(); ++j) {
        right += m_layout->columnWidths[j];
        if (right > x)
            return TableCellPosition{row, j};
    }
    return std::nullopt;
}

std::optional<QRectF> ExpandedTableView::cellFrame(const TableCellPosition &cell) const
{
    if (!m_layout || cell.column < 0 || cell.column >= m_layout->columnCount() || cell.row < 0
        || cell.row > m_layout->rowHeights.size())
        return std::nullopt;
    const QPointF origin = scrollOrigin();
    double x = 0;
    for (qsizetype j = 0; j < cell.column; ++j)
        x += m_layout->columnWidths[j];
    if (!(cell.column == 0 && isFirstColumnFrozen()))
        x -= origin.x();
    const double width = m_layout->columnWidths[cell.column];
    if (cell.row == 0)
        return QRectF(x, 0, width, m_layout->headerHeight);
    double y = m_layout->headerHeight;
    for (qsizetype k = 0; k < cell.row - 1; ++k)
        y += m_layout->rowHeights[k];
    return QRectF(x, y + 1 - origin.y(), width, m_layout->rowHeights[cell.row - 1] - 1);
}

void ExpandedTableView::scrollHorizontally(double dx)
{
    if (!m_layout)
        return;
    horizontalScrollBar()->setValue(int(std::round(scrollOrigin().x() + dx)));
}

void ExpandedTableView::scrollToCell(const TableCellPosition &cell)
{
    if (!m_layout)
        return;
    const QSizeF visible = viewport()->size();
    const double header = m_layout->headerHeight;
    double newY = scrollOrigin().y();
    if (cell.row >= 1 && cell.row <= m_layout->rowHeights.size()) {
        double top = 0;
        for (qsizetype k = 0; k < cell.row - 1; ++k)
            top += m_layout->rowHeights[k];
        const double bottom = header + top + m_layout->rowHeights[cell.row - 1];
        if (newY > top)
            newY = std::max(top, 0.0);
        else if (bottom > newY + visible.height())
            newY = std::min(header + sum(m_layout->rowHeights) - visible.height(), bottom - visible.height());
    }
    double newX = scrollOrigin().x();
    if (cell.column >= 0 && cell.column < m_layout->columnCount() && (cell.column > 0 || !isFirstColumnFrozen())) {
        double left = 0;
        for (qsizetype j = 0; j < cell.column; ++j)
            left += m_layout->columnWidths[j];
        const double frozen = frozenColumnWidth();
        const double right = left + m_layout->columnWidths[cell.column];
        if (newX > left - frozen)
            newX = std::max(left - frozen, 0.0);
        else if (right > newX + visible.width())
            newX = std::min(sum(m_layout->columnWidths) - visible.width(), right - visible.width());
    }
    horizontalScrollBar()->setValue(int(std::round(std::max(newX, 0.0))));
    verticalScrollBar()->setValue(int(std::round(std::max(newY, 0.0))));
}

void ExpandedTableView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_configuration && m_configuration->fitsToWindow && std::abs(viewport()->width() - m_laidOutWidth) > 0.5) {
        relayout();
        return;
    }
    updateScrollBars();
    placeParts();
}

void ExpandedTableView::scrollContentsBy(int, int)
{
    placeParts();
}

std::optional<MarkdownTable> ExpandedTableView::markdownTable(const QByteArray &bytes) const
{
    if (!m_configuration)
        return std::nullopt;
    const auto offsetOf = [](const QList<InlineRun> &cell) -> std::optional<qsizetype> {
        if (!cell.isEmpty() && cell.first().container)
            return cell.first().container->byteRange.start;
        return std::nullopt;
    };
    std::optional<qsizetype> offset;
    for (const QList<InlineRun> &cell : m_configuration->table.header)
        if (!offset)
            offset = offsetOf(cell);
    for (const auto &row : m_configuration->table.rows) {
        if (offset)
            break;
        for (const QList<InlineRun> &cell : row)
            if (!offset)
                offset = offsetOf(cell);
    }
    if (!offset)
        return std::nullopt;
    return TableEditing::tableAt(*offset, bytes);
}

bool ExpandedTableView::openCell(const TableCellPosition &shownCell)
{
    if (!m_editing || !m_editing->bytes || !m_shownTable) {
        PageSound::beep();
        return false;
    }
    if (m_editingCell == shownCell && m_editor)
        return true;
    if (m_editor)
        commitCell();
    const QByteArray bytes = m_editing->bytes();
    const std::optional<MarkdownTable> table = markdownTable(bytes);
    const qint64 source = sourceRow(shownCell.row);
    const QList<MarkdownTable::Row> rows = table ? table->rows() : QList<MarkdownTable::Row>();
    if (source < 0 || source >= rows.size() || shownCell.column < 0
        || shownCell.column >= rows[source].cells.size()) {
        PageSound::beep();
        return false;
    }
    const ByteRange content = rows[source].cells[shownCell.column].content;
    m_editorStartText = bytes.mid(content.start, content.size());
    m_editor = new QLineEdit(m_editorClip);
    m_editor->setObjectName(QStringLiteral("expandedTableCellEditor"));
    m_editor->setFrame(false);
    m_editor->setText(QString::fromUtf8(m_editorStartText));
    QFont font = m_editor->font();
    font.setPointSizeF(std::max(6.0, m_grid->fontSize())); // as the canvases draw it
    if (shownCell.row == 0)
        font.setWeight(QFont::DemiBold);
    m_editor->setFont(font);
    const int padding = m_layout ? int(std::round(m_layout->horizontalPadding)) : 12;
    m_editor->setTextMargins(padding - 2, 0, padding - 2, 0);
    m_editor->setAutoFillBackground(true);
    m_editor->installEventFilter(this);
    connect(m_editor, &QLineEdit::editingFinished, this, [this] {
        if (m_editor && !m_committing)
            commitCell();
    });
    m_editingCell = shownCell;
    scrollToCell(shownCell);
    syncCanvases();
    placeEditor();
    m_editor->show();
    m_editor->setFocus(Qt::MouseFocusReason);
    m_editor->selectAll();
    return true;
}

void ExpandedTableView::placeEditor()
{
    if (!m_editor || !m_editingCell || !m_layout) {
        m_editorClip->setGeometry(QRect());
        return;
    }
    const std::optional<QRectF> frame = cellFrame(*m_editingCell);
    if (!frame) {
        m_editorClip->setGeometry(QRect());
        return;
    }
    const double frozen = frozenColumnWidth();
    const double header = m_layout->headerHeight;
    const QSizeF box = viewport()->size();
    const bool firstFrozen = m_editingCell->column == 0 && isFirstColumnFrozen();
    const double left = m_editingCell->column == 0 ? 0 : frozen;
    const double width = firstFrozen ? frozen : box.width() - left;
    const QRectF clip = m_editingCell->row == 0 ? QRectF(left, 0, width, header)
                                                : QRectF(left, header, width, box.height() - header);
    const QRect clipRect = clip.toAlignedRect();
    if (m_editorClip->geometry() != clipRect)
        m_editorClip->setGeometry(clipRect);
    const QRect editorRect = frame->translated(-clip.topLeft()).toAlignedRect();
    if (m_editor->geometry() != editorRect)
        m_editor->setGeometry(editorRect);
}

void ExpandedTableView::closeEditor()
{
    if (!m_editor && !m_editingCell)
        return;
    if (m_editor) {
        QLineEdit *editor = m_editor;
        m_editor = nullptr;
        editor->removeEventFilter(this);
        editor->hide();
        editor->deleteLater();
    }
    m_editingCell.reset();
    syncCanvases();
    placeEditor();
}

void ExpandedTableView::cancelCell()
{
    const bool hadFocus = m_editor && m_editor->hasFocus();
    closeEditor();
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
}

void ExpandedTableView::commitCell()
{
    if (!m_editor || !m_editingCell || m_committing)
        return;
    const QByteArray typed = cellSource(m_editor->text());
    const TableCellPosition cell = *m_editingCell;
    const bool hadFocus = m_editor->hasFocus();
    m_committing = true;
    closeEditor();
    m_committing = false;
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    if (!m_editing || !m_editing->bytes || typed == m_editorStartText)
        return;
    const QByteArray bytes = m_editing->bytes();
    const std::optional<MarkdownTable> table = markdownTable(bytes);
    const qint64 source = sourceRow(cell.row);
    const QList<MarkdownTable::Row> rows = table ? table->rows() : QList<MarkdownTable::Row>();
    if (source < 0 || source >= rows.size() || cell.column >= rows[source].cells.size()) {
        PageSound::beep();
        return;
    }
    const MarkdownTable::Cell &target = rows[source].cells[cell.column];
    QByteArray next = bytes;
    if (target.content.isEmpty()) {
        // A blank cell: the text goes between one space on each side.
        next.replace(target.range.start, target.range.size(), typed.isEmpty() ? QByteArray(" ") : " " + typed + " ");
    } else {
        next.replace(target.content.start, target.content.size(), typed);
    }
    commit(next, bytes, tr("Typing"), {source});
}

ExpandedTableView::Replacement ExpandedTableView::smallestChange(const QByteArray &base, const QByteArray &next)
{
    const qsizetype shorter = std::min(base.size(), next.size());
    qsizetype prefix = 0;
    while (prefix < shorter && base[prefix] == next[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && base[base.size() - 1 - suffix] == next[next.size() - 1 - suffix])
        ++suffix;
    return {prefix, base.size() - suffix, next.mid(prefix, next.size() - suffix - prefix)};
}

void ExpandedTableView::commit(const QByteArray &newBytes, const QByteArray &base, const QString &actionName,
                               const QList<qint64> &keepingSourceRows)
{
    if (!m_editing || !m_editing->onEdit)
        return;
    const ExpandedTableEditing editing = *m_editing; // the callbacks may replace it
    const Replacement change = smallestChange(base, newBytes);
    editing.onEdit(ByteRange{change.start, change.end}, change.bytes, actionName, false);
    if (!editing.renderNow)
        return;
    if (const std::optional<RenderBlock::Table> table = editing.renderNow(newBytes)) {
        QList<qint64> keeping;
        for (qint64 row : keepingSourceRows)
            if (row >= 1)
                keeping.append(row - 1);
        setTable(*table, keeping);
    }
}

bool ExpandedTableView::handleCellPress(QPointF viewportPoint, Qt::KeyboardModifiers modifiers)
{
    if (!m_editing || (modifiers & Qt::ControlModifier))
        return false;
    const std::optional<TableCellPosition> cell = cellAt(viewportPoint);
    if (!cell)
        return false;
    openCell(*cell);
    return true;
}

bool ExpandedTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && event->type() == QEvent::ShortcutOverride) {
        // Escape and Return belong to the editor, not to the window's shortcuts.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            cancelCell();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commitCell();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto *canvas = qobject_cast<QWidget *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (canvas && canvas != m_editor && mouse->button() == Qt::LeftButton
            && handleCellPress(canvas->mapTo(viewport(), mouse->position().toPoint()), mouse->modifiers()))
            return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool ExpandedTableView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && handleCellPress(mouse->position(), mouse->modifiers()))
            return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ExpandedTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        event->accept();
        return;
    }
    if (!m_editing) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        if (m_editing->onUndo)
            m_editing->onUndo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        if (m_editing->onRedo)
            m_editing->onRedo();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Nothing selected: the first header cell opens.
        openCell({0, 0});
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        PageSound::beep(); // nothing is selected to move or clear
        return;
    default:
        break;
    }
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        PageSound::beep(); // typing needs a cell
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace Tarvel
