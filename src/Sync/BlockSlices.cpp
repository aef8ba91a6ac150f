#include "Sync/BlockSlices_p.h"

#include "MarkdownCore/MarkdownSource.h"
#include "Platform/ParallelFor.h"
#include "Platform/UnicodeText.h"
#include "Platform/Utf8.h"

#include <QByteArrayView>
#include <QHash>

#include <bit>
#include <cstring>
#include <optional>

namespace Tarvel::BlockSlices {

using Unit = BlockMerge::Unit;
using Tag = MarkdownBlock::Kind::Tag;

namespace {

bool isLineBlank(QByteArrayView line)
{
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    return true;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

QByteArrayView trimmedLine(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.chop(1);
    return line;
}

bool holdsLoneCR(QByteArrayView bytes)
{
    for (qsizetype at = bytes.indexOf('\r'); at >= 0; at = bytes.indexOf('\r', at + 1))
        if (at + 1 == bytes.size() || bytes[at + 1] != '\n')
            return true;
    return false;
}

// The line starting at start, without its line feed.
QByteArrayView lineAt(const QByteArray &bytes, qsizetype start)
{
    const char *begin = bytes.constData() + start;
    const void *feed = std::memchr(begin, '\n', size_t(bytes.size() - start));
    const qsizetype length = feed ? static_cast<const char *>(feed) - begin : bytes.size() - start;
    return QByteArrayView(begin, length);
}

// The offset after the front matter's closing line when the page opens with "---"
// (also after a byte-order mark); 0 without one; none when it is never closed.
std::optional<qsizetype> afterFrontMatter(const QByteArray &bytes)
{
    const qsizetype body = bytes.startsWith(MarkdownSource::byteOrderMark()) ? 3 : 0;
    if (!QByteArrayView(bytes).sliced(body).startsWith("---"))
        return 0;
    for (qsizetype start = 0; start < bytes.size();) {
        const QByteArrayView line = lineAt(bytes, start);
        const qsizetype next = start + line.size() + 1;
        const QByteArrayView text = trimmedLine(line);
        if (start > 0 && (text == "---" || text == "..."))
            return std::min(next, bytes.size());
        start = next;
    }
    return std::nullopt;
}

std::uint32_t lineHash(QByteArrayView line)
{
    std::uint32_t hash = 2166136261u;
    for (char c : line.first(std::min<qsizetype>(line.size(), 64)))
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return hash;
}

// Whether the fenced code block that a slice ends with has its closing fence: its last
// non-blank line, not its first, is a run of at least its fence after at most three
// spaces, followed by blanks only.
bool closesFence(const Unit &unit)
{
    QByteArrayView bytes(unit.bytes);
    for (;;) {
        const qsizetype feed = bytes.lastIndexOf('\n');
        const QByteArrayView line = bytes.sliced(feed + 1);
        if (!isLineBlank(line)) {
            if (feed < 0)
                return false; // the opening line
            qsizetype at = 0;
            while (at < line.size() && at < 3 && line[at] == ' ')
                ++at;
            qsizetype run = 0;
            while (at < line.size() && line[at] == unit.kind->fence) {
                ++at;
                ++run;
            }
            return run >= unit.kind->length && isLineBlank(line.sliced(at));
        }
        if (feed < 0)
            return false;
        bytes.truncate(feed);
    }
}

// Whether the block a slice ends with is closed by a blank line and a paragraph.
bool endsClosed(const QList<Unit> &units)
{
    if (units.isEmpty() || !units.last().kind)
        return false;
    switch (units.last().kind->tag) {
    case Tag::paragraph:
    case Tag::heading:
    case Tag::list:
    case Tag::quote:
    case Tag::alert:
    case Tag::table:
    case Tag::divider:
    case Tag::indentedCode:
    case Tag::linkReferenceDefinitions:
        return true;
    case Tag::fencedCode:
        return closesFence(units.last());
    default:
        return false;
    }
}

// The level of a line that opens a "#" heading without indent ("#" to "######", then a
// space or tab); 0 for any other line.
int headingLevel(QByteArrayView line)
{
    int level = 0;
    while (level < line.size() && level < 7 && line[level] == '#')
        ++level;
    if (level == 0 || level > 6 || level == line.size() || (line[level] != ' ' && line[level] != '\t'))
        return 0;
    return level;
}

QList<Unit> scanned(QByteArrayView bytes, bool checked);

QByteArrayView withoutFinalCR(QByteArrayView line)
{
    return line.endsWith('\r') ? line.chopped(1) : line;
}

// Where the fenced code block that line (at start, without indent) opens has its
// closing line: at most three spaces, a run of at least the opening's fence, blanks.
// None when line opens no such block (under three fence bytes, a backtick in a
// backtick fence's info) or when the bytes end first.
std::optional<qsizetype> fenceClosingLine(QByteArrayView bytes, qsizetype start, QByteArrayView line)
{
    if (line.isEmpty() || (line.front() != '`' && line.front() != '~'))
        return std::nullopt;
    const char fence = line.front();
    qsizetype length = 0;
    while (length < line.size() && line[length] == fence)
        ++length;
    if (length < 3 || (fence == '`' && line.sliced(length).contains('`')))
        return std::nullopt;
    for (qsizetype at = start + line.size() + 1; at < bytes.size();) {
        const qsizetype feed = bytes.indexOf('\n', at);
        const QByteArrayView candidate = withoutFinalCR(bytes.sliced(at, (feed < 0 ? bytes.size() : feed) - at));
        qsizetype i = 0;
        while (i < candidate.size() && i < 3 && candidate[i] == ' ')
            ++i;
        qsizetype run = 0;
        while (i + run < candidate.size() && candidate[i + run] == fence)
            ++run;
        if (run >= length && isLineBlank(candidate.sliced(i + run)))
            return at;
        if (feed < 0)
            break;
        at = feed + 1;
    }
    return std::nullopt;
}

struct Parsed
{
    QList<Unit> units;
    std::vector<std::size_t> hashes; // per unit
    bool closed = false;
};

std::size_t hashOf(QByteArrayView bytes)
{
    return qHash(bytes, 0);
}

// Numbers byte strings in the order they are first seen, equal bytes with equal
// numbers. The strings must outlive the table; their hashes come from hashOf, made
// beforehand on any thread.
class ByteNumbers
{
public:
    explicit ByteNumbers(std::size_t expected) { m_slots.resize(std::bit_ceil(expected * 2 + 16)); }

    int numberOf(QByteArrayView bytes, std::size_t hash)
    {
        if (std::size_t(m_count) * 2 >= m_slots.size())
            grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot &slot = m_slots[at];
            if (slot.number < 0) {
                slot = {hash, bytes.data(), bytes.size(), m_count};
                return m_count++;
            }
            if (slot.hash == hash && QByteArrayView(slot.data, slot.size) == bytes)
                return slot.number;
        }
    }

private:
    struct Slot
    {
        std::size_t hash = 0;
        const char *data = nullptr;
        qsizetype size = 0;
        int number = -1;
    };

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        std::swap(old, m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.number < 0)
                continue;
            std::size_t at = slot.hash & mask;
            while (m_slots[at].number >= 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    int m_count = 0;
};

// With each unit's hash; checked: as for scanned.
Parsed parse(QByteArrayView bytes, bool checked)
{
    Parsed parsed;
    parsed.units = scanned(bytes, checked);
    parsed.closed = endsClosed(parsed.units);
    parsed.hashes.reserve(size_t(parsed.units.size()));
    for (const Unit &unit : parsed.units)
        parsed.hashes.push_back(hashOf(unit.bytes));
    return parsed;
}

} // namespace

QList<Unit> scannedUnits(QByteArrayView bytes)
{
    return scanned(bytes, false);
}

namespace {

// checked: the bytes are known to be valid UTF-8 without NUL or lone CR.
QList<Unit> scanned(QByteArrayView bytes, bool checked)
{
    if (bytes.isEmpty())
        return {};
    const auto whole = [&] { return BlockMerge::units(bytes.toByteArray()); };
    if (!checked && (bytes.contains('\0') || holdsLoneCR(bytes) || !Utf8::isValid(bytes)))
        return whole();
    // Starts and kinds of the blocks read here; the library takes over at rest.
    std::vector<std::pair<qsizetype, MarkdownBlock::Kind>> blocks;
    qsizetype rest = -1;
    bool inParagraph = false;
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype start = 0; start < size;) {
        const void *feed = std::memchr(data + start, '\n', size_t(size - start));
        const qsizetype end = feed ? static_cast<const char *>(feed) - data : size;
        const QByteArrayView line(data + start, end - start);
        if (isLineBlank(line)) {
            inParagraph = false;
        } else if (isAsciiLetter(line.front())) {
            if (!inParagraph)
                blocks.emplace_back(start, MarkdownBlock::Kind::plain(Tag::paragraph));
            inParagraph = true;
        } else if (inParagraph) {
            // Any other line may continue, end or turn the paragraph into something else.
            rest = blocks.back().first;
            blocks.pop_back();
            break;
        } else if (const int level = headingLevel(line)) {
            blocks.emplace_back(start, MarkdownBlock::Kind::heading(level, MarkdownBlock::HeadingStyle::atx));
        } else if (const std::optional<qsizetype> closing = fenceClosingLine(bytes, start, line)) {
            // A fenced code block that closes within the bytes; what follows starts afresh.
            const char fence = line.front();
            qsizetype run = 0;
            while (run < line.size() && line[run] == fence)
                ++run;
            const QByteArrayView info = withoutFinalCR(line.sliced(run));
            blocks.emplace_back(start, MarkdownBlock::Kind::fencedCode(
                                           fence, int(run), UnicodeText::trimmedHorizontal(QString::fromUtf8(info))));
            const void *closingFeed = std::memchr(data + *closing, '\n', size_t(size - *closing));
            start = closingFeed ? static_cast<const char *>(closingFeed) - data + 1 : size;
            continue;
        } else {
            rest = start;
            break;
        }
        start = end + 1;
    }
    QList<Unit> tail;
    if (rest == 0)
        return whole();
    if (rest > 0) {
        // Parsed alone, the rest must not read its start as front matter or a mark.
        const QByteArrayView restBytes = bytes.sliced(rest);
        if (restBytes.startsWith("---") || restBytes.startsWith(MarkdownSource::byteOrderMark()))
            return whole();
        tail = BlockMerge::units(restBytes.toByteArray());
        if (tail.isEmpty() || !tail.first().kind)
            return whole();
    }
    QList<Unit> result;
    result.reserve(qsizetype(blocks.size()) + tail.size() + 1);
    const qsizetype scannedEnd = rest < 0 ? size : rest;
    const qsizetype firstStart = blocks.empty() ? scannedEnd : blocks.front().first;
    if (firstStart > 0)
        result.append({bytes.first(firstStart).toByteArray(), std::nullopt});
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const qsizetype start = blocks[i].first;
        const qsizetype end = i + 1 < blocks.size() ? blocks[i + 1].first : scannedEnd;
        result.append({bytes.sliced(start, end - start).toByteArray(), std::move(blocks[i].second)});
    }
    result.append(std::move(tail));
    return result;
}

} // namespace

namespace {

// Pages are looked at for cuts in stretches of about this many bytes, on every core.
constexpr qsizetype cutStretch = 64 * 1024;

// Stretches [start, end) of bytes, each but the last ending after a line feed.
std::vector<std::pair<qsizetype, qsizetype>> stretchesOf(const QByteArray &bytes)
{
    std::vector<std::pair<qsizetype, qsizetype>> result;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = start + cutStretch;
        if (end >= bytes.size()) {
            end = bytes.size();
        } else {
            const qsizetype feed = bytes.indexOf('\n', end - 1);
            end = feed < 0 ? bytes.size() : feed + 1;
        }
        result.emplace_back(start, end);
        start = end;
    }
    return result;
}

// The cuts among the lines that start in [from, to), a stretch of bytes; none when the
// stretch bars cutting the page (NUL, "[^", a lone CR, invalid UTF-8).
std::optional<std::vector<qsizetype>> cutsIn(const QByteArray &bytes, qsizetype from, qsizetype to, qsizetype first,
                                             int spacing)
{
    const QByteArrayView stretch(bytes.constData() + from, to - from);
    if (stretch.contains('\0') || stretch.contains("[^") || holdsLoneCR(stretch) || !Utf8::isValid(stretch))
        return std::nullopt;
    std::vector<qsizetype> result;
    bool afterBlank = false;
    if (from > 0) {
        const qsizetype previous = QByteArrayView(bytes.constData(), from - 1).lastIndexOf('\n') + 1;
        afterBlank = isLineBlank(QByteArrayView(bytes.constData() + previous, from - 1 - previous));
    }
    for (qsizetype start = from; start < to;) {
        const QByteArrayView line = lineAt(bytes, start);
        const bool blank = isLineBlank(line);
        if (afterBlank && !blank && start > 0 && start >= first && isAsciiLetter(line.front())
            && lineHash(line) % std::uint32_t(std::max(spacing, 1)) == 0)
            result.push_back(start);
        afterBlank = blank;
        start += line.size() + 1;
    }
    return result;
}

// Each page's cuts as cuts() gives them, its stretches on every core; accepted: whether
// the page may be cut, so that its bytes are known to be valid UTF-8 without NUL or
// lone CR.
struct PageCuts
{
    std::vector<qsizetype> cuts;
    bool accepted = false;
};

std::vector<PageCuts> cutsOf(const std::vector<const QByteArray *> &pages, int spacing)
{
    struct Stretch
    {
        std::size_t page;
        qsizetype from, to;
        std::optional<std::vector<qsizetype>> cuts;
    };
    std::vector<std::optional<qsizetype>> firsts(pages.size());
    std::vector<Stretch> stretches;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        firsts[p] = afterFrontMatter(*pages[p]);
        if (firsts[p])
            for (const auto &[from, to] : stretchesOf(*pages[p]))
                stretches.push_back({p, from, to, {}});
    }
    parallelFor(stretches.size(), [&](std::size_t i) {
        Stretch &stretch = stretches[i];
        stretch.cuts = cutsIn(*pages[stretch.page], stretch.from, stretch.to, *firsts[stretch.page], spacing);
    });
    std::vector<PageCuts> result(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p)
        result[p].accepted = firsts[p] && !pages[p]->isEmpty();
    for (const Stretch &stretch : stretches)
        result[stretch.page].accepted = result[stretch.page].accepted && stretch.cuts;
    for (Stretch &stretch : stretches) {
        PageCuts &page = result[stretch.page];
        if (page.accepted)
            page.cuts.insert(page.cuts.end(), stretch.cuts->begin(), stretch.cuts->end());
    }
    return result;
}

} // namespace

std::vector<qsizetype> cuts(const QByteArray &bytes, int spacing)
{
    return cutsOf({&bytes}, spacing).front().cuts;
}

std::vector<QList<Unit>> units(const std::vector<const QByteArray *> &pages, int spacing)
{
    return numberedUnits(pages, spacing).units;
}

NumberedUnits numberedUnits(const std::vector<const QByteArray *> &pages, int spacing)
{
    // Each page's slices as views of its bytes, hashed on every core, and the distinct
    // ones among them all.
    const std::vector<PageCuts> cuts = cutsOf(pages, spacing);
    std::vector<std::vector<qsizetype>> ends(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p)
        ends[p] = cuts[p].cuts;
    std::vector<std::vector<QByteArrayView>> slices(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        ends[p].push_back(pages[p]->size());
        qsizetype start = 0;
        slices[p].reserve(ends[p].size());
        for (qsizetype end : ends[p]) {
            if (end > start)
                slices[p].emplace_back(pages[p]->constData() + start, end - start);
            start = end;
        }
    }
    std::vector<std::vector<std::size_t>> sliceHashes(pages.size());
    std::size_t sliceCount = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        sliceHashes[p].resize(slices[p].size());
        sliceCount += slices[p].size();
    }
    constexpr std::size_t hashRun = 256;
    std::vector<std::pair<std::size_t, std::size_t>> runs; // page, first slice
    for (std::size_t p = 0; p < pages.size(); ++p)
        for (std::size_t first = 0; first < slices[p].size(); first += hashRun)
            runs.emplace_back(p, first);
    parallelFor(runs.size(), [&](std::size_t r) {
        const auto [p, first] = runs[r];
        for (std::size_t i = first; i < std::min(first + hashRun, slices[p].size()); ++i)
            sliceHashes[p][i] = hashOf(slices[p][i]);
    });
    std::vector<std::vector<int>> indices(pages.size());
    std::vector<QByteArrayView> order;
    std::vector<bool> checked; // per distinct slice: from a page cuts() accepted
    {
        ByteNumbers distinct(sliceCount / 2);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            indices[p].reserve(slices[p].size());
            for (std::size_t i = 0; i < slices[p].size(); ++i) {
                const int index = distinct.numberOf(slices[p][i], sliceHashes[p][i]);
                if (std::size_t(index) == order.size()) {
                    order.push_back(slices[p][i]);
                    checked.push_back(false);
                }
                checked[size_t(index)] = checked[size_t(index)] || cuts[p].accepted;
                indices[p].push_back(index);
            }
        }
    }
    std::vector<Parsed> parsed(order.size());
    parallelFor(order.size(), [&](std::size_t index) { parsed[index] = parse(order[index], checked[index]); });

    // Units of equal bytes, equal ids: each distinct slice's units are numbered once.
    qsizetype parsedUnits = 0;
    for (const Parsed &one : parsed)
        parsedUnits += one.units.size();
    ByteNumbers unitIds{std::size_t(parsedUnits)};
    std::vector<std::vector<int>> parsedIds(parsed.size());
    for (std::size_t index = 0; index < parsed.size(); ++index) {
        const Parsed &one = parsed[index];
        parsedIds[index].reserve(size_t(one.units.size()));
        for (qsizetype u = 0; u < one.units.size(); ++u)
            parsedIds[index].push_back(unitIds.numberOf(one.units[u].bytes, one.hashes[size_t(u)]));
    }

    // Each page is put together from its slices on a core of its own; the units of
    // stretches parsed anew are numbered afterwards, in page order.
    constexpr int unnumbered = -1;
    NumberedUnits result;
    result.units.resize(pages.size());
    result.ids.resize(pages.size());
    std::vector<std::vector<std::size_t>> unnumberedHashes(pages.size());
    parallelFor(pages.size(), [&](std::size_t p) {
        const std::vector<QByteArrayView> &own = slices[p];
        QList<Unit> &out = result.units[p];
        std::vector<int> &ids = result.ids[p];
        bool whole = false;
        for (std::size_t i = 1; i < own.size() && !whole; ++i) {
            const QList<Unit> &units = parsed[size_t(indices[p][i])].units;
            whole = units.isEmpty() || !units.first().kind;
        }
        if (whole) {
            out = scannedUnits(*pages[p]);
            ids.assign(size_t(out.size()), unnumbered);
        } else {
            qsizetype count = 0;
            for (int index : indices[p])
                count += parsed[size_t(index)].units.size();
            out.reserve(count);
            ids.reserve(size_t(count));
            for (std::size_t i = 0; i < own.size();) {
                const int index = indices[p][i];
                const Parsed &one = parsed[size_t(index)];
                if (one.closed || i + 1 == own.size()) {
                    out.append(one.units);
                    ids.insert(ids.end(), parsedIds[size_t(index)].begin(), parsedIds[size_t(index)].end());
                    ++i;
                    continue;
                }
                // The slice's last block may run on: parse it with the following slices
                // until a stretch ends closed, giving up on cuts after a few tries.
                const char *begin = own[i].data();
                std::size_t next = i + 1;
                Parsed joined;
                for (int tries = 0;; ++tries) {
                    if (tries == 4)
                        next = own.size() - 1;
                    const char *end = own[next].data() + own[next].size();
                    joined = parse(QByteArrayView(begin, end - begin), cuts[p].accepted);
                    ++next;
                    if (joined.closed || next == own.size())
                        break;
                }
                out.append(joined.units);
                ids.insert(ids.end(), size_t(joined.units.size()), unnumbered);
                i = next;
            }
        }
        for (std::size_t u = 0; u < ids.size(); ++u)
            if (ids[u] == unnumbered)
                unnumberedHashes[p].push_back(hashOf(out[qsizetype(u)].bytes));
    });
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::vector<int> &ids = result.ids[p];
        std::size_t next = 0;
        for (std::size_t u = 0; u < ids.size(); ++u)
            if (ids[u] == unnumbered)
                ids[u] = unitIds.numberOf(result.units[p][qsizetype(u)].bytes, unnumberedHashes[p][next++]);
    }
    return result;
}

} // namespace Tarvel::BlockSlices
