#pragma once

#include "Preview/Render/RenderBlock.h"
#include "Preview/Tables/TableCells.h"
#include "Preview/Tables/TableLayout.h"
#include "Preview/View/Tables/CellTextReader.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace Tarvel {


// Draws the cells of a table: the header fill, row separators, stripes, the
// selection and every cell's text, in one part of the table (the whole grid, the
// header row, the first column or the corner above it). What is on screen is kept as
// 512-point tiles of the visible rectangle grown by 256 points above and below, drawn
// once and then copied; a printer or PDF is painted directly, as text. Links open on
// a click that ends on the link it started on. Main thread only.
class TableRowsCanvas : public QWidget
{
    Q_OBJECT
public:
    enum class Part { all, header, firstColumn, corner };

    struct TileKey
    {
        int column = 0;
        int row = 0;
        friend bool operator==(const TileKey &, const TileKey &) = default;
    };
    static constexpr int tileSize = 512;
    static constexpr double tileMargin = 256;

    TableRowsCanvas(Part part, const RenderBlock::Table &table, const TableLayout &layout, QWidget *parent = nullptr);

    Part part() const { return m_part; }
    const RenderBlock::Table &table() const { return m_table; }
    const TableLayout &layout() const { return m_layout; }
    // A new table and layout: every tile is drawn again.
    void setTable(const RenderBlock::Table &table, const TableLayout &layout);

    // The tiles that meet the visible rectangle grown by tileMargin above and below,
    // within the content; none for an empty rectangle or content.
    static QList<TileKey> wantedTiles(const QRectF &visible, QSizeF content);
    static QList<double> computeRowTops(const QList<double> &rowHeights, double headerHeight);

    // Width of the part's columns; the header alone for the header and corner parts.
    QSizeF contentSize() const;
    qsizetype firstColumnIndex() const { return 0; }
    qsizetype columnCount() const;
    // Cells in canvas coordinates (row 0 the header).
    QRectF cellFrame(qsizetype row, qsizetype column) const;
    QRectF textRect(qsizetype row, qsizetype column) const;
    const QList<InlineRun> &runs(qsizetype row, qsizetype column) const;
    CellText cellText(qsizetype row, qsizetype column) const;
    double fontSize() const { return m_layout.horizontalPadding / 12 * 14; }
    std::optional<TableCellPosition> cellAt(QPointF point) const;
    std::optional<RenderLink> linkAt(QPointF point) const;

    // Draws the rectangle (canvas coordinates) of the part.
    void paint(QPainter &painter, const QRectF &rect) const;

    void setStriped(bool striped);
    bool striped() const { return m_striped; }
    // Set, then redrawTiles().
    std::optional<TableLineSelection> selection;
    bool wholeSelected = false;
    std::optional<TableCellPosition> hiddenCell;
    QList<double> headerLabelOffsets;
    // Forgets the drawn tiles: the next paint draws them again.
    void redrawTiles();
    // Drops the tiles that left the visible rectangle and its margin.
    void updateTiles();
    QList<TileKey> tileKeys() const { return m_tiles.keys(); }

    std::function<void(const RenderLink &link, Qt::KeyboardModifiers modifiers)> openLink;
    // Presses outside links, the drags that follow and the release, at points of the
    // canvas; a press answered false is left to the page.
    enum class Press { down, drag, up };
    std::function<bool(Press phase, QPointF point, QMouseEvent *event)> onCellMouse;

    // A table that is only read: a click on a cell lays a reader over its text, in
    // which the text is selected and copied. Turning it off dismisses the reader.
    void setSelectsText(bool selects);
    bool selectsText() const { return m_selectsText; }
    // The reader over the cell, the one shown kept; the canvas leaves that cell's
    // text to it.
    CellTextReader *showReader(qsizetype row, qsizetype column);
    void dismissReader();
    CellTextReader *reader() const { return m_reader; }
    const std::optional<TableCellPosition> &readerCell() const { return m_readerCell; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The file of the picture under the point, hit up to 2 points beyond its edge.
    std::optional<QUrl> imageURLAt(QPointF point) const;
    bool isSelected(qsizetype row, qsizetype column) const;
    void drawCellText(QPainter &painter, qsizetype row, qsizetype column) const;
    QRectF visibleRect() const;
    QPixmap drawTile(const TileKey &key) const;
    // Draws the first tile of the visible rectangle and its margin not drawn yet.
    void drawTileAhead();

    Part m_part;
    RenderBlock::Table m_table;
    TableLayout m_layout;
    QList<double> m_rowTops;
    bool m_striped = false;
    QHash<TileKey, QPixmap> m_tiles;
    std::optional<RenderLink> m_pressedLink;
    std::optional<QUrl> m_pressedPicture;
    bool m_tracksCells = false;
    bool m_selectsText = false;
    // A press opened the reader: the drag and release that follow are its.
    bool m_forwardsToReader = false;
    QPointer<CellTextReader> m_reader;
    std::optional<TableCellPosition> m_readerCell;
};

inline size_t qHash(const TableRowsCanvas::TileKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.column, key.row);
}

// The rounded outline over a table box, radius in points; outside its corners the
// page's background, so the corners read round. Lets mouse events through.
class TableBorderView final : public QWidget
{
public:
    TableBorderView(double radius, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    // The border as last drawn, for its size, scale and colours.
    QPixmap m_drawn;
    QColor m_drawnBase;
    QColor m_drawnLine;
};

} // namespace Tarvel
