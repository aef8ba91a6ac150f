#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;

namespace Tarvel {

// The list of a diagram file's pages that the footer's "3 of 12" button opens: a
// filter field from 9 pages on (it takes the keyboard focus; arrows move the
// highlight, Return chooses), then the pages that match, the one on show checked.
// Not scaled by the page zoom. Closes before it calls choose.
class PagePicker : public QFrame
{
    Q_OBJECT
public:
    PagePicker(QStringList names, int selected, std::function<void(int)> choose, QWidget *parent = nullptr);

    // The page indices listed for a filter, in page order: every page for a filter of
    // only spaces and tabs; else those whose name holds the trimmed filter (ignoring
    // case) or whose 1-based number is exactly it.
    static QList<int> matches(const QString &filter, const QStringList &names);

    QLineEdit *filterField() const { return m_filter; }
    QListWidget *list() const { return m_list; }
    // The row the keyboard is on: the highlight, else the page on show, else the first.
    int currentRow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill();
    void pick(int row);

    QStringList m_names;
    int m_selected = 0;
    std::function<void(int)> m_choose;
    QLineEdit *m_filter = nullptr;
    QListWidget *m_list = nullptr;
    QList<int> m_matches;
    std::optional<int> m_highlighted;
};

} // namespace Tarvel
