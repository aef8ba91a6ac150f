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

        friend bool operator==(const Run &, const Run &) = default;
    };

    explicit SourceHighlighter(QTextDocument *document);

    // Replaces the runs and recolours the text.
    void setRuns(std::vector<Run> runs);
    // The current runs, each moved by the changes followed since the last pass.
    std::vector<Run> runs() const;
    // Forgets the runs without recolouring (the text is about to be replaced).
    void clearRuns();
    // Follows a text change at position (removed units replaced by added) until the
    // next pass: later runs move, runs over the change are clipped. Costs the runs
    // between this change and the previous one, not the runs of the page.
    void followChange(qsizetype position, qsizetype removed, qsizetype added);

    // The colour of a token under the palette's appearance.
    static QColor colour(MarkdownHighlighter::Token token, const QPalette &palette);

protected:
    void highlightBlock(const QString &text) override;

private:
    // Runs from m_shiftFrom on are stored m_shift units before where they are.
    Run at(size_t index) const;
    void moveShiftTo(size_t index);
    void settle();

    std::vector<Run> m_runs;
    size_t m_shiftFrom = 0;
    qsizetype m_shift = 0;
};

} // namespace Tarvel
