/*
 * Turns a page's state into the short status line a user reads and into a compact form for
 * streams. Both depend on the kind alone, apart from the few kinds that carry a detail such as a
 * place, a failure or a timestamp.
 */
#include "Tarvel/Documents/PageDocumentState.h"

#include <QCoreApplication>

#include <ostream>

namespace Tarvel {

std::optional<QString> PageDocumentState::statusText() const
{
    // There is no default case, so a compiler can warn when a new kind lacks a text. Rest is the
    // one kind listed here that shows nothing.
    switch (kind) {
    case Kind::failed:
        return QCoreApplication::translate("Tarvel", "⚠ Couldn’t Save — changes are kept in this window");
    case Kind::conflict:
        return QCoreApplication::translate("Tarvel", "⚠ Changed on Disk — autosave paused");
    case Kind::moved:
        return QCoreApplication::translate("Tarvel", "Moved to %1").arg(place);
    case Kind::rest:
        return std::nullopt;
    case Kind::unsaved:
        return QCoreApplication::translate("Tarvel", "● Unsaved Changes");
    case Kind::saving:
        return QCoreApplication::translate("Tarvel", "Saving…");
    case Kind::saved:
        return QCoreApplication::translate("Tarvel", "Saved");
    case Kind::updated:
        return QCoreApplication::translate("Tarvel", "Updated from Disk");
    case Kind::deleted:
        return QCoreApplication::translate("Tarvel", "⚠ Deleted on Disk");
    }
    return std::nullopt;
}

void PrintTo(const PageDocumentState &state, std::ostream *out)
{
    // Indexed by the numeric value of the kind, so the order and number of names must match the
    // enumeration.
    static const char *const names[] = {"failed", "conflict", "moved", "rest", "unsaved",
                                        "saving", "saved", "updated", "deleted"};
    *out << names[int(state.kind)];
    // A conflict without a modification time prints its bare name.
    if (state.kind == PageDocumentState::Kind::failed) {
        *out << "(";
        PrintTo(state.failure, out);
        *out << ")";
    } else if (state.kind == PageDocumentState::Kind::moved) {
        *out << "(" << state.place.toStdString() << ")";
    } else if (state.kind == PageDocumentState::Kind::conflict && state.modified) {
        *out << "(" << state.modified->seconds << "." << state.modified->nanoseconds << ")";
    }
}

} // namespace Tarvel
