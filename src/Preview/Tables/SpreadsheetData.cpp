/*
 * Turns rows of cell texts into tab-separated text and back, and carries that text into and out of
 * clipboard data. Writing encodes the rows once and stores the same text in two formats. Reading
 * picks one format and tells decode how strict to be; decode leaves the splitting to parse, which
 * takes whatever text it gets, and then evens out the rows or refuses them.
 */
#include "Preview/Tables/SpreadsheetData.h"

#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>

namespace Tarvel::SpreadsheetData {

namespace {

bool needsQuotes(const QString &cell)
{
    return std::any_of(cell.cbegin(), cell.cend(),
                       [](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u'"'; });
}

// The length of the line break at index (a CR LF pair is one), 0 when none.
qsizetype breakLength(const QString &text, qsizetype index)
{
    if (index >= text.size())
        return 0;
    if (text[index] == u'\r')
        return index + 1 < text.size() && text[index + 1] == u'\n' ? 2 : 1;
    return text[index] == u'\n' ? 1 : 0;
}

} // namespace

QString encode(const Rows &rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row) {
            // Quotes are doubled before the outer pair goes on: the cell a"b is written as "a""b".
            if (needsQuotes(cell))
                cells.append(u'"' + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"');
            else
                cells.append(cell);
        }
        lines.append(cells.join(u'\t'));
    }
    return lines.join(u'\n');
}

Rows parse(const QString &input)
{
    QString text = input;
    // Each of these breaks would otherwise end a row and leave one more after it, holding a single
    // empty cell.
    while (!text.isEmpty() && (text.back() == u'\n' || text.back() == u'\r'))
        text.chop(1);
    if (text.isEmpty())
        return {};
    Rows rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    // True only before the first character of a field. A quote opens a quoted field there and is a
    // plain character later, so 5" keeps its quote.
    bool atFieldStart = true;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        const qsizetype lineBreak = breakLength(text, i);
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote stands for one and the field goes on; a single one closes the
                // quoted part.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    i += 2;
                } else {
                    inQuotes = false;
                    ++i;
                }
            } else if (c == u'\r') {
                field += u'\n';
                i += lineBreak;
            } else {
                field += c;
                ++i;
            }
            continue;
        }
        if (c == u'"' && atFieldStart) {
            inQuotes = true;
            atFieldStart = false;
            ++i;
        } else if (c == u'\t') {
            row.append(field);
            field.clear();
            atFieldStart = true;
            ++i;
        } else if (lineBreak > 0) {
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            atFieldStart = true;
            i += lineBreak;
        } else {
            field += c;
            atFieldStart = false;
            ++i;
        }
    }
    // No separator follows the last field, so the loop leaves it and its row unfinished.
    row.append(field);
    rows.append(row);
    return rows;
}

std::optional<Rows> decode(const QString &text, bool tabsRequired)
{
    if (tabsRequired) {
        // Empty lines are left out of this test, but parse still gives an empty line between two
        // others a row.
        static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
        const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
        if (lines.isEmpty()
            || std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) { return !line.contains(u'\t'); }))
            return std::nullopt;
    }
    Rows rows = parse(text);
    if (rows.isEmpty())
        return std::nullopt;
    qsizetype width = 0;
    for (const QStringList &row : rows)
        width = std::max(width, row.size());
    for (QStringList &row : rows) {
        while (row.size() < width)
            row.append(QString());
    }
    // One lone cell is ordinary text; two rows of one cell each still pass when tabs are not
    // required.
    if (rows.size() == 1 && width <= 1)
        return std::nullopt;
    return rows;
}

void write(const Rows &rows, QMimeData &data)
{
    const QString text = encode(rows);
    // Formats left from earlier contents would otherwise stay beside the new text.
    data.clear();
    data.setData(QString::fromLatin1(pasteboardType), text.toUtf8());
    data.setText(text);
}

std::optional<Rows> read(const QMimeData &data)
{
    const QString type = QString::fromLatin1(pasteboardType);
    // This format decides alone when it is present: if decode refuses it, the plain text is not
    // tried.
    if (data.hasFormat(type))
        return decode(QString::fromUtf8(data.data(type)), false);
    if (data.hasText())
        return decode(data.text(), true);
    return std::nullopt;
}

} // namespace Tarvel::SpreadsheetData
