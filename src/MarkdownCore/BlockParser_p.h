#pragma once

#include "MarkdownCore/MarkdownDocument.h"

namespace Tarvel {

// Turns one page into its document; lives for one parse, so ids start at 0 every time.
class BlockParser
{
public:
    static void parse(MarkdownDocument &document, bool countsMarkers);
    // Fills document, whose source is set, from previous by parsing again only the
    // blocks around the bytes that differ; false where that could differ from a
    // whole parse, leaving document's blocks to be thrown away.
    static bool update(const MarkdownDocument &previous, MarkdownDocument &document);
};

// Footnote label of [from, to): "[^label]:" after optional spaces and tabs, the
// label non-empty and free of spaces and tabs.
std::optional<QString> footnoteLabel(const QByteArray &bytes, qsizetype from, qsizetype to);

} // namespace Tarvel
