/*
 * Runs find and replace over a FindTarget from a bar placed at the top right of a scroll area's
 * viewport. Typing or toggling the case box goes through search, while the arrows and Return in
 * the find field go through step; both find the matches again in freshly read text, move the
 * target's selection and end in updateStatus. The view's selection, not a stored index, is where a
 * search starts. Outside changes reported to noteTextChanged are gathered into one refresh, and
 * m_busy keeps out those that the bar causes itself.
 */
#include "SourceEditor/FindBar.h"

#include <QAbstractScrollArea>
#include <algorithm>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

constexpr int margin = 8;
constexpr int widest = 560;

QToolButton *arrowButton(QWidget *parent, Qt::ArrowType arrow, const QString &name, const QString &help)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

FindBar::FindBar(QAbstractScrollArea *view, std::unique_ptr<FindTarget> target)
    : QFrame(view)
    , m_view(view)
    , m_target(std::move(target))
{
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setAccessibleName(tr("Find"));

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setSpacing(4);

    auto *findRow = new QHBoxLayout;
    findRow->setSpacing(4);
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("findField"));
    m_query->setPlaceholderText(tr("Find"));
    m_query->setAccessibleName(tr("Find"));
    m_query->setClearButtonEnabled(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_previous = arrowButton(this, Qt::UpArrow, QStringLiteral("findPrevious"), tr("Previous Match"));
    m_next = arrowButton(this, Qt::DownArrow, QStringLiteral("findNext"), tr("Next Match"));
    m_matchCase = new QCheckBox(tr("Match Case"), this);
    m_matchCase->setObjectName(QStringLiteral("findMatchCase"));
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("findDone"));
    // In a dialog a push button is auto-default and could take Return, which here belongs to the
    // two fields and is handled in eventFilter.
    m_done->setAutoDefault(false);
    findRow->addWidget(m_query, 1);
    findRow->addWidget(m_status);
    findRow->addWidget(m_previous);
    findRow->addWidget(m_next);
    findRow->addWidget(m_matchCase);
    findRow->addWidget(m_done);
    rows->addLayout(findRow);

    m_replaceRow = new QWidget(this);
    auto *replaceRow = new QHBoxLayout(m_replaceRow);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    replaceRow->setSpacing(4);
    m_replacement = new QLineEdit(m_replaceRow);
    m_replacement->setObjectName(QStringLiteral("replaceField"));
    m_replacement->setPlaceholderText(tr("Replace"));
    m_replacement->setAccessibleName(tr("Replace"));
    m_replace = new QPushButton(tr("Replace"), m_replaceRow);
    m_replace->setObjectName(QStringLiteral("replaceButton"));
    m_replace->setAutoDefault(false);
    m_replaceAll = new QPushButton(tr("All"), m_replaceRow);
    m_replaceAll->setObjectName(QStringLiteral("replaceAllButton"));
    m_replaceAll->setToolTip(tr("Replace All"));
    m_replaceAll->setAccessibleName(tr("Replace All"));
    m_replaceAll->setAutoDefault(false);
    replaceRow->addWidget(m_replacement, 1);
    replaceRow->addWidget(m_replace);
    replaceRow->addWidget(m_replaceAll);
    rows->addWidget(m_replaceRow);
    // Hidden explicitly, because showsReplace asks for this flag and has to report false until the
    // replace form is opened.
    m_replaceRow->hide();

    connect(m_query, &QLineEdit::textChanged, this, [this] { search(true); });
    connect(m_matchCase, &QCheckBox::toggled, this, [this] { search(true); });
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_done, &QPushButton::clicked, this, &FindBar::close);
    connect(m_replace, &QPushButton::clicked, this, &FindBar::replace);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindBar::replaceAllMatches);
    m_query->installEventFilter(this);
    m_replacement->installEventFilter(this);
    // Escape closes the bar from any of its controls, not only from its fields.
    for (QWidget *control : std::initializer_list<QWidget *>{m_previous, m_next, m_matchCase, m_done, m_replace,
                                                             m_replaceAll})
        control->installEventFilter(this);
    // No layout of the view manages the bar, so the view's resizes are watched to place it again.
    if (m_view)
        m_view->installEventFilter(this);
    hide();
    updateStatus();
}

FindBar::~FindBar() = default;

FindBar *FindBar::of(QWidget *view)
{
    // Relies on the object name and the parent set in the constructor. Looking at direct children
    // only keeps the bar of a nested view from being returned for the outer one.
    return view ? view->findChild<FindBar *>(QStringLiteral("findBar"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool FindBar::showsReplace() const
{
    // Asks for the row's own flag rather than isVisible, so the answer stays true for the replace
    // form while the bar itself is closed.
    return !m_replaceRow->isHidden();
}

QString FindBar::statusText() const
{
    return m_status->text();
}

void FindBar::showFind()
{
    open(false);
}

void FindBar::showFindAndReplace()
{
    open(true);
}

// The order matters: the replace row is set first because place takes the height from the size
// hint, and the bar is shown before search, which marks and selects matches only while the bar is
// visible.
void FindBar::open(bool withReplace)
{
    m_replaceRow->setVisible(withReplace);
    const bool editable = m_target->canReplace();
    for (QWidget *control : {static_cast<QWidget *>(m_replacement), static_cast<QWidget *>(m_replace),
                             static_cast<QWidget *>(m_replaceAll)}) {
        control->setEnabled(editable);
        control->setToolTip(editable ? QString() : tr("This page can't be edited here, so nothing can be replaced"));
    }
    // The loop above emptied this tooltip too, and the button's label alone says only "All".
    if (m_replaceAll->isEnabled())
        m_replaceAll->setToolTip(tr("Replace All"));
    show();
    place();
    raise();
    m_query->setFocus(Qt::ShortcutFocusReason);
    m_query->selectAll();
    search(true);
}

void FindBar::close()
{
    // Closing a closed bar must not pull the focus into the view.
    if (isHidden())
        return;
    hide();
    // An empty list takes the marks away. The query stays in its field, so findNext can go on with
    // it after closing.
    m_target->highlight({});
    if (m_view)
        m_view->setFocus(Qt::OtherFocusReason);
}

void FindBar::findNext()
{
    step(false);
}

void FindBar::findPrevious()
{
    step(true);
}

void FindBar::useSelectionForFind()
{
    // Read before open, whose search for the old query can move the selection. Only the first line
    // is used: a selection of "foo", a line break and "bar" searches for "foo", and one that
    // starts with a line break counts as empty.
    const auto [start, end] = m_target->selection();
    const QString selected = readText().mid(start, end - start).section(QLatin1Char('\n'), 0, 0);
    if (selected.isEmpty()) {
        QApplication::beep();
        return;
    }
    if (isHidden())
        open(false);
    // A changed text triggers search through textChanged. With the same text no signal comes, and
    // the search already made stands.
    m_query->setText(selected);
    m_query->selectAll();
}

void FindBar::search(bool fromSelectionStart)
{
    m_replacedNotice.clear();
    const QString text = readText();
    m_matches = TextFinder::matches(text, m_query->text(), {m_matchCase->isChecked()});
    m_current.reset();
    // While the bar is hidden the matches are still computed, but the view's marks and selection
    // are left alone.
    if (isVisible())
        m_target->highlight(m_matches);
    if (!m_matches.isEmpty()) {
        const auto [start, end] = m_target->selection();
        // Looking from the selection's start lets a match grow while the user types: with "ca"
        // selected at 10 to 12, adding "t" looks from 10, where "cat" begins; from 12 that match
        // would already lie behind.
        m_current = TextFinder::nearest(m_matches, fromSelectionStart ? start : end, false);
        if (m_current && isVisible())
            m_target->select(m_matches[*m_current].start, m_matches[*m_current].end());
    }
    updateStatus();
}

void FindBar::step(bool backward)
{
    // With nothing to look for, a step opens the bar so that a query can be typed.
    if (m_query->text().isEmpty()) {
        open(false);
        return;
    }
    // Unlike open, this leaves the focus where it is, so stepping from the text view keeps the
    // keyboard there.
    if (isHidden()) {
        show();
        place();
        raise();
    }
    m_replacedNotice.clear();
    // Searched again rather than taken from m_matches, which can be out of date: refresh runs
    // later, and not at all while the bar is hidden.
    m_matches = TextFinder::matches(readText(), m_query->text(), {m_matchCase->isChecked()});
    m_target->highlight(m_matches);
    const auto [start, end] = m_target->selection();
    // Going forward starts at the selection's end and going back at its start, so the selected
    // match isn't the next one found. With 10 to 13 selected, the next is sought from 13 and the
    // previous from 10.
    m_current = TextFinder::nearest(m_matches, backward ? start : end, backward);
    if (m_current)
        m_target->select(m_matches[*m_current].start, m_matches[*m_current].end());
    else
        QApplication::beep();
    updateStatus();
}

void FindBar::replace()
{
    if (!m_target->canReplace() || m_query->text().isEmpty()) {
        QApplication::beep();
        return;
    }
    const auto [start, end] = m_target->selection();
    const QList<TextFinder::Match> found =
        TextFinder::matches(readText(), m_query->text(), {m_matchCase->isChecked()});
    // Both ends have to agree: with a match at 4 to 7, a selection of 4 to 6 isn't on it, and the
    // call then only steps.
    const bool onMatch = std::any_of(found.cbegin(), found.cend(), [&](const TextFinder::Match &match) {
        return match.start == start && match.end() == end;
    });
    // Only a selected match is replaced; otherwise the next one is selected first.
    bool replaced = false;
    if (onMatch) {
        // Changes reported during the edit are ignored, since step searches again right after. The
        // rollback puts back the former value, so nesting with readText works.
        const QScopedValueRollback busy(m_busy, true);
        replaced = m_target->replaceSelection(m_replacement->text());
    }
    // A refused replacement stops here, so the bar doesn't step on as if the match had been
    // replaced.
    if (onMatch && !replaced) {
        QApplication::beep();
        return;
    }
    step(false);
}

void FindBar::replaceAllMatches()
{
    if (!m_target->canReplace() || m_query->text().isEmpty()) {
        QApplication::beep();
        return;
    }
    const QList<TextFinder::Match> found =
        TextFinder::matches(readText(), m_query->text(), {m_matchCase->isChecked()});
    if (found.isEmpty()) {
        QApplication::beep();
        return;
    }
    qsizetype replaced = 0;
    {
        const QScopedValueRollback busy(m_busy, true);
        replaced = m_target->replaceAll(found, m_replacement->text());
    }
    // The replacement may itself contain the query: replacing "a" with "aa" leaves matches to mark
    // and count.
    m_matches = TextFinder::matches(readText(), m_query->text(), {m_matchCase->isChecked()});
    m_target->highlight(m_matches);
    m_current.reset();
    updateStatus();
    // Written after updateStatus, which would otherwise overwrite it. The number is what the
    // target reports, not the number of matches found.
    m_replacedNotice = tr("%n replaced", nullptr, int(replaced));
    m_status->setText(m_replacedNotice);
}

QString FindBar::readText()
{
    // A page may finish building its text while it is read.
    const QScopedValueRollback busy(m_busy, true);
    return m_target->text();
}

void FindBar::noteTextChanged()
{
    // Several changes within one turn of the event loop lead to a single refresh, as the pending
    // flag turns away the later ones. The zero timer is bound to this object, so it doesn't fire
    // once the bar is gone.
    if (m_busy || m_refreshPending || isHidden())
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, &FindBar::refresh);
}

// Finds the matches again after an outside change without selecting any, unlike search and step,
// so that the cursor of someone editing the text isn't moved.
void FindBar::refresh()
{
    // Cleared before the early returns; if it stayed set, noteTextChanged would ignore later
    // changes.
    m_refreshPending = false;
    if (isHidden() || m_query->text().isEmpty())
        return;
    QList<TextFinder::Match> found = TextFinder::matches(readText(), m_query->text(), {m_matchCase->isChecked()});
    // An unchanged result leaves the label alone, so a notice of how many were replaced survives
    // it.
    if (found == m_matches)
        return;
    m_matches = std::move(found);
    m_replacedNotice.clear();
    m_target->highlight(m_matches);
    // The current match stays current while it is still selected.
    const auto [start, end] = m_target->selection();
    m_current.reset();
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        if (m_matches[i].start == start && m_matches[i].end() == end)
            m_current = i;
    }
    updateStatus();
}

// m_current counts from zero, so 2 among 7 matches shows as "3 of 7". Without a current match only
// the total is shown.
void FindBar::updateStatus()
{
    const bool any = !m_matches.isEmpty();
    m_previous->setEnabled(any);
    m_next->setEnabled(any);
    if (m_query->text().isEmpty())
        m_status->clear();
    else if (!any)
        m_status->setText(tr("No matches"));
    else if (m_current)
        m_status->setText(tr("%1 of %2").arg(*m_current + 1).arg(m_matches.size()));
    else
        m_status->setText(m_matches.size() == 1 ? tr("%n match", nullptr, 1)
                                                : tr("%n matches", nullptr, int(m_matches.size())));
}

void FindBar::place()
{
    if (!m_view)
        return;
    const QRect area = m_view->viewport()->geometry();
    // At most 560 and at least 200 wide: a viewport of 800 gives 560, one of 300 gives 284. At 150
    // the bar keeps 200 and the clamp below holds it to the left edge, so it reaches past the
    // right one.
    const int width = std::min(widest, std::max(area.width() - 2 * margin, 200));
    const int height = sizeHint().height();
    setGeometry(std::max(area.left(), area.right() - width - margin), area.top() + 4, width, height);
}

bool FindBar::focusNextPrevChild(bool next)
{
    // The bar is a child of its text view, which keeps Tab for typing: the focus goes
    // round the bar's own controls instead, so a Tab never reaches the text.
    QList<QWidget *> chain;
    // This list is the Tab order. Checking visibility relative to the bar leaves out the replace
    // controls while their row is hidden.
    for (QWidget *control : std::initializer_list<QWidget *>{m_query, m_previous, m_next, m_matchCase, m_done,
                                                             m_replacement, m_replace, m_replaceAll}) {
        if (control->isVisibleTo(this) && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
            chain.append(control);
    }
    if (chain.isEmpty())
        return true;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype count = chain.size();
    // Adding count - 1 steps back without going negative: from 0 among 5 controls it gives 4. When
    // the focus is on none of them, the first one gets it.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    // The view is only observed: returning false lets it handle its own events, and its keys are
    // never looked at here.
    if (watched == m_view) {
        if (event->type() == QEvent::Resize && isVisible())
            place();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (watched != m_query && watched != m_replacement)
        return false;
    // Returning true below keeps the key from going on to the field. Shift reverses the direction
    // only in the find field; in the replace field Return replaces either way.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == m_replacement)
            replace();
        else if (key->modifiers() & Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
        return true;
    }
    return false;
}

} // namespace Tarvel
