/*
 * Turns a query into folded words and matches them in two ways. For ranking, the words become
 * UTF-8 and are searched for as raw bytes in a field, with the place of the first word deciding
 * the score. For display, they are searched for in UTF-16 text, and the positions found are
 * converted to grapheme clusters through a sorted list of boundaries. Comparison is exact on both
 * paths, so words and fields must be folded alike beforehand; only the query splitter and the
 * snippet maker fold their own input. No function keeps state between calls.
 */
#include "Search/TextMatching_p.h"

#include "Search/Folding.h"
#include "Platform/UnicodeText.h"


#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tarvel::Search {

namespace {

// Every ASCII character but a CR before an LF is a grapheme cluster of its own.
QList<qsizetype> clusterBoundaries(const QString &text)
{
    // Any CR sends the text the slower way, since CR LF forms one cluster.
    const bool simple = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
    if (!simple)
        return UnicodeText::graphemeBoundaries(text);
    // One entry more than there are characters: "ab" gives 0, 1, 2 and an empty text gives 0
    // alone. The closing entry lets callers take size() - 1 as the cluster count and look up the
    // end of the text.
    QList<qsizetype> boundaries(text.size() + 1);
    std::iota(boundaries.begin(), boundaries.end(), qsizetype(0));
    return boundaries;
}

bool isWhiteSpace(const QString &text, qsizetype i)
{
    return text[i].isSpace() || text[i] == QChar(0x2028) || text[i] == QChar(0x2029);
}

// UTF-16 index of the first character after `characters` grapheme clusters.
qsizetype indexOfCharacter(const QList<qsizetype> &boundaries, qsizetype characters)
{
    // A count past the end yields the text's end, so callers may ask for more clusters than exist.
    characters = std::clamp<qsizetype>(characters, 0, boundaries.size() - 1);
    return boundaries[characters];
}

// The index of the last boundary at or before position. With boundaries 0, 1, 3, 4, position 3
// gives 2, while position 2, inside the second cluster, gives 1.
qsizetype countBefore(const QList<qsizetype> &boundaries, qsizetype position)
{
    return std::upper_bound(boundaries.begin(), boundaries.end(), position) - boundaries.begin() - 1;
}

// Stable, so ranges with equal starts stay in the order of their words.
void sortByStart(QList<CharacterRange> &ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const CharacterRange &a, const CharacterRange &b) { return a.start < b.start; });
}

bool isAsciiAlphanumeric(char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

} // namespace

QList<QString> queryWords(const QString &query)
{
    const QString folded = fold(query);
    QList<QString> words;
    qsizetype start = -1;
    // Runs one step past the end, which counts as white space, so that a word reaching the end is
    // closed too. The size test comes first and keeps that step from reading the text.
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool space = i == folded.size() || isWhiteSpace(folded, i);
        if (space && start >= 0) {
            words.append(folded.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

// Keeps the order of the words, as scoring treats the first one apart.
QList<QByteArray> utf8Words(const QList<QString> &words)
{
    QList<QByteArray> out;
    out.reserve(words.size());
    for (const QString &word : words)
        out.append(word.toUtf8());
    return out;
}

namespace {

// A rough rank of how often each byte occurs in folded text (higher: more often),
// to anchor a search on a needle's rarest byte.
constexpr std::array<std::uint8_t, 256> byteCommonness = [] {
    // Bytes given no rank below stay 0 and count as rarest. Ranks only choose where a search
    // anchors, so a poor rank costs time but cannot change a result.
    std::array<std::uint8_t, 256> rank{};
    const char *letters = "zqxjkvbpygfwmucldrhsnioate"; // English letters, rarest first
    // Runs from 40 for z to 240 for e, which still fits in eight bits.
    for (int i = 0; letters[i]; ++i)
        rank[std::uint8_t(letters[i])] = std::uint8_t(40 + 8 * i);
    for (int c = '0'; c <= '9'; ++c)
        rank[c] = 60;
    for (int c = 0x80; c <= 0xBF; ++c)
        rank[c] = 120; // continuation bytes of accented and Cyrillic letters
    rank[0xD0] = rank[0xD1] = 250; // lead bytes of Cyrillic
    rank[' '] = 255;
    rank['-'] = rank['.'] = rank[','] = rank['/'] = 100;
    return rank;
}();

} // namespace

qsizetype findBytes(QByteArrayView haystack, QByteArrayView needle, qsizetype from)
{
    // A negative from counts back from the end: -2 in ten bytes starts at 8.
    if (from < 0)
        from = std::max<qsizetype>(from + haystack.size(), 0);
    if (from > haystack.size())
        return -1;
    const qsizetype length = needle.size();
    if (length == 0)
        return from;
    // Past this check at least one start is possible, so lastStart below is not less than from.
    if (length > haystack.size() - from)
        return -1;
    const char *data = haystack.data();
    if (length == 1) {
        const void *at = memchr(data + from, needle[0], size_t(haystack.size() - from));
        return at ? static_cast<const char *>(at) - data : -1;
    }
    // Every occurrence holds the needle's two rarest bytes at the same places: only
    // where both stand is the whole needle compared.
    qsizetype rare = 0;
    for (qsizetype i = 1; i < length; ++i) {
        if (byteCommonness[std::uint8_t(needle[i])] < byteCommonness[std::uint8_t(needle[rare])])
            rare = i;
    }
    // Begins at a place other than rare, so the two anchors always differ. For "file" the ranks
    // are 120, 208, 160 and 240: rare is 0 and second moves from 1 to 2.
    qsizetype second = rare == 0 ? 1 : 0;
    for (qsizetype i = 0; i < length; ++i) {
        if (i != rare && byteCommonness[std::uint8_t(needle[i])] < byteCommonness[std::uint8_t(needle[second])])
            second = i;
    }
    const char rareByte = needle[rare], secondByte = needle[second];
    const qsizetype lastStart = haystack.size() - length;
    const auto matchesAt = [&](qsizetype start) {
        return data[start + second] == secondByte && memcmp(data + start, needle.data(), size_t(length)) == 0;
    };
    qsizetype start = from;
#if defined(__SSE2__)
    // Sixteen starts at a time, in order, so that the first that matches is the first
    // occurrence. Hand-vectorised: against the byte-at-a-time loop below, SearchBench's
    // BM_SearchQuery over 8,000 pages gains 15-19 % for "archive" and "compr", and
    // 10-17 % for "file" over 50,000 pages (two alternated runs, load 5).
    const __m128i rares = _mm_set1_epi8(rareByte), seconds = _mm_set1_epi8(secondByte);
    // The block's last start must be a possible one, which also keeps both loads inside the
    // haystack. With 20 bytes and a needle of 4, lastStart is 16: one block covers starts 0 to 15
    // and the loop below tries 16.
    for (; start + 15 <= lastStart; start += 16) {
        const __m128i atRare = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + start + rare));
        const __m128i atSecond = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + start + second));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atRare, rares), _mm_cmpeq_epi8(atSecond, seconds))));
        // Bit k stands for start + k. Taking the lowest set bit first, then clearing it, tries the
        // candidates from left to right.
        while (mask != 0) {
            const qsizetype at = start + std::countr_zero(mask);
            if (memcmp(data + at, needle.data(), size_t(length)) == 0)
                return at;
            mask &= mask - 1;
        }
    }
#endif
    // Jump from one rarest byte to the next and compare there.
    const char *last = data + lastStart + rare;
    for (const char *at = data + start + rare; at <= last; ++at) {
        at = static_cast<const char *>(memchr(at, rareByte, size_t(last - at + 1)));
        if (!at)
            return -1;
        if (matchesAt(at - rare - data))
            return at - rare - data;
    }
    return -1;
}

bool containsAllWords(QByteArrayView bytes, const QList<QByteArray> &words)
{
    if (bytes.isEmpty())
        return false;
    for (const QByteArray &word : words) {
        if (findBytes(bytes, word) < 0)
            return false;
    }
    return true;
}

std::optional<int> byteMatchScore(QByteArrayView field, const QList<QByteArray> &words)
{
    // The empty list must be refused here: containsAllWords accepts it for a non-empty field, and
    // the scoring then reads words.first().
    if (words.isEmpty() || !containsAllWords(field, words))
        return std::nullopt;
    return containingMatchScore(field, words);
}

int containingMatchScore(QByteArrayView field, const QList<QByteArray> &words)
{
    const QByteArray &first = words.first();
    if (words.size() == 1 && field == first)
        return 50;
    if (field.startsWith(first))
        return 40;
    // Looks past occurrences inside a word for one that starts a word: "art" in "smart art" is
    // found at 2 after an m, then at 6 after a space, giving 30. In "smart" alone it gives 20.
    for (qsizetype at = findBytes(field, first); at >= 0; at = findBytes(field, first, at + 1)) {
        if (at == 0 || !isAsciiAlphanumeric(field[at - 1]))
            return 30;
    }
    return 20;
}

qsizetype characterCount(const QString &text, qsizetype position)
{
    return countBefore(clusterBoundaries(text), position);
}

qsizetype characterCount(const QString &text)
{
    return clusterBoundaries(text).size() - 1;
}

QString leftCharacters(const QString &text, qsizetype characters)
{
    return text.left(indexOfCharacter(clusterBoundaries(text), characters));
}

QList<CharacterRange> matchRanges(const QList<QString> &words, const QString &foldedText)
{
    const QList<qsizetype> boundaries = clusterBoundaries(foldedText);
    QList<CharacterRange> ranges;
    for (const QString &word : words) {
        const qsizetype at = foldedText.indexOf(word);
        if (at < 0)
            return {};
        const qsizetype start = countBefore(boundaries, at);
        ranges.append({start, start + characterCount(word)});
    }
    sortByStart(ranges);
    return ranges;
}

Snippet makeSnippet(const QString &text, const QList<QString> &words, qsizetype maximumLength)
{
    const QString folded = fold(text);
    const QList<qsizetype> textBoundaries = clusterBoundaries(text);
    const qsizetype textLength = textBoundaries.size() - 1;

    qsizetype earliest = -1;
    for (const QString &word : words) {
        const qsizetype at = folded.indexOf(word);
        if (at >= 0 && (earliest < 0 || at < earliest))
            earliest = at;
    }
    if (earliest < 0)
        return {text.left(indexOfCharacter(textBoundaries, maximumLength)), {}};

    // The count is taken in the folded text and applied to the unfolded one.
    const qsizetype before = characterCount(folded, earliest);
    // Leaves up to 30 clusters of context before the match: one at cluster 100 of 300 gives a
    // window from 70 to 160 at the default length. The outer limit is needed because folding may
    // change the number of clusters.
    const qsizetype start = std::min(std::max<qsizetype>(0, before - 30), textLength);
    const qsizetype end = std::min(start + maximumLength, textLength);
    QString snippet = text.mid(indexOfCharacter(textBoundaries, start),
                               indexOfCharacter(textBoundaries, end) - indexOfCharacter(textBoundaries, start));
    if (start > 0)
        snippet.prepend(QChar(0x2026));
    if (end < textLength)
        snippet.append(QChar(0x2026));

    // Searched again with the ellipses already in place, so that the ranges count a leading one.
    const QString foldedSnippet = fold(snippet);
    const QList<qsizetype> snippetBoundaries = clusterBoundaries(foldedSnippet);
    QList<CharacterRange> matches;
    for (const QString &word : words) {
        const qsizetype wordLength = characterCount(word);
        // An empty word would never advance, hence the guard. Stepping by the word's size gives
        // ranges that don't overlap for one word: "aa" in "aaaa" matches at 0 and 2.
        for (qsizetype at = foldedSnippet.indexOf(word); at >= 0 && !word.isEmpty();
             at = foldedSnippet.indexOf(word, at + word.size())) {
            const qsizetype characterStart = countBefore(snippetBoundaries, at);
            matches.append({characterStart, characterStart + wordLength});
        }
    }
    sortByStart(matches);
    return {snippet, matches};
}

} // namespace Tarvel::Search
