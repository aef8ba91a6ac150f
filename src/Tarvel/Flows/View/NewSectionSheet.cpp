/*
 * Collects a name for a new section in a small dialog and hands it to a callback. The Create
 * button and the delivered value both depend on the trimmed text, so a name made of spaces counts
 * as empty. Confirming and cancelling only call back and leave the dialog visible, so the opener
 * has to close it.
 */
#include "Tarvel/Flows/View/NewSectionSheet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tarvel {

NewSectionSheet::NewSectionSheet(const QString &location, std::function<void(const QString &)> create,
                                 std::function<void()> cancel, QWidget *parent)
    : QDialog(parent)
    , m_create(std::move(create))
    , m_cancel(std::move(cancel))
{
    setObjectName(QStringLiteral("newSectionSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("New Section"));
    setFixedWidth(380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto *heading = new QLabel(tr("New Section in %1").arg(location), this);
    // Keeps markup characters in the location literal instead of letting the label guess rich
    // text.
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto *label = new QLabel(tr("Name"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("newSectionName"));
    m_name->setPlaceholderText(tr("Section name"));
    label->setBuddy(m_name);
    layout->addWidget(label);
    layout->addWidget(m_name);

    auto *note = new QLabel(
        tr("A folder with a section page is created; pages you add to it appear under it in the sidebar."), this);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(note);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_confirm = buttons->addButton(tr("Create"), QDialogButtonBox::AcceptRole);
    m_confirm->setObjectName(QStringLiteral("newSectionCreate"));
    m_confirm->setDefault(true);
    // The field starts empty and textChanged has not fired yet, so the initial state is set by
    // hand.
    m_confirm->setEnabled(false);
    layout->addWidget(buttons);

    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_confirm->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &NewSectionSheet::submit);
    connect(buttons, &QDialogButtonBox::rejected, this, &NewSectionSheet::reject);
    m_name->setFocus();
}

// Does not call QDialog::reject, so Escape, Cancel and the window's close button all end in the
// callback and the dialog stays up.
void NewSectionSheet::reject()
{
    if (m_cancel)
        m_cancel();
}

void NewSectionSheet::submit()
{
    // The field keeps the raw text, so it is trimmed again here: "  Guides " is delivered as
    // "Guides".
    const QString name = m_name->text().trimmed();
    if (!name.isEmpty() && m_create)
        m_create(name);
}

} // namespace Tarvel
