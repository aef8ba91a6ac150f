#include "Tarvel/PageArea/LeadingRender.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/PageText/BoxOfType.h"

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

bool isBlank(QByteArrayView line)
{
    return line.trimmed().isEmpty();
}

// "[label]: destination" at the top level, on one line.
bool isPlainDefinition(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size() && i < 3 && line[i] == ' ')
        ++i;
    if (i >= line.size() || line[i] != '[' || line.sliced(i).startsWith("[^"))
        return false;
    const qsizetype colon = line.indexOf("]:", i);
    return colon > i + 1 && !isBlank(line.sliced(colon + 2));
}

bool isFence(QByteArrayView line)
{
    const QByteArrayView start = line.trimmed();
    return line.size() - line.trimmed().size() < 4 && (start.startsWith("```") || start.startsWith("~~~"));
}

// Where the page's closing run of reference definitions starts (its end when there
// is none), the definitions standing alone on their lines after a blank line and
// outside any fence; none when other lines after the cut may define.
std::optional<qsizetype> definitionsAtTheEnd(QByteArrayView bytes, qsizetype cut)
{
    qsizetype tail = bytes.size();
    qsizetype firstDefinition = -1;
    while (tail > cut) {
        const qsizetype lineStart = bytes.lastIndexOf('\n', tail - 2) + 1;
        const QByteArrayView line = bytes.sliced(lineStart, tail - lineStart);
        if (!isBlank(line) && !isPlainDefinition(line))
            break;
        if (!isBlank(line))
            firstDefinition = lineStart;
        tail = lineStart;
    }
    if (firstDefinition < 0)
        tail = bytes.size();
    else if (tail <= cut || firstDefinition == tail)
        return std::nullopt; // without a blank line before, they may continue a paragraph
    else
        tail = firstDefinition;
    if (restMayDefine(bytes.sliced(cut, tail - cut)))
        return std::nullopt;
    if (tail < bytes.size()) {
        qsizetype fences = 0;
        for (qsizetype at = 0; at < tail;) {
            qsizetype end = bytes.indexOf('\n', at);
            if (end < 0 || end > tail)
                end = tail;
            fences += isFence(bytes.sliced(at, end - at)) ? 1 : 0;
            at = end + 1;
        }
        if (fences % 2 != 0)
            return std::nullopt;
    }
    return tail;
}

// The page's start, parsed: up to a line's end past twice atLeast.
struct Window
{
    MarkdownDocument document;
    qsizetype leading = 0; // its top-level blocks before the cut
    qsizetype cut = 0;
    qsizetype definitions = 0; // where the page's closing definitions start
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
    if (bytes.size() - window.cut < window.cut)
        return std::nullopt;
    // Definitions further down reach back into the lead: those closing the page are
    // rendered with it.
    const std::optional<qsizetype> definitions = definitionsAtTheEnd(bytes, window.cut);
    if (!definitions)
        return std::nullopt;
    window.definitions = *definitions;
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
    QByteArray leadBytes = bytes.first(window->cut);
    if (window->definitions < bytes.size())
        leadBytes += '\n' + bytes.sliced(window->definitions);
    std::shared_ptr<const PageSnapshot> snapshot = PageSnapshot::render(leadBytes, revision, settings);
    // The lead parsed on its own must give the blocks it has in the page's start,
    // then only the definitions.
    const QList<MarkdownBlock> &start = window->document.blocks();
    const QList<MarkdownBlock> &lead = snapshot->document->blocks();
    if (lead.size() < window->leading || !std::equal(lead.begin(), lead.begin() + window->leading, start.begin())
        || !std::all_of(lead.begin() + window->leading, lead.end(),
                        [](const MarkdownBlock &block) { return block.kind.is(Tag::linkReferenceDefinitions); }))
        return std::nullopt;
    // The last block before the cut is left out: its text's end may differ.
    std::optional<qsizetype> typingLimit;
    const qsizetype lastStart = start[window->leading - 1].range.start;
    for (const auto &span : snapshot->pageText.string.spans(PageAttribute::sourceOffset)) {
        const auto *box = boxOfType<const SourceOffsetBox>(span.value);
        if (box && box->offset >= lastStart) {
            typingLimit = span.start;
            break;
        }
    }
    return LeadingRender{std::move(snapshot), window->cut, typingLimit};
}

} // namespace Tarvel
