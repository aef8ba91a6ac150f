/*
 * Runs one window-modal dialog around a single text field, which starts with the text
 * ConflictText::prefill makes from the conflict and ends as the bytes ConflictText::accepted makes
 * from the edited text. The result leaves only through the used signal, so whoever opens the
 * dialog has to connect to it. Cancel closes without emitting it.
 */
#include "Tarvel/Compare/View/ConflictEditor.h"

#include "Tarvel/Compare/ConflictText.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tarvel {

ConflictEditor::ConflictEditor(const BlockMerge::Conflict &conflict, QWidget *parent)
    : QDialog(parent)
    , m_conflict(conflict)
    , m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("conflictEditor"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(560);
    auto *heading = new QLabel(tr("%1 — write the result").arg(conflict.section), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *explanation =
        new QLabel(tr("Both versions are below, the disk version first. Edit them into the text you want to keep."), this);
    explanation->setWordWrap(true);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    m_text->setObjectName(QStringLiteral("conflictText"));
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setMinimumHeight(240);
    m_text->setPlainText(ConflictText::prefill(conflict));

    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("conflictCancelButton"));
    auto *use = new QPushButton(tr("Use This Text"), this);
    use->setObjectName(QStringLiteral("useTextButton"));
    // Return presses this button while the focus is outside the text field; inside the field it
    // inserts a line break as usual.
    use->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(use, &QPushButton::clicked, this, &ConflictEditor::useText);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(use);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(explanation);
    // The width is fixed, so only the height can grow, and the stretch gives all of that growth to
    // the text.
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
}

void ConflictEditor::useText()
{
    // Emitted before accept(), so a directly connected slot has handled the bytes by the time the
    // dialog hides and reports that it finished.
    Q_EMIT used(ConflictText::accepted(m_conflict, m_text->toPlainText()));
    accept();
}

} // namespace Tarvel
