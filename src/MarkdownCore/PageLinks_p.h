#pragma once

#include "MarkdownCore/PageLink.h"

#include <QList>

namespace Tarvel {

class MarkdownDocument;
class MarkdownSource;
struct MarkdownBlock;

namespace PageLinks {

// extract; with onlyUsableDefinitions false every block is parsed with all of the
// page's definitions, the plain form that the filtered one must equal.
QList<PageLink> extractLinks(const MarkdownDocument &document, bool onlyUsableDefinitions);
QList<PageLink> extractLinks(const MarkdownSource &source, const QList<MarkdownBlock> &topLevel,
                             bool onlyUsableDefinitions);
// Every block that may hold a link parsed, none read by the quick scan: what the
// scan's facts must equal.
QList<PageLink> parsedLinks(const MarkdownSource &source, const QList<MarkdownBlock> &topLevel);

} // namespace PageLinks
} // namespace Tarvel
