#include "Tarvel/Menus/Mnemonics.h"

#include <QSet>

namespace Tarvel::Mnemonics {

namespace {

// The characters of a title as shown, each with its index in the title.
QList<std::pair<qsizetype, QChar>> shownCharacters(const QString &title)
{
    QList<std::pair<qsizetype, QChar>> shown;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == u'&' && i + 1 < title.size()) {
            ++i; // "&&" is one "&"; a lone "&" marks nothing here
            if (title[i] != u'&')
                shown.append({i, title[i]});
            continue;
        }
        shown.append({i, title[i]});
    }
    return shown;
}

QChar folded(QChar c) { return c.toCaseFolded(); }

} // namespace

std::optional<QString> marked(const QString &title, QChar letter)
{
    if (letter.isNull())
        return std::nullopt;
    for (const auto &[index, c] : shownCharacters(title)) {
        if (c.isLetterOrNumber() && folded(c) == folded(letter)) {
            QString result = title;
            result.insert(index, u'&');
            return result;
        }
    }
    return std::nullopt;
}

QList<QChar> choose(const QStringList &titles, const QList<QChar> &preferred)
{
    QList<QChar> chosen(titles.size());
    QSet<QChar> taken;
    // Letters kept from before hold their titles first, so a refresh moves none.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QChar keep = preferred.value(i);
        if (!keep.isNull() && !taken.contains(folded(keep)) && marked(titles[i], keep)) {
            chosen[i] = keep;
            taken.insert(folded(keep));
        }
    }
    // Word starts for every title first, then any letter or digit for those left.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < titles.size(); ++i) {
            if (!chosen[i].isNull())
                continue;
            const auto shown = shownCharacters(titles[i]);
            for (qsizetype k = 0; k < shown.size(); ++k) {
                const QChar c = shown[k].second;
                if (!c.isLetterOrNumber() || taken.contains(folded(c)))
                    continue;
                const bool wordStart = k == 0 || !shown[k - 1].second.isLetterOrNumber();
                if (pass == 0 && !wordStart)
                    continue;
                chosen[i] = c;
                taken.insert(folded(c));
                break;
            }
        }
    }
    return chosen;
}

QString plain(const QString &title)
{
    QString result;
    result.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == u'&' && i + 1 < title.size())
            ++i;
        result.append(title[i]);
    }
    return result;
}

} // namespace Tarvel::Mnemonics
