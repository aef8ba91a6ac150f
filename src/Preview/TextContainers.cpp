#include "Preview/RenderContext_p.h"

namespace Tarvel {

using Type = MarkdownNode::Type;
using ContainerTag = TextContainer::Kind::Tag;

std::optional<TextContainer> RenderContext::textContainer(const MarkdownNode &node, TextContainer::Kind kind,
                                                          qsizetype skipping)
{
    breakChain = lineTable ? BreakChain::build(node, *lineTable, bytes) : std::nullopt;
    const QList<MarkdownNode> children = node.children().mid(skipping);
    if (children.isEmpty())
        return std::nullopt;
    const auto firstRange = children.first().sourceRangeWithDelimiters();
    const auto lastRange = children.last().sourceRangeWithDelimiters();
    if (!firstRange || !lastRange)
        return std::nullopt;
    const auto startOffset = sourceOffset(firstRange->start);
    const auto endOffset = sourceOffset(lastRange->end);
    if (!startOffset || !endOffset || *endOffset < *startOffset)
        return std::nullopt;
    const qsizetype start = *startOffset;
    const qsizetype end = *endOffset;
    if (startsLikeReferenceDefinition(node) || !positionsAgree(node))
        return std::nullopt;

    qsizetype blanksEnd = end;
    while (blanksEnd < blockEnd && blanksEnd < bytes.size() && (bytes[blanksEnd] == ' ' || bytes[blanksEnd] == '\t'))
        ++blanksEnd;
    const bool endsLine = blanksEnd >= blockEnd || blanksEnd >= bytes.size() || bytes[blanksEnd] == '\n'
        || bytes[blanksEnd] == '\r';
    if (!endsLine)
        blanksEnd = end;

    TextContainer container;
    container.byteRange = {start, blanksEnd};
    container.kind = kind;
    container.trailingWhitespace = pageText(end, blanksEnd);
    const auto nodeRange = node.sourceRange();
    const std::optional<qint64> nodeStart = nodeRange ? sourceOffset(nodeRange->start) : std::nullopt;
    if (node.type() == Type::Heading && nodeStart) {
        qsizetype i = *nodeStart;
        while (i < bytes.size() && bytes[i] == ' ')
            ++i;
        container.isATX = i < bytes.size() && bytes[i] == '#';
    }
    if (kind.tag == ContainerTag::nested) {
        if (lineTable) {
            const qsizetype lineStart = lineTable->lineStart(lineTable->line(start));
            QByteArray prefix = bytes.mid(lineStart, start - lineStart);
            for (char &c : prefix) {
                if (c != '>')
                    c = ' ';
            }
            container.continuationPrefix = QString::fromUtf8(prefix);
        }
        container.listItem = itemType;
        itemType.reset();
        container.blockRange = container.byteRange;
    } else if (lineTable && nodeStart && *nodeStart <= start) {
        const qsizetype s = *nodeStart;
        const std::optional<qint64> nodeEnd = sourceOffset(nodeRange->end);
        qsizetype blockRangeEnd = end;
        if (nodeEnd) {
            const qsizetype candidate = std::min<qsizetype>(blockEnd, *nodeEnd);
            if (candidate >= end)
                blockRangeEnd = candidate;
        }
        if (node.type() == Type::Heading) {
            const bool marked = QByteArrayView(bytes.constData() + s, start - s).contains('#');
            qsizetype line = lineTable->line(end);
            if (!marked)
                line = std::min<qsizetype>(line + 1, lineTable->lineCount() - 1);
            const qsizetype lineEnd = std::min<qsizetype>(blockEnd, lineTable->contentEnd(line));
            blockRangeEnd = std::max(blockRangeEnd, lineEnd);
            while (blockRangeEnd > end && (bytes[blockRangeEnd - 1] == ' ' || bytes[blockRangeEnd - 1] == '\t'))
                --blockRangeEnd;
        }
        container.blockRange = {s, blockRangeEnd};
    } else {
        container.blockRange = container.byteRange;
    }
    return container;
}

bool RenderContext::startsLikeReferenceDefinition(const MarkdownNode &node) const
{
    const auto range = node.sourceRange();
    const std::optional<qint64> start = range ? sourceOffset(range->start) : std::nullopt;
    if (!start || !lineTable)
        return false;
    const qsizetype lineEnd = lineTable->contentEnd(lineTable->line(*start));
    qsizetype i = *start;
    while (i < lineEnd && bytes[i] == ' ')
        ++i;
    if (i >= lineEnd || bytes[i] != '[')
        return false;
    ++i;
    while (i < bytes.size() && bytes[i] != ']')
        i += bytes[i] == '\\' ? 2 : 1;
    return i < lineEnd && i + 1 < bytes.size() && bytes[i + 1] == ':';
}

bool RenderContext::positionsAgree(const MarkdownNode &node) const
{
    for (MarkdownNode current = node.firstChild(); current; current = current.nextInPreOrder(node)) {
        char expected = 0;
        if (current.type() == Type::Text) {
            const QByteArray literal = current.literal();
            if (literal.isEmpty())
                continue;
            expected = literal[0];
        } else if (current.type() == Type::Code) {
            expected = '`';
        } else {
            continue;
        }
        const auto range = current.sourceRangeWithDelimiters();
        if (!range)
            continue;
        const auto offset = sourceOffset(range->start);
        if (!offset || *offset < 0 || *offset >= bytes.size())
            return false;
        const char actual = bytes[*offset];
        if (actual != expected && actual != '\\' && actual != '&')
            return false;
    }
    return true;
}

} // namespace Tarvel
