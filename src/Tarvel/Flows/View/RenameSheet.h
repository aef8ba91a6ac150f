#pragma once

#include <QByteArray>
#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Tarvel {

// The page snapshot is named here by its type: this header goes into the combined moc
// unit next to the edit model's own page snapshot.
struct PageOperationSubject;

// The window-modal sheet that asks for a page's new title and whether its file and the
// links to it follow. It changes nothing: it reports the choice and leaves closing to
// whoever opened it. Main thread.
class RenameSheet final : public QDialog
{
    Q_OBJECT

public:
    using Rename = std::function<void(const QString &title, bool renameFile, bool updateLinks)>;
    using Titles = std::function<QString(const QString &path)>;

    RenameSheet(const PageOperationSubject &subject, Titles titles, Rename rename, std::function<void()> cancel,
                QWidget *parent);
    ~RenameSheet() override;

    // The page contents, once read; the previews and "Rename" wait for them.
    void setFiles(const QHash<QString, QByteArray> &files);

    void reject() override;

private:
    void update();
    void confirm();

    struct Data;
    std::unique_ptr<Data> d; // subject, page contents and the edited choices
    Titles m_titles;
    Rename m_rename;
    std::function<void()> m_cancel;
    QLineEdit *m_title;
    QCheckBox *m_renameFile;
    QLabel *m_namePreview;
    QCheckBox *m_updateLinks;
    QLabel *m_linkingTitles;
    QPushButton *m_confirm;
};

} // namespace Tarvel
