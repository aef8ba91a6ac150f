/*
 * Works out where a block's content ends and splices a block into a page's bytes. insertBlock
 * counts the line breaks already on both sides of the insertion point and adds just what is
 * missing for a blank line there. The bytes around the block are kept as they are, so existing
 * line endings survive even where they differ from lineEnding.
 */
#include "Preview/MoveBytes_p.h"

#include "Preview/AttachmentInsertion.h"

#include <algorithm>

namespace Tarvel::MoveBytes {

namespace {

bool isBreakByte(char c)
{
    return c == '\n' || c == '\r';
}

// Line breaks ("\r\n" as one) in the run of break bytes that ends at index.
qsizetype breaksBefore(qsizetype index, const QByteArray &bytes)
{
    qsizetype count = 0;
    qsizetype i = index;
    while (i > 0 && isBreakByte(bytes[i - 1])) {
        if (bytes[i - 1] == '\n' && i >= 2 && bytes[i - 2] == '\r')
            --i;
        --i;
        ++count;
    }
    return count;
}

// Line breaks in the run that starts at index, and whether the run reaches the end.
std::pair<qsizetype, bool> breaksAfter(qsizetype index, const QByteArray &bytes)
{
    qsizetype count = 0;
    qsizetype i = index;
    while (i < bytes.size() && isBreakByte(bytes[i])) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        ++i;
        ++count;
    }
    return {count, i >= bytes.size()};
}

} // namespace

qsizetype contentEnd(const ByteRange &range, const QByteArray &bytes)
{
    // The start is clamped first because it is the lower bound for the end; std::clamp needs its
    // bounds in order, even for a range outside the bytes.
    const qsizetype start = std::clamp<qsizetype>(range.start, 0, bytes.size());
    qsizetype end = std::clamp<qsizetype>(range.end, start, bytes.size());
    while (end > start && isBreakByte(bytes[end - 1]))
        --end;
    return end;
}

ListEditing::Edit insertBlock(const QByteArray &block, qsizetype offset, const QByteArray &bytes,
                              const QString &lineEnding, const QString &actionName)
{
    const qsizetype index = AttachmentInsertion::insertionPoint(offset, bytes);
    const QByteArray ending = lineEnding.toUtf8();
    QByteArray before;
    // Two breaks make one blank line: after "a\n" one ending is added, after "a\n\n" none. At the
    // very start of the page there is nothing to separate from.
    if (index > 0)
        before = ending.repeated(std::max<qsizetype>(0, 2 - breaksBefore(index, bytes)));
    QByteArray after;
    if (index == bytes.size()) {
        after = ending;
    } else {
        const auto [count, reachesEnd] = breaksAfter(index, bytes);
        // When just line breaks remain up to the end, they already close the page and no blank
        // line is needed.
        if (!reachesEnd)
            after = ending.repeated(std::max<qsizetype>(0, 2 - count));
    }
    ListEditing::Edit edit;
    edit.bytes = bytes.left(index) + before + block + after + bytes.mid(index);
    // The caret is a byte offset and lands on the block's first byte, past the added endings.
    edit.caret = index + before.size();
    edit.actionName = actionName;
    return edit;
}

} // namespace Tarvel::MoveBytes
