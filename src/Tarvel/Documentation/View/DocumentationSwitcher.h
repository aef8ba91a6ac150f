#pragma once

#include "Tarvel/State/WindowRoute.h"

#include <QSet>
#include <QToolButton>
#include <QUuid>

#include <functional>

class QMenu;

namespace Tarvel {

class AppModel;
class WindowOpening;

// The control at the head of the sidebar naming the window's folder. Its menu lists
// the recent folders (the window's own checked, those that can no longer be reached
// disabled) and "Open Folder…". A chosen folder opens in a window of its own, or its
// window comes forward; the current window never changes. Whether the recent folders
// can be reached is found off the main thread whenever the recent list changes.
class DocumentationSwitcher final : public QToolButton
{
    Q_OBJECT

public:
    using DisplayName = std::function<QString()>;

    DocumentationSwitcher(AppModel &model, WindowOpening &opener, DocumentationID folder, DisplayName displayName,
                          QWidget *parent = nullptr);
    ~DocumentationSwitcher() override;

    // The recent folders found unreachable by the last completed check.
    const QSet<QUuid> &missing() const { return m_missing; }
    // Fills the menu anew from the recent list, as it is about to show.
    void fillMenu();
    // Names the folder again, after its tree changed.
    void updateLabel();

Q_SIGNALS:
    // A check of the recent folders completed.
    void missingChecked();

private:
    void checkMissing();

    AppModel &m_model;
    WindowOpening &m_opener;
    DocumentationID m_folder;
    DisplayName m_displayName;
    QMenu *m_menu;
    QSet<QUuid> m_missing;
    quint64 m_check = 0;
};

} // namespace Tarvel
