#pragma once

#include <QDialog>
#include <QSet>

#include <functional>

class QListWidget;

namespace Tarvel {

// The sheet in which the user takes items off the window toolbar and puts them back:
// one check box per item, applied at once; "Restore Defaults" shows every item again.
class ToolbarCustomizeSheet final : public QDialog
{
    Q_OBJECT

public:
    ToolbarCustomizeSheet(const QSet<QString> &hidden, std::function<void(const QSet<QString> &)> apply,
                          QWidget *parent);

    QListWidget *list() const { return m_list; }

private:
    void restoreDefaults();
    QSet<QString> hiddenItems() const;

    QListWidget *m_list = nullptr;
    std::function<void(const QSet<QString> &)> m_apply;
};

} // namespace Tarvel
