#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace Tarvel {

// The replace popup: "Replace name", a note on what is kept, "Choose File…" (the
// default button) and "Paste Image from Clipboard" (enabled only when the clipboard
// holds an image or image file). It reports the choice and holds no state.
class ReplaceForm : public QFrame
{
    Q_OBJECT
public:
    ReplaceForm(const QString &fileName, bool canPaste, std::function<void()> choose, std::function<void()> paste,
                QWidget *parent = nullptr);

    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *pasteButton() const { return m_paste; }
    QString note() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_note;
    QPushButton *m_choose;
    QPushButton *m_paste;
};

} // namespace Tarvel
