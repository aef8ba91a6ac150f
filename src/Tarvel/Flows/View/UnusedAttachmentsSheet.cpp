/*
 * Takes the sheet through searching, choosing and done. The constructor builds every widget, hides
 * the ones not needed yet and asks the flows for the unused files; showFound then gives each file
 * a checkable row. Row n of the list stands for entry n of d->found, and updateChoice and
 * moveChecked rely on that to get from ticks to files.
 */
#include "Tarvel/Flows/View/UnusedAttachmentsSheet.h"

#include "FileOps/AttachmentPlanner.h"
#include "Tarvel/Flows/PageOperationFlows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tarvel {

// Defined here so that the header needs no AttachmentPlanner; the destructor must follow it, since
// unique_ptr deletes only a complete type.
struct UnusedAttachmentsSheet::Data
{
    QList<AttachmentPlanner::File> found;
};

UnusedAttachmentsSheet::~UnusedAttachmentsSheet() = default;

UnusedAttachmentsSheet::UnusedAttachmentsSheet(PageOperationFlows &flows, std::function<void()> close, QWidget *parent)
    : QDialog(parent)
    , m_flows(flows)
    , m_close(std::move(close))
    , d(std::make_unique<Data>())
{
    setObjectName(QStringLiteral("unusedAttachmentsSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Unused Attachments"));
    setFixedWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto *heading = new QLabel(tr("Unused Attachments"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    m_text = new QLabel(tr("Looking for files no page links to…"), this);
    m_text->setObjectName(QStringLiteral("unusedText"));
    m_text->setWordWrap(true);
    m_text->setForegroundRole(QPalette::PlaceholderText);
    m_text->setMinimumHeight(40);
    layout->addWidget(m_text);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("unusedFiles"));
    m_list->setAlternatingRowColors(true);
    m_list->setFixedHeight(240);
    m_list->hide();
    layout->addWidget(m_list);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("unusedSummary"));
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    m_summary->hide();
    layout->addWidget(m_summary);

    auto *row = new QHBoxLayout;
    row->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_confirm = new QPushButton(tr("Move to Unused"), this);
    m_confirm->setObjectName(QStringLiteral("unusedMove"));
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("unusedDone"));
    m_done->setDefault(true);
    m_cancel->hide();
    m_confirm->hide();
    row->addWidget(m_cancel);
    row->addWidget(m_confirm);
    row->addWidget(m_done);
    layout->addLayout(row);

    connect(m_cancel, &QPushButton::clicked, this, &UnusedAttachmentsSheet::reject);
    connect(m_done, &QPushButton::clicked, this, &UnusedAttachmentsSheet::reject);
    connect(m_confirm, &QPushButton::clicked, this, &UnusedAttachmentsSheet::moveChecked);
    // Also fires while showFound fills the list, so updateChoice runs on half-filled lists;
    // d->found is already set by then.
    connect(m_list, &QListWidget::itemChanged, this, &UnusedAttachmentsSheet::updateChoice);

    // The search may answer after the sheet is gone; the QPointer is null then and the answer is
    // dropped.
    QPointer<UnusedAttachmentsSheet> self(this);
    m_flows.findUnusedAttachments([self](QList<AttachmentPlanner::File> files) {
        if (!self)
            return;
        self->d->found = files;
        self->showFound();
    });
}

// Does not call QDialog::reject, so Cancel, Done and Escape hide nothing by themselves; with an
// empty m_close they have no effect.
void UnusedAttachmentsSheet::reject()
{
    if (m_close)
        m_close();
}

void UnusedAttachmentsSheet::showFound()
{
    // The buttons stay as the constructor left them, with Done alone in view.
    if (d->found.isEmpty()) {
        m_text->setText(tr("Every file in assets/ is used by a page."));
        return;
    }
    const QString unused = QStringLiteral("assets/") + AttachmentPlanner::unusedFolderName + u'/';
    m_text->setText(
        tr("No page links to these files. Move them to %1 to sort them out in the file manager — no page changes.")
            .arg(unused));
    const QLocale locale;
    for (const AttachmentPlanner::File &file : std::as_const(d->found)) {
        // mid(7) cuts the seven characters of "assets/": "assets/img/a.png" is shown as
        // "img/a.png". The item keeps the full path in Qt::UserRole.
        auto *item = new QListWidgetItem(file.path.mid(7) + QStringLiteral("    ") + locale.formattedDataSize(file.size),
                                         m_list);
        item->setData(Qt::UserRole, file.path);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    m_list->show();
    m_summary->show();
    m_done->hide();
    m_cancel->show();
    m_confirm->show();
    m_confirm->setDefault(true);
    updateChoice();
}

void UnusedAttachmentsSheet::updateChoice()
{
    qsizetype count = 0;
    qint64 bytes = 0;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->checkState() == Qt::Checked) {
            ++count;
            // value() gives a default File for a row past the end instead of failing. Two ticked
            // files of 1000 and 500 bytes make a count of 2 and 1500 bytes.
            bytes += d->found.value(row).size;
        }
    }
    m_summary->setText(tr("%n files · %1", nullptr, int(count)).arg(QLocale().formattedDataSize(bytes)));
    m_confirm->setEnabled(count > 0 && !m_moving);
}

void UnusedAttachmentsSheet::moveChecked()
{
    if (m_moving)
        return;
    QList<AttachmentPlanner::File> taken;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->checkState() == Qt::Checked)
            taken.append(d->found.value(row));
    }
    if (taken.isEmpty())
        return;
    // Set before updateChoice, which reads it to turn the button off for the time of the move.
    m_moving = true;
    updateChoice();
    QPointer<UnusedAttachmentsSheet> self(this);
    // Taken now, because the list stays usable during the move and the ticks may differ when the
    // answer comes.
    const qsizetype count = taken.size();
    m_flows.moveToUnused(taken, [self, count](bool succeeded) {
        if (!self)
            return;
        // Cleared first, or updateChoice would leave the button off. After a failure the list and
        // its ticks remain, ready for another try.
        self->m_moving = false;
        self->updateChoice();
        if (!succeeded)
            return;
        self->m_text->setText(tr("%n files moved to %1.", nullptr, int(count))
                                  .arg(QStringLiteral("assets/") + AttachmentPlanner::unusedFolderName + u'/'));
        self->m_list->hide();
        self->m_summary->hide();
        self->m_cancel->hide();
        self->m_confirm->hide();
        self->m_done->show();
        self->m_done->setDefault(true);
    });
}

} // namespace Tarvel
