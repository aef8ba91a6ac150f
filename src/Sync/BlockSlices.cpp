#include "Sync/BlockSlices_p.h"

#include "MarkdownCore/MarkdownSource.h"
#include "Platform/ParallelFor.h"
#include "Platform/Utf8.h"

#include <QByteArrayView>
#include <QHash>

#include <cstring>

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

struct Parsed
{
    QList<Unit> units;
    bool closed = false;
};

Parsed parse(QByteArrayView bytes)
{
    Parsed parsed;
    parsed.units = scannedUnits(bytes);
    parsed.closed = endsClosed(parsed.units);
    return parsed;
}

} // namespace

QList<Unit> scannedUnits(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    const auto whole = [&] { return BlockMerge::units(bytes.toByteArray()); };
    if (bytes.contains('\0') || holdsLoneCR(bytes) || !Utf8::isValid(bytes))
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

std::vector<qsizetype> cuts(const QByteArray &bytes, int spacing)
{
    std::vector<qsizetype> result;
    if (bytes.isEmpty() || bytes.contains('\0') || bytes.contains("[^") || holdsLoneCR(bytes))
        return result;
    if (!MarkdownSource(bytes).isParseable())
        return result;
    const std::optional<qsizetype> first = afterFrontMatter(bytes);
    if (!first)
        return result;
    bool afterBlank = false;
    for (qsizetype start = 0; start < bytes.size();) {
        const QByteArrayView line = lineAt(bytes, start);
        const bool blank = isLineBlank(line);
        if (afterBlank && !blank && start > 0 && start >= *first && isAsciiLetter(line.front())
            && lineHash(line) % std::uint32_t(std::max(spacing, 1)) == 0)
            result.push_back(start);
        afterBlank = blank;
        start += line.size() + 1;
    }
    return result;
}

std::vector<QList<Unit>> units(const std::vector<const QByteArray *> &pages, int spacing)
{
    return numberedUnits(pages, spacing).units;
}

NumberedUnits numberedUnits(const std::vector<const QByteArray *> &pages, int spacing)
{
    // Each page's slices as views of its bytes, and the distinct ones among them all.
    std::vector<std::vector<qsizetype>> ends(pages.size());
    parallelFor(pages.size(), [&](std::size_t p) {
        ends[p] = cuts(*pages[p], spacing);
        ends[p].push_back(pages[p]->size());
    });
    std::vector<std::vector<QByteArrayView>> slices(pages.size());
    std::vector<std::vector<qsizetype>> indices(pages.size());
    QHash<QByteArrayView, qsizetype> distinct;
    distinct.reserve(qsizetype(ends[0].size() + ends[0].size() / 2));
    std::vector<QByteArrayView> order;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const QByteArray &bytes = *pages[p];
        qsizetype start = 0;
        for (qsizetype end : ends[p]) {
            const QByteArrayView slice(bytes.constData() + start, end - start);
            start = end;
            if (slice.isEmpty())
                continue;
            slices[p].push_back(slice);
            auto found = distinct.find(slice);
            if (found == distinct.end()) {
                found = distinct.insert(slice, qsizetype(order.size()));
                order.push_back(slice);
            }
            indices[p].push_back(found.value());
        }
    }
    std::vector<Parsed> parsed(order.size());
    parallelFor(order.size(), [&](std::size_t index) { parsed[index] = parse(order[index]); });

    // Units of equal bytes, equal ids: each distinct slice's units are numbered once.
    QHash<QByteArray, int> unitIds;
    auto idOf = [&unitIds](const QByteArray &bytes) {
        auto found = unitIds.constFind(bytes);
        if (found == unitIds.cend())
            found = unitIds.insert(bytes, int(unitIds.size()));
        return found.value();
    };
    std::vector<std::vector<int>> parsedIds(parsed.size());
    qsizetype parsedUnits = 0;
    for (const Parsed &one : parsed)
        parsedUnits += one.units.size();
    unitIds.reserve(parsedUnits + parsedUnits / 8);
    for (std::size_t index = 0; index < parsed.size(); ++index) {
        parsedIds[index].reserve(size_t(parsed[index].units.size()));
        for (const Unit &unit : parsed[index].units)
            parsedIds[index].push_back(idOf(unit.bytes));
    }

    // Each page is put together from its slices on a core of its own; the units of
    // stretches parsed anew are numbered afterwards, in page order.
    constexpr int unnumbered = -1;
    NumberedUnits result;
    result.units.resize(pages.size());
    result.ids.resize(pages.size());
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
            return;
        }
        qsizetype count = 0;
        for (qsizetype index : indices[p])
            count += parsed[size_t(index)].units.size();
        out.reserve(count);
        ids.reserve(size_t(count));
        for (std::size_t i = 0; i < own.size();) {
            const qsizetype index = indices[p][i];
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
                joined = parse(QByteArrayView(begin, end - begin));
                ++next;
                if (joined.closed || next == own.size())
                    break;
            }
            out.append(joined.units);
            ids.insert(ids.end(), size_t(joined.units.size()), unnumbered);
            i = next;
        }
    });
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::vector<int> &ids = result.ids[p];
        for (std::size_t u = 0; u < ids.size(); ++u)
            if (ids[u] == unnumbered)
                ids[u] = idOf(result.units[p][qsizetype(u)].bytes);
    }
    return result;
}

} // namespace Tarvel::BlockSlices
