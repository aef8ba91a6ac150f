#pragma once

#include <QByteArray>
#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Tarvel {

// The page snapshot is named here by its type: this header goes into the combined moc
// unit next to the edit model's own page snapshot.
struct MoveDestination;
struct PageOperationSubject;

// The window-modal sheet that asks which folder a page moves into. It changes nothing:
// it reports the destination and leaves closing to whoever opened it. Main thread.
class MoveSheet final : public QDialog
{
    Q_OBJECT

public:
    using Move = std::function<void(const MoveDestination &destination)>;

    MoveSheet(const PageOperationSubject &subject, const QList<MoveDestination> &destinations, Move move,
              std::function<void()> cancel, QWidget *parent);
    ~MoveSheet() override;

    void setFiles(const QHash<QString, QByteArray> &files);
    const std::optional<QString> &selection() const { return m_selection; }

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void update();
    void commit();

    struct Data;
    std::unique_ptr<Data> d; // subject, destinations and page contents
    Move m_move;
    std::function<void()> m_cancel;
    std::optional<QString> m_selection;
    QLineEdit *m_filter;
    QListWidget *m_list;
    QLabel *m_summary;
    QPushButton *m_confirm;
    bool m_filling = false;
};

} // namespace Tarvel
