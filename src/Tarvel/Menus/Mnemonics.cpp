#include "Tarvel/Menus/Mnemonics.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <vector>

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
    // Word starts for every title first.
    std::vector<QList<QChar>> candidates(size_t(titles.size()));
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const auto shown = shownCharacters(titles[i]);
        QList<QChar> starts, others;
        for (qsizetype k = 0; k < shown.size(); ++k) {
            const QChar c = shown[k].second;
            if (!c.isLetterOrNumber())
                continue;
            const bool wordStart = k == 0 || !shown[k - 1].second.isLetterOrNumber();
            (wordStart ? starts : others).append(c);
        }
        candidates[size_t(i)] = starts + others;
        if (!chosen[i].isNull())
            continue;
        for (QChar c : starts) {
            if (!taken.contains(folded(c))) {
                chosen[i] = c;
                taken.insert(folded(c));
                break;
            }
        }
    }
    // Then any letter or digit, moving letters chosen in the first pass where that frees
    // one for a title left without (a matching by augmenting paths); kept letters stay.
    QHash<QChar, qsizetype> owner;
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (!chosen[i].isNull())
            owner.insert(folded(chosen[i]), i);
    QSet<qsizetype> fixed;
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (!preferred.value(i).isNull() && chosen[i] == preferred.value(i))
            fixed.insert(i);
    std::function<bool(qsizetype, QSet<QChar> &)> place = [&](qsizetype i, QSet<QChar> &visited) {
        // A free letter first; only then one taken from a title that can move.
        for (QChar c : candidates[size_t(i)]) {
            if (!owner.contains(folded(c))) {
                chosen[i] = c;
                owner.insert(folded(c), i);
                return true;
            }
        }
        for (QChar c : candidates[size_t(i)]) {
            const QChar key = folded(c);
            if (visited.contains(key))
                continue;
            visited.insert(key);
            const auto held = owner.constFind(key);
            if (held == owner.cend() || (!fixed.contains(*held) && place(*held, visited))) {
                chosen[i] = c;
                owner.insert(key, i);
                return true;
            }
        }
        return false;
    };
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (!chosen[i].isNull())
            continue;
        QSet<QChar> visited;
        place(i, visited);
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
