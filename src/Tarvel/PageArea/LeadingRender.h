#pragma once

#include "Preview/Session/PageSnapshot.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace Tarvel {

// The first screen of a long page, rendered from its leading blocks alone while the
// whole page renders elsewhere. Only the page's start is parsed: the page is cut
// before one of the top-level blocks found there, short of the last one, where the
// bytes before the cut parse into the same blocks and nothing after it can change
// them (a footnote definition, or a link reference definition anywhere but in the
// run of definitions that may close the page, which is rendered with the lead).
// The render of those bytes is then the whole page's render in those blocks.
struct LeadingRender
{
    // How much of the page the lead holds at least, in bytes: more than a screen.
    static constexpr qsizetype leadLength = 8 * 1024;

    // The render of the bytes before the cut, and of the page's closing definitions.
    std::shared_ptr<const PageSnapshot> snapshot;
    qsizetype cut = 0;
    // The characters of the lead's text, from its start, that show blocks before its
    // last one: they stand for the same bytes in the page, and show them as the whole
    // page's render does. None when the lead's text does not say where they end.
    std::optional<qsizetype> typingLimit;

    // Where the page may be cut, at the start of a top-level block at or after
    // atLeast bytes; none when no such cut is safe, or the rest would be shorter
    // than the lead.
    static std::optional<qsizetype> cutOffset(const QByteArray &bytes, qsizetype atLeast = leadLength);
    // The lead of bytes rendered with settings; none when the page is not cut.
    static std::optional<LeadingRender> make(const QByteArray &bytes, qint64 revision, const PageRenderSettings &settings,
                                             qsizetype atLeast = leadLength);
};

} // namespace Tarvel
