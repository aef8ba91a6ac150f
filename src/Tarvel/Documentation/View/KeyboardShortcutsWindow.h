#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace Tarvel {

// Lists, menu by menu, the commands with a keyboard shortcut or key hint; typing in
// the search field keeps the rows whose title contains the text.
class KeyboardShortcutsWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit KeyboardShortcutsWindow(QWidget *parent = nullptr);

    // The one window, made on first use and brought forward.
    static KeyboardShortcutsWindow *showShared();

    QLineEdit *searchField() const { return m_search; }
    QTreeWidget *list() const { return m_list; }

private:
    void rebuild();

    QLineEdit *m_search = nullptr;
    QTreeWidget *m_list = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace Tarvel
