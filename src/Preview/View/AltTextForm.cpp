/*
 * Builds a popup for editing one text and reports the outcome through two callbacks. Buttons and
 * keys all lead to finish(), which picks the callback and disarms both, so at most one runs in the
 * form's life. Keys arrive by two paths: eventFilter() sees those meant for the field before the
 * field does, and keyPressEvent() gets those that reach the form itself.
 */
#include "Preview/View/AltTextForm.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tarvel {

AltTextForm::AltTextForm(const QString &text, std::function<void(QString)> done, std::function<void()> cancel,
                         QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_field(new QPlainTextEdit(this))
    , m_done(new QPushButton(tr("Done"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_onDone(std::move(done))
    , m_onCancel(std::move(cancel))
{
    setObjectName(QStringLiteral("altTextForm"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(340);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *heading = new QLabel(this);
    heading->setTextFormat(Qt::RichText);
    heading->setWordWrap(true);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // The label reads rich text, so the translations are escaped first; a bare ampersand or angle
    // bracket in one would be taken as markup.
    heading->setText(QStringLiteral("<b>%1</b><span style=\"color:%2\">%3</span>")
                         .arg(tr("Alt text").toHtmlEscaped(), secondary.name(),
                              tr(" — read by screen readers, shown if the image can’t load").toHtmlEscaped()));
    column->addWidget(heading);
    m_field->setPlainText(text);
    m_field->setAccessibleName(tr("Alt text"));
    // Tab moves on to the buttons instead of typing a tab into the text.
    m_field->setTabChangesFocus(true);
    const int line = QFontMetrics(m_field->font()).lineSpacing();
    // With a line spacing of 16 the field is between 60 and 108 high.
    m_field->setMinimumHeight(3 * line + 12);
    m_field->setMaximumHeight(6 * line + 12);
    // The editor would take Return as a line break of its own, so the form has to see the key
    // first.
    m_field->installEventFilter(this);
    column->addWidget(m_field);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *note = new QLabel(tr("Separate from the caption · saved in the image link"), this);
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    note->setFont(small);
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setWordWrap(true);
    row->addWidget(note, 1);
    row->addSpacing(8);
    row->addWidget(m_cancel);
    row->addWidget(m_done);
    m_done->setDefault(true);
    column->addLayout(row);
    connect(m_done, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    m_field->setFocus();
    m_field->selectAll();
}

void AltTextForm::finish(bool confirmed)
{
    // Each callback runs once: the controller closes the form from inside it.
    auto done = std::move(m_onDone);
    auto cancel = std::move(m_onCancel);
    // A moved-from function has no defined content, so both are emptied explicitly. The callbacks
    // live on in the locals, even if the call destroys the form, and nothing after the call
    // touches a member.
    m_onDone = nullptr;
    m_onCancel = nullptr;
    if (confirmed && done)
        done(m_field->toPlainText());
    else if (!confirmed && cancel)
        cancel();
}

bool AltTextForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return submits; Shift+Return keeps a line break in the field.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            finish(true);
            // Returning true keeps the key from the editor, which would otherwise add a line break
            // as well.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            finish(false);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void AltTextForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(false);
        return;
    }
    // Shift makes no difference here, as there is no text to break outside the field.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        finish(true);
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace Tarvel
