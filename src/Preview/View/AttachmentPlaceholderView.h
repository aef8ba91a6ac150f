#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Tarvel {

class AttachmentPlaceholder;

// The row that stands in the page for one file or pasted image being added: an icon,
// the placeholder's message, a progress bar while copying, and Cancel, or Try Again
// and Remove after a failure. Follows the placeholder by itself.
class AttachmentPlaceholderView : public QFrame
{
    Q_OBJECT
public:
    AttachmentPlaceholderView(AttachmentPlaceholder *placeholder, double zoom, QWidget *parent);

    AttachmentPlaceholder *placeholder() const { return m_placeholder; }
    QString message() const;
    QProgressBar *progressBar() const { return m_progress; }
    QList<QPushButton *> buttons() const;

private:
    void refresh();

    QPointer<AttachmentPlaceholder> m_placeholder;
    QLabel *m_icon;
    QLabel *m_message;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    QPushButton *m_retry;
    QPushButton *m_remove;
};

} // namespace Tarvel
