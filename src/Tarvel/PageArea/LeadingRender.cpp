#include "Tarvel/PageArea/LeadingRender.h"

#include "MarkdownCore/MarkdownDocument.h"

#include <algorithm>

namespace Tarvel {

namespace {

using Tag = MarkdownBlock::Kind::Tag;

// Blocks that neither are the page's content nor decide its title.
bool isAside(const MarkdownBlock &block)
{
    return block.kind.is(Tag::frontMatter) || block.kind.is(Tag::linkReferenceDefinitions) || block.kind.is(Tag::raw);
}

// Whether a line could open a link reference or footnote definition inside some
// container: after indentation, quote and list markers, "[" and on the line "]:".
// Errs towards yes.
bool mayDefine(QByteArrayView line)
{
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '>' || c == '-' || c == '*' || c == '+' || c == '.' || c == ')'
            || (c >= '0' && c <= '9')) {
            ++i;
            continue;
        }
        break;
    }
    return i < n && line[i] == '[' && line.sliced(i).contains("]:");
}

bool restMayDefine(QByteArrayView rest)
{
    // Only lines holding "]:" are looked at closely.
    qsizetype from = 0;
    while (true) {
        const qsizetype hit = rest.indexOf("]:", from);
        if (hit < 0)
            return false;
        const qsizetype lineStart = rest.lastIndexOf('\n', hit) + 1;
        qsizetype lineEnd = rest.indexOf('\n', hit);
        if (lineEnd < 0)
            lineEnd = rest.size();
        if (mayDefine(rest.sliced(lineStart, lineEnd - lineStart)))
            return true;
        from = lineEnd;
    }
}

// The page's start, parsed: up to a line's end past twice atLeast.
struct Window
{
    MarkdownDocument document;
    qsizetype leading = 0; // its top-level blocks before the cut
    qsizetype cut = 0;
};

std::optional<Window> cutWindow(const QByteArray &bytes, qsizetype atLeast)
{
    if (bytes.size() < 2 * atLeast)
        return std::nullopt;
    const qsizetype lineEnd = bytes.indexOf('\n', 2 * atLeast);
    if (lineEnd < 0)
        return std::nullopt;
    Window window{MarkdownDocument(bytes.first(lineEnd + 1))};
    const QList<MarkdownBlock> &blocks = window.document.blocks();
    qsizetype content = 0;
    qsizetype index = 0;
    // The window's last block may go on past it.
    for (; index + 1 < blocks.size(); ++index) {
        const MarkdownBlock &block = blocks[index];
        if (block.range.start >= atLeast && content >= 2)
            break;
        // Footnotes are gathered at the page's end and numbered over the whole page.
        if (block.kind.is(Tag::footnoteDefinition))
            return std::nullopt;
        if (!isAside(block))
            ++content;
    }
    if (index + 1 >= blocks.size())
        return std::nullopt;
    window.leading = index;
    window.cut = blocks[index].range.start;
    // Definitions further down reach back into the lead.
    if (bytes.size() - window.cut < window.cut || restMayDefine(QByteArrayView(bytes).sliced(window.cut)))
        return std::nullopt;
    return window;
}

} // namespace

std::optional<qsizetype> LeadingRender::cutOffset(const QByteArray &bytes, qsizetype atLeast)
{
    const std::optional<Window> window = cutWindow(bytes, atLeast);
    return window ? std::optional(window->cut) : std::nullopt;
}

std::optional<LeadingRender> LeadingRender::make(const QByteArray &bytes, qint64 revision,
                                                 const PageRenderSettings &settings, qsizetype atLeast)
{
    const std::optional<Window> window = cutWindow(bytes, atLeast);
    if (!window)
        return std::nullopt;
    std::shared_ptr<const PageSnapshot> snapshot = PageSnapshot::render(bytes.first(window->cut), revision, settings);
    // The lead parsed on its own must give the blocks it has in the page's start.
    const QList<MarkdownBlock> &start = window->document.blocks();
    const QList<MarkdownBlock> &lead = snapshot->document->blocks();
    if (lead.size() != window->leading || !std::equal(lead.begin(), lead.end(), start.begin()))
        return std::nullopt;
    return LeadingRender{std::move(snapshot), window->cut};
}

} // namespace Tarvel
