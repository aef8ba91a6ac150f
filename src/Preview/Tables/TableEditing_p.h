#pragma once

#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <optional>

// Shared by the table source edits and the cell text edits.
namespace Tarvel::TableEditing::Detail {

// Bytes [range) of the page replaced by bytes.
struct Splice
{
    ByteRange range;
    QByteArray bytes;
};

// The page with every splice made, in one pass. The splices must not overlap; two
// insertions at one offset keep their order in the list.
inline QByteArray spliced(const QByteArray &page, QList<Splice> splices)
{
    std::stable_sort(splices.begin(), splices.end(),
                     [](const Splice &a, const Splice &b) { return a.range.start < b.range.start; });
    qsizetype size = page.size();
    for (const Splice &splice : splices)
        size += splice.bytes.size() - splice.range.size();
    QByteArray result;
    result.reserve(size);
    qsizetype at = 0;
    for (const Splice &splice : splices) {
        result.append(page.constData() + at, splice.range.start - at);
        result.append(splice.bytes);
        at = splice.range.end;
    }
    result.append(page.constData() + at, page.size() - at);
    return result;
}

inline QByteArray lineEndingBytes(const PageEditing::Style &style)
{
    return style.lineEnding.toUtf8();
}

inline QByteArrayView slice(const QByteArray &bytes, ByteRange range)
{
    return QByteArrayView(bytes.constData() + range.start, range.size());
}

// The header, the delimiter and the body rows.
inline QList<const MarkdownTable::Row *> lineList(const MarkdownTable &table)
{
    QList<const MarkdownTable::Row *> lines;
    lines.reserve(table.body.size() + 2);
    lines.append(&table.header);
    lines.append(&table.delimiter);
    for (const MarkdownTable::Row &row : table.body)
        lines.append(&row);
    return lines;
}

inline qsizetype rowCount(const MarkdownTable &table)
{
    return table.body.size() + 1;
}

// Row 0 is the header.
inline const MarkdownTable::Row &rowAt(const MarkdownTable &table, qsizetype row)
{
    return row == 0 ? table.header : table.body[row - 1];
}

// Where the first cell's content starts, or the line start of a row without cells.
inline qsizetype firstContentStart(const MarkdownTable::Row &row)
{
    return row.cells.isEmpty() ? row.line.start : row.cells.first().content.start;
}

inline ListEditing::Edit makeEdit(QByteArray bytes, qsizetype caret, QString actionName,
                                  std::optional<qsizetype> anchor = std::nullopt)
{
    ListEditing::Edit edit;
    edit.bytes = std::move(bytes);
    edit.caret = caret;
    edit.actionName = std::move(actionName);
    edit.anchor = anchor;
    return edit;
}

bool isBlank(QByteArrayView bytes);

} // namespace Tarvel::TableEditing::Detail
