#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace Tarvel {

// Rows of cell texts as tab-separated values, the form spreadsheet programs copy and
// paste: cells joined by tabs, rows by line feeds, a cell holding a tab, a line
// break or a double quote written between double quotes with its quotes doubled.
namespace SpreadsheetData {

using Rows = QList<QStringList>;

// The clipboard format that names tab-separated values.
inline constexpr const char *pasteboardType = "text/tab-separated-values";

QString encode(const Rows &rows);
// The rows of a tab-separated text, without any check; trailing line breaks add no row.
Rows parse(const QString &text);
// The rows, all padded to the longest one; none when the text is not spreadsheet
// data: with tabsRequired, a text with a line that has no tab; a single row of at
// most one cell.
std::optional<Rows> decode(const QString &text, bool tabsRequired);

// Replaces the data's contents: the tab-separated text under pasteboardType and as
// plain text.
void write(const Rows &rows, QMimeData &data);
// Tab-separated values are taken as they are, plain text only when every line has
// a tab.
std::optional<Rows> read(const QMimeData &data);

} // namespace SpreadsheetData

} // namespace Tarvel
