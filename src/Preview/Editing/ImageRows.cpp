#include "Preview/Editing/ImageRows.h"

#include "Preview/Images/ImageMarkdown.h"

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
    if (!text || *text + 2 >= bytes.size() || bytes.at(*text + 1) != '(')
        return std::nullopt;
    const std::optional<qsizetype> destination = closingBracket(bytes, *text + 1, '(', ')');
    if (!destination)
        return std::nullopt;
    return *destination + 1;
}

} // namespace

std::optional<ByteRange> imageSpan(const QByteArray &bytes, qsizetype offset)
{
    if (offset < 0 || offset > bytes.size())
        return std::nullopt;
    if (const auto image = ImageMarkdown::parse(bytes, offset))
        return image->range;
    if (const auto end = fileLinkEnd(bytes, offset))
        return ByteRange{offset, *end};
    return std::nullopt;
}

QByteArray joinWithNextImage(const QByteArray &bytes, qsizetype offset)
{
    const auto image = ImageMarkdown::parse(bytes, offset);
    if (!image || image->form != ImageMarkdown::Form::html)
        return bytes;
    qsizetype i = image->range.end;
    while (i < bytes.size() && isBlank(bytes.at(i)))
        ++i;
    if (i >= bytes.size() || !isLineBreak(bytes.at(i)))
        return bytes;
    if (bytes.at(i) == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
        i += 2;
    else
        ++i;
    while (i < bytes.size() && (isBlank(bytes.at(i)) || bytes.at(i) == '>'))
        ++i;
    if (!ImageMarkdown::parse(bytes, i))
        return bytes;
    QByteArray joined = bytes;
    joined.replace(image->range.end, i - image->range.end, " ");
    return joined;
}

std::optional<ListEditing::Edit> splitRow(qsizetype start, qsizetype end, const QByteArray &bytes,
                                          const QByteArray &lineEnding)
{
    if (start < 0 || start > end || end > bytes.size() || !onlyGap(bytes, start, end))
        return std::nullopt;
    const QByteArray breaks = lineEnding + lineEnding;
    QByteArray split = bytes;
    split.replace(start, end - start, breaks);
    const qsizetype caret = start + breaks.size();
    return typingEdit(joinWithNextImage(split, caret), caret);
}

std::optional<ListEditing::Edit> mergeIntoRow(qsizetype start, qsizetype end, qsizetype paragraphEnd, bool asHTML,
                                              const QByteArray &bytes)
{
    if (start < 0 || start > end || end > paragraphEnd || paragraphEnd > bytes.size() || !onlyGap(bytes, start, end))
        return std::nullopt;
    const QByteArray text = bytes.mid(end, paragraphEnd - end);
    if (asHTML) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (ImageMarkdown::parseMarkdownForm(text, i))
                return std::nullopt;
        }
    }
    QByteArray merged = bytes;
    merged.replace(start, paragraphEnd - start, QByteArray(" ") + text);
    return typingEdit(merged, start + 1);
}

} // namespace Tarvel::ImageRows
