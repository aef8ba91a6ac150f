#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace Tarvel {

class MarkdownDocument;

// An edit of a page that stays inside the body rows of one top-level pipe table:
// whole lines of body rows give way to other lines, the header and delimiter rows
// stay as they were. Offsets are page byte offsets, ranges half-open, lines without
// their breaks.
struct TableRowEdit
{
    qsizetype blockIndex = 0; // the table among the previous page's top-level blocks
    ByteRange header;         // its header line, the same in both pages
    ByteRange delimiter;      // its delimiter line, the same in both pages
    // Body rows [firstRow, endRow) of the previous page (0 is the first row after the
    // delimiter) are replaced by the lines newRows of the edited page.
    qsizetype firstRow = 0;
    qsizetype endRow = 0;
    QList<ByteRange> newRows;
    qsizetype previousRowCount = 0; // the body rows of the previous page's table
    qsizetype byteShift = 0; // how far the rows after them moved

    // The rows an edit replaces, where it is one: previous is the page before it,
    // after the page's bytes once replaced (offsets into previous's bytes) holds
    // insertedLength bytes; the bytes outside must be previous's. None where the
    // edit reaches outside the body rows of one top-level table block, cuts a line
    // break in two, or leaves a blank line (which would end the table). Whether the
    // new lines read as rows of that table is for the caller to tell.
    static std::optional<TableRowEdit> find(const MarkdownDocument &previous, const QByteArray &after,
                                            ByteRange replaced, qsizetype insertedLength);
};

} // namespace Tarvel
