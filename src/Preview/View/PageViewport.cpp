/*
 * Fits a page view's text into a centred column by setting the view's side margins, and converts
 * between characters, vertical positions and source offsets. Resize events of the view and of its
 * viewport lead to layoutColumn. Before a new width is applied, the place at the top of the
 * visible area is stored as an anchor, and later changes of the document's size scroll back to it
 * until a timer clears it. Anchor lookups use a table that text changes only mark stale; it is
 * rebuilt when next asked for.
 */
#include "Preview/View/PageViewport.h"

#include "Preview/PageText/PageText.h"
#include "Preview/View/PageTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>

namespace Tarvel {

namespace {

// The top of the line that holds a character, in document coordinates.
std::optional<double> lineTop(QTextDocument *document, qsizetype character)
{
    const QTextBlock block = document->findBlock(int(character));
    if (!block.isValid())
        return std::nullopt;
    // The rectangle is asked for before the lines are read: Qt's document layout works lazily, and
    // a block it has not reached yet has no lines to find.
    const QRectF rect = document->documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    if (!layout)
        return rect.top();
    // Line lookup counts from the block's start: character 130 in a block at position 100 is
    // looked up as 30. Without a valid line the block's own top is the answer.
    const QTextLine line = layout->lineForTextPosition(int(character) - block.position());
    return rect.top() + (line.isValid() ? line.y() : 0);
}

} // namespace

PageViewport::PageViewport(PageTextView *view, Scheduler &scheduler)
    : QObject(view), m_view(view), m_scheduler(scheduler)
{
    view->setAccessibleName(tr("Page"));
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view->document(), &QTextDocument::contentsChanged, this, [this] { m_anchorsStale = true; });
    connect(view, &PageTextView::textShown, this, [this] {
        m_anchorsStale = true;
        layoutColumn();
    });
    connect(view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { reanchor(); });
    layoutColumn();
}

PageViewport::~PageViewport() = default;

// The constructor makes the viewport a child of the view, so the search by type finds it on later
// calls. The reference is good for as long as the view lives.
PageViewport &PageViewport::of(PageTextView *view)
{
    if (auto *found = view->findChild<PageViewport *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new PageViewport(view);
}

bool PageViewport::layoutColumn()
{
    // The column is the viewport narrowed by margins, not the root frame's margins:
    // a change of the frame's format lays the whole page out at once, while a new
    // width is laid out from the top in steps as the view asks for it.
    const QMargins margins = m_view->columnMargins();
    // Adding the current margins back gives the full width whatever margins are in force: a
    // viewport of 600 between margins of 100 and 100 gives 800. With the bare viewport width, each
    // call would narrow the column further.
    const int available = m_view->viewport()->width() + margins.left() + margins.right();
    if (available < 1)
        return false;
    const PageColumn column = PageColumn::of(available);
    const double documentMargin = m_view->document()->documentMargin();
    // The document keeps its own margin inside the viewport, so that part is taken off the
    // column's offset. An offset of 60 with a document margin of 4 leaves 56, and the result stays
    // at 0 or above.
    const int left = int(std::lround(std::max(column.x - documentMargin, 0.0)));
    const int right = int(std::lround(std::max(column.rightMargin(available) - documentMargin, 0.0)));
    m_column = column;
    QTextFrame *root = m_view->document()->rootFrame();
    if (root->frameFormat().topMargin() != column.top) {
        QTextFrameFormat format = root->frameFormat();
        format.setTopMargin(column.top);
        root->setFrameFormat(format);
    }
    if (margins.left() == left && margins.right() == right)
        return false;
    m_view->setColumnMargins(left, right);
    m_view->placeAttachmentViews();
    return true;
}

// Returns true only for a resize of the view that it has already passed on itself; other events
// continue on their normal way after any work done here.
bool PageViewport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)) {
        // The selection is painted in the colours of the window's key state.
        m_view->viewport()->update();
        return false;
    }
    if (event->type() != QEvent::Resize)
        return false;
    if (watched == m_view->viewport()) {
        layoutColumn();
        return false;
    }
    if (watched != m_view)
        return false;
    const auto *resize = static_cast<QResizeEvent *>(event);
    // Too narrow to be real (a collapsing pane): the view keeps its width.
    if (resize->size().width() < 1 && resize->oldSize().width() >= 1)
        return false;
    // The anchor has to be taken before the view handles the event, while scroll position and
    // layout still belong to the old width. A first resize without a real old width, or a change
    // of height alone, takes none.
    if (resize->oldSize().width() >= 1 && std::abs(resize->size().width() - resize->oldSize().width()) >= 1)
        widthChanging();
    // The resize itself runs now, so the column and the scroll back follow it.
    static_cast<QObject *>(m_view)->event(event);
    layoutColumn();
    if (m_resizeAnchor)
        scrollToAnchor(*m_resizeAnchor);
    // The view has had this event through the direct call above, so true keeps Qt from delivering
    // it a second time.
    return true;
}

void PageViewport::widthChanging()
{
    // A page at its top, or one step from it, needs no anchor, as it stays there at any width.
    if (m_view->verticalScrollBar()->value() <= 1)
        return;
    // An anchor already held is kept through a run of width changes. Taking a new one at each step
    // would let small rounding errors add up and the reading position drift.
    if (!m_resizeAnchor)
        m_resizeAnchor = topScrollAnchor();
    // Each width change starts the hold anew: with changes at 0 and 300 milliseconds, the anchor
    // is let go at 700.
    m_anchorRelease = m_scheduler.after(anchorHoldMilliseconds, [this] { m_resizeAnchor.reset(); });
}

void PageViewport::reanchor()
{
    // Scrolling to the anchor asks for block rectangles, which can lay out more text and signal a
    // new document size. The flag stops that signal from entering here again.
    if (!m_resizeAnchor || m_reanchoring)
        return;
    m_reanchoring = true;
    scrollToAnchor(*m_resizeAnchor);
    m_reanchoring = false;
}

const PageAnchors &PageViewport::anchors()
{
    if (m_anchorsStale) {
        const auto &pageText = m_view->cycle().pageText();
        m_anchors.rebuild(pageText ? &m_view->cycle().text() : nullptr);
        m_anchorsStale = false;
    }
    return m_anchors;
}

// The extent covers whole blocks, from the top of the block with the first character to the bottom
// of the block with the last. A length of 0 is treated like 1.
std::optional<std::pair<double, double>> PageViewport::verticalExtentOfCharacters(qsizetype location, qsizetype length) const
{
    QTextDocument *document = m_view->document();
    const int count = document->characterCount();
    if (location < 0 || length < 0 || location >= count)
        return std::nullopt;
    const QTextBlock first = document->findBlock(int(location));
    // The last character is held inside the document: with 13 characters, location 10 and length 5
    // would end at 14 and is cut to 12.
    const QTextBlock last = document->findBlock(int(std::min<qsizetype>(location + std::max<qsizetype>(length - 1, 0), count - 1)));
    if (!first.isValid() || !last.isValid())
        return std::nullopt;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // Asking for the last block's rectangle lays the text out up to it.
    const QRectF bottom = layout->blockBoundingRect(last);
    const QRectF top = layout->blockBoundingRect(first);
    if (bottom.bottom() < top.top())
        return std::nullopt;
    return std::make_pair(top.top(), bottom.bottom());
}

std::optional<ScrollAnchor> PageViewport::topScrollAnchor()
{
    const PageAnchors &table = anchors();
    if (table.isEmpty())
        return std::nullopt;
    const double top = m_view->verticalScrollBar()->value();
    const double left = m_view->document()->documentMargin();
    // A fuzzy hit gives the nearest character, so a gap between blocks at the top edge still
    // yields an anchor.
    const int character = m_view->document()->documentLayout()->hitTest(QPointF(left + 10, top), Qt::FuzzyHit);
    if (character < 0)
        return std::nullopt;
    return table.anchorAt(character, top, [this](qsizetype start, qsizetype end) {
        return verticalExtentOfCharacters(start, end - start);
    });
}

void PageViewport::scrollToAnchor(const ScrollAnchor &anchor)
{
    const auto y = anchors().yOf(anchor, [this](qsizetype start, qsizetype end) {
        return verticalExtentOfCharacters(start, end - start);
    });
    if (!y)
        return;
    QScrollBar *bar = m_view->verticalScrollBar();
    // A target beyond the scroll range stops at its end. While a resize anchor is held, growth of
    // the document calls this again through reanchor, so the position can still be reached.
    const int target = std::clamp(int(std::lround(*y)), 0, std::max(bar->maximum(), 0));
    if (std::abs(bar->value() - target) >= 1)
        bar->setValue(target);
}

void PageViewport::scrollToCharacter(qsizetype character)
{
    const auto top = lineTop(m_view->document(), character);
    if (!top)
        return;
    // The page's first line shows with the space above it.
    const double target = *top <= m_column.top ? 0 : *top - scrollMargin;
    // A line at 500 is scrolled to 488, and a target that is not above 0 becomes the top of the
    // page.
    m_view->verticalScrollBar()->setValue(target > 0 ? int(std::lround(target)) : 0);
}

void PageViewport::scrollToSourceOffset(qsizetype offset)
{
    if (!m_view->cycle().pageText())
        return;
    if (const auto character = PageAnchors::characterOfSourceOffset(m_view->cycle().text(), offset))
        scrollToCharacter(*character);
}

std::optional<qsizetype> PageViewport::topSourceOffset() const
{
    if (!m_view->cycle().pageText())
        return std::nullopt;
    const QPointF probe(m_view->document()->documentMargin() + 10, m_view->verticalScrollBar()->value() + 16);
    const int character = m_view->document()->documentLayout()->hitTest(probe, Qt::ExactHit);
    const int position = character >= 0 ? character
                                        : m_view->document()->documentLayout()->hitTest(probe, Qt::FuzzyHit);
    if (position < 0)
        return std::nullopt;
    // The line under the probe, from its start.
    const QTextBlock block = m_view->document()->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    const QRectF rect = m_view->document()->documentLayout()->blockBoundingRect(block);
    // The fuzzy hit may name a block the probe lies outside of, as in a gap or below the last
    // line; such a hit gives no offset.
    if (probe.y() < rect.top() || probe.y() > rect.bottom())
        return std::nullopt;
    qsizetype start = block.position();
    if (const QTextLayout *layout = block.layout()) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Lines run downwards, so the last one starting at or above the probe wins. In a block
            // at 100 with lines at 0, 20 and 40, a probe at 130 picks the second.
            if (rect.top() + line.y() <= probe.y())
                start = block.position() + line.textStart();
        }
    }
    const AttributedText &text = m_view->cycle().text();
    // An empty last block can start right at the text's length, where there is no character to
    // look up.
    if (start >= text.length())
        return std::nullopt;
    if (const auto offset = sourceOffsetAtCharacter(start, text))
        return qsizetype(*offset);
    return std::nullopt;
}

} // namespace Tarvel
