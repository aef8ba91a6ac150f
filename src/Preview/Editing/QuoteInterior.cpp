/*
 * Strips the prefixes from a quote's lines so that its text can be edited as plain Markdown, then
 * puts them back. interior builds the text together with a table of lines; toInterior and
 * containersToInterior use that table to carry page offsets into the text, and writeInterior goes
 * the other way after an edit. The table describes the bytes it was built from, so it is out of
 * date once writeInterior has produced a new page. Whatever cannot be mapped exactly gives none
 * instead of a near position.
 */
#include "Preview/Editing/QuoteInterior.h"

#include "MarkdownCore/MarkdownBlock.h"
#include "Platform/PageBytes.h"

namespace Tarvel::QuoteEditing {

using namespace PageBytes;

using Tag = MarkdownBlock::Kind::Tag;

namespace {

// An empty text counts as blank, which is how a quote line holding nothing but its prefix is
// recognised.
bool isBlank(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Removes spaces only; a trailing tab stays.
QByteArray withoutTrailingSpaces(QByteArray text)
{
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

} // namespace

void PrintTo(const Interior &interior, std::ostream *out)
{
    *out << "interior [" << interior.start << ", " << interior.end << ") prefix \"" << interior.prefix.toStdString()
         << "\" blank \"" << interior.blankLinePrefix.toStdString() << "\" content \""
         << interior.content.toStdString() << "\" lines";
    for (const Interior::Line &line : interior.lines)
        *out << " (" << line.lineStart << ' ' << line.strippedLength << ' ' << line.contentOffset << ')';
}

// Walks the quote line by line, requires a known prefix on each, and records where the line's text
// lands in content. For "> a\n> b" the content is "a\nb" and the lines are (0, 2, 0) and (4, 2,
// 2).
std::optional<Interior> interior(const MarkdownBlock &quote, const QByteArray &bytes)
{
    if (quote.kind.tag != Tag::quote && quote.kind.tag != Tag::alert)
        return std::nullopt;
    const qsizetype quoteStart = std::clamp<qsizetype>(quote.range.start, 0, bytes.size());
    qsizetype firstLineStart = quoteStart;
    while (firstLineStart > 0 && !isLineBreakByte(bytes[firstLineStart - 1]))
        --firstLineStart;
    // The quote's ">": a top-level quote's range may begin at its indentation.
    const qsizetype marker = bytes.indexOf('>', quoteStart);
    // The ">" must stand on the quote's first line; one found further down belongs to other text
    // and would give a wrong prefix.
    if (marker < 0 || marker >= lineContentEnd(quoteStart, bytes))
        return std::nullopt;

    Interior result;
    result.end = std::min<qsizetype>(quote.range.end, bytes.size());
    result.prefix = bytes.mid(firstLineStart, marker - firstLineStart) + '>';
    if (marker + 1 < bytes.size() && bytes[marker + 1] == ' ')
        result.prefix.append(' ');
    const QByteArray trimmedPrefix = withoutTrailingSpaces(result.prefix);

    if (quote.kind.tag == Tag::alert) {
        const qsizetype markerLineEnd = lineContentEnd(marker, bytes);
        // A marker line that runs to the page end has no line after it, so there is no interior.
        if (markerLineEnd >= bytes.size())
            return std::nullopt;
        result.start = markerLineEnd + lineBreakLength(markerLineEnd, bytes);
        // The quote stops before the line after the marker line begins.
        if (result.end < result.start)
            return std::nullopt;
    } else {
        result.start = firstLineStart;
    }

    bool seenBlank = false;
    qsizetype at = result.start;
    while (true) {
        const qsizetype lineEnd = lineContentEnd(at, bytes);
        const QByteArrayView line(bytes.constData() + at, lineEnd - at);
        qsizetype stripped = 0;
        // The full prefix is tried first. With prefix "> ", a line ">" passes by the trimmed form
        // and loses one byte, while ">x" fails both tests and ends the whole call with none.
        if (line.startsWith(result.prefix))
            stripped = result.prefix.size();
        else if (line.startsWith(trimmedPrefix) && isBlank(line.sliced(trimmedPrefix.size())))
            stripped = trimmedPrefix.size();
        else
            return std::nullopt;
        // The first blank line decides how blank lines are written back, so a quote that uses "> "
        // for them keeps doing so.
        if (!seenBlank && isBlank(line.sliced(stripped))) {
            result.blankLinePrefix = line.first(stripped).toByteArray();
            seenBlank = true;
        }
        // Recorded before the line's text is appended, while content.size() is still the offset
        // where that text will begin.
        result.lines.append({at, stripped, result.content.size()});
        const qsizetype textStart = at + stripped;
        if (lineEnd >= result.end) {
            // The quote's last line; its text never reaches past the quote.
            if (textStart > result.end)
                return std::nullopt;
            result.content.append(bytes.mid(textStart, result.end - textStart));
            break;
        }
        const qsizetype breakLength = lineBreakLength(lineEnd, bytes);
        // The break is copied as it stands, so CR LF and LF lines both survive the round trip.
        result.content.append(bytes.mid(textStart, lineEnd + breakLength - textStart));
        at = lineEnd + breakLength;
        // Without a break, at would stay at lineEnd and the loop would not advance.
        if (breakLength == 0 || at >= bytes.size())
            break;
    }
    if (!seenBlank)
        result.blankLinePrefix = trimmedPrefix;
    return result;
}

// Searches from the last line back, so the first line found starting at or before offset is the
// one that holds it; this relies on lines being in page order. With lines (0, 2, 0) and (4, 2, 2),
// page offset 6 maps to 6 - 4 - 2 + 2 = 2, and offset 5 gives none because it is inside the
// prefix.
std::optional<qsizetype> toInterior(qsizetype offset, const QList<Interior::Line> &lines)
{
    for (qsizetype k = lines.size() - 1; k >= 0; --k) {
        const Interior::Line &line = lines[k];
        if (line.lineStart > offset)
            continue;
        if (offset < line.lineStart + line.strippedLength)
            return std::nullopt;
        return offset - line.lineStart - line.strippedLength + line.contentOffset;
    }
    return std::nullopt;
}

// All or nothing: one container that cannot be mapped discards the whole list, so callers do not
// get a mix of page and content offsets.
std::optional<QList<TextContainer>> containersToInterior(const QList<TextContainer> &containers,
                                                         const MarkdownBlock &quote, qsizetype start,
                                                         const QList<Interior::Line> &lines)
{
    QList<TextContainer> moved;
    moved.reserve(containers.size());
    for (const TextContainer &container : containers) {
        ByteRange range;
        // A pending container stands for a position, so its start alone is mapped and the range is
        // empty.
        if (container.pending) {
            const std::optional<qsizetype> offset = toInterior(container.byteRange.start, lines);
            if (!offset)
                return std::nullopt;
            range = {*offset, *offset};
        } else {
            const std::optional<qsizetype> lower = toInterior(container.byteRange.start, lines);
            const std::optional<qsizetype> upper = toInterior(container.byteRange.end, lines);
            if (!lower || !upper || *upper < *lower)
                return std::nullopt;
            range = {*lower, *upper};
        }
        TextContainer inside = container;
        inside.byteRange = range;
        inside.blockRange = range;

        // Nested text that is no list item may be a direct paragraph of the quote. Outside the
        // quote it is an ordinary paragraph, so its kind and block range change; with no matching
        // child it stays nested.
        if (container.kind.tag == TextContainer::Kind::Tag::nested && !container.listItem) {
            for (const MarkdownBlock &child : quote.children) {
                if (child.kind.tag != Tag::paragraph || !child.range.contains(container.byteRange.start))
                    continue;
                // A callout's first paragraph begins on its marker line, before the interior.
                const qsizetype paragraphStart =
                    child.range.start < start ? container.byteRange.start : child.range.start;
                const std::optional<qsizetype> movedStart = toInterior(paragraphStart, lines);
                const std::optional<qsizetype> movedEnd = toInterior(child.range.end, lines);
                if (!movedStart || !movedEnd || *movedEnd < *movedStart || range.start < *movedStart)
                    return std::nullopt;
                inside.kind = TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph);
                // The block range is widened where needed so that it still covers the container's
                // text.
                inside.blockRange = {*movedStart, std::max(*movedEnd, range.end)};
                break;
            }
        }
        moved.append(inside);
    }
    return moved;
}

// Prefixes content line by line and moves the offsets along. With start 0, prefix "> " and blank
// prefix ">", content "a\n\nb" becomes "> a\n>\n> b" and caret 3 becomes 8.
WrittenInterior writeInterior(const QByteArray &content, qsizetype caret, std::optional<qsizetype> second,
                              const QByteArray &bytes, const Interior &interior)
{
    QByteArray output;
    std::optional<qsizetype> movedCaret;
    std::optional<qsizetype> movedSecond;
    qsizetype at = 0;
    while (true) {
        const qsizetype lineEnd = lineContentEnd(at, content);
        const qsizetype breakLength = lineBreakLength(lineEnd, content);
        const QByteArrayView text(content.constData() + at, lineEnd - at);
        const QByteArray &prefix = isBlank(text) ? interior.blankLinePrefix : interior.prefix;
        // The page offset where this line's text will begin, taken before the prefix is appended
        // to output.
        const qsizetype lineOutput = interior.start + output.size() + prefix.size();
        // The end of the line counts as on it, so a caret behind the last character stays there.
        if (!movedCaret && caret >= at && caret <= lineEnd)
            movedCaret = lineOutput + caret - at;
        if (second && !movedSecond && *second >= at && *second <= lineEnd)
            movedSecond = lineOutput + *second - at;
        output.append(prefix);
        output.append(content.mid(at, lineEnd + breakLength - at));
        at = lineEnd + breakLength;
        if (breakLength == 0 || at >= content.size())
            break;
    }

    WrittenInterior written;
    // Keeps the tail from starting before the interior or past the page, which would repeat or
    // lose bytes.
    const qsizetype end = std::clamp<qsizetype>(interior.end, interior.start, bytes.size());
    written.bytes = bytes.left(interior.start) + output + bytes.mid(end);
    // A caret that falls on no line goes to the start of the interior.
    written.caret = movedCaret.value_or(interior.start);
    written.second = movedSecond;
    return written;
}

} // namespace Tarvel::QuoteEditing
