/*
 * Compares, trims and splits strings by Unicode rules. The two trims differ only in the predicate
 * they pass to trimmedBy(), and both graphemes() and graphemeCount() work from the list that
 * graphemeBoundaries() builds.
 */
#include "Platform/UnicodeText.h"

#include <algorithm>

#include <QTextBoundaryFinder>

namespace Tarvel::UnicodeText {

QString canonical(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool same(const QString &a, const QString &b)
{
    // Identical strings are settled without normalizing either one.
    return a == b || canonical(a) == canonical(b);
}

bool scalarLess(const QString &a, const QString &b)
{
    return scalarOrderLess(canonical(a), canonical(b));
}

bool scalarOrderLess(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const auto [left, right] = std::mismatch(a.begin(), a.begin() + common, b.begin());
    // One text is a prefix of the other: the shorter comes first, and equal texts give false.
    if (left == a.begin() + common)
        return a.size() < b.size();
    // Code unit order but for surrogates, whose pairs stand for scalars above every
    // unit from U+E000 up.
    const auto rank = [](QChar c) {
        const char16_t unit = c.unicode();
        // Swaps the two top ranges: U+E000 to U+FFFF drop to 0xD800 to 0xF7FF, surrogates rise to
        // 0xF800 to 0xFFFF. So U+FF5E ranks 0xF75E, below U+1F600, whose first unit 0xD83D ranks
        // 0xF83D.
        return unit >= 0xE000 ? unit - 0x800 : unit >= 0xD800 ? unit + 0x2000 : int(unit);
    };
    return rank(*left) < rank(*right);
}

QString trimmedHorizontal(const QString &text)
{
    return trimmedBy(text, [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

QString trimmedSpacesAndTabs(const QString &text)
{
    return trimmedBy(text, [](QChar c) { return c == u' ' || c == u'\t'; });
}

QList<qsizetype> graphemeBoundaries(const QString &text)
{
    QList<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() >= 0) {
        // Keeps the list strictly ascending, so that no cluster is empty.
        if (finder.position() > boundaries.last())
            boundaries.append(finder.position());
    }
    if (boundaries.last() != text.size())
        boundaries.append(text.size());
    return boundaries;
}

QStringList graphemes(const QString &text)
{
    const QList<qsizetype> boundaries = graphemeBoundaries(text);
    QStringList result;
    result.reserve(boundaries.size() - 1);
    for (qsizetype i = 1; i < boundaries.size(); ++i)
        result.append(text.mid(boundaries[i - 1], boundaries[i] - boundaries[i - 1]));
    return result;
}

qsizetype graphemeCount(const QString &text)
{
    // An empty text has the single boundary 0 and counts 0; "e", a combining accent and "x" give
    // 0, 2, 3 and count 2.
    return graphemeBoundaries(text).size() - 1;
}

} // namespace Tarvel::UnicodeText
