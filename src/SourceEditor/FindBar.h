#pragma once

#include "SourceEditor/TextFinder.h"

#include <QFrame>
#include <QPointer>
#include <QTextCursor>

#include <memory>

class QAbstractScrollArea;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Tarvel {

// What a find bar searches: the text of one view, its selection and, where the view
// can be edited, replacements made through the view's own edit path.
class FindTarget
{
public:
    virtual ~FindTarget() = default;
    // The searched text, one character for each of the view's positions.
    virtual QString text() = 0;
    // The selection as (start, end).
    virtual std::pair<qsizetype, qsizetype> selection() const = 0;
    // Selects the range and scrolls it into view.
    virtual void select(qsizetype start, qsizetype end) = 0;
    // Marks every match; a view that cannot may leave it to the selection.
    virtual void highlight(const QList<TextFinder::Match> &matches) { Q_UNUSED(matches); }
    virtual bool canReplace() const = 0;
    // Replaces the selected match; false when the view refused.
    virtual bool replaceSelection(const QString &replacement) = 0;
    // Replaces every match as one undo step; how many were replaced.
    virtual qsizetype replaceAll(const QList<TextFinder::Match> &matches, const QString &replacement) = 0;
};

// The selection part of a find target over a text edit with a cursor (a QTextEdit or
// a QPlainTextEdit); the view may go away before the bar.
template<class View>
class CursorFindTarget : public FindTarget
{
public:
    explicit CursorFindTarget(View *view) : m_view(view) {}

    std::pair<qsizetype, qsizetype> selection() const override
    {
        if (!m_view)
            return {0, 0};
        const QTextCursor cursor = m_view->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }

    void select(qsizetype start, qsizetype end) override
    {
        if (!m_view)
            return;
        QTextCursor cursor = m_view->textCursor();
        cursor.setPosition(int(start));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        m_view->setTextCursor(cursor);
        m_view->ensureCursorVisible();
    }

protected:
    QPointer<View> m_view;
};

// The find bar of a text view: it floats at the top of the view's visible area,
// finds as the user types, steps through the matches (Return, Shift+Return, the
// arrows), closes with Escape and, in its replace form, replaces the selected match
// or all of them. It belongs to the view and lives as long as it.
class FindBar final : public QFrame
{
    Q_OBJECT

public:
    FindBar(QAbstractScrollArea *view, std::unique_ptr<FindTarget> target);
    ~FindBar() override;

    // The bar of a view, when one was attached.
    static FindBar *of(QWidget *view);

    QLineEdit *queryField() const { return m_query; }
    QLineEdit *replacementField() const { return m_replacement; }
    QString statusText() const;
    bool showsReplace() const;
    FindTarget &target() const { return *m_target; }

public Q_SLOTS:
    void showFind();
    void showFindAndReplace();
    void findNext();
    void findPrevious();
    void useSelectionForFind();
    void replace();
    void replaceAllMatches();
    void close();
    // The searched text changed under the bar: while it is open, its matches, count and
    // marks are found again once the change is done.
    void noteTextChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void open(bool withReplace);
    void search(bool fromSelectionStart);
    void step(bool backward);
    void place();
    void updateStatus();
    void refresh();
    QString readText();

    QPointer<QAbstractScrollArea> m_view;
    std::unique_ptr<FindTarget> m_target;
    QLineEdit *m_query = nullptr;
    QLabel *m_status = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QPushButton *m_done = nullptr;
    QWidget *m_replaceRow = nullptr;
    QLineEdit *m_replacement = nullptr;
    QPushButton *m_replace = nullptr;
    QPushButton *m_replaceAll = nullptr;
    QList<TextFinder::Match> m_matches;
    std::optional<qsizetype> m_current;
    QString m_replacedNotice;
    // Set while the bar itself reads or edits the text, whose changes it already knows.
    bool m_busy = false;
    bool m_refreshPending = false;
};

} // namespace Tarvel
