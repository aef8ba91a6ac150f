#pragma once

#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Tables/TableEditing.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace Tarvel::Testing {

// A page written with "\n" line breaks and markers that are not part of it: "^" the
// caret, "~" the selection's other end.
struct MarkedPage
{
    QByteArray bytes;
    std::optional<qsizetype> caret;
    std::optional<qsizetype> anchor;
};

inline MarkedPage marked(const char *text, const QByteArray &lineEnding = "\n")
{
    QByteArray page(text);
    page.replace("\n", lineEnding);
    MarkedPage result;
    for (qsizetype i = 0; i < page.size();) {
        if (page[i] == '^') {
            result.caret = i;
            page.remove(i, 1);
        } else if (page[i] == '~') {
            result.anchor = i;
            page.remove(i, 1);
        } else {
            ++i;
        }
    }
    result.bytes = page;
    return result;
}

// The edit written back with its markers, for readable comparisons.
inline QByteArray withMarkers(const ListEditing::Edit &edit)
{
    QByteArray page = edit.bytes;
    if (edit.anchor && *edit.anchor >= edit.caret) {
        page.insert(*edit.anchor, '~');
        page.insert(edit.caret, '^');
    } else {
        page.insert(edit.caret, '^');
        if (edit.anchor)
            page.insert(*edit.anchor, '~');
    }
    return page;
}

inline std::optional<MarkdownTable> firstTable(const QByteArray &bytes)
{
    return TableEditing::tableAt(bytes.indexOf('|') < 0 ? 0 : bytes.indexOf('|'), bytes);
}

inline PageEditing::Style styleWith(const QByteArray &lineEnding)
{
    PageEditing::Style style;
    style.lineEnding = QString::fromUtf8(lineEnding);
    return style;
}

// "LF", "CRLF" and "CR" for test names.
inline const char *lineEndingName(const QByteArray &lineEnding)
{
    return lineEnding == "\n" ? "LF" : lineEnding == "\r\n" ? "CRLF" : "CR";
}

} // namespace Tarvel::Testing
