/*
 * Shows a page's Markdown as an editable plain-text widget and keeps the QTextDocument and the
 * page bytes in m_source in step. User edits come in through contentsChange, become byte edits in
 * reportChange and go out through onEdit; page bytes from outside come in through applyBytes, with
 * m_applyingBytes set so that they are not reported back. Qt positions are UTF-16 offsets and the
 * page counts bytes, so m_source.table() translates between them and must describe the text on
 * screen. Both directions raise m_textVersion, by which a highlight pass made for an older text is
 * recognised and dropped.
 */
#include "SourceEditor/SourceTextView.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/CommonEnds.h"
#include "Platform/FutureJob.h"
#include "Platform/MemoryPressure.h"
#include "SourceEditor/CompletionPopup.h"
#include "SourceEditor/MarkdownHighlighter.h"
#include "SourceEditor/SourceGeometry.h"
#include "SourceEditor/SourceHighlighter.h"
#include "SourceEditor/StandardCaret.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QThreadPool>

#include <cmath>

namespace Tarvel {

namespace {

// The highlight timer is started again at each change, so a pass begins only after 120 ms without
// one.
constexpr int highlightPauseMs = 120;
// Unlike the highlight timer, this one is not restarted while it runs: during a long scroll the
// top offset is still reported about every 100 ms, not only at the end.
constexpr int scrollReportMs = 100;

// One thread of its own for highlight passes, so that they run one after another and take no
// threads from the global pool.
QThreadPool &highlightPool()
{
    static QThreadPool pool;
    // A static initialised by a lambda runs its body once, on the first call, so the limit is set
    // before the pool gets any work.
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    (void)configured;
    return pool;
}

} // namespace

// The whole lines that the selection touches, cut out of the page so that the typing aids look at
// a few lines and not at the full text. The selection counts from base: with a line starting at 40
// and characters 43 to 45 selected, base is 40 and the selection is {3, 2}. perform() adds base
// again.
struct SourceTextView::Window
{
    qsizetype base = 0; // editor offset of text's start
    QString text;
    TypingAids::Selection selection;
};

// The line numbers in the left margin: one per line, the CR LF of a line counted once.
class SourceTextView::Gutter : public QWidget
{
public:
    // Clicks pass through to the view beneath, as the gutter only paints.
    explicit Gutter(SourceTextView *view) : QWidget(view), m_view(view) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (!m_view->m_showsLineNumbers)
            return;
        QPainter painter(this);
        QFont font = m_view->font();
        font.setPointSizeF(font.pointSizeF() * SourceGeometry::numberFontFactor);
        painter.setFont(font);
        QColor colour = palette().color(QPalette::Text);
        colour.setAlphaF(0.35f);
        painter.setPen(colour);
        const double right = width() - SourceGeometry::numberGap;
        // Starts at the first block in view, not at the first of the page, so painting costs what
        // is visible. contentOffset() turns the block's geometry into viewport coordinates, and
        // the gutter's top is aligned with the viewport's by updateGutterInset().
        QTextBlock block = m_view->firstVisibleBlock();
        double top = m_view->blockBoundingGeometry(block).translated(m_view->contentOffset()).top();
        const int bottom = event->rect().bottom();
        while (block.isValid() && top <= bottom) {
            const double height = m_view->blockBoundingRect(block).height();
            if (block.isVisible()) {
                const double lineHeight = m_view->lineHeight();
                // The cell is one text line high even if the block wraps onto several, so the
                // number stands beside the first of them.
                const QRectF cell(0, top, right, lineHeight);
                painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, QString::number(block.blockNumber() + 1));
            }
            top += height;
            block = block.next();
        }
    }

private:
    SourceTextView *m_view;
};

SourceTextView::SourceTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setAccessibleName(tr("Markdown source"));
    // Undo belongs to the page's history, reached through onUndo and onRedo. A second history in
    // the document would also record what applyBytes() puts in.
    document()->setUndoRedoEnabled(false);
    setUndoRedoEnabled(false);
    setTabChangesFocus(false);
    setCenterOnScroll(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Hides the built-in caret; m_caret is drawn in paintEvent() instead.
    setCursorWidth(0);
    // The margins around the viewport belong to the text: same background, no frame.
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFont(editorFontFor(1.0));

    // The path by which edits made in the widget reach m_source, whether typed, pasted or inserted
    // through a QTextCursor. It is called synchronously, so after an insertText() outside an edit
    // block the byte table is already up to date.
    connect(document(), &QTextDocument::contentsChange, this, &SourceTextView::reportChange);
    m_highlighter = new SourceHighlighter(document());

    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &SourceTextView::selectionMoved);
    connect(this, &QPlainTextEdit::selectionChanged, this, &SourceTextView::selectionMoved);

    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(highlightPauseMs);
    connect(&m_highlightTimer, &QTimer::timeout, this, &SourceTextView::startHighlightPass);

    m_scrollReport.setSingleShot(true);
    m_scrollReport.setInterval(scrollReportMs);
    connect(&m_scrollReport, &QTimer::timeout, this, [this] { Q_EMIT topOffsetChanged(topByteOffset()); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_scrollReport.isActive())
            m_scrollReport.start();
    });

    m_gutter = new Gutter(this);
    // The gutter is a child of the view, not of the viewport, so it has to follow the viewport's
    // scrolling and repaints itself. A nonzero dy is a scroll by that many pixels; otherwise only
    // the rows of rect are stale.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy != 0)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    // The caret asks for its state through these callbacks when it needs it, so nothing has to be
    // pushed to it. A read-only view still counts as having a caret when its text can be selected
    // by keyboard.
    m_caret = new StandardCaret(this, {[this] { return cursorRect(); },
                                       [this] { return textCursor().hasSelection(); },
                                       [this] {
                                           return !isReadOnly()
                                               || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
                                       }});
    m_popup = new CompletionPopup(viewport());
    m_popup->hide();
    // Comes last because it places m_gutter, which must exist by then.
    updateGutterInset();
}

SourceTextView::~SourceTextView() = default;

// Shows the page's bytes at a revision. It tries three ways, cheapest first: nothing if the bytes
// are the same, the differing middle if the selection is to be kept, else the whole text. The
// first call always takes the last way, since m_textVersion is still 0, even for an empty page.
void SourceTextView::applyBytes(const QByteArray &bytes, qint64 revision, bool keepsSelection)
{
    // Recorded before the early returns: the same bytes can arrive under a new revision.
    m_knownRevision = revision;
    if (bytes == m_source.bytes() && m_textVersion > 0)
        return;
    if (keepsSelection && m_textVersion > 0 && replaceDifference(bytes))
        return;
    const qsizetype caret = keepsSelection ? textCursor().position() : 0;
    const int scroll = keepsSelection ? verticalScrollBar()->value() : 0;
    // The source and its version change before the document does, so that a slot running during
    // setPlainText() already reads the new table, and a highlight pass under way counts as
    // outdated.
    m_source = SourceText(bytes, m_source.lineEnding());
    ++m_textVersion;
    m_applyingBytes = true;
    closeCompletion();
    // The runs are offsets into the old text and would colour the wrong characters of the new one
    // until the next pass.
    m_highlighter->clearRuns();
    // A change of the text's width gives every block of the page a layout. A page
    // longer than the view brings the scroll bar, which narrows the text: shown
    // before the text goes in, it leaves the width as it is.
    const bool showsBarFirst = isVisible() && !verticalScrollBar()->isVisible()
                            && bytes.count('\n') + 1 > viewport()->height() / lineHeight();
    if (showsBarFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setPlainText(TextOffsets::editorText(bytes));
    if (showsBarFirst)
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_applyingBytes = false;
    // On a character of the new text, never between the halves of a surrogate pair.
    const TextOffsets::Table &table = m_source.table();
    QTextCursor cursor(document());
    cursor.setPosition(int(std::min<qsizetype>(table.utf16Offset(table.byteOffset(caret)), document()->characterCount() - 1)));
    setTextCursor(cursor);
    // Set after the cursor, because placing the cursor may itself scroll the view.
    verticalScrollBar()->setValue(scroll);
    m_gutter->update();
    scheduleHighlight();
}

// Returns true when the document shows the new bytes, false when the caller must set the whole
// text. In both cases m_source may already have taken the edit, which does no harm as the caller
// then replaces it.
bool SourceTextView::replaceDifference(const QByteArray &bytes)
{
    // Only the differing middle is replaced, so that an undo on a large page costs
    // the size of the change: caret, scroll position and colours elsewhere stay.
    const auto difference = m_source.differenceTo(bytes);
    if (!difference)
        return true;
    // The range counts bytes of the page before the change, so both ends are translated before
    // m_source.apply() patches the table.
    const qsizetype from = m_source.table().utf16Offset(difference->range.start);
    const qsizetype to = m_source.table().utf16Offset(difference->range.end);
    const QString text = TextOffsets::editorText(difference->bytes);
    m_applyingBytes = true;
    closeCompletion();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
    m_applyingBytes = false;
    m_source.apply(*difference);
    ++m_textVersion;
    m_highlighter->followChange(from, to - from, text.size());
    // characterCount() includes the document's final block separator, which the page does not
    // have, hence the 1 taken off here and elsewhere.
    if (document()->characterCount() - 1 != m_source.table().utf16Length())
        return false; // not in step: the caller shows the whole text again
    m_gutter->update();
    scheduleHighlight();
    return true;
}

QFont SourceTextView::editorFontFor(double zoom)
{
    // 13 px at 96 dpi, the usual monospaced size of an editor.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // In points: 9.75 pt * 96 / 72 gives the 13 px. A zoom of 2 gives 19.5 pt.
    font.setPointSizeF(9.75 * zoom);
    font.setWeight(QFont::Normal);
    return font;
}

void SourceTextView::setLineEnding(const QByteArray &ending)
{
    m_source.setLineEnding(ending);
}

void SourceTextView::setShowsLineNumbers(bool on)
{
    if (m_showsLineNumbers == on)
        return;
    m_showsLineNumbers = on;
    updateGutterInset();
    viewport()->update();
    m_gutter->update();
}

void SourceTextView::setWrapsLines(bool on)
{
    m_wrapsLines = on;
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    updateGutterInset();
}

void SourceTextView::setEditorFont(const QFont &font)
{
    if (font == this->font())
        return;
    setFont(font);
    document()->setDefaultFont(font);
    m_gutter->update();
}

// Derives the margins from the line number setting, the wrapping and the width, so it has to run
// after a change to any of them. The gutter fills the left margin exactly.
void SourceTextView::updateGutterInset()
{
    const double inset = SourceGeometry::horizontalInset(m_showsLineNumbers, m_wrapsLines, width());
    const int margin = int(std::lround(inset));
    const int vertical = int(SourceGeometry::verticalInset);
    // Setting margins lays out the viewport again, which can lead back here through resizeEvent().
    // Skipping equal margins ends that round.
    if (viewportMargins() != QMargins(margin, vertical, margin, vertical))
        setViewportMargins(margin, vertical, margin, vertical);
    m_inset = inset;
    const QRect contents = contentsRect();
    m_gutter->setGeometry(contents.left(), contents.top() + vertical, margin,
                          std::max(0, contents.height() - 2 * vertical));
}

void SourceTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateGutterInset();
}

// The editor text of [from, to) with line breaks as \n, the form that TextOffsets::editorText() is
// compared with in reportChange(). Both offsets must lie within the document; an empty or reversed
// range gives an empty string.
QString SourceTextView::textBetween(qsizetype from, qsizetype to) const
{
    if (to <= from)
        return {};
    QTextCursor cursor(document());
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    // selectedText() returns U+2029 for the block separators.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// Turns Qt's report of a change into the smallest byte edit. The document already holds the new
// text while m_source still holds the old one, so the two are compared over the reported range,
// trimmed at both ends, and the rest is applied to m_source and passed to onEdit.
void SourceTextView::reportChange(int position, int removed, int added)
{
    if (m_applyingBytes || m_recolouring)
        return;
    const qsizetype oldLength = m_source.table().utf16Length();
    const qsizetype newLength = document()->characterCount() - 1;
    qsizetype from = position;
    qsizetype oldEnd = std::min<qsizetype>(position + qsizetype(removed), oldLength);
    qsizetype newEnd = std::min<qsizetype>(position + qsizetype(added), newLength);
    // The document may report more than changed (the final separator, format-only
    // changes); where its counts do not add up, compare the whole texts.
    if (from > oldLength || from > newLength || (oldEnd - from) - (newEnd - from) != oldLength - newLength) {
        from = 0;
        oldEnd = oldLength;
        newEnd = newLength;
    }
    const ByteRange oldBytes = m_source.table().byteRange(from, oldEnd);
    const QString oldText = TextOffsets::editorText(m_source.mid(oldBytes));
    const QString newText = textBetween(from, newEnd);
    // Trim what did not change, never splitting a surrogate pair.
    const qsizetype shorter = std::min(oldText.size(), newText.size());
    // Old "abc" and new "abXc" reported from 0 give a prefix of 2 and a suffix of 1: the change is
    // the empty range at 2 and the inserted text is "X".
    qsizetype prefix = CommonEnds::prefix(oldText, newText);
    if (prefix > 0 && prefix < shorter && oldText[prefix - 1].isHighSurrogate())
        --prefix;
    qsizetype suffix = CommonEnds::suffix(oldText, newText, prefix);
    if (suffix > 0 && oldText[oldText.size() - suffix].isLowSurrogate())
        --suffix;
    // Ends reports in which the text stayed the same, such as format changes, before they raise
    // the version or reach onEdit.
    if (prefix == oldText.size() && prefix == newText.size())
        return;
    const qsizetype changeFrom = from + prefix;
    const qsizetype changeOldEnd = from + oldText.size() - suffix;
    const QStringView inserted = QStringView(newText).mid(prefix, newText.size() - prefix - suffix);

    // editFor() reads the bytes and the table as they were before the change, so it comes before
    // apply().
    const SourceEdit edit = m_source.editFor(changeFrom, changeOldEnd, inserted);
    m_source.apply(edit);
    ++m_textVersion;
    m_highlighter->followChange(changeFrom, changeOldEnd - changeFrom, inserted.size());
    // The callback returns the revision that the page has after this edit, and the view counts as
    // showing that one.
    if (onEdit)
        m_knownRevision = onEdit(edit.range, edit.bytes);
    if (m_showsLineNumbers)
        m_gutter->update();
    scheduleHighlight();
    // Put off until the event loop runs again, when the change is finished and the text cursor has
    // its final place.
    if (isCompletionShown())
        QTimer::singleShot(0, this, &SourceTextView::refreshCompletion);
}

void SourceTextView::selectionMoved()
{
    const QTextCursor cursor = textCursor();
    // Both the cursor and the selection signals arrive for one move.
    const std::pair<qsizetype, qsizetype> selection{cursor.position(), cursor.anchor()};
    // The version is compared too: a caret at the same offset in a changed text still counts as
    // moved.
    if (selection == m_lastSelection && m_lastSelectionVersion == m_textVersion)
        return;
    m_lastSelection = selection;
    m_lastSelectionVersion = m_textVersion;
    const qsizetype location = cursor.selectionStart();
    // A selection, or a caret at least two characters from the last one, is a jump. Typing moves
    // it from 10 to 11 and is none; a click from 10 to 14 is one.
    if (cursor.hasSelection() || std::abs(location - m_lastCaret) >= 2) {
        if (onSelectionJump)
            onSelectionJump();
    }
    m_lastCaret = location;
    // During a change the cursor can already be past the end of a table not yet patched; such a
    // position has no byte offset to report.
    if (onCaretMove && location <= m_source.table().utf16Length())
        onCaretMove(m_source.table().byteOffset(location));
    if (isCompletionShown())
        refreshCompletion();
    restartCaret();
}

SourceTextView::Window SourceTextView::windowAroundSelection() const
{
    const QTextCursor cursor = textCursor();
    const qsizetype start = cursor.selectionStart();
    const qsizetype end = cursor.selectionEnd();
    QTextBlock block = document()->findBlock(int(start));
    const QTextBlock last = document()->findBlock(int(end));
    Window window;
    window.base = block.position();
    // Joins the blocks from the selection's first to its last with \n, one character like the
    // block separator, so offsets in the window and in the document differ by base alone.
    for (; block.isValid(); block = block.next()) {
        window.text += block.text();
        if (block == last)
            break;
        window.text += u'\n';
    }
    window.selection = {start - window.base, end - start};
    return window;
}

// Carries out what a typing aid decided. The action's offsets count from the window's start, and
// its selection refers to the text after the replacement, so the selection is set second.
void SourceTextView::perform(const Window &window, const TypingAids::Action &action)
{
    // An action may only move the caret, for instance past a character that is already there; then
    // the page gets no edit.
    if (action.from != action.to || !action.text.isEmpty()) {
        QTextCursor cursor(document());
        // The edit block joins removal and insertion into one contentsChange, hence one edit of
        // the page.
        cursor.beginEditBlock();
        cursor.setPosition(int(window.base + action.from));
        cursor.setPosition(int(window.base + action.to), QTextCursor::KeepAnchor);
        cursor.insertText(action.text);
        cursor.endEditBlock();
    }
    QTextCursor selection(document());
    selection.setPosition(int(window.base + action.selectionStart));
    selection.setPosition(int(window.base + action.selectionStart + action.selectionLength), QTextCursor::KeepAnchor);
    setTextCursor(selection);
    if (action.completionAt)
        beginCompletion(window.base + *action.completionAt);
}

void SourceTextView::keyPressEvent(QKeyEvent *event)
{
    // An open completion list comes first, or Return and the arrow keys would act on the text
    // beneath it.
    if (completionKey(event))
        return;
    if (event->matches(QKeySequence::Undo)) {
        if (onUndo)
            onUndo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        if (onRedo)
            onRedo();
        return;
    }
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Keys on the number pad carry an extra modifier; without it, their Enter and the main Return
    // compare alike.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::ShiftModifier) {
        // A line separator would stay inside the line: a page knows only line breaks.
        textCursor().insertText(QStringLiteral("\n"));
        ensureCursorVisible();
        return;
    }
    if (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
        const Window window = windowAroundSelection();
        if (const auto action = TypingAids::deletion(window.text, window.selection, m_autoPairs)) {
            perform(window, *action);
            return;
        }
    }
    const QString typed = event->text();
    // Only a single printable character without Ctrl or Meta is offered to the typing aids. Other
    // input, such as a character made of a surrogate pair, goes to the base class.
    if (typed.size() == 1 && typed[0].isPrint() && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        const Window window = windowAroundSelection();
        if (const auto action = TypingAids::typing(window.text, window.selection, typed, m_autoPairs)) {
            perform(window, *action);
            ensureCursorVisible();
            return;
        }
        // Worked out on the window from before the key, but begun after the base class has
        // inserted the character, because refreshCompletion() reads the document.
        const auto completion = TypingAids::completionAfterTyping(window.text, window.selection, typed);
        QPlainTextEdit::keyPressEvent(event);
        if (completion)
            beginCompletion(window.base + *completion);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void SourceTextView::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source->hasText())
        return;
    // Inserted as plain text with its breaks as the document's own: a CR LF pasted
    // as it stands would become two breaks.
    textCursor().insertText(TextOffsets::normalizingLineEndings(source->text(), QStringLiteral("\n")));
    ensureCursorVisible();
}

void SourceTextView::toggleBold()
{
    if (isReadOnly())
        return;
    const Window window = windowAroundSelection();
    // The markers come from m_style, so the page keeps its own way of writing them.
    perform(window, TypingAids::toggleMarker(window.text, window.selection, m_style.strongMarker));
}

void SourceTextView::toggleItalic()
{
    if (isReadOnly())
        return;
    const Window window = windowAroundSelection();
    perform(window, TypingAids::toggleMarker(window.text, window.selection, QString(QLatin1Char(m_style.emphasisMarker))));
}

void SourceTextView::toggleStrikethrough()
{
    if (isReadOnly())
        return;
    const Window window = windowAroundSelection();
    perform(window, TypingAids::toggleMarker(window.text, window.selection, QStringLiteral("~~")));
}

void SourceTextView::insertLink()
{
    if (isReadOnly())
        return;
    const Window window = windowAroundSelection();
    perform(window, TypingAids::insertLink(window.text, window.selection));
}

void SourceTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The document keeps no undo of its own: the items act on the page's history.
    for (QAction *action : menu->actions()) {
        const bool isUndo = action->objectName() == QLatin1String("edit-undo");
        const bool isRedo = action->objectName() == QLatin1String("edit-redo");
        if (!isUndo && !isRedo)
            continue;
        // Drops the standard connections, which would call the document's disabled undo, before
        // the page's are added.
        action->disconnect();
        const QString title = isUndo ? (undoTitle ? undoTitle() : QString()) : (redoTitle ? redoTitle() : QString());
        action->setText(!title.isEmpty() ? title : isUndo ? tr("Undo") : tr("Redo"));
        // An unset callback leaves the item disabled, as does a read-only view.
        action->setEnabled(!isReadOnly() && (isUndo ? canUndo && canUndo() : canRedo && canRedo()));
        connect(action, &QAction::triggered, this, [this, isUndo] {
            if (isUndo && onUndo)
                onUndo();
            else if (!isUndo && onRedo)
                onRedo();
        });
    }
    menu->popup(event->globalPos());
}

void SourceTextView::paintEvent(QPaintEvent *event)
{
    // Colours the blocks in view before the base class draws them, so that text scrolled into view
    // is painted with its colours. The caret is painted last, over the text.
    colourShownBlocks();
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    m_caret->paint(painter);
}

void SourceTextView::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    restartCaret();
}

void SourceTextView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    restartCaret();
    closeCompletion();
}

void SourceTextView::restartCaret()
{
    m_caret->restart();
}

// Positions --------------------------------------------------------------------

qsizetype SourceTextView::caretByteOffset() const
{
    return m_source.table().byteOffset(textCursor().position());
}

double SourceTextView::lineHeight() const
{
    return QFontMetricsF(font()).lineSpacing();
}

// Counts the screen lines above an offset, the unit in which the vertical scroll bar of
// QPlainTextEdit counts. When wrapped, blocks of 3 and 1 lines followed by an offset on the second
// line of the next block give 3 + 1 + 1 = 5. The walk starts at the top of the page, so its cost
// grows with the offset.
double SourceTextView::linesBefore(qsizetype utf16) const
{
    const qsizetype position = std::clamp<qsizetype>(utf16, 0, document()->characterCount() - 1);
    const QTextBlock target = document()->findBlock(int(position));
    if (!m_wrapsLines)
        return target.blockNumber();
    double lines = 0;
    // A block not laid out yet can report no lines; it counts as one.
    for (QTextBlock block = document()->begin(); block.isValid() && block != target; block = block.next())
        lines += std::max(1, block.lineCount());
    if (QTextLayout *layout = target.layout(); layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(int(position - target.position()));
        if (line.isValid())
            lines += line.lineNumber();
    }
    return lines;
}

double SourceTextView::yForByteOffset(qsizetype byteOffset) const
{
    return linesBefore(m_source.table().utf16Offset(byteOffset)) * lineHeight();
}

double SourceTextView::visibleTop() const
{
    return verticalScrollBar()->value() * lineHeight();
}

qsizetype SourceTextView::topByteOffset() const
{
    return m_source.table().byteOffset(firstVisibleBlock().position());
}

// Describes the scroll position as an anchor and the fraction of the way to the next, so that it
// can be restored by scrollToAnchor(). After the last anchor the end of the page serves as the
// next one. None when no anchor lies at or before the top.
std::optional<ScrollAnchor> SourceTextView::visibleTopAnchor(const QList<qsizetype> &anchors) const
{
    const auto index = ScrollAnchor::indexAtOrBefore(anchors, topByteOffset());
    if (!index)
        return std::nullopt;
    const double anchorY = yForByteOffset(anchors[*index]);
    const double nextY = *index + 1 < anchors.size() ? yForByteOffset(anchors[*index + 1])
                                                     : yForByteOffset(m_source.size());
    return ScrollAnchor(anchors[*index], SourceGeometry::anchorFraction(visibleTop(), anchorY, nextY));
}

void SourceTextView::scrollToAnchor(qsizetype anchorOffset, double fraction, const QList<qsizetype> &anchors)
{
    const auto index = ScrollAnchor::indexAtOrBefore(anchors, anchorOffset);
    if (!index)
        return;
    const double anchorY = yForByteOffset(anchors[*index]);
    const double nextY = *index + 1 < anchors.size() ? yForByteOffset(anchors[*index + 1])
                                                     : yForByteOffset(m_source.size());
    QScrollBar *bar = verticalScrollBar();
    const double target = SourceGeometry::anchorTarget(anchorY, nextY, fraction, bar->maximum() * lineHeight());
    // The bar moves by whole lines, so the target is rounded: 50 px at a line height of 20 is 2.5
    // lines and becomes 3.
    const int value = int(std::lround(target / lineHeight()));
    if (value != bar->value())
        bar->setValue(value);
}

void SourceTextView::scrollByteOffsetToTop(qsizetype byteOffset)
{
    verticalScrollBar()->setValue(byteOffset < 1 ? 0 : int(std::lround(yForByteOffset(byteOffset) / lineHeight())));
}

void SourceTextView::placeCaret(qsizetype byteOffset)
{
    QTextCursor cursor(document());
    cursor.setPosition(int(std::min<qsizetype>(m_source.table().utf16Offset(byteOffset), document()->characterCount() - 1)));
    setTextCursor(cursor);
}

// Highlighting ----------------------------------------------------------------------

void SourceTextView::scheduleHighlight()
{
    m_highlightTimer.start();
}

// Parses a copy of the bytes on the pool's thread and colours the text back on the GUI thread. The
// copy shares its data with m_source until either changes, so later edits do not disturb the
// parse.
void SourceTextView::startHighlightPass()
{
    const quint64 generation = ++m_highlightGeneration;
    const quint64 version = m_textVersion;
    const QByteArray bytes = m_source.bytes();
    auto *watcher = new QFutureWatcher<QList<MarkdownHighlighter::Span>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, version] {
        watcher->deleteLater();
        // A newer text has its own pass.
        if (generation != m_highlightGeneration || version != m_textVersion)
            return;
        const TextOffsets::Table &table = m_source.table();
        std::vector<SourceHighlighter::Run> runs;
        const QList<MarkdownHighlighter::Span> spans = watcher->result();
        runs.reserve(size_t(spans.size()));
        for (const auto &span : spans) {
            const qsizetype start = table.utf16Offset(span.range.start);
            const qsizetype end = table.utf16Offset(span.range.end);
            if (end > start)
                runs.push_back({start, end, span.token});
        }
        // Recolouring reports every block as changed; the text itself is not.
        m_recolouring = true;
        m_highlighter->setRuns(std::move(runs));
        colourShownBlocks();
        m_recolouring = false;
        Q_EMIT highlightApplied();
    });
    // The future is set after finished is connected, so that a pass ending at once is not missed.
    watcher->setFuture(runOnPool(highlightPool(), [bytes] {
        QList<MarkdownHighlighter::Span> runs =
            MarkdownHighlighter::flattened(MarkdownHighlighter::spans(MarkdownDocument(bytes)));
        // The parse is gone; its thread keeps nothing of it.
        MemoryPressure::releaseThreadFreedMemory();
        return runs;
    }));
}

// Finds the last block that reaches the viewport's bottom edge and has the highlighter colour from
// the first visible block to it. Runs at each paint and after each pass that was not dropped.
void SourceTextView::colourShownBlocks()
{
    const QTextBlock first = firstVisibleBlock();
    if (!first.isValid())
        return;
    const QPointF offset = contentOffset();
    const int height = viewport()->height();
    QTextBlock last = first;
    for (QTextBlock block = first.next(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(last).translated(offset).bottom() >= height)
            break;
        last = block;
    }
    m_highlighter->showBlocks(first, last);
}

// Completion --------------------------------------------------------------------------

bool SourceTextView::isCompletionShown() const
{
    return m_popup && m_popup->isVisible();
}

// start is the editor offset where the path begins; it stays fixed while the caret moves on, and
// accepting replaces from there.
void SourceTextView::beginCompletion(qsizetype start)
{
    m_completionStart = start;
    refreshCompletion();
}

// Matches the list to the text between the start and the caret, and closes it when there is no
// query or no match. It runs again after each edit and caret move while the list is shown.
void SourceTextView::refreshCompletion()
{
    const QTextCursor cursor = textCursor();
    const qsizetype caret = cursor.position();
    // The window begins two characters before the start, so that queryAt() also sees what precedes
    // it. With a start of 10 and a caret at 14 the window begins at 8 and the offsets passed are 2
    // and 6; near the top of the page fewer characters precede.
    const qsizetype windowStart = std::max<qsizetype>(0, m_completionStart - 2);
    const QString window = textBetween(windowStart, std::max(caret, m_completionStart));
    const auto query = PathCompletion::queryAt(window, m_completionStart - windowStart, caret - windowStart,
                                               cursor.hasSelection());
    if (!query || m_completionStart > document()->characterCount() - 1) {
        closeCompletion();
        return;
    }
    const auto items = m_completion.matches(*query, 8);
    if (items.isEmpty()) {
        closeCompletion();
        return;
    }
    m_popup->setItems(items);
    m_popup->setSelection(0);
    // Placed only when it opens, so the list stays still while typing narrows it.
    if (!m_popup->isVisible()) {
        QTextCursor at(document());
        at.setPosition(int(m_completionStart));
        const QRect rect = cursorRect(at);
        m_popup->adjustSize();
        QPoint position(rect.left() - 2, rect.bottom() + 2);
        // Kept inside the viewport: with a width of 300 and a list of 120, an x of 250 becomes
        // 180. A list wider than the viewport starts at 0.
        position.setX(std::clamp(position.x(), 0, std::max(0, viewport()->width() - m_popup->width())));
        m_popup->move(position);
        m_popup->show();
        m_popup->raise();
    }
}

// Returns true when the list has used the key. Other keys go on to the editor, and the edit or
// caret move they cause refreshes the list.
bool SourceTextView::completionKey(QKeyEvent *event)
{
    if (!isCompletionShown())
        return false;
    switch (event->key()) {
    case Qt::Key_Down:
        // Stops at the ends instead of wrapping around. The list is not empty here, as
        // refreshCompletion() closes it when nothing matches.
        m_popup->setSelection(std::min(m_popup->selection() + 1, m_popup->items().size() - 1));
        return true;
    case Qt::Key_Up:
        m_popup->setSelection(std::max<qsizetype>(m_popup->selection() - 1, 0));
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        acceptCompletion();
        return true;
    case Qt::Key_Escape:
        closeCompletion();
        return true;
    default:
        return false;
    }
}

void SourceTextView::acceptCompletion()
{
    const qsizetype selection = m_popup->selection();
    if (selection < 0 || selection >= m_popup->items().size())
        return;
    const QString path = m_popup->items()[selection].path;
    const qsizetype caret = textCursor().position();
    // Closed before the insertion, so that the change does not refresh the list; path and caret
    // were taken before.
    closeCompletion();
    QTextCursor cursor(document());
    cursor.setPosition(int(m_completionStart));
    // Replaces what was typed since the start. With a start of 10, a caret at 14 and a path of 9
    // characters, the caret ends at 19.
    cursor.setPosition(int(caret), QTextCursor::KeepAnchor);
    cursor.insertText(path);
    setTextCursor(cursor);
}

void SourceTextView::closeCompletion()
{
    if (m_popup)
        m_popup->hide();
}

} // namespace Tarvel
