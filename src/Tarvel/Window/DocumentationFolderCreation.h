#pragma once

#include "Platform/FileSystem.h"

#include <QString>

#include <optional>

namespace Tarvel {

// Creates a new documentation folder at `path`: the folder itself (never missing
// parents) and its first page "README.md" holding "# ", the folder's name and a line
// feed, created without replacing anything. Returns the first failure unchanged; a
// folder made before a failed README write stays.
std::optional<FileError> createDocumentationFolder(const QString &path);

} // namespace Tarvel
