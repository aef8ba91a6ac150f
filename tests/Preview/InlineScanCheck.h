#pragma once

#include "Preview/Editing/InlineMarkdown.h"

#include <QList>
#include <QString>

#include <string>

namespace Tarvel::Testing {

// When InlineMarkdown::writesAsShown says the runs write as they stand, the writer
// itself must agree: no code span, and no text character written with a backslash
// before it. Empty when they agree, else what the writer wrote.
inline std::string scanMissesAnEscape(const QList<InlineRun> &runs, bool heading, bool tableCell,
                                      const InlineMarkdown::Markers &markers = {})
{
    if (!InlineMarkdown::writesAsShown(runs, 0, runs.size(), heading, tableCell))
        return {};
    QList<qsizetype> positions;
    const QString written =
        InlineMarkdown::write(InlineMarkdown::piecesFromRuns(runs), markers, heading, tableCell, &positions);
    qsizetype input = 0;
    for (const InlineRun &run : runs) {
        if (run.style.contains(InlineRun::Style::code) && !run.atom)
            return "code span in " + written.toStdString();
        for (qsizetype k = 0; k < run.text.size() && !run.atom; ++k) {
            const qsizetype w = positions[input + k];
            if (w + 1 < written.size() && written[w] == u'\\' && written[w + 1] == run.text[k])
                return "escaped character " + std::to_string(input + k) + " in " + written.toStdString();
        }
        input += run.text.size();
    }
    return {};
}

inline QList<InlineRun> runsOf(const QList<InlineMarkdown::Piece> &pieces)
{
    QList<InlineRun> runs;
    for (const InlineMarkdown::Piece &piece : pieces) {
        InlineRun run(piece.text, InlineRun::Style{piece.style});
        run.atom = piece.atom;
        if (piece.link)
            run.linkSource = *piece.link;
        runs.append(run);
    }
    return runs;
}

} // namespace Tarvel::Testing
