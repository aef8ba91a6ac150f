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

void SourceHighlighter::setRuns(std::vector<Run> runs)
{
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
    std::vector<Run> kept;
    kept.reserve(m_runs.size());
    for (Run run : m_runs) {
        if (run.end <= position) {
            kept.push_back(run);
            continue;
        }
        if (run.start >= changeEnd) {
            run.start += delta;
            run.end += delta;
            kept.push_back(run);
            continue;
        }
        // Overlapping the change: keep what lies outside it.
        const qsizetype start = std::min(run.start, position);
        const qsizetype end = run.end > changeEnd ? run.end + delta : position;
        if (end > start)
            kept.push_back({start, end, run.token});
    }
    m_runs = std::move(kept);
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
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), blockStart,
                               [](qsizetype position, const Run &run) { return position < run.end; });
    const QPalette palette = QGuiApplication::palette();
    for (; it != m_runs.end() && it->start < blockEnd; ++it) {
        const qsizetype start = std::max(it->start, blockStart);
        const qsizetype end = std::min(it->end, blockEnd);
        if (end > start)
            setFormat(int(start - blockStart), int(end - start), colour(it->token, palette));
    }
}

} // namespace Tarvel
