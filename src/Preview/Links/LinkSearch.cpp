#include "Preview/Links/LinkSearch.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <string_view>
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

// Lower-cased and canonically composed.
struct Folded
{
    QString text;
    bool simple = true;
};

Folded fold(const QString &field)
{
    // Most fields are simple (below U+0300) and many are lower case already: those
    // share the field's own text.
    const qsizetype size = field.size();
    const QChar *in = field.constData();
    qsizetype first = 0;
    for (; first < size; ++first) {
        const char16_t unit = in[first].unicode();
        if (unit >= 0x300 || unit == u'\r')
            return {field.toLower().normalized(QString::NormalizationForm_C), false};
        const char16_t lower = unit < 0x80 ? (unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit)
                                           : char16_t(QChar::toLower(char32_t(unit)));
        if (lower != unit)
            break;
    }
    if (first == size)
        return {field, true};
    QString lowered(size, Qt::Uninitialized);
    QChar *out = lowered.data();
    std::copy(in, in + first, out);
    for (qsizetype i = first; i < size; ++i) {
        const char16_t unit = in[i].unicode();
        if (unit >= 0x300 || unit == u'\r')
            return {field.toLower().normalized(QString::NormalizationForm_C), false};
        out[i] = QChar(unit < 0x80 ? (unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit)
                                   : char16_t(QChar::toLower(char32_t(unit))));
    }
    return {lowered, true};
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
// the query; -1: no match. Matches fall on character boundaries. first is the
// query's first occurrence in the field.
int rankOf(QStringView f, bool fieldSimple, const Query &query, qsizetype first)
{
    const QStringView q = query.text;
    const bool simple = fieldSimple && query.simple;
    // Built only once an occurrence needs checking: most fields hold none.
    std::optional<QTextBoundaryFinder> boundaries;
    const auto finder = [&]() -> QTextBoundaryFinder & {
        if (!boundaries)
            boundaries.emplace(QTextBoundaryFinder::Grapheme, f.toString());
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
    const std::u16string_view haystack(f.utf16(), size_t(f.size()));
    const std::u16string_view needle(q.utf16(), size_t(q.size()));
    for (size_t found = size_t(first); found != std::u16string_view::npos; found = haystack.find(needle, found + 1)) {
        const qsizetype at = qsizetype(found);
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
    const QString *order = nullptr;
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
        if (const int order = compareScalars(*a.order, *b.order))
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

namespace {

// One searched field of every entry of a list, folded and written end to end, with
// the sort keys of the entries: a search scans the whole column at once.
struct SearchColumn
{
    QString text;                  // the folded fields, each followed by U+0000
    std::vector<qsizetype> starts; // where each field starts, then the end of the text
    std::vector<bool> simple;
    std::vector<qsizetype> lengths; // in characters, where the order asks for them
    std::vector<QString> orders;    // composed

    void append(const QString &field, qsizetype length, QString order)
    {
        const Folded folded = fold(field);
        starts.push_back(text.size());
        text.append(folded.text);
        text.append(QChar(u'\0'));
        simple.push_back(folded.simple);
        lengths.push_back(length);
        orders.push_back(std::move(order));
    }
    void finish() { starts.push_back(text.size()); }
};

} // namespace

// The searched fields of one LinkTargets, folded once, with the sort keys of their
// entries. It keeps the lists it was made from: a list changed since then holds other
// data, and the index is not used for it.
struct LinkSearchIndex
{
    QList<LinkTargets::Page> pages;
    QList<LinkTargets::Heading> headings;
    QList<LinkTargets::File> files;
    SearchColumn pageTitles;
    SearchColumn headingTexts;
    SearchColumn fileNames;

    explicit LinkSearchIndex(const LinkTargets &targets)
        : pages(targets.pages), headings(targets.headings), files(targets.files)
    {
        for (const LinkTargets::Page &page : std::as_const(pages))
            pageTitles.append(page.title, characterCount(page.title), composed(page.breadcrumb()));
        for (const LinkTargets::Heading &heading : std::as_const(headings))
            headingTexts.append(heading.text, 0, composed(heading.pageTitle));
        for (const LinkTargets::File &file : std::as_const(files))
            fileNames.append(file.name, characterCount(file.name), composed(file.id));
        pageTitles.finish();
        headingTexts.finish();
        fileNames.finish();
    }

    bool isFor(const LinkTargets &targets) const
    {
        return pages.constData() == targets.pages.constData() && pages.size() == targets.pages.size()
            && headings.constData() == targets.headings.constData() && headings.size() == targets.headings.size()
            && files.constData() == targets.files.constData() && files.size() == targets.files.size();
    }
};

namespace {

// The entries whose field holds the query, with their ranks: one scan of the column
// from occurrence to occurrence, each field ranked from its first occurrence on.
std::vector<Match> matching(const SearchColumn &column, const Query &query, const QList<LinkTargets::Heading> *headings)
{
    std::vector<Match> matches;
    if (query.text.isEmpty())
        return matches;
    const std::u16string_view haystack(QStringView(column.text).utf16(), size_t(column.text.size()));
    const std::u16string_view needle(QStringView(query.text).utf16(), size_t(query.text.size()));
    qsizetype entry = 0;
    for (size_t found = haystack.find(needle); found != std::u16string_view::npos;) {
        const qsizetype at = qsizetype(found);
        while (column.starts[size_t(entry) + 1] <= at)
            ++entry;
        const qsizetype start = column.starts[size_t(entry)];
        const qsizetype end = column.starts[size_t(entry) + 1] - 1; // before the separator
        if (at + query.text.size() <= end) {
            const QStringView field = QStringView(column.text).mid(start, end - start);
            if (const int rank = rankOf(field, column.simple[size_t(entry)], query, at - start); rank >= 0)
                matches.push_back({rank, column.lengths[size_t(entry)], &column.orders[size_t(entry)],
                                   headings ? (*headings)[entry].ordinal : 0, entry});
        }
        found = haystack.find(needle, size_t(end + 1));
    }
    return matches;
}

} // namespace

void LinkSearch::prepare(LinkTargets &targets)
{
    targets.searchIndex = std::make_shared<const LinkSearchIndex>(targets);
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
        const Folded folded = fold(trimmed);
        q.text = folded.text;
        q.simple = folded.simple;
        for (QStringView word : words(q.text))
            q.wordy = q.wordy && word.size() == q.text.size();
        q.wordy = q.wordy && !q.text.isEmpty();
    }

    // Targets made without an index are folded for this search alone.
    std::optional<LinkSearchIndex> local;
    const LinkSearchIndex *index = targets.searchIndex.get();
    if (!index || !index->isFor(targets))
        index = &local.emplace(targets);

    std::vector<Match> matches = matching(index->pageTitles, q, nullptr);
    results.pages = best(matches, index->pages, limit, true);
    matches = matching(index->headingTexts, q, &index->headings);
    results.headings = best(matches, index->headings, limit, false);
    matches = matching(index->fileNames, q, nullptr);
    results.files = best(matches, index->files, limit, true);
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
