#pragma once

#include "Preview/Pointer/LinkSafety.h"

#include <Qt>

#include <functional>

namespace Tarvel {

// Follows the links a page hands to its host, within the safety rules of
// classifyLink: pages through the page opener, web and mail addresses and files of
// the folder through the desktop opener (QDesktopServices unless replaced; tests
// record instead). A refused link beeps and opens nothing. Main thread only.
class LinkOpener
{
public:
    using DesktopOpener = std::function<bool(const QUrl &url)>;
    using PageOpener = std::function<void(const QString &page, const std::optional<QString> &anchor,
                                          Qt::KeyboardModifiers modifiers)>;

    LinkOpener();

    void setFolder(const QString &folder) { m_folder = folder; }
    const QString &folder() const { return m_folder; }
    void setDesktopOpener(DesktopOpener opener) { m_desktop = std::move(opener); }
    void setPageOpener(PageOpener opener) { m_page = std::move(opener); }

    // What was done: the classified action, or a refusal when nobody could carry it out.
    LinkAction follow(const RenderLink &link, Qt::KeyboardModifiers modifiers) const;

private:
    QString m_folder;
    DesktopOpener m_desktop;
    PageOpener m_page;
};

} // namespace Tarvel
