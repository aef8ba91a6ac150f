/*
 * Finds the words of a filter query inside a row title. Title and query pass through the same
 * folding, which decomposes characters, drops combining marks and folds case, so a plain substring
 * search can match them. Each hit is then carried back from folded units to title units through
 * the origin list.
 */
#include "Tarvel/Sidebar/SidebarTitleMarks.h"

#include <QRegularExpression>
#include <QStringList>

namespace Tarvel {

namespace {

// The folded text and, for each of its units, the title unit it came from.
struct Folded
{
    QString text;
    // Same length as text, so a match position in text can index it directly.
    QList<qsizetype> origin;
};

Folded fold(const QString &text)
{
    Folded result;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        const char32_t code = text.at(i).isHighSurrogate() && i + 1 < text.size() ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                                                              : char32_t(text.at(i).unicode());
        i += code > 0xFFFF ? 2 : 1;
        const QString piece = QString::fromUcs4(&code, 1).normalized(QString::NormalizationForm_KD);
        for (const QChar c : piece) {
            if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
                || c.category() == QChar::Mark_Enclosing)
                continue;
            const QString lower = QString(c).toCaseFolded();
            for (const QChar l : lower) {
                result.text.append(l);
                result.origin.append(start);
            }
        }
    }
    return result;
}

} // namespace

QList<TitleRange> SidebarTitleMarks::highlights(const QString &title, const QString &query)
{
    const Folded folded = fold(title);
    QList<TitleRange> ranges;
    const QStringList words = fold(query).text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const qsizetype at = folded.text.indexOf(word);
        if (at < 0)
            continue;
        const qsizetype start = folded.origin[at];
        // The last unit needs its own lookup because folding changes lengths: a title "ﬁle"
        // written with the one-unit ligature folds to "file" with origins 0, 0, 1, 2, so the word
        // "il" gives start 0, last 1 and the range {0, 2}.
        const qsizetype last = folded.origin[at + word.size() - 1];
        // The range ends after the whole title character its last folded unit came from.
        qsizetype end = last + 1;
        if (end < title.size() && title.at(last).isHighSurrogate())
            ++end;
        ranges.append({start, end - start});
    }
    return ranges;
}

} // namespace Tarvel
