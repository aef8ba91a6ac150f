/*
 * Paints a table, or one part of it such as the header or the first column, from cached pixmap
 * tiles, and turns mouse presses into opened links and pictures, cell tracking or text selection.
 * Table and layout arrive as a pair, and the row tops derived from them serve both painting and
 * hit testing. On screen, painting copies tiles that are made by the same routine that draws
 * directly for printers and PDFs. Tiles hold finished pixels, so a change of look has to discard
 * them before it shows. A press decides which gesture is under way, and moves and the release
 * follow that state. A second widget draws the rounded outline and covers the corners outside it.
 */
#include "Preview/View/Tables/TableRowsCanvas.h"

#include "Preview/View/Diagrams/DiagramActions.h"

#include "Preview/View/Tables/CellText.h"
#include "Preview/View/Tables/CellTextReader.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Tarvel {

namespace {

// Outlives every call, so that runs() can return a reference to it for a cell the table does not
// have.
const QList<InlineRun> noRuns;

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// Tiles are kept for screens; printers and PDFs are painted directly, as text.
bool paintsOnScreen(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine)
        return false;
    // An engine that is not listed counts as no screen, so its content is painted directly and no
    // tile is made for it.
    switch (engine->type()) {
    case QPaintEngine::Raster:
    case QPaintEngine::X11:
    case QPaintEngine::OpenGL2:
    case QPaintEngine::Windows: return true;
    default: return false;
    }
}

} // namespace

TableRowsCanvas::TableRowsCanvas(Part part, const RenderBlock::Table &table, const TableLayout &layout, QWidget *parent)
    : QWidget(parent), m_part(part), m_table(table), m_layout(layout),
      m_rowTops(computeRowTops(layout.rowHeights, layout.headerHeight))
{
    // Moves must arrive without a button held, because the hover cursor is set from them.
    setMouseTracking(true);
    // Parts other than Part::all fill their background in paint(), so Qt need not erase behind
    // them. Part::all leaves its background transparent and still needs what lies beneath.
    setAttribute(Qt::WA_OpaquePaintEvent, part != Part::all);
}

void TableRowsCanvas::setTable(const RenderBlock::Table &table, const TableLayout &layout)
{
    // Compared before the members are replaced: the reader was built from the old cell text and
    // frame and would show stale text or sit in the wrong place. An identical table leaves it
    // open.
    if (m_readerCell && (!(m_table == table) || !(m_layout == layout)))
        dismissReader();
    m_table = table;
    m_layout = layout;
    m_rowTops = computeRowTops(layout.rowHeights, layout.headerHeight);
    redrawTiles();
}

// Gives one top per body row, so entry i belongs to table row i + 1, row 0 being the header. With
// a header of 28 and heights 20, 30 and 25 the tops are 28, 48 and 78. The list is ascending,
// which the binary searches in cellAt() and paint() rely on.
QList<double> TableRowsCanvas::computeRowTops(const QList<double> &rowHeights, double headerHeight)
{
    QList<double> tops;
    tops.reserve(rowHeights.size());
    double top = headerHeight;
    for (double height : rowHeights) {
        tops.append(top);
        top += height;
    }
    return tops;
}

// Lists the tiles to keep: those under the visible rectangle, grown by the margin up and down but
// not sideways, then cut to the content. An empty rectangle or empty content gives no tiles.
QList<TableRowsCanvas::TileKey> TableRowsCanvas::wantedTiles(const QRectF &visible, QSizeF content)
{
    QList<TileKey> keys;
    if (visible.isEmpty() || content.width() <= 0 || content.height() <= 0)
        return keys;
    const QRectF grown =
        visible.adjusted(0, -tileMargin, 0, tileMargin).intersected(QRectF(QPointF(0, 0), content));
    if (grown.isEmpty())
        return keys;
    const int firstRow = int(std::floor(grown.top() / tileSize));
    // The half point keeps an edge that lies exactly on a tile border from claiming the next tile:
    // a bottom of two tile sizes gives row 1 as the last, not row 2.
    const int lastRow = int(std::floor((grown.bottom() - 0.5) / tileSize));
    const int firstColumn = int(std::floor(grown.left() / tileSize));
    const int lastColumn = int(std::floor((grown.right() - 0.5) / tileSize));
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            keys.append({column, row});
    return keys;
}

qsizetype TableRowsCanvas::columnCount() const
{
    const qsizetype all = m_layout.columnCount();
    // A table without columns stays at zero here, since the limit is a minimum and not a fixed
    // one.
    return m_part == Part::firstColumn || m_part == Part::corner ? std::min<qsizetype>(all, 1) : all;
}

QSizeF TableRowsCanvas::contentSize() const
{
    double width = 0;
    for (qsizetype column = 0; column < columnCount(); ++column)
        width += m_layout.columnWidths[column];
    const bool headerOnly = m_part == Part::header || m_part == Part::corner;
    return QSizeF(width, headerOnly ? m_layout.headerHeight : m_layout.tableHeight());
}

// Row 0 is the header and row n reads entry n - 1 of the body lists, so the row must exist in the
// layout. A column without a width gets a frame of width zero.
QRectF TableRowsCanvas::cellFrame(qsizetype row, qsizetype column) const
{
    const double x = m_layout.columnLeft(column);
    const double width = m_layout.columnWidths.value(column);
    if (row == 0)
        return QRectF(x, 0, width, m_layout.headerHeight);
    // The first point of a body row belongs to its separator line, so the frame starts below it: a
    // top of 48 and a height of 30 give a frame from 49, 29 high. Selection fills therefore leave
    // the line visible.
    return QRectF(x, m_rowTops[row - 1] + 1, width, m_layout.rowHeights[row - 1] - 1);
}

QRectF TableRowsCanvas::textRect(qsizetype row, qsizetype column) const
{
    const QRectF frame = cellFrame(row, column);
    double x = frame.x() + m_layout.horizontalPadding;
    // Header text may be shifted per column. Columns beyond the end of the offset list are not
    // shifted.
    if (row == 0 && column < headerLabelOffsets.size())
        x += headerLabelOffsets[column];
    const double width = frame.width() - 2 * m_layout.horizontalPadding;
    const double height = frame.height() - 2 * m_layout.verticalPadding;
    // Padding can exceed a small cell, as a width of 10 with a padding of 8 leaves -6. The floor
    // of 1 keeps the size positive for the text layout.
    return QRectF(x, frame.y() + m_layout.verticalPadding, width <= 1 ? 1 : width, height <= 1 ? 1 : height);
}

// The reference points into the table held here and is valid until setTable() replaces it. Rows
// shorter than the header are allowed: a missing cell reads as empty.
const QList<InlineRun> &TableRowsCanvas::runs(qsizetype row, qsizetype column) const
{
    if (row == 0)
        return column < m_table.header.size() ? m_table.header[column] : noRuns;
    const qsizetype body = row - 1;
    if (body < 0 || body >= m_table.rows.size() || column >= m_table.rows[body].size())
        return noRuns;
    return m_table.rows[body][column];
}

// Built anew on each call from the current font size and palette, so callers test the runs first
// where they can avoid the work.
CellText TableRowsCanvas::cellText(qsizetype row, qsizetype column) const
{
    const auto alignment = m_table.alignments.value(column, RenderBlock::Table::Alignment::leading);
    return CellText::of(runs(row, column), row == 0, alignment, fontSize(), palette());
}

// Maps a point to a table row and column, or to nothing outside the cells. Both axes are half
// open: a point on a border belongs to the row below or the column to the right, and a separator
// line counts as part of the row under it.
std::optional<TableCellPosition> TableRowsCanvas::cellAt(QPointF point) const
{
    const double y = point.y();
    if (y < 0)
        return std::nullopt;
    qsizetype row = 0;
    if (y >= m_layout.headerHeight) {
        if (m_part == Part::header || m_part == Part::corner)
            return std::nullopt;
        // The row is the last one whose top is not below the point. With tops 28, 48 and 78, a y
        // of 50 finds 78, steps back to index 1 and gives row 2.
        auto after = std::upper_bound(m_rowTops.cbegin(), m_rowTops.cend(), y);
        if (after == m_rowTops.cbegin())
            return std::nullopt;
        const qsizetype index = after - m_rowTops.cbegin() - 1;
        // The last row has no following top to bound it, so its height must be checked: with a top
        // of 78 and a height of 25, a y of 103 is already outside.
        if (y >= m_rowTops[index] + m_layout.rowHeights[index])
            return std::nullopt;
        row = index + 1;
    }
    double x = 0;
    for (qsizetype column = 0; column < columnCount(); ++column) {
        const double width = m_layout.columnWidths[column];
        if (x <= point.x() && point.x() < x + width)
            return TableCellPosition{row, column};
        x += width;
    }
    return std::nullopt;
}

std::optional<RenderLink> TableRowsCanvas::linkAt(QPointF point) const
{
    const std::optional<TableCellPosition> cell = cellAt(point);
    if (!cell)
        return std::nullopt;
    const QList<InlineRun> &cellRuns = runs(cell->row, cell->column);
    // This runs on hover moves too, so a cell without any link is ruled out before its text is
    // built and laid out.
    if (std::none_of(cellRuns.cbegin(), cellRuns.cend(), [](const InlineRun &run) { return bool(run.link); }))
        return std::nullopt;
    const CellText text = cellText(cell->row, cell->column);
    const QRectF rect = textRect(cell->row, cell->column);
    const auto layout = text.layout(rect.width());
    // The layout has its origin at the text rectangle, so the point is made relative to that
    // corner. The width must be the one used for drawing, or lines would break elsewhere and the
    // wrong character would be hit.
    const std::optional<int> character = CellText::characterAt(*layout, point - rect.topLeft(), 1);
    if (!character)
        return std::nullopt;
    if (const CellText::Link *link = text.linkAt(*character))
        return link->link;
    return std::nullopt;
}

// Works like linkAt(), but matches the character hit against the positions of the cell's pictures.
std::optional<QUrl> TableRowsCanvas::imageURLAt(QPointF point) const
{
    const std::optional<TableCellPosition> cell = cellAt(point);
    if (!cell)
        return std::nullopt;
    const QList<InlineRun> &cellRuns = runs(cell->row, cell->column);
    if (std::none_of(cellRuns.cbegin(), cellRuns.cend(), [](const InlineRun &run) { return bool(run.image); }))
        return std::nullopt;
    const CellText text = cellText(cell->row, cell->column);
    const QRectF rect = textRect(cell->row, cell->column);
    const auto layout = text.layout(rect.width());
    const std::optional<int> character = CellText::characterAt(*layout, point - rect.topLeft(), 2);
    if (!character)
        return std::nullopt;
    for (const CellText::Image &image : text.images)
        if (image.position == *character)
            return image.url;
    return std::nullopt;
}

bool TableRowsCanvas::isSelected(qsizetype row, qsizetype column) const
{
    // A selection of the whole table outranks any line or cell selection.
    if (wholeSelected)
        return true;
    if (!selection)
        return false;
    switch (selection->tag) {
    // Indexes count the header as row 0, as cellAt() does.
    case TableLineSelection::Tag::row: return selection->index == row;
    case TableLineSelection::Tag::column: return selection->index == column;
    case TableLineSelection::Tag::cells: return selection->cells.contains({row, column});
    }
    return false;
}

void TableRowsCanvas::drawCellText(QPainter &painter, qsizetype row, qsizetype column) const
{
    // Only the text is left out; paint() has already filled the cell's background and selection.
    if (hiddenCell && hiddenCell->row == row && hiddenCell->column == column)
        return;
    if (m_readerCell && m_readerCell->row == row && m_readerCell->column == column)
        return; // the reader draws it
    if (runs(row, column).isEmpty())
        return;
    const QRectF rect = textRect(row, column);
    const CellText text = cellText(row, column);
    text.draw(painter, *text.layout(rect.width()), rect.topLeft());
}

// Draws whatever touches the rectangle, in canvas coordinates. Fills and cells may reach past it,
// so callers set a clip first. Within a row the order is stripe, separator, selection, text, which
// keeps the translucent selection under the text.
void TableRowsCanvas::paint(QPainter &painter, const QRectF &rect) const
{
    const QPalette &colours = palette();
    if (m_part != Part::all)
        painter.fillRect(rect, colours.color(QPalette::Base));
    // The tint depends on whether the window is active, and it ends up in the tiles. That is why
    // changeEvent() discards them when the activation changes.
    const bool active = !window() || window()->isActiveWindow();
    const QColor selected = active ? withAlpha(colours.color(QPalette::Active, QPalette::Highlight), 0.15)
                                   : withAlpha(colours.color(QPalette::Inactive, QPalette::Highlight), 0.35);
    const QSizeF content = contentSize();

    // The columns that reach into the rectangle.
    qsizetype firstColumn = -1, lastColumn = -1;
    double x = 0;
    for (qsizetype column = 0; column < columnCount(); ++column) {
        const double width = m_layout.columnWidths[column];
        // The first column is the first whose right edge passes the left of the rectangle, the
        // last is the last that starts before its right. With widths 100, 80 and 120, a rectangle
        // from 110 to 170 gives column 1 for both. Right of all columns, firstColumn stays -1 and
        // no cell is drawn.
        if (firstColumn < 0 && x + width > rect.left())
            firstColumn = column;
        if (x < rect.right())
            lastColumn = column;
        x += width;
    }
    const bool anyColumn = firstColumn >= 0 && lastColumn >= firstColumn;

    if (rect.top() < m_layout.headerHeight) {
        painter.fillRect(QRectF(0, 0, content.width(), m_layout.headerHeight),
                         withAlpha(colours.color(QPalette::Text), 0.05));
        for (qsizetype column = firstColumn; anyColumn && column <= lastColumn; ++column) {
            if (isSelected(0, column))
                painter.fillRect(QRectF(m_layout.columnLeft(column), 0, m_layout.columnWidths[column],
                                        m_layout.headerHeight),
                                 selected);
            drawCellText(painter, 0, column);
        }
    }

    const bool body = m_part == Part::all || m_part == Part::firstColumn;
    if (!body || m_rowTops.isEmpty() || rect.bottom() <= m_layout.headerHeight)
        return;
    const double from = std::max(rect.top(), m_layout.headerHeight);
    // Starts at the row that contains the upper edge, so the work depends on the rows shown and
    // not on the table's length. With tops 28, 48 and 78, an edge at 60 starts at index 1, and the
    // loop ends at the first top at or past the bottom.
    auto after = std::upper_bound(m_rowTops.cbegin(), m_rowTops.cend(), from);
    qsizetype index = after == m_rowTops.cbegin() ? 0 : after - m_rowTops.cbegin() - 1;
    const QColor stripe = colours.color(QPalette::AlternateBase);
    const QColor separator = withAlpha(colours.color(QPalette::Text), 0.12);
    for (; index < m_rowTops.size() && m_rowTops[index] < rect.bottom(); ++index) {
        const double top = m_rowTops[index];
        const double height = m_layout.rowHeights[index];
        const qsizetype row = index + 1;
        // Counts body rows from zero, so the second, fourth and so on are striped. The separator
        // comes after, or the stripe would cover it.
        if (m_striped && index % 2 == 1)
            painter.fillRect(QRectF(0, top, content.width(), height), stripe);
        painter.fillRect(QRectF(0, top, content.width(), 1), separator);
        for (qsizetype column = firstColumn; anyColumn && column <= lastColumn; ++column) {
            if (isSelected(row, column))
                painter.fillRect(cellFrame(row, column), selected);
            drawCellText(painter, row, column);
        }
    }
}

void TableRowsCanvas::setStriped(bool striped)
{
    if (m_striped == striped)
        return;
    m_striped = striped;
    redrawTiles();
}

// Needed after any change that alters painted pixels; update() alone would copy the old tiles
// again. Nothing is drawn until the next paint.
void TableRowsCanvas::redrawTiles()
{
    m_tiles.clear();
    update();
}

QRectF TableRowsCanvas::visibleRect() const
{
    // A hidden canvas yields an empty rectangle, for which no tile is wanted.
    if (!isVisible())
        return QRectF();
    return QRectF(visibleRegion().boundingRect());
}

// Only drops tiles, those outside the visible area and its margin, which bounds the memory a long
// table takes. Missing ones are drawn by the paint.
void TableRowsCanvas::updateTiles()
{
    const QList<TileKey> wanted = wantedTiles(visibleRect(), contentSize());
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (wanted.contains(it.key()))
            ++it;
        else
            it = m_tiles.erase(it);
    }
}

// Draws one tile into a pixmap in device pixels: a frame of 100 by 50 at a ratio of 2 becomes 200
// by 100. Tiles at the right and bottom edges are cut to the content and so are smaller.
QPixmap TableRowsCanvas::drawTile(const TileKey &key) const
{
    const QSizeF content = contentSize();
    const QRectF frame(key.column * tileSize, key.row * tileSize,
                       std::min(content.width() - key.column * tileSize, double(tileSize)),
                       std::min(content.height() - key.row * tileSize, double(tileSize)));
    const double ratio = devicePixelRatioF();
    QPixmap pixmap((frame.size() * ratio).toSize().expandedTo(QSize(1, 1)));
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, and Part::all paints no background of its own.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Moves the canvas's coordinates onto the tile, so that paint() needs to know nothing of
    // tiles.
    painter.translate(-frame.topLeft());
    painter.setClipRect(frame);
    paint(painter, frame);
    return pixmap;
}

void TableRowsCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRectF exposed = QRectF(event->rect()).intersected(QRectF(QPointF(0, 0), contentSize()));
    if (!paintsOnScreen(painter)) {
        painter.setClipRect(exposed);
        paint(painter, exposed);
        return;
    }
    if (exposed.isEmpty())
        return;
    // The tiles under the exposed rectangle, drawn when they are not kept.
    bool drewTile = false;
    // The last index comes from the last whole point inside the rectangle, so a bottom exactly on
    // a tile border does not touch the tile beyond it.
    for (int row = int(exposed.top()) / tileSize; row <= int(std::ceil(exposed.bottom()) - 1) / tileSize; ++row) {
        for (int column = int(exposed.left()) / tileSize; column <= int(std::ceil(exposed.right()) - 1) / tileSize;
             ++column) {
            const TileKey key{column, row};
            auto found = m_tiles.find(key);
            if (found == m_tiles.end()) {
                // A missing tile under the exposed area is drawn at once, since otherwise a gap
                // would show.
                found = m_tiles.insert(key, drawTile(key));
                drewTile = true;
            }
            painter.drawPixmap(QPointF(column * tileSize, row * tileSize), *found);
        }
    }
    // Comes after the loop, so that tiles just drawn outside the range to keep are dropped as
    // well.
    updateTiles();
    // A paint that drew no tile draws one of the margin ahead, so that scrolling into
    // it finds its tiles drawn rather than drawing a whole row of tiles in one frame.
    if (!drewTile)
        drawTileAhead();
}

// Draws at most one missing tile per call and asks for no repaint, since the margin is out of
// sight.
void TableRowsCanvas::drawTileAhead()
{
    for (const TileKey &key : wantedTiles(visibleRect(), contentSize())) {
        if (!m_tiles.contains(key)) {
            m_tiles.insert(key, drawTile(key));
            return;
        }
    }
}

void TableRowsCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateTiles();
}

void TableRowsCanvas::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Frees the pixmaps while nothing is shown; the next paint draws what it needs.
    m_tiles.clear();
}

void TableRowsCanvas::setSelectsText(bool selects)
{
    if (m_selectsText == selects)
        return;
    m_selectsText = selects;
    if (!selects)
        dismissReader();
}

// Opens the reader over a cell and closes one open elsewhere, so there is at most one. Asking for
// the same cell again returns the reader already there. The canvas keeps control of it: the
// pointer must not be held past dismissReader().
CellTextReader *TableRowsCanvas::showReader(qsizetype row, qsizetype column)
{
    const TableCellPosition cell{row, column};
    if (m_reader && m_readerCell == cell)
        return m_reader;
    dismissReader();
    auto *reader = new CellTextReader(cellText(row, column), this);
    // Rounded outwards to whole points, so that the reader covers the full text rectangle.
    reader->setGeometry(textRect(row, column).toAlignedRect());
    QPointer<TableRowsCanvas> self = this;
    QPointer<CellTextReader> weak = reader;
    reader->onLink = [self](const RenderLink &link) {
        if (self && self->openLink)
            self->openLink(link, Qt::NoModifier);
    };
    // The weak pointers cover a canvas or reader that is already gone. Comparing with the current
    // reader keeps a late call from an earlier one from closing its successor.
    reader->onDone = [self, weak] {
        if (self && weak && self->m_reader == weak)
            self->dismissReader();
    };
    m_reader = reader;
    m_readerCell = cell;
    reader->show();
    reader->raise();
    // Comes after the reader's cell is recorded, so the new tiles leave that text out and it is
    // not seen twice.
    redrawTiles();
    return reader;
}

void TableRowsCanvas::dismissReader()
{
    // A recorded cell without a reader still has to be cleared, or drawCellText() would go on
    // leaving its text out.
    if (!m_reader && !m_readerCell)
        return;
    CellTextReader *reader = m_reader;
    // The state is cleared before the reader is touched, so a nested call returns at the check
    // above.
    m_reader = nullptr;
    m_readerCell.reset();
    if (reader) {
        reader->onDone = nullptr; // dismissing never reports it done
        reader->hide();
        // Dismissal can be started from the reader's own callback, so it must not be deleted while
        // its code is still running.
        reader->deleteLater();
    }
    redrawTiles();
}

void TableRowsCanvas::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange: redrawTiles(); break;
    case QEvent::ActivationChange:
        // Only the selection tint depends on the window's activation, so without a selection the
        // tiles stay valid.
        if (selection || wholeSelected)
            redrawTiles();
        break;
    default: break;
    }
}

namespace {

// The canvas's mouse event as the reader over it takes it.
void forward(QWidget &from, QWidget &to, QMouseEvent *event)
{
    // Only the local position is converted to the receiver's coordinates; scene and global
    // positions hold for both widgets.
    QMouseEvent copy(event->type(), to.mapFrom(&from, event->position()), event->scenePosition(),
                     event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                     event->pointingDevice());
    // Delivery is synchronous, so an event on the stack is enough.
    QCoreApplication::sendEvent(&to, &copy);
}

} // namespace

// Tries the targets in a fixed order: picture, link, cell tracking, then the reader. The one that
// takes the press sets the state that moves and the release follow. A press nobody takes is
// ignored and passes to the parent.
void TableRowsCanvas::mousePressEvent(QMouseEvent *event)
{
    m_pressedLink.reset();
    m_pressedPicture.reset();
    if (event->button() == Qt::LeftButton) {
        // A picture opens as a picture, also when it is a link's text.
        if (std::optional<QUrl> picture = imageURLAt(event->position())) {
            m_pressedPicture = std::move(picture);
            event->accept();
            return;
        }
        if (std::optional<RenderLink> link = linkAt(event->position())) {
            m_pressedLink = std::move(link);
            event->accept();
            return;
        }
        // The callback may decline by returning false; the press then goes on to the parent and no
        // drag is tracked.
        if (!m_selectsText && onCellMouse && onCellMouse(Press::down, event->position(), event)) {
            m_tracksCells = true;
            event->accept();
            return;
        }
        if (m_selectsText) {
            if (const std::optional<TableCellPosition> cell = cellAt(event->position())) {
                // The press that opens the reader already places its caret, and a
                // drag selects at once.
                CellTextReader *reader = showReader(cell->row, cell->column);
                reader->setFocus(Qt::MouseFocusReason);
                forward(*this, *reader, event);
                m_forwardsToReader = true;
                event->accept();
                return;
            }
            // A press outside the cells closes the open reader.
            dismissReader();
        }
    }
    event->ignore();
}

void TableRowsCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // Qt sends the moves of a held button to the widget that got the press, which is the canvas
    // even though the reader now lies on top. They have to be passed on for the drag to select
    // text.
    if (m_forwardsToReader && m_reader) {
        forward(*this, *m_reader, event);
        event->accept();
        return;
    }
    // While a link or picture is held, moves are swallowed, so the press does not turn into a drag
    // in the parent.
    if (m_pressedLink || m_pressedPicture) {
        event->accept();
        return;
    }
    if (m_tracksCells && onCellMouse) {
        onCellMouse(Press::drag, event->position(), event);
        event->accept();
        return;
    }
    // Text is selected (a table only read) or edited under the pointer; links and
    // pictures open.
    setCursor(linkAt(event->position()) || imageURLAt(event->position()) ? Qt::PointingHandCursor : Qt::IBeamCursor);
    event->ignore();
}

void TableRowsCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_forwardsToReader && event->button() == Qt::LeftButton) {
        // Cleared even when the reader has gone during the drag, or later moves would still count
        // as part of it.
        m_forwardsToReader = false;
        if (m_reader)
            forward(*this, *m_reader, event);
        event->accept();
        return;
    }
    if (m_tracksCells && event->button() == Qt::LeftButton) {
        // Cleared before the callback, so that the gesture is over whatever the callback does.
        m_tracksCells = false;
        event->accept();
        if (onCellMouse)
            onCellMouse(Press::up, event->position(), event);
        return;
    }
    if (m_pressedPicture && event->button() == Qt::LeftButton) {
        // Takes the value and empties the member in one step, so each press opens at most one
        // picture. A release away from that picture opens nothing.
        const QUrl pressed = *std::exchange(m_pressedPicture, std::nullopt);
        event->accept();
        if (imageURLAt(event->position()) != pressed)
            return;
        // Shown in the window's preview window: a diagram file as its drawing.
        if (QWidget *owner = window())
            DiagramActions::openPictureFile(*owner, pressed);
        return;
    }
    if (!m_pressedLink || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const RenderLink pressed = *std::exchange(m_pressedLink, std::nullopt);
    event->accept();
    // Only a release on the very link it started on opens it.
    if (linkAt(event->position()) == pressed && openLink)
        openLink(pressed, event->modifiers());
}

void TableRowsCanvas::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    unsetCursor();
}

TableBorderView::TableBorderView(double radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    // The view can lie over other content without taking its clicks; they go to the widget
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TableBorderView::paintEvent(QPaintEvent *)
{
    const QColor base = palette().color(QPalette::Base);
    QColor line = palette().color(QPalette::Text);
    line.setAlphaF(0.16f);
    const auto draw = [&](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        QPainterPath rounded;
        // A pen one point wide is centred on its path, so the inset of half a point puts the line
        // between 0 and 1, fully inside the widget.
        rounded.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        QPainterPath outside;
        outside.addRect(bounds);
        // Fills the area between the rectangle and the rounded path, which hides square corners
        // lying beneath. The inside stays transparent.
        painter.fillPath(outside.subtracted(rounded), base);
        painter.setPen(QPen(line, 1));
        painter.drawPath(rounded);
    };
    // A border of a box up to a big screen's size is drawn once for its size and
    // copied after: drawing the rounded path again took a third of each frame of a
    // scrolling expanded table (BenchExpandedTable BM_ScrollOneScreen, instructions
    // per frame). A bigger one (a long table in the page) is drawn where exposed.
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The limit is in device pixels: 1000 by 600 points at a ratio of 2 make 2.4 million, under
    // the 9.2 million allowed, while 800 by 8000 make 25.6 million and are drawn directly. The
    // 64-bit product cannot overflow for large sizes.
    if (qint64(pixels.width()) * pixels.height() > qint64(3840) * 2400) {
        // Releases a pixmap kept from a smaller size, which would otherwise hold memory unused.
        m_drawn = QPixmap();
        QPainter painter(this);
        draw(painter);
        return;
    }
    // The kept pixmap is valid for one size, ratio and pair of colours. Anything else the drawing
    // comes to depend on must be compared here too.
    if (m_drawn.size() != pixels || m_drawn.devicePixelRatio() != ratio || m_drawnBase != base || m_drawnLine != line) {
        m_drawn = QPixmap(pixels.expandedTo(QSize(1, 1)));
        m_drawn.setDevicePixelRatio(ratio);
        m_drawn.fill(Qt::transparent);
        // This painter ends with the block, before the pixmap is copied to the widget below.
        QPainter painter(&m_drawn);
        draw(painter);
        m_drawnBase = base;
        m_drawnLine = line;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_drawn);
}

} // namespace Tarvel
