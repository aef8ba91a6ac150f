#pragma once

#include <QObject>
#include <QPointer>
#include <QToolButton>

#include <functional>

class QTextEdit;

namespace Tarvel {

class AttributedText;

// The note under the page title, "Rename File and Update Links…": a link-styled button
// at the text column's left edge, just below the title's last line. It shows while the
// host offers its action and the page can be edited; a click runs the action.
class TitleNote final : public QObject
{
    Q_OBJECT
public:
    explicit TitleNote(QTextEdit *view);
    ~TitleNote() override;

    // None hides the button at once. Returns whether the note went from offered to
    // not offered or back, which takes a new placement.
    bool setAction(std::function<void()> action);
    // Places the button for the view's current layout of text, or hides it.
    void place(const AttributedText &text);

private:
    QToolButton *makeButton();

    QTextEdit *m_view;
    std::function<void()> m_action;
    QPointer<QToolButton> m_button;
};

} // namespace Tarvel
