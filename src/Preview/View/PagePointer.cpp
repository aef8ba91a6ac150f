/*
 * Turns mouse and key events of the page view into pointer shapes, media selection, resize and
 * move drags and link clicks, and draws a caret beside hosted views. Events enter through
 * eventFilter(), where returning true keeps them from the text edit. press() picks one gesture and
 * records it in m_resizing, m_mediaDrag or m_pendingLink; later moves and release() act on that
 * record. m_swallowRelease marks a press that was already handled, so that the rest of the gesture
 * starts no text selection. Hit tests share hostedAt(), which reports only visible views.
 */
#include "Preview/View/PagePointer.h"

#include "Preview/Editing/BlockMoves.h"
#include "Preview/Editing/PageEditingLinks.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/BlockControls.h"
#include "Preview/View/ImageEditing.h"
#include "Preview/View/Links/LinkEditor.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/PageLayout.h"
#include "Preview/View/PageTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

namespace Tarvel {

namespace A = PageAttribute;
using Tag = PageAttachment::Content::Tag;

namespace {

Qt::CursorShape cursorShape(PointerShape shape)
{
    switch (shape) {
    case PointerShape::iBeam: return Qt::IBeamCursor;
    case PointerShape::arrow: return Qt::ArrowCursor;
    case PointerShape::pointingHand: return Qt::PointingHandCursor;
    case PointerShape::openHand: return Qt::OpenHandCursor;
    case PointerShape::closedHand: return Qt::ClosedHandCursor;
    case PointerShape::resizeForward: return Qt::SizeBDiagCursor;
    case PointerShape::resizeBackward: return Qt::SizeFDiagCursor;
    }
    return Qt::IBeamCursor;
}

// The views that can be selected, dragged or opened by a press. A diagram preview is left out, and
// content.diagram is read only under the diagram tag.
bool isMedium(const PageAttachment &attachment)
{
    switch (attachment.content.tag) {
    case Tag::image:
    case Tag::fileChip: return true;
    case Tag::diagram: return !attachment.content.diagram->isPreview;
    default: return false;
    }
}

// An index out of range gives null, so linkCharacterAt() may probe -1. Callers that dereference
// the result do so only with an index linkCharacterAt() has just returned for the same text.
const QString *linkValue(const AttributedText &text, qsizetype index)
{
    if (index < 0 || index >= text.length())
        return nullptr;
    return text.value<QString>(A::link, index);
}

} // namespace

PagePointer::PagePointer(PageTextView *view) : QObject(view), m_view(view), m_caret(new QWidget(view->viewport()))
{
    // Saved before updateCaret() first sets the view's width to 0, so that there is a width to
    // restore.
    m_cursorWidth = view->cursorWidth();
    m_caret->setObjectName(QStringLiteral("pageCaret"));
    // The caret lies over the viewport; without this a click on it would not reach the viewport's
    // event filter.
    m_caret->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_caret->setAutoFillBackground(true);
    m_caret->setBackgroundRole(QPalette::Window); // not the viewport's Base
    m_caret->hide();
    // Without tracking, Qt sends moves only while a button is held, and hover() would never run.
    view->viewport()->setMouseTracking(true);
    // Two filters are needed: the viewport receives the mouse events, the view itself the key and
    // focus events.
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    connect(view, &QTextEdit::cursorPositionChanged, this, &PagePointer::scheduleCaret);
    connect(view, &QTextEdit::selectionChanged, this, &PagePointer::scheduleCaret);
    connect(view, &QTextEdit::selectionChanged, this, &PagePointer::updateSelectionFrames);
    connect(view, &QTextEdit::cursorPositionChanged, this, &PagePointer::updateSelectionFrames);
    connect(view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PagePointer::scheduleCaret);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &PagePointer::scheduleCaret);
    connect(view, &PageTextView::textShown, this, &PagePointer::scheduleCaret);
    // Text that moves under a still mouse: the pointer follows once the layout settles.
    connect(view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PagePointer::schedulePointerRecheck);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &PagePointer::schedulePointerRecheck);
}

void PagePointer::updateSelectionFrames()
{
    // At most one image is the selection: the one selected alone. Only it and the one
    // framed before change, so a caret move costs the same on a page of any length. A
    // view not placed yet takes the state too and shows it once placed.
    const QTextCursor cursor = m_view->textCursor();
    PageImageView *selected = nullptr;
    // A hosted view stands on one character, so a view selected alone is a selection of length 1.
    if (cursor.selectionEnd() - cursor.selectionStart() == 1) {
        const AttributedText &text = m_view->cycle().text();
        const qsizetype index = cursor.selectionStart();
        if (index >= 0 && index < text.length()) {
            if (const auto attachment = text.object<PageAttachment>(A::attachment, index))
                selected = qobject_cast<PageImageView *>(m_view->hostedView(attachment.get()));
        }
    }
    // An image that stays selected is not cleared first; it only takes the current editable state
    // again.
    if (auto *framed = qobject_cast<PageImageView *>(m_selectedImage.data()); framed && framed != selected)
        framed->setSelection(false, false);
    if (selected)
        selected->setSelection(true, editable());
    m_selectedImage = selected;
}

// Each call makes the earlier timers stale, so only the last of a burst acts. Calls at 0, 50 and
// 90 ms lead to one check at 210 ms.
void PagePointer::schedulePointerRecheck()
{
    const quint64 generation = ++m_pointerCheck;
    QTimer::singleShot(120, this, [this, generation] {
        // While a button is down a gesture owns the pointer's shape, so the check is dropped.
        if (generation != m_pointerCheck || QApplication::mouseButtons() != Qt::NoButton || m_mediaDrag.active())
            return;
        const QPoint point = m_view->viewport()->mapFromGlobal(QCursor::pos());
        // The rectangle alone would also match where another window covers the page; underMouse()
        // rules that out.
        if (m_view->viewport()->rect().contains(point) && m_view->viewport()->underMouse())
            hover(point, QApplication::queryKeyboardModifiers());
    });
}

bool PagePointer::editable() const
{
    return m_view->cycle().editable() && !m_view->isReadOnly();
}

QList<PagePointer::Hosted> PagePointer::placedViews() const
{
    QList<Hosted> found;
    const AttributedText &text = m_view->cycle().text();
    for (const auto &span : text.spans(A::attachment)) {
        for (qsizetype i = span.start; i < span.end; ++i) {
            if (std::optional<Hosted> hosted = hostedAt(i))
                found.append(*hosted);
        }
    }
    return found;
}

// Gives the view at one character with its frame and content rectangle, both in viewport
// coordinates. A view that is not visible counts as absent, so it can be neither hit nor given a
// caret.
std::optional<PagePointer::Hosted> PagePointer::hostedAt(qsizetype index) const
{
    const AttributedText &text = m_view->cycle().text();
    if (index < 0 || index >= text.length())
        return std::nullopt;
    auto attachment = text.object<PageAttachment>(A::attachment, index);
    if (!attachment)
        return std::nullopt;
    QWidget *widget = m_view->hostedView(attachment.get());
    if (!widget || !widget->isVisible())
        return std::nullopt;
    Hosted hosted{attachment, index, widget, widget->geometry(), QRectF(widget->geometry())};
    // For an image the content is the picture alone. The rest of the frame is its margin, which
    // imageMarginAt() and the caret treat differently.
    if (auto *image = qobject_cast<PageImageView *>(widget))
        hosted.content = image->contentRect().translated(widget->pos());
    return hosted;
}

// The text edit gives only the nearest cursor position, even for a point in the empty space past a
// line's end. The glyph's own rectangle therefore decides whether the point is really on the link.
std::optional<qsizetype> PagePointer::linkCharacterAt(QPoint point) const
{
    const AttributedText &text = m_view->cycle().text();
    if (text.isEmpty())
        return std::nullopt;
    const int c = m_view->cursorForPosition(point).position();
    // Text layout works in document coordinates, so the scroll offsets are added to the viewport
    // point.
    const QPointF scroll(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
    const QPointF inDocument = QPointF(point) + scroll;
    // A cursor position lies between two characters. A point on the left half of character 5 gives
    // 5, on its right half 6, so the character before must be tried too.
    for (int candidate : {c, c - 1}) {
        if (!linkValue(text, candidate))
            continue;
        const QTextBlock block = m_view->document()->findBlock(candidate);
        const QTextLayout *lines = PageLayout::ownLines(block);
        if (!lines)
            continue;
        const int inBlock = candidate - block.position();
        const QTextLine line = lines->lineForTextPosition(inBlock);
        if (!line.isValid())
            continue;
        const QPointF origin = m_view->document()->documentLayout()->blockBoundingRect(block).topLeft();
        const double left = line.cursorToX(inBlock);
        const double right = line.cursorToX(inBlock + 1);
        // In right-to-left text the next position lies to the left, hence the minimum and the
        // absolute width.
        const QRectF glyph(origin.x() + std::min(left, right), origin.y() + line.y(), std::abs(right - left),
                           line.height());
        if (glyph.adjusted(-1, -2, 1, 2).contains(inDocument))
            return candidate;
    }
    return std::nullopt;
}

std::optional<PagePointer::Hosted> PagePointer::mediaAt(QPoint point) const
{
    for (const Hosted &hosted : placedViews()) {
        if (!isMedium(*hosted.attachment))
            continue;
        QRectF area = hosted.content;
        auto *image = qobject_cast<PageImageView *>(hosted.view);
        // Uniting the two rectangles also covers the gap between picture and caption.
        if (image && image->image().caption)
            area = area.united(image->captionRect().translated(hosted.frame.topLeft()));
        // A selected image's corner handles reach a little past the picture.
        if (area.contains(point) || (image && image->corner(QPointF(point - hosted.frame.topLeft()))))
            return hosted;
    }
    return std::nullopt;
}

// The margin is what remains of an image's frame without picture, caption and corner handles,
// which is why mediaAt() is asked first.
std::optional<PagePointer::Hosted> PagePointer::imageMarginAt(QPoint point) const
{
    if (mediaAt(point))
        return std::nullopt;
    for (const Hosted &hosted : placedViews()) {
        if (qobject_cast<PageImageView *>(hosted.view) && hosted.frame.contains(point))
            return hosted;
    }
    return std::nullopt;
}

// Chooses the shape to match what press() would do at the same point. Hosted views come before
// text links, and an image's corner handles before the caption and picture they overlap.
PointerShape PagePointer::shapeAt(QPoint point, Qt::KeyboardModifiers modifiers) const
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    for (const Hosted &hosted : placedViews()) {
        if (!hosted.frame.contains(point))
            continue;
        if (auto *image = qobject_cast<PageImageView *>(hosted.view)) {
            if (std::optional<PageImageView::Corner> corner = image->corner(QPointF(point - hosted.frame.topLeft())))
                return *corner == PageImageView::Corner::topLeft || *corner == PageImageView::Corner::bottomRight
                         ? PointerShape::resizeBackward
                         : PointerShape::resizeForward;
            if (image->image().caption && image->captionRect().translated(hosted.frame.topLeft()).contains(point))
                return pointerFor(PointerTarget::hostedText, editable(), ctrl);
            // On a read-only page the whole frame acts as the view. On an editable one the margin
            // falls through to the text shape, since a press there places the caret.
            if (!editable() || hosted.content.contains(point))
                return pointerFor(PointerTarget::hostedView, editable(), ctrl);
            return pointerFor(PointerTarget::text, editable(), ctrl);
        }
        return pointerFor(PointerTarget::hostedView, editable(), ctrl);
    }
    if (std::optional<qsizetype> link = linkCharacterAt(point)) {
        const AttributedText &text = m_view->cycle().text();
        const bool task = text.attribute(A::taskChecked, *link) != nullptr
                       || linkValue(text, *link)->startsWith(QLatin1String("tarvel-task:"));
        return pointerFor(task ? PointerTarget::task : PointerTarget::link, editable(), ctrl);
    }
    return pointerFor(PointerTarget::text, editable(), ctrl);
}

void PagePointer::hover(QPoint point, Qt::KeyboardModifiers modifiers)
{
    m_view->viewport()->setCursor(cursorShape(shapeAt(point, modifiers)));
    // The link under the pointer, for its hover card.
    std::optional<PageEditing::CharacterRange> hovered;
    if (const std::optional<qsizetype> index = linkCharacterAt(point)) {
        // The range found is used only if it covers the character under the pointer, end excluded.
        if (const auto link = PageEditing::linkSourceAt(m_view->cycle().text(), *index);
            link && *index >= link->first.location && *index < link->first.end())
            hovered = link->first;
    }
    LinkEditor &links = m_view->linkEditor();
    links.hoverLink(std::nullopt, QString(), QRect());
    links.setHovered(hovered);
}

// Selects length characters from index, or just places the caret when length is 0. For a view at
// character 7, (7, 1) selects it and (8) puts the caret behind it. Positions are clamped to the
// document.
void PagePointer::placeCaret(qsizetype index, qsizetype length)
{
    QTextCursor cursor(m_view->document());
    const int end = m_view->document()->characterCount() - 1;
    cursor.setPosition(std::clamp(int(index), 0, end));
    cursor.setPosition(std::clamp(int(index + length), 0, end), QTextCursor::KeepAnchor);
    m_view->setFocus(Qt::MouseFocusReason);
    m_view->setTextCursor(cursor);
}

// Tries the targets in a fixed order: resize handle, medium, caption, image margin, then links.
// True means the press is used up; false leaves it to the text edit.
bool PagePointer::press(QMouseEvent *event, bool doubleClick)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const QPoint point = event->position().toPoint();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    // A link left over from a press whose release never arrived must not be followed by this one.
    m_pendingLink.reset();
    // With Ctrl held media are passed over, so the press can go on to the link test below.
    if (editable() && !ctrl) {
        if (std::optional<Hosted> medium = mediaAt(point)) {
            const Tag tag = medium->attachment->content.tag;
            // A corner handle of the selected image starts a resize drag.
            auto *pressed = qobject_cast<PageImageView *>(medium->view);
            auto *editing = m_view->findChild<ImageEditing *>();
            if (!doubleClick && pressed && editing && pressed->corner(QPointF(point - medium->frame.topLeft()))
                && editing->beginResize(QPointF(point))) {
                m_resizing = medium;
                // Escape clears m_resizing while the button is still down. This flag then keeps
                // the remaining moves and the release from the text edit.
                m_swallowRelease = true;
                return true;
            }
            // A single click on a chip puts the caret behind it. Other media, and a chip on a
            // double click, are selected as one character.
            if (tag == Tag::fileChip && !doubleClick) {
                placeCaret(medium->index + 1);
            } else {
                placeCaret(medium->index, 1);
                if (doubleClick && tag == Tag::fileChip) {
                    followLinkAt(medium->attachment->content.linkIndex, modifiers);
                } else if (doubleClick && tag == Tag::diagram && m_view->hooks().onDiagramSource) {
                    if (std::optional<qint64> offset = sourceOffsetAtCharacter(medium->index, m_view->cycle().text()))
                        m_view->hooks().onDiagramSource(*offset, true);
                }
            }
            // A press on a caption, or on the field of one being typed, types it.
            auto *image = qobject_cast<PageImageView *>(medium->view);
            if (!doubleClick && image && editing && (image->image().caption || image->editingCaption())
                && image->captionRect().translated(medium->frame.topLeft()).contains(point)) {
                // Returning here keeps a press on the caption from also starting a media drag.
                editing->beginCaption();
                m_swallowRelease = true;
                return true;
            }
            // A medium that is its own block may be dragged to another place.
            const bool onCorner = image && image->corner(QPointF(point - medium->frame.topLeft()));
            // A handle whose resize was refused starts no move either. Without a host there are no
            // document bytes to move the block in, so no drag is armed.
            if (!doubleClick && !onCorner && !medium->attachment->inRow && m_view->host()) {
                m_mediaDrag.press(event->position());
                // Keeps the character index and view from the press for dragMedium() and
                // dropMedium().
                m_dragged = medium;
            }
            m_swallowRelease = true;
            return true;
        }
        // Shift is left to the text edit, which extends the selection.
        if (!shift) {
            if (std::optional<Hosted> image = imageMarginAt(point)) {
                // The picture's centre is the dividing line: with the centre at x 200, a press at
                // 200 puts the caret after the image and one at 199 before it.
                placeCaret(point.x() >= image->content.center().x() ? image->index + 1 : image->index);
                m_swallowRelease = true;
                return true;
            }
        }
    }
    if (!editable() && !doubleClick) {
        // A read-only page: a chip is a button that opens its file.
        if (std::optional<Hosted> medium = mediaAt(point); medium && medium->attachment->content.tag == Tag::fileChip) {
            followLinkAt(medium->attachment->content.linkIndex, modifiers);
            m_swallowRelease = true;
            return true;
        }
    }
    // Double clicks and Shift clicks select text, on a link too, so they are never held back as
    // link clicks.
    if (doubleClick || shift)
        return false;
    // Links follow on a read-only page or with Ctrl; tasks toggle on a plain click,
    // in preview too (the page's host refuses where the page cannot change).
    if (std::optional<qsizetype> index = linkCharacterAt(point)) {
        const QString value = *linkValue(m_view->cycle().text(), *index);
        const bool task = value.startsWith(QLatin1String("tarvel-task:"));
        if (task || !editable() || ctrl) {
            // The value is kept besides the index, so that release() can recognise the link from
            // any of its characters.
            m_pendingLink = PendingLink{*index, value, point};
            return true; // no selection starts; the release decides
        }
    }
    return false;
}

// Dims the dragged view once the drag starts and moves the drop line along. It always returns
// true, so the text edit sees none of these moves.
bool PagePointer::dragMedium(QMouseEvent *event)
{
    auto *controls = m_view->findChild<BlockControls *>();
    switch (m_mediaDrag.move(event->position())) {
    case PressDrag::Moved::ignored: return true;
    case PressDrag::Moved::started:
        if (m_dragged && m_dragged->view) {
            // The view takes ownership of the effect; endMediaDrag() deletes it by setting a null
            // one.
            auto *dim = new QGraphicsOpacityEffect(m_dragged->view);
            dim->setOpacity(0.45);
            m_dragged->view->setGraphicsEffect(dim);
        }
        m_view->viewport()->setCursor(Qt::ClosedHandCursor);
        // The move that starts the drag also shows the drop line, not only the next one.
        [[fallthrough]];
    case PressDrag::Moved::dragged:
        if (controls) {
            QWidget *line = controls->dropLine();
            if (const auto target = controls->dropTargetAt(event->position().toPoint().y())) {
                const int left = int(m_view->document()->documentMargin());
                // The line is 2 pixels high and straddles the target: for 100 it covers rows 99
                // and 100. It spans the width between the margins, but at least 40 pixels.
                line->setGeometry(left, target->second - 1, std::max(40, m_view->viewport()->width() - 2 * left), 2);
                line->show();
                line->raise();
            } else {
                line->hide();
            }
        }
        return true;
    }
    return true;
}

// Undoes what the drag showed, after a drop as well as after Escape. The I-beam stays until the
// next hover() picks a shape.
void PagePointer::endMediaDrag()
{
    if (m_dragged && m_dragged->view)
        m_dragged->view->setGraphicsEffect(nullptr);
    m_dragged.reset();
    if (auto *controls = m_view->findChild<BlockControls *>())
        controls->dropLine()->hide();
    m_view->viewport()->setCursor(Qt::IBeamCursor);
}

bool PagePointer::dropMedium(QMouseEvent *event)
{
    const PressDrag::Released outcome = m_mediaDrag.release(event->position());
    // Copied first, because endMediaDrag() resets m_dragged.
    const std::optional<Hosted> dragged = m_dragged;
    endMediaDrag();
    auto *controls = m_view->findChild<BlockControls *>();
    PageHost *host = m_view->host();
    // A click without a drag ends here too, leaving the selection that press() made.
    if (outcome != PressDrag::Released::drop || !dragged || !controls || !host)
        return true;
    const AttributedText &text = m_view->cycle().text();
    const std::optional<qint64> offset = sourceOffsetAtCharacter(dragged->index, text);
    const auto target = controls->dropTargetAt(event->position().toPoint().y());
    if (!offset || !target)
        return true;
    // The move is computed on the document's bytes; without a result nothing is committed.
    auto edit = BlockMoves::moveBlock(*offset, target->first, host->documentBytes(),
                                      m_view->cycle().editStyle().lineEnding, std::nullopt);
    if (!edit)
        return true;
    edit->actionName = dragged->attachment->content.tag == Tag::image ? tr("Move Image") : tr("Move File");
    m_view->commit(*edit);
    // The medium stays selected at its new place.
    const AttributedText &moved = m_view->cycle().text();
    for (const auto &span : moved.spans(A::attachment)) {
        if (sourceOffsetAtCharacter(span.start, moved) == edit->caret) {
            placeCaret(span.start, 1);
            break;
        }
    }
    return true;
}

// Ends whichever gesture press() began, and returns false only when there was none, so that the
// text edit can finish its own.
bool PagePointer::release(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    if (m_resizing) {
        m_resizing.reset();
        m_swallowRelease = false;
        if (auto *editing = m_view->findChild<ImageEditing *>())
            editing->endResize(false);
        return true;
    }
    // A press on a medium sets m_swallowRelease as well, so the drag must be tested before that
    // flag or its drop would be lost.
    if (m_mediaDrag.active()) {
        m_swallowRelease = false;
        return dropMedium(event);
    }
    if (m_swallowRelease) {
        m_swallowRelease = false;
        return true;
    }
    if (!m_pendingLink)
        return false;
    const PendingLink pending = *m_pendingLink;
    m_pendingLink.reset();
    const QPoint point = event->position().toPoint();
    // The release must land on the same link, not far from the press.
    const std::optional<qsizetype> index = linkCharacterAt(point);
    // A release 3 pixels away still counts, one at (3, 1) from the press, about 3.16, does not.
    // Even a cancelled click returns true, because the text edit never saw its press.
    if (QLineF(pending.at, point).length() > 3 || !index
        || *linkValue(m_view->cycle().text(), *index) != pending.value)
        return true;
    clickLink(pending.value, event->modifiers(), point);
    return true;
}

// The value is a URL carrying an index into the page's tasks or links. A URL that gives neither
// index does nothing.
void PagePointer::clickLink(const QString &value, Qt::KeyboardModifiers modifiers, QPoint)
{
    const std::optional<PageText> &page = m_view->cycle().pageText();
    const QUrl url(value);
    if (std::optional<qint64> task = taskIndexFromURL(url)) {
        if (page && *task >= 0 && *task < page->tasks.size() && m_view->hooks().onToggleTask)
            m_view->hooks().onToggleTask(page->tasks.at(*task));
        // A task URL ends here even when its index is out of range or no hook is set; it is never
        // followed as a link.
        return;
    }
    // On an editable page Ctrl is what makes the click follow the link, so it is taken out and not
    // passed on as a modifier. On a read-only page it is kept.
    if (std::optional<qint64> link = linkIndexFromURL(url))
        followLinkAt(*link, editable() ? modifiers & ~Qt::ControlModifier : modifiers);
}

// Numbers outside the current page's links are ignored, such as -1 or one past the end.
void PagePointer::followLinkAt(qint64 number, Qt::KeyboardModifiers modifiers)
{
    const std::optional<PageText> &page = m_view->cycle().pageText();
    if (!page || number < 0 || number >= page->links.size())
        return;
    followLink(page->links.at(number), modifiers);
}

// Footnotes and anchors of the same page scroll this view; other targets go to the onLink hook
// with the modifiers. Footnote 3 becomes the anchor fn-3.
void PagePointer::followLink(const RenderLink &link, Qt::KeyboardModifiers modifiers)
{
    using T = RenderLink::Target::Tag;
    std::optional<QString> anchor;
    switch (link.target.tag) {
    case T::broken: QApplication::beep(); return;
    case T::footnote: anchor = QStringLiteral("fn-") + QString::number(link.target.footnote); break;
    case T::sameDocument: anchor = link.target.anchor; break;
    case T::page:
    case T::section:
    case T::file:
    case T::external:
        if (m_view->hooks().onLink)
            m_view->hooks().onLink(link, modifiers);
        return;
    }
    if (!anchor)
        return;
    const std::optional<PageText> &page = m_view->cycle().pageText();
    if (!page)
        return;
    const std::optional<qsizetype> index = characterIndexOfAnchor(*anchor, m_view->cycle().text());
    if (!index)
        return;
    QTextCursor cursor(m_view->document());
    cursor.setPosition(std::clamp(int(*index), 0, m_view->document()->characterCount() - 1));
    const QRect rect = m_view->cursorRect(cursor);
    QScrollBar *bar = m_view->verticalScrollBar();
    bar->setValue(bar->value() + rect.top() - 24);
}

// Many signals can ask for the caret in one turn of the event loop; they end in a single update
// once control returns to it.
void PagePointer::scheduleCaret()
{
    if (m_caretScheduled)
        return;
    m_caretScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the update, so that a change the update causes can schedule another.
        m_caretScheduled = false;
        updateCaret();
    });
}

// Leaves one of three states: no caret for a view selected alone, the caret widget beside a hosted
// view, or the text edit's own caret everywhere else.
void PagePointer::updateCaret()
{
    // Views placed since the selection last changed (a pasted image) learn it here.
    updateSelectionFrames();
    const QTextCursor cursor = m_view->textCursor();
    // A selected hosted view (an image, a table) shows its own frame: no caret at
    // the far end of its line.
    if (cursor.selectionEnd() - cursor.selectionStart() == 1 && hostedAt(cursor.selectionStart())) {
        m_caret->hide();
        // Saved only when it is not 0. A second pass with the caret already hidden would otherwise
        // store 0, and the caret would never come back.
        if (m_view->cursorWidth() != 0)
            m_cursorWidth = m_view->cursorWidth();
        m_view->setCursorWidth(0);
        return;
    }
    std::optional<double> x;
    std::optional<Hosted> beside;
    if (!cursor.hasSelection() && editable()) {
        const qsizetype i = cursor.position();
        // The view before the caret stands on character i - 1, the one after on i. hostedAt()
        // takes -1 at the start of the page and returns nothing.
        const std::optional<Hosted> before = hostedAt(i - 1);
        const std::optional<Hosted> after = hostedAt(i);
        x = caretXBesideAttachment(before ? std::optional<QRectF>(before->content) : std::nullopt,
                                   after ? std::optional<QRectF>(after->content) : std::nullopt);
        // Between two views the one before the caret sets its top and height.
        beside = before ? before : after;
    }
    if (!x || !beside) {
        // Only undone if a caret widget is showing or the text edit's caret was switched off;
        // ordinary caret moves change nothing here.
        if (m_caret->isVisible() || m_view->cursorWidth() == 0) {
            m_caret->hide();
            m_view->setCursorWidth(m_cursorWidth);
        }
        return;
    }
    if (m_view->cursorWidth() != 0)
        m_cursorWidth = m_view->cursorWidth();
    m_view->setCursorWidth(0);
    QPalette palette = m_caret->palette();
    // The widget fills itself with its Window colour, so that role gets the text colour, read anew
    // each time to follow palette changes.
    palette.setColor(QPalette::Window, m_view->palette().color(QPalette::Text));
    m_caret->setPalette(palette);
    const QRectF content = beside->content;
    // Rounded outwards to whole pixels: x 10.5 with width 1 becomes a strip from 10 to 12.
    m_caret->setGeometry(QRectF(*x, content.top(), std::max(1, m_cursorWidth), content.height()).toAlignedRect());
    m_caret->setVisible(m_view->hasFocus());
    m_caret->raise();
}

bool PagePointer::eventFilter(QObject *watched, QEvent *event)
{
    // While the view is being destroyed (down to a plain widget) nothing is handled.
    if (!qobject_cast<PageTextView *>(static_cast<QObject *>(m_view)))
        return false;
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Handles Escape only while a resize is running; the held button's release is then
            // swallowed by m_swallowRelease.
            if (event->type() == QEvent::KeyPress && m_resizing
                && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                m_resizing.reset();
                if (auto *editing = m_view->findChild<ImageEditing *>())
                    editing->endResize(true);
                return true;
            }
            if (event->type() == QEvent::KeyPress && m_mediaDrag.active()
                && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                m_mediaDrag.cancel();
                endMediaDrag();
                return true;
            }
            // Ctrl can change the pointer's shape without any mouse move, so it is worked out
            // again on press and release. Qt reports the modifiers as they are after the event.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Control) {
                const QPoint point = m_view->viewport()->mapFromGlobal(QCursor::pos());
                if (m_view->viewport()->rect().contains(point))
                    hover(point, static_cast<QKeyEvent *>(event)->modifiers());
            }
            break;
        case QEvent::ShortcutOverride:
            // Escape ends a media drag with nothing moved, or a resize with nothing changed.
            if ((m_mediaDrag.active() || m_resizing) && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                // Accepting the override makes Qt deliver Escape as a key press, handled above,
                // and not as a shortcut.
                event->accept();
                return true;
            }
            break;
        case QEvent::FocusIn:
        // The caret widget shows only while the view has focus.
        case QEvent::FocusOut: scheduleCaret(); break;
        default: break;
        }
        return false;
    }
    if (watched != m_view->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: return press(static_cast<QMouseEvent *>(event), false);
    case QEvent::MouseButtonDblClick: return press(static_cast<QMouseEvent *>(event), true);
    case QEvent::MouseButtonRelease: return release(static_cast<QMouseEvent *>(event));
    case QEvent::Leave:
        m_view->linkEditor().hoverLink(std::nullopt, QString(), QRect());
        m_view->linkEditor().setHovered(std::nullopt);
        return false;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_resizing && (mouse->buttons() & Qt::LeftButton)) {
            if (auto *editing = m_view->findChild<ImageEditing *>())
                editing->dragResize(mouse->position());
            return true;
        }
        if (m_mediaDrag.active() && (mouse->buttons() & Qt::LeftButton))
            return dragMedium(mouse);
        // The press was kept from the text edit, so its moves must be too, or the text edit would
        // act on a drag it never saw begin.
        if (m_pendingLink || m_swallowRelease)
            return true;
        // With a button held the text edit may be selecting, so the shape is left alone.
        if (mouse->buttons() == Qt::NoButton)
            hover(mouse->position().toPoint(), mouse->modifiers());
        return false;
    }
    default: return false;
    }
}

} // namespace Tarvel
