/*
 * Reads list markers straight from page bytes: one function takes apart a single item line, the
 * other collects the leading numbers of a list's children. Both stop after nine digits, which
 * keeps the number within an int, and both check offsets against the size before reading.
 */
#include "MarkdownCore/ListItems.h"

#include "MarkdownCore/MarkdownBlock.h"
#include "Platform/SoftAssert.h"

namespace Tarvel {

namespace ListItems {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// "12. [x] Hi" at offset 0 gives the number 12, markerEnd 4, checkbox 4–7 and contentStart 8.
Line parseLine(qsizetype offset, const QByteArray &bytes, bool checkboxAllowed)
{
    Line line;
    TARVEL_ASSERT(offset >= 0 && offset < bytes.size(), return line);
    qsizetype at = offset;
    int number = 0;
    while (at < bytes.size() && at - offset < 9 && isDigit(bytes[at])) {
        number = number * 10 + (bytes[at] - '0');
        ++at;
    }
    // With ten digits the byte after the ninth is no delimiter, so the line falls through to the
    // bullet case.
    if (at > offset && at < bytes.size() && (bytes[at] == '.' || bytes[at] == ')')) {
        line.marker = ListItemContext::Marker::makeOrdered(number, bytes[at]);
        at += 1;
    } else {
        // Going through unsigned char keeps a byte above 127 from turning into a huge character
        // value.
        line.marker = ListItemContext::Marker::makeBullet(char32_t(static_cast<unsigned char>(bytes[offset])));
        at = offset + 1;
    }
    while (at < bytes.size() && at - offset <= 5 && (bytes[at] == ' ' || bytes[at] == '\t'))
        ++at;
    line.markerEnd = at;
    line.contentStart = at;
    if (checkboxAllowed && at + 2 < bytes.size() && bytes[at] == '[' && bytes[at + 2] == ']') {
        line.checkbox = ByteRange{at, at + 3};
        qsizetype content = at + 3;
        while (content < bytes.size() && bytes[content] == ' ')
            ++content;
        line.contentStart = content;
    }
    return line;
}

// Every child adds an entry, so indexes match list.children. The delimiter is not checked.
QList<int> itemNumbers(const MarkdownBlock &list, const QByteArray &bytes)
{
    QList<int> numbers;
    for (const MarkdownBlock &child : list.children) {
        int number = 0;
        for (qsizetype at = child.range.start; at >= 0 && at < bytes.size() && at - child.range.start < 9
                                               && isDigit(bytes[at]);
             ++at)
            number = number * 10 + (bytes[at] - '0');
        numbers.append(number);
    }
    return numbers;
}

} // namespace ListItems
} // namespace Tarvel
