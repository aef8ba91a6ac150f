/*
 * Fills a checkable list from the customizable toolbar items and reports the ids of the unchecked
 * rows through the callback after each change. The check boxes are the only record of the choice:
 * hiddenItems() gathers the set afresh from the rows for each change the user makes. Restoring the
 * defaults checks the rows in silence and then reports once, with an empty set.
 */
#include "Tarvel/Toolbar/View/ToolbarCustomizeSheet.h"

#include "Tarvel/Toolbar/ToolbarItems.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tarvel {

namespace {
constexpr int idRole = Qt::UserRole;
}

ToolbarCustomizeSheet::ToolbarCustomizeSheet(const QSet<QString> &hidden,
                                             std::function<void(const QSet<QString> &)> apply, QWidget *parent)
    : QDialog(parent)
    , m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("customizeToolbarSheet"));
    setWindowTitle(tr("Customize Toolbar"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Choose the items the toolbar shows. Some appear only in a wide or "
                                    "narrow window, in Focus Mode or with a table expanded."),
                                 this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("toolbarItems"));
    for (const CustomizableToolbarItem &item : customizableToolbarItems()) {
        // Giving the list as parent already appends the row.
        auto *row = new QListWidgetItem(item.title, m_list);
        row->setData(idRole, item.id);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        row->setCheckState(hidden.contains(item.id) ? Qt::Unchecked : Qt::Checked);
    }
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *restore = buttons->addButton(tr("Restore Defaults"), QDialogButtonBox::ResetRole);
    restore->setObjectName(QStringLiteral("restoreToolbarDefaults"));
    QPushButton *done = buttons->addButton(tr("Done"), QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    layout->addWidget(buttons);
    // Connected only after the rows are filled: setting the first check states would otherwise
    // call m_apply with a half-built list.
    connect(m_list, &QListWidget::itemChanged, this, [this] {
        if (m_apply)
            m_apply(hiddenItems());
    });
    connect(restore, &QPushButton::clicked, this, &ToolbarCustomizeSheet::restoreDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

QSet<QString> ToolbarCustomizeSheet::hiddenItems() const
{
    QSet<QString> hidden;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        if (item->checkState() != Qt::Checked)
            hidden.insert(item->data(idRole).toString());
    }
    return hidden;
}

void ToolbarCustomizeSheet::restoreDefaults()
{
    // Without the blocker each row checked again would report a set still holding the later
    // unchecked ones. The marks still repaint, since the list's model is not blocked.
    const QSignalBlocker quiet(m_list);
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setCheckState(Qt::Checked);
    if (m_apply)
        m_apply({});
}

} // namespace Tarvel
