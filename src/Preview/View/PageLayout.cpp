/*
 * Lays out a text document block by block, only as far down as something asks for. The blocks
 * before m_front have a known gap and advance, held in m_blocks and summed in a binary indexed
 * tree, so that tops and hits are found without walking the page. Blocks reached on request get
 * lines of their own; those passed by layOutNextBlock are only measured and get lines from place
 * when needed. The height is an estimate until m_front reaches the end, and changes of it are
 * reported at once or through a timer. An edit repairs the entries it touches, while a new width
 * starts over.
 */
#include "Preview/View/PageLayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScopeGuard>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Tarvel {

namespace {

using Fixed = std::int64_t;

// Qt's layout keeps lengths in 1/64 and truncates on the way in.
Fixed fixed(double value) { return Fixed(int(value * 64.0)); }
// A round trip through both loses up to 1/64: 1.51 becomes 96 and comes back as 1.5.
double real(Fixed value) { return double(value) / 64.0; }

// More changed blocks than this are laid out again from the top as asked for.
constexpr int eagerBlocks = 64;
// Laid out at once after a new text or width, as Qt's layout does.
constexpr int firstStepCharacters = 1000;

// Turns an alignment that depends on the text direction into one for the screen. In right-to-left
// text the exclusive or swaps the left and right bits, so leading text ends up on the right;
// centred, justified and already absolute alignments pass through.
Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeading;
    if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            alignment ^= (Qt::AlignLeft | Qt::AlignRight);
        alignment |= Qt::AlignAbsolute;
    }
    return alignment;
}

} // namespace

PageLayout::PageLayout(QTextDocument *document) : QAbstractTextDocumentLayout(document)
{
    reset();
}

PageLayout::~PageLayout() = default;

// Takes the column's edges from the root frame. With a width of 200, side margins of 10 and no
// border or padding, m_left is 10 and m_right 190, both held in 1/64.
void PageLayout::readFrame()
{
    const QTextFrameFormat format = document()->rootFrame()->frameFormat();
    const Fixed edge = fixed(format.border()) + fixed(format.padding());
    m_frameTop = fixed(format.topMargin()) + edge;
    m_frameBottom = fixed(format.bottomMargin()) + edge;
    // A page size of 0 by 0 means that there is nothing to lay out for yet: requests for layout
    // then fail and the document's size is empty.
    m_active = !document()->pageSize().isNull();
    m_width = document()->pageSize().width();
    const Fixed left = fixed(format.leftMargin()) + edge;
    m_left = left;
    m_right = left + fixed(std::max(m_width, 0.0)) - 2 * edge - fixed(format.leftMargin()) - fixed(format.rightMargin());
}

// Forgets every measurement. The raised generation tells a running layOutTo or layOutToY that its
// work was thrown away and has to be repeated.
void PageLayout::reset()
{
    ++m_generation;
    readFrame();
    m_blocks.assign(size_t(std::max(document()->blockCount(), 0)), Block{});
    m_front = 0;
    rebuildSums();
}

// Builds the tree in one pass. Entry 0 is unused, and i & (~i + 1) is the lowest set bit of i: for
// 6 it is 2, so entry 6 covers blocks 4 and 5 and adds its sum to entry 8. Going upwards, an entry
// is complete before it is passed on.
void PageLayout::rebuildSums() const
{
    const size_t count = m_blocks.size();
    m_sums.assign(count + 1, 0);
    for (size_t i = 1; i <= count; ++i) {
        m_sums[i] += m_blocks[i - 1].gap + m_blocks[i - 1].advance;
        const size_t parent = i + (i & (~i + 1));
        if (parent <= count)
            m_sums[parent] += m_sums[i];
    }
}

// The height of the first count blocks, gaps included. For 6 it adds entries 6 and 4, which cover
// blocks 4 to 5 and 0 to 3.
PageLayout::Fixed PageLayout::prefix(int count) const
{
    Fixed sum = 0;
    for (size_t i = size_t(std::clamp(count, 0, int(m_blocks.size()))); i > 0; i -= i & (~i + 1))
        sum += m_sums[i];
    return sum;
}

// Updates the tree only. The change is worked out against the entry still stored in m_blocks, so
// this has to run before that entry is overwritten.
void PageLayout::setExtent(int number, Fixed value) const
{
    Block &entry = m_blocks[size_t(number)];
    const Fixed delta = value - (entry.gap + entry.advance);
    if (delta == 0)
        return;
    for (size_t i = size_t(number) + 1; i < m_sums.size(); i += i & (~i + 1))
        m_sums[i] += delta;
}

// Steps down the tree from the largest power of two that fits. For three blocks of height 10 and y
// = 25, entry 2 (20) is taken and leaves 5, entry 3 (10) is not, and the result is block 2. A y
// exactly on a block's end belongs to the next block, blocks without height are skipped, and a y
// past the end gives the last block.
int PageLayout::blockAtY(Fixed y) const
{
    // The first block whose advance ends below y.
    const size_t count = m_blocks.size();
    size_t position = 0;
    size_t step = 1;
    while (step * 2 <= count)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (position + step <= count && m_sums[position + step] <= y) {
            position += step;
            y -= m_sums[position];
        }
    }
    return int(std::min(position, count > 0 ? count - 1 : 0));
}

// Where the block's lines start, below the gap that separates it from the block above. The block
// has to be laid out already, as its own gap is read.
PageLayout::Fixed PageLayout::top(int blockNumber) const
{
    return contentTop() + prefix(blockNumber) + m_blocks[size_t(blockNumber)].gap;
}

// Neighbouring margins do not add up; the larger one counts. A bottom margin of 12 above a top
// margin of 8 gives 12. The first block has no gap.
PageLayout::Fixed PageLayout::gapAbove(const QTextBlock &block, const QTextBlockFormat &format) const
{
    const QTextBlock previous = block.previous();
    if (!previous.isValid())
        return 0;
    return fixed(std::max(format.topMargin(), previous.blockFormat().bottomMargin()));
}

// Breaks one block into lines and stores its gap and advance. With ownLayout the lines stay with
// the block; otherwise they go to into or to a scratch layout, and the entry is marked as
// measured.
void PageLayout::layOutBlock(const QTextBlock &block, int number, bool ownLayout, QTextLayout *into) const
{
    ++m_layingOut;
    const auto done = qScopeGuard([this] { --m_layingOut; });
    Block entry;
    // A hidden block keeps its entry, so block numbers go on matching indexes, but it takes no
    // height.
    if (!block.isVisible()) {
        QTextBlock(block).clearLayout();
        setExtent(number, 0);
        m_blocks[size_t(number)] = entry;
        return;
    }
    // QTextBlock::layout() makes the block's own layout, which then lives as long as
    // the block: a block only measured gets none, and drops the lines of one it has,
    // so that nothing reads them as current.
    std::optional<QTextLayout> scratch;
    QTextLayout *layout = nullptr;
    if (ownLayout) {
        layout = block.layout();
        // Only lines that stay with the block take the overlay. A measurement goes without it, so
        // the height can differ once the real lines are made; place looks for that.
        applyOverlay(block, *layout);
    } else {
        QTextBlock(block).clearLayout();
        layout = into ? into : &scratch.emplace(block);
        entry.measured = true;
    }
    const QTextBlockFormat format = block.blockFormat();
    entry.gap = std::int32_t(gapAbove(block, format));

    const Qt::LayoutDirection direction = block.textDirection();
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(direction);
    // An option without tab stops keeps no private part; blocks of one format share
    // one list of them.
    if (format.hasProperty(QTextFormat::TabPositions)) {
        const QVariant stops = format.property(QTextFormat::TabPositions);
        if (stops != m_tabsProperty) {
            m_tabsProperty = stops;
            m_tabs = format.tabPositions();
        }
        option.setTabs(m_tabs);
    } else if (!option.tabs().isEmpty()) {
        option.setTabs({});
    }
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment))
        alignment = format.alignment();
    option.setAlignment(visualAlignment(direction, alignment));
    // Breaks then come only where the text itself asks for them.
    if (format.nonBreakableLines() || m_width < 0)
        option.setWrapMode(QTextOption::ManualWrap);
    layout->setTextOption(option);
    // Read once before the loop, because the loop changes the wrap mode for lines that are too
    // wide.
    const bool wrapsAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

    // The indent lies on the side where the text begins: on the left, or on the right for
    // right-to-left text.
    const Fixed indent = format.indent() == 0 ? 0 : fixed(format.indent() * document()->indentWidth());
    const bool rightToLeft = direction == Qt::RightToLeft;
    const Fixed left = m_left + fixed(format.leftMargin()) + (rightToLeft ? 0 : indent);
    const Fixed right = m_right - fixed(format.rightMargin()) - (rightToLeft ? indent : 0);
    const Fixed textIndent = fixed(format.textIndent());
    const bool fixedHeight = format.lineHeightType() == QTextBlockFormat::FixedHeight;
    const bool minimumHeight = format.lineHeightType() == QTextBlockFormat::MinimumHeight;

    // Room under key -1 is kept above the first block and becomes part of that block's advance;
    // room under a block's number is added below it.
    Fixed y = number == 0 ? fixed(m_room.value(-1)) : 0;
    Fixed bottom = 0;
    bool first = true;
    layout->beginLayout();
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        Fixed lineLeft = left;
        Fixed lineRight = right;
        if (first) {
            if (rightToLeft)
                lineRight -= textIndent;
            else
                lineLeft += textIndent;
            first = false;
        }
        line.setLineWidth(real(lineRight - lineLeft));
        if (fixed(line.naturalTextWidth()) > lineRight - lineLeft) {
            // Wider than the column (one object or glyph): broken anywhere, as wide as it is.
            line.setLineWidth(real(lineRight - lineLeft));
            if (fixed(line.naturalTextWidth()) > lineRight - lineLeft) {
                if (wrapsAnywhere) {
                    option.setWrapMode(QTextOption::WrapAnywhere);
                    layout->setTextOption(option);
                }
                // The line grows to its natural width, so that a wide object sticks out of the
                // column instead of being cut.
                line.setLineWidth(std::max<double>(line.naturalTextWidth(), real(lineRight - lineLeft)));
                if (wrapsAnywhere) {
                    option.setWrapMode(QTextOption::WordWrap);
                    layout->setTextOption(option);
                }
            }
        }
        // The step to the next line uses the height rounded up to a whole pixel, while lineBottom
        // uses the exact height; both pass through the format's line height.
        const double rawHeight = std::ceil(line.ascent() + line.descent() + line.leading());
        const Fixed lineHeight = fixed(format.lineHeight(rawHeight, 1));
        const Fixed lineBottom = fixed(format.lineHeight(line.height(), 1));
        Fixed adjustment = 0;
        if (fixedHeight)
            adjustment = fixed(line.ascent() + std::max(line.leading(), 0.0)) - (lineHeight * 4) / 5;
        else if (minimumHeight)
            adjustment = fixed(line.height()) - lineHeight;
        // Relative to the layout, which place puts at m_left and the block's top; m_left is taken
        // off here so that it does not count twice.
        line.setPosition(QPointF(real(lineLeft - m_left), real(y - adjustment)));
        bottom = y + lineBottom;
        y += lineHeight;
    }
    layout->endLayout();
    entry.advance = std::max(y, bottom) + fixed(m_room.value(number));
    // Has to come before the new entry is stored, as setExtent compares with the old one.
    setExtent(number, entry.gap + entry.advance);
    m_blocks[size_t(number)] = entry;
}

// Measures without keeping lines, so that going through a long page in small steps does not fill
// memory with layouts nobody looks at.
void PageLayout::layOutNext() const
{
    if (m_front >= int(m_blocks.size()))
        return;
    const QTextBlock block = document()->findBlockByNumber(m_front);
    layOutBlock(block, m_front, false);
    ++m_front;
}

void PageLayout::applyOverlay(const QTextBlock &block, QTextLayout &layout) const
{
    const QList<QTextLayout::FormatRange> overlay = m_overlay ? m_overlay(block) : QList<QTextLayout::FormatRange>();
    const QList<QTextLayout::FormatRange> present = layout.formats();
    if (overlay.isEmpty() && present.isEmpty())
        return;
    // The input method's formats of a preedit area stay; the overlay's ranges, in the
    // block's text, move past it, as QSyntaxHighlighter moves its own.
    QList<QTextLayout::FormatRange> formats;
    const int preeditStart = layout.preeditAreaPosition();
    const int preeditLength = int(layout.preeditAreaText().length());
    if (preeditLength != 0) {
        for (const QTextLayout::FormatRange &range : present) {
            // Only ranges wholly inside the preedit text belong to the input method; the rest are
            // an earlier overlay's and are replaced.
            if (range.start >= preeditStart && range.start + range.length <= preeditStart + preeditLength)
                formats.append(range);
        }
    }
    for (QTextLayout::FormatRange range : overlay) {
        // With 3 preedit characters at 5, a range starting at 7 moves to 10, and a range from 2
        // with length 4, which reaches across, grows to 7.
        if (preeditLength != 0) {
            if (range.start >= preeditStart)
                range.start += preeditLength;
            else if (range.start + range.length >= preeditStart)
                range.length += preeditLength;
        }
        formats.append(range);
    }
    // Setting equal formats would mark the block as changed for nothing.
    if (formats == present)
        return;
    // setFormats notes a change of the block with the document; it is taken here, as
    // the block is being laid out.
    m_applyingOverlay = true;
    layout.setFormats(formats);
    document()->markContentsDirty(block.position(), std::max(block.length() - 1, 0));
    m_applyingOverlay = false;
}

void PageLayout::setOverlay(Overlay overlay)
{
    m_overlay = std::move(overlay);
    overlayChanged();
}

// Redoes only blocks with lines of their own. Measured ones take the new overlay when place makes
// their lines, and those from m_front on when they are laid out.
void PageLayout::overlayChanged()
{
    int number = 0;
    bool changed = false;
    for (QTextBlock block = document()->begin(); block.isValid() && number < m_front; block = block.next(), ++number) {
        if (!m_blocks[size_t(number)].measured && block.isVisible()) {
            layOutBlock(block, number);
            changed = true;
        }
    }
    if (changed) {
        sizeMayHaveChanged();
        // A rectangle this large stands for the whole page.
        Q_EMIT update(QRectF(0, 0, qreal(INT_MAX), qreal(INT_MAX)));
    }
}

void PageLayout::overlayChanged(const QTextBlock &block)
{
    // An invalid block or one of another document gets -1 and is ignored, as is a block that has
    // no lines of its own yet.
    const int number = block.isValid() && block.document() == document() ? block.blockNumber() : -1;
    if (number < 0 || number >= m_front || m_blocks[size_t(number)].measured || !block.isVisible())
        return;
    layOutBlock(block, number);
    sizeMayHaveChanged();
    // Everything from the block's top down is painted again, since a new height moves what lies
    // below.
    Q_EMIT update(QRectF(QPointF(0, real(top(number))), QPointF(qreal(INT_MAX), qreal(INT_MAX))));
}

void PageLayout::setMover(Mover mover)
{
    m_mover = std::move(mover);
}

void PageLayout::setRoom(const QHash<int, double> &room)
{
    if (room == m_room)
        return;
    QSet<int> changed;
    // Two passes find the changes: here new or altered entries, in the next loop the dropped ones.
    // Key -1 counts as block 0, whose advance contains that room.
    for (auto it = room.begin(); it != room.end(); ++it) {
        if (m_room.value(it.key()) != it.value())
            changed.insert(std::max(it.key(), 0));
    }
    for (auto it = m_room.begin(); it != m_room.end(); ++it) {
        if (!room.contains(it.key()))
            changed.insert(std::max(it.key(), 0));
    }
    // Stored before the loop below, because layOutBlock reads the room from here.
    m_room = room;
    int from = INT_MAX;
    for (int number : std::as_const(changed)) {
        // Blocks not laid out yet pick up their room when their turn comes.
        if (number >= m_front || number >= int(m_blocks.size()))
            continue;
        const QTextBlock block = document()->findBlockByNumber(number);
        if (!block.isValid())
            continue;
        // Keeps each block in its state: one that was only measured is measured again, one with
        // lines gets new ones.
        layOutBlock(block, number, !m_blocks[size_t(number)].measured);
        from = std::min(from, number);
    }
    if (from == INT_MAX)
        return;
    sizeMayHaveChanged();
    Q_EMIT update(QRectF(QPointF(0, real(top(from)) - real(fixed(m_room.value(-1)))), QPointF(qreal(INT_MAX), qreal(INT_MAX))));
}

// A block that was only measured has had its lines dropped, so they are made before the layout is
// handed out. Blocks from m_front on are not laid out for this, and under another kind of document
// layout the block's layout is returned as it is.
const QTextLayout *PageLayout::ownLines(const QTextBlock &block)
{
    if (!block.isValid())
        return nullptr;
    if (const auto *layout = qobject_cast<const PageLayout *>(block.document()->documentLayout())) {
        const int number = block.blockNumber();
        if (number >= 0 && number < layout->m_front && layout->m_blocks[size_t(number)].measured)
            layout->place(block, number);
    }
    return block.layout();
}

// Shows a block's lines without giving a measured block a lasting layout. For such a block the
// lines live in a scratch layout that ends with this call, so visit must not keep the reference.
void PageLayout::visitLines(const QTextBlock &block, const std::function<void(const QTextLayout &)> &visit) const
{
    if (!block.isValid() || !block.isVisible() || block.document() != document())
        return;
    const int number = block.blockNumber();
    if (!layOutTo(number))
        return;
    if (!m_blocks[size_t(number)].measured) {
        place(block, number);
        visit(*block.layout());
        return;
    }
    QTextLayout scratch(block);
    layOutBlock(block, number, false, &scratch);
    scratch.setPosition(QPointF(real(m_left), real(top(number))));
    visit(scratch);
}

bool PageLayout::layOutTo(int blockNumber) const
{
    // The size reported may change the width (a scroll bar shown) and so start the
    // layout over: then it is laid out again, and the last time reported afterwards.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The last attempt leaves its report to the timer, so no listener can start the layout
        // over while it runs.
        const int generation = m_generation;
        if (!layOutOnceTo(blockNumber, attempt == 2))
            return false;
        if (generation == m_generation)
            return true;
    }
    return blockNumber < m_front;
}

// Repeats for the same reason as layOutTo, here until the layout reaches a height.
void PageLayout::layOutToY(Fixed y) const
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int generation = m_generation;
        layOutOnceToY(y, attempt == 2);
        if (generation == m_generation)
            return;
    }
}

bool PageLayout::layOutOnceTo(int blockNumber, bool reportLater) const
{
    if (!m_active || blockNumber < 0 || blockNumber >= int(m_blocks.size()))
        return false;
    // Nothing is done again for blocks already behind the front.
    if (blockNumber < m_front)
        return true;
    QTextBlock block = document()->findBlockByNumber(m_front);
    for (; block.isValid() && m_front <= blockNumber; block = block.next()) {
        // The front moves only after the block's entry is stored, so all entries before m_front
        // can be read at any time.
        layOutBlock(block, m_front);
        ++m_front;
    }
    sizeMayHaveChanged(reportLater);
    return true;
}

void PageLayout::layOutOnceToY(Fixed y, bool reportLater) const
{
    if (!m_active || m_front >= int(m_blocks.size()) || contentTop() + prefix(m_front) > y)
        return;
    QTextBlock block = document()->findBlockByNumber(m_front);
    // Kept as a running sum instead of asking the tree for each block. The loop goes on while
    // reached equals y, which agrees with blockAtY counting a shared edge to the lower block.
    Fixed reached = contentTop() + prefix(m_front);
    for (; block.isValid() && m_front < int(m_blocks.size()) && reached <= y; block = block.next()) {
        layOutBlock(block, m_front);
        const Block &entry = m_blocks[size_t(m_front)];
        reached += entry.gap + entry.advance;
        ++m_front;
    }
    sizeMayHaveChanged(reportLater);
}

// Makes sure that the block has current lines in the right place. The position is set on each
// call, because edits higher up move the block without touching its lines.
void PageLayout::place(const QTextBlock &block, int number) const
{
    // A copy, since layOutBlock overwrites the entry and the old height is needed for the
    // comparison.
    const Block measured = m_blocks[size_t(number)];
    if (measured.measured) {
        layOutBlock(block, number);
        const Block &laidOut = m_blocks[size_t(number)];
        // The overlay can make the real lines taller or shorter than the measurement. The report
        // waits for the timer, because callers are in the middle of using positions.
        if (laidOut.gap + laidOut.advance != measured.gap + measured.advance)
            sizeMayHaveChanged(true);
    }
    block.layout()->setPosition(QPointF(real(m_left), real(top(number))));
}

// Answers from what is laid out and starts no layout: -1 when there is nothing yet, and the last
// laid-out block for places below it.
int PageLayout::laidOutBlockAt(double y) const
{
    if (m_front <= 0)
        return -1;
    return std::min(blockAtY(std::max<Fixed>(fixed(y) - contentTop(), 0)), m_front - 1);
}

// Asking for a block lays out everything down to it and gives it lines of its own. Hidden blocks
// and those of another document get an empty rectangle.
QRectF PageLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || !block.isVisible() || block.document() != document())
        return QRectF();
    const int number = block.blockNumber();
    if (!layOutTo(number))
        return QRectF();
    place(block, number);
    const QTextLayout *layout = block.layout();
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position());
    // The first block's lines start below the room kept above them.
    if (number == 0)
        rect.translate(0, m_room.value(-1));
    return rect;
}

QRectF PageLayout::frameBoundingRect(QTextFrame *frame) const
{
    // Only the root frame is laid out here, so other frames have no rectangle.
    if (frame != document()->rootFrame())
        return QRectF();
    return QRectF(QPointF(0, 0), documentSize());
}

QSizeF PageLayout::currentSize() const
{
    if (!m_active)
        return QSizeF();
    double height = real(contentTop() + prefix(m_front) + m_frameBottom);
    // If the laid-out part is 300 high and ends at character 1000 of 5000, the page is reckoned as
    // 1500 high.
    if (m_front > 0 && m_front < int(m_blocks.size())) {
        // The rest is reckoned as tall per character as the part laid out, as the
        // text edit reckons with Qt's own layout.
        const int reached = document()->findBlockByNumber(m_front).position();
        if (reached > 0)
            height = std::ceil(height * document()->characterCount() / reached);
    }
    return QSizeF(std::max(m_width, 0.0), height);
}

QSizeF PageLayout::documentSize() const
{
    return currentSize();
}

void PageLayout::sizeMayHaveChanged(bool later) const
{
    // While documentChanged is at work the entries are half updated; it reports the size itself at
    // the end.
    if (m_insideChange)
        return;
    const QSizeF size = currentSize();
    // Listeners are not told the same size twice in a row.
    if (size == m_reportedSize)
        return;
    // While painting, the scroll bars follow afterwards; asked for a place, at once.
    if (later || m_drawing) {
        // A report held back for an estimate goes out at once when the layout is done.
        if (!m_sizeTimer.isActive() || m_front >= int(m_blocks.size()))
            m_sizeTimer.start(0, const_cast<PageLayout *>(this));
        return;
    }
    reportSize(size);
}

void PageLayout::reportSize(const QSizeF &size) const
{
    // Stored before the signal goes out, so that a listener that calls back finds the size already
    // reported and causes no second report.
    m_reportedSize = size;
    m_sinceReport.start();
    Q_EMIT const_cast<PageLayout *>(this)->documentSizeChanged(size);
}

// One small step of layout, for a caller that works through the page bit by bit. True means that
// blocks are left; the size is reported by the timer, not at each step.
bool PageLayout::layOutNextBlock()
{
    if (!m_active || m_front >= int(m_blocks.size()))
        return false;
    layOutNext();
    sizeMayHaveChanged(true);
    return m_front < int(m_blocks.size());
}

void PageLayout::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_sizeTimer.timerId()) {
        QAbstractTextDocumentLayout::timerEvent(event);
        return;
    }
    // The timer would go on firing otherwise; it is started again only when another report has to
    // wait.
    m_sizeTimer.stop();
    const QSizeF size = currentSize();
    if (size == m_reportedSize)
        return;
    // Reports of an estimated height keep a least distance in time, so the scroll bar does not
    // jump with each block. The final height goes out without waiting, and so does a first report,
    // for which the full interval counts as passed.
    const bool estimate = m_active && m_front < int(m_blocks.size());
    const qint64 since = m_sinceReport.isValid() ? m_sinceReport.elapsed() : estimateReportMilliseconds;
    if (estimate && since < estimateReportMilliseconds) {
        m_sizeTimer.start(int(estimateReportMilliseconds - since), this);
        return;
    }
    reportSize(size);
}

// Lays out down to the point first, then finds block, line and character. Where no text is hit, an
// exact test gives -1 and a fuzzy one the nearest sensible position.
int PageLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    if (m_blocks.empty() || !m_active)
        return accuracy == Qt::ExactHit ? -1 : 0;
    const Fixed y = fixed(point.y());
    layOutToY(y);
    const int lastPosition = document()->rootFrame()->lastPosition();
    if (y < contentTop())
        return accuracy == Qt::ExactHit ? -1 : 0;
    int number = blockAtY(y - contentTop());
    if (number >= m_front) {
        // Below the laid-out text.
        return accuracy == Qt::ExactHit ? -1 : lastPosition;
    }
    const QTextBlock block = document()->findBlockByNumber(number);
    place(block, number);
    const QTextLayout *layout = block.layout();
    QRectF rect = layout->boundingRect();
    rect.translate(layout->position());
    int position = block.position();
    // The block's top margin still counts as part of it, so a point in that margin goes on to the
    // line search.
    if (point.y() > rect.bottom() || point.y() < rect.top() - block.blockFormat().topMargin()) {
        // Between blocks: the start of the next one.
        if (point.y() > rect.bottom())
            position += block.length();
        return accuracy == Qt::ExactHit ? -1 : std::min(position, lastPosition);
    }
    // Lines are placed relative to their layout, so the point is brought into the same
    // coordinates.
    const QPointF inside = point - layout->position();
    bool exact = false;
    int offset = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const QRectF lineRect = line.naturalTextRect();
        // Lines that end above the point push the offset to their end, and a line below it holds
        // the offset to at most its start. The line containing the point settles it and ends the
        // search.
        if (lineRect.top() > inside.y()) {
            offset = std::min(offset, line.textStart());
        } else if (lineRect.bottom() <= inside.y()) {
            offset = std::max(offset, line.textStart() + line.textLength());
        } else {
            // Exact means on the text itself, not in the empty space beside a short line.
            exact = lineRect.left() <= inside.x() && lineRect.right() >= inside.x();
            offset = line.xToCursor(inside.x(), accuracy == Qt::ExactHit ? QTextLine::CursorOnCharacter
                                                                          : QTextLine::CursorBetweenCharacters);
            break;
        }
    }
    if (accuracy == Qt::ExactHit && !exact)
        return -1;
    return std::clamp(position + offset, 0, lastPosition);
}

void PageLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (m_blocks.empty() || !m_active)
        return;
    // While this is set, new sizes are reported later: a scroll bar appearing in the middle of
    // painting would change the layout being drawn. The guard clears it on return.
    m_drawing = true;
    const auto drawn = qScopeGuard([this] { m_drawing = false; });
    const bool clipped = context.clip.isValid();
    const Fixed clipTop = clipped ? fixed(context.clip.top()) : 0;
    // Only what the clip shows is laid out; without a clip it is the whole document.
    if (clipped)
        layOutToY(fixed(context.clip.bottom()));
    else
        layOutTo(int(m_blocks.size()) - 1);
    const QRectF frameClip(QPointF(real(m_left), 0), QPointF(real(m_right), real(contentTop() + prefix(m_front))));
    const QRectF lineClip = clipped ? (context.clip & frameClip) : frameClip;
    // Starts at the block on the clip's upper edge, so the blocks above it cost nothing.
    int number = clipped && clipTop > contentTop() ? blockAtY(clipTop - contentTop()) : 0;
    for (QTextBlock block = document()->findBlockByNumber(number); block.isValid() && number < m_front;
         block = block.next(), ++number) {
        place(block, number);
        const QTextLayout *layout = block.layout();
        QRectF rect = layout->boundingRect();
        rect.translate(layout->position());
        // Blocks follow each other downwards, so no later one can be visible either.
        if (clipped && rect.top() > context.clip.bottom())
            break;
        if (!block.isVisible() || (clipped && rect.bottom() < context.clip.top()))
            continue;
        const QTextBlockFormat format = block.blockFormat();
        const QBrush background = format.background();
        if (background != Qt::NoBrush) {
            const QPointF origin = painter->brushOrigin();
            // A patterned background then starts at the block's corner; the painter's own origin
            // is put back afterwards.
            painter->setBrushOrigin(rect.topLeft());
            painter->fillRect(rect, background);
            painter->setBrushOrigin(origin);
        }
        const int start = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection &range : context.selections) {
            // Counted from the block's start, so a selection that began earlier is negative here.
            // For a block at 100 and a selection from 90 to 110 the range starts at -10 and is 20
            // long.
            const int from = range.cursor.selectionStart() - start;
            const int to = range.cursor.selectionEnd() - start;
            if (from < length && to > 0 && to > from) {
                selections.append({from, to - from, range.format});
            } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection)
                       && block.contains(range.cursor.position())) {
                // A full-width format without a selection marks the line that holds the cursor.
                const QTextLine line = layout->lineForTextPosition(range.cursor.position() - start);
                QTextLayout::FormatRange whole{line.textStart(), line.textLength(), range.format};
                // On the block's last line the paragraph end is taken in too, which lets the
                // highlight run on to the full width.
                if (whole.start + whole.length == length - 1)
                    ++whole.length;
                selections.append(whole);
            }
        }
        const QPen pen = painter->pen();
        painter->setPen(context.palette.color(QPalette::Text));
        layout->draw(painter, QPointF(), selections, lineClip);
        const int cursor = context.cursorPosition;
        // A cursor below -1 stands for a place in the preedit text, counted from -2: -5 is three
        // characters into it. At -1 no cursor is drawn.
        if ((cursor >= start && cursor < start + length) || (cursor < -1 && !layout->preeditAreaText().isEmpty()))
            layout->drawCursor(painter, QPointF(), cursor < -1 ? layout->preeditAreaPosition() - (cursor + 2) : cursor - start,
                               m_cursorWidth);
        painter->setPen(pen);
    }
}

// Fits the entries to an edit of the document. A new text or column starts over, an edit within
// the laid-out part is laid out again at once, and one further down is left for later. The entries
// are repaired first, then the size is reported, and the repaint is asked for last.
void PageLayout::documentChanged(int from, int oldLength, int length)
{
    if (m_applyingOverlay)
        return;
    QTextDocument *doc = document();
    const int count = doc->blockCount();
    const double oldWidth = m_width;
    const QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    // Kept before readFrame overwrites them, to tell afterwards whether the column moved.
    const Fixed oldTop = m_frameTop;
    const Fixed oldBottom = m_frameBottom;
    const Fixed oldLeft = m_left;
    const Fixed oldRight = m_right;
    readFrame();
    const bool frameChanged = oldTop != m_frameTop || oldBottom != m_frameBottom || oldLeft != m_left
                              || oldRight != m_right || oldWidth != m_width;
    const int documentLength = doc->characterCount();
    // Nothing removed and the whole length added is how a newly set text shows itself.
    const bool whole = oldLength == 0 && length == documentLength;
    m_insideChange = true;

    QTextBlock first = doc->findBlock(from);
    if (!first.isValid())
        first = doc->lastBlock();
    // Up to the block at the end of the change: a new paragraph break makes the block
    // after it new as well.
    QTextBlock last = doc->findBlock(from + length);
    if (!last.isValid())
        last = doc->lastBlock();
    if (last.blockNumber() < first.blockNumber())
        last = first;
    const int firstNumber = first.blockNumber();
    const int lastNumber = last.blockNumber();
    // m_blocks still has the old count here. Splitting block 3 of 10 gives firstNumber 3,
    // lastNumber 4, delta 1 and oldLast 3: one old block became two.
    const int delta = count - int(m_blocks.size());
    const int oldLast = lastNumber - delta;
    QRectF updated;

    if (whole || oldLast < firstNumber - 1 || firstNumber < 0 || (frameChanged && (oldLeft != m_left || oldRight != m_right))) {
        // A new text or a new width: laid out again from the top as asked for.
        for (QTextBlock block = first; block.isValid() && block.blockNumber() <= lastNumber; block = block.next())
            block.clearLayout();
        reset();
        // A first step at once, so that the size reckoned stays about the same.
        for (QTextBlock block = doc->begin(); m_active && block.isValid() && block.position() < firstStepCharacters;
             block = block.next()) {
            layOutBlock(block, m_front);
            ++m_front;
        }
        updated = QRectF(0, 0, qreal(INT_MAX), qreal(INT_MAX));
    } else {
        // The old blocks [firstNumber, oldLast] are now [firstNumber, lastNumber]. A changed
        // block keeps an own layout if it had one; new blocks are measured until shown.
        std::vector<bool> hadOwnLayout;
        // Read before entries are inserted or erased, as these numbers count the old blocks.
        if (oldLast < m_front && oldLast - firstNumber < eagerBlocks) {
            for (int i = firstNumber; i <= oldLast; ++i)
                hadOwnLayout.push_back(!m_blocks[size_t(i)].measured);
        }
        if (delta > 0)
            m_blocks.insert(m_blocks.begin() + firstNumber, size_t(delta), Block{});
        else if (delta < 0)
            m_blocks.erase(m_blocks.begin() + firstNumber, m_blocks.begin() + firstNumber - delta);
        // The tree still has its old sums, but those for the blocks before the change hold either
        // way.
        const Fixed before = contentTop() + prefix(firstNumber);
        if (delta != 0) {
            // Still valid are the advances of the blocks outside the change.
            for (int i = firstNumber; i <= lastNumber; ++i)
                m_blocks[size_t(i)] = Block{};
            // Inserting or erasing shifts all later entries, so the tree cannot be corrected in
            // place. With an unchanged count the old sums stay, and serve below as the heights
            // before the edit.
            rebuildSums();
        }
        // If the whole change lay before the front, the front moves along with the blocks: 8
        // becomes 9 after a split. If the change reached past it, layout resumes at the first
        // changed block.
        if (oldLast < m_front)
            m_front += delta;
        else if (firstNumber < m_front)
            m_front = firstNumber;
        for (QTextBlock block = first; block.isValid() && block.blockNumber() <= lastNumber; block = block.next())
            block.clearLayout();
        // Text written at the end of the page is left to the layout asked for later.
        const bool atEnd = m_writingAtEnd && lastNumber == count - 1 && delta > 0;
        if (!atEnd && lastNumber < m_front && lastNumber - firstNumber < eagerBlocks) {
            const Fixed oldEnd = prefix(lastNumber + 1);
            // With as many blocks as before, the old top of the blocks below the change
            // and the gap above them.
            const int below = std::min(lastNumber + 2, m_front);
            const Fixed oldBelow = prefix(below);
            for (QTextBlock block = first; block.isValid() && block.blockNumber() <= lastNumber; block = block.next()) {
                const size_t changed = size_t(block.blockNumber() - firstNumber);
                // Blocks beyond the old ones have no entry in hadOwnLayout and are only measured.
                layOutBlock(block, block.blockNumber(), changed < hadOwnLayout.size() && hadOwnLayout[changed]);
            }
            // The block below takes its gap from the last changed block's format.
            if (const QTextBlock next = last.next(); next.isValid() && lastNumber + 1 < m_front && next.isVisible()) {
                Block &entry = m_blocks[size_t(lastNumber + 1)];
                const Fixed gap = gapAbove(next, next.blockFormat());
                // The gap is stored only after this call, which needs the old value to work out
                // the difference.
                setExtent(lastNumber + 1, gap + entry.advance);
                entry.gap = std::int32_t(gap);
            }
            const Fixed newEnd = prefix(lastNumber + 1);
            const Fixed newBelow = prefix(below);
            // With the same count and height nothing below moves, so painting stops after the
            // block that follows the change; that one is included because its gap may differ.
            double bottom = delta == 0 && oldEnd == newEnd ? real(contentTop() + newBelow) : qreal(INT_MAX);
            // Blocks that only grew or shrank by whole pixels: what lies below them is
            // moved as it is shown, and only the changed blocks are painted again.
            const Fixed moved = newBelow - oldBelow;
            // The division tests for whole pixels: 1280 is exactly 20, while 1290 would need the
            // text drawn anew. The mover is asked last, as it acts when called; if it declines,
            // everything below is painted again.
            if (delta == 0 && oldEnd != newEnd && !frameChanged && m_mover && moved % 64 == 0
                && m_mover(real(contentTop() + oldBelow), real(moved)))
                bottom = real(contentTop() + std::max(oldBelow, newBelow));
            updated = QRectF(QPointF(0, real(before)), QPointF(qreal(INT_MAX), bottom));
        } else if (firstNumber < m_front) {
            // Too many blocks changed, or text is being written at the end: the front falls back
            // and the blocks are laid out when asked for.
            m_front = firstNumber;
            updated = QRectF(QPointF(0, real(before)), QPointF(qreal(INT_MAX), qreal(INT_MAX)));
        } else {
            // Wholly below the laid-out part (the rest of a page being written): what is
            // shown stays as it is.
            updated = QRectF(QPointF(0, real(contentTop() + prefix(m_front))), QPointF(qreal(INT_MAX), qreal(INT_MAX)));
        }
        if (frameChanged)
            updated = QRectF(0, 0, qreal(INT_MAX), qreal(INT_MAX));
    }
    // Cleared before the size is reported, since sizeMayHaveChanged does nothing while it is set.
    m_insideChange = false;

    // A small change reports the size afterwards, as Qt's layout does.
    const bool small = documentLength > 0 && (std::max(length, oldLength) * 100 / documentLength) < 5;
    const QSizeF size = currentSize();
    if (!small && size != m_reportedSize) {
        reportSize(size);
    } else {
        sizeMayHaveChanged(small);
    }
    if (!updated.isValid())
        updated = QRectF(0, 0, qreal(INT_MAX), qreal(INT_MAX));
    Q_EMIT update(updated);
}

// Gives an object in the text, such as a picture, its room in the line. Without a handler for its
// type the item is left as it is.
void PageLayout::resizeInlineObject(QTextInlineObject item, int position, const QTextFormat &format)
{
    const QTextCharFormat charFormat = format.toCharFormat();
    QTextObjectInterface *handler = handlerForObject(charFormat.objectType());
    if (!handler)
        return;
    const QSizeF size = handler->intrinsicSize(document(), position, format);
    item.setWidth(size.width());
    // Shares the height out around the baseline: an object 20 high next to text with an x-height
    // of 8 gets ascent 12 and descent 8. Other alignments stand it on the baseline with its full
    // height as ascent.
    if (charFormat.verticalAlignment() == QTextCharFormat::AlignMiddle) {
        const QFontMetrics metrics(charFormat.font());
        const double halfX = metrics.xHeight() / 2.0;
        item.setAscent((size.height() + halfX) / 2.0);
        item.setDescent((size.height() - halfX) / 2.0);
    } else {
        item.setDescent(0);
        item.setAscent(size.height());
    }
}

} // namespace Tarvel
