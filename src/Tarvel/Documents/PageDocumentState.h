#pragma once

#include "Platform/FileAttributes.h"
#include "Tarvel/Documents/SaveFailure.h"

#include <QString>

#include <iosfwd>
#include <optional>

namespace Tarvel {

// A page document's status (PageDocument::State). Only the payload of the state's
// own kind is set, so equality compares kind and payload.
struct PageDocumentState
{
    enum class Kind { failed, conflict, moved, rest, unsaved, saving, saved, updated, deleted };

    Kind kind = Kind::rest;
    SaveFailure failure;                   // failed
    std::optional<FileTimestamp> modified; // conflict: the disk file's modification time
    QString place;                         // moved: the page's new place

    static PageDocumentState failed(SaveFailure failure) { return {Kind::failed, std::move(failure), {}, {}}; }
    static PageDocumentState conflict(std::optional<FileTimestamp> modified) { return {Kind::conflict, {}, modified, {}}; }
    static PageDocumentState moved(QString place) { return {Kind::moved, {}, {}, std::move(place)}; }
    static PageDocumentState rest() { return {Kind::rest, {}, {}, {}}; }
    static PageDocumentState unsaved() { return {Kind::unsaved, {}, {}, {}}; }
    static PageDocumentState saving() { return {Kind::saving, {}, {}, {}}; }
    static PageDocumentState saved() { return {Kind::saved, {}, {}, {}}; }
    static PageDocumentState updated() { return {Kind::updated, {}, {}, {}}; }
    static PageDocumentState deleted() { return {Kind::deleted, {}, {}, {}}; }

    // The status line's text; none for rest.
    std::optional<QString> statusText() const;

    friend bool operator==(const PageDocumentState &, const PageDocumentState &) = default;
};

void PrintTo(const PageDocumentState &state, std::ostream *out);

} // namespace Tarvel
