#pragma once

#include "Preview/Session/PageSnapshot.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace Tarvel {

class MarkdownDocument;

// The first screen of a long page, rendered from its leading blocks alone while the
// whole page renders elsewhere. The page is cut before one of its top-level blocks,
// where the bytes before the cut parse into the same blocks and nothing after it
// changes them (link reference or footnote definitions further down): the render
// of those bytes is then the whole page's render in those blocks.
struct LeadingRender
{
    // How much of the page the lead holds at least, in bytes: more than a screen.
    static constexpr qsizetype leadLength = 8 * 1024;

    std::shared_ptr<const MarkdownDocument> document; // the whole page, parsed
    std::shared_ptr<const PageSnapshot> snapshot;     // the render of the bytes before the cut
    qsizetype cut = 0;

    // Where document's page may be cut, at the start of a top-level block at or after
    // atLeast bytes; none when no such cut is safe, or the rest would be shorter
    // than the lead.
    static std::optional<qsizetype> cutOffset(const MarkdownDocument &document, qsizetype atLeast = leadLength);
    // The lead of bytes rendered with settings; none when the page is not cut.
    static std::optional<LeadingRender> make(const QByteArray &bytes, qint64 revision, const PageRenderSettings &settings,
                                             qsizetype atLeast = leadLength);
};

} // namespace Tarvel
