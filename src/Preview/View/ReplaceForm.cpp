/*
 * Builds the popup that offers two ways to replace a file and hands the choice to callbacks given
 * by the caller. The constructor makes the whole form, and each button's click runs its callback.
 * Return and Enter in the form itself are turned into a click on the choose button, so keyboard
 * and mouse share one path.
 */
#include "Preview/View/ReplaceForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tarvel {

ReplaceForm::ReplaceForm(const QString &fileName, bool canPaste, std::function<void()> choose,
                         std::function<void()> paste, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_note(new QLabel(this))
    , m_choose(new QPushButton(tr("Choose File…"), this))
    , m_paste(new QPushButton(tr("Paste Image from Clipboard"), this))
{
    setObjectName(QStringLiteral("replaceForm"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(300);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto *title = new QLabel(tr("Replace %1").arg(fileName), this);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    // A file name containing characters that look like markup is shown as written, not rendered as
    // rich text.
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    // A new file of the same name takes the old one's place (it goes to the Trash).
    m_note->setText(tr("Alt text and caption are kept. The old file stays in assets/ unless the new file has its name."));
    m_note->setWordWrap(true);
    m_note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_note);
    column->addSpacing(4);
    m_choose->setDefault(true);
    m_paste->setEnabled(canPaste);
    column->addWidget(m_choose);
    column->addWidget(m_paste);
    // The callback lives in the connection. An empty one makes the click do nothing.
    connect(m_choose, &QPushButton::clicked, this, [choose = std::move(choose)] {
        if (choose)
            choose();
    });
    connect(m_paste, &QPushButton::clicked, this, [paste = std::move(paste)] {
        if (paste)
            paste();
    });
    m_choose->setFocus();
}

QString ReplaceForm::note() const
{
    return m_note->text();
}

void ReplaceForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A QFrame has no dialog handling to send Return to the default button, so it is done here
        // for a key no child took.
        m_choose->click();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace Tarvel
