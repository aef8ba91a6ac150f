#pragma once

#include "MarkdownCore/MarkdownDocument.h"

namespace Tarvel {

// Turns one page into its document; lives for one parse, so ids start at 0 every time.
class BlockParser
{
public:
    // With kept, also hands out the tree the blocks were read from (none for a page
    // the library does not parse).
    static void parse(MarkdownDocument &document, bool countsMarkers, std::shared_ptr<const PageParse> *kept = nullptr);
    // Fills document, whose source is set, from previous by parsing again only the
    // blocks around the bytes that differ; false where that could differ from a
    // whole parse, leaving document's blocks to be thrown away.
    static bool update(const MarkdownDocument &previous, MarkdownDocument &document);
    // The same where the bytes that differ, replaced ([start, end) there holding
    // insertedLength bytes here), are whole body rows of one top-level table that
    // stay rows of it: the blocks are previous's, the table and those after it moved.
    static bool updateTableRows(const MarkdownDocument &previous, MarkdownDocument &document, ByteRange replaced,
                                qsizetype insertedLength);
    // The markers MarkdownDocument(bytes) counts; with linkedParse, those counted from
    // a parse with the autolink extension and inexact inline positions, which the
    // document's own count must equal.
    static QList<MarkdownDocument::CountedMarker> countedMarkers(const QByteArray &bytes, bool linkedParse);
};

// Footnote label of [from, to): "[^label]:" after optional spaces and tabs, the
// label non-empty and free of spaces and tabs.
std::optional<QString> footnoteLabel(const QByteArray &bytes, qsizetype from, qsizetype to);

} // namespace Tarvel
