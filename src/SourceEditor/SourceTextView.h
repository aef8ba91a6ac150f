#pragma once

#include "MarkdownCore/HouseStyle.h"
#include "MarkdownCore/ScrollAnchor.h"
#include "SourceEditor/PathCompletion.h"
#include "SourceEditor/SourceText.h"
#include "SourceEditor/TypingAids.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

namespace Tarvel {

class CompletionPopup;
class SourceHighlighter;
class StandardCaret;

// The plain-text view of a page's Markdown source. It never owns the page: the host
// pushes bytes in with applyBytes, and every change of the text (keys, input method,
// paste, drop, cut, typing aids) is reported through onEdit as a replacement of a
// UTF-8 byte range of the page, with line breaks in the page's line ending. The
// document's own undo is off; Undo and Redo go to the host. GUI thread only.
class SourceTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit SourceTextView(QWidget *parent = nullptr);
    ~SourceTextView() override;

    // Shows bytes (invalid UTF-8 as U+FFFD) as the text of revision. Without
    // keepsSelection the caret goes to the start and the view to the top.
    void applyBytes(const QByteArray &bytes, qint64 revision, bool keepsSelection);
    qint64 knownRevision() const { return m_knownRevision; }
    const SourceText &source() const { return m_source; }

    // Returns the page revision after the edit.
    std::function<qint64(ByteRange range, const QByteArray &bytes)> onEdit;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    std::function<bool()> canUndo;
    std::function<bool()> canRedo;
    std::function<QString()> undoTitle;
    std::function<QString()> redoTitle;
    std::function<void()> onSelectionJump; // moved by more than one step, or selected
    std::function<void(qsizetype byteOffset)> onCaretMove;

    void setLineEnding(const QByteArray &ending);
    void setAutoPairs(bool on) { m_autoPairs = on; }
    bool autoPairs() const { return m_autoPairs; }
    void setHouseStyle(const HouseStyle &style) { m_style = style; }
    void setShowsLineNumbers(bool on);
    bool showsLineNumbers() const { return m_showsLineNumbers; }
    void setWrapsLines(bool on);
    void setEditorFont(const QFont &font);
    // The monospaced editor font at a zoom factor.
    static QFont editorFontFor(double zoom);
    QFont editorFont() const { return font(); }

    void setCompletion(PathCompletion completion) { m_completion = std::move(completion); }
    bool isCompletionShown() const;
    CompletionPopup *completionPopup() const { return m_popup; }
    StandardCaret *standardCaret() const { return m_caret; }

    // Formatting commands; they do nothing in a read-only view.
    Q_INVOKABLE void toggleBold();
    Q_INVOKABLE void toggleItalic();
    Q_INVOKABLE void toggleStrikethrough();
    Q_INVOKABLE void insertLink();

    // Margins of the text: the gutter's width, widened to centre the text column.
    double horizontalInset() const { return m_inset; }

    // Positions. Vertical positions are in pixels from the top of the text; the view
    // scrolls by whole lines.
    qsizetype caretByteOffset() const;
    double yForByteOffset(qsizetype byteOffset) const;
    double visibleTop() const;
    qsizetype topByteOffset() const;
    std::optional<ScrollAnchor> visibleTopAnchor(const QList<qsizetype> &anchors) const;
    void scrollToAnchor(qsizetype anchorOffset, double fraction, const QList<qsizetype> &anchors);
    void scrollByteOffsetToTop(qsizetype byteOffset);
    void placeCaret(qsizetype byteOffset);

    // Starts the highlight pass after the usual pause.
    void scheduleHighlight();

Q_SIGNALS:
    // The colours of the current text were applied.
    void highlightApplied();
    // At most every 0.1 s while scrolling: the byte offset of the top line.
    void topOffsetChanged(qsizetype byteOffset);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Window; // the lines around the selection, for the typing aids

    void reportChange(int position, int removed, int added);
    bool replaceDifference(const QByteArray &bytes);
    void selectionMoved();
    Window windowAroundSelection() const;
    void perform(const Window &window, const TypingAids::Action &action);
    QString textBetween(qsizetype from, qsizetype to) const;
    double linesBefore(qsizetype utf16) const;
    double lineHeight() const;
    void updateGutterInset();
    void startHighlightPass();
    // Gives the blocks in the viewport their colours; blocks out of it drop theirs.
    void colourShownBlocks();
    void restartCaret();

    void beginCompletion(qsizetype start);
    void refreshCompletion();
    bool completionKey(QKeyEvent *event);
    void acceptCompletion();
    void closeCompletion();

    class Gutter;

    SourceText m_source;
    qint64 m_knownRevision = -1;
    quint64 m_textVersion = 0; // every change of the text
    bool m_applyingBytes = false;
    bool m_recolouring = false;
    bool m_autoPairs = true;
    bool m_showsLineNumbers = true;
    bool m_wrapsLines = true;
    HouseStyle m_style = HouseStyle::standard();
    double m_inset = 60;
    qsizetype m_lastCaret = 0;
    std::pair<qsizetype, qsizetype> m_lastSelection{-1, -1}; // position, anchor
    quint64 m_lastSelectionVersion = 0;

    SourceHighlighter *m_highlighter = nullptr;
    QTimer m_highlightTimer;
    quint64 m_highlightGeneration = 0;
    QTimer m_scrollReport;

    Gutter *m_gutter = nullptr;
    StandardCaret *m_caret = nullptr;

    PathCompletion m_completion;
    CompletionPopup *m_popup = nullptr;
    qsizetype m_completionStart = 0;
};

} // namespace Tarvel
