#include "Preview/Links/LinkSearch.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace Tarvel {

namespace {

// Text below U+0300 holds no combining marks: it is already NFC, each UTF-16 unit is
// one character (CR aside) and its lower case stays below U+0300.
bool isSimple(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x300 || c == u'\r')
            return false;
    }
    return true;
}

bool isWordScalar(char32_t scalar)
{
    return QChar::isLetterOrNumber(scalar);
}

char32_t scalarAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at + 1]);
    return c.unicode();
}

// Lower-cased and canonically composed; simple texts are folded into the reused buffer.
struct Folded
{
    QString text;
    bool simple = true;
};

void fold(QStringView field, Folded &into)
{
    // One pass lowers while it checks: most fields are simple, and reading each field
    // once is what a search over many targets costs.
    into.simple = true;
    into.text.resize(field.size());
    QChar *out = into.text.data();
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char16_t unit = field[i].unicode();
        if (unit >= 0x300 || unit == u'\r') {
            into.simple = false;
            into.text = field.toString().toLower().normalized(QString::NormalizationForm_C);
            return;
        }
        if (unit < 0x80)
            out[i] = QChar(unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit);
        else
            out[i] = QChar(char16_t(QChar::toLower(char32_t(unit))));
    }
}

QString composed(const QString &text)
{
    return isSimple(text) ? text : text.normalized(QString::NormalizationForm_C);
}

qsizetype characterCount(const QString &text)
{
    if (isSimple(text))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Compares by Unicode scalar value: UTF-16 order with surrogates moved above U+FFFF.
int compareScalars(QStringView left, QStringView right)
{
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t a = left[i].unicode();
        char16_t b = right[i].unicode();
        if (a == b)
            continue;
        const auto fix = [](char16_t unit) -> int {
            if (unit >= 0xD800 && unit < 0xE000)
                return unit + 0x2000;
            if (unit >= 0xE000)
                return unit - 0x800;
            return unit;
        };
        return fix(a) < fix(b) ? -1 : 1;
    }
    return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

// The folded query and what is known about it once per search.
struct Query
{
    QString text;
    bool simple = true;
    bool wordy = true; // every character a letter or number: a word can start with it
};

// Rank 0: the field starts with the query; 1: one of its words does; 2: it contains
// the query; -1: no match. Matches fall on character boundaries.
int rankOf(const Folded &field, const Query &query)
{
    const QStringView f = field.text;
    const QStringView q = query.text;
    if (q.isEmpty() || q.size() > f.size())
        return -1;
    const bool simple = field.simple && query.simple;
    // Built only once an occurrence needs checking: most fields hold none.
    std::optional<QTextBoundaryFinder> boundaries;
    const auto finder = [&]() -> QTextBoundaryFinder & {
        if (!boundaries)
            boundaries.emplace(QTextBoundaryFinder::Grapheme, field.text);
        return *boundaries;
    };
    const auto onBoundaries = [&](qsizetype at) {
        if (simple)
            return true;
        finder().setPosition(at);
        if (!boundaries->isAtBoundary())
            return false;
        boundaries->setPosition(at + q.size());
        return boundaries->isAtBoundary();
    };
    const auto startsWord = [&](qsizetype at) {
        if (at == 0)
            return true;
        if (simple)
            return !isWordScalar(f[at - 1].unicode());
        finder().setPosition(at);
        const qsizetype previous = finder().toPreviousBoundary();
        return previous < 0 || !isWordScalar(scalarAt(f, previous));
    };

    bool contained = false;
    for (qsizetype at = f.indexOf(q); at >= 0; at = f.indexOf(q, at + 1)) {
        if (!onBoundaries(at))
            continue;
        if (at == 0)
            return 0;
        contained = true;
        if (!query.wordy)
            break;
        if (startsWord(at))
            return 1;
    }
    return contained ? 2 : -1;
}

struct Match
{
    int rank = 0;
    qsizetype length = 0;
    QString order;
    int ordinal = 0;
    qsizetype index = 0;
};

// The best `limit` matches in the order a stable sort by the keys would give.
template<typename T>
QList<T> best(std::vector<Match> &matches, const QList<T> &from, int limit, bool byLength)
{
    const auto before = [byLength](const Match &a, const Match &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (byLength && a.length != b.length)
            return a.length < b.length;
        if (const int order = compareScalars(a.order, b.order))
            return order < 0;
        if (a.ordinal != b.ordinal)
            return a.ordinal < b.ordinal;
        return a.index < b.index;
    };
    const auto cut = matches.begin() + std::min<qsizetype>(std::max(limit, 0), qsizetype(matches.size()));
    std::partial_sort(matches.begin(), cut, matches.end(), before);
    QList<T> result;
    result.reserve(cut - matches.begin());
    for (auto match = matches.begin(); match != cut; ++match)
        result.append(from[match->index]);
    return result;
}

bool isSchemeCharacter(QChar c, bool first)
{
    const char16_t u = c.unicode();
    const bool alpha = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    if (first)
        return alpha;
    return alpha || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Characters no URL reference may hold unescaped, and "%" only before two hex digits.
// Characters beyond ASCII are let through, as addresses pasted from a browser hold them.
bool parsesAsReference(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x20 || u == 0x7F)
            return false;
        switch (u) {
        case u'<': case u'>': case u'"': case u'{': case u'}': case u'|': case u'\\': case u'^': case u'`':
            return false;
        case u'%':
            if (i + 2 >= text.size())
                return false;
            if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// The host of "scheme://[userinfo@]host[:port]…" as written; nothing when the reference
// has no authority or its port is not a number.
std::optional<QStringView> authorityHost(QStringView afterScheme)
{
    if (!afterScheme.startsWith(u"//"))
        return std::nullopt;
    QStringView authority = afterScheme.mid(2);
    for (qsizetype i = 0; i < authority.size(); ++i) {
        const QChar c = authority[i];
        if (c == u'/' || c == u'?' || c == u'#') {
            authority = authority.left(i);
            break;
        }
    }
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.mid(at + 1);
    QStringView host = authority;
    QStringView rest;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        host = authority.left(close + 1);
        rest = authority.mid(close + 1);
    } else if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
        host = authority.left(colon);
        rest = authority.mid(colon);
    }
    if (!rest.isEmpty()) {
        if (!rest.startsWith(u':'))
            return std::nullopt;
        for (QChar c : rest.mid(1)) {
            if (!c.isDigit() || c.unicode() > 0x7F)
                return std::nullopt;
        }
    }
    return host;
}

} // namespace

bool LinkSearch::Results::isEmpty() const
{
    return pages.isEmpty() && headings.isEmpty() && files.isEmpty() && recent.isEmpty() && !web;
}

QString LinkSearch::sectionTitle(Section section)
{
    switch (section) {
    case Section::recentPages:
        return tr("Recent Pages");
    case Section::pages:
        return tr("Pages");
    case Section::headings:
        return tr("Headings");
    case Section::files:
        return tr("Files");
    }
    return {};
}

QList<LinkSearch::Section> LinkSearch::sections(const Results &results)
{
    QList<Section> shown;
    if (!results.recent.isEmpty())
        shown.append(Section::recentPages);
    if (!results.pages.isEmpty())
        shown.append(Section::pages);
    if (!results.headings.isEmpty())
        shown.append(Section::headings);
    if (!results.files.isEmpty())
        shown.append(Section::files);
    return shown;
}

LinkSearch::Results LinkSearch::search(const QString &query, const LinkTargets &targets, int limit)
{
    Results results;
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        for (const QString &id : targets.recent) {
            if (results.recent.size() == recentLimit)
                break;
            const auto page = std::find_if(targets.pages.cbegin(), targets.pages.cend(),
                                           [&id](const LinkTargets::Page &candidate) { return candidate.id == id; });
            if (page != targets.pages.cend())
                results.recent.append(*page);
        }
        return results;
    }
    if ((results.web = webAddress(trimmed)))
        return results;

    Query q;
    {
        Folded folded;
        fold(trimmed, folded);
        q.text = folded.text;
        q.simple = folded.simple;
        for (QStringView word : words(q.text))
            q.wordy = q.wordy && word.size() == q.text.size();
        q.wordy = q.wordy && !q.text.isEmpty();
    }

    Folded field;
    std::vector<Match> matches;

    for (qsizetype i = 0; i < targets.pages.size(); ++i) {
        const LinkTargets::Page &page = targets.pages[i];
        fold(page.title, field);
        if (const int rank = rankOf(field, q); rank >= 0)
            matches.push_back({rank, characterCount(page.title), composed(page.breadcrumb()), 0, i});
    }
    results.pages = best(matches, targets.pages, limit, true);

    matches.clear();
    for (qsizetype i = 0; i < targets.headings.size(); ++i) {
        const LinkTargets::Heading &heading = targets.headings[i];
        fold(heading.text, field);
        if (const int rank = rankOf(field, q); rank >= 0)
            matches.push_back({rank, 0, composed(heading.pageTitle), heading.ordinal, i});
    }
    results.headings = best(matches, targets.headings, limit, false);

    matches.clear();
    for (qsizetype i = 0; i < targets.files.size(); ++i) {
        const LinkTargets::File &file = targets.files[i];
        fold(file.name, field);
        if (const int rank = rankOf(field, q); rank >= 0)
            matches.push_back({rank, characterCount(file.name), composed(file.id), 0, i});
    }
    results.files = best(matches, targets.files, limit, true);
    return results;
}

std::optional<LinkSearch::Web> LinkSearch::webAddress(const QString &text)
{
    for (QChar c : text) {
        if (c.isSpace())
            return std::nullopt;
    }
    const QString candidate = text.startsWith(u"www.", Qt::CaseInsensitive) ? QStringLiteral("https://") + text : text;
    if (!parsesAsReference(candidate))
        return std::nullopt;
    qsizetype colon = 0;
    while (colon < candidate.size() && isSchemeCharacter(candidate[colon], colon == 0))
        ++colon;
    if (colon == 0 || colon >= candidate.size() || candidate[colon] != u':')
        return std::nullopt;
    const QString scheme = candidate.left(colon).toLower();
    if (scheme == u"mailto")
        return Web{text, text.mid(7)};
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    const std::optional<QStringView> host = authorityHost(QStringView(candidate).mid(colon + 1));
    if (!host || host->isEmpty())
        return std::nullopt;
    if (!host->contains(u'.') && *host != u"localhost")
        return std::nullopt;
    return Web{candidate, host->toString()};
}

QList<QStringView> LinkSearch::words(QStringView text)
{
    QList<QStringView> found;
    qsizetype start = -1;
    const auto close = [&](qsizetype at) {
        if (start >= 0)
            found.append(text.mid(start, at - start));
        start = -1;
    };
    if (isSimple(text)) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (isWordScalar(text[i].unicode())) {
                if (start < 0)
                    start = i;
            } else {
                close(i);
            }
        }
        close(text.size());
        return found;
    }
    const QString copy = text.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, copy);
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype next = finder.toNextBoundary();
        if (isWordScalar(scalarAt(text, at))) {
            if (start < 0)
                start = at;
        } else {
            close(at);
        }
        at = next < 0 ? text.size() : next;
    }
    close(text.size());
    return found;
}

} // namespace Tarvel
