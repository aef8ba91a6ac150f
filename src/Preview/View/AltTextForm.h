#pragma once

#include <QFrame>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace Tarvel {

// The alt text popup: a heading, a field of three to six lines starting from the
// image's alt text, and Cancel and Done. Return and Done report the text as typed
// (line breaks included, not trimmed); Escape and Cancel report the cancel. Closing it
// by a click elsewhere reports nothing.
class AltTextForm : public QFrame
{
    Q_OBJECT
public:
    AltTextForm(const QString &text, std::function<void(QString)> done, std::function<void()> cancel,
                QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    QPushButton *doneButton() const { return m_done; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(bool confirmed);

    QPlainTextEdit *m_field;
    QPushButton *m_done;
    QPushButton *m_cancel;
    std::function<void(QString)> m_onDone;
    std::function<void()> m_onCancel;
};

} // namespace Tarvel
