#include "Preview/View/PageFindBar.h"

#include "Preview/View/DocumentMirror.h"
#include "Preview/View/PageTextView.h"
#include "SourceEditor/FindBar.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

namespace Tarvel {

namespace {

class PageTarget final : public CursorFindTarget<PageTextView>
{
public:
    using CursorFindTarget::CursorFindTarget;

    QString text() override
    {
        if (!m_view)
            return {};
        // A page shown from its leading blocks is searched whole.
        if (m_view->hooks().onWholePageNeeded)
            m_view->hooks().onWholePageNeeded();
        m_view->completeMirror();
        return DocumentMirror::plainText(*m_view->document());
    }

    bool canReplace() const override { return m_view && m_view->cycle().editable() && !m_view->isReadOnly(); }

    bool replaceSelection(const QString &replacement) override
    {
        if (!canReplace() || !m_view->textCursor().hasSelection())
            return false;
        const QTextCursor selected = m_view->textCursor();
        const qsizetype start = selected.selectionStart();
        const qsizetype end = selected.selectionEnd();
        const QString before = DocumentMirror::plainText(*m_view->document());
        if (replacement.isEmpty()) {
            // Deleting the selection is the Backspace key's edit.
            press(Qt::Key_Backspace);
        } else {
            // The new text is typed after the match's first character, inside its styles
            // (a bold word stays bold), then that character goes: both are the page's
            // typing, one step of its history.
            select(start + 1, end);
            type(replacement);
            select(start, start + 1);
            press(Qt::Key_Backspace);
        }
        return DocumentMirror::plainText(*m_view->document()) != before;
    }

    qsizetype replaceAll(const QList<TextFinder::Match> &matches, const QString &replacement) override
    {
        qsizetype replaced = 0;
        // Last first: a replacement leaves the positions before it as they were.
        for (qsizetype i = matches.size() - 1; i >= 0 && canReplace(); --i) {
            select(matches[i].start, matches[i].end());
            if (replaceSelection(replacement))
                ++replaced;
        }
        return replaced;
    }

private:
    // Typed as a committed input method text: the page's typing path.
    void type(const QString &text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(m_view, &commit);
    }

    void press(Qt::Key key)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(m_view, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(m_view, &up);
    }

};

} // namespace

FindBar *PageFindBar::attach(PageTextView *view)
{
    if (!view)
        return nullptr;
    if (FindBar *bar = FindBar::of(view))
        return bar;
    auto *bar = new FindBar(view, std::make_unique<PageTarget>(view));
    QObject::connect(view->document(), &QTextDocument::contentsChanged, bar, &FindBar::noteTextChanged);
    return bar;
}

} // namespace Tarvel
