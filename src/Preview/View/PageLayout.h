#pragma once

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QTextLayout>
#include <QTextOption>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <vector>

class QTextBlockFormat;

namespace Tarvel {

// The layout of a page view's document: a vertical stack of its blocks (the page
// has no frames or tables of Qt's), each laid out with its block format as Qt's own
// layout does it, so that the geometry is the same. The advance of every block
// (collapsed margin above it and its lines) is kept in a tree of sums, so that a
// change lays out only the changed blocks and the later blocks move by a sum:
// an edit costs O(changed blocks + log n), a paint O(visible blocks + log n).
// Blocks are laid out from the top as far as they are asked for (a rectangle, a
// hit test, a paint); the size is that of the laid-out part, as with Qt's lazy
// layout. A block's QTextLayout position is set when its geometry is asked for.
// The blocks laid out in the background are measured on a scratch layout, so that
// blocks far from the view hold no QTextLayout; a block's own layout gets its lines
// when its geometry is asked for (or through ownLines). Inline objects go through
// the registered handlers. Main thread.
class PageLayout final : public QAbstractTextDocumentLayout
{
    Q_OBJECT
    Q_PROPERTY(int cursorWidth READ cursorWidth WRITE setCursorWidth)
public:
    explicit PageLayout(QTextDocument *document);
    ~PageLayout() override;

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    int cursorWidth() const { return m_cursorWidth; }
    void setCursorWidth(int width) { m_cursorWidth = width; }

    // Blocks laid out from the top.
    int laidOutBlocks() const { return m_front; }
    // The laid-out block whose advance (its margin above and its lines) holds y, or the
    // nearest one; lays nothing out. -1 with none laid out.
    int laidOutBlockAt(double y) const;
    // Lays out the next block, reporting the new size afterwards; false at the end.
    bool layOutNextBlock();
    // While set, text added at the end of the document (a page written into it in
    // steps) is laid out as it is asked for (a paint, a hit test, layOutNextBlock)
    // rather than at once.
    void setWritingAtEnd(bool writing) { m_writingAtEnd = writing; }
    // While the layout has not reached the end, the size is an estimate: a change of it
    // reported later (not asked for a place) is reported at most this often, so that
    // the scroll bars are not set and painted anew on every slice.
    static constexpr int estimateReportMilliseconds = 100;

    // Formats laid over a block's text in its own layout (spelling marks), asked for
    // whenever the block's own layout is laid out. They must not change its metrics.
    using Overlay = std::function<QList<QTextLayout::FormatRange>(const QTextBlock &)>;
    void setOverlay(Overlay overlay);
    // Asks the overlay again for every block whose own layout holds lines.
    void overlayChanged();
    void overlayChanged(const QTextBlock &block);
    // Room kept free below a block's lines (key: block number) or above the first
    // block's (key -1), in pixels, for rows the view places there over no text.
    void setRoom(const QHash<int, double> &room);
    const QHash<int, double> &room() const { return m_room; }
    // Moves what is shown below an edit that changed only the height of its blocks, by
    // whole pixels: by is how far what lay from y on (document coordinates) goes down.
    // True when it was moved: then only the changed blocks are painted again, else
    // everything below them is.
    using Mover = std::function<bool(double y, double by)>;
    void setMover(Mover mover);
    // The block's own layout with its lines, when the block is laid out; else as it is.
    static const QTextLayout *ownLines(const QTextBlock &block);
    // Visits the block's lines, placed in document coordinates, laying out as far as
    // the block: its own layout's when it holds lines, else a scratch layout's, so that
    // a block only measured gets no layout of its own to keep. Nothing for a block not
    // laid out.
    void visitLines(const QTextBlock &block, const std::function<void(const QTextLayout &)> &visit) const;

protected:
    void documentChanged(int from, int oldLength, int length) override;
    void resizeInlineObject(QTextInlineObject item, int position, const QTextFormat &format) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Lengths in 1/64 units, as Qt's layout rounds them.
    using Fixed = std::int64_t;
    // 16 bytes: a page holds one per line.
    struct Block
    {
        Fixed advance = 0;     // its lines
        std::int32_t gap = 0;  // collapsed margin above the block: a margin, far within 32 bits
        bool measured = false; // on a scratch layout: the block's own holds no lines
    };

    void reset();
    void readFrame();
    bool layOutTo(int blockNumber) const;
    void layOutToY(Fixed y) const;
    bool layOutOnceTo(int blockNumber, bool reportLater) const;
    void layOutOnceToY(Fixed y, bool reportLater) const;
    void layOutNext() const;
    // Measured on a scratch layout unless ownLayout: into when given.
    void layOutBlock(const QTextBlock &block, int number, bool ownLayout = true, QTextLayout *into = nullptr) const;
    void applyOverlay(const QTextBlock &block, QTextLayout &layout) const;
    Fixed gapAbove(const QTextBlock &block, const QTextBlockFormat &format) const;
    Fixed top(int blockNumber) const;
    int blockAtY(Fixed y) const;
    void place(const QTextBlock &block, int number) const;
    void setExtent(int number, Fixed value) const;
    Fixed prefix(int count) const;
    void rebuildSums() const;
    Fixed contentTop() const { return m_frameTop; }
    QSizeF currentSize() const;
    void sizeMayHaveChanged(bool later = false) const;
    void reportSize(const QSizeF &size) const;

    mutable std::vector<Block> m_blocks;
    mutable std::vector<Fixed> m_sums; // Fenwick tree over gap + advance
    mutable int m_front = 0;           // blocks [0, m_front) are laid out
    mutable QSizeF m_reportedSize;
    mutable QVariant m_tabsProperty; // of the last block format with tab stops
    mutable QList<QTextOption::Tab> m_tabs;
    mutable QBasicTimer m_sizeTimer;
    mutable QElapsedTimer m_sinceReport;
    Overlay m_overlay;
    Mover m_mover;
    QHash<int, double> m_room;
    Fixed m_frameTop = 0;
    Fixed m_frameBottom = 0;
    Fixed m_left = 0;
    Fixed m_right = 0;
    double m_width = 0;
    int m_cursorWidth = 1;
    int m_generation = 0;
    mutable int m_layingOut = 0;
    bool m_insideChange = false;
    bool m_active = false;
    bool m_drawing = false;
    bool m_writingAtEnd = false;
    mutable bool m_applyingOverlay = false;
};

} // namespace Tarvel
