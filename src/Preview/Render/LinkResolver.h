#pragma once

#include "Workspace/LinkIndex.h"

#include <QString>

#include <functional>

namespace Tarvel {

// Resolves a destination exactly as written in the page being rendered; callers
// bind it to the folder's link index. Called synchronously on the caller's thread.
using LinkResolver = std::function<LinkIndex::Resolution(const QString &destination)>;

// Resolves against the files below `folder` as they are on disk, for a page at
// `pageFile` within it: for when no link index is at hand. Safe on any thread.
LinkResolver resolverOnDisk(const QString &folder, const QString &pageFile);

} // namespace Tarvel
