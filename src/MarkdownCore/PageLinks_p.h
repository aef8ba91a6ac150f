#pragma once

#include "MarkdownCore/PageLink.h"

#include <QList>

namespace Tarvel {

class MarkdownDocument;

namespace PageLinks {

// extract; with onlyUsableDefinitions false every block is parsed with all of the
// page's definitions, the plain form that the filtered one must equal.
QList<PageLink> extractLinks(const MarkdownDocument &document, bool onlyUsableDefinitions);

} // namespace PageLinks
} // namespace Tarvel
