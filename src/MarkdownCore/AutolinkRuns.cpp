#include "MarkdownCore/AutolinkRuns_p.h"

namespace Tarvel {

namespace {

using NodeType = MarkdownNode::Type;

bool isAsciiAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isInlineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Whether the web address that may start at text[at] of a text node runs over
// bytes that a parse with the autolink extension would read otherwise than the tree
// (parsed without it) did: emphasis, strikethrough and bracket delimiters, code
// backticks, "<", text decoded from entities or escapes, or other inline nodes.
// Decides cautiously: true whenever it cannot tell.
bool addressRunsOverMarkup(const MarkdownNode &start, qsizetype at)
{
    QByteArray run;
    bool ended = false;
    for (MarkdownNode node = start; node && !ended;) {
        if (node.type() != NodeType::Text)
            return true;
        const auto range = node.sourceRange();
        const QByteArrayView literal = node.literalView();
        if (!range || range->start.line != range->end.line || range->end.column - range->start.column != literal.size())
            return true; // decoded, or no position to tell
        qsizetype i = node == start ? at : 0;
        for (; i < literal.size() && !isInlineSpace(literal[i]); ++i)
            run.append(literal[i]);
        ended = i < literal.size();
        if (ended)
            break;
        const MarkdownNode next = node.next();
        if (!next) {
            // The end of a paragraph or heading ends the address; the end of an inline
            // container is a closing delimiter.
            if (node.parent().isBlock())
                break;
            return true;
        }
        if (next.type() == NodeType::SoftBreak || next.type() == NodeType::LineBreak)
            break;
        node = next;
    }
    for (qsizetype i = 0; i < run.size(); ++i) {
        switch (run[i]) {
        case '*':
        case '~':
        case '[':
        case ']':
        case '`':
        case '<':
            return true;
        case '_':
            // Between letters or digits "_" opens and closes nothing.
            if (i == 0 || i + 1 >= run.size() || !isAsciiAlphanumeric(run[i - 1]) || !isAsciiAlphanumeric(run[i + 1]))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

bool autolinksMayChangeInlines(const MarkdownNode &root)
{
    for (MarkdownNode node = root.firstChild(); node;) {
        const NodeType type = node.type();
        if (type == NodeType::Table || type == NodeType::CodeBlock || type == NodeType::HtmlBlock
            || type == NodeType::Link || type == NodeType::Image) {
            node = node.nextSkippingChildren(root);
            continue;
        }
        if (type == NodeType::Text) {
            const QByteArrayView literal = node.literalView();
            for (qsizetype at = 0; at + 3 <= literal.size(); ++at) {
                const bool scheme = literal[at] == ':' && literal[at + 1] == '/' && literal[at + 2] == '/';
                const bool www = at + 4 <= literal.size() && (literal[at] | 0x20) == 'w' && (literal[at + 1] | 0x20) == 'w'
                    && (literal[at + 2] | 0x20) == 'w' && literal[at + 3] == '.';
                if ((scheme || www) && addressRunsOverMarkup(node, at))
                    return true;
            }
        }
        node = node.nextInPreOrder(root);
    }
    return false;
}

} // namespace Tarvel
