#pragma once

#include "Preview/Render/InlineMarkdown.h"

#include <QList>
#include <QString>

#include <string>

namespace Tarvel::Testing {

// When InlineMarkdown::scanWrite says the runs write as they stand, the writer
// itself must agree: no text character written with a backslash before it, and no
// code span unless the scan told of some. Empty when they agree, else what the
// writer wrote.
inline std::string scanMissesAnEscape(const QList<InlineRun> &runs, bool heading, bool tableCell,
                                      const InlineMarkdown::Markers &markers = {})
{
    using InlineMarkdown::WriteScan;
    const WriteScan scan = InlineMarkdown::scanWrite(runs, 0, runs.size(), heading, tableCell);
    if (scan == WriteScan::unsure)
        return {};
    QList<qsizetype> positions;
    const QString written =
        InlineMarkdown::write(InlineMarkdown::piecesFromRuns(runs), markers, heading, tableCell, &positions);
    qsizetype input = 0;
    bool holdsCode = false;
    for (const InlineRun &run : runs) {
        const bool code = run.style.contains(InlineRun::Style::code) && !run.atom && !run.text.isEmpty();
        if (code && scan == WriteScan::asShown)
            return "code span in " + written.toStdString();
        holdsCode = holdsCode || code;
        for (qsizetype k = 0; k < run.text.size() && !run.atom && !code; ++k) {
            const qsizetype w = positions[input + k];
            if (w + 1 < written.size() && written[w] == u'\\' && written[w + 1] == run.text[k])
                return "escaped character " + std::to_string(input + k) + " in " + written.toStdString();
        }
        input += run.text.size();
    }
    if (scan == WriteScan::asShownButCode && !holdsCode)
        return "no code span in " + written.toStdString();
    return {};
}

// When InlineMarkdown::writesBytes says the runs write back bytes, the writer itself
// must write them. Empty when they agree, else what the writer wrote.
inline std::string followingMissesTheWriter(const QList<InlineRun> &runs, bool heading, bool tableCell,
                                            const QByteArray &bytes, const InlineMarkdown::Markers &markers = {})
{
    if (!InlineMarkdown::writesBytes(runs, 0, runs.size(), markers, heading, tableCell, bytes))
        return {};
    const QString written = InlineMarkdown::write(InlineMarkdown::piecesFromRuns(runs), markers, heading, tableCell);
    if (written == QString::fromUtf8(bytes))
        return {};
    return "wrote " + written.toStdString() + " for " + bytes.toStdString();
}

// Bytes near the given ones: each byte dropped, doubled, or with a backslash, space
// or other marker before it.
inline QList<QByteArray> nearBytes(const QByteArray &bytes)
{
    QList<QByteArray> near;
    for (qsizetype k = 0; k <= bytes.size(); ++k) {
        if (k < bytes.size()) {
            near.append(QByteArray(bytes).remove(k, 1));
            near.append(QByteArray(bytes).insert(k, bytes[k]));
        }
        for (const char c : {'\\', ' ', '*', '_', '`'})
            near.append(QByteArray(bytes).insert(k, c));
    }
    return near;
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
