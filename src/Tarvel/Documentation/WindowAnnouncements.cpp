/*
 * Turns changes in the page's state, the folder's availability and the footer into texts for the
 * post callback. The three observe methods share one pattern: compare with the remembered value,
 * return on a repeat, store the new value, then decide whether it deserves a text. The outer
 * optional of each remembered value tells "never observed" from "observed as none".
 */
#include "Tarvel/Documentation/WindowAnnouncements.h"

#include <QCoreApplication>

namespace Tarvel {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("Tarvel::WindowAnnouncements", text);
}

} // namespace

void WindowAnnouncements::observePage(const std::optional<PageDocumentState> &state, const QString &title)
{
    // Observing no document and then a failed page does speak, because "none" counted as the first
    // value; starting with the failed page stays silent.
    const bool first = !m_page.has_value();
    if (!first && *m_page == state)
        return;
    // Stored before posting, so a callback that observes the same state again returns early. The
    // title is not compared, and a rename alone posts nothing.
    m_page = state;
    if (first || !state)
        return;
    if (const std::optional<QString> text = pageStateText(*state, title))
        m_post(*text);
}

void WindowAnnouncements::observeAvailability(bool isUnavailable, const QString &folderName)
{
    const bool first = !m_unavailable.has_value();
    if (!first && *m_unavailable == isUnavailable)
        return;
    m_unavailable = isUnavailable;
    if (!first)
        m_post(availabilityText(isUnavailable, folderName));
}

void WindowAnnouncements::observeFooter(const std::optional<PageOperations::Footer> &footer)
{
    // Footers are told apart by id, not by text: a new footer with the same wording is spoken
    // again, while new wording under the same id is not.
    const std::optional<QUuid> id = footer ? std::optional(footer->id) : std::nullopt;
    const bool first = !m_footer.has_value();
    if (!first && *m_footer == id)
        return;
    m_footer = id;
    if (!first && footer)
        m_post(footer->text);
}

std::optional<QString> WindowAnnouncements::pageStateText(const PageDocumentState &state, const QString &title)
{
    using Kind = PageDocumentState::Kind;
    switch (state.kind) {
    case Kind::failed:
        // Both arguments go in with one arg call, so a title that itself contains "%2" is not
        // filled with the message.
        return translated("Couldn’t Save “%1”. %2").arg(title, firstSentence(state.failure.message()));
    case Kind::conflict:
        return translated("“%1” changed on disk. Autosave is paused for this page.").arg(title);
    case Kind::moved:
        return translated("Moved to %1").arg(state.place);
    case Kind::updated:
        return translated("Updated from Disk");
    case Kind::deleted:
        return translated("“%1” was deleted on disk. The text shown is the last version Tarvel had.").arg(title);
    // The quiet kinds are listed instead of using a default, so compilers can warn when a new kind
    // is not handled.
    case Kind::rest:
    case Kind::unsaved:
    case Kind::saving:
    case Kind::saved:
        break;
    }
    return std::nullopt;
}

QString WindowAnnouncements::availabilityText(bool isUnavailable, const QString &folderName)
{
    if (isUnavailable)
        return translated("Folder Unavailable. “%1” is no longer available; edits are kept in this window.")
            .arg(folderName);
    return translated("“%1” is available again.").arg(folderName);
}

QString WindowAnnouncements::firstSentence(const QString &message)
{
    return SaveFailure::firstSentence(message);
}

} // namespace Tarvel
