#include "Preview/Render/InlineMarkdown.h"

#include "Preview/PageText/PageText.h"
#include "Platform/UnicodeText.h"

#include <QTextBoundaryFinder>
#include <QVarLengthArray>


#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Tarvel::InlineMarkdown {

namespace {

namespace A = PageAttribute;
using Style = InlineRun::Style;

constexpr qint64 wantedBits[] = {Style::strong, Style::emphasis, Style::strikethrough, Style::underline};

bool isSpaceOrTab(QChar c) { return c == u' ' || c == u'\t'; }

// The ASCII characters writeEscaped() may put a backslash before; it writes every
// other one as it stands. (mayEscape says no to every other as well.)
constexpr std::array<bool, 128> escapeCandidates = [] {
    std::array<bool, 128> table{};
    for (const char c : std::string_view("`[]|\\*~_<&!#>=+-.)"))
        table[size_t(c)] = true;
    return table;
}();

// The first of chars[k, n) that is an escape candidate, or n.
qsizetype nextEscapeCandidate(const char16_t *chars, qsizetype k, qsizetype n)
{
    const auto isCandidate = [](char16_t c) { return c < 0x80 && escapeCandidates[c]; };
    while (k < n && !isCandidate(chars[k]))
        ++k;
    return k;
}

// The one-character string of an ASCII character, on static data: no allocation.
QString asciiCharacter(char16_t c)
{
    static constexpr std::array<char16_t, 128> characters = [] {
        std::array<char16_t, 128> table{};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = char16_t(i);
        return table;
    }();
    return QString::fromRawData(reinterpret_cast<const QChar *>(characters.data() + c), 1);
}

std::optional<QString> lastCharacterOf(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype size = text.size();
    // After an ASCII character other than a carriage return, a cluster break depends
    // on the next character alone: the text's tail settles the last cluster.
    const auto settles = [&](qsizetype at) { return text[at].unicode() < 0x80 && text[at] != u'\r'; };
    if (text[size - 1].unicode() < 0x80 && (size == 1 || settles(size - 2)))
        return asciiCharacter(text[size - 1].unicode());
    constexpr qsizetype tail = 32;
    if (size > tail) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + size - tail, tail);
        finder.toEnd();
        const qsizetype start = finder.toPreviousBoundary();
        if (start > 0 && settles(size - tail + start - 1))
            return text.sliced(size - tail + start).toString();
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), size);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return text.sliced(start < 0 ? size - 1 : start).toString();
}

char32_t scalarOf(QStringView character)
{
    if (character.isEmpty())
        return 0;
    const char16_t c = character[0].unicode();
    if (QChar::isHighSurrogate(c) && character.size() > 1 && QChar::isLowSurrogate(character[1].unicode()))
        return QChar::surrogateToUcs4(c, character[1].unicode());
    return c;
}

// A grapheme cluster of text being written; none at an edge.
using Grapheme = std::optional<QStringView>;

Grapheme viewOf(const std::optional<QString> &c) { return c ? Grapheme(QStringView(*c)) : std::nullopt; }

bool isAlphanumeric(Grapheme c) { return c && QChar::isLetterOrNumber(scalarOf(*c)); }
bool isLetter(Grapheme c) { return c && QChar::isLetter(scalarOf(*c)); }
bool isWhitespace(Grapheme c) { return c && QChar::isSpace(scalarOf(*c)); }
bool isDigit(QStringView c) { return QChar::isDigit(scalarOf(c)); }
// Whether c is the one character x.
bool isOne(QStringView c, char16_t x) { return c.size() == 1 && c[0] == QChar(x); }
bool is(Grapheme c, char16_t x) { return c && isOne(*c, x); }
bool isLineEnd(QStringView c)
{
    return isOne(c, u'\n') || isOne(c, u'\r') || (c.size() == 2 && c[0] == u'\r' && c[1] == u'\n');
}

// The grapheme clusters of text ("\r\n" is one), as views into it.
std::vector<QStringView> clustersOf(const QString &text)
{
    std::vector<QStringView> clusters;
    clusters.reserve(size_t(text.size()));
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        // Each ASCII character is a cluster of its own but a carriage return and line feed.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype length = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
            clusters.push_back(QStringView(text).mid(i, length));
            i += length - 1;
        }
        return clusters;
    }
    const QList<qsizetype> boundaries = UnicodeText::graphemeBoundaries(text);
    for (qsizetype i = 1; i < boundaries.size(); ++i)
        clusters.push_back(QStringView(text).mid(boundaries[i - 1], boundaries[i] - boundaries[i - 1]));
    return clusters;
}

// The clusters of an ASCII text without carriage returns: one per character.
struct AsciiClusters
{
    QStringView text;

    size_t size() const { return size_t(text.size()); }
    QStringView operator[](qsizetype i) const { return text.sliced(i, 1); }
};

// Whether only dashes, spaces and tabs follow chars[i] up to the end of its line: a
// dash there would start a setext underline or a divider.
template <typename Clusters>
bool onlyDashesFollow(const Clusters &chars, qsizetype i)
{
    for (qsizetype j = i + 1; j < qsizetype(chars.size()); ++j) {
        const QStringView c = chars[j];
        if (isLineEnd(c))
            return true;
        if (!isOne(c, u'-') && !isOne(c, u' ') && !isOne(c, u'\t'))
            return false;
    }
    return true;
}

// The source of a soft line break: the line break with the blanks and quote markers
// around it.
bool isSoftBreakSource(const QString &source)
{
    bool lineBreak = false;
    for (QChar c : source) {
        if (c == u'\n' || c == u'\r')
            lineBreak = true;
        else if (c != u' ' && c != u'\t' && c != u'>')
            return false;
    }
    return lineBreak;
}

struct OpenStyle
{
    qint64 bit = 0;
    QString marker; // the marker that opened it, to close it alike
    size_t span = 0; // its entry in Writer::spans
};

// Where a style's markers were written, so that a pair the parser would not read as
// delimiters can be rewritten as HTML tags once the text around it is known.
struct StyleSpan
{
    qint64 bit = 0;
    qsizetype open = 0; // output index of the opening marker
    qsizetype openLength = 0;
    qsizetype close = -1; // output index of the closing marker; -1 while open
    qsizetype closeLength = 0;
    bool tag = false; // written as HTML tags
};

bool isUnicodeWhitespace(char32_t c)
{
    return c == 0 || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'
        || QChar::category(c) == QChar::Separator_Space;
}

// ASCII punctuation and the Unicode punctuation categories, as the parser reads them.
bool isUnicodePunctuation(char32_t c)
{
    if (c < 0x80)
        return (c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60)
            || (c >= 0x7b && c <= 0x7e);
    return QChar::isPunct(c);
}

// The delimiter-run rules of CommonMark for a run between before and after (0: the
// start or end of the text, which counts as whitespace).
bool isLeftFlanking(char32_t before, char32_t after)
{
    return !isUnicodeWhitespace(after)
        && (!isUnicodePunctuation(after) || isUnicodeWhitespace(before) || isUnicodePunctuation(before));
}

bool isRightFlanking(char32_t before, char32_t after)
{
    return !isUnicodeWhitespace(before)
        && (!isUnicodePunctuation(before) || isUnicodeWhitespace(after) || isUnicodePunctuation(after));
}

QString openingTag(qint64 bit)
{
    if (bit == Style::strong)
        return QStringLiteral("<strong>");
    if (bit == Style::emphasis)
        return QStringLiteral("<em>");
    if (bit == Style::strikethrough)
        return QStringLiteral("<del>");
    return QStringLiteral("<u>");
}

QString closingTag(qint64 bit)
{
    return openingTag(bit).insert(1, u'/');
}

// Appends the code span that shows text literally to out, in one resize; gives
// where text starts in it (the length of its fence and padding).
qsizetype appendCodeSpan(QString &out, QStringView text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (QChar c : text) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const qsizetype fence = longest + 1;
    const bool onlySpaces = std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
    const bool padded = text.startsWith(u'`') || text.endsWith(u'`')
        || (!onlySpaces && text.startsWith(u' ') && text.endsWith(u' '));
    const qsizetype pad = padded ? 1 : 0;
    // fence, pad, text, pad, fence
    const qsizetype at = out.size();
    out.resize(at + 2 * (fence + pad) + text.size());
    QChar *p = out.data() + at;
    p = std::fill_n(p, fence, u'`');
    p = std::fill_n(p, pad, u' ');
    p = std::copy(text.begin(), text.end(), p);
    p = std::fill_n(p, pad, u' ');
    std::fill_n(p, fence, u'`');
    return fence + pad;
}

// The delimiter rules over text a writer wrote: a QStringView, or a QLatin1StringView
// of ASCII text, whose units are its characters.
template <typename Text>
struct DelimiterReading
{
    Text output;
    std::span<const StyleSpan> spans;

    static char16_t unitOf(QChar c) { return c.unicode(); }
    static char16_t unitOf(QLatin1Char c) { return c.unicode(); }
    char16_t unit(qsizetype index) const { return unitOf(output[index]); }

    char32_t scalarAt(qsizetype index, char32_t outside) const
    {
        if (index < 0 || index >= output.size())
            return outside;
        const char16_t c = unit(index);
        if (QChar::isHighSurrogate(c) && index + 1 < output.size() && QChar::isLowSurrogate(unit(index + 1)))
            return QChar::surrogateToUcs4(c, unit(index + 1));
        if (QChar::isLowSurrogate(c) && index > 0 && QChar::isHighSurrogate(unit(index - 1)))
            return QChar::surrogateToUcs4(unit(index - 1), c);
        return c;
    }

    // The delimiter run of output that holds [at, at + length).
    std::pair<qsizetype, qsizetype> runAround(qsizetype at, qsizetype length) const
    {
        const char16_t c = unit(at);
        qsizetype start = at;
        while (start > 0 && unit(start - 1) == c && !(start > 1 && unit(start - 2) == u'\\'))
            --start;
        qsizetype end = at + length;
        while (end < output.size() && unit(end) == c)
            ++end;
        return {start, end};
    }

    // Whether the parser reads the span's markers as one pair of delimiters; before
    // and after stand for the text around the output.
    bool readsAsDelimiters(const StyleSpan &span, char32_t before, char32_t after) const
    {
        const char16_t c = unit(span.open);
        const auto [openStart, openEnd] = runAround(span.open, span.openLength);
        const auto [closeStart, closeEnd] = runAround(span.close, span.closeLength);
        const char32_t openBefore = scalarAt(openStart - 1, before);
        const char32_t openAfter = scalarAt(openEnd, after);
        const char32_t closeBefore = scalarAt(closeStart - 1, before);
        const char32_t closeAfter = scalarAt(closeEnd, after);
        const bool openLeft = isLeftFlanking(openBefore, openAfter);
        const bool openRight = isRightFlanking(openBefore, openAfter);
        const bool closeLeft = isLeftFlanking(closeBefore, closeAfter);
        const bool closeRight = isRightFlanking(closeBefore, closeAfter);
        bool canOpen = openLeft;
        bool canClose = closeRight;
        if (c == u'_') {
            canOpen = openLeft && (!openRight || isUnicodePunctuation(openBefore));
            canClose = closeRight && (!closeLeft || isUnicodePunctuation(closeAfter));
        }
        if (!canOpen || !canClose)
            return false;
        // Strikethrough markers right beside emphasis markers (either way round) are
        // not paired by the parser as the flanking rules alone would say.
        const auto markerBeside = [&](qsizetype index) {
            if (index < 0 || index >= output.size() || unit(index) == c)
                return false;
            const char16_t beside = unit(index);
            const bool mixed = c == u'~' ? (beside == u'*' || beside == u'_') : beside == u'~';
            return mixed && !(index > 0 && unit(index - 1) == u'\\');
        };
        if (markerBeside(openStart - 1) || markerBeside(openEnd) || markerBeside(closeStart - 1) || markerBeside(closeEnd))
            return false;
        // An opening run that could also close would close a span of the same
        // character around it, unless the rule of three keeps the two apart.
        if (openLeft && openRight) {
            const qsizetype length = openEnd - openStart;
            for (const StyleSpan &other : spans) {
                if (other.tag || &other == &span || unit(other.open) != c || other.open >= openStart
                    || other.close < openEnd)
                    continue;
                const auto [outerStart, outerEnd] = runAround(other.open, other.openLength);
                const qsizetype outer = outerEnd - outerStart;
                if ((outer + length) % 3 != 0 || (outer % 3 == 0 && length % 3 == 0))
                    return false;
            }
        }
        const qsizetype openRun = openEnd - openStart;
        const qsizetype closeRun = closeEnd - closeStart;
        if (c == u'~')
            return openRun == closeRun;
        // The rule of three for runs that can both open and close.
        const bool openBoth = openLeft && openRight;
        const bool closeBoth = closeLeft && closeRight;
        if ((openBoth || closeBoth) && (openRun + closeRun) % 3 == 0 && (openRun % 3 != 0 || closeRun % 3 != 0))
            return false;
        return true;
    }
};

struct Writer
{
    Markers markers;
    QString output;
    // Few styles are open at once: room for them on the stack, as for the first spans.
    QVarLengthArray<OpenStyle, 4> openStyles;
    QString pendingSpace;
    bool atLineStart = true;
    std::optional<QString> lastCharacter;
    bool inTableCell = false;
    // Where each input character is written: (*map)[input index] = base + output index.
    std::vector<qsizetype> *map = nullptr;
    qsizetype base = 0;
    // (input index, index in pendingSpace) of the characters held in pendingSpace;
    // kept only with a map.
    std::vector<std::pair<qsizetype, qsizetype>> pendingIndices;
    // Nothing written yet at the start of a block's first line: a leading blank there
    // would be taken as indentation (or vanish into the marker's spacing).
    bool atBlockStart = false;

    void record(qsizetype input, qsizetype position)
    {
        if (map && input >= 0 && input < qsizetype(map->size()))
            (*map)[input] = base + position;
    }
    void holdSpace(QStringView text, qsizetype input)
    {
        if (text.isEmpty())
            return;
        if (map) {
            for (qsizetype k = 0; k < text.size(); ++k)
                pendingIndices.push_back({input + k, pendingSpace.size() + k});
        }
        pendingSpace += text;
    }
    // A soft line break's source, held like a space so that no marker ends up at the
    // start of the next line; the characters shown for it stand at its start.
    void holdBreak(const QString &source, qsizetype shownLength, qsizetype input)
    {
        if (map) {
            for (qsizetype k = 0; k < shownLength; ++k)
                pendingIndices.push_back({input + k, pendingSpace.size()});
        }
        pendingSpace += source;
    }

    QVarLengthArray<StyleSpan, 8> spans;

    static QString closingMarker(const OpenStyle &open)
    {
        if (open.bit == Style::strikethrough)
            return QStringLiteral("~~");
        if (open.bit == Style::underline)
            return QStringLiteral("</u>");
        return open.marker;
    }

    void closeStyles(qint64 wanted)
    {
        const auto first = std::find_if(openStyles.begin(), openStyles.end(),
                                        [&](const OpenStyle &open) { return !(wanted & open.bit); });
        if (first == openStyles.end())
            return;
        const qsizetype keep = first - openStyles.begin();
        while (openStyles.size() > keep) {
            const QString marker = closingMarker(openStyles.back());
            StyleSpan &span = spans[openStyles.back().span];
            span.close = output.size();
            span.closeLength = marker.size();
            output += marker;
            openStyles.pop_back();
        }
        lastCharacter = lastCharacterOf(output);
    }

    // Replaces output[at, at + length) and moves every later position along.
    void replaceMarker(qsizetype at, qsizetype length, const QString &replacement)
    {
        const qsizetype delta = replacement.size() - length;
        output.replace(at, length, replacement);
        for (StyleSpan &span : spans) {
            if (span.open > at)
                span.open += delta;
            if (span.close > at)
                span.close += delta;
        }
        if (map) {
            for (qsizetype &position : *map) {
                if (position >= base + at + length)
                    position += delta;
            }
        }
    }

    // Markers the parser would not pair (a run between a letter and punctuation, a
    // closing run before a letter after punctuation, ...) become HTML tags, which
    // hold anywhere. Tags are punctuation to their neighbours, so repeat until stable.
    void resolveSpans(char32_t before, char32_t after)
    {
        bool changed = true;
        while (changed) {
            changed = false;
            for (StyleSpan &span : spans) {
                if (span.tag || span.close < 0
                    || DelimiterReading<QStringView>{output, spans}.readsAsDelimiters(span, before, after))
                    continue;
                span.tag = true;
                const StyleSpan held = span;
                replaceMarker(held.close, held.closeLength, closingTag(held.bit));
                replaceMarker(held.open, held.openLength, openingTag(held.bit));
                span.closeLength = closingTag(held.bit).size();
                span.openLength = openingTag(held.bit).size();
                changed = true;
            }
        }
    }

    void openStylesFor(qint64 wanted)
    {
        if (wanted == 0)
            return;
        const bool afterWord = isAlphanumeric(viewOf(lastCharacter));
        for (qint64 bit : wantedBits) {
            if (!(wanted & bit))
                continue;
            if (std::any_of(openStyles.begin(), openStyles.end(), [&](const OpenStyle &o) { return o.bit == bit; }))
                continue;
            QString marker;
            if (bit == Style::strong)
                marker = afterWord ? QStringLiteral("**") : markers.strong;
            else if (bit == Style::emphasis)
                marker = afterWord ? QStringLiteral("*") : markers.emphasis;
            else if (bit == Style::strikethrough)
                marker = QStringLiteral("~~");
            else
                marker = QStringLiteral("<u>");
            spans.push_back({bit, output.size(), marker.size(), -1, 0, bit == Style::underline});
            output += marker;
            openStyles.push_back({bit, marker, size_t(spans.size() - 1)});
        }
    }

    void writePendingSpace()
    {
        if (pendingSpace.isEmpty())
            return;
        qsizetype shift = 0;
        if (atBlockStart && isSpaceOrTab(pendingSpace[0])) {
            const QString reference = pendingSpace[0] == u'\t' ? QStringLiteral("&#9;") : QStringLiteral("&#32;");
            shift = reference.size() - 1;
            pendingSpace.replace(0, 1, reference);
        }
        for (const auto &[input, index] : pendingIndices)
            record(input, output.size() + index + (index > 0 ? shift : 0));
        pendingIndices.clear();
        output += pendingSpace;
        if (holdsLineBreak(pendingSpace))
            atLineStart = true;
        atBlockStart = false;
        pendingSpace.resize(0); // keeps its room for the next held space
    }

    void flushPendingSpace()
    {
        if (pendingSpace.isEmpty())
            return;
        lastCharacter = lastCharacterOf(pendingSpace);
        writePendingSpace();
    }

    static bool holdsLineBreak(const QString &text)
    {
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'\n' || c == u'\r'; });
    }

    // "<" at i opens an email autolink: "<local@domain>" with no blank or "<" inside.
    template <typename Clusters>
    static bool opensAnEmailAutolink(const Clusters &chars, qsizetype i)
    {
        bool at = false;
        for (qsizetype j = i + 1; j < qsizetype(chars.size()); ++j) {
            const QStringView c = chars[j];
            if (isOne(c, u'>'))
                return at && j > i + 1;
            if (isOne(c, u'<') || isOne(c, u' ') || isOne(c, u'\t') || isOne(c, u'\n') || isOne(c, u'\r'))
                return false;
            at = at || isOne(c, u'@');
        }
        return false;
    }

    // Appends text to the output, escaped.
    void writeEscaped(QStringView text, qsizetype input)
    {
        if (QtPrivate::isAscii(text) && !text.contains(u'\r')) {
            writeEscaped(AsciiClusters{text}, text.size(), input);
            return;
        }
        const QString copy = text.toString();
        writeEscaped(clustersOf(copy), copy.size(), input);
    }

    // chars: the clusters of a text of size units.
    template <typename Clusters>
    void writeEscaped(const Clusters &chars, qsizetype size, qsizetype input)
    {
        const qsizetype count = qsizetype(chars.size());
        const qsizetype at = output.size();
        // At most a backslash before each unit, or "<br>" for a line break in a cell;
        // written here and appended in one go.
        QVarLengthArray<char16_t, 256> written(size * (inTableCell ? 4 : 2));
        QChar *const out = reinterpret_cast<QChar *>(written.data());
        qsizetype n = 0;
        const auto put = [&](QStringView piece) {
            std::copy(piece.begin(), piece.end(), out + n);
            n += piece.size();
        };
        bool allDigitsBefore = true;
        qsizetype lineStart = 0; // index in chars where the current line began
        qsizetype unit = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if constexpr (std::is_same_v<Clusters, AsciiClusters>) {
                // A character that is no candidate and no line break is written as it
                // stands, whatever its neighbours.
                const char16_t ch = chars.text[i].unicode();
                if (!escapeCandidates[ch] && ch != u'\n' && ch != u'\r') {
                    record(input + unit, at + n);
                    ++unit;
                    out[n++] = QChar(ch);
                    const bool digit = ch >= u'0' && ch <= u'9';
                    atLineStart = atLineStart && digit;
                    allDigitsBefore = allDigitsBefore && digit;
                    continue;
                }
            }
            const QStringView c = chars[i];
            for (qsizetype k = 0; k < c.size(); ++k)
                record(input + unit + k, at + n + k);
            unit += c.size();
            const Grapheme prev = i > 0 ? Grapheme(chars[i - 1]) : viewOf(lastCharacter);
            const Grapheme next = i + 1 < count ? Grapheme(chars[i + 1]) : std::nullopt;
            if (inTableCell && (isOne(c, u'\n') || isOne(c, u'\u2028'))) {
                put(u"<br>");
                allDigitsBefore = false;
                continue;
            }
            const auto standsAlone = [&] { return !atLineStart && isWhitespace(prev) && isWhitespace(next); };
            const auto nextIsSpaceOrEnd = [&] { return !next || isOne(*next, u' ') || isOne(*next, u'\t'); };
            // The cluster's one character; 0 for a longer cluster.
            const char16_t ch = c.size() == 1 ? c[0].unicode() : 0;
            bool escaped = false;
            if (ch == u'\\') {
                escaped = !next
                    || (next->size() == 1 && next->at(0).unicode() < 0x80
                        && (next->at(0).isPunct() || next->at(0).isSymbol()));
            } else if (ch == u'`' || ch == u'[' || ch == u']') {
                escaped = true;
            } else if (ch == u'|') {
                escaped = inTableCell;
            } else if (ch == u'*' || ch == u'~') {
                escaped = !standsAlone();
            } else if (ch == u'_') {
                escaped = !standsAlone() && !(isAlphanumeric(prev) && isAlphanumeric(next));
            } else if (ch == u'<') {
                escaped = isLetter(next) || is(next, u'/') || is(next, u'!') || is(next, u'?')
                    || opensAnEmailAutolink(chars, i);
            } else if (ch == u'&') {
                if (is(next, u'#')) {
                    escaped = true;
                } else {
                    qsizetype j = i + 1;
                    while (j < count && isAlphanumeric(chars[j]))
                        ++j;
                    escaped = j > i + 1 && j < count && isOne(chars[j], u';');
                }
            } else if (ch == u'#' || ch == u'>' || ch == u'=') {
                escaped = atLineStart;
            } else if (ch == u'-' || ch == u'+') {
                escaped = atLineStart && (nextIsSpaceOrEnd() || (ch == u'-' && onlyDashesFollow(chars, i)));
            } else if (ch == u'.' || ch == u')') {
                escaped = atLineStart && i > lineStart && allDigitsBefore && nextIsSpaceOrEnd();
            } else if (ch == u'!') {
                escaped = is(next, u'[');
            }
            if (escaped) {
                out[n++] = u'\\';
                for (qsizetype k = 0; k < c.size(); ++k)
                    record(input + unit - c.size() + k, at + n - 1 + k);
            }
            put(c);
            if (isLineEnd(c)) {
                // Block syntax may start on the next line.
                atLineStart = true;
                allDigitsBefore = true;
                lineStart = i + 1;
                continue;
            }
            atLineStart = atLineStart && isDigit(c);
            allDigitsBefore = allDigitsBefore && isDigit(c);
        }
        output.append(out, n);
    }

    void writePiece(const Piece &piece, qsizetype input)
    {
        qint64 wanted = 0;
        for (qint64 bit : wantedBits)
            wanted |= piece.style & bit;
        if (piece.atom && isSoftBreakSource(*piece.atom)) {
            closeStyles(wanted);
            holdBreak(*piece.atom, piece.text.size(), input);
            return;
        }
        if (piece.atom) {
            closeStyles(wanted);
            flushPendingSpace();
            openStylesFor(wanted);
            for (qsizetype k = 0; k < piece.text.size(); ++k)
                record(input + k, output.size());
            output += *piece.atom;
            lastCharacter = lastCharacterOf(*piece.atom);
            atLineStart = piece.atom->contains(u'\n');
            atBlockStart = false;
            return;
        }
        if (piece.style & Style::code) {
            closeStyles(wanted);
            flushPendingSpace();
            openStylesFor(wanted);
            if (!inTableCell) {
                const qsizetype position = output.size() + appendCodeSpan(output, piece.text);
                for (qsizetype k = 0; k < piece.text.size(); ++k)
                    record(input + k, position + k);
            } else {
                QString span = codeSpan(piece.text);
                qsizetype position = output.size() + (span.size() - piece.text.size()) / 2;
                for (qsizetype k = 0; k < piece.text.size(); ++k) {
                    record(input + k, position + k);
                    if (piece.text[k] == u'|')
                        ++position; // the bar's backslash
                }
                span.replace(QStringLiteral("|"), QStringLiteral("\\|"));
                output += span;
            }
            lastCharacter = QStringLiteral("`");
            atLineStart = false;
            atBlockStart = false;
            return;
        }
        const QString &text = piece.text;
        qsizetype lead = 0;
        while (lead < text.size() && isSpaceOrTab(text[lead]))
            ++lead;
        closeStyles(wanted);
        holdSpace(QStringView(text).first(lead), input);
        if (lead == text.size())
            return;
        flushPendingSpace();
        qsizetype end = text.size();
        while (end > lead && isSpaceOrTab(text[end - 1]))
            --end;
        const QStringView core = QStringView(text).sliced(lead, end - lead);
        openStylesFor(wanted);
        writeEscaped(core, input + lead);
        lastCharacter = lastCharacterOf(core);
        holdSpace(QStringView(text).sliced(end), input + end);
        atLineStart = core.endsWith(u'\n') || core.endsWith(u'\r');
        atBlockStart = false;
    }

    // before and after: the characters around the written text (0: none).
    void finish(char32_t before = 0, char32_t after = 0)
    {
        closeStyles(0);
        writePendingSpace();
        resolveSpans(before, after);
    }
};

bool sameLink(const std::optional<LinkSource> &a, const std::optional<LinkSource> &b)
{
    return a.has_value() == b.has_value() && (!a || (a->index == b->index && a->suffix == b->suffix));
}

// Whether merged() gives the pieces as they are: none is empty text and no two
// neighbouring text pieces share style and link.
bool mergesNothing(const QList<Piece> &pieces)
{
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        const Piece &piece = pieces[k];
        if (piece.text.isEmpty() && !piece.atom)
            return false;
        if (k > 0 && !piece.atom && !pieces[k - 1].atom && pieces[k - 1].style == piece.style
            && sameLink(pieces[k - 1].link, piece.link))
            return false;
    }
    return true;
}

QList<Piece> merged(const QList<Piece> &pieces)
{
    QList<Piece> result;
    result.reserve(pieces.size());
    for (const Piece &piece : pieces) {
        if (piece.text.isEmpty() && !piece.atom)
            continue;
        if (!piece.atom && !result.isEmpty() && !result.last().atom && result.last().style == piece.style
            && sameLink(result.last().link, piece.link)) {
            result.last().text += piece.text;
            continue;
        }
        result.append(piece);
    }
    return result;
}

// A run of '#' at the end of heading text, before blanks only, would close the
// heading and vanish: its first '#' is escaped.
QString headingTail(QString text, std::vector<qsizetype> *map)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    if (end == 0 || text[end - 1] != u'#')
        return text;
    qsizetype start = end;
    while (start > 0 && text[start - 1] == u'#')
        --start;
    if (start == 0 || text[start - 1] == u' ' || text[start - 1] == u'\t') {
        text.insert(start, u'\\');
        if (map) {
            for (qsizetype &position : *map)
                position += position > start ? 1 : 0;
        }
    }
    return text;
}

} // namespace

void PrintTo(const Piece &piece, std::ostream *out)
{
    *out << '"' << piece.text.toStdString() << "\" style " << piece.style;
    if (piece.atom)
        *out << " atom \"" << piece.atom->toStdString() << '"';
    if (piece.link)
        *out << " link " << piece.link->index << " \"" << piece.link->suffix.toStdString() << '"';
}

QString codeSpan(const QString &text)
{
    QString span;
    appendCodeSpan(span, text);
    return span;
}

QString write(const QList<Piece> &pieces, const Markers &markers, bool heading, bool tableCell)
{
    return write(pieces, markers, heading, tableCell, nullptr);
}

QString write(const QList<Piece> &pieces, const Markers &markers, bool heading, bool tableCell,
              QList<qsizetype> *positions)
{
    qsizetype total = 0;
    for (const Piece &piece : pieces)
        total += piece.text.size();
    std::vector<qsizetype> map(positions ? size_t(total) : 0, -1);
    Writer writer;
    writer.markers = markers;
    writer.inTableCell = tableCell;
    writer.atLineStart = !heading && !tableCell;
    writer.atBlockStart = !tableCell;
    writer.map = positions ? &map : nullptr;
    // Text, atoms, link suffixes, markers and a few escapes: one allocation mostly.
    qsizetype room = 16;
    for (const Piece &piece : pieces)
        room += (piece.atom ? piece.atom->size() : piece.text.size()) + (piece.link ? piece.link->suffix.size() : 0);
    writer.output.reserve(room + room / 8);
    const bool asGiven = mergesNothing(pieces);
    const QList<Piece> mergedPieces = asGiven ? QList<Piece>() : merged(pieces);
    const QList<Piece> &all = asGiven ? pieces : mergedPieces;
    qsizetype input = 0;
    for (qsizetype i = 0; i < all.size();) {
        if (!all[i].link) {
            writer.writePiece(all[i], input);
            input += all[i].text.size();
            ++i;
            continue;
        }
        const LinkSource link = *all[i].link;
        // Styles open around the link that all of its text shares stay open across
        // it: closing them would move the markers into the link text, which for a
        // collapsed or shortcut reference ("[text][]", "[text]") changes its label
        // and breaks the link.
        qint64 shared = 0;
        for (qint64 bit : wantedBits)
            shared |= bit;
        qsizetype groupEnd = i;
        for (; groupEnd < all.size() && sameLink(all[groupEnd].link, link); ++groupEnd)
            shared &= all[groupEnd].style;
        writer.closeStyles(shared);
        // The text of a collapsed or shortcut reference is its label: styles of the
        // whole text are written around the brackets.
        if (link.suffix == QLatin1String("]") || link.suffix == QLatin1String("][]")) {
            writer.flushPendingSpace();
            writer.openStylesFor(shared);
        }
        qint64 kept = 0; // what is open now: all of it shared
        for (const OpenStyle &open : writer.openStyles)
            kept |= open.bit;
        writer.writePendingSpace();
        writer.output += u'[';
        writer.lastCharacter = QStringLiteral("[");
        writer.atBlockStart = false;
        Writer inner;
        inner.markers = markers;
        inner.inTableCell = tableCell;
        inner.atLineStart = false;
        inner.lastCharacter = QStringLiteral("[");
        inner.map = writer.map;
        inner.base = writer.output.size();
        qsizetype innerRoom = 16;
        for (qsizetype k = i; k < groupEnd; ++k)
            innerRoom += all[k].atom ? all[k].atom->size() : all[k].text.size();
        inner.output.reserve(innerRoom + innerRoom / 8);
        for (; i < all.size() && sameLink(all[i].link, link); ++i) {
            Piece piece = all[i];
            piece.link.reset();
            piece.style &= ~kept;
            inner.writePiece(piece, input);
            input += piece.text.size();
        }
        inner.finish(u'[', u']');
        // A reference whose text no longer spells its label keeps its target through the full form.
        const QString suffix = link.label && inner.output != *link.label
            ? QStringLiteral("][") + *link.label + u']'
            : link.suffix;
        writer.output += inner.output;
        writer.output += suffix;
        if (!suffix.isEmpty())
            writer.lastCharacter = lastCharacterOf(suffix);
        else if (!inner.output.isEmpty())
            writer.lastCharacter = lastCharacterOf(inner.output);
        // Text follows the link on its line, so block syntax cannot start there.
        writer.atLineStart = false;
    }
    writer.finish();
    QString output = heading ? headingTail(writer.output, writer.map) : writer.output;
    if (positions) {
        // Characters that wrote nothing (never expected) stand where the next one does.
        qsizetype next = output.size();
        for (auto it = map.rbegin(); it != map.rend(); ++it)
            next = *it = *it < 0 ? next : std::min(*it, next);
        positions->resize(qsizetype(map.size()) + 1);
        std::copy(map.begin(), map.end(), positions->begin());
        positions->back() = output.size();
    }
    return output;
}

namespace {

bool isAsciiBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isAsciiWord(char16_t c) { return c < 0x80 && ((c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z')); }
// An ASCII character that is no blank and no line break: its own grapheme, and part
// of the written core of its piece.
bool isAsciiInk(char16_t c) { return c > u' ' && c < 0x7f; }

// Whether writeEscaped() may put a backslash before text[k]. Only ASCII neighbours inside
// the run count, so the graphemes around text[k] are single characters; anything
// at the run's edges (where the piece may go on) is taken as a possible escape.
// continues: the run may be written in one piece with text before it that ends in a digit.
// lineHasInk() tells whether a written character that is no digit stands before k on
// its line, which keeps block syntax from starting there.
template <typename LineHasInk>
bool mayEscape(QStringView text, qsizetype k, const LineHasInk &lineHasInk, bool continues, bool heading,
               bool tableCell)
{
    const qsizetype n = text.size();
    const auto at = [&](qsizetype i) -> char16_t { return i >= 0 && i < n ? text[i].unicode() : char16_t(0); };
    const char16_t c = at(k);
    // Spaced out: blank, then ink, on both sides, and not at a line start.
    const auto standsAlone = [&] {
        return isAsciiBlank(at(k - 1)) && isAsciiInk(at(k - 2)) && isAsciiBlank(at(k + 1)) && isAsciiInk(at(k + 2));
    };
    switch (c) {
    case u'`': case u'[': case u']':
        return true;
    case u'|':
        return tableCell;
    case u'\\':
        return !isAsciiWord(at(k + 1));
    case u'*': case u'~':
        return !standsAlone();
    case u'_':
        return !standsAlone()
            && !(isAsciiWord(at(k - 1)) && at(k - 2) < 0x80 && k >= 2 && isAsciiWord(at(k + 1)));
    case u'<':
        return !(isAsciiBlank(at(k + 1)) && k + 2 < n && at(k + 2) < 0x80);
    case u'&': {
        const char16_t next = at(k + 1);
        return next == 0 || next >= 0x80 || next == u'#' || isAsciiWord(next);
    }
    case u'!':
        // A "[" that the piece goes on with in the next run is a candidate of its own.
        return at(k + 1) == u'[';
    case u'#':
        return heading || !lineHasInk();
    case u'>': case u'=': case u'+': case u'-':
        return !lineHasInk();
    case u'.': case u')':
        return (k > 0 ? QChar::isDigit(at(k - 1)) : continues) && !lineHasInk();
    default:
        return false;
    }
}

bool sameLinkSource(const SharedOptional<LinkSource> &a, const SharedOptional<LinkSource> &b)
{
    return a.sharesBoxWith(b) || (a && b && a->index == b->index && a->suffix == b->suffix);
}

// Whether write() writes runs a and b, neighbours but for empty runs, as one piece.
bool inOnePiece(const InlineRun &a, const InlineRun &b)
{
    const qint64 styles = ~Style::footnoteReference;
    return !a.atom && !b.atom && (a.style.rawValue & styles) == (b.style.rawValue & styles)
        && sameLinkSource(a.linkSource, b.linkSource);
}

} // namespace

WriteScan scanWrite(const QList<InlineRun> &runs, qsizetype first, qsizetype end, bool heading, bool tableCell)
{
    // What the scan knows of the writer from run to run. lineHasInk: it is surely
    // past the start of its line, so block syntax cannot start there (it writes a
    // heading's or a cell's text, and a link's, from past it). pieceInk: the last
    // character of the current piece that is no blank, 0 before the first.
    bool lineHasInk = heading || tableCell;
    char16_t pieceInk = 0;
    bool holdsCode = false;
    const InlineRun *previous = nullptr; // the last run written, empty ones dropped
    for (qsizetype r = first; r < end; ++r) {
        const InlineRun &run = runs[r];
        if (!run.atom && run.text.isEmpty())
            continue;
        const bool samePiece = previous && inOnePiece(*previous, run);
        if (previous && !samePiece) {
            // Where the previous piece left the writer.
            if (previous->atom)
                lineHasInk = std::none_of(previous->atom->cbegin(), previous->atom->cend(),
                                          [](QChar c) { return c == u'\n' || c == u'\r'; });
            else if (previous->style.contains(Style::code))
                lineHasInk = true;
            else if (pieceInk != 0)
                lineHasInk = pieceInk != u'\n' && pieceInk != u'\r';
            pieceInk = 0;
        }
        // A link's text is written after its "[", and what follows after its suffix.
        if (previous ? !sameLinkSource(previous->linkSource, run.linkSource) : bool(run.linkSource))
            lineHasInk = true;
        const InlineRun *const before = previous;
        previous = &run;
        if (run.atom)
            continue;
        if (run.style.contains(Style::code)) {
            holdsCode = true;
            continue;
        }
        // Only digits before a "." or ")" can make a list marker of it; a text run
        // ending in any other ASCII character cannot.
        bool continues = false;
        if (samePiece) {
            const char16_t last = before->text.back().unicode();
            continues = last >= 0x80 || (last >= u'0' && last <= u'9');
        }
        const QStringView text = run.text;
        const char16_t *const chars = text.utf16();
        const qsizetype n = text.size();
        // The line state before k: the last line break or ink that is no digit before
        // it decides, else the state the run starts in.
        const bool startHasInk = lineHasInk;
        const auto inkBefore = [&](qsizetype k) {
            while (k-- > 0) {
                const char16_t c = chars[k];
                if (c == u'\n' || c == u'\r')
                    return false;
                if (isAsciiInk(c) && !(c >= u'0' && c <= u'9'))
                    return true;
            }
            return startHasInk;
        };
        for (qsizetype k = 0; k < n; ++k) {
            // Most characters are no candidate: the loop passes over them alone.
            k = nextEscapeCandidate(chars, k, n);
            if (k < n && mayEscape(text, k, [&] { return inkBefore(k); }, continues, heading, tableCell))
                return WriteScan::unsure;
        }
        lineHasInk = inkBefore(n);
        for (qsizetype k = n; k-- > 0;) {
            if (!isAsciiBlank(chars[k])) {
                pieceInk = chars[k];
                break;
            }
        }
    }
    return holdsCode ? WriteScan::asShownButCode : WriteScan::asShown;
}

bool writesAsShown(const QList<InlineRun> &runs, qsizetype first, qsizetype end, bool heading, bool tableCell)
{
    return scanWrite(runs, first, end, heading, tableCell) == WriteScan::asShown;
}

namespace {

// What write() writes for pieces whose text it writes as it stands, followed along
// the UTF-8 bytes it should give instead of written: each step takes from the bytes
// what the writer appends there. A step fails where the bytes differ or where the
// writer would do what the walk does not follow (underline tags, a space written as a
// character reference, a marker chosen by a character that is not ASCII).
struct BytesFollower
{
    // What one writer (the whole text's, or a link text's) holds; span positions
    // count from its start, in UTF-16 units like the writer's.
    struct Level
    {
        struct Open
        {
            qint64 bit = 0;
            QStringView marker;
            qsizetype span = 0;
        };
        QVarLengthArray<Open, 4> open;
        QVarLengthArray<StyleSpan, 8> spans;
        QVarLengthArray<QStringView, 4> pending;
        qsizetype base = 0;
        bool atBlockStart = false;
    };

    QByteArrayView bytes;
    const Markers &markers;
    qsizetype at = 0;    // in bytes
    qsizetype units = 0; // what the writer has written, in UTF-16 units
    bool ascii = true;   // the bytes taken so far

    bool takeByte(char c, qsizetype count = 1)
    {
        if (at + count > bytes.size())
            return false;
        for (qsizetype k = 0; k < count; ++k) {
            if (bytes[at + k] != c)
                return false;
        }
        at += count;
        units += count;
        return true;
    }

    bool take(QStringView text)
    {
        const qsizetype n = text.size();
        // A unit takes one byte or more.
        if (at + n > bytes.size())
            return false;
        const char16_t *const chars = text.utf16();
        const char *const data = bytes.data();
        qsizetype k = 0;
        for (; k < n; ++k) {
            const char16_t c = chars[k];
            if (c < 0x80) {
                if (at >= bytes.size() || data[at] != char(c))
                    return false;
                ++at;
                continue;
            }
            ascii = false;
            char encoded[4];
            qsizetype length = 0;
            if (c < 0x800) {
                encoded[0] = char(0xC0 | (c >> 6));
                encoded[1] = char(0x80 | (c & 0x3F));
                length = 2;
            } else if (QChar::isHighSurrogate(c)) {
                if (k + 1 >= n || !QChar::isLowSurrogate(chars[k + 1]))
                    return false;
                const char32_t scalar = QChar::surrogateToUcs4(c, chars[++k]);
                encoded[0] = char(0xF0 | (scalar >> 18));
                encoded[1] = char(0x80 | ((scalar >> 12) & 0x3F));
                encoded[2] = char(0x80 | ((scalar >> 6) & 0x3F));
                encoded[3] = char(0x80 | (scalar & 0x3F));
                length = 4;
            } else if (QChar::isLowSurrogate(c)) {
                return false;
            } else {
                encoded[0] = char(0xE0 | (c >> 12));
                encoded[1] = char(0x80 | ((c >> 6) & 0x3F));
                encoded[2] = char(0x80 | (c & 0x3F));
                length = 3;
            }
            if (at + length > bytes.size() || std::memcmp(data + at, encoded, size_t(length)) != 0)
                return false;
            at += length;
        }
        units += n;
        return true;
    }

    // Writer::closeStyles.
    bool closeStyles(Level &level, qint64 wanted)
    {
        qsizetype keep = 0;
        while (keep < level.open.size() && (wanted & level.open[keep].bit))
            ++keep;
        while (level.open.size() > keep) {
            const Level::Open &open = level.open.back();
            const QStringView marker = open.bit == Style::strikethrough ? QStringView(u"~~") : open.marker;
            StyleSpan &span = level.spans[open.span];
            span.close = units - level.base;
            span.closeLength = marker.size();
            if (!take(marker))
                return false;
            level.open.pop_back();
        }
        return true;
    }

    // Writer::openStylesFor; the writer's last character is the byte before, when
    // it and the one before it are ASCII (and that one no carriage return).
    bool openStyles(Level &level, qint64 wanted)
    {
        if (wanted == 0)
            return true;
        std::optional<bool> afterWord;
        for (qint64 bit : wantedBits) {
            if (!(wanted & bit))
                continue;
            if (std::any_of(level.open.begin(), level.open.end(), [&](const Level::Open &o) { return o.bit == bit; }))
                continue;
            if (bit == Style::underline)
                return false;
            QStringView marker = u"~~";
            if (bit != Style::strikethrough) {
                if (!afterWord) {
                    if (at == 0) {
                        afterWord = false;
                    } else {
                        const uchar last = uchar(bytes[at - 1]);
                        if (last >= 0x80 || (at >= 2 && (uchar(bytes[at - 2]) >= 0x80 || bytes[at - 2] == '\r')))
                            return false;
                        afterWord = isAsciiWordCharacter(last);
                    }
                }
                if (bit == Style::strong)
                    marker = *afterWord ? QStringView(u"**") : QStringView(markers.strong);
                else
                    marker = *afterWord ? QStringView(u"*") : QStringView(markers.emphasis);
            }
            level.spans.push_back({bit, units - level.base, marker.size(), -1, 0, false});
            if (!take(marker))
                return false;
            level.open.push_back({bit, marker, level.spans.size() - 1});
        }
        return true;
    }

    // Writer::writePendingSpace.
    bool writePending(Level &level)
    {
        if (level.pending.isEmpty())
            return true;
        if (level.atBlockStart && isSpaceOrTab(level.pending.front().front()))
            return false;
        for (const QStringView held : level.pending) {
            if (!take(held))
                return false;
        }
        level.pending.clear();
        level.atBlockStart = false;
        return true;
    }

    // appendCodeSpan.
    bool takeCodeSpan(QStringView text)
    {
        qsizetype longest = 0;
        qsizetype run = 0;
        for (QChar c : text) {
            run = c == u'`' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        const bool onlySpaces = std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
        const bool padded = text.startsWith(u'`') || text.endsWith(u'`')
            || (!onlySpaces && text.startsWith(u' ') && text.endsWith(u' '));
        return takeByte('`', longest + 1) && (!padded || takeByte(' ')) && take(text) && (!padded || takeByte(' '))
            && takeByte('`', longest + 1);
    }

    // Writer::writePiece for a run the writer takes as a piece of its own, its
    // style as the piece has it.
    bool writePiece(Level &level, const InlineRun &run, qint64 style)
    {
        qint64 wanted = 0;
        for (qint64 bit : wantedBits)
            wanted |= style & bit;
        if (run.atom) {
            const QString &atom = *run.atom;
            if (atom.isEmpty())
                return false;
            if (isSoftBreakSource(atom)) {
                if (!closeStyles(level, wanted))
                    return false;
                level.pending.push_back(atom);
                return true;
            }
            if (!closeStyles(level, wanted) || !writePending(level) || !openStyles(level, wanted) || !take(atom))
                return false;
            level.atBlockStart = false;
            return true;
        }
        if (style & Style::code) {
            if (!closeStyles(level, wanted) || !writePending(level) || !openStyles(level, wanted)
                || !takeCodeSpan(run.text))
                return false;
            level.atBlockStart = false;
            return true;
        }
        const QStringView text = run.text;
        qsizetype lead = 0;
        while (lead < text.size() && isSpaceOrTab(text[lead]))
            ++lead;
        if (!closeStyles(level, wanted))
            return false;
        if (lead > 0)
            level.pending.push_back(text.first(lead));
        if (lead == text.size())
            return true;
        if (!writePending(level))
            return false;
        qsizetype end = text.size();
        while (end > lead && isSpaceOrTab(text[end - 1]))
            --end;
        if (!openStyles(level, wanted) || !take(text.sliced(lead, end - lead)))
            return false;
        if (end < text.size())
            level.pending.push_back(text.sliced(end));
        level.atBlockStart = false;
        return true;
    }

    static bool isAsciiWordCharacter(uchar c)
    {
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    }
};

bool sameLinkSourceValue(const SharedOptional<LinkSource> &a, const SharedOptional<LinkSource> &b)
{
    return bool(a) == bool(b) && (!a || a.sharesBoxWith(b) || (a->index == b->index && a->suffix == b->suffix));
}

// Whether the label as written equals UTF-8 bytes.
bool spells(const QString &text, QByteArrayView bytes)
{
    const QLatin1StringView ascii(bytes.data(), bytes.size());
    if (QtPrivate::isAscii(ascii))
        return text == ascii;
    return text == QString::fromUtf8(bytes);
}

} // namespace

bool writesBytes(const QList<InlineRun> &runs, qsizetype first, qsizetype end, const Markers &markers, bool heading,
                 bool tableCell, QByteArrayView bytes)
{
    if (tableCell || first >= end || scanWrite(runs, first, end, heading, tableCell) == WriteScan::unsure)
        return false;
    if (heading) {
        // headingTail escapes a closing run of "#": bytes that end in none leave it nothing to do.
        qsizetype last = bytes.size();
        while (last > 0 && (bytes[last - 1] == ' ' || bytes[last - 1] == '\t'))
            --last;
        if (last > 0 && bytes[last - 1] == '#')
            return false;
    }
    // The pieces write() takes: runs but empty texts, none of which merged() joins.
    QVarLengthArray<const InlineRun *, 32> pieces;
    const auto pieceStyle = [](const InlineRun *run) { return run->style.rawValue & ~Style::footnoteReference; };
    for (qsizetype r = first; r < end; ++r) {
        const InlineRun &run = runs[r];
        if (!run.atom && run.text.isEmpty())
            continue;
        if (!pieces.isEmpty() && !run.atom && !pieces.last()->atom && pieceStyle(pieces.last()) == pieceStyle(&run)
            && sameLinkSourceValue(pieces.last()->linkSource, run.linkSource))
            return false;
        pieces.push_back(&run);
    }
    BytesFollower follower{bytes, markers};
    using Level = BytesFollower::Level;
    Level top;
    top.atBlockStart = true;
    // The link texts' spans, with where each text starts and its length.
    struct LinkSpans
    {
        QVarLengthArray<StyleSpan, 8> spans;
        qsizetype start = 0;
        qsizetype length = 0;
    };
    QVarLengthArray<LinkSpans, 2> linkSpans;
    for (qsizetype i = 0; i < pieces.size();) {
        if (!pieces[i]->linkSource) {
            if (!follower.writePiece(top, *pieces[i], pieceStyle(pieces[i])))
                return false;
            ++i;
            continue;
        }
        const LinkSource &link = *pieces[i]->linkSource;
        qint64 shared = 0;
        for (qint64 bit : wantedBits)
            shared |= bit;
        qsizetype groupEnd = i;
        for (; groupEnd < pieces.size() && sameLinkSourceValue(pieces[groupEnd]->linkSource, pieces[i]->linkSource);
             ++groupEnd)
            shared &= pieceStyle(pieces[groupEnd]);
        if (!follower.closeStyles(top, shared))
            return false;
        if (link.suffix == QLatin1String("]") || link.suffix == QLatin1String("][]")) {
            if (!follower.writePending(top) || !follower.openStyles(top, shared))
                return false;
        }
        qint64 kept = 0;
        for (const Level::Open &open : top.open)
            kept |= open.bit;
        if (!follower.writePending(top) || !follower.takeByte('['))
            return false;
        top.atBlockStart = false;
        Level inner;
        inner.base = follower.units;
        const qsizetype innerStart = follower.at;
        for (; i < groupEnd; ++i) {
            if (!follower.writePiece(inner, *pieces[i], pieceStyle(pieces[i]) & ~kept))
                return false;
        }
        if (!follower.closeStyles(inner, 0) || !follower.writePending(inner))
            return false;
        if (!inner.spans.isEmpty())
            linkSpans.push_back({inner.spans, inner.base, follower.units - inner.base});
        if (link.label && !spells(*link.label, bytes.sliced(innerStart, follower.at - innerStart))) {
            if (!follower.takeByte(']') || !follower.takeByte('[') || !follower.take(*link.label)
                || !follower.takeByte(']'))
                return false;
        } else if (!follower.take(link.suffix)) {
            return false;
        }
    }
    if (!follower.closeStyles(top, 0) || !follower.writePending(top) || follower.at != bytes.size())
        return false;
    if (top.spans.isEmpty() && linkSpans.isEmpty())
        return true;
    // resolveSpans leaves the markers as they are when the parser reads each pair as
    // delimiters.
    const auto readAsDelimiters = [&](auto whole) {
        const auto all = [&](auto text, const auto &spans, char32_t before, char32_t after) {
            const DelimiterReading<decltype(text)> reading{text, spans};
            return std::all_of(spans.begin(), spans.end(),
                               [&](const StyleSpan &span) { return reading.readsAsDelimiters(span, before, after); });
        };
        if (!all(whole, top.spans, 0, 0))
            return false;
        return std::all_of(linkSpans.begin(), linkSpans.end(), [&](const LinkSpans &link) {
            return all(whole.sliced(link.start, link.length), link.spans, u'[', u']');
        });
    };
    if (follower.ascii)
        return readAsDelimiters(QLatin1StringView(bytes.data(), bytes.size()));
    const QString text = QString::fromUtf8(bytes);
    return text.size() == follower.units && readAsDelimiters(QStringView(text));
}

QList<Piece> piecesFromRuns(const QList<InlineRun> &runs)
{
    QList<Piece> result;
    result.reserve(runs.size());
    for (const InlineRun &run : runs)
        result.append({run.text, run.style.rawValue & ~Style::footnoteReference, run.atom, run.linkSource});
    return result;
}

} // namespace Tarvel::InlineMarkdown
