#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace Tarvel {

// The window-modal sheet that names a new section. It only collects the name (trimmed)
// and leaves closing to whoever opened it. Main thread.
class NewSectionSheet final : public QDialog
{
    Q_OBJECT

public:
    NewSectionSheet(const QString &location, std::function<void(const QString &name)> create,
                    std::function<void()> cancel, QWidget *parent);

    void reject() override;

private:
    void submit();

    std::function<void(const QString &)> m_create;
    std::function<void()> m_cancel;
    QLineEdit *m_name;
    QPushButton *m_confirm;
};

} // namespace Tarvel
