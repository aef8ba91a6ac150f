/*
 * Works out what a keystroke, a Backspace or a formatting command does to the text without
 * touching an editor: the functions take the text and the selection and return an Action for the
 * caller to apply. One constant table of pairs serves both typing, which inserts, wraps or steps
 * over a pair, and deletion, which removes an empty one. Both give nothing when ordinary editing
 * should go ahead. No state is kept between calls.
 */
#include "SourceEditor/TypingAids.h"

namespace Tarvel::TypingAids {

namespace {

struct Pair
{
    QChar opener;
    QChar closer;
    // Set for marks that also occur inside words: typing _ after snake inserts one character, not
    // two.
    bool atBoundaries;
};

constexpr Pair pairs[] = {
    {u'(', u')', false}, {u'[', u']', false}, {u'`', u'`', true}, {u'*', u'*', true},
    {u'_', u'_', true},  {u'~', u'~', true},  {u'"', u'"', true},
};

const Pair *pairFor(QChar opener)
{
    for (const Pair &pair : pairs) {
        if (pair.opener == opener)
            return &pair;
    }
    return nullptr;
}

bool isWordCharacter(QChar c)
{
    // Symbols such as + are neither space nor punctuation, so they count as word characters here,
    // unlike in belongsToWord.
    return !(c.isSpace() || c.isPunct());
}

bool shouldPair(const Pair &pair, const QString &text, qsizetype location)
{
    if (!pair.atBoundaries)
        return true;
    // The ends of the text act as spaces, so a mark also pairs in an empty text.
    const QChar before = location > 0 ? text[location - 1] : QChar(u' ');
    const QChar after = location < text.size() ? text[location] : QChar(u' ');
    return !isWordCharacter(before) && !isWordCharacter(after);
}

bool belongsToWord(QChar c)
{
    return !c.isSurrogate() && (c.isLetterOrNumber() || c.isMark() || c == u'-' || c == u'\'');
}

Action caretMove(qsizetype position)
{
    return {position, position, {}, position, 0, {}};
}

} // namespace

std::optional<qsizetype> completionAfterTyping(const QString &text, Selection selection, const QString &typed)
{
    // In [a] with the caret at 3, typing ( gives 4, the offset just past the new parenthesis.
    if (typed == u"(" && selection.start > 0 && selection.start <= text.size() && text[selection.start - 1] == u']')
        return selection.start + 1;
    return std::nullopt;
}

std::optional<Action> typing(const QString &text, Selection selection, const QString &typed, bool autoPairs)
{
    if (!autoPairs || typed.size() != 1)
        return std::nullopt;
    const QChar c = typed[0];
    const qsizetype location = selection.start;
    const QChar next = location < text.size() ? text[location] : QChar();
    if (const Pair *pair = pairFor(c)) {
        // Wrapping a selected ab at offset 0 in * replaces [0, 2) with *ab* and keeps ab selected,
        // now at [1, 3).
        if (selection.length > 0) {
            const QString selected = text.mid(location, selection.length);
            return Action{location, location + selection.length, c + selected + pair->closer,
                          location + 1, selection.length, {}};
        }
        // Must come before the pairing below: with the caret between two * marks, another * steps
        // over the closer instead of adding two more.
        if (pair->opener == pair->closer && next == c)
            return caretMove(location + 1);
        if (shouldPair(*pair, text, location)) {
            return Action{location, location, QString(c) + pair->closer, location + 1, 0,
                          completionAfterTyping(text, selection, typed)};
        }
        return std::nullopt;
    }
    if ((c == u')' || c == u']') && selection.length == 0 && next == c)
        return caretMove(location + 1);
    return std::nullopt;
}

std::optional<Action> deletion(const QString &text, Selection selection, bool autoPairs)
{
    const qsizetype location = selection.start;
    // Both neighbours of the caret must exist, since they are read below.
    if (!autoPairs || selection.length != 0 || location <= 0 || location >= text.size())
        return std::nullopt;
    const Pair *pair = pairFor(text[location - 1]);
    if (!pair || text[location] != pair->closer)
        return std::nullopt;
    return Action{location - 1, location + 1, {}, location - 1, 0, {}};
}

Selection wordAt(const QString &text, qsizetype position)
{
    qsizetype start = std::clamp<qsizetype>(position, 0, text.size());
    qsizetype end = start;
    while (start > 0 && belongsToWord(text[start - 1]))
        --start;
    while (end < text.size() && belongsToWord(text[end]))
        ++end;
    return {start, end - start};
}

Action toggleMarker(const QString &text, Selection selection, const QString &marker)
{
    const Selection range = selection.length > 0 ? selection : wordAt(text, selection.start);
    const qsizetype n = marker.size();
    const qsizetype location = range.start;
    const QString s = text.mid(location, range.length);
    // The size test keeps one marker from counting as both ends: a lone * is not a wrapped empty
    // text.
    if (s.size() >= 2 * n && s.startsWith(marker) && s.endsWith(marker)) {
        const QString inner = s.mid(n, s.size() - 2 * n);
        return {location, location + range.length, inner, location, inner.size(), {}};
    }
    // Here the markers lie just outside the range: with a selected in **a**, the range is [2, 3)
    // and [0, 5) becomes a.
    if (location >= n && location + range.length + n <= text.size()
        && QStringView(text).mid(location - n, n) == marker
        && QStringView(text).mid(location + range.length, n) == marker) {
        return {location - n, location + range.length + n, s, location - n, s.size(), {}};
    }
    // With no selection and no word at the caret, this inserts two markers and leaves the caret
    // between them.
    return {location, location + range.length, marker + s + marker, location + n, s.size(), {}};
}

Action insertLink(const QString &text, Selection selection)
{
    const QString selected = text.mid(selection.start, selection.length);
    // Three more characters precede the caret than the selection holds: the two square brackets
    // and the opening parenthesis.
    const qsizetype caret = selection.start + selection.length + 3;
    return {selection.start, selection.start + selection.length,
            QLatin1Char('[') + selected + QLatin1String("]()"), caret, 0, caret};
}

} // namespace Tarvel::TypingAids
