#pragma once

#include "Platform/FileAttributes.h"
#include "Tarvel/Documents/SaveFailure.h"

#include <QByteArray>

#include <optional>

namespace Tarvel {

// What one page write did. Only the payload of the result's own kind is set.
struct WriteResult
{
    enum class Kind { saved, conflict, failed };

    Kind kind = Kind::saved;
    QByteArray hash;                        // saved: SHA-256 (32 bytes) of the bytes written
    std::optional<FileTimestamp> modified;  // conflict: the file's modification time, if known
    SaveFailure failure;                    // failed

    static WriteResult saved(QByteArray hash) { return {Kind::saved, std::move(hash), {}, {}}; }
    static WriteResult conflict(std::optional<FileTimestamp> modified) { return {Kind::conflict, {}, modified, {}}; }
    static WriteResult failed(SaveFailure failure) { return {Kind::failed, {}, {}, std::move(failure)}; }

    friend bool operator==(const WriteResult &, const WriteResult &) = default;
};

void PrintTo(const WriteResult &result, std::ostream *out);

} // namespace Tarvel
