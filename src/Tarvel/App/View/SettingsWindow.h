#pragma once

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QTabWidget;

namespace Tarvel {

class AppModel;

// The settings in four tabs: General, Editor, Files & Attachments and Advanced. Every
// control writes its setting at once and follows changes made elsewhere; rules the
// program follows without a setting are shown as fixed rows, and settings a later
// version brings as disabled controls. Controls carry their setting's key as their
// object name. One window, its place remembered; it opens on the tab shown last.
class SettingsWindow final : public QWidget
{
    Q_OBJECT

public:
    // relaunch: quits the program so that it starts again.
    SettingsWindow(AppModel &model, std::function<void()> relaunch, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    // Opens the one settings window, or brings it forward.
    static SettingsWindow *showShared(AppModel &model, std::function<void()> relaunch);
    static SettingsWindow *shared();

    QTabWidget *tabs() const { return m_tabs; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *makeGeneral();
    QWidget *makeEditor();
    QWidget *makeFiles();
    QWidget *makeAdvanced();
    // Reads every control back from the settings, without writing.
    void refresh();
    void refreshFiles();

    AppModel &m_model;
    std::function<void()> m_relaunch;
    QTabWidget *m_tabs = nullptr;
    std::optional<QUuid> m_scope;
    QList<std::function<void()>> m_refreshers;
};

} // namespace Tarvel
