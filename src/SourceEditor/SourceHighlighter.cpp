#include "SourceEditor/SourceHighlighter.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextDocument>

#include <QTextBlock>

#include <algorithm>
#include <limits>

namespace Tarvel {

using MarkdownHighlighter::Token;

SourceHighlighter::SourceHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

SourceHighlighter::Run SourceHighlighter::at(size_t index) const
{
    Run run = m_runs[index];
    if (index >= m_shiftFrom) {
        run.start += m_shift;
        run.end += m_shift;
    }
    return run;
}

void SourceHighlighter::moveShiftTo(size_t index)
{
    for (; m_shiftFrom < index; ++m_shiftFrom) {
        m_runs[m_shiftFrom].start += m_shift;
        m_runs[m_shiftFrom].end += m_shift;
    }
    for (; m_shiftFrom > index; --m_shiftFrom) {
        m_runs[m_shiftFrom - 1].start -= m_shift;
        m_runs[m_shiftFrom - 1].end -= m_shift;
    }
}

void SourceHighlighter::settle()
{
    moveShiftTo(m_runs.size());
    m_shift = 0;
    // Runs that a change removed were left empty in place.
    m_runs.erase(std::remove_if(m_runs.begin(), m_runs.end(), [](const Run &run) { return run.end <= run.start; }),
                 m_runs.end());
    m_shiftFrom = m_runs.size();
}

std::vector<SourceHighlighter::Run> SourceHighlighter::runs() const
{
    std::vector<Run> result;
    result.reserve(m_runs.size());
    for (size_t i = 0; i < m_runs.size(); ++i) {
        if (const Run run = at(i); run.end > run.start)
            result.push_back(run);
    }
    return result;
}

void SourceHighlighter::clearRuns()
{
    m_runs.clear();
    m_shiftFrom = 0;
    m_shift = 0;
}

void SourceHighlighter::setRuns(std::vector<Run> runs)
{
    settle();
    // Recolour only the blocks between the first and the last run that differ: after
    // typing, the runs the edit path moved along already match.
    const auto same = [](const Run &a, const Run &b) {
        return a.start == b.start && a.end == b.end && a.token == b.token;
    };
    size_t head = 0;
    while (head < runs.size() && head < m_runs.size() && same(runs[head], m_runs[head]))
        ++head;
    size_t tail = 0;
    while (tail < runs.size() - head && tail < m_runs.size() - head
           && same(runs[runs.size() - 1 - tail], m_runs[m_runs.size() - 1 - tail]))
        ++tail;
    qsizetype from = std::numeric_limits<qsizetype>::max();
    qsizetype to = -1;
    const auto widen = [&](const std::vector<Run> &list) {
        for (size_t i = head; i + tail < list.size(); ++i) {
            from = std::min(from, list[i].start);
            to = std::max(to, list[i].end);
        }
    };
    widen(runs);
    widen(m_runs);
    const bool nothingKept = head == 0 && tail == 0;
    m_runs = std::move(runs);
    m_shiftFrom = m_runs.size();
    m_shift = 0;
    if (to < 0 || !document())
        return;
    if (nothingKept) { // a new page: one pass over everything is cheaper
        rehighlight();
        return;
    }
    QTextBlock block = document()->findBlock(int(from));
    const QTextBlock last = document()->findBlock(int(std::max<qsizetype>(from, to - 1)));
    for (; block.isValid(); block = block.next()) {
        rehighlightBlock(block);
        if (block == last)
            break;
    }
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
        const qsizetype end = std::max(start, run.end > changeEnd ? run.end + delta : position);
        m_runs[i].start = start - shift;
        m_runs[i].end = end - shift;
    }
    m_shift = shift;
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

void SourceHighlighter::highlightBlock(const QString &text)
{
    if (m_runs.empty())
        return;
    const qsizetype blockStart = currentBlock().position();
    const qsizetype blockEnd = blockStart + text.size();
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
        if (end > start)
            setFormat(int(start - blockStart), int(end - start), colour(run.token, palette));
    }
}

} // namespace Tarvel
