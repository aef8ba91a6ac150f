/*
 * Ties the text of rendered blocks to the source bytes it came from, and drops the tie where the
 * two disagree. textContainer() maps the positions of a node's children to byte offsets and gives
 * nothing if they are missing, reversed or do not fit the bytes. Once runs carry containers,
 * checkContainers() rebuilds the source form of each group of runs and compares it with the bytes.
 * Both read the shared bytes, while textContainer() also replaces breakChain and uses up itemType,
 * so calling it changes the context.
 */
#include "Preview/RenderContext_p.h"

namespace Tarvel {

using Type = MarkdownNode::Type;
using ContainerTag = TextContainer::Kind::Tag;

std::optional<TextContainer> RenderContext::textContainer(const MarkdownNode &node, TextContainer::Kind kind,
                                                          qsizetype skipping)
{
    // Set before the early returns, so after this call breakChain belongs to this node even when
    // no container comes out.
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
    // The end is exclusive, so equal offsets pass as an empty range.
    if (!startOffset || !endOffset || *endOffset < *startOffset)
        return std::nullopt;
    const qsizetype start = *startOffset;
    const qsizetype end = *endOffset;
    if (startsLikeReferenceDefinition(node) || !positionsAgree(node))
        return std::nullopt;

    // Blanks after the text join the byte range only if nothing else follows on the line. In "# ab
    // #" the text ends at 4 and the blank at 5, but a '#' comes next, so the range falls back to
    // 4.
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
    // A heading without a leading '#' is the underlined kind.
    if (node.type() == Type::Heading && nodeStart) {
        qsizetype i = *nodeStart;
        while (i < bytes.size() && bytes[i] == ' ')
            ++i;
        container.isATX = i < bytes.size() && bytes[i] == '#';
    }
    if (kind.tag == ContainerTag::nested) {
        if (lineTable) {
            const qsizetype lineStart = lineTable->lineStart(lineTable->line(start));
            // What stands before the text on its line becomes the prefix for further lines: quote
            // marks stay and every other byte turns into one space. "> - text" gives '>' and three
            // spaces, so list markers are not repeated but the indent is kept.
            QByteArray prefix = bytes.mid(lineStart, start - lineStart);
            for (char &c : prefix) {
                if (c != '>')
                    c = ' ';
            }
            container.continuationPrefix = QString::fromUtf8(prefix);
        }
        // The item type is handed over once: the next nested container gets none unless it is set
        // again in between.
        container.listItem = itemType;
        itemType.reset();
        container.blockRange = container.byteRange;
    } else if (lineTable && nodeStart && *nodeStart <= start) {
        // This block range starts at the node rather than at its text, so it takes in the marks
        // before a heading's text. The node's own end counts only if it does not cut into the
        // text.
        const qsizetype s = *nodeStart;
        const std::optional<qint64> nodeEnd = sourceOffset(nodeRange->end);
        qsizetype blockRangeEnd = end;
        if (nodeEnd) {
            const qsizetype candidate = std::min<qsizetype>(blockEnd, *nodeEnd);
            if (candidate >= end)
                blockRangeEnd = candidate;
        }
        if (node.type() == Type::Heading) {
            // Without a '#' before the text the underline on the next line belongs to the heading,
            // so the end moves one line down: for "Title", a line break and "===", it goes from 5
            // to 9. The minimum keeps the line inside the table when no further line exists.
            const bool marked = QByteArrayView(bytes.constData() + s, start - s).contains('#');
            qsizetype line = lineTable->line(end);
            if (!marked)
                line = std::min<qsizetype>(line + 1, lineTable->lineCount() - 1);
            const qsizetype lineEnd = std::min<qsizetype>(blockEnd, lineTable->contentEnd(line));
            blockRangeEnd = std::max(blockRangeEnd, lineEnd);
            // Trailing blanks go again, but the loop stops at the text's end, so the block range
            // still covers the text.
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
    // A backslash skips the byte after it, so an escaped bracket does not close the label. The
    // search may run past the first line, or past the bytes by one, but the final test accepts
    // only a closing bracket on the first line with a colon right after it.
    while (i < bytes.size() && bytes[i] != ']')
        i += bytes[i] == '\\' ? 2 : 1;
    return i < lineEnd && i + 1 < bytes.size() && bytes[i + 1] == ':';
}

// Spot-checks the parser's positions: the first byte of each text and code node must stand where
// the node says it starts. Nodes without a range are passed over, but an offset outside the bytes
// fails the whole check.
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
        // A backslash or ampersand is accepted for any character, because an escape or an entity
        // shows something other than its first source byte.
        if (actual != expected && actual != '\\' && actual != '&')
            return false;
    }
    return true;
}

namespace {

// An underline tag ("<u>" or "</u>", any case, blanks allowed) at position p: its length, else 0.
qsizetype underlineTagLength(QByteArrayView bytes, qsizetype p)
{
    qsizetype i = p;
    auto blanks = [&] {
        while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t'))
            ++i;
    };
    if (i >= bytes.size() || bytes[i] != '<')
        return 0;
    ++i;
    blanks();
    if (i < bytes.size() && bytes[i] == '/')
        ++i;
    blanks();
    if (i >= bytes.size() || (bytes[i] != 'u' && bytes[i] != 'U'))
        return 0;
    ++i;
    blanks();
    if (i >= bytes.size() || bytes[i] != '>')
        return 0;
    return i + 1 - p;
}

// The source form equals the bytes but for emphasis, strikethrough and code
// delimiters, the opening brackets of links, the blanks inside code delimiters and
// underline tags, which no run stands for, and the line breaks that inline code
// shows as spaces.
bool spellsOut(QByteArrayView form, QByteArrayView bytes)
{
    // p walks the bytes and q the form, and each byte must either match or be excused. For the
    // form "ab" and the bytes "**a**b" the four asterisks are skipped and q ends at 2. Matching is
    // tried first, so an asterisk that belongs to the text uses up its own byte.
    qsizetype q = 0;
    for (qsizetype p = 0; p < bytes.size(); ++p) {
        const char c = bytes[p];
        if (q < form.size() && form[q] == c) {
            ++q;
            continue;
        }
        // Inline code shows each line ending with the next line's prefix as a space.
        if (q < form.size() && form[q] == ' ' && (c == '\n' || c == '\r')) {
            if (c == '\r' && p + 1 < bytes.size() && bytes[p + 1] == '\n')
                ++p;
            // p stops on the last byte of the prefix, as the loop steps on from there. One space
            // in the form thus covers a line break and a following "> ".
            while (p + 1 < bytes.size() && (bytes[p + 1] == ' ' || bytes[p + 1] == '\t' || bytes[p + 1] == '>'))
                ++p;
            ++q;
            continue;
        }
        if (const qsizetype tag = underlineTagLength(bytes, p)) {
            p += tag - 1;
            continue;
        }
        const bool markup = c == '*' || c == '_' || c == '~' || c == '`' || c == '[';
        const bool codePadding = c == ' ' && ((p > 0 && bytes[p - 1] == '`') || (p + 1 < bytes.size() && bytes[p + 1] == '`'));
        if (!markup && !codePadding)
            return false;
    }
    // A form with characters left over says more than the bytes do and fails too.
    return q == form.size();
}

} // namespace

void RenderContext::checkContainers(QList<InlineRun> &runs) const
{
    qsizetype i = 0;
    while (i < runs.size()) {
        if (!runs[i].container) {
            ++i;
            continue;
        }
        const TextContainer container = *runs[i].container;
        const qsizetype first = i;
        QString form;
        std::optional<LinkSource> openLink;
        // Neighbouring runs with equal containers form one group, which passes or fails as a
        // whole.
        for (; i < runs.size() && runs[i].container == container; ++i) {
            // The suffix of a link is added once, after its last run, however many runs the link
            // spans. Its opening bracket is missing from the form, which is why spellsOut()
            // excuses it.
            if (openLink && runs[i].linkSource != openLink)
                form += openLink->suffix;
            openLink = runs[i].linkSource;
            form += runs[i].atom ? *runs[i].atom : runs[i].text;
        }
        if (openLink)
            form += openLink->suffix;
        const ByteRange range = container.byteRange;
        // The range is checked before a view is made from it, since the view itself does not guard
        // against reading outside the bytes.
        const bool inside = range.start >= 0 && range.start <= range.end && range.end <= bytes.size();
        if (inside && spellsOut(form.toUtf8(), QByteArrayView(bytes.constData() + range.start, range.size())))
            continue;
        // A mismatch takes the container from every run of the group but leaves the runs
        // themselves in place.
        for (qsizetype k = first; k < i; ++k)
            runs[k].container.reset();
    }
}

} // namespace Tarvel
