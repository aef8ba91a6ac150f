#pragma once

#include "Preview/Tables/ExpandedTableModel.h"
#include "Tarvel/State/TableWindowSession.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QLabel;
class QStackedWidget;

namespace Tarvel {

class AppModel;
class ExpandedTablePane;
class OpenFolder;
class PageDocument;

// A window of its own for one table of one page: finds the route's open folder and
// page, shows the table in an expanded table pane (editable as the route says), is
// named after the table and the page, and says the table is no longer on the page
// while the folder is closed or the page is gone. Its zoom and undo keys act on its
// table and page. At least 600 × 400.
class TableWindow final : public QMainWindow
{
    Q_OBJECT
public:
    TableWindow(AppModel &model, TableWindowSession::Entry entry, QWidget *parent = nullptr);
    ~TableWindow() override;

    const TableWindowSession::Entry &entry() const { return m_entry; }
    const std::shared_ptr<ExpandedTableModel> &tableModel() const { return m_tableModel; }
    ExpandedTablePane *pane() const;
    QLabel *unavailableLabel() const { return m_unavailable; }
    QLabel *subtitleLabel() const { return m_subtitle; }

Q_SIGNALS:
    // The user closed the window.
    void closedByUser();
    // The table's identity or ordinal became known or moved.
    void entryChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();
    void showPane(OpenFolder &folder, const std::shared_ptr<PageDocument> &document);
    void showUnavailable();

    AppModel &m_model;
    TableWindowSession::Entry m_entry;
    std::shared_ptr<ExpandedTableModel> m_tableModel = std::make_shared<ExpandedTableModel>();
    QString m_title;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_unavailable = nullptr;
    QLabel *m_subtitle = nullptr;
    QPointer<ExpandedTablePane> m_pane;
    QPointer<OpenFolder> m_folder;
    quint64 m_openRequest = 0;
};

// The table windows of the program: opened on request, written to the state folder
// as they open, change and close, and opened again at the next launch.
class TableWindows final : public QObject
{
    Q_OBJECT
public:
    // The one set of the application model, made on first use.
    static TableWindows &of(AppModel &model);

    TableWindow *open(const TableWindowRoute &route, std::optional<QString> identity = std::nullopt);
    // The windows of the last session.
    void restore();
    QList<TableWindow *> windows() const;

private:
    explicit TableWindows(AppModel &model);
    void write();

    AppModel &m_model;
    QList<QPointer<TableWindow>> m_windows;
};

} // namespace Tarvel
