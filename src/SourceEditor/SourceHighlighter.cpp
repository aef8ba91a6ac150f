/*
 * Keeps the runs of a whole page in one sorted list and writes formats into the layouts of the
 * shown blocks. setRuns brings a fresh list, followChange adapts the old one to each edit until
 * then, and showBlocks moves the shown range; all three end in colourBlock, which asks formatsFor
 * for the runs meeting a block. Edits stay cheap because the shift still owed to the later runs is
 * one number, m_shift, counted from index m_shiftFrom on, so positions are to be read through
 * at().
 */
#include "SourceEditor/SourceHighlighter.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextDocument>

#include <QTextBlock>

#include <algorithm>

namespace Tarvel {

using MarkdownHighlighter::Token;

SourceHighlighter::SourceHighlighter(QTextDocument *document) : QObject(document), m_document(document) {}

SourceHighlighter::Run SourceHighlighter::at(size_t index) const
{
    const StoredRun &stored = m_runs[index];
    Run run{stored.start, stored.end, stored.token};
    if (index >= m_shiftFrom) {
        run.start += m_shift;
        run.end += m_shift;
    }
    return run;
}

// Moves the border of the pending shift without changing what at() returns: runs passed going up
// get the shift written in, runs passed going down have it taken out again. With a shift of 3, a
// run stored as 10 to 14 becomes 13 to 17 when the border passes above it.
void SourceHighlighter::moveShiftTo(size_t index)
{
    for (; m_shiftFrom < index; ++m_shiftFrom) {
        m_runs[m_shiftFrom].start += qint32(m_shift);
        m_runs[m_shiftFrom].end += qint32(m_shift);
    }
    for (; m_shiftFrom > index; --m_shiftFrom) {
        m_runs[m_shiftFrom - 1].start -= qint32(m_shift);
        m_runs[m_shiftFrom - 1].end -= qint32(m_shift);
    }
}

std::vector<SourceHighlighter::Run> SourceHighlighter::runs() const
{
    std::vector<Run> result;
    result.reserve(m_runs.size());
    for (size_t i = 0; i < m_runs.size(); ++i) {
        // Runs emptied by an edit stay in the list and are left out here.
        if (const Run run = at(i); run.end > run.start)
            result.push_back(run);
    }
    return result;
}

void SourceHighlighter::clearRuns()
{
    m_runs.clear();
    m_runs.shrink_to_fit(); // the next page's runs come in a list of their own
    m_shiftFrom = 0;
    m_shift = 0;
    // With an empty shown range, a following setRuns colours nothing until showBlocks names the
    // new blocks.
    m_shownFrom = 0;
    m_shownTo = 0;
}

void SourceHighlighter::setRuns(std::vector<Run> runs)
{
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_runs.reserve(runs.size());
    for (const Run &run : runs)
        m_runs.push_back({qint32(run.start), qint32(run.end), run.token});
    runs = {};
    m_shiftFrom = m_runs.size();
    m_shift = 0;
    forBlocks(m_shownFrom, m_shownTo, [this](const QTextBlock &block) { colourBlock(block); });
}

void SourceHighlighter::followChange(qsizetype position, qsizetype removed, qsizetype added)
{
    const qsizetype changeEnd = position + removed;
    const qsizetype delta = added - removed;
    // The first run ending after position; the runs before it stay as they are.
    size_t low = 0;
    size_t high = m_runs.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (at(middle).end <= position)
            low = middle + 1;
        else
            high = middle;
    }
    // Has to happen while m_shift still holds the old value, since the runs passed are settled
    // with it.
    moveShiftTo(low);
    // From here on every run moves by delta: the pending shift takes it, and the
    // runs over the change are stored clipped against the shift they will get.
    const qsizetype shift = m_shift + delta;
    for (size_t i = low; i < m_runs.size(); ++i) {
        const Run run = at(i);
        if (run.start >= changeEnd)
            break;
        // Overlapping the change: keep what lies outside it (nothing leaves it empty).
        const qsizetype start = std::min(run.start, position);
        // With 4 units at 10 replaced by 1, a run from 12 to 20 becomes 10 to 17, one from 8 to 12
        // becomes 8 to 10, and one from 11 to 13 shrinks to an empty run at 10.
        const qsizetype end = std::max(start, run.end > changeEnd ? run.end + delta : position);
        m_runs[i].start = qint32(start - shift);
        m_runs[i].end = qint32(end - shift);
    }
    m_shift = shift;

    // The shown range moves like a run; the blocks at both ends of the change get
    // their colours again before they are drawn.
    const auto moved = [&](qsizetype at, bool isEnd) {
        if (at >= changeEnd && (isEnd || at > position))
            return at + delta;
        return std::min(at, position + (isEnd ? added : 0));
    };
    m_shownFrom = moved(m_shownFrom, false);
    m_shownTo = std::max(m_shownFrom, moved(m_shownTo, true));
    if (!m_document)
        return;
    // A typed line break splits a block, so both halves need colours; if both ends share a block,
    // the second call finds nothing to change.
    for (const qsizetype at : {position, position + added}) {
        if (at >= m_shownFrom && at < m_shownTo)
            colourBlock(m_document->findBlock(int(at)));
    }
}

void SourceHighlighter::showBlocks(const QTextBlock &first, const QTextBlock &last)
{
    if (!m_document || !first.isValid() || !last.isValid())
        return;
    const qsizetype from = first.position();
    // A block's length counts its separator, so this is where the next block starts. If last
    // precedes first, first is still covered.
    const qsizetype to = std::max<qsizetype>(from + first.length(), last.position() + last.length());
    const auto drop = [this](const QTextBlock &block) {
        QTextLayout *layout = block.layout();
        if (layout->formats().isEmpty())
            return;
        layout->clearFormats();
        m_document->markContentsDirty(block.position(), block.length());
    };
    // Going from 100 to 300 over to 200 to 400 drops 100 to 200 here; the second range, 400 to
    // 300, is empty and visits nothing.
    forBlocks(m_shownFrom, std::min(m_shownTo, from), drop);
    forBlocks(std::max(m_shownFrom, to), m_shownTo, drop);
    m_shownFrom = from;
    m_shownTo = to;
    forBlocks(from, to, [this](const QTextBlock &block) { colourBlock(block); });
}

template<typename Visit>
void SourceHighlighter::forBlocks(qsizetype from, qsizetype to, Visit visit) const
{
    if (!m_document || to <= from)
        return;
    for (QTextBlock block = m_document->findBlock(int(from)); block.isValid() && block.position() < to;
         block = block.next())
        visit(block);
}

void SourceHighlighter::colourBlock(const QTextBlock &block) const
{
    if (!block.isValid())
        return;
    QList<QTextLayout::FormatRange> formats = formatsFor(block);
    QTextLayout *layout = block.layout();
    if (layout->formats() == formats)
        return;
    layout->setFormats(formats);
    // Marking the block dirty has the document lay it out again with the new formats, without an
    // edit to the text.
    m_document->markContentsDirty(block.position(), block.length());
}

QColor SourceHighlighter::colour(Token token, const QPalette &palette)
{
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    const auto pick = [dark](const char *light, const char *darkName) {
        return QColor(QLatin1StringView(dark ? darkName : light));
    };
    QColor faint = palette.color(QPalette::Text);
    switch (token) {
    case Token::heading:
    case Token::linkText:
        return palette.color(QPalette::Link);
    case Token::punctuation:
        faint.setAlphaF(0.3f);
        return faint;
    case Token::code:
    case Token::codeBlock:
        return pick("#a2845e", "#ac8e68");
    case Token::destination:
        return pick("#30b0c7", "#40c8e0");
    case Token::frontMatterKey:
        return pick("#ff2d55", "#ff375f");
    case Token::frontMatterString:
        return pick("#28a745", "#30d158");
    case Token::html:
        return pick("#af52de", "#bf5af2");
    case Token::comment:
        faint.setAlphaF(0.55f);
        return faint;
    }
    return palette.color(QPalette::Text);
}

QList<QTextLayout::FormatRange> SourceHighlighter::formatsFor(const QTextBlock &block) const
{
    QList<QTextLayout::FormatRange> formats;
    if (m_runs.empty())
        return formats;
    const qsizetype blockStart = block.position();
    // Leaves out the separator. In a block at 100 with length 21, a run from 90 to 105 gives a
    // format range with start 0 and length 5.
    const qsizetype blockEnd = blockStart + block.length() - 1;
    size_t low = 0;
    size_t high = m_runs.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (at(middle).end <= blockStart)
            low = middle + 1;
        else
            high = middle;
    }
    const QPalette palette = QGuiApplication::palette();
    for (size_t i = low; i < m_runs.size(); ++i) {
        const Run run = at(i);
        if (run.start >= blockEnd)
            break;
        const qsizetype start = std::max(run.start, blockStart);
        const qsizetype end = std::min(run.end, blockEnd);
        if (end <= start)
            continue;
        QTextLayout::FormatRange range;
        range.start = int(start - blockStart);
        range.length = int(end - start);
        range.format.setForeground(colour(run.token, palette));
        formats.append(range);
    }
    return formats;
}

} // namespace Tarvel
