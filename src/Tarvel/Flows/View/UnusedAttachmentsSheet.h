#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace Tarvel {

class PageOperationFlows;

// The window-modal sheet that lists the files in "assets" no page links to and moves
// the checked ones into "assets/_unused" with one undo step. It never deletes a file
// and leaves closing to whoever opened it. Main thread.
class UnusedAttachmentsSheet final : public QDialog
{
    Q_OBJECT

public:
    // `flows` must outlive the sheet.
    UnusedAttachmentsSheet(PageOperationFlows &flows, std::function<void()> close, QWidget *parent);
    ~UnusedAttachmentsSheet() override;

    void reject() override;

private:
    struct Data;
    void showFound();
    void updateChoice();
    void moveChecked();

    PageOperationFlows &m_flows;
    std::function<void()> m_close;
    std::unique_ptr<Data> d;
    QLabel *m_text;
    QListWidget *m_list;
    QLabel *m_summary;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
    QPushButton *m_done;
    bool m_moving = false;
};

} // namespace Tarvel
