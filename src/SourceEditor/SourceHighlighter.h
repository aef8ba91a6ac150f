#pragma once

#include "SourceEditor/MarkdownHighlighter.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <vector>

namespace Tarvel {

// Colours a source text from precomputed runs (UTF-16 offsets of the editor text,
// ascending, non-overlapping). Formats live in the layout only: never in the text
// or its undo.
class SourceHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    struct Run
    {
        qsizetype start = 0;
        qsizetype end = 0;
        MarkdownHighlighter::Token token = MarkdownHighlighter::Token::heading;
    };

    explicit SourceHighlighter(QTextDocument *document);

    // Replaces the runs and recolours the text.
    void setRuns(std::vector<Run> runs);
    const std::vector<Run> &runs() const { return m_runs; }
    // Forgets the runs without recolouring (the text is about to be replaced).
    void clearRuns() { m_runs.clear(); }
    // Follows a text change at position (removed units replaced by added) until the
    // next pass: later runs move, runs over the change are clipped.
    void followChange(qsizetype position, qsizetype removed, qsizetype added);

    // The colour of a token under the palette's appearance.
    static QColor colour(MarkdownHighlighter::Token token, const QPalette &palette);

protected:
    void highlightBlock(const QString &text) override;

private:
    std::vector<Run> m_runs;
};

} // namespace Tarvel
