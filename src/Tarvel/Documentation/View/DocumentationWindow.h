#pragma once

#include "Tarvel/App/AppModel.h"
#include "Tarvel/App/View/AppActions.h"
#include "Tarvel/App/View/UnsavedPagesDialog.h"
#include "Tarvel/App/View/WindowManager.h"
#include "Tarvel/Documentation/View/FolderViewColumns.h"
#include "Tarvel/Documentation/WindowAnnouncements.h"
#include "Tarvel/Documentation/WindowTitles.h"
#include "Tarvel/Window/WindowContext.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Tarvel {

class CommandID;
class CompareSession;
class FolderBanner;
class PageBanner;
class PageDocument;
class Scheduler;
class WidgetMinimumSize;
class WindowColumns;
class WindowHandle;
class WindowNavigation;
class WindowPalettes;
class WindowPresentation;
class WindowToolbar;

// One documentation window per route. While its folder opens it shows a short text;
// once the folder is open it shows the folder's three columns (sidebar, page area and
// inspector) and follows the navigation's selection: the selected page's document goes
// to the page area and the page left is flushed. The title names the page or folder,
// the status bar carries the subtitle. A route naming a folder that is neither open
// nor remembered closes the window after three seconds.
class DocumentationWindow final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr qint64 unknownFolderDelay = 3000;

    DocumentationWindow(AppModel &model, WindowManager &windows, const WindowRoute &route, AppActions *actions,
                        std::shared_ptr<FolderViewColumns> columns, Scheduler &scheduler);
    ~DocumentationWindow() override;

    const WindowRoute &route() const { return m_route; }
    // Present once the folder view is shown.
    WindowNavigation *navigation() const { return m_navigation; }
    WindowPresentation *presentation() const { return m_presentation; }
    WindowColumns *columns() const { return m_columns; }
    PageAreaColumn *pageArea() const { return m_pageArea.get(); }
    // The palettes and sidebar filter, and the toolbar; present once the folder view is shown.
    WindowPalettes *palettes() const { return m_palettes; }
    WindowToolbar *toolbar() const { return m_toolbar; }
    const std::shared_ptr<PageDocument> &shownDocument() const { return m_shownDocument; }
    WindowTitles titles() const { return m_titles; }
    AppModel &model() const { return m_model; }
    // The window's action for a command with a shortcut; null when it has none.
    QAction *commandAction(CommandID id) const;
    // Where Undo (or Redo) goes, and the name of that step: the shown page's own edits
    // first, then the window's page operations; with the sidebar focused, the page
    // operations first.
    struct UndoStep
    {
        enum class Target { none, page, operations };
        Target target = Target::none;
        QString name;
    };
    UndoStep undoStep(bool redo) const;
    // Takes that step; beeps when there is none.
    void takeUndoStep(bool redo);
    // Shows files written for the user; the file manager by default.
    void setRevealer(std::function<void(const QList<QUrl> &)> reveal) { m_reveal = std::move(reveal); }
    // Asks for a folder and writes a copy of every open titled page there.
    void saveOpenPagesElsewhere();
    // Asks where the unavailable folder went and moves the folder there; a place that
    // is not a documentation folder is refused with an alert.
    void locateFolder();
    // The latest texts announced to assistive technologies, oldest first.
    const QStringList &announced() const { return m_announced; }
    // The banner of the shown page (failed save, changed on disk, deleted); present
    // once the folder view is shown.
    PageBanner *pageBanner() const { return m_pageBanner; }
    // Opens the compare sheet for a page that changed on disk; one comparison at a time.
    void openCompare(const std::shared_ptr<PageDocument> &document);
    CompareSession *compareSession() const;
    // Opens a page of this folder in a new tab of this window or in a window of its
    // own, in this window's mode.
    void openPageElsewhere(const QString &page, OpenTarget target);

Q_SIGNALS:
    // The folder's columns are in place: navigation() and presentation() are set.
    void folderViewShown();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void openFolder();
    void showFolder();
    void buildFolderView(OpenFolder &folder);
    // The window's state from the last session, applied; none for a new window.
    std::optional<WindowState> applyRestoredState();
    void showOpeningFailed();
    void closeUnknownFolder();
    void selectionChanged();
    void treeChanged();
    void updateTitles();
    void availabilityChanged();
    void pagesMovedOutside(const QVariantMap &userInfo);
    void scheduleStateReport();
    void reportState();
    void addCommandActions();
    void runCommand(CommandID id);
    void requestPageOperation(CommandID id);
    void registerWindow();
    void announce(const QString &text);
    QString pageTitle(const PageDocument &document) const;
    void closePage(const std::shared_ptr<PageDocument> &document);

    AppModel &m_model;
    WindowManager &m_windows;
    WindowRoute m_route;
    AppActions *m_actions;
    std::shared_ptr<FolderViewColumns> m_columnMaker;
    Scheduler &m_scheduler;
    ScheduledTimer m_unknownFolderClose;
    ScheduledTimer m_stateReport;
    QPointer<QLabel> m_text;
    QLabel *m_subtitle = nullptr;
    FolderBanner *m_banner = nullptr;
    PageBanner *m_pageBanner = nullptr;
    QPointer<QObject> m_compare;
    std::function<void(const QList<QUrl> &)> m_reveal;
    WindowNavigation *m_navigation = nullptr;
    WindowPresentation *m_presentation = nullptr;
    WindowHandle *m_handle = nullptr;
    std::shared_ptr<WidgetMinimumSize> m_minimumSize;
    WindowColumns *m_columns = nullptr;
    WindowPalettes *m_palettes = nullptr;
    WindowToolbar *m_toolbar = nullptr;
    std::unique_ptr<PageAreaColumn> m_pageArea;
    std::shared_ptr<PageDocument> m_shownDocument;
    QMetaObject::Connection m_documentState;
    QHash<int, QAction *> m_commandActions;
    WindowTitles m_titles;
    WindowAnnouncements m_announcements{[this](const QString &text) { announce(text); }};
    QStringList m_announced;
    UnsavedPagesDialog m_prompter{this};
    quint64 m_openRequest = 0;
    bool m_registered = false;
    bool m_allowClose = false;
    bool m_closing = false;
};

// Makes DocumentationWindows with the given columns (the plain ones by default).
class DocumentationWindowMaker final : public DocumentationWindowFactory
{
public:
    explicit DocumentationWindowMaker(AppActions *actions = nullptr, std::shared_ptr<FolderViewColumns> columns = {},
                                      Scheduler *scheduler = nullptr);
    QWidget *createWindow(AppModel &model, WindowManager &windows, const WindowRoute &route) override;

private:
    AppActions *m_actions;
    std::shared_ptr<FolderViewColumns> m_columns;
    Scheduler *m_scheduler;
};

} // namespace Tarvel
