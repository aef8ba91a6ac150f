/*
 * Reads list markers and checkboxes straight from the source bytes. parseLine goes left to right
 * from the marker over its blanks to an optional checkbox, each step starting where the one before
 * stopped. taskMarkers instead scans the first line of a task item for its brackets, and an item
 * without them adds nothing to the result.
 */
#include "Preview/ListItemFacts_p.h"

#include "MarkdownCore/MarkdownDocument.h"

namespace Tarvel::ListItemFacts {

Line parseLine(qsizetype offset, const QByteArray &bytes, bool checkboxAllowed)
{
    Line line;
    const qsizetype size = bytes.size();
    qsizetype position = offset;
    qint64 number = 0;
    int digits = 0;
    while (digits < 9 && position < size && bytes[position] >= '0' && bytes[position] <= '9') {
        number = number * 10 + (bytes[position] - '0');
        ++position;
        ++digits;
    }
    if (digits > 0 && position < size && (bytes[position] == '.' || bytes[position] == ')')) {
        line.ordered = true;
        line.number = number;
        line.delimiter = bytes[position];
        position += 1;
    } else {
        // Digits without a delimiter are no number, so reading starts again at offset and takes a
        // single byte as the bullet. Ten digits also end here, since the loop stops at nine.
        position = offset;
        if (position < size)
            line.bullet = char32_t(uchar(bytes[position]));
        position = std::min(offset + 1, size);
    }
    while (position < size && position <= offset + 5 && (bytes[position] == ' ' || bytes[position] == '\t'))
        ++position;
    line.markerEnd = position;
    line.contentStart = position;
    const qsizetype end = line.markerEnd;
    // For "- [x] Buy" at offset 0, markerEnd is 2, the checkbox covers bytes 2 to 5 and the
    // content starts at 6. The byte between the brackets is not checked here.
    if (checkboxAllowed && end + 2 < size && bytes[end] == '[' && bytes[end + 2] == ']') {
        line.checkbox = ByteRange{end, end + 3};
        qsizetype content = end + 3;
        while (content < size && bytes[content] == ' ')
            ++content;
        line.contentStart = content;
    }
    return line;
}

QList<ByteRange> taskMarkers(const MarkdownDocument &document)
{
    QList<ByteRange> result;
    const QByteArray &bytes = document.source().bytes();
    for (const MarkdownBlock *block : document.allBlocks()) {
        if (!block->kind.is(MarkdownBlock::Kind::Tag::listItem) || !block->kind.checked)
            continue;
        const qsizetype end = std::min<qsizetype>(block->range.end, bytes.size());
        for (qsizetype i = block->range.start; i < end; ++i) {
            // Brackets on a later line of the item are content, not its checkbox.
            if (bytes[i] == '\n' || bytes[i] == '\r')
                break;
            if (bytes[i] == '[' && i + 2 < end && bytes[i + 2] == ']') {
                result.append(ByteRange{i + 1, i + 2});
                break;
            }
        }
    }
    return result;
}

} // namespace Tarvel::ListItemFacts
