/*
 * Edits the source of images that share a paragraph, working on bytes and giving back new bytes
 * with a caret. A row can be split in two, a following paragraph can be pulled up into it, and an
 * image can be taken out along with the gap to a neighbour. Splitting and removing may leave an
 * HTML image alone on its line, so they join it with an image on the next line; removing from a
 * row also drops a quote line left with nothing but markers. Positions that do not fit the bytes,
 * or a gap that holds other text, give no edit.
 */
#include "Preview/Editing/ImageRows.h"

#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/Images/ImageMarkdown.h"

#include <algorithm>
#include <tuple>

namespace Tarvel::ImageRows {

namespace {

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

bool isLineBreak(char byte)
{
    return byte == '\n' || byte == '\r';
}

bool isGap(char byte)
{
    return isBlank(byte) || isLineBreak(byte);
}

// An empty range passes, so images that touch each other can be split as well.
bool onlyGap(const QByteArray &bytes, qsizetype start, qsizetype end)
{
    for (qsizetype i = start; i < end; ++i) {
        if (!isGap(bytes.at(i)))
            return false;
    }
    return true;
}

ListEditing::Edit typingEdit(QByteArray bytes, qsizetype caret)
{
    ListEditing::Edit edit;
    edit.bytes = std::move(bytes);
    edit.caret = caret;
    edit.actionName = QStringLiteral("Typing");
    return edit;
}

// The offset of the bracket that closes the one at `offset`, on the same line; escaped
// brackets do not count.
std::optional<qsizetype> closingBracket(const QByteArray &bytes, qsizetype offset, char open, char close)
{
    // The byte at offset must be the opening bracket, or the depth would not start at one. In
    // "[a[b]c]" the depth goes 1, 2, 1, 0 and the result is 6. The byte after a backslash is
    // skipped unseen.
    int depth = 0;
    for (qsizetype i = offset; i < bytes.size(); ++i) {
        const char byte = bytes.at(i);
        if (byte == '\\') {
            if (++i >= bytes.size())
                return std::nullopt;
        } else if (byte == '\n') {
            return std::nullopt;
        } else if (byte == open) {
            ++depth;
        } else if (byte == close && --depth == 0) {
            return i;
        }
    }
    return std::nullopt;
}

// The end of a file link's text in brackets and its destination in parentheses.
std::optional<qsizetype> fileLinkEnd(const QByteArray &bytes, qsizetype offset)
{
    if (offset < 0 || offset + 1 >= bytes.size() || bytes.at(offset) != '[')
        return std::nullopt;
    const std::optional<qsizetype> text = closingBracket(bytes, offset, '[', ']');
    // A "(" must follow the "]" directly, with at least one more byte behind it. For "[a](b)" the
    // text ends at 2, the destination at 5, and the link's end is 6.
    if (!text || *text + 2 >= bytes.size() || bytes.at(*text + 1) != '(')
        return std::nullopt;
    const std::optional<qsizetype> destination = closingBracket(bytes, *text + 1, '(', ')');
    if (!destination)
        return std::nullopt;
    return *destination + 1;
}

// The quote markers (with their blanks) that begin the line holding offset; empty
// outside a block quote.
QByteArray quotePrefix(const QByteArray &bytes, qsizetype offset)
{
    qsizetype lineStart = offset;
    while (lineStart > 0 && !isLineBreak(bytes.at(lineStart - 1)))
        --lineStart;
    qsizetype end = lineStart;
    qsizetype i = lineStart;
    // The prefix grows just at a ">" and takes one space after it: "> > a" gives "> > ", while the
    // indent of an unquoted line gives nothing.
    while (i < bytes.size() && (isBlank(bytes.at(i)) || bytes.at(i) == '>')) {
        if (bytes.at(i) == '>') {
            end = i + 1;
            if (end < bytes.size() && bytes.at(end) == ' ')
                ++end;
        }
        ++i;
    }
    return bytes.mid(lineStart, end - lineStart);
}

// At least one ">" is needed, so a plain blank line does not count.
bool isEmptyQuoteLine(const QByteArray &bytes, qsizetype start, qsizetype end)
{
    bool marker = false;
    for (qsizetype i = start; i < end; ++i) {
        if (bytes.at(i) == '>')
            marker = true;
        else if (!isBlank(bytes.at(i)))
            return false;
    }
    return marker;
}

// The start of the line break that ends at lineStart (its CR for a CR LF pair).
qsizetype breakBefore(const QByteArray &bytes, qsizetype lineStart)
{
    // The caller makes sure that lineStart is above 0.
    qsizetype at = lineStart - 1;
    if (bytes.at(at) == '\n' && at > 0 && bytes.at(at - 1) == '\r')
        --at;
    return at;
}

} // namespace

std::optional<ByteRange> imageSpan(const QByteArray &bytes, qsizetype offset)
{
    if (offset < 0 || offset > bytes.size())
        return std::nullopt;
    // An image is tried first; a file link counts as a span of its own when no image is parsed
    // there.
    if (const auto image = ImageMarkdown::parse(bytes, offset))
        return image->range;
    if (const auto end = fileLinkEnd(bytes, offset))
        return ByteRange{offset, *end};
    return std::nullopt;
}

QByteArray joinWithNextImage(const QByteArray &bytes, qsizetype offset)
{
    const auto image = ImageMarkdown::parse(bytes, offset);
    // In CommonMark a line holding just a complete HTML tag can begin an HTML block, which would
    // take the image out of its paragraph. An image in Markdown form has no such effect and is
    // left alone.
    if (!image || image->form != ImageMarkdown::Form::html)
        return bytes;
    qsizetype i = image->range.end;
    while (i < bytes.size() && isBlank(bytes.at(i)))
        ++i;
    if (i >= bytes.size() || !isLineBreak(bytes.at(i)))
        return bytes;
    // Steps over a single line break, with CR LF as one. After a second break no image is parsed
    // at i, so a following paragraph stays apart.
    if (bytes.at(i) == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
        i += 2;
    else
        ++i;
    while (i < bytes.size() && (isBlank(bytes.at(i)) || bytes.at(i) == '>'))
        ++i;
    if (!ImageMarkdown::parse(bytes, i))
        return bytes;
    QByteArray joined = bytes;
    // The break and any quote markers of the next line give way to one space.
    joined.replace(image->range.end, i - image->range.end, " ");
    return joined;
}

std::optional<ListEditing::Edit> splitRow(qsizetype start, qsizetype end, const QByteArray &bytes,
                                          const QByteArray &lineEnding)
{
    if (start < 0 || start > end || end > bytes.size() || !onlyGap(bytes, start, end))
        return std::nullopt;
    const QByteArray prefix = quotePrefix(bytes, start);
    // The blank line between the halves keeps its ">" without the trailing space. In a "> " quote
    // with "\n" endings the breaks are "\n>\n> ", so the caret moves 5 bytes past start; outside a
    // quote they are "\n\n", 2 bytes.
    QByteArray blankPrefix = prefix;
    while (!blankPrefix.isEmpty() && isBlank(blankPrefix.back()))
        blankPrefix.chop(1);
    const QByteArray breaks = lineEnding + blankPrefix + lineEnding + prefix;
    QByteArray split = bytes;
    split.replace(start, end - start, breaks);
    const qsizetype caret = start + breaks.size();
    // The image at the caret now begins a line and may need joining with the one on the line after
    // it.
    return typingEdit(joinWithNextImage(split, caret), caret);
}

std::optional<ListEditing::Edit> mergeIntoRow(qsizetype start, qsizetype end, qsizetype paragraphEnd, bool asHTML,
                                              const QByteArray &bytes)
{
    // Checks the order 0 <= start <= end <= paragraphEnd <= size, on which the lengths below rely.
    if (start < 0 || start > end || end > paragraphEnd || paragraphEnd > bytes.size() || !onlyGap(bytes, start, end))
        return std::nullopt;
    QByteArray text = bytes.mid(end, paragraphEnd - end);
    if (asHTML) {
        QByteArray converted;
        for (qsizetype i = 0; i < text.size();) {
            const char byte = text.at(i);
            // The first byte picks the parser. A "!" or "<" that begins no image is copied like
            // other text.
            const auto image = byte == '!'   ? ImageMarkdown::parseMarkdownForm(text, i)
                               : byte == '<' ? ImageMarkdown::parseHTMLForm(text, i)
                                             : std::nullopt;
            if (!image) {
                converted.append(byte);
                ++i;
                continue;
            }
            // Markdown images are rewritten as HTML; those already in HTML keep their exact bytes,
            // attributes included.
            if (image->form == ImageMarkdown::Form::markdown)
                converted.append(ImageMarkdown::htmlText(*image, ImageMarkdown::Width::fit()).toUtf8());
            else
                converted.append(text.mid(image->range.start, image->range.size()));
            // Goes on behind the image, at an offset in text and not in bytes.
            i = image->range.end;
        }
        text = converted;
    }
    QByteArray merged = bytes;
    // The old gap, line breaks included, becomes one space, and the caret stands right behind it,
    // before the merged text.
    merged.replace(start, paragraphEnd - start, QByteArray(" ") + text);
    return typingEdit(merged, start + 1);
}

std::pair<QByteArray, qsizetype> dropEmptyQuoteLine(const QByteArray &bytes, qsizetype offset)
{
    const qsizetype o = std::clamp<qsizetype>(offset, 0, bytes.size());
    qsizetype lineStart = o;
    while (lineStart > 0 && !isLineBreak(bytes.at(lineStart - 1)))
        --lineStart;
    qsizetype lineEnd = o;
    while (lineEnd < bytes.size() && !isLineBreak(bytes.at(lineEnd)))
        ++lineEnd;
    if (!isEmptyQuoteLine(bytes, lineStart, lineEnd))
        return {bytes, o};
    qsizetype from = 0;
    qsizetype to = lineEnd;
    if (lineStart > 0) {
        // The line goes with the break before it, so the break after it still ends the previous
        // line: "a\n>\nb" at offset 2 becomes "a\nb" with the caret at 1.
        from = breakBefore(bytes, lineStart);
        // An empty quote line before it goes too, with the line break before that one.
        qsizetype previousStart = from;
        while (previousStart > 0 && !isLineBreak(bytes.at(previousStart - 1)))
            --previousStart;
        // In "> a\n>\n> " both marker lines go and "> a" remains. An empty quote line that is the
        // first of the page stays, having no break before it.
        if (previousStart > 0 && isEmptyQuoteLine(bytes, previousStart, from))
            from = breakBefore(bytes, previousStart);
    } else {
        // The first line goes with its own line break.
        if (to < bytes.size() && bytes.at(to) == '\r')
            ++to;
        // Tested after the CR, so CR LF goes as a whole and a lone CR or LF goes too.
        if (to < bytes.size() && bytes.at(to) == '\n')
            ++to;
    }
    QByteArray result = bytes;
    result.remove(from, to - from);
    return {result, from};
}

std::optional<ListEditing::Edit> removeImage(const Place &place, const QByteArray &bytes, const QString &actionName)
{
    ListEditing::Edit edit;
    edit.actionName = actionName;
    if (place.isBlock) {
        // An image that is a block of its own is removed with the range the block helper reports,
        // not with place.range.
        const std::optional<ByteRange> range = AttachmentInsertion::blockRange(place.blockStart, bytes);
        if (!range)
            return std::nullopt;
        edit.bytes = bytes;
        edit.bytes.remove(range->start, range->size());
        // Removing the last block can leave the caret's offset at the new end, but not beyond it.
        edit.caret = std::min(range->start, edit.bytes.size());
        return edit;
    }
    if (place.range.start < 0 || place.range.end > bytes.size() || place.range.isEmpty())
        return std::nullopt;
    QByteArray result = bytes;
    qsizetype start = place.range.start;
    // The gap before the image goes with it: with the previous image ending at 10 and this one at
    // [11, 20), the bytes [10, 20) are removed.
    if (place.previousEnd && *place.previousEnd <= place.range.start) {
        start = *place.previousEnd;
        result.remove(start, place.range.end - start);
    } else if (place.nextStart && *place.nextStart >= place.range.end && *place.nextStart <= bytes.size()) {
        // A first image takes the gap behind it along, so the next one moves to start. It may now
        // stand alone on its line, hence the join.
        result.remove(start, *place.nextStart - start);
        result = joinWithNextImage(result, start);
    } else {
        // Without a usable neighbour the surrounding bytes stay as they are.
        result.remove(start, place.range.size());
    }
    // When the image was alone in its quote line, the markers left behind go too, and the caret
    // moves to where they were cut.
    std::tie(edit.bytes, edit.caret) = dropEmptyQuoteLine(result, start);
    return edit;
}

} // namespace Tarvel::ImageRows
