#pragma once

#include "Tarvel/App/AppModel.h"
#include "Tarvel/App/View/WindowManager.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QMessageBox;
class QVBoxLayout;

namespace Tarvel {

// The front door: open a folder, create documentation, drop a folder, reopen a
// recent folder. It also shows every interactive open's progress (a sheet with
// Cancel) and its error.
class WelcomeWindow final : public QWidget
{
    Q_OBJECT

public:
    WelcomeWindow(AppModel &model, WindowManager &windows, QWidget *parent = nullptr);
    ~WelcomeWindow() override;

    // The chooser used by "Open Folder…" and "Locate…"; tests put in their own.
    using FolderChooser = std::function<void(QWidget *parent, const QString &startFolder,
                                             std::function<void(const std::optional<QUrl> &)> chosen)>;
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // The save dialog of "New Documentation…".
    void setLocationChooser(FolderChooser chooser) { m_chooseLocation = std::move(chooser); }

    void chooseAndOpenFolder(const QString &startFolder = {});
    void createDocumentation();

    static FolderChooser standardFolderChooser();
    static FolderChooser standardLocationChooser();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuildRecent();
    void followOpenState();
    void setDropTargeted(bool targeted);

    AppModel &m_model;
    WindowManager &m_windows;
    FolderChooser m_chooseFolder;
    FolderChooser m_chooseLocation;
    QVBoxLayout *m_recentRows = nullptr;
    QFrame *m_dropHint = nullptr;
    QCheckBox *m_showAtLaunch = nullptr;
    QPointer<QDialog> m_openingSheet;
    QLabel *m_openingTitle = nullptr;
    QLabel *m_openingText = nullptr;
    QPointer<QMessageBox> m_errorAlert;
};

} // namespace Tarvel
