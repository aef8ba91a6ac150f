#include "Tarvel/PageArea/PageNesting.h"

#include "MarkdownCore/MarkdownDocument.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Tarvel::PageNesting {

namespace {

// At least the nesting a line can open: its indentation (two columns a level) and
// the quote and list markers at its start. Never less than the line's real depth.
int lineBound(const char *line, const char *end)
{
    int bound = 0;
    int columns = 0;
    const char *at = line;
    while (at < end) {
        const char c = *at;
        if (c == ' ' || c == '\t') {
            columns += c == '\t' ? 4 : 1;
            ++at;
            continue;
        }
        bound += (columns + 1) / 2;
        columns = 0;
        if (c == '>') {
            ++bound;
            ++at;
            continue;
        }
        const char *marker = at;
        if (c == '-' || c == '*' || c == '+') {
            ++marker;
        } else if (c >= '0' && c <= '9') {
            while (marker < end && marker - at < 9 && *marker >= '0' && *marker <= '9')
                ++marker;
            if (marker == end || (*marker != '.' && *marker != ')'))
                break;
            ++marker;
        } else {
            break;
        }
        if (marker != end && *marker != ' ' && *marker != '\t')
            break;
        ++bound;
        at = marker;
    }
    return bound + (columns + 1) / 2;
}

bool isContainer(const MarkdownBlock &block)
{
    using Tag = MarkdownBlock::Kind::Tag;
    return block.kind.is(Tag::list) || block.kind.is(Tag::quote) || block.kind.is(Tag::alert);
}

// The deepest nesting of lists, quotes and callouts in the page (0 for none).
int containerDepth(const QByteArray &bytes)
{
    const MarkdownDocument document(bytes, false);
    int deepest = 0;
    // Walked with a stack of its own: the page may nest far deeper than a call stack.
    std::vector<std::pair<const MarkdownBlock *, int>> pending;
    for (const MarkdownBlock &block : document.blocks())
        pending.emplace_back(&block, 0);
    while (!pending.empty()) {
        const auto [block, above] = pending.back();
        pending.pop_back();
        const int depth = above + (isContainer(*block) ? 1 : 0);
        deepest = std::max(deepest, depth);
        for (const MarkdownBlock &child : block->children)
            pending.emplace_back(&child, depth);
    }
    return deepest;
}

} // namespace

bool isTooDeep(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const char *end = data + bytes.size();
    bool couldBe = false;
    for (const char *line = data; line < end && !couldBe;) {
        const char *lineEnd = std::find_if(line, end, [](char c) { return c == '\n' || c == '\r'; });
        couldBe = lineBound(line, lineEnd) > readableDepth;
        line = lineEnd + 1;
    }
    return couldBe && containerDepth(bytes) > readableDepth;
}

} // namespace Tarvel::PageNesting
