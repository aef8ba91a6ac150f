/*
 * Carries out a link's classified action through one of two replaceable openers and returns the
 * outcome: an unset opener, or a desktop opener that returns false, turns the action into a
 * refusal.
 */
#include "Preview/View/LinkOpener.h"

#include <QApplication>
#include <QDesktopServices>

namespace Tarvel {

LinkOpener::LinkOpener() : m_desktop([](const QUrl &url) { return QDesktopServices::openUrl(url); }) {}

LinkAction LinkOpener::follow(const RenderLink &link, Qt::KeyboardModifiers modifiers) const
{
    LinkAction action = classifyLink(link, m_folder);
    bool done = false;
    switch (action.tag) {
    case LinkAction::Tag::openPage:
        if (m_page) {
            m_page(action.page, action.anchor, modifiers);
            done = true;
        }
        break;
    case LinkAction::Tag::openDesktop:
    case LinkAction::Tag::openFile: done = m_desktop && m_desktop(action.url); break;
    case LinkAction::Tag::refuse: break;
    }
    if (!done) {
        QApplication::beep();
        // A link refused by classifyLink keeps its own reason; only a failed opening gets this
        // one.
        if (action.tag != LinkAction::Tag::refuse)
            action = LinkAction::refused(LinkAction::Refusal::none);
    }
    return action;
}

} // namespace Tarvel
