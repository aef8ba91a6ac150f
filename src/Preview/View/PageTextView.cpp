#include "Preview/View/PageTextView.h"

#include "Preview/Clipboard/ClipboardFormats.h"
#include "Preview/Clipboard/MediaPasteboard.h"
#include "Preview/Commands/BlockInserts.h"
#include "Preview/Editing/CodeEditing.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Host/OffscreenViews.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/Tables/TableCellText.h"
#include "Preview/View/AttachmentViews.h"
#include "Preview/View/PageAccessibility.h"
#include "Preview/View/BlockControls.h"
#include "Preview/View/CodeHeader.h"
#include "Preview/View/DocumentMirror.h"
#include "Preview/View/DocumentMirrorFill.h"
#include "Preview/View/LayoutCompletion.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/Links/InsertMenuController.h"
#include "Preview/View/Links/LinkEditor.h"
#include "Preview/View/PageCommands.h"
#include "Preview/View/PageDecorations.h"
#include "Preview/View/ListMarkerLabels.h"
#include "Preview/View/PageInput.h"
#include "Preview/View/PageLayout.h"
#include "Preview/View/PageScrollBar.h"
#include "Preview/View/PageMixedSelection.h"
#include "Preview/View/PagePointer.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTableHost.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/TextFormats.h"
#include "Preview/View/TitleNote.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHash>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>

namespace Tarvel {

namespace A = PageAttribute;
using PageEditing::CharacterRange;

namespace {

// Keys that only move the caret or read the text: the text edit handles them.
bool movesOrReads(QKeyEvent *event)
{
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::Copy,           QKeySequence::SelectAll,         QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToNextLine, QKeySequence::MoveToPreviousLine, QKeySequence::MoveToNextPage,
        QKeySequence::MoveToPreviousPage, QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock, QKeySequence::MoveToEndOfBlock, QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord, QKeySequence::SelectNextLine,
        QKeySequence::SelectPreviousLine, QKeySequence::SelectNextPage, QKeySequence::SelectPreviousPage,
        QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock, QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument};
    for (QKeySequence::StandardKey key : keys) {
        if (event->matches(key))
            return true;
    }
    return false;
}

// Lays the view's ancestors out now where their layouts still wait for the event loop
// (a pane just shown in its splitter): until then the view has no width, and a caret
// moved by lines would move through lines laid out at no width.
void takeGeometryNow(QWidget *view)
{
    QList<QWidget *> ancestors;
    for (QWidget *widget = view->parentWidget(); widget; widget = widget->parentWidget()) {
        ancestors.prepend(widget);
        if (widget->isWindow())
            break;
    }
    for (QWidget *widget : ancestors) {
        QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
        if (QLayout *layout = widget->layout())
            layout->activate();
    }
}

} // namespace

// Sizes and draws the object characters of the mirrored document.
class AttachmentObjects : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using SizeOf = std::function<QSizeF(int position, const QTextFormat &format)>;
    using Draw = std::function<void(QPainter *painter, const QRectF &rect, int position, const QTextFormat &format)>;

    AttachmentObjects(SizeOf sizeOf, Draw draw, QObject *parent)
        : QObject(parent), m_sizeOf(std::move(sizeOf)), m_draw(std::move(draw))
    {
    }
    QSizeF intrinsicSize(QTextDocument *, int position, const QTextFormat &format) override
    {
        return m_sizeOf(position, format);
    }
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int position,
                    const QTextFormat &format) override
    {
        m_draw(painter, rect, position, format);
    }

private:
    SizeOf m_sizeOf;
    Draw m_draw;
};

namespace {

// Gives the view a document with the page's own layout, set before the text edit takes
// the document; members that hold the document are made after this.
PageTextView *withPageDocument(PageTextView *view)
{
    auto *pageDocument = new QTextDocument(view);
    pageDocument->setDocumentLayout(new PageLayout(pageDocument));
    view->setDocument(pageDocument);
    // Nothing is laid out until the view has its width, as with the text edit's own document.
    pageDocument->setPageSize(QSizeF(0, 0));
    return view;
}

// Whether text typed over what ends at selectionEnd goes into the start of a page shown
// before the whole of it is in, without waiting for the rest: inside the characters
// the host names and inside the part of the document written so far.
bool typesBeforeWholePage(const PageViewHooks &hooks, const DocumentMirrorFill &fill, qsizetype selectionEnd)
{
    if (!hooks.typingLimitBeforeWholePage)
        return false;
    const std::optional<qsizetype> limit = hooks.typingLimitBeforeWholePage();
    return limit && selectionEnd < *limit && (fill.isComplete() || selectionEnd < fill.mirroredLength());
}

} // namespace

class PageTextView::Private : public PageTextSink
{
public:
    explicit Private(PageTextView *view)
        : q(withPageDocument(view)), cycle(nullptr), input(view, [this](const EditOutcome &outcome) { return run(outcome); })
    {
        cycle.setSink(this);
    }

    // The sink.
    void textReset() override
    {
        const QSignalBlocker blocker(q);
        mirroring = true;
        // The caret goes back to the start before the new text is laid out: moved
        // from the end later, it would lay the whole page out to repaint it there.
        const auto caretToStart = [this] { q->setTextCursor(QTextCursor(q->document())); };
        // A page written anew where it was scrolled to (a new zoom) is written down to
        // that place before it is shown there.
        const double shownBottom = q->verticalScrollBar()->value() + q->viewport()->height();
        fill.reset(cycle.text(), inSlices ? std::optional<double>(shownBottom) : std::nullopt, caretToStart);
        mirroring = false;
        pruneHostedViews();
        layoutChanged();
    }
    void textReplaced(qsizetype location, qsizetype removed, qsizetype inserted, bool attachmentOnly) override
    {
        mirroring = true;
        fill.replace(cycle.text(), location, removed, inserted);
        mirroring = false;
        // A reused attachment keeps its view: that view shows what it now holds
        // (a code header its new language and code).
        refreshViewsIn(location, inserted);
        (void)attachmentOnly;
        layoutChanged();
    }
    void textExtended(qsizetype location, qsizetype inserted) override
    {
        // Beyond the part written so far the view has nothing to lay out or place.
        const qsizetype written = fill.mirroredLength();
        mirroring = true;
        fill.replace(cycle.text(), location, 0, inserted);
        mirroring = false;
        if (fill.mirroredLength() != written)
            layoutChanged();
    }
    void textRestyled(qsizetype location, qsizetype length) override
    {
        mirroring = true;
        fill.restyleBlocks(cycle.text(), location, length);
        mirroring = false;
        layoutChanged();
    }
    void selectionChanged(CharacterRange selection) override
    {
        // A selection reaching past the part written so far waits for the rest.
        if (selection.end() >= fill.mirroredLength())
            fill.complete();
        QTextCursor cursor(q->document());
        const int end = q->document()->characterCount() - 1;
        cursor.setPosition(std::clamp(int(selection.location), 0, end));
        cursor.setPosition(std::clamp(int(selection.end()), 0, end), QTextCursor::KeepAnchor);
        mirroring = true;
        q->setTextCursor(cursor);
        mirroring = false;
    }

    // A block inserted from an empty paragraph opened only on screen takes that
    // paragraph's place: the paragraph goes as Backspace takes it, and the block lands
    // where it stood, with the caret inside it. Commands that turn the caret's paragraph
    // into something, or insert at the caret, keep it.
    void takeEmptyViewOnlyParagraphFor(const QByteArray &command)
    {
        static const QList<QByteArray> atCaret{"insertFootnote", "insertImage", "insertFile", "insertQuote"};
        if (!command.startsWith("insert") || atCaret.contains(command))
            return;
        takeSelectionFromCursor();
        const PageEditing::CharacterRange selection = cycle.selection();
        const BoxPointer box = PageEditing::containerBoxFor(cycle.text(), selection.location, selection.length);
        if (box && box->held().pending && selection.length == 0)
            run(cycle.ruleForKey(PageEditCycle::Key::backspace));
    }

    void takeSelectionFromCursor()
    {
        if (mirroring)
            return;
        const QTextCursor cursor = q->textCursor();
        cycle.setSelection({cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
    }

    bool run(const EditOutcome &outcome)
    {
        // Edits read and change the whole page: it is written out first, unless it
        // is typing inside the part written so far.
        if (outcome.tag != EditOutcome::Tag::typing || outcome.typing.characters.end() >= fill.mirroredLength())
            fill.complete();
        switch (outcome.tag) {
        case EditOutcome::Tag::passed: return false;
        case EditOutcome::Tag::refused:
            PageSound::beep();
            Q_EMIT q->refused();
            return false;
        default: break;
        }
        takeSelectionFromCursor();
        const bool done = cycle.perform(outcome);
        if (done)
            q->ensureCursorVisible();
        return done;
    }

    void typeText(const QString &text)
    {
        // Typed in the part written so far, it changes only that part; typed in the
        // start of a page shown before its whole render is in, only that start.
        if (!typesBeforeWholePage(hooks, fill, q->textCursor().selectionEnd())) {
            fill.takeWholeText();
            if (q->isMirrorComplete() || q->textCursor().selectionEnd() >= fill.mirroredLength())
                fill.complete();
        }
        takeSelectionFromCursor();
        if (!PageEditing::holdsLineBreak(text) && mixed->deleteSelection(text))
            return;
        if (input.typeOverSelection(text))
            return;
        if (run(cycle.ruleForText(text)) && text.endsWith(u'['))
            q->linkEditor().bracketsTyped();
    }

    // Attachments and their widgets.

    std::shared_ptr<PageAttachment> attachmentAt(int position, const QTextFormat &format) const
    {
        auto attachment = cycle.text().object<PageAttachment>(A::attachment, position);
        const int key = format.intProperty(TextFormats::attachmentProperty);
        return attachment && TextFormats::attachmentKey(attachment.get()) == key ? attachment : nullptr;
    }

    QWidget *viewFor(const std::shared_ptr<PageAttachment> &attachment)
    {
        if (auto found = hosted.constFind(attachment.get()); found != hosted.constEnd() && found->view)
            return found->view;
        QWidget *view = factory ? factory->makeView(*attachment, q->viewport()) : nullptr;
        if (!view)
            view = plainViews.makeView(*attachment, q->viewport());
        view->setParent(q->viewport());
        view->hide();
        const QSizeF laidOut = hosted.value(attachment.get()).laidOut;
        hosted.insert(attachment.get(), {attachment, view, view->sizeHint(), laidOut});
        offscreen.madeOffscreen(attachment.get());
        return view;
    }

    void refreshViewsIn(qsizetype location, qsizetype length)
    {
        const AttributedText &text = cycle.text();
        if (hosted.isEmpty() || length <= 0)
            return;
        text.enumerate(A::attachment, location, std::min(length, text.length() - location),
                       [&](const AttributeValue *value, qsizetype, qsizetype) {
            const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
            auto attachment = object ? std::dynamic_pointer_cast<PageAttachment>(*object) : nullptr;
            if (!attachment)
                return;
            if (auto found = hosted.constFind(attachment.get()); found != hosted.constEnd() && found->view) {
                if (factory)
                    factory->refreshView(*attachment, found->view);
                plainViews.refreshView(*attachment, found->view);
            }
        });
    }

    void pruneHostedViews()
    {
        QSet<const PageAttachment *> present;
        const AttributedText &text = cycle.text();
        for (const auto &span : text.spans(A::attachment)) {
            if (auto attachment = text.object<PageAttachment>(A::attachment, span.start))
                present.insert(attachment.get());
        }
        for (auto it = hosted.begin(); it != hosted.end();) {
            if (!present.contains(it.key())) {
                if (it->view)
                    it->view->deleteLater();
                offscreen.forget(it.key());
                it = hosted.erase(it);
            } else {
                ++it;
            }
        }
    }

    QSizeF attachmentSize(int position, const QTextFormat &format)
    {
        if (format.objectType() == TextFormats::symbolObject) {
            auto symbol = cycle.text().object<SymbolAttachment>(A::attachment, position);
            const double size = symbol ? (symbol->pointSize > 0 ? symbol->pointSize : symbol->fallbackSize) : 14;
            return QSizeF(size, size);
        }
        auto attachment = attachmentAt(position, format);
        if (!attachment)
            return QSizeF(1, 1);
        // A released view's measured size stands in for it until it is placed again;
        // an attachment without a view is measured without making one where the
        // factory can, and its view is made once it is placed.
        const QTextBlock block = q->document()->findBlock(position);
        auto found = hosted.find(attachment.get());
        std::optional<QSizeF> size;
        if (found != hosted.end() && found->view)
            size = fittedSize(found->view, block);
        else if (found != hosted.end() && found->hint.isValid())
            size = fittedSize(found->hint, block);
        else if (factory)
            size = factory->sizeWithoutView(*attachment, q->viewport(), columnWidth(block));
        if (!size)
            size = fittedSize(viewFor(attachment), block);
        found = hosted.find(attachment.get());
        if (found == hosted.end())
            found = hosted.insert(attachment.get(), {attachment, nullptr, QSizeF(), QSizeF()});
        found->laidOut = *size;
        return *size;
    }

    // The width of the block's text column.
    double columnWidth(const QTextBlock &block) const
    {
        const QTextFrameFormat root = q->document()->rootFrame()->frameFormat();
        return q->document()->textWidth() - root.leftMargin() - root.rightMargin() - block.blockFormat().leftMargin()
            - block.blockFormat().rightMargin() - 2;
    }

    QSizeF fittedSize(QWidget *view, const QTextBlock &block) const
    {
        // A view whose height follows its width (an image block) takes the whole column.
        const double available = columnWidth(block);
        // An image of a row takes its percent or pixel width of the column.
        if (auto *image = qobject_cast<PageImageView *>(view); image && available > 0)
            image->setRowColumn(available);
        if (available > 0 && view->hasHeightForWidth())
            return QSizeF(std::floor(available), view->heightForWidth(int(available)));
        return fittedSize(view->sizeHint(), block);
    }

    // The hosted view's size, no wider than the block's text column.
    QSizeF fittedSize(QSizeF size, const QTextBlock &block) const
    {
        const double available = columnWidth(block);
        if (available > 0 && size.width() > available)
            size.setWidth(available);
        return size;
    }

    void drawSymbol(QPainter *painter, const QRectF &rect, int position, const QTextFormat &format)
    {
        if (format.objectType() != TextFormats::symbolObject)
            return;
        auto symbol = cycle.text().object<SymbolAttachment>(A::attachment, position);
        if (!symbol)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect.adjusted(1.5, 1.5, -1.5, -1.5);
        const QColor ink = format.foreground().style() != Qt::NoBrush ? format.foreground().color()
                                                                       : q->palette().color(QPalette::Text);
        if (symbol->symbolName.contains(QLatin1String("square"))) {
            // A task's check box.
            const bool checked = symbol->symbolName.contains(QLatin1String("checkmark"));
            painter->setPen(QPen(checked ? ink : q->palette().color(QPalette::PlaceholderText), 1.2));
            painter->drawRoundedRect(box, 3, 3);
            if (checked) {
                painter->setPen(QPen(ink, 1.8));
                painter->drawLine(QPointF(box.left() + box.width() * 0.2, box.center().y()),
                                  QPointF(box.left() + box.width() * 0.42, box.bottom() - box.height() * 0.22));
                painter->drawLine(QPointF(box.left() + box.width() * 0.42, box.bottom() - box.height() * 0.22),
                                  QPointF(box.right() - box.width() * 0.18, box.top() + box.height() * 0.2));
            }
        } else {
            drawCalloutSymbol(painter, symbol->symbolName, box, ink);
        }
        painter->restore();
    }

    // A callout's icon, drawn in its colour: the outline its name gives with an "i" or
    // "!" inside; an unknown name draws a disc.
    static void drawCalloutSymbol(QPainter *painter, const QString &name, const QRectF &box, const QColor &ink)
    {
        const double side = std::min(box.width(), box.height());
        const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        const QPointF c = square.center();
        const double r = side / 2;
        QPen pen(ink, std::max(1.2, side / 11));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // The mark inside: a short stroke with a dot below ("!") or above ("i").
        const auto mark = [&](bool exclamation, double top, double bottom) {
            const double dot = std::max(1.0, side / 14);
            painter->setPen(pen);
            if (exclamation) {
                painter->drawLine(QPointF(c.x(), top), QPointF(c.x(), bottom - side * 0.16));
                painter->setPen(Qt::NoPen);
                painter->setBrush(ink);
                painter->drawEllipse(QPointF(c.x(), bottom), dot, dot);
            } else {
                painter->drawLine(QPointF(c.x(), top + side * 0.16), QPointF(c.x(), bottom));
                painter->setPen(Qt::NoPen);
                painter->setBrush(ink);
                painter->drawEllipse(QPointF(c.x(), top), dot, dot);
            }
        };
        if (name == QLatin1String("info.circle")) {
            painter->drawEllipse(c, r * 0.9, r * 0.9);
            mark(false, c.y() - r * 0.42, c.y() + r * 0.45);
        } else if (name == QLatin1String("exclamationmark.triangle")) {
            const QPointF points[] = {{c.x(), c.y() - r * 0.9}, {c.x() + r * 0.95, c.y() + r * 0.8},
                                      {c.x() - r * 0.95, c.y() + r * 0.8}};
            painter->drawPolygon(points, 3);
            mark(true, c.y() - r * 0.35, c.y() + r * 0.5);
        } else if (name == QLatin1String("exclamationmark.octagon")) {
            QPolygonF octagon;
            for (int k = 0; k < 8; ++k) {
                const double angle = (22.5 + 45.0 * k) * M_PI / 180.0;
                octagon << QPointF(c.x() + r * 0.92 * std::cos(angle), c.y() + r * 0.92 * std::sin(angle));
            }
            painter->drawPolygon(octagon);
            mark(true, c.y() - r * 0.45, c.y() + r * 0.45);
        } else if (name == QLatin1String("exclamationmark.bubble")) {
            QPainterPath bubble;
            bubble.addRoundedRect(QRectF(c.x() - r * 0.9, c.y() - r * 0.85, r * 1.8, r * 1.4), r * 0.35, r * 0.35);
            QPainterPath tail;
            tail.moveTo(c.x() - r * 0.45, c.y() + r * 0.5);
            tail.lineTo(c.x() - r * 0.55, c.y() + r * 0.95);
            tail.lineTo(c.x() - r * 0.05, c.y() + r * 0.5);
            painter->drawPath(bubble.united(tail));
            mark(true, c.y() - r * 0.55, c.y() + r * 0.3);
        } else if (name == QLatin1String("lightbulb")) {
            painter->drawArc(QRectF(c.x() - r * 0.62, c.y() - r * 0.95, r * 1.24, r * 1.24), -30 * 16, 240 * 16);
            const double neckTop = c.y() - r * 0.33 + r * 0.62 * std::sin(30 * M_PI / 180.0);
            const double neckX = r * 0.62 * std::cos(30 * M_PI / 180.0);
            painter->drawLine(QPointF(c.x() - neckX, neckTop), QPointF(c.x() - r * 0.3, c.y() + r * 0.55));
            painter->drawLine(QPointF(c.x() + neckX, neckTop), QPointF(c.x() + r * 0.3, c.y() + r * 0.55));
            painter->drawLine(QPointF(c.x() - r * 0.3, c.y() + r * 0.55), QPointF(c.x() + r * 0.3, c.y() + r * 0.55));
            painter->drawLine(QPointF(c.x() - r * 0.22, c.y() + r * 0.85), QPointF(c.x() + r * 0.22, c.y() + r * 0.85));
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            painter->drawEllipse(c, r * 0.7, r * 0.7);
        }
    }

    // The block at the top of the viewport, walked to from the last one found: a
    // scroll step visits the blocks it passes, and nothing below the viewport is laid
    // out to find it (the layout's own hit test walks the whole page).
    QTextBlock firstVisibleBlock()
    {
        const double top = q->verticalScrollBar()->value();
        const QAbstractTextDocumentLayout *layout = q->document()->documentLayout();
        // The walk below starts at the block the layout's sums find at the top: from
        // the last top block, a jump far down the page would ask every block passed
        // for its rectangle, laying each out on its own layout.
        if (const auto *pageLayout = qobject_cast<const PageLayout *>(layout)) {
            const int found = pageLayout->laidOutBlockAt(top);
            if (found >= 0)
                topBlockNumber = found;
        }
        QTextBlock block = q->document()->findBlockByNumber(topBlockNumber);
        if (!block.isValid())
            block = q->document()->begin();
        while (block.next().isValid() && layout->blockBoundingRect(block).bottom() < top)
            block = block.next();
        while (block.previous().isValid() && layout->blockBoundingRect(block).top() > top)
            block = block.previous();
        topBlockNumber = block.blockNumber();
        return block;
    }

    int firstVisibleCharacter() { return firstVisibleBlock().position(); }

    // The last character of the last block that reaches into the viewport. A layout
    // with no width yet (a view never shown) lays nothing out: then the first block,
    // rather than every block with no place.
    int lastVisibleCharacter()
    {
        const double bottom = q->verticalScrollBar()->value() + q->viewport()->height();
        const QAbstractTextDocumentLayout *layout = q->document()->documentLayout();
        QTextBlock block = firstVisibleBlock();
        while (block.next().isValid()) {
            const QRectF rect = layout->blockBoundingRect(block.next());
            if (rect.isNull() || rect.top() >= bottom)
                break;
            block = block.next();
        }
        return block.position() + std::max(block.length() - 1, 0);
    }

    void placeHostedViews()
    {
        placeScheduled = false;
        const AttributedText &text = cycle.text();
        const int first = firstVisibleCharacter();
        const int last = lastVisibleCharacter();
        const QPoint scroll(q->horizontalScrollBar()->value(), q->verticalScrollBar()->value());
        QSet<OffscreenViews::Id> placed;
        QList<QPointer<QWidget>> resized;
        const auto &spans = text.spans(A::attachment);
        // Only the attachments of the blocks in the viewport are visited.
        const qsizetype from = q->document()->findBlock(first).position();
        auto span = std::lower_bound(spans.begin(), spans.end(), from,
                                     [](const auto &run, qsizetype at) { return run.end <= at; });
        for (; span != spans.end(); ++span) {
            if (span->start > last)
                break;
            auto attachment = text.object<PageAttachment>(A::attachment, span->start);
            if (!attachment)
                continue;
            const QTextBlock block = q->document()->findBlock(int(span->start));
            const QTextLayout *lines = PageLayout::ownLines(block);
            if (!lines)
                continue;
            const int inBlock = int(span->start) - block.position();
            const QTextLine line = lines->lineForTextPosition(inBlock);
            if (!line.isValid())
                continue;
            QWidget *view = viewFor(attachment);
            const QSizeF size = fittedSize(view, block);
            // A table that came back taller or shorter than the layout's stand-in for it
            // (its bar comes and goes with its width) gets its line laid out again, so
            // that it covers no text.
            if (const auto found = hosted.constFind(attachment.get());
                qobject_cast<TableAttachmentView *>(view) && found != hosted.constEnd() && found->laidOut.isValid()
                && std::abs(found->laidOut.height() - size.height()) > 1)
                resized.append(view);
            // Objects stand on the baseline.
            const QPointF origin = q->document()->documentLayout()->blockBoundingRect(block).topLeft();
            const QPointF topLeft(origin.x() + line.cursorToX(inBlock), origin.y() + line.y() + line.ascent() - size.height());
            QRect frame = QRectF(topLeft - QPointF(scroll), size).toAlignedRect();
            if (auto *table = qobject_cast<TableAttachmentView *>(view)) {
                frame = q->configureTableView(*table, *attachment, frame);
                // A table widened past the viewport's sides stands on the view itself,
                // over the margins beside the column.
                const QRect inside = q->viewport()->rect();
                QWidget *host = frame.left() >= inside.left() && frame.right() <= inside.right() ? q->viewport()
                                                                                                 : static_cast<QWidget *>(q);
                if (host == q)
                    frame.translate(q->viewport()->geometry().topLeft());
                if (view->parentWidget() != host)
                    view->setParent(host);
            }
            if (view->geometry() != frame)
                view->setGeometry(frame);
            view->setVisible(true);
            placed.insert(attachment.get());
            markers.place(*attachment, frame);
        }
        finishPlacement(placed);
        if (!resized.isEmpty()) {
            QTimer::singleShot(0, q, [self = QPointer<PageTextView>(q), resized] {
                for (const QPointer<QWidget> &view : resized)
                    if (self && view)
                        self->hostedViewResized(view);
            });
        }
        markers.finishPass();
        titleNote->place(text);
        measureVisibleDecorations(first, last);
        Q_EMIT q->attachmentViewsPlaced();
    }

    // Measures the decorations over the viewport again; only where they changed is
    // the viewport painted anew (the layout asks for the text it changed itself).
    void measureVisibleDecorations(int first, int last)
    {
        PageDecorations before = std::move(decorations);
        decorations = PageDecorations();
        decorations.measure(*q->document(), cycle.text(), q->document()->findBlock(first).position(), qsizetype(last) + 1);
        decorationsStale = false;
        const QPointF scroll(q->horizontalScrollBar()->value(), q->verticalScrollBar()->value());
        const QRect inside = q->viewport()->rect();
        QRegion changed;
        for (const QRectF &area : decorations.changedAreas(before))
            changed += area.translated(-scroll).toAlignedRect().intersected(inside);
        if (!changed.isEmpty())
            q->viewport()->update(changed);
    }

    // After an edit that changed only the height of its blocks by whole pixels: what
    // the viewport shows from document y on moves by `by`, as a scroll moves it, and
    // the decorations measured for it move with it. False where a moved picture would
    // be wrong: a view placed over that part (views move when placed again) or a
    // flash fading there.
    bool movePixelsBelow(double y, double by)
    {
        QWidget *port = q->viewport();
        const int top = std::max(int(std::floor(y)) - q->verticalScrollBar()->value(), 0);
        const QRect area(0, top, port->width(), port->height() - top);
        if (!area.isEmpty()) {
            if (q->isFlashing())
                return false;
            for (QObject *child : port->children()) {
                const auto *widget = qobject_cast<QWidget *>(child);
                if (widget && widget->isVisible() && widget->geometry().intersects(area))
                    return false;
            }
            port->scroll(0, int(std::lround(by)), area);
        }
        decorations.moveFrom(y, by);
        return true;
    }

    const PageDecorations &visibleDecorations()
    {
        if (decorationsStale)
            measureVisibleDecorations(firstVisibleCharacter(), lastVisibleCharacter());
        return decorations;
    }

    // A view is busy while something inside it has the keyboard focus (a cell or
    // caption being edited): it stays placed and is never released.
    bool busy(OffscreenViews::Id id) const
    {
        const auto found = hosted.constFind(static_cast<const PageAttachment *>(id));
        if (found == hosted.constEnd() || !found->view)
            return false;
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == found->view || found->view->isAncestorOf(focus));
    }

    // Views that left the viewport are hidden and kept; beyond the offscreen limit
    // the oldest are released, keeping their measured size for the layout.
    void finishPlacement(const QSet<OffscreenViews::Id> &placed)
    {
        OffscreenViews::Probe probe;
        probe.busy = [this](OffscreenViews::Id id) { return busy(id); };
        probe.hasView = [this](OffscreenViews::Id id) {
            const auto found = hosted.constFind(static_cast<const PageAttachment *>(id));
            return found != hosted.constEnd() && found->view;
        };
        const OffscreenViews::Outcome outcome = offscreen.finishPass(placed, probe);
        for (OffscreenViews::Id id : outcome.hidden) {
            if (QWidget *view = hostedView(id))
                view->hide();
        }
        for (OffscreenViews::Id id : outcome.released) {
            auto found = hosted.find(static_cast<const PageAttachment *>(id));
            if (found == hosted.end() || !found->view)
                continue;
            // The size it was placed at, a table's bar included, not its bare hint.
            found->hint = found->view->size().isEmpty() ? QSizeF(found->view->sizeHint()) : QSizeF(found->view->size());
            found->view->hide();
            found->view->deleteLater();
            found->view = nullptr;
        }
    }

    QWidget *hostedView(OffscreenViews::Id id) const
    {
        const auto found = hosted.constFind(static_cast<const PageAttachment *>(id));
        return found == hosted.constEnd() ? nullptr : found->view.data();
    }

    // After a show: views of attachments that left the text go; the host hears of
    // the show on a later turn of the event loop, once it is complete.
    // Code headers: where each one stands, the code after it, and the header of the
    // caret's code block.
    std::optional<qsizetype> headerIndex(const PageAttachment *attachment) const
    {
        // Asked for each code header laid out: the runs' own boxes are compared, with
        // no lookup or cast per run.
        const AttributedText &text = cycle.text();
        if (!attachment) {
            for (const auto &span : text.spans(A::attachment)) {
                if (!text.object<PageAttachment>(A::attachment, span.start))
                    return span.start;
            }
            return std::nullopt;
        }
        const AttributeObject *wanted = attachment;
        for (const auto &span : text.spans(A::attachment)) {
            const auto *object = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
            if (object && object->get() == wanted)
                return span.start;
        }
        return std::nullopt;
    }

    // The page's code headers from the top.
    QList<const PageAttachment *> codeHeaderList() const
    {
        const AttributedText &text = cycle.text();
        QList<const PageAttachment *> headers;
        for (const auto &span : text.spans(A::attachment)) {
            const auto object = text.object<PageAttachment>(A::attachment, span.start);
            if (object && object->content.tag == PageAttachment::Content::Tag::codeHeader)
                headers.append(object.get());
        }
        return headers;
    }

    void reopenPicker()
    {
        const std::optional<qsizetype> ordinal = std::exchange(pickerToReopen, std::nullopt);
        if (!ordinal)
            return;
        QTimer::singleShot(0, q, [this, ordinal = *ordinal] {
            const PageAttachment *attachment = codeHeaderList().value(ordinal, nullptr);
            auto *header = attachment ? qobject_cast<CodeHeaderView *>(hostedView(attachment)) : nullptr;
            if (header && header->isVisible() && !header->picker())
                header->openPicker();
        });
    }

    // The code box after a header: its line break, then the code's run.
    BoxPointer codeAfterHeader(const PageAttachment *attachment) const
    {
        const auto index = headerIndex(attachment);
        return index ? CodeEditing::codeBox(cycle.text(), *index + 2, 0) : nullptr;
    }

    std::optional<QString> currentCode(const PageAttachment *attachment) const
    {
        const auto index = headerIndex(attachment);
        const BoxPointer box = index ? CodeEditing::codeBox(cycle.text(), *index + 2, 0) : nullptr;
        const auto run = box ? PageEditing::containerRange(box, cycle.text(), *index + 2) : std::nullopt;
        if (!run)
            return std::nullopt;
        QString code = cycle.text().string().mid(run->location, run->length);
        if (code.endsWith(u'\n'))
            code.chop(1);
        return code;
    }

    void chooseLanguage(const PageAttachment *attachment, const std::optional<QString> &word)
    {
        q->setFocus(Qt::OtherFocusReason);
        if (!cycle.editable() || q->isReadOnly() || !cycle.host())
            return;
        fill.complete();
        const BoxPointer box = codeAfterHeader(attachment);
        const QByteArray bytes = cycle.host()->documentBytes();
        const qsizetype caret = sourceOffsetForCharacterIndex(cycle.selection().location, cycle.editStyle(), cycle.text())
                                    .value_or(box ? box->byteRange().start : 0);
        const auto edit = box ? CodeEditing::setLanguage(word, box->container(), caret, bytes, cycle.editStyle())
                              : std::nullopt;
        if (!edit) {
            PageSound::beep();
            return;
        }
        run(EditOutcome::makeStructural(*edit));
        pruneHostedViews();
    }

    void updateCodeHeaders()
    {
        codeHeaders->setEditable(cycle.editable() && !q->isReadOnly() && cycle.host());
        codeHeaders->setShowsLineNumbers(cycle.style().codeLineNumbers);
        const AttributedText &text = cycle.text();
        const qsizetype caret = cycle.selection().location;
        const BoxPointer box = CodeEditing::codeBox(text, caret, 0);
        const auto run = box ? PageEditing::containerRange(box, text, caret) : std::nullopt;
        std::shared_ptr<PageAttachment> header;
        if (run && run->location >= 2)
            header = text.object<PageAttachment>(A::attachment, run->location - 2);
        codeHeaders->setCaretHeader(header && header->content.tag == PageAttachment::Content::Tag::codeHeader
                                        ? header.get()
                                        : nullptr);
    }

    void didShow()
    {
        updateCodeHeaders();
        reopenPicker();
        pruneHostedViews();
        Q_EMIT q->textShown();
        if (hooks.onDidShowText)
            QTimer::singleShot(0, q, [this] {
                if (hooks.onDidShowText)
                    hooks.onDidShowText();
            });
    }

    void layoutChanged()
    {
        decorationsStale = true;
        if (placeScheduled)
            return;
        placeScheduled = true;
        QTimer::singleShot(0, q, [this] {
            if (placeScheduled)
                placeHostedViews();
        });
    }

    struct Hosted
    {
        std::shared_ptr<PageAttachment> attachment; // kept alive while its view is
        QPointer<QWidget> view;                     // null once released
        QSizeF hint;                                // the view's size hint when made, its size when released
        QSizeF laidOut;                             // the size the page's layout last gave it
    };

    PageTextView *q;
    PageEditCycle cycle;
    PageInput input;
    PageViewHooks hooks;
    std::optional<qsizetype> pickerToReopen; // ordinal of a code header
    PlainAttachmentViews plainViews;
    AttachmentViewFactory *factory = nullptr;
    QHash<const PageAttachment *, Hosted> hosted;
    QSet<QString> localPageWidthTables;
    OffscreenViews offscreen;
    ListMarkerLabels markers{q->viewport()};
    PageDecorations decorations;
    PageCommands *commands = nullptr;
    CodeHeaderController *codeHeaders = nullptr;
    LinkTargets linkTargets;
    QPointer<LinkEditor> linkEditor;
    QPointer<InsertMenuController> insertMenu;
    TitleNote *titleNote = nullptr;
    // Made on first use; the controller goes before its host.
    std::unique_ptr<PageTableHost> tableHost;
    std::unique_ptr<TableController> tables;
    QPointer<TableController> cellController;
    PageMixedSelection *mixed = nullptr;
    // The controller table commands and pastes of cells go to: the owner of this cell
    // editor, else the page's own when it has one.
    TableController *actingTables() const { return cellController ? cellController.data() : tables.get(); }
    bool decorationsStale = true;
    bool placeScheduled = false;
    bool mirroring = false;
    int topBlockNumber = 0;
    DocumentMirrorFill fill{*q->document()};
    bool inSlices = false;
    // The flashed paragraph, in document coordinates, fading from 1 to 0.
    QRectF flashRect;
    double flashOpacity = 0;
    QPointer<QVariantAnimation> flashFade;
};

namespace {

// Input that reads or moves the caret through the whole page waits for the page's
// text to be written out.
class CompletesMirror final : public QObject
{
public:
    CompletesMirror(PageTextView *view, DocumentMirrorFill &fill) : QObject(view), m_view(view), m_fill(fill)
    {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            // A character typed in the written part changes only that part: the rest
            // goes on being written in slices. Typed in the start of a page whose
            // whole render is not in yet, it changes that start alone.
            if (typesBeforeTheWholePage(static_cast<QKeyEvent *>(event)))
                break;
            if (typesInWrittenPart(static_cast<QKeyEvent *>(event))) {
                m_fill.takeWholeText();
                if (typesInWrittenPart(static_cast<QKeyEvent *>(event)))
                    break;
            }
            m_fill.complete();
            break;
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::ContextMenu: m_fill.complete(); break;
        default: break;
        }
        return false;
    }

private:
    static bool typesText(const QKeyEvent *key)
    {
        return !key->text().isEmpty() && key->text().at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

    bool typesBeforeTheWholePage(const QKeyEvent *key) const
    {
        return typesText(key) && typesBeforeWholePage(m_view->hooks(), m_fill, m_view->textCursor().selectionEnd());
    }

    bool typesInWrittenPart(const QKeyEvent *key) const
    {
        if (m_view->isMirrorComplete() || key->text().isEmpty() || !key->text().at(0).isPrint()
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        return m_view->textCursor().selectionEnd() < m_fill.mirroredLength();
    }

    PageTextView *m_view;
    DocumentMirrorFill &m_fill;
};

} // namespace

PageTextView::PageTextView(QWidget *parent) : QTextEdit(parent), d(std::make_unique<Private>(this))
{
    PageAccessibility::install();
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setTabChangesFocus(false);
    setVerticalScrollBar(new PageScrollBar(this));
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(24);
    auto *objects = new AttachmentObjects(
        [this](int position, const QTextFormat &format) { return d->attachmentSize(position, format); },
        [this](QPainter *painter, const QRectF &rect, int position, const QTextFormat &format) {
            d->drawSymbol(painter, rect, position, format);
        },
        this);
    document()->documentLayout()->registerHandler(TextFormats::pageAttachmentObject, objects);
    document()->documentLayout()->registerHandler(TextFormats::symbolObject, objects);
    if (auto *layout = qobject_cast<PageLayout *>(document()->documentLayout()))
        layout->setMover([this](double y, double by) { return d->movePixelsBelow(y, by); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { d->layoutChanged(); });
    d->codeHeaders = new CodeHeaderController(this);
    d->codeHeaders->holds = [this](const PageAttachment *attachment) { return d->headerIndex(attachment).has_value(); };
    d->codeHeaders->currentCode = [this](const PageAttachment *attachment) { return d->currentCode(attachment); };
    d->codeHeaders->canToggleLineNumbers = [this] { return bool(d->hooks.onToggleCodeLineNumbers); };
    d->codeHeaders->toggleLineNumbers = [this] {
        if (!d->hooks.onToggleCodeLineNumbers)
            return;
        // The page is drawn anew with new headers: the picker opens again on the same one.
        const qsizetype ordinal = d->codeHeaderList().indexOf(d->codeHeaders->active());
        d->pickerToReopen = ordinal >= 0 ? std::optional<qsizetype>(ordinal) : std::nullopt;
        d->hooks.onToggleCodeLineNumbers();
    };
    d->codeHeaders->chooseLanguage = [this](const PageAttachment *attachment, const std::optional<QString> &word) {
        d->chooseLanguage(attachment, word);
    };
    d->mixed = new PageMixedSelection(*this);
    connect(this, &QTextEdit::selectionChanged, d->mixed, &PageMixedSelection::selectionChanged);
    connect(this, &QTextEdit::cursorPositionChanged, d->mixed, &PageMixedSelection::selectionChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        d->takeSelectionFromCursor();
        d->input.updateMediaSelection();
        d->updateCodeHeaders();
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        d->takeSelectionFromCursor();
        d->input.updateMediaSelection();
    });
    d->commands = new PageCommands(this);
    d->commands->hooks().onEditLink = [this](CharacterRange) { linkEditor().beginEditing(); };
    d->titleNote = new TitleNote(this);
    new PagePointer(this);
    new BlockControls(this);
    // Installed last, so that it sees input before the other filters do.
    new CompletesMirror(this, d->fill);
    // A page written out at once is laid out again in slices.
    d->fill.setOnRelayout([this] { LayoutCompletion::of(this).start(); });
    d->fill.setBeforeComplete([this] {
        if (d->hooks.onWholePageNeeded)
            d->hooks.onWholePageNeeded();
    });
    d->fill.setTakeRest([this] { d->cycle.putRest(); });
}

PageTextView::~PageTextView()
{
    Q_EMIT aboutToBeDestroyed();
    d->tables.reset();
}

TableController &PageTextView::tableController()
{
    if (!d->tables) {
        d->tableHost = std::make_unique<PageTableHost>(*this);
        d->tables = std::make_unique<TableController>(*d->tableHost);
        TableController *tables = d->tables.get();
        connect(this, &PageTextView::textShown, tables, [tables] { tables->pageDidRender(); });
        connect(tables, &TableController::stateChanged, this, [this] { d->commands->reportEditingContext(); });
        // The rails follow their table as the page scrolls and lays out.
        connect(this, &PageTextView::attachmentViewsPlaced, tables, [tables] {
            tables->updateOverlays();
            tables->updateColumnToolbar();
        });
        connect(this, &QTextEdit::cursorPositionChanged, tables, [this, tables] {
            if (!d->mirroring)
                tables->keepLineSelectionForSelection();
        });
    }
    return *d->tables;
}

PageTableHost &PageTextView::tableHost()
{
    tableController();
    return *d->tableHost;
}

PageMixedSelection &PageTextView::mixedSelection()
{
    return *d->mixed;
}

void PageTextView::mousePressEvent(QMouseEvent *event)
{
    QTextEdit::mousePressEvent(event);
    d->mixed->pressed(event);
}

void PageTextView::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    d->mixed->dragged(event);
}

void PageTextView::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    d->mixed->released(event);
}

void PageTextView::openInsertedTable(qint64 row, qint64 column, bool selectsAll)
{
    // The new table is the first at or after the character before the caret the
    // commit left; its cell (row, column) opens for editing.
    const AttributedText &text = d->cycle.text();
    const qsizetype from = std::max<qsizetype>(0, textCursor().selectionStart() - 1);
    for (const auto &span : text.spans(A::attachment)) {
        if (span.start < from)
            continue;
        auto attachment = text.object<PageAttachment>(A::attachment, span.start);
        if (!attachment || !attachment->tableInfo)
            continue;
        const qint64 ordinal = attachment->tableInfo->ordinal;
        tableController();
        d->tableHost->revealTable(ordinal);
        placeAttachmentViews();
        tableController().openCell(row, column, ordinal, std::nullopt, selectsAll);
        return;
    }
}

std::optional<PageTextView::CellDrop> PageTextView::dropCellAt(QPoint viewportPoint)
{
    PageHost *host = d->cycle.host();
    if (!host || !d->cycle.editable() || isReadOnly() || d->cellController)
        return std::nullopt;
    TableAttachmentView *table = nullptr;
    for (QWidget *widget = viewport()->childAt(viewportPoint); widget && widget != viewport();
         widget = widget->parentWidget()) {
        if ((table = qobject_cast<TableAttachmentView *>(widget)))
            break;
    }
    if (!table)
        return std::nullopt;
    const auto cell = table->cellUnder(table->mapFrom(viewport(), viewportPoint));
    if (!cell)
        return std::nullopt;
    const AttributedText &text = d->cycle.text();
    for (const auto &span : text.spans(A::attachment)) {
        auto attachment = text.object<PageAttachment>(A::attachment, span.start);
        if (!attachment || !attachment->tableInfo || hostedView(attachment.get()) != table)
            continue;
        tableController();
        const std::optional<MarkdownTable> markdown =
            d->tableHost->markdownTable(attachment->tableInfo->ordinal, host->documentBytes());
        const std::optional<qsizetype> offset =
            markdown ? cellInsertionOffset(*markdown, cell->first.row, cell->first.column, host->documentBytes())
                     : std::nullopt;
        if (!offset)
            return std::nullopt;
        const QRectF frame = cell->second.translated(table->mapTo(viewport(), QPoint(0, 0)));
        return CellDrop{*offset, frame.toAlignedRect()};
    }
    return std::nullopt;
}

std::optional<qsizetype> PageTextView::editedCellEnd()
{
    PageHost *host = d->cycle.host();
    const std::optional<TableController::EditedCell> edited = d->tables ? d->tables->editedCell() : std::nullopt;
    if (!host || !edited)
        return std::nullopt;
    const QByteArray bytes = host->documentBytes();
    const std::optional<MarkdownTable> markdown = d->tableHost->markdownTable(edited->ordinal, bytes);
    return markdown ? cellInsertionOffset(*markdown, edited->cell.row, edited->cell.column, bytes) : std::nullopt;
}

bool PageTextView::pasteIntoEditedCell(const QMimeData *source)
{
    if (!source || !d->cycle.editable() || !d->input.attachmentContext() || !d->tables || !d->tables->editedCell())
        return false;
    const bool media = source->hasFormat(QString::fromLatin1(ClipboardFormats::mediaType));
    QList<AttachmentSource> sources = media ? QList<AttachmentSource>() : PageInput::attachmentSources(*source);
    if (!media && sources.isEmpty())
        return false;
    const std::optional<qsizetype> end = editedCellEnd();
    d->tables->endCellEditing(true);
    PageHost *host = d->cycle.host();
    if (!end || !host) {
        PageSound::beep();
        return true;
    }
    if (media) {
        const AttachmentContext &context = *d->input.attachmentContext();
        const auto copied = MediaPasteboard::decode(source->data(QString::fromLatin1(ClipboardFormats::mediaType)));
        const auto markdown =
            copied ? MediaPasteboard::markdownForPage(*copied, context.pageID, context.rootPath) : std::nullopt;
        if (markdown) {
            auto [bytes, caret] = escapeTableCellPipes(*markdown, *end, host->documentBytes());
            ListEditing::Edit edit;
            edit.bytes = std::move(bytes);
            edit.caret = caret;
            edit.actionName = QStringLiteral("Paste");
            d->run(EditOutcome::makeStructural(edit));
        }
        return true;
    }
    if (!d->input.attachmentAdder() || !d->input.attachmentAdder()->add(sources, *end, true))
        PageSound::beep();
    return true;
}

PageTextView *PageTextView::cellEditorHost() const
{
    if (!d->cellController)
        return nullptr;
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *page = qobject_cast<PageTextView *>(widget))
            return page->d->tables.get() == d->cellController.data() ? page : nullptr;
    }
    return nullptr;
}

void PageTextView::setCellController(TableController *controller)
{
    d->cellController = controller;
}

TableController *PageTextView::cellController() const
{
    return d->cellController;
}

void PageTextView::setHost(PageHost *host)
{
    d->cycle.setHost(host);
}

PageHost *PageTextView::host() const
{
    return d->cycle.host();
}

PageEditCycle &PageTextView::cycle()
{
    return d->cycle;
}

const PageEditCycle &PageTextView::cycle() const
{
    return d->cycle;
}

PageViewHooks &PageTextView::hooks()
{
    return d->hooks;
}

PageInput &PageTextView::input()
{
    return d->input;
}

void PageTextView::setAttachmentViewFactory(AttachmentViewFactory *factory)
{
    d->factory = factory;
}

bool PageTextView::show(const std::shared_ptr<const PageSnapshot> &snapshot, const PageStyle &style, bool replacing)
{
    if (!d->cycle.show(snapshot, style, replacing))
        return false;
    d->didShow();
    return true;
}

bool PageTextView::show(const PageText &pageText, const PageStyle &style, bool replacing, std::optional<qint64> revision)
{
    if (!d->cycle.show(pageText, style, replacing, revision))
        return false;
    d->didShow();
    return true;
}

void PageTextView::commit(const ListEditing::Edit &edit)
{
    d->run(EditOutcome::makeStructural(edit));
    d->pruneHostedViews();
}

void PageTextView::apply(const PageEditing::Change &change)
{
    d->run(EditOutcome::makeChange(change));
}

bool PageTextView::perform(const EditOutcome &outcome)
{
    const bool done = d->run(outcome);
    if (done && outcome.tag == EditOutcome::Tag::structural)
        d->pruneHostedViews();
    return done;
}

void PageTextView::setMirrorsInSlices(bool on)
{
    d->inSlices = on;
    d->cycle.setPutsRestInSlices(on);
    if (!on)
        d->fill.complete();
}

void PageTextView::holdMirrorSlices(bool held)
{
    d->cycle.setRestSlicesHeld(held);
    d->fill.setHeld(held);
}

bool PageTextView::isMirrorComplete() const
{
    return d->fill.isComplete() && d->cycle.holdsWholePage();
}

void PageTextView::completeMirror()
{
    d->fill.complete();
}

bool PageTextView::find(const QString &text, QTextDocument::FindFlags options)
{
    d->fill.complete();
    return QTextEdit::find(text, options);
}

bool PageTextView::find(const QRegularExpression &expression, QTextDocument::FindFlags options)
{
    d->fill.complete();
    return QTextEdit::find(expression, options);
}

bool PageTextView::performCommand(const QByteArray &name)
{
    d->fill.complete();
    TableController *tables = d->cellController ? d->cellController.data() : &tableController();
    if (tables->performCommand(name))
        return true;
    if (name == "selectTableRow" || name == "selectTableColumn") {
        // The row or column of the cell being edited becomes the line selection.
        const std::optional<TableController::EditedCell> edited = tables->editedCell();
        if (!edited || !tables->selectLine(name == "selectTableRow" ? TableLineSelection::row(edited->cell.row)
                                                                     : TableLineSelection::column(edited->cell.column),
                                           edited->ordinal))
            PageSound::beep();
        return true;
    }
    if ((name == "copy" || name == "cut") && !d->cellController && tables->lineSelection()) {
        auto *data = new QMimeData;
        if (tables->copySelectedLines(*data)) {
            QApplication::clipboard()->setMimeData(data);
            // Cut empties the selected cells; the table keeps its shape.
            if (name == "cut")
                tables->handleSelectionKey(TableController::SelectionKey::deleteKey);
            return true;
        }
        delete data;
    }
    if (name == "paste") {
        if (TableController *tables = d->actingTables(); tables && tables->pasteFrom(QApplication::clipboard()->mimeData()))
            return true;
    }
    if (name == "cut") {
        cut();
        return true;
    }
    if (name == "copy" || name == "paste" || name == "selectAll") {
        if (name == "copy")
            copy();
        else if (name == "paste")
            d->input.paste(QApplication::clipboard()->mimeData());
        else
            selectAll();
        return true;
    }
    if (name == "insertImage" || name == "insertFile") {
        // From a cell editor the files go into its cell, through the page that hosts it.
        if (PageTextView *page = cellEditorHost())
            return page->performCommand(name);
        d->takeSelectionFromCursor();
        if (d->hooks.onInsertFiles)
            d->hooks.onInsertFiles(name == "insertImage");
        else
            PageSound::beep();
        return true;
    }
    const std::optional<PageCommand> command = pageCommandNamed(name);
    if (command || BlockInserts::answers(name))
        d->takeEmptyViewOnlyParagraphFor(name);
    if (!command && BlockInserts::answers(name)) {
        d->takeSelectionFromCursor();
        PageHost *host = d->cycle.host();
        PageCommandInput in{d->cycle.text(), d->cycle.selection(), host ? host->documentBytes() : QByteArray(),
                            d->cycle.editStyle(), host && d->cycle.editable() && !isReadOnly()};
        // A cell editor holds one cell's text: no block goes into it.
        in.cellEditor = d->cellController != nullptr;
        const auto edit = BlockInserts::edit(name, in);
        const bool done = d->run(edit ? EditOutcome::makeStructural(*edit) : EditOutcome::refused());
        if (done && name == "insertTable")
            openInsertedTable(0, 0, true);
        return true;
    }
    if (!command)
        return false;
    d->takeSelectionFromCursor();
    d->commands->run(*command);
    return true;
}

void PageTextView::cut()
{
    d->takeSelectionFromCursor();
    d->input.cut();
}

void PageTextView::setLinkTargets(LinkTargets targets)
{
    d->linkTargets = std::move(targets);
}

const LinkTargets &PageTextView::linkTargets() const
{
    return d->linkTargets;
}

LinkEditor &PageTextView::linkEditor()
{
    if (!d->linkEditor)
        d->linkEditor = new LinkEditor(this);
    return *d->linkEditor;
}

InsertMenuController &PageTextView::insertMenu()
{
    if (!d->insertMenu)
        d->insertMenu = new InsertMenuController(this);
    return *d->insertMenu;
}

void PageTextView::typeText(const QString &text)
{
    d->typeText(text);
}

PageCommands &PageTextView::commands()
{
    return *d->commands;
}

QWidget *PageTextView::hostedView(const PageAttachment *attachment) const
{
    auto found = d->hosted.constFind(attachment);
    return found == d->hosted.constEnd() ? nullptr : found->view.data();
}

const OffscreenViews &PageTextView::offscreenViews() const
{
    return d->offscreen;
}

const ListMarkerLabels &PageTextView::listMarkers() const
{
    return d->markers;
}

void PageTextView::followLink(const RenderLink &link, Qt::KeyboardModifiers modifiers)
{
    if (auto *pointer = findChild<PagePointer *>(QString(), Qt::FindDirectChildrenOnly))
        pointer->followLink(link, modifiers);
}

QRect PageTextView::configureTableView(TableAttachmentView &table, const PageAttachment &attachment, const QRect &frame)
{
    table.setColumnWidth(frame.width());
    // The viewport's top, where a tall table's header floats.
    table.setVisibleTop(-frame.top());
    // A page that is only read lets a cell's text be selected and copied.
    table.setSelectsText(!cycle().editable() || isReadOnly());
    if (!attachment.tableInfo)
        return frame;
    if (!d->cellController)
        tableController().configureSurface(table, attachment.tableInfo->ordinal);
    const QString identity = attachment.tableInfo->identity;
    const bool pageWidth = isTablePageWidth(identity);
    table.setPageWidth(pageWidth);
    QPointer<PageTextView> self = this;
    table.onTogglePageWidth = [self, identity] {
        if (self)
            self->toggleTablePageWidth(identity);
    };
    if (d->hooks.onExpandTable) {
        const qint64 ordinal = attachment.tableInfo->ordinal;
        table.setOnExpand([self, ordinal] {
            if (self && self->d->hooks.onExpandTable)
                self->d->hooks.onExpandTable(ordinal);
        });
    } else {
        table.setOnExpand({});
    }
    if (!pageWidth)
        return frame;
    return TableAttachmentView::pageWidthFrame(QRectF(frame), table.tableLayout().tableWidth(), width()).toAlignedRect();
}

bool PageTextView::isTablePageWidth(const QString &identity) const
{
    if (d->hooks.isTablePageWidth)
        return d->hooks.isTablePageWidth(identity);
    return d->localPageWidthTables.contains(identity);
}

void PageTextView::toggleTablePageWidth(const QString &identity)
{
    const bool on = !isTablePageWidth(identity);
    if (d->hooks.setTablePageWidth)
        d->hooks.setTablePageWidth(identity, on);
    else if (on)
        d->localPageWidthTables.insert(identity);
    else
        d->localPageWidthTables.remove(identity);
    d->placeHostedViews();
}

void PageTextView::placeAttachmentViews()
{
    d->placeHostedViews();
}

void PageTextView::setColumnMargins(int left, int right)
{
    setViewportMargins(left, 0, right, 0);
}

QMargins PageTextView::columnMargins() const
{
    return viewportMargins();
}

void PageTextView::hostedViewResized(QWidget *view)
{
    const AttributedText &text = d->cycle.text();
    for (const auto &span : text.spans(A::attachment)) {
        auto attachment = text.object<PageAttachment>(A::attachment, span.start);
        if (attachment && hostedView(attachment.get()) == view)
            document()->markContentsDirty(int(span.start), 1);
    }
    d->layoutChanged();
}

const PageDecorations &PageTextView::decorations() const
{
    if (d->decorationsStale) {
        d->decorations.measure(*document(), d->cycle.text());
        d->decorationsStale = false;
    }
    return d->decorations;
}

void PageTextView::keyPressEvent(QKeyEvent *event)
{
    using Key = PageEditCycle::Key;
    if (movesOrReads(event))
        takeGeometryNow(this);
    // Over a selection of text and table cells, a deletion removes both.
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && d->mixed->deleteSelection(QString()))
        return;
    if (!d->cellController && d->tables && d->tables->handleHostKey(event))
        return;
    if (d->commands->handleKey(event))
        return;
    if (movesOrReads(event)) {
        QTextEdit::keyPressEvent(event);
        d->commands->afterMove(event);
        return;
    }
    d->takeSelectionFromCursor();
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        const auto &step = event->matches(QKeySequence::Undo) ? d->hooks.onUndo : d->hooks.onRedo;
        if (step) {
            d->cycle.setCaretSourceOffset(step());
        } else {
            PageSound::beep();
        }
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        d->input.cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        if (TableController *tables = d->actingTables(); tables && tables->pasteFrom(QApplication::clipboard()->mimeData()))
            return;
        d->input.paste(QApplication::clipboard()->mimeData());
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!d->input.typeOverSelection(QStringLiteral("\n")))
            d->run(d->cycle.ruleForKey(shift ? Key::paragraphBreak : Key::newline));
        return;
    case Qt::Key_Tab: d->run(d->cycle.ruleForKey(Key::indent)); return;
    case Qt::Key_Backtab: d->run(d->cycle.ruleForKey(Key::outdent)); return;
    case Qt::Key_Backspace:
        if (!d->input.deleteKey(true))
            d->run(d->cycle.ruleForKey(Key::backspace));
        return;
    case Qt::Key_Delete:
        if (!d->input.deleteKey(false))
            d->run(d->cycle.ruleForKey(Key::deleteForward));
        return;
    default: break;
    }
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!command && !text.isEmpty() && text.at(0).isPrint()) {
        d->typeText(text);
        return;
    }
    // Anything else that would change the text goes nowhere.
    event->ignore();
}

void PageTextView::inputMethodEvent(QInputMethodEvent *event)
{
    // The preedit is drawn by the text edit without entering the document; the
    // commit is typed through the edit cycle.
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    d->cycle.setComposing(true);
    QTextEdit::inputMethodEvent(&preedit);
    d->cycle.setComposing(false);
    d->cycle.setComposing(!event->preeditString().isEmpty());
    if (!event->commitString().isEmpty()) {
        const bool composing = d->cycle.composing();
        d->cycle.setComposing(false);
        d->typeText(event->commitString());
        d->cycle.setComposing(composing);
    }
    event->accept();
}

QMimeData *PageTextView::createMimeDataFromSelection() const
{
    d->takeSelectionFromCursor();
    QMimeData *data = d->input.copySelection();
    return data ? data : new QMimeData;
}

bool PageTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return d->input.canPaste(source);
}

void PageTextView::insertFromMimeData(const QMimeData *source)
{
    if (TableController *tables = d->actingTables(); tables && tables->pasteFrom(source))
        return;
    d->takeSelectionFromCursor();
    d->input.paste(source);
}

// A cell editor hands file drags to the page that hosts it, which tracks them over
// its own cells; true when it did.
bool PageTextView::forwardFileDrag(QDropEvent *event)
{
    PageTextView *page = cellEditorHost();
    const QMimeData *data = event->mimeData();
    if (!page || !data || !data->hasUrls())
        return false;
    const QPointF at = page->viewport()->mapFromGlobal(viewport()->mapToGlobal(event->position()));
    const Qt::DropActions actions = event->possibleActions();
    bool accepted = false;
    switch (event->type()) {
    case QEvent::DragEnter: {
        QDragEnterEvent forwarded(at.toPoint(), actions, data, event->buttons(), event->modifiers());
        forwarded.ignore();
        page->d->commands->dragEnter(&forwarded);
        accepted = forwarded.isAccepted();
        break;
    }
    case QEvent::DragMove: {
        QDragMoveEvent forwarded(at.toPoint(), actions, data, event->buttons(), event->modifiers());
        forwarded.ignore();
        page->d->commands->dragMove(&forwarded);
        accepted = forwarded.isAccepted();
        break;
    }
    case QEvent::Drop: {
        QDropEvent forwarded(at, actions, data, event->buttons(), event->modifiers());
        forwarded.ignore();
        page->d->commands->drop(&forwarded);
        accepted = forwarded.isAccepted();
        // The editor closes once its own event is over.
        const QPointer<PageTextView> host(page);
        QTimer::singleShot(0, page, [host] {
            if (host)
                host->tableController().endCellEditing(true);
        });
        break;
    }
    default: return false;
    }
    if (accepted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    return true;
}

void PageTextView::dragEnterEvent(QDragEnterEvent *event)
{
    if (forwardFileDrag(event))
        return;
    if (!d->commands->dragEnter(event))
        QTextEdit::dragEnterEvent(event);
}

void PageTextView::dragMoveEvent(QDragMoveEvent *event)
{
    if (forwardFileDrag(event))
        return;
    if (!d->commands->dragMove(event))
        QTextEdit::dragMoveEvent(event);
}

void PageTextView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (PageTextView *page = cellEditorHost(); page && page->d->commands->tracksDrag()) {
        page->d->commands->dragLeave();
        return;
    }
    if (!d->commands->dragLeave())
        QTextEdit::dragLeaveEvent(event);
}

void PageTextView::dropEvent(QDropEvent *event)
{
    if (forwardFileDrag(event))
        return;
    // Files from outside go to the attachment adder.
    if (d->commands->drop(event))
        return;
    // A drop only inserts: the text edit's own move of dragged text would change the
    // document behind the edit cycle's back.
    if (!event->mimeData() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    setTextCursor(cursorForPosition(event->position().toPoint()));
    insertFromMimeData(event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PageTextView::contextMenuEvent(QContextMenuEvent *event)
{
    // The text edit hands on the viewport's events with their viewport positions.
    QMenu *menu = d->commands->makeContextMenu(event->pos(), this);
    menu->popup(event->globalPos());
}

void PageTextView::flashParagraph(qsizetype sourceOffset)
{
    const AttributedText &text = d->cycle.text();
    if (!d->cycle.pageText() || text.isEmpty())
        return;
    const std::optional<qsizetype> index = characterIndexForSourceOffset(sourceOffset, d->cycle.editStyle(), text);
    if (!index)
        return;
    d->fill.complete();
    const auto [start, end] = text.paragraphRange(std::min(*index, text.length() - 1));
    qsizetype length = end - start;
    if (length > 1)
        --length;
    length = std::max<qsizetype>(length, 1);
    // The lines of the paragraph's text.
    QRectF united;
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    for (QTextBlock block = document()->findBlock(int(start)); block.isValid() && block.position() < start + length;
         block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            if (lineStart + line.textLength() <= start || lineStart >= start + length)
                continue;
            united |= line.naturalTextRect().translated(blockRect.topLeft());
        }
    }
    if (united.isEmpty())
        return;
    if (d->flashFade)
        d->flashFade->stop();
    d->flashRect = united.adjusted(-6, -3, 6, 3);
    d->flashOpacity = 1;
    auto *fade = new QVariantAnimation(this);
    d->flashFade = fade;
    const bool reducedMotion = !QApplication::isEffectEnabled(Qt::UI_General);
    // Stays fully shown for a moment with reduced motion, fades at once otherwise.
    fade->setStartValue(1.0);
    fade->setEndValue(reducedMotion ? 1.0 : 0.0);
    fade->setDuration(reducedMotion ? 1500 : 1000);
    fade->setEasingCurve(QEasingCurve::InQuad);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        d->flashOpacity = value.toDouble();
        viewport()->update();
    });
    connect(fade, &QVariantAnimation::finished, this, [this, fade] {
        if (d->flashFade == fade) {
            d->flashOpacity = 0;
            d->flashRect = {};
            viewport()->update();
        }
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    viewport()->update();
}

void PageTextView::setTitleNote(std::function<void()> action)
{
    if (d->titleNote->setAction(std::move(action)))
        d->layoutChanged();
}

void PageTextView::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // Controls that show only on an editable page are placed again.
    if (event->type() == QEvent::ReadOnlyChange) {
        d->updateCodeHeaders();
        d->layoutChanged();
        // A page made read-only keeps no cell open and no line selected.
        if (isReadOnly() && d->tables) {
            d->tables->endCellEditing(false);
            d->tables->clearLineSelection();
        }
    }
}

CodeHeaderController *PageTextView::codeHeaders() const
{
    return d->codeHeaders;
}

bool PageTextView::isFlashing() const
{
    return d->flashOpacity > 0 && !d->flashRect.isEmpty();
}

void PageTextView::paintEvent(QPaintEvent *event)
{
    const PageDecorations &measured = d->visibleDecorations();
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF exposed = QRectF(event->rect()).translated(scroll);
    {
        QPainter painter(viewport());
        painter.translate(-scroll);
        measured.paintBehind(painter, exposed, palette());
        if (isFlashing()) {
            QColor accent = palette().color(QPalette::Highlight);
            accent.setAlphaF(float(0.22 * d->flashOpacity));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawRoundedRect(d->flashRect, 6, 6);
        }
    }
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.translate(-scroll);
    measured.paintOver(painter, exposed, palette());
}

void PageTextView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    d->layoutChanged();
}

void PageTextView::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    // Widened tables stand on the view, not the viewport: they move with the text now.
    for (auto *table : findChildren<TableAttachmentView *>(QString(), Qt::FindDirectChildrenOnly))
        table->move(table->pos() + QPoint(dx, dy));
    d->layoutChanged();
}

} // namespace Tarvel

#include "PageTextView.moc"
