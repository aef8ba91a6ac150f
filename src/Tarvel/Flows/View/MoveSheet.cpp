/*
 * Shows the sheet for choosing where a page moves to: a filter, a list of destinations, a summary
 * and the buttons. Typing refills the list, while clicks and the arrow keys change m_selection;
 * fill and update then bring the widgets in line with it. MoveChoices decides what is listed,
 * selected and allowed. Moving needs the page contents, which arrive separately through setFiles.
 * The sheet does not close itself: it calls the move or cancel callback and leaves the rest to its
 * owner.
 */
#include "Tarvel/Flows/View/MoveSheet.h"

#include "Tarvel/Flows/MoveChoices.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace Tarvel {

struct MoveSheet::Data
{
    PageOperationSubject subject;
    QList<MoveDestination> destinations;
    // Empty until setFiles is called; until then there is no summary and Move stays disabled.
    std::optional<PageSnapshot> files;
};

// Defined here because destroying the unique_ptr needs the complete Data type, which the header
// does not have.
MoveSheet::~MoveSheet() = default;

MoveSheet::MoveSheet(const PageOperationSubject &subject, const QList<MoveDestination> &destinations, Move move,
                     std::function<void()> cancel, QWidget *parent)
    : QDialog(parent)
    , d(std::make_unique<Data>(Data{subject, destinations, std::nullopt}))
    , m_move(std::move(move))
    , m_cancel(std::move(cancel))
{
    setObjectName(QStringLiteral("moveSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Move"));
    setFixedWidth(460);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto *heading = new QLabel(tr("Move “%1” to…").arg(d->subject.title), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("moveFilter"));
    m_filter->setPlaceholderText(tr("Filter sections"));
    m_filter->installEventFilter(this);
    layout->addWidget(m_filter);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("moveDestinations"));
    m_list->setFixedHeight(220);
    // The list takes no focus, so typing and the arrow keys keep going to the filter field.
    m_list->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_list);

    // A space instead of an empty text keeps the label one line high, so the sheet does not jump
    // when a summary appears.
    m_summary = new QLabel(QStringLiteral(" "), this);
    m_summary->setObjectName(QStringLiteral("moveSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_summary);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_confirm = buttons->addButton(tr("Move"), QDialogButtonBox::AcceptRole);
    m_confirm->setObjectName(QStringLiteral("moveConfirm"));
    m_confirm->setDefault(true);
    layout->addWidget(buttons);

    connect(m_filter, &QLineEdit::textChanged, this, &MoveSheet::fill);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // Clearing and refilling the list also changes the current item. Without this guard, fill
        // would overwrite the user's selection with whatever item became current on the way.
        if (m_filling || !item)
            return;
        m_selection = item->data(Qt::UserRole).toString();
        update();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &MoveSheet::commit);
    connect(buttons, &QDialogButtonBox::rejected, this, &MoveSheet::reject);

    // The first fill also calls update, so every widget it touches must exist by now.
    fill();
    m_filter->setFocus();
}

void MoveSheet::setFiles(const QHash<QString, QByteArray> &files)
{
    d->files = files;
    update();
}

void MoveSheet::reject()
{
    // QDialog::reject is not called, so Escape and Cancel leave the sheet open until the
    // callback's owner closes it.
    if (m_cancel)
        m_cancel();
}

bool MoveSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Up and Down move the selection by -1 or 1 through the filtered destinations. Returning
        // true keeps the key from the line edit; other keys go on to it.
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            m_selection = MoveChoices::movedSelection(d->subject, d->destinations, m_filter->text(), m_selection,
                                                      key == Qt::Key_Down ? 1 : -1);
            fill();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Rebuilds the list from the filter text. m_selection itself is left alone, so a destination
// hidden by the filter is marked again once it reappears.
void MoveSheet::fill()
{
    m_filling = true;
    m_list->clear();
    const QStyle *style = QApplication::style();
    for (const MoveDestination &destination : MoveChoices::filtered(d->destinations, m_filter->text())) {
        QString caption;
        if (destination.id == d->subject.parent)
            caption = tr("current location");
        else if (destination.isPageWithChildren)
            caption = tr("page with children");
        // Three spaces for each level: a destination at depth 2 is indented by six.
        const QString indent(destination.depth * 3, u' ');
        auto *item = new QListWidgetItem(
            style->standardIcon(destination.id.isEmpty() ? QStyle::SP_DirHomeIcon
                                : destination.isPageWithChildren ? QStyle::SP_FileDialogDetailedView
                                                                 : QStyle::SP_DirIcon),
            caption.isEmpty() ? indent + destination.title : indent + destination.title + QStringLiteral("   ") + caption,
            m_list);
        item->setData(Qt::UserRole, destination.id);
        // This changes the colour and not the item's flags, so a greyed row can still be clicked;
        // whether Move is enabled is settled in update.
        if (!MoveChoices::canMoveInto(d->subject, destination))
            item->setForeground(m_list->palette().brush(QPalette::Disabled, QPalette::Text));
        if (m_selection == destination.id)
            m_list->setCurrentItem(item);
    }
    // The guard is lifted before update, which works from m_selection and not from the list's
    // current item.
    m_filling = false;
    update();
}

void MoveSheet::update()
{
    const std::optional<MoveDestination> selected =
        MoveChoices::selectedDestination(d->subject, d->destinations, m_filter->text(), m_selection);
    m_summary->setText(selected && d->files ? MoveChoices::summaryText(d->subject, *selected, *d->files)
                                           : QStringLiteral(" "));
    // Both are needed: a destination that selectedDestination accepts, and the page contents.
    m_confirm->setEnabled(selected && d->files);
}

void MoveSheet::commit()
{
    // The choice is worked out again at this moment instead of relying on the button's state, so
    // the callback gets a destination that fits the present filter and selection.
    const std::optional<MoveDestination> selected =
        MoveChoices::selectedDestination(d->subject, d->destinations, m_filter->text(), m_selection);
    if (selected && d->files && m_move)
        m_move(*selected);
}

} // namespace Tarvel
