/*
 * Turns the outcome of a page write into text: sentences for the user and short forms for output
 * streams. The wording depends on the failure's kind alone, except for the general kind, whose own
 * text is put into the message. A failed write result prints its failure through the failure's own
 * printer, so both show the same form.
 */
#include "Tarvel/Documents/SaveFailure.h"
#include "Tarvel/Documents/WriteResult.h"

#include <QCoreApplication>

#include <ostream>

namespace Tarvel {

// Cuts at the first full stop and keeps it: "Disk full. Try again." gives "Disk full." Text
// without a stop gets one, so "Disk full" gives the same result, and an empty message stays empty.
// If the stop comes first, the rest is used: ".x" gives "x.", and "." alone comes back unchanged.
QString SaveFailure::firstSentence(const QString &message)
{
    const qsizetype stop = message.indexOf(u'.');
    if (stop < 0)
        return message.isEmpty() ? message : message + u'.';
    const QString before = message.left(stop);
    if (!before.isEmpty())
        return before + u'.';
    const QString after = message.mid(stop + 1);
    return after.isEmpty() ? message : after + u'.';
}

QString SaveFailure::message() const
{
    switch (kind) {
    case Kind::diskFull:
        return QCoreApplication::translate(
            "Tarvel", "Tarvel couldn’t save this page because the disk is full. Your changes are still here. "
                      "Free up space, then try again — or save a copy somewhere else.");
    case Kind::permission:
        return QCoreApplication::translate(
            "Tarvel", "Tarvel couldn’t save this page because it no longer has permission to write to it. "
                      "Your changes are still here. Fix access in the file manager, then try again — or save "
                      "a copy somewhere else.");
    case Kind::locked:
        return QCoreApplication::translate(
            "Tarvel", "Tarvel couldn’t save this page because the file is locked. Your changes are still here. "
                      "Unlock it in the file manager, then try again — or save a copy somewhere else.");
    case Kind::outsideFolder:
        return QCoreApplication::translate(
            "Tarvel", "Tarvel didn’t save this page because its file lies outside the documentation folder. "
                      "Your changes are still here — save a copy somewhere else.");
    // Leaves the switch for the general message below, which also gives the function a return
    // value for a kind outside the enumeration.
    case Kind::other:
        break;
    }
    return QCoreApplication::translate("Tarvel", "Tarvel couldn’t save this page. %1 Your changes are still here. "
                                                 "Try again — or save a copy somewhere else.")
        .arg(text);
}

void PrintTo(const SaveFailure &failure, std::ostream *out)
{
    switch (failure.kind) {
    case SaveFailure::Kind::other: *out << "other(\"" << failure.text.toStdString() << "\")"; break;
    case SaveFailure::Kind::diskFull: *out << "diskFull"; break;
    case SaveFailure::Kind::permission: *out << "permission"; break;
    case SaveFailure::Kind::locked: *out << "locked"; break;
    case SaveFailure::Kind::outsideFolder: *out << "outsideFolder"; break;
    }
}

// Prints the kind with its payload. A hash is shortened to its first 12 hex digits, which stand
// for 6 of its 32 bytes, and the ellipsis marks the cut.
void PrintTo(const WriteResult &result, std::ostream *out)
{
    switch (result.kind) {
    case WriteResult::Kind::saved:
        *out << "saved(" << result.hash.toHex().left(12).toStdString() << "…)";
        break;
    case WriteResult::Kind::conflict:
        *out << "conflict(";
        if (result.modified)
            *out << result.modified->seconds << "." << result.modified->nanoseconds;
        else
            *out << "no date";
        *out << ")";
        break;
    case WriteResult::Kind::failed:
        *out << "failed(";
        PrintTo(result.failure, out);
        *out << ")";
        break;
    }
}

} // namespace Tarvel
