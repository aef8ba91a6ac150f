/*
 * Shows the pages that match the filter and hands the chosen page index to a callback. refill()
 * rebuilds m_matches and the list widget together, so list row r stands for page m_matches[r];
 * pick() relies on this to turn a row into a page. Clicks and Return both end in pick(), while an
 * event filter on the field catches the arrow keys.
 */
#include "Preview/View/Diagrams/PagePicker.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

// Narrower than QString::trimmed(): other white space, such as a no-break space, stays part of the
// query.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

PagePicker::PagePicker(QStringList names, int selected, std::function<void(int)> choose, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_names(std::move(names)), m_selected(selected), m_choose(std::move(choose))
{
    // The popup deletes itself once closed, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(tr("Page"));
    m_filter->installEventFilter(this);
    m_filter->setVisible(m_names.size() >= 9);
    connect(m_filter, &QLineEdit::textChanged, this, [this] {
        // Typing moves the highlight to the first match, even when the page on show is among the
        // matches.
        m_highlighted = 0;
        refill();
    });
    m_list = new QListWidget(this);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setUniformItemSizes(true);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { pick(m_list->row(item)); });
    column->addWidget(m_filter);
    column->addWidget(m_list);
    setFixedWidth(260);
    // Needs both the field and the list. A hidden field has empty text, so short files list every
    // page.
    refill();
    if (m_names.size() > 8)
        m_filter->setFocus(Qt::PopupFocusReason);
}

QList<int> PagePicker::matches(const QString &filter, const QStringList &names)
{
    const QString query = trimSpacesAndTabs(filter).toLower();
    QList<int> result;
    for (int i = 0; i < names.size(); ++i) {
        // The number must match whole: "3" does not find page 13 by its number, though it does
        // find a page named "Step 13".
        if (query.isEmpty() || names.at(i).toLower().contains(query) || QString::number(i + 1) == query)
            result.append(i);
    }
    return result;
}

int PagePicker::currentRow() const
{
    if (m_highlighted)
        return *m_highlighted;
    // Turns a page index into a row: with matches 2, 5, 7 and page 5 on show, the row is 1.
    const qsizetype at = m_matches.indexOf(m_selected);
    return at >= 0 ? int(at) : 0;
}

void PagePicker::refill()
{
    m_matches = matches(m_filter->text(), m_names);
    m_list->clear();
    for (int index : std::as_const(m_matches)) {
        auto *item = new QListWidgetItem(QStringLiteral("%1\t%2").arg(m_names.at(index)).arg(index + 1), m_list);
        item->setCheckState(index == m_selected ? Qt::Checked : Qt::Unchecked);
        // Leaves out ItemIsUserCheckable, so a click chooses the page instead of toggling its
        // check mark.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // Grows by 24 pixels a row up to 264, which is 11 rows; longer lists scroll.
    m_list->setFixedHeight(std::min(24 * int(m_matches.size()), 264));
    if (!m_matches.isEmpty()) {
        m_list->setCurrentRow(currentRow());
        // On opening, the page on show is centred; once there is a highlight, the list scrolls no
        // further than needed.
        m_list->scrollToItem(m_list->currentItem(), m_highlighted ? QAbstractItemView::EnsureVisible
                                                                  : QAbstractItemView::PositionAtCenter);
    }
    adjustSize();
}

void PagePicker::pick(int row)
{
    // With no matches the row passed in for Return is 0 or -1, and both are turned away here with
    // the popup left open.
    if (row < 0 || row >= m_matches.size())
        return;
    const int index = m_matches.at(row);
    // The callback and the index are copied to locals because close() sets off the widget's
    // deletion; nothing after it touches a member.
    const auto choose = m_choose;
    close();
    if (choose)
        choose(index);
}

bool PagePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_filter || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        pick(currentRow());
        return true;
    }
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        const int count = int(m_matches.size());
        // Steps from currentRow(), so the first arrow press starts at the page on show. The ends
        // stop the movement; it does not wrap round.
        m_highlighted = key == Qt::Key_Down ? std::min(count - 1, currentRow() + 1) : std::max(0, currentRow() - 1);
        if (count > 0) {
            m_list->setCurrentRow(*m_highlighted);
            m_list->scrollToItem(m_list->currentItem(), QAbstractItemView::EnsureVisible);
        }
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace Tarvel
