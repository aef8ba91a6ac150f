/*
 * Lets the find bar search, mark and replace in the Markdown source view. attach gives the bar a
 * SourceTarget, which hands out the text, turns matches into cursor selections and edits through
 * cursors on the view's document. Match positions are offsets into text(), so they hold only until
 * the document changes; contentsChanged tells the bar about that.
 */
#include "SourceEditor/SourceFindBar.h"

#include "SourceEditor/FindBar.h"
#include "SourceEditor/SourceTextView.h"

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace Tarvel {

namespace {

class SourceTarget final : public CursorFindTarget<SourceTextView>
{
public:
    using CursorFindTarget::CursorFindTarget;

    QString text() override
    {
        // One position per character: the document's block separators read as line feeds.
        return m_view ? m_view->document()->toPlainText() : QString();
    }

    void highlight(const QList<TextFinder::Match> &matches) override
    {
        if (!m_view)
            return;
        QList<QTextEdit::ExtraSelection> marks;
        QTextCharFormat format;
        QColor colour = m_view->palette().color(QPalette::Highlight);
        colour.setAlphaF(0.25f);
        format.setBackground(colour);
        for (const TextFinder::Match &match : matches) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_view->document());
            mark.cursor.setPosition(int(match.start));
            mark.cursor.setPosition(int(match.end()), QTextCursor::KeepAnchor);
            mark.format = format;
            marks.append(mark);
        }
        // Replaces the marks set before, so an empty match list removes them. Extra selections
        // leave the document and its undo history alone.
        m_view->setExtraSelections(marks);
    }

    bool canReplace() const override { return m_view && !m_view->isReadOnly(); }

    bool replaceSelection(const QString &replacement) override
    {
        if (!canReplace() || !m_view->textCursor().hasSelection())
            return false;
        // textCursor() returns a copy, but its insertText edits the document and takes the place
        // of the selected text.
        m_view->textCursor().insertText(replacement);
        return true;
    }

    qsizetype replaceAll(const QList<TextFinder::Match> &matches, const QString &replacement) override
    {
        if (!canReplace() || matches.isEmpty())
            return 0;
        // Last first, so the positions of the matches before stay; each replacement is
        // its own byte-range edit of only the match, and the host's history keeps
        // consecutive edits of the source view as one step.
        QTextCursor cursor(m_view->document());
        for (qsizetype i = matches.size() - 1; i >= 0; --i) {
            cursor.setPosition(int(matches[i].start));
            cursor.setPosition(int(matches[i].end()), QTextCursor::KeepAnchor);
            cursor.insertText(replacement);
        }
        // Matches come in ascending order, so the first one's start is still right. With matches
        // at 0 and 4 and a replacement of 3 characters, the caret lands at 3.
        cursor.setPosition(int(matches.first().start + replacement.size()));
        m_view->setTextCursor(cursor);
        return matches.size();
    }

};

} // namespace

FindBar *SourceFindBar::attach(SourceTextView *view)
{
    if (!view)
        return nullptr;
    // A second call finds the bar made earlier, so contentsChanged is connected once per bar.
    if (FindBar *bar = FindBar::of(view))
        return bar;
    auto *bar = new FindBar(view, std::make_unique<SourceTarget>(view));
    QObject::connect(view->document(), &QTextDocument::contentsChanged, bar, &FindBar::noteTextChanged);
    return bar;
}

} // namespace Tarvel
