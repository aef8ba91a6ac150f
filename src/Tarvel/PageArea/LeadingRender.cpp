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

} // namespace

std::optional<qsizetype> LeadingRender::cutOffset(const MarkdownDocument &document, qsizetype atLeast)
{
    const QList<MarkdownBlock> &blocks = document.blocks();
    const QByteArrayView bytes = document.source().bytes();
    qsizetype content = 0;
    qsizetype index = 0;
    for (; index < blocks.size(); ++index) {
        const MarkdownBlock &block = blocks[index];
        if (block.range.start >= atLeast && content >= 2)
            break;
        if (!isAside(block))
            ++content;
    }
    if (index >= blocks.size())
        return std::nullopt;
    const qsizetype cut = blocks[index].range.start;
    if (bytes.size() - cut < cut)
        return std::nullopt;
    // Definitions further down reach back into the lead; footnotes are gathered at
    // the page's end and numbered over the whole page.
    bool defined = false;
    document.forEachBlock([&](const MarkdownBlock &block) {
        if (block.kind.is(Tag::footnoteDefinition)
            || (block.kind.is(Tag::linkReferenceDefinitions) && block.range.end > cut))
            defined = true;
    });
    if (defined || restMayDefine(bytes.sliced(cut)))
        return std::nullopt;
    return cut;
}

std::optional<LeadingRender> LeadingRender::make(const QByteArray &bytes, qint64 revision,
                                                 const PageRenderSettings &settings, qsizetype atLeast)
{
    if (bytes.size() < 2 * atLeast)
        return std::nullopt;
    auto document = std::make_shared<const MarkdownDocument>(bytes);
    const std::optional<qsizetype> cut = cutOffset(*document, atLeast);
    if (!cut)
        return std::nullopt;
    std::shared_ptr<const PageSnapshot> snapshot = PageSnapshot::render(bytes.first(*cut), revision, settings);
    // The lead parsed on its own must give the page's own leading blocks.
    const QList<MarkdownBlock> &whole = document->blocks();
    const QList<MarkdownBlock> &lead = snapshot->document->blocks();
    const auto leading = std::count_if(whole.begin(), whole.end(),
                                       [&](const MarkdownBlock &block) { return block.range.start < *cut; });
    if (lead.size() != leading || !std::equal(lead.begin(), lead.end(), whole.begin()))
        return std::nullopt;
    return LeadingRender{std::move(document), std::move(snapshot), *cut};
}

} // namespace Tarvel
