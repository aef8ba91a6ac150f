/*
 * Maps a position in the shown text of a code container to a byte offset in the page source, by
 * adding back the line endings and line prefixes that the shown text leaves out.
 */
#include "Preview/CodeEditing.h"

#include "Preview/Utf8Length_p.h"

namespace Tarvel::CodeEditing {

qint64 sourceByteCount(qsizetype count, const QString &runText, const TextContainer &container,
                       qint64 lineEndingLength)
{
    const QStringView prefix = QStringView(runText).left(std::clamp<qsizetype>(count, 0, runText.size()));
    const qsizetype lines = prefix.count(u'\n');
    const qsizetype lastLineFeed = prefix.lastIndexOf(u'\n');
    // Without a line feed lastIndexOf gives -1, so the column is the full prefix length.
    const qsizetype column = prefix.size() - (lastLineFeed + 1);
    const QList<QStringView> all = QStringView(runText).split(u'\n');
    const qint64 continuation = utf8Length(container.continuationPrefix);

    // For "ab", line feed, "cd" with count 4, start 10, a 1-byte line ending and a 2-byte second
    // prefix: the first line adds 2 + 1 + 2, giving 15, and one unit of the second line gives 16.
    qint64 bytes = container.byteRange.start;
    const qsizetype whole = std::min(lines, all.size());
    for (qsizetype line = 0; line < whole; ++line) {
        const qsizetype next = line + 1;
        // The prefix added is that of the following line. The first line's own prefix is never
        // added, so the container's start must already lie behind it.
        bytes += utf8Length(all[line]) + lineEndingLength
            + (next < container.codePrefixes.size() ? container.codePrefixes[next] : continuation);
    }
    if (lines < all.size())
        bytes += utf8Length(all[lines].left(column));
    return bytes;
}

} // namespace Tarvel::CodeEditing
