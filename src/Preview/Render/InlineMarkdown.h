#pragma once

#include "Preview/Render/InlineRun.h"
#include "Preview/Render/PageEditingStyle.h"

#include <QList>
#include <QString>

#include <optional>
#include <ostream>

namespace Tarvel::InlineMarkdown {

// One styled run to write back as inline Markdown.
struct Piece
{
    QString text;                    // as shown
    qint64 style = 0;                // InlineRun::Style bits, never the footnote-reference bit
    std::optional<QString> atom;     // the source the run stands for, written instead of text
    std::optional<LinkSource> link;  // the bracketed link the run belongs to

    friend bool operator==(const Piece &, const Piece &) = default;
};

void PrintTo(const Piece &piece, std::ostream *out);

// Inline Markdown for pieces in the page's markers. heading: the text of an ATX
// heading (a closing run of "#" is escaped); tableCell: bars are escaped and line
// breaks become "<br>".
QString write(const QList<Piece> &pieces, const Markers &markers, bool heading, bool tableCell);
// Also gives, for each character of the pieces' texts in order, the index in the
// result where it is written (an escaped character at its backslash, the characters
// of an atom at the atom's start), and last the result's length.
QString write(const QList<Piece> &pieces, const Markers &markers, bool heading, bool tableCell,
              QList<qsizetype> *positions);

// What a scan of the runs [first, end) tells of how write() writes their text:
// asShown, every character as it stands; asShownButCode, the same for every
// character outside code spans, of which there are some; unsure otherwise. The scan
// reads each run's own text and what the writer carries from one run to the next.
enum class WriteScan { asShown, asShownButCode, unsure };
WriteScan scanWrite(const QList<InlineRun> &runs, qsizetype first, qsizetype end, bool heading, bool tableCell);
// Whether write() surely writes every character of the text runs [first, end) as it
// stands: no code span among them and no character it could escape. False when unsure.
bool writesAsShown(const QList<InlineRun> &runs, qsizetype first, qsizetype end, bool heading, bool tableCell);
// Whether write() of piecesFromRuns() of runs [first, end) surely gives the UTF-8
// bytes, told by following what it writes along them without writing it. False
// when unsure: for table cells, text it escapes, underline and other cases it does
// not follow.
bool writesBytes(const QList<InlineRun> &runs, qsizetype first, qsizetype end, const Markers &markers, bool heading,
                 bool tableCell, QByteArrayView bytes);

// The pieces of runs, one each.
QList<Piece> piecesFromRuns(const QList<InlineRun> &runs);

// The code span that shows text literally.
QString codeSpan(const QString &text);

} // namespace Tarvel::InlineMarkdown
