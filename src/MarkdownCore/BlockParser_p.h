#pragma once

#include "MarkdownCore/MarkdownDocument.h"

namespace Tarvel {

// Turns one page into its document; lives for one parse, so ids start at 0 every time.
class BlockParser
{
public:
    static void parse(MarkdownDocument &document, bool countsMarkers);
};

// Footnote label of [from, to): "[^label]:" after optional spaces and tabs, the
// label non-empty and free of spaces and tabs.
std::optional<QString> footnoteLabel(const QByteArray &bytes, qsizetype from, qsizetype to);

} // namespace Tarvel
