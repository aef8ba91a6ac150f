#pragma once

#include "Preview/Links/LinkTargets.h"
#include "Workspace/DocumentationTree.h"

#include <QString>
#include <QStringList>

namespace Tarvel {

class LinkIndex;

// The link targets of one page, from value snapshots of the folder (it only lists the
// attachments folder), safe off the main thread. linkIndex may be null (no headings
// then); recent is newest first.
LinkTargets buildLinkTargets(const DocumentationTree &tree, const QString &currentPageID, const LinkIndex *linkIndex,
                             const QStringList &recent);

} // namespace Tarvel
