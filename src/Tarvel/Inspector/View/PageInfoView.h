#pragma once

#include "Tarvel/Inspector/PageInfo.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace Tarvel {

class OpenFolder;
class WindowNavigation;

// The inspector's Info tab: where the selected page sits and which file holds it,
// its dates and length, the pages linking to it, its attachments, its broken links
// and what of it only the Markdown mode edits. The page facts are loaded off the
// main thread when the selection or the tree changes (the newest load wins); the
// link sections follow the folder's link index at once. It changes nothing.
class PageInfoView final : public QScrollArea
{
    Q_OBJECT

public:
    // Opens a page in a new window (true) or a new tab (false).
    using PageOpener = std::function<void(const QString &page, bool newWindow)>;

    PageInfoView(OpenFolder &folder, WindowNavigation *navigation, PageOpener openElsewhere,
                 QWidget *parent = nullptr);
    ~PageInfoView() override;

    const std::optional<PageInfo> &info() const { return m_info; }
    // Ctrl+Shift or Alt: a new window; Ctrl: a new tab; else the page in place.
    void openLinkingPage(const QString &page, Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    // The facts of a finished load are shown.
    void infoShown();

private:
    void reload();
    void rebuild();

    QPointer<OpenFolder> m_folder;
    QPointer<WindowNavigation> m_navigation;
    PageOpener m_openElsewhere;
    std::optional<PageInfo> m_info;
    quint64 m_generation = 0;
    QWidget *m_column = nullptr;
};

} // namespace Tarvel
