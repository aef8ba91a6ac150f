#pragma once

#include "SourceEditor/MarkdownHighlighter.h"

#include <QObject>
#include <QPointer>
#include <QTextLayout>

#include <vector>

namespace Tarvel {

// Colours a source text from precomputed runs (UTF-16 offsets of the editor text,
// ascending, non-overlapping). The runs of the whole page are kept as plain data;
// only the blocks shown get formats in their layouts, and blocks leaving the view
// lose them again, so that a long page holds no layout for every block. Formats
// live in the layout only: never in the text or its undo.
class SourceHighlighter : public QObject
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

    // Replaces the runs and recolours the shown blocks.
    void setRuns(std::vector<Run> runs);
    // The current runs, each moved by the changes followed since the last pass.
    std::vector<Run> runs() const;
    // Forgets the runs and the shown blocks without recolouring (the text is about
    // to be replaced).
    void clearRuns();
    // Follows a text change at position (removed units replaced by added) until the
    // next pass: later runs move, runs over the change are clipped, and the shown
    // blocks it touched are recoloured. Costs the runs between this change and the
    // previous one, not the runs of the page.
    void followChange(qsizetype position, qsizetype removed, qsizetype added);
    // Colours the blocks from first to last and drops the colours of the blocks
    // shown before that lie outside them.
    void showBlocks(const QTextBlock &first, const QTextBlock &last);

    QTextDocument *document() const { return m_document; }

    // The colour of a token under the palette's appearance.
    static QColor colour(MarkdownHighlighter::Token token, const QPalette &palette);

private:
    // Runs from m_shiftFrom on are stored m_shift units before where they are.
    Run at(size_t index) const;
    void moveShiftTo(size_t index);
    QList<QTextLayout::FormatRange> formatsFor(const QTextBlock &block) const;
    void colourBlock(const QTextBlock &block) const;
    // Calls visit for each block that meets [from, to).
    template<typename Visit>
    void forBlocks(qsizetype from, qsizetype to, Visit visit) const;

    // A run as stored: editor offsets fit in 32 bits (QTextDocument counts in int),
    // which halves the runs of a long page.
    struct StoredRun
    {
        qint32 start = 0;
        qint32 end = 0;
        MarkdownHighlighter::Token token = MarkdownHighlighter::Token::heading;
    };

    std::vector<StoredRun> m_runs;
    size_t m_shiftFrom = 0;
    qsizetype m_shift = 0;

    QPointer<QTextDocument> m_document;
    // The shown blocks, as the UTF-16 range from the first's start to the last's end.
    qsizetype m_shownFrom = 0;
    qsizetype m_shownTo = 0;
};

} // namespace Tarvel
