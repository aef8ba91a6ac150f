#include "Preview/Render/ContainerBuilder_p.h"

#include "Platform/StringSlices.h"
#include "Preview/Render/InlineMarkdown.h"
#include "Preview/Render/RenderSource_p.h"
#include "Preview/Render/SourcePositions_p.h"

#include <QSysInfo>
#include <QVarLengthArray>


#include <limits>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>

namespace Tarvel {

using Type = MarkdownNode::Type;
using ContainerTag = TextContainer::Kind::Tag;

ContainerBuilder::ContainerBuilder(const RenderSource &source, SourcePositions &positions)
    : m_source(source), m_bytes(source.bytes), m_positions(positions)
{
}

std::optional<qint64> ContainerBuilder::emptyATXHeadingText(qsizetype start) const
{
    // Up to three spaces, one to six "#", then at least one blank and nothing else to the
    // line's end: the text goes after the blanks. Anything else keeps it read-only.
    qsizetype i = start;
    while (i < m_bytes.size() && i - start < 3 && m_bytes[i] == ' ')
        ++i;
    const qsizetype hashes = i;
    while (i < m_bytes.size() && m_bytes[i] == '#')
        ++i;
    if (i == hashes || i - hashes > 6)
        return std::nullopt;
    const qsizetype marksEnd = i;
    while (i < m_bytes.size() && (m_bytes[i] == ' ' || m_bytes[i] == '\t'))
        ++i;
    // Text typed right after the marks would not be a heading's.
    if (i == marksEnd || (i < m_bytes.size() && m_bytes[i] != '\n' && m_bytes[i] != '\r'))
        return std::nullopt;
    return i;
}

std::optional<TextContainer> ContainerBuilder::textContainer(const MarkdownNode &node, TextContainer::Kind kind,
                                                             qsizetype skipping, InlineRunBuilder::ArenaRoom &room)
{
    // The block's range serves the break chain, the inline starts and the container.
    const auto nodeRange = node.sourceRange();
    m_positions.breakChain =
        m_positions.lineTable ? BreakChain::build(nodeRange, *m_positions.lineTable, m_bytes) : std::nullopt;
    const InlineStarts inlines = inlineStarts(node, nodeRange);
    m_positions.inlineBlock = inlines.continuation;
    room = inlines.room;
    MarkdownNode firstChild = node.firstChild();
    for (qsizetype skipped = 0; firstChild && skipped < skipping; ++skipped)
        firstChild = firstChild.next();
    const std::optional<qint64> nodeStart = nodeRange ? m_positions.sourceOffset(nodeRange->start) : std::nullopt;
    std::optional<qint64> startOffset;
    std::optional<qint64> endOffset;
    if (firstChild) {
        const auto firstRange = firstChild.sourceRangeWithDelimiters();
        const auto lastRange = node.lastChild().sourceRangeWithDelimiters();
        if (!firstRange || !lastRange)
            return std::nullopt;
        startOffset = m_positions.sourceOffset(firstRange->start);
        endOffset = m_positions.sourceOffset(lastRange->end);
        // An autolink's own place is misread in quotes and list items: byteRange mends it.
        if (firstChild.type() == MarkdownNode::Type::Link) {
            if (const auto range = m_positions.byteRange(firstChild))
                startOffset = range->start;
        }
        if (node.lastChild().type() == MarkdownNode::Type::Link) {
            if (const auto range = m_positions.byteRange(node.lastChild()))
                endOffset = range->end;
        }
    } else if (skipping == 0 && node.type() == Type::Heading && nodeStart) {
        // An empty ATX heading ("## " alone on its line) takes its text at the line's end.
        startOffset = endOffset = emptyATXHeadingText(*nodeStart);
    }
    if (!startOffset || !endOffset || *endOffset < *startOffset)
        return std::nullopt;
    const qsizetype start = *startOffset;
    const qsizetype end = *endOffset;
    if (startsLikeReferenceDefinition(nodeStart) || !positionsAgree(inlines))
        return std::nullopt;

    qsizetype blanksEnd = end;
    while (blanksEnd < m_positions.blockEnd && blanksEnd < m_bytes.size()
           && (m_bytes[blanksEnd] == ' ' || m_bytes[blanksEnd] == '\t'))
        ++blanksEnd;
    const bool endsLine = blanksEnd >= m_positions.blockEnd || blanksEnd >= m_bytes.size() || m_bytes[blanksEnd] == '\n'
        || m_bytes[blanksEnd] == '\r';
    if (!endsLine)
        blanksEnd = end;

    TextContainer container;
    container.byteRange = {start, blanksEnd};
    container.kind = kind;
    if (blanksEnd > end)
        container.setTrailingWhitespace(m_source.pageText(end, blanksEnd));
    if (node.type() == Type::Heading && nodeStart) {
        qsizetype i = *nodeStart;
        while (i < m_bytes.size() && m_bytes[i] == ' ')
            ++i;
        container.isATX = i < m_bytes.size() && m_bytes[i] == '#';
    }
    if (kind.tag == ContainerTag::nested) {
        if (m_positions.lineTable) {
            const qsizetype lineStart = m_positions.lineTable->lineStart(m_positions.lineTable->line(start));
            const QByteArrayView before(m_bytes.constData() + lineStart, start - lineStart);
            if (!before.contains('>')) {
                // Blanks only, as in most list items: one string per width serves them all.
                container.continuationPrefix = blanks(before.size());
            } else {
                QByteArray prefix = before.toByteArray();
                for (char &c : prefix) {
                    if (c != '>')
                        c = ' ';
                }
                container.continuationPrefix = QString::fromUtf8(prefix);
            }
        }
        container.listItem = pendingListItem;
        pendingListItem.reset();
        container.blockRange = container.byteRange;
    } else if (m_positions.lineTable && nodeStart && *nodeStart <= start) {
        const qsizetype s = *nodeStart;
        const std::optional<qint64> nodeEnd = m_positions.sourceOffset(nodeRange->end);
        qsizetype blockRangeEnd = end;
        if (nodeEnd) {
            const qsizetype candidate = std::min<qsizetype>(m_positions.blockEnd, *nodeEnd);
            if (candidate >= end)
                blockRangeEnd = candidate;
        }
        if (node.type() == Type::Heading) {
            const bool marked = QByteArrayView(m_bytes.constData() + s, start - s).contains('#');
            qsizetype line = m_positions.lineTable->line(end);
            if (!marked)
                line = std::min<qsizetype>(line + 1, m_positions.lineTable->lineCount() - 1);
            const qsizetype lineEnd =
                std::min<qsizetype>(m_positions.blockEnd, m_positions.lineTable->contentEnd(line));
            blockRangeEnd = std::max(blockRangeEnd, lineEnd);
            while (blockRangeEnd > end && (m_bytes[blockRangeEnd - 1] == ' ' || m_bytes[blockRangeEnd - 1] == '\t'))
                --blockRangeEnd;
        }
        container.blockRange = {s, blockRangeEnd};
    } else {
        container.blockRange = container.byteRange;
    }
    return container;
}

ContainerBuilder::InlineStarts ContainerBuilder::inlineStarts(const MarkdownNode &node,
                                                              const std::optional<MarkdownNode::SourceRange> &range)
{
    InlineStarts inlines;
    bool found = false;
    for (MarkdownNode current = node.firstChild(); current; current = current.nextInPreOrder(node)) {
        const Type type = current.type();
        if (type == Type::Text) {
            const QByteArrayView literal = current.literalView();
            if (literal.isEmpty())
                continue;
            inlines.room.literals += literal.size() + 1;
            if (const auto at = current.sourceRange())
                inlines.starts.append({at->start, literal[0]});
        } else if (type == Type::Code) {
            if (const qsizetype size = current.literalView().size())
                inlines.room.literals += size + 1;
            if (const auto at = current.sourceRangeWithDelimiters())
                inlines.starts.append({at->start, '`'});
        } else if (type == Type::Link) {
            inlines.room.links += InlineRunBuilder::linkArenaRoom(current);
        } else if ((type == Type::SoftBreak || type == Type::LineBreak) && range && !found) {
            // What follows a line break the library saw as a line end starts that line's text.
            const auto next = current.next() ? current.next().sourceRangeWithDelimiters() : std::nullopt;
            if (next && next->start.line > range->start.line) {
                inlines.continuation = Position{range->start.line, next->start.column};
                found = true;
            }
        }
    }
    // Lines joined only by inline code or HTML: later lines count from the block's column.
    if (!found && range && node.type() == Type::Paragraph && range->end.line > range->start.line)
        inlines.continuation = Position{range->start.line, range->start.column};
    return inlines;
}

QString ContainerBuilder::blanks(qsizetype width) const
{
    if (width <= 0)
        return QString();
    if (width >= m_blankPrefixes.size())
        m_blankPrefixes.resize(width + 1);
    QString &prefix = m_blankPrefixes[width];
    if (prefix.isNull())
        prefix = QString(width, u' ');
    return prefix;
}

bool ContainerBuilder::startsLikeReferenceDefinition(std::optional<qint64> start) const
{
    if (!start || !m_positions.lineTable)
        return false;
    // Most blocks start with neither: their line is not looked up.
    if (*start >= 0 && *start < m_bytes.size() && m_bytes[*start] != ' ' && m_bytes[*start] != '[')
        return false;
    const qsizetype lineEnd = m_positions.lineTable->contentEnd(m_positions.lineTable->line(*start));
    qsizetype i = *start;
    while (i < lineEnd && m_bytes[i] == ' ')
        ++i;
    if (i >= lineEnd || m_bytes[i] != '[')
        return false;
    ++i;
    while (i < lineEnd && m_bytes[i] != ']')
        i += m_bytes[i] == '\\' ? 2 : 1;
    return i < lineEnd && i + 1 < m_bytes.size() && m_bytes[i + 1] == ':';
}

bool ContainerBuilder::positionsAgree(const InlineStarts &inlines) const
{
    for (const auto &[start, expected] : inlines.starts) {
        const auto offset = m_positions.sourceOffset(start);
        if (!offset || *offset < 0 || *offset >= m_bytes.size())
            return false;
        const char actual = m_bytes[*offset];
        if (actual != expected && actual != '\\' && actual != '&')
            return false;
    }
    return true;
}

bool ContainerBuilder::positionsAgree(const MarkdownNode &node) const
{
    return positionsAgree(inlineStarts(node, node.sourceRange()));
}

namespace {

// A style tag ("<u>", "</strong>", "<em>", "<del>" ..., any case, blanks allowed) at
// position p: its length, else 0.
qsizetype styleTagLength(QByteArrayView bytes, qsizetype p)
{
    qsizetype i = p;
    auto blanks = [&] {
        while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t'))
            ++i;
    };
    if (i >= bytes.size() || bytes[i] != '<')
        return 0;
    ++i;
    blanks();
    if (i < bytes.size() && bytes[i] == '/')
        ++i;
    blanks();
    qsizetype nameEnd = i;
    while (nameEnd < bytes.size() && std::isalpha(static_cast<unsigned char>(bytes[nameEnd])))
        ++nameEnd;
    const QByteArray name = bytes.sliced(i, nameEnd - i).toByteArray().toLower();
    if (name != "u" && name != "strong" && name != "em" && name != "del")
        return 0;
    i = nameEnd;
    blanks();
    if (i >= bytes.size() || bytes[i] != '>')
        return 0;
    return i + 1 - p;
}

// The stripped padding of the code span whose opening backtick run is [start, end):
// the space after it and the space before its closing run, when the content starts
// and ends with a space and is not only spaces. {-1, -1} otherwise.
std::pair<qsizetype, qsizetype> codePaddingAt(QByteArrayView bytes, qsizetype start, qsizetype end)
{
    const qsizetype fence = end - start;
    qsizetype p = end;
    while (p < bytes.size()) {
        if (bytes[p] != '`') {
            ++p;
            continue;
        }
        qsizetype runEnd = p;
        while (runEnd < bytes.size() && bytes[runEnd] == '`')
            ++runEnd;
        if (runEnd - p == fence) {
            const QByteArrayView content = bytes.sliced(end, p - end);
            const bool onlySpaces = std::all_of(content.begin(), content.end(), [](char c) { return c == ' '; });
            if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' && !onlySpaces)
                return {end, p - 1};
            return {-1, -1};
        }
        p = runEnd;
    }
    return {-1, -1};
}

// The length of the common start of a and b, both size bytes or longer.
qsizetype commonPrefix(const char *a, const char *b, qsizetype size)
{
    qsizetype k = 0;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        for (; k + 8 <= size; k += 8) {
            quint64 x;
            quint64 y;
            std::memcpy(&x, a + k, sizeof x);
            std::memcpy(&y, b + k, sizeof y);
            if (x != y)
                return k + std::countr_zero(x ^ y) / 8;
        }
    }
    while (k < size && a[k] == b[k])
        ++k;
    return k;
}

// Form bytes copied from the source as they stand: ascending, apart, half-open.
// A text holds few (a link's suffix each): they stay on the stack.
using VerbatimRanges = QVarLengthArray<std::pair<qsizetype, qsizetype>, 8>;

// A stretch of form bytes that stand one after another in the bytes: its first form
// byte and how far its place in the bytes lies beyond it.
struct AlignedStretch
{
    qint32 form;
    qint32 shift;
};
using AlignedForm = QVarLengthArray<AlignedStretch, 32>;

// Where form byte q stands in the bytes (at p), as alignForm records it.
void place(AlignedForm &aligned, qsizetype q, qsizetype p)
{
    const qint32 shift = qint32(p - q);
    if (aligned.isEmpty() || aligned.last().shift != shift)
        aligned.append({qint32(q), shift});
}

// The source form equals the bytes but for emphasis, strikethrough and code
// delimiters, the opening brackets of links, the spaces that pad code spans, style
// tags, which no run stands for, and the line breaks that inline code shows as spaces.
// Form bytes marked verbatim (link suffixes, atoms) are source as it stands: a
// backtick there is a byte of a label or destination, not a code delimiter.
// aligned, when given, takes where each form byte stands in the bytes as alignForm
// would give it; it is left empty where the two would differ: where the walk below
// passes over a backtick or a padding space that the form goes on with.
bool spellsOut(QByteArrayView form, const VerbatimRanges &verbatim, QByteArrayView bytes,
               AlignedForm *aligned = nullptr)
{
    qsizetype nextTick = -1; // the first backtick at or after p once p passes the last one found
    qsizetype q = 0;
    qsizetype v = 0; // the first verbatim range that does not end at or before q
    qsizetype openFence = 0; // length of the backtick run that opened the code span we are in
    std::pair<qsizetype, qsizetype> padding{-1, -1};
    // alignForm matches each form byte at the first byte of its value it comes to:
    // the walk places form bytes as it does while it passes over no such byte.
    bool aligning = aligned != nullptr;
    const auto passesOver = [&](char c) {
        if (aligning && q < form.size() && form[q] == c) {
            aligning = false;
            aligned->clear();
        }
    };
    for (qsizetype p = 0; p < bytes.size(); ++p) {
        const char c = bytes[p];
        while (v < verbatim.size() && verbatim[v].second <= q)
            ++v;
        if (q < form.size() && v < verbatim.size() && verbatim[v].first <= q && form[q] == c) {
            if (aligning)
                place(*aligned, q, p);
            ++q;
            continue;
        }
        if (c == '`') {
            passesOver(c);
            qsizetype runEnd = p;
            while (runEnd < bytes.size() && bytes[runEnd] == '`')
                ++runEnd;
            if (openFence == 0) {
                padding = codePaddingAt(bytes, p, runEnd);
                openFence = runEnd - p;
            } else if (runEnd - p == openFence) {
                openFence = 0;
            }
            p = runEnd - 1;
            continue;
        }
        if (p == padding.first || p == padding.second) {
            passesOver(c);
            continue;
        }
        if (q < form.size() && form[q] == c) {
            // Bytes that match on up to a backtick or a padding space match one by one alike.
            if (nextTick < p) {
                const void *tick = std::memchr(bytes.data() + p, '`', size_t(bytes.size() - p));
                nextTick = tick ? static_cast<const char *>(tick) - bytes.data() : bytes.size();
            }
            qsizetype limit = std::min({form.size() - q, bytes.size() - p, nextTick - p});
            for (const qsizetype pad : {padding.first, padding.second}) {
                if (pad > p)
                    limit = std::min(limit, pad - p);
            }
            const qsizetype matching = commonPrefix(form.data() + q, bytes.data() + p, limit);
            if (aligning)
                place(*aligned, q, p);
            q += matching;
            p += matching - 1;
            continue;
        }
        // Inline code shows each line ending with the next line's prefix as a space.
        if (q < form.size() && form[q] == ' ' && (c == '\n' || c == '\r')) {
            if (aligning)
                place(*aligned, q, p);
            if (c == '\r' && p + 1 < bytes.size() && bytes[p + 1] == '\n')
                ++p;
            while (p + 1 < bytes.size() && (bytes[p + 1] == ' ' || bytes[p + 1] == '\t' || bytes[p + 1] == '>'))
                ++p;
            ++q;
            continue;
        }
        if (const qsizetype tag = styleTagLength(bytes, p)) {
            p += tag - 1;
            continue;
        }
        const bool markup = c == '*' || c == '_' || c == '~' || c == '[';
        const bool codePadding = c == ' ' && ((p > 0 && bytes[p - 1] == '`') || (p + 1 < bytes.size() && bytes[p + 1] == '`'));
        if (!markup && !codePadding)
            return false;
    }
    return q == form.size();
}

// Writes size UTF-16 units as bytes and tells whether all were ASCII (otherwise
// what it wrote is of no use).
bool narrowAscii(const char16_t *from, qsizetype size, char *to)
{
    char16_t high = 0;
    for (qsizetype k = 0; k < size; ++k) {
        high |= from[k];
        to[k] = char(from[k]);
    }
    return high < 0x80;
}

// The source form of runs [first, end) as UTF-8 (atoms for their source, each link's
// suffix after its text, the angle brackets around an autolink's text), for each
// UTF-16 unit of their shown text where in the form it stands, and the stretches
// of the form copied from the source as it stands (suffixes and atoms). Written
// over form, whose room is kept.
void sourceForm(const QList<InlineRun> &runs, qsizetype first, qsizetype end, CharacterOffsets::Builder *units,
                QByteArray &form, VerbatimRanges *verbatim = nullptr)
{
    // Bytes are written at `at`; form is sized ahead and cut to `at` at the end.
    qsizetype at = 0;
    const auto room = [&](qsizetype size) {
        if (at + size > form.size())
            form.resize(std::max(at + size, form.size() * 2));
        return form.data() + at;
    };
    const auto appendBytes = [&](QByteArrayView bytes) {
        std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
        at += bytes.size();
    };
    const auto appendVerbatim = [&](const QString &source) {
        const qsizetype from = at;
        if (narrowAscii(reinterpret_cast<const char16_t *>(source.constData()), source.size(), room(source.size()))) {
            at += source.size();
        } else {
            appendBytes(source.toUtf8());
        }
        if (verbatim && at > from) {
            if (!verbatim->isEmpty() && verbatim->last().second == from)
                verbatim->last().second = at;
            else
                verbatim->append({from, at});
        }
    };
    // The open link's source in its run, which stays put while the form is written:
    // no copy of the box, and no count changed for it.
    const SharedOptional<LinkSource> *openLink = nullptr;
    // Runs of a link without brackets and without an atom are the text of an autolink
    // written in angle brackets; the brackets belong to no run.
    const auto isAngleAutolink = [&](qsizetype r) {
        return r >= first && r < end && runs[r].link && !runs[r].linkSource && !runs[r].atom;
    };
    // Room for the ASCII form: text, atoms and each run's link suffix (a link's runs
    // but one add room to spare).
    qsizetype ascii = 16;
    for (qsizetype r = first; r < end; ++r)
        ascii += (runs[r].atom ? runs[r].atom->size() : runs[r].text.size())
            + (runs[r].linkSource ? runs[r].linkSource->suffix.size() : 0);
    // The room is kept from container to container: a first one of a few hundred
    // bytes spares the later, longer paragraphs of a short page growing it.
    constexpr qsizetype firstRoom = 512;
    if (form.capacity() < ascii)
        form.reserve(std::max(ascii, firstRoom));
    if (form.size() < ascii)
        form.resize(ascii);
    for (qsizetype r = first; r < end; ++r) {
        const InlineRun &run = runs[r];
        if (openLink && !(run.linkSource == *openLink))
            appendVerbatim((*openLink)->suffix);
        openLink = run.linkSource ? &run.linkSource : nullptr;
        const bool autolink = isAngleAutolink(r);
        if (autolink && !(isAngleAutolink(r - 1) && runs[r - 1].link == run.link))
            appendBytes("<");
        if (run.atom) {
            if (units) {
                for (qsizetype k = 0; k < run.text.size(); ++k)
                    units->append(qint32(at));
            }
            appendVerbatim(*run.atom);
        } else {
            const QString &text = run.text;
            const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
            const qsizetype size = text.size();
            if (narrowAscii(chars, size, room(size))) {
                // Most runs: each unit is one byte, written without a UTF-8 copy.
                if (units)
                    units->appendStretch(qint32(at), size);
                at += size;
            } else {
                if (units) {
                    // One entry per UTF-16 unit, both units of a pair at the pair's bytes.
                    qint32 position = qint32(at);
                    for (qsizetype k = 0; k < size; ++k) {
                        const char16_t c = chars[k];
                        units->append(position);
                        if (QChar::isHighSurrogate(c) && k + 1 < size && QChar::isLowSurrogate(chars[k + 1])) {
                            units->append(position);
                            ++k;
                            position += 4;
                        } else {
                            position += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
                        }
                    }
                }
                appendBytes(text.toUtf8());
            }
        }
        if (autolink && !(isAngleAutolink(r + 1) && runs[r + 1].link == run.link))
            appendBytes(">");
    }
    if (openLink)
        appendVerbatim((*openLink)->suffix);
    form.resize(at);
}

// Where each byte of the form stands in bytes, as stretches, when the form spells
// out the bytes (as spellsOut tells); false otherwise.
bool alignForm(QByteArrayView form, QByteArrayView bytes, AlignedForm *aligned)
{
    const auto place = [&](qsizetype q, qsizetype p) { Tarvel::place(*aligned, q, p); };
    qsizetype q = 0;
    for (qsizetype p = 0; p < bytes.size(); ++p) {
        const char c = bytes[p];
        if (q < form.size() && form[q] == c) {
            // Every byte that matches from here on stands in this stretch.
            const qsizetype matching = commonPrefix(form.data() + q, bytes.data() + p,
                                                    std::min(form.size() - q, bytes.size() - p));
            place(q, p);
            q += matching;
            p += matching - 1;
            continue;
        }
        if (q < form.size() && form[q] == ' ' && (c == '\n' || c == '\r')) {
            place(q++, p);
            if (c == '\r' && p + 1 < bytes.size() && bytes[p + 1] == '\n')
                ++p;
            while (p + 1 < bytes.size() && (bytes[p + 1] == ' ' || bytes[p + 1] == '\t' || bytes[p + 1] == '>'))
                ++p;
            continue;
        }
        if (const qsizetype tag = styleTagLength(bytes, p)) {
            p += tag - 1;
            continue;
        }
    }
    return q == form.size();
}

// Gives the container of runs [first, end), whose source form spells out source,
// the page offset of each shown character.
// form and units: the runs' source form and where each shown unit stands in it,
// when already known; formIsSource: that form is source byte for byte; aligned:
// what alignForm gives for that form, when known.
void mapCharacters(QList<InlineRun> &runs, qsizetype first, qsizetype end, QByteArrayView source,
                   const QByteArray *knownForm, const CharacterOffsets::Builder *knownUnits, bool formIsSource,
                   const AlignedForm *knownAligned)
{
    CharacterOffsets::Builder ownUnits;
    QByteArray ownForm;
    if (!knownForm)
        sourceForm(runs, first, end, &ownUnits, ownForm);
    const QByteArray &form = knownForm ? *knownForm : ownForm;
    const CharacterOffsets::Builder &units = knownUnits ? *knownUnits : ownUnits;
    if (source.size() > std::numeric_limits<qint32>::max())
        return;
    CharacterOffsets::Builder offsets;
    if (formIsSource && knownForm) {
        offsets = units;
    } else {
        AlignedForm ownAligned;
        if (!(knownForm && knownAligned) && !alignForm(form, source, &ownAligned))
            return;
        const AlignedForm &aligned = knownForm && knownAligned ? *knownAligned : ownAligned;
        // Units stand in the form in order: one pass over the aligned stretches maps
        // each stretch of units, split where an aligned stretch ends.
        qsizetype s = 0;
        units.forEachStretch([&](qint32 at, qsizetype count) {
            while (count > 0) {
                if (at >= form.size()) {
                    // Units past the form (an empty atom at its end) stand at the end.
                    for (; count > 0; --count)
                        offsets.append(qint32(source.size()));
                    break;
                }
                while (s + 1 < aligned.size() && aligned[s + 1].form <= at)
                    ++s;
                const qsizetype stretchEnd = s + 1 < aligned.size() ? aligned[s + 1].form : form.size();
                const qsizetype n = std::min<qsizetype>(count, stretchEnd - at);
                offsets.appendStretch(at + aligned[s].shift, n);
                at += qint32(n);
                count -= n;
            }
        });
    }
    offsets.append(qint32(source.size()));
    // Most often the runs alone hold one box: it takes the offsets in place.
    const SharedOptional<TextContainer> &held = std::as_const(runs)[first].container;
    bool oneBox = true;
    for (qsizetype r = first + 1; r < end && oneBox; ++r)
        oneBox = std::as_const(runs)[r].container.sharesBoxWith(held);
    if (TextContainer *own = oneBox ? runs[first].container.editHeldBy(end - first) : nullptr) {
        own->characterOffsets = offsets.build();
        return;
    }
    // The runs' containers are equal: one box with the offsets serves them all. The
    // runs let go of theirs first, so the box is changed in place, not copied.
    SharedOptional<TextContainer> mapped = std::move(runs[first].container);
    for (qsizetype r = first + 1; r < end; ++r)
        runs[r].container.reset();
    mapped.edit().characterOffsets = offsets.build();
    InlineRun *const data = runs.data() + first;
    mapped.shareWith(end - first, [data](qsizetype i) -> SharedOptional<TextContainer> & { return data[i].container; });
}

} // namespace

void ContainerBuilder::checkContainers(QList<InlineRun> &runs) const
{
    qsizetype i = 0;
    while (i < runs.size()) {
        if (!runs[i].container) {
            ++i;
            continue;
        }
        const qsizetype first = i;
        bool maps = false;
        QByteArrayView source;
        QByteArray &form = m_formBuffer;
        bool formKnown = false;
        CharacterOffsets::Builder units;
        AlignedForm aligned;
        bool spelled = false;
        bool formIsSource = false;
        {
            // Read in its box, uncounted: whatever keepSourceForm puts in place of the
            // runs is copies of them, which hold the box while they replace them.
            const TextContainer &container = *std::as_const(runs)[first].container;
            {
                const SharedOptional<TextContainer> &box = std::as_const(runs)[first].container;
                while (i < runs.size() && std::as_const(runs)[i].container == box)
                    ++i;
            }
            const ByteRange range = container.byteRange;
            const bool inside = range.start >= 0 && range.start <= range.end && range.end <= m_bytes.size();
            if (inside) {
                source = QByteArrayView(m_bytes.constData() + range.start, range.size());
                maps = container.kind.tag != TextContainer::Kind::Tag::code;
                VerbatimRanges verbatim;
                sourceForm(runs, first, i, maps ? &units : nullptr, form, &verbatim);
                formKnown = !form.isEmpty();
                // Without backticks a form equal to the bytes spells them out, each
                // form byte at its own place.
                formIsSource = m_source.takesShortcuts && form == source && !source.contains('`');
                spelled = formIsSource
                    || spellsOut(form, verbatim, source, m_source.takesShortcuts && maps ? &aligned : nullptr);
            }
            if (spelled) {
                const qsizetype before = runs.size();
                bool sameForm = false;
                if (keepSourceForm(runs, first, i, container, &sameForm) && !sameForm) {
                    formKnown = false;
                    units = {};
                    formIsSource = false;
                    aligned.clear();
                }
                i += runs.size() - before;
            }
        }
        if (spelled) {
            if (maps)
                mapCharacters(runs, first, i, source, formKnown ? &form : nullptr, formKnown ? &units : nullptr,
                              formIsSource, aligned.isEmpty() ? nullptr : &aligned);
            continue;
        }
        for (qsizetype k = first; k < i; ++k)
            runs[k].container.reset();
    }
}

namespace {

// Whether text is what the UTF-8 bytes decode to; ASCII bytes are compared as they
// stand, without decoding them.
bool spellsBytes(QStringView text, QByteArrayView bytes)
{
    const QLatin1StringView ascii(bytes.data(), bytes.size());
    if (QtPrivate::isAscii(ascii))
        return text == ascii;
    return text == QString::fromUtf8(bytes);
}

// The end of the code span whose opening backtick run starts at start, or -1.
qsizetype codeSpanEnd(const QString &text, qsizetype start)
{
    qsizetype fence = 0;
    while (start + fence < text.size() && text[start + fence] == u'`')
        ++fence;
    if (fence == 0)
        return -1;
    for (qsizetype i = start + fence; i < text.size();) {
        if (text[i] != u'`') {
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < text.size() && text[i + run] == u'`')
            ++run;
        if (run == fence)
            return i + run;
        i += run;
    }
    return -1;
}

// Whether every backtick run of bytes opens a code span, on one line, that the
// writer writes back as it stands: the shortest fence its content allows, padded
// only where the writer pads. Backticks that may be of another kind (escaped, in
// HTML or an autolink, in a link destination) make it say no.
bool codeSpansAsWritten(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    const char *const data = bytes.data();
    // The bytes the walk below looks at, each kind found by the C library's search
    // (they are few); it steps over every other one.
    constexpr char asks[] = {'\\', '<', ']', '`'};
    qsizetype next[std::size(asks)] = {-1, -1, -1, -1}; // the first of each at or after p once found
    const auto nextAsked = [&](qsizetype p) {
        qsizetype found = n;
        for (size_t k = 0; k < std::size(asks); ++k) {
            if (next[k] < p) {
                const void *at = p < n ? std::memchr(data + p, asks[k], size_t(n - p)) : nullptr;
                next[k] = at ? static_cast<const char *>(at) - data : n;
            }
            found = std::min(found, next[k]);
        }
        return found;
    };
    for (qsizetype p = 0; p < n;) {
        p = nextAsked(p);
        if (p == n)
            break;
        const char c = data[p];
        if (c == '\\' && p + 1 < n && bytes[p + 1] == '`')
            return false;
        if (c == '<') {
            const qsizetype close = bytes.sliced(p).indexOf('>');
            const QByteArrayView tag = bytes.sliced(p, close < 0 ? n - p : close);
            if (tag.contains('`'))
                return false;
        }
        if (c == ']' && p + 1 < n && bytes[p + 1] == '(') {
            qsizetype q = p + 2;
            while (q < n && bytes[q] != ')' && bytes[q] != ' ' && bytes[q] != '`')
                ++q;
            if (q < n && bytes[q] == '`')
                return false;
            p += 2;
            continue;
        }
        if (c != '`') {
            ++p;
            continue;
        }
        qsizetype open = p;
        while (open < n && bytes[open] == '`')
            ++open;
        const qsizetype fence = open - p;
        qsizetype close = -1;
        qsizetype longest = 0;
        for (qsizetype q = open; q < n;) {
            const void *tick = std::memchr(data + q, '`', size_t(n - q));
            const qsizetype stop = tick ? static_cast<const char *>(tick) - data : n;
            if (std::memchr(data + q, '\n', size_t(stop - q)) || std::memchr(data + q, '\r', size_t(stop - q)))
                return false;
            q = stop;
            if (q == n)
                break;
            qsizetype runEnd = q;
            while (runEnd < n && bytes[runEnd] == '`')
                ++runEnd;
            if (runEnd - q == fence) {
                close = q;
                break;
            }
            longest = std::max(longest, runEnd - q);
            q = runEnd;
        }
        if (close < 0 || fence != longest + 1)
            return false;
        // The library strips one space from each side of content that has them and
        // is not all spaces; the writer pads text that starts or ends with a
        // backtick, or with a space at both ends.
        QByteArrayView content = bytes.sliced(open, close - open);
        const bool onlySpaces = std::all_of(content.begin(), content.end(), [](char b) { return b == ' '; });
        const bool stripped = content.size() >= 2 && content.front() == ' ' && content.back() == ' ' && !onlySpaces;
        if (stripped)
            content = content.sliced(1, content.size() - 2);
        const bool textOnlySpaces = std::all_of(content.begin(), content.end(), [](char b) { return b == ' '; });
        const bool padded = content.startsWith('`') || content.endsWith('`')
            || (!textOnlySpaces && content.startsWith(' ') && content.endsWith(' '));
        if (padded != stripped)
            return false;
        p = close + fence;
    }
    return true;
}

// A character or code run the writer writes otherwise than the page, to become an
// atom of its source.
struct SourceFix
{
    qsizetype run = 0;    // in the runs being fixed
    qsizetype offset = 0; // in the run's text; -1: the whole run becomes an atom
    QString source;
    SharedOptional<QString> atom = {}; // source in a box that other runs share, if any

    SharedOptional<QString> sourceAtom() const { return atom ? atom : SharedOptional<QString>(source); }
};

// A text holds few fixes: they stay on the stack.
using SourceFixes = QVarLengthArray<SourceFix, 8>;

// text[from, to): a text that ends where text ends shares its data (and its
// terminating null), others are copied.
QString tailOf(const QString &text, qsizetype from, qsizetype to)
{
    if (to != text.size() || from == 0 || !StringSlices::heldData(text))
        return text.mid(from, to - from);
    return StringSlices::tail(text, from);
}

// Runs [first, end) with each fixed character split off into an atom of its own
// source and each fixed run made an atom; fixes ascending, their runs counted from first.
QList<InlineRun> withFixes(const QList<InlineRun> &runs, qsizetype first, qsizetype end,
                           const SourceFixes &fixes)
{
    QList<InlineRun> fixed;
    fixed.reserve(end - first + 2 * fixes.size());
    qsizetype f = 0;
    for (qsizetype r = 0; r < end - first; ++r) {
        const InlineRun &run = runs[first + r];
        if (f == fixes.size() || fixes[f].run != r) {
            fixed.append(run);
            continue;
        }
        if (fixes[f].offset < 0) {
            fixed.emplace_back(run).atom = fixes[f++].sourceAtom();
            continue;
        }
        // The text between fixed characters stays text.
        qsizetype from = 0;
        const auto appendText = [&](qsizetype to) {
            if (to > from) {
                InlineRun &part = fixed.emplace_back(run);
                part.text = tailOf(run.text, from, to);
            }
        };
        for (; f < fixes.size() && fixes[f].run == r; ++f) {
            const qsizetype k = fixes[f].offset;
            appendText(k);
            InlineRun &atom = fixed.emplace_back(run);
            // A fixed character's source is the character.
            atom.text = fixes[f].source.size() == 1 && fixes[f].source[0] == run.text[k] ? fixes[f].source
                                                                                          : run.text.mid(k, 1);
            atom.atom = fixes[f].sourceAtom();
            from = k + 1;
        }
        appendText(run.text.size());
    }
    return fixed;
}

// Puts fixed, which withFixes made of runs [first, end), in their place; fixed only
// adds runs. Most containers hold all the runs, which fixed then replaces.
void replaceWithFixed(QList<InlineRun> &runs, qsizetype first, qsizetype end, QList<InlineRun> &&fixed)
{
    if (first == 0 && end == runs.size()) {
        runs = std::move(fixed);
        return;
    }
    runs.insert(end, fixed.size() - (end - first), InlineRun());
    std::move(fixed.begin(), fixed.end(), runs.begin() + first);
}

// The literal brackets of the text runs [first, end), when written as atoms they
// leave the writer's output but for their backslashes as it is: written with
// them, the runs then give what the runs as they stand give with a backslash
// before each bracket (the writer escapes every bracket). Nothing when unsure.
// Only a bracket's neighbours in its piece see it apart from an atom: a "!"
// escaped before it, "<" looking past it for an address; a text backslash that
// the writer escapes, beside its own backslash in the page, would read as a fix
// of its own; a link's text may be its label. Neighbours that the end of a piece
// makes escaped ("-", "+", ".", ")") only make the write differ from the page.
// Whether the "<" of bytes rule out that runs [first, end), with any characters made
// atoms of themselves, write back bytes. The writer writes each text character, each
// atom and each link's suffix once, a style as a pair of markers or of tags, each of
// which holds as many "<" as the other, and nothing else that holds one; so what it
// writes holds an even number of "<" more than those. Code spans (a fix takes their
// source from the page), table cells (line breaks become "<br>") and references
// (written with their label once the text differs) are not ruled on.
bool lessThanSignsRuleOut(const QList<InlineRun> &runs, qsizetype first, qsizetype end, QByteArrayView bytes)
{
    // Texts hold few "<": each is found by the library's search.
    const auto count = [](QStringView text) {
        qsizetype found = 0;
        for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1))
            ++found;
        return found;
    };
    qsizetype written = 0;
    const InlineRun *previous = nullptr; // the last run written, empty ones dropped
    for (qsizetype r = first; r < end; ++r) {
        const InlineRun &run = runs[r];
        if (!run.atom && run.text.isEmpty())
            continue;
        if (!run.atom && run.style.contains(InlineRun::Style::code))
            return false;
        if (run.linkSource && run.linkSource->label)
            return false;
        written += count(run.atom ? QStringView(*run.atom) : QStringView(run.text));
        // A link's suffix follows its last run; the writer's link takes the runs next
        // to each other that share index and suffix.
        const bool linkGoesOn = previous && previous->linkSource && run.linkSource
            && previous->linkSource->index == run.linkSource->index
            && previous->linkSource->suffix == run.linkSource->suffix;
        if (run.linkSource && !linkGoesOn)
            written += count(run.linkSource->suffix);
        previous = &run;
    }
    qsizetype extra = -written;
    for (qsizetype at = bytes.indexOf('<'); at >= 0; at = bytes.indexOf('<', at + 1))
        ++extra;
    return extra < 0 || extra % 2 != 0;
}

// open and close: the atoms of a literal "[" and "]".
std::optional<SourceFixes> bracketFixes(const QList<InlineRun> &runs, qsizetype first, qsizetype end, bool cell,
                                             const SharedOptional<QString> &open, const SharedOptional<QString> &close)
{
    SourceFixes fixes;
    const auto pieceStyle = [](const InlineRun &run) { return run.style.rawValue & ~InlineRun::Style::footnoteReference; };
    const auto sameLink = [](const SharedOptional<LinkSource> &a, const SharedOptional<LinkSource> &b) {
        return bool(a) == bool(b) && (!a || (a->index == b->index && a->suffix == b->suffix));
    };
    for (qsizetype r = first; r < end; ++r) {
        const InlineRun &run = runs[r];
        if (run.atom || run.text.isEmpty())
            continue;
        const QString &text = run.text;
        if (run.style.contains(InlineRun::Style::code)) {
            if (cell && text.contains(u'|'))
                return std::nullopt;
            continue;
        }
        // One pass: a backslash or "<" anywhere in the run rules the fixes out.
        for (qsizetype k = 0; k < text.size(); ++k) {
            const QChar c = text[k];
            if (c == u'\\' || c == u'<')
                return std::nullopt;
            if (c != u'[' && c != u']')
                continue;
            if (run.link || run.linkSource)
                return std::nullopt;
            QChar before;
            if (k > 0) {
                before = text[k - 1];
            } else {
                // The run before, when written in one piece with this one.
                for (qsizetype p = r - 1; p >= first; --p) {
                    const InlineRun &previous = runs[p];
                    if (!previous.atom && previous.text.isEmpty())
                        continue;
                    if (!previous.atom && pieceStyle(previous) == pieceStyle(run)
                        && sameLink(previous.linkSource, run.linkSource))
                        before = previous.text.back();
                    break;
                }
            }
            if (before == u'!')
                return std::nullopt;
            // Literals: their data is static, no character is allocated.
            fixes.append({r - first, k, c == u'[' ? QStringLiteral("[") : QStringLiteral("]"), c == u'[' ? open : close});
        }
    }
    if (fixes.isEmpty())
        return std::nullopt;
    return fixes;
}

} // namespace

const SharedOptional<QString> &ContainerBuilder::bracketAtom(char c) const
{
    SharedOptional<QString> &atom = m_bracketAtoms[c == '[' ? 0 : 1];
    if (!atom)
        atom = c == '[' ? QStringLiteral("[") : QStringLiteral("]");
    return atom;
}

bool ContainerBuilder::keepSourceForm(QList<InlineRun> &runs, qsizetype first, qsizetype end,
                                      const TextContainer &container, bool *sameForm) const
{
    if (sameForm)
        *sameForm = false;
    using Tag = TextContainer::Kind::Tag;
    const bool cell = container.kind.tag == Tag::cell;
    if (container.kind.tag == Tag::code || first >= end)
        return false;
    const bool inside = container.byteRange.start >= 0 && container.byteRange.end <= m_bytes.size();
    // Only code spans and characters the writer escapes can write back otherwise:
    // nothing to keep when it escapes none of the text and the page's code spans
    // are as it writes them. escapesNone: it escapes none, so only code spans differ.
    bool escapesNone = false;
    if (m_source.takesShortcuts) {
        using InlineMarkdown::WriteScan;
        const WriteScan scan = InlineMarkdown::scanWrite(runs, first, end, container.isATX, cell);
        if (scan == WriteScan::asShown)
            return false;
        escapesNone = scan == WriteScan::asShownButCode;
        if (escapesNone && inside
            && codeSpansAsWritten(
                QByteArrayView(m_bytes).sliced(container.byteRange.start, container.byteRange.size())))
            return false;
    }
    // Literal brackets, the common case, are found without writing the runs as they
    // stand: only the runs with those brackets as atoms are written. (The writer
    // escapes every bracket, so the scan above lets no such runs go.)
    const auto fixes = m_source.takesShortcuts && inside
        ? bracketFixes(runs, first, end, cell, bracketAtom('['), bracketAtom(']'))
        : std::nullopt;
    if (fixes) {
        QList<InlineRun> fixed = withFixes(runs, first, end, *fixes);
        // The page's bytes as pageText() bounds them.
        const qsizetype from = std::clamp<qsizetype>(container.byteRange.start, 0, m_bytes.size());
        const qsizetype to = std::clamp<qsizetype>(container.byteRange.end, from, m_bytes.size());
        // Most fixed runs are shown to write back their bytes without writing them.
        const QByteArrayView source = QByteArrayView(m_bytes).sliced(from, to - from);
        if (InlineMarkdown::writesBytes(fixed, 0, fixed.size(), m_source.markers, container.isATX, cell, source)
            || spellsBytes(InlineMarkdown::write(InlineMarkdown::piecesFromRuns(fixed), m_source.markers,
                                                 container.isATX, cell),
                           source)) {
            replaceWithFixed(runs, first, end, std::move(fixed));
            // Each bracket, now an atom of itself, stands in the form as its text did.
            if (sameForm)
                *sameForm = true;
            return true;
        }
    }
    if (escapesNone && inside && !cell && keepCodeSpanSources(runs, first, end, container))
        return true;
    return keepSourceFormByWriting(runs, first, end, container);
}

bool ContainerBuilder::keepCodeSpanSources(QList<InlineRun> &runs, qsizetype first, qsizetype end,
                                           const TextContainer &container) const
{
    // Each code run takes the next code span of the page; the check below rules out
    // a span taken amiss.
    const QString original = m_source.pageText(container.byteRange.start, container.byteRange.end);
    SourceFixes fixes;
    qsizetype at = 0;
    for (qsizetype r = first; r < end; ++r) {
        const InlineRun &run = runs[r];
        if (run.atom || run.text.isEmpty() || !run.style.contains(InlineRun::Style::code))
            continue;
        const qsizetype open = original.indexOf(u'`', at);
        const qsizetype close = open < 0 ? -1 : codeSpanEnd(original, open);
        if (close < 0)
            return false;
        const QStringView source = QStringView(original).sliced(open, close - open);
        if (source != InlineMarkdown::codeSpan(run.text))
            fixes.append({r - first, -1, source.toString()});
        at = close;
    }
    if (fixes.isEmpty())
        return false;
    // Where the fixed runs are shown to write back the bytes and, like the runs as they
    // stand, to have none of their text escaped, the walk of keepSourceFormByWriting
    // finds the same fixes: the two writes differ in those code spans alone.
    QList<InlineRun> fixed = withFixes(runs, first, end, fixes);
    if (!InlineMarkdown::writesBytes(fixed, 0, fixed.size(), m_source.markers, container.isATX, false,
                                     m_source.pageBytes(container.byteRange.start, container.byteRange.end)))
        return false;
    replaceWithFixed(runs, first, end, std::move(fixed));
    return true;
}

bool ContainerBuilder::keepSourceFormByWriting(QList<InlineRun> &runs, qsizetype first, qsizetype end,
                                               const TextContainer &container) const
{
    const bool cell = container.kind.tag == TextContainer::Kind::Tag::cell;
    const bool inside = container.byteRange.start >= 0 && container.byteRange.start <= container.byteRange.end
        && container.byteRange.end <= m_bytes.size();
    if (m_source.takesShortcuts && !cell && inside
        && lessThanSignsRuleOut(runs, first, end, QByteArrayView(m_bytes).sliced(container.byteRange.start,
                                                                               container.byteRange.size())))
        return false;
    const QList<InlineRun> slice = runs.mid(first, end - first);
    QList<qsizetype> positions;
    const QString written = InlineMarkdown::write(InlineMarkdown::piecesFromRuns(slice), m_source.markers,
                                                  container.isATX, cell, &positions);
    const QString original = m_source.pageText(container.byteRange.start, container.byteRange.end);
    if (written == original)
        return false;

    // Walk the written text and the page side by side; every difference must be an
    // escape the page does not have or a code span written another way.
    SourceFixes fixes;
    qsizetype w = 0;
    qsizetype o = 0;
    qsizetype input = 0;
    const auto matchGap = [&](qsizetype upTo) {
        const qsizetype length = upTo - w;
        if (length == 0)
            return true;
        if (length < 0 || QStringView(original).mid(o, length) != QStringView(written).mid(w, length))
            return false;
        w += length;
        o += length;
        return true;
    };
    for (qsizetype r = 0; r < slice.size(); ++r) {
        const InlineRun &run = slice[r];
        const qsizetype size = run.text.size();
        if (size == 0)
            continue;
        if (run.atom) {
            if (!matchGap(positions[input]) || QStringView(original).mid(o, run.atom->size()) != *run.atom)
                return false;
            w += run.atom->size();
            o += run.atom->size();
        } else if (run.style.contains(InlineRun::Style::code)) {
            if (cell && run.text.contains(u'|'))
                return false;
            const QString span = InlineMarkdown::codeSpan(run.text);
            const qsizetype spanStart = positions[input] - (span.size() - size) / 2;
            if (!matchGap(spanStart))
                return false;
            const qsizetype sourceEnd = codeSpanEnd(original, o);
            if (sourceEnd < 0)
                return false;
            const QString source = original.mid(o, sourceEnd - o);
            if (source != span)
                fixes.append({r, -1, source});
            w += span.size();
            o = sourceEnd;
        } else {
            for (qsizetype k = 0; k < size; ++k) {
                const QChar c = run.text[k];
                if (!matchGap(positions[input + k]))
                    return false;
                if (w < written.size() && written[w] == u'\\' && w + 1 < written.size() && written[w + 1] == c
                    && o < original.size() && original[o] == c) {
                    fixes.append({r, k, QString(c)});
                    w += 2;
                    ++o;
                } else if (w < written.size() && o < original.size() && written[w] == original[o]) {
                    ++w;
                    ++o;
                } else {
                    return false;
                }
            }
        }
        input += size;
    }
    if (!matchGap(written.size()) || o != original.size() || fixes.isEmpty())
        return false;

    QList<InlineRun> fixed = withFixes(slice, 0, slice.size(), fixes);
    // Keep the change only when it makes the container write back its bytes.
    if (InlineMarkdown::write(InlineMarkdown::piecesFromRuns(fixed), m_source.markers, container.isATX, cell)
        != original)
        return false;
    replaceWithFixed(runs, first, end, std::move(fixed));
    return true;
}

} // namespace Tarvel
