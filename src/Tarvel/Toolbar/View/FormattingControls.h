#pragma once

#include "Tarvel/Toolbar/FormattingState.h"

#include <QEvent>
#include <QWidget>

class QMenu;
class QToolButton;

namespace Tarvel {

// A formatting command on its way to the focused editor: sent to the focus widget
// and then to its parents until one accepts it; a command nobody accepts is dropped.
class FormattingActionEvent final : public QEvent
{
public:
    static QEvent::Type eventType();
    explicit FormattingActionEvent(FormattingAction action);
    FormattingAction action() const { return m_action; }

    // Returns whether a widget accepted it.
    static bool send(FormattingAction action);

private:
    FormattingAction m_action;
};

// The row of formatting controls in the toolbar: the text style menu, bold, italic,
// link, lists, table and insert controls (the compact row keeps only the two menus).
// It edits nothing itself: every control sends its command to the focused editor.
class FormattingControls final : public QWidget
{
    Q_OBJECT

public:
    explicit FormattingControls(QWidget *parent = nullptr);

    void setState(const FormattingState &state);
    const FormattingState &state() const { return m_state; }
    QString styleName() const;

    QToolButton *button(const QString &name) const; // "style", "bold", "italic", "link", "lists", "table", "insert"
    QMenu *styleMenu() const { return m_styleMenu; }
    QMenu *listsMenu() const { return m_listsMenu; }
    QMenu *insertMenu() const { return m_insertMenu; }

Q_SIGNALS:
    // Each command a control sent, whether or not an editor took it.
    void sent(FormattingAction action);

private:
    void rebuild();
    void fill(QMenu *menu, const QList<FormattingItem> &items, const QList<int> &separatorsBefore);
    void trigger(FormattingAction action);

    FormattingState m_state;
    QToolButton *m_style = nullptr;
    QToolButton *m_bold = nullptr;
    QToolButton *m_italic = nullptr;
    QToolButton *m_link = nullptr;
    QToolButton *m_lists = nullptr;
    QToolButton *m_table = nullptr;
    QToolButton *m_insert = nullptr;
    QMenu *m_styleMenu = nullptr;
    QMenu *m_listsMenu = nullptr;
    QMenu *m_insertMenu = nullptr;
};

} // namespace Tarvel
