#include "Preview/Render/InlineRunBuilder_p.h"

#include "Platform/StringSlices.h"
#include "Preview/Render/LinkBuilder_p.h"
#include "Preview/Render/MediaBuilder_p.h"
#include "Preview/Render/RenderSource_p.h"
#include "Preview/Render/SourcePositions_p.h"

#include <QScopeGuard>
#include <QSysInfo>
#include <QTextBoundaryFinder>


#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Tarvel {

using Type = MarkdownNode::Type;
using Style = InlineRun::Style;

namespace {

constexpr QChar lineSeparator(0x2028);
constexpr QChar wordJoiner(0x2060);

bool isAsciiPunctuation(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool isAsciiAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The first grapheme of UTF-8 text, decoding only as much as it needs: a page of
// entities must not decode the rest of its text once per entity.
QString firstGrapheme(QByteArrayView utf8)
{
    for (qsizetype window = 64;; window *= 4) {
        const bool whole = window >= utf8.size();
        const QString rest = QString::fromUtf8(utf8.first(whole ? utf8.size() : window));
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
        const qsizetype next = finder.toNextBoundary();
        // A boundary next to the window's end may be the cut (up to three
        // replacement characters), not the grapheme's end.
        if (whole || (next > 0 && next + 4 < rest.size()))
            return rest.left(next < 0 ? rest.size() : next);
    }
}

// The style of an HTML style tag ("<u>", "</strong>", ... lower case, blanks removed), else 0.
qint64 styleTagBit(QByteArrayView normalized)
{
    const QByteArrayView name =
        normalized.sliced(std::min<qsizetype>(normalized.startsWith("</") ? 2 : 1, normalized.size()));
    if (name == "u>")
        return Style::underline;
    if (name == "strong>")
        return Style::strong;
    if (name == "em>")
        return Style::emphasis;
    if (name == "del>")
        return Style::strikethrough;
    return 0;
}

// Whether UTF-8 text may hold a footnote reference, or a web address outside a link:
// a "^", or a "://" or "www." (any case) of what autolinkRanges looks for. Each is
// ASCII, so the bytes hold it where the decoded text does.
bool mayHoldReferenceOrAddress(QByteArrayView utf8, bool inLink)
{
    // The library's searches, without the wrapper around each: most texts are short.
    const qsizetype size = utf8.size();
    if (size == 0)
        return false;
    const char *const data = utf8.data();
    const char *const end = data + size;
    const auto find = [&](const char *from, char c) {
        return from < end ? static_cast<const char *>(std::memchr(from, c, size_t(end - from))) : nullptr;
    };
    if (find(data, '^'))
        return true;
    if (inLink)
        return false;
    for (const char *colon = find(data, ':'); colon; colon = find(colon + 1, ':')) {
        if (end - colon >= 3 && colon[1] == '/' && colon[2] == '/')
            return true;
    }
    const auto isW = [](char c) { return c == 'w' || c == 'W'; };
    for (const char *dot = find(data + std::min<qsizetype>(size, 3), '.'); dot; dot = find(dot + 1, '.')) {
        if (isW(dot[-1]) && isW(dot[-2]) && isW(dot[-3]))
            return true;
    }
    return false;
}

// The one-character text of an ASCII character, a line separator or a word joiner
// on static data, null-terminated like any text: it allocates nothing, and its
// copies share no count.
QString staticCharacter(char16_t c)
{
    static constexpr auto characters = [] {
        std::array<char16_t, 2 * 130> table{};
        for (size_t i = 0; i < 128; ++i)
            table[2 * i] = char16_t(i);
        table[2 * 128] = lineSeparator.unicode();
        table[2 * 129] = wordJoiner.unicode();
        return table;
    }();
    Q_ASSERT(c < 128 || c == lineSeparator.unicode() || c == wordJoiner.unicode());
    const size_t index = c < 128 ? c : c == lineSeparator.unicode() ? 128 : 129;
    return QString::fromRawData(reinterpret_cast<const QChar *>(characters.data() + 2 * index), 1);
}

// Appends a run, made in its place in the list; an atom already in a box keeps
// sharing it.
InlineRun &appendRun(QList<InlineRun> &runs, QString text, Style style, const SharedOptional<RenderLink> &link,
                     const SharedOptional<LinkSource> &linkSource, SharedOptional<QString> atom)
{
    InlineRun &run = runs.emplace_back(std::move(text), style, link);
    run.linkSource = linkSource;
    run.atom = std::move(atom);
    return run;
}

} // namespace

InlineRunBuilder::InlineRunBuilder(const RenderSource &source, SourcePositions &positions, const LinkBuilder &links)
    : m_source(source), m_bytes(source.bytes), m_positions(positions), m_links(links)
{
}

const SharedOptional<QString> &InlineRunBuilder::escapeAtom(char c) const
{
    SharedOptional<QString> &atom = m_escapeAtoms[size_t(uchar(c) & 0x7F)];
    if (!atom)
        atom = QString(QChar(u'\\')) + QChar(QLatin1Char(c));
    return atom;
}

const SharedOptional<QString> &InlineRunBuilder::softBreakAtom(qsizetype blanks) const
{
    SharedOptional<QString> &atom = m_softBreakAtoms[size_t(blanks)];
    if (!atom)
        atom = QString(QChar(u'\n')) + QString(blanks, u' ');
    return atom;
}

QString InlineRunBuilder::plainText(const MarkdownNode &node)
{
    QByteArray utf8;
    for (MarkdownNode current = node.firstChild(); current; current = current.nextInPreOrder(node)) {
        if (current.type() == Type::Text || current.type() == Type::Code)
            utf8 += current.literalView();
    }
    return QString::fromUtf8(utf8);
}

QList<InlineRun> InlineRunBuilder::mergedRuns(QList<InlineRun> &&runs)
{
    // Merged in place: merging leaves no more runs than came in. The runs are kept
    // with the render blocks, so the list gives its spare room back.
    QList<InlineRun> merged = std::move(runs);
    InlineRun *const data = merged.data();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < merged.size(); ++i) {
        InlineRun &run = data[i];
        if (run.text.isEmpty())
            continue;
        if (kept > 0) {
            InlineRun &previous = data[kept - 1];
            if (previous.style == run.style && previous.link == run.link && !previous.atom && !run.atom
                && previous.linkSource == run.linkSource) {
                previous.text += run.text;
                continue;
            }
        }
        if (kept != i)
            data[kept] = std::move(run);
        ++kept;
    }
    merged.resize(kept);
    merged.squeeze();
    return merged;
}

QList<InlineRun> InlineRunBuilder::inlineRuns(const MarkdownNode &node, const std::optional<TextContainer> &container,
                                              const std::optional<ArenaRoom> &room)
{
    m_linkCount = 0;
    // Room for a run per child and the trailing blanks if any, so that a flat text
    // seldom grows its list and, one run a child, fills it: the merge then keeps it
    // as it is and gives back only what merging left over.
    qsizetype children = 0;
    for (MarkdownNode child = node.firstChild(); child; child = child.next())
        ++children;
    const bool trailing = container && !container->trailingWhitespace().isEmpty();
    QList<InlineRun> runs;
    runs.reserve(children + (trailing ? 1 : 0));
    // The arena takes every literal's bytes and a null: as many units as it needs
    // when the text is ASCII.
    qsizetype literals = 0;
    qsizetype linkRoom = 0;
    if (room) {
        literals = room->literals;
        linkRoom = room->links;
    } else {
        for (MarkdownNode current = node.firstChild(); current; current = current.nextInPreOrder(node)) {
            const Type type = current.type();
            if (type == Type::Link)
                linkRoom += linkArenaRoom(current);
            if (type != Type::Text && type != Type::Code)
                continue;
            if (const qsizetype size = current.literalView().size())
                literals += size + 1;
        }
    }
    if (literals > 0)
        m_textArena.emplace(TextArena{QString(literals, Qt::Uninitialized), 0});
    if (linkRoom > 0)
        m_linkArena.emplace(TextArena{QString(linkRoom, Qt::Uninitialized), 0});
    qint64 tagStyles = 0;
    appendInlineRuns(node, {}, std::nullopt, std::nullopt, tagStyles, runs);
    if (m_textArena) {
        // Room left over by text that is not ASCII is not kept with the runs: their
        // texts then take strings of their own, which the block joins in one.
        const qsizetype unused = m_textArena->buffer.size() - m_textArena->used;
        if (unused > 64 && unused > m_textArena->used / 4) {
            for (InlineRun &run : runs) {
                if (StringSlices::isSliceOf(run.text, m_textArena->buffer))
                    run.text = QString(run.text.constData(), run.text.size());
            }
        }
        m_textArena.reset();
    }
    m_linkArena.reset();
    if (container) {
        if (trailing)
            runs.append(InlineRun(container->trailingWhitespace(), {}));
        const SharedOptional<TextContainer> shared(*container);
        InlineRun *const data = runs.data();
        shared.shareWith(runs.size(),
                         [data](qsizetype i) -> SharedOptional<TextContainer> & { return data[i].container; });
    }
    QList<InlineRun> merged = mergedRuns(std::move(runs));
    m_positions.breakChain.reset();
    m_positions.inlineBlock.reset();
    return merged;
}

QList<InlineRun> InlineRunBuilder::looseRuns(const MarkdownNode &node)
{
    m_linkCount = 0;
    QList<InlineRun> runs;
    qint64 tagStyles = 0;
    appendInlineRuns(node, {}, std::nullopt, std::nullopt, tagStyles, runs);
    m_positions.breakChain.reset();
    return mergedRuns(std::move(runs));
}

void InlineRunBuilder::appendInlineRuns(const MarkdownNode &node, Style baseStyle,
                                        const SharedOptional<RenderLink> &link,
                                        const SharedOptional<LinkSource> &linkSource, qint64 &tagStyles,
                                        QList<InlineRun> &runs)
{
    if (m_nesting >= RenderSource::maximumNesting) {
        appendRun(runs, plainText(node), baseStyle.adding(tagStyles), link,
                            linkSource, {});
        return;
    }
    ++m_nesting;
    const auto leave = qScopeGuard([this] { --m_nesting; });
    for (MarkdownNode child = node.firstChild(); child; child = child.next()) {
        const Style style = baseStyle.adding(tagStyles);
        switch (child.type()) {
        case Type::Text:
            appendTextNode(child, style, link, linkSource, runs);
            break;
        case Type::Code:
            appendText(child.literalView(), style.adding(Style::code), link, linkSource, runs);
            break;
        case Type::SoftBreak: {
            // Most breaks are a bare line feed; those share one box.
            SharedOptional<QString> atom = m_lineFeedAtom;
            if (const MarkdownNode previous = child.previous()) {
                const auto range = m_positions.byteRange(previous);
                if (range) {
                    qsizetype b = range->end;
                    qsizetype j = b;
                    while (j < m_positions.blockEnd && j < m_bytes.size() && (m_bytes[j] == ' ' || m_bytes[j] == '\t'))
                        ++j;
                    if (j < m_positions.blockEnd && j < m_bytes.size()) {
                        // One line break: CR LF, LF or a lone CR.
                        bool broke = false;
                        if (m_bytes[j] == '\r') {
                            ++j;
                            broke = true;
                        }
                        if (j < m_bytes.size() && m_bytes[j] == '\n') {
                            ++j;
                            broke = true;
                        }
                        if (broke) {
                            while (j < m_positions.blockEnd && j < m_bytes.size()
                                   && (m_bytes[j] == ' ' || m_bytes[j] == '\t' || m_bytes[j] == '>'))
                                ++j;
                            if (j != b + 1 || m_bytes[b] != '\n') {
                                // A line feed and a few blanks, as list items continue, share a box.
                                const auto blank = [&](char c) { return c == ' '; };
                                if (m_bytes[b] == '\n' && j - b - 1 < qsizetype(m_softBreakAtoms.size())
                                    && std::all_of(m_bytes.constData() + b + 1, m_bytes.constData() + j, blank))
                                    atom = softBreakAtom(j - b - 1);
                                else
                                    atom = m_source.pageText(b, j);
                            }
                        }
                    }
                }
            }
            appendRun(runs, QStringLiteral(" "), style, link, linkSource, std::move(atom));
            break;
        }
        case Type::LineBreak: {
            std::optional<QString> atom;
            if (const MarkdownNode next = child.next()) {
                const auto range = next.sourceRangeWithDelimiters();
                const std::optional<qint64> b = range ? m_positions.sourceOffset(range->start) : std::nullopt;
                if (b && *b > 0 && *b <= m_bytes.size()) {
                    // The line break before the next line: LF, CR LF or a lone CR.
                    qsizetype lineFeed = *b - 1;
                    while (lineFeed >= 0 && m_bytes[lineFeed] != '\n' && m_bytes[lineFeed] != '\r')
                        --lineFeed;
                    if (lineFeed >= 0) {
                        qsizetype before = lineFeed;
                        if (m_bytes[before] == '\n' && before > 0 && m_bytes[before - 1] == '\r')
                            --before;
                        qsizetype from = before;
                        if (before > 0 && m_bytes[before - 1] == '\\') {
                            from = before - 1;
                        } else {
                            while (from > 0 && m_bytes[from - 1] == ' ')
                                --from;
                        }
                        atom = m_source.pageText(from, *b);
                    }
                }
            }
            appendRun(runs, staticCharacter(lineSeparator.unicode()), style, link, linkSource,
                      atom.value_or(QStringLiteral("\\\n")));
            break;
        }
        case Type::Emphasis:
            appendInlineRuns(child, style.adding(Style::emphasis), link, linkSource, tagStyles, runs);
            break;
        case Type::Strong:
            appendInlineRuns(child, style.adding(Style::strong), link, linkSource, tagStyles, runs);
            break;
        case Type::Strikethrough:
            appendInlineRuns(child, style.adding(Style::strikethrough), link, linkSource, tagStyles, runs);
            break;
        case Type::Link: {
            const QString destination = arenaText(m_linkArena, child.urlView());
            const SharedOptional<RenderLink> newLink(m_links.renderLink(destination));
            const auto range = m_positions.byteRange(child);
            if (range && range->start < m_bytes.size() && m_bytes[range->start] == '[') {
                std::optional<qint64> lastEnd;
                bool anyChild = false;
                for (MarkdownNode grandchild = child.firstChild(); grandchild; grandchild = grandchild.next()) {
                    if (const auto childRange = grandchild.sourceRangeWithDelimiters()) {
                        anyChild = true;
                        lastEnd = m_positions.sourceOffset(childRange->end);
                    }
                }
                // Link text that ends in a line break ("[text" newline "][label]"): the
                // break is the soft break's atom, and the suffix starts after it.
                if (anyChild && lastEnd && child.lastChild().type() == Type::SoftBreak) {
                    qsizetype j = std::clamp<qsizetype>(*lastEnd, 0, m_bytes.size());
                    while (j < range->end && (m_bytes[j] == ' ' || m_bytes[j] == '\t'))
                        ++j;
                    const qsizetype lineBreak = j;
                    if (j < range->end && m_bytes[j] == '\r')
                        ++j;
                    if (j < range->end && m_bytes[j] == '\n')
                        ++j;
                    if (j > lineBreak) {
                        while (j < range->end && (m_bytes[j] == ' ' || m_bytes[j] == '\t' || m_bytes[j] == '>'))
                            ++j;
                        lastEnd = j;
                    }
                }
                if (anyChild && lastEnd && range->end >= *lastEnd) {
                    ++m_linkCount;
                    // A shortcut or collapsed reference ends in a suffix that needs no copy
                    // of the page's bytes.
                    const qsizetype from = std::clamp<qsizetype>(*lastEnd, 0, m_bytes.size());
                    const qsizetype to = std::clamp<qsizetype>(range->end, from, m_bytes.size());
                    const QByteArrayView written(m_bytes.constData() + from, to - from);
                    LinkSource source;
                    source.index = m_linkCount;
                    const bool shortcut = written.size() == 1 && written[0] == ']';
                    const bool collapsed = written.size() == 3 && written[0] == ']' && written[1] == '[' && written[2] == ']';
                    if (shortcut || collapsed) {
                        source.suffix = shortcut ? QStringLiteral("]") : QStringLiteral("][]");
                        source.label = arenaText(m_linkArena, m_source.pageBytes(range->start + 1, *lastEnd));
                    } else {
                        source.suffix = arenaText(m_linkArena, written);
                    }
                    appendInlineRuns(child, style, newLink, SharedOptional<LinkSource>(std::move(source)), tagStyles,
                                     runs);
                } else {
                    QString text = plainText(child);
                    if (text.isEmpty())
                        text = destination;
                    appendRun(runs, text, style, newLink, linkSource, m_source.pageText(range->start, range->end));
                }
            } else if (range && range->start < m_bytes.size() && m_bytes[range->start] == '<') {
                // An angle autolink is written back as it stands, brackets and all.
                appendRun(runs, plainText(child), style, newLink, linkSource,
                          m_source.pageText(range->start, range->end));
            } else {
                appendInlineRuns(child, style, newLink, linkSource, tagStyles, runs);
            }
            break;
        }
        case Type::Image: {
            const QString destination = QString::fromUtf8(child.urlView());
            const auto range = m_positions.byteRange(child);
            InlineRun &run = appendRun(runs, plainText(child), style, m_links.renderLink(destination), linkSource,
                                       range ? m_source.pageText(range->start, range->end) : QString());
            run.image = m_links.imageFileURL(destination);
            break;
        }
        case Type::HtmlInline: {
            const QByteArrayView raw = child.literalView();
            // The tag lower-cased without its spaces, as far as it is read: a style tag
            // is "</strong>" long at most, and "<br" and "</" are told by the start.
            std::array<char, 10> lowered;
            qsizetype loweredSize = 0;
            bool longer = false;
            for (const char c : raw) {
                if (c == ' ')
                    continue;
                if (loweredSize == qsizetype(lowered.size())) {
                    longer = true;
                    break;
                }
                lowered[size_t(loweredSize++)] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
            }
            const QByteArrayView normalized(lowered.data(), loweredSize);
            const bool closing = normalized.startsWith("</");
            if (normalized.startsWith("<br")) {
                appendRun(runs, staticCharacter(lineSeparator.unicode()), style, link, linkSource,
                          QString::fromUtf8(raw));
            } else if (const qint64 bit = longer ? 0 : styleTagBit(normalized);
                       bit && (bit == Style::underline || bool(tagStyles & bit) == closing)) {
                // Tags other than "<u>" count only in pairs: a stray closing tag (say,
                // after an opening tag with attributes) stays a raw piece.
                if (closing)
                    tagStyles &= ~bit;
                else
                    tagStyles |= bit;
            } else if (const auto image =
                           mayBeHTMLImage(raw) ? ImageMarkdown::parse(raw.toByteArray(), 0) : std::nullopt;
                       image && image->form == ImageMarkdown::Form::html) {
                InlineRun &run =
                    appendRun(runs, image->alt, style, m_links.renderLink(image->source), linkSource,
                              QString::fromUtf8(raw));
                run.image = m_links.imageFileURL(image->source);
            } else {
                appendRun(runs, staticCharacter(wordJoiner.unicode()), style, link, linkSource, QString::fromUtf8(raw));
            }
            break;
        }
        default:
            appendInlineRuns(child, style, link, linkSource, tagStyles, runs);
            break;
        }
    }
}

namespace {

// Writes size bytes as UTF-16 units and tells whether all were ASCII (otherwise
// what it wrote is of no use).
bool widenAscii(const char *from, qsizetype size, char16_t *to)
{
    uchar high = 0;
    for (qsizetype k = 0; k < size; ++k) {
        const uchar byte = uchar(from[k]);
        high |= byte;
        to[k] = byte;
    }
    return high < 0x80;
}

} // namespace

void InlineRunBuilder::appendText(QByteArrayView utf8, Style style, const SharedOptional<RenderLink> &link,
                                  const SharedOptional<LinkSource> &linkSource, QList<InlineRun> &runs)
{
    const qsizetype size = utf8.size();
    if (!m_textArena || size == 0 || m_textArena->used + size + 1 > m_textArena->buffer.size()) {
        appendRun(runs, QString::fromUtf8(utf8), style, link, linkSource, {});
        return;
    }
    QString &arena = m_textArena->buffer;
    char16_t *const end = StringSlices::roomOf(arena) + m_textArena->used; // past the last slice's null
    // Written past the arena's last slice (over its null when extending it); text
    // that is not ASCII leaves it as it was.
    const auto write = [&](char16_t *at) {
        if (!widenAscii(utf8.data(), size, at)) {
            at[0] = u'\0';
            return false;
        }
        at[size] = u'\0';
        return true;
    };
    if (!runs.isEmpty()) {
        // mergedRuns would join the two: the last run's slice, which ends at the last
        // null, takes the text in its place.
        InlineRun &last = runs.last();
        if (StringSlices::isSliceOf(last.text, arena) && StringSlices::unitsOf(last.text) + last.text.size() == end - 1 && last.style == style
            && last.link == link && !last.atom && last.linkSource == linkSource) {
            if (!write(end - 1)) {
                appendRun(runs, QString::fromUtf8(utf8), style, link, linkSource, {});
                return;
            }
            m_textArena->used += size;
            last.text = StringSlices::slice(arena, StringSlices::unitsOf(last.text), last.text.size() + size);
            return;
        }
    }
    if (!write(end)) {
        appendRun(runs, QString::fromUtf8(utf8), style, link, linkSource, {});
        return;
    }
    m_textArena->used += size + 1;
    // Made in its place in the list: no run to move there and destroy.
    InlineRun &run = runs.emplace_back(StringSlices::slice(arena, end, size), style, link);
    run.linkSource = linkSource;
}

QString InlineRunBuilder::arenaText(std::optional<TextArena> &arena, QByteArrayView utf8)
{
    const qsizetype size = utf8.size();
    if (arena && size > 0 && arena->used + size + 1 <= arena->buffer.size()) {
        char16_t *const at = StringSlices::roomOf(arena->buffer) + arena->used;
        if (widenAscii(utf8.data(), size, at)) {
            at[size] = u'\0';
            arena->used += size + 1;
            return StringSlices::slice(arena->buffer, at, size);
        }
    }
    return QString::fromUtf8(utf8);
}

qsizetype InlineRunBuilder::linkArenaRoom(const MarkdownNode &link)
{
    qsizetype room = link.urlView().size() + 1;
    const auto range = link.sourceRange();
    const auto lastRange = link.lastChild().sourceRangeWithDelimiters();
    if (!range || !lastRange || lastRange->end.line != range->end.line)
        return room;
    // Columns on one line count bytes.
    const qsizetype suffix = range->end.column - lastRange->end.column;
    if (suffix == 1 || suffix == 3) {
        if (range->start.line == range->end.line)
            room += std::max<qsizetype>(lastRange->end.column - range->start.column - 1, 0) + 1;
    } else if (suffix > 0) {
        room += suffix + 1;
    }
    return room;
}

void InlineRunBuilder::appendTextNode(const MarkdownNode &text, Style style, const SharedOptional<RenderLink> &link,
                                      const SharedOptional<LinkSource> &linkSource, QList<InlineRun> &runs)
{
    // Bytes shown as they stand: what appendFootnoteReferences gives text without a
    // reference or address is made without decoding them.
    const auto appendBytes = [&](QByteArrayView utf8) {
        if (m_source.takesShortcuts && !mayHoldReferenceOrAddress(utf8, bool(link))) {
            if (!utf8.isEmpty())
                appendText(utf8, style, link, linkSource, runs);
            return;
        }
        appendFootnoteReferences(QString::fromUtf8(utf8), style, link, linkSource, runs);
    };
    TextPieces pieces;
    if (!textPieces(text, pieces)) {
        appendBytes(text.literalView());
        return;
    }
    for (const TextPiece &piece : pieces) {
        if (piece.atom)
            appendRun(runs, piece.text, style, link, linkSource, piece.atom);
        else
            appendBytes(piece.bytes);
    }
}

bool InlineRunBuilder::textPieces(const MarkdownNode &text, TextPieces &pieces) const
{
    pieces.clear();
    // A text reads other than written only through a "&" or "\\" in its bytes, which
    // lie between the line table's start and blockEnd: the bytes there are looked at
    // once per block, not the range of each text.
    if (!m_positions.lineTable)
        return false;
    if (m_source.takesShortcuts) {
        const LineTable &lines = *m_positions.lineTable;
        const qsizetype from = lines.lineCount() > 0 ? lines.lineStart(0) : lines.count;
        const qsizetype to = std::clamp<qsizetype>(m_positions.blockEnd, 0, m_bytes.size());
        if (m_decodableScan.from != from || m_decodableScan.to != to) {
            const QByteArrayView region =
                from < to ? QByteArrayView(m_bytes.constData() + from, to - from) : QByteArrayView();
            m_decodableScan = {from, to, region.contains('&') || region.contains('\\')};
        }
        if (!m_decodableScan.holds)
            return false;
    }
    const auto range = m_positions.byteRange(text);
    if (!range)
        return false;
    const QByteArrayView decoded = text.literalView();
    const QByteArrayView source(m_bytes.constData() + range->start, range->size());
    if (source == QByteArrayView(decoded))
        return false;
    const auto fail = [&] {
        pieces.clear();
        return false;
    };
    qsizetype i = 0, j = 0;
    const qsizetype n = source.size();
    // The bytes since the last escape or reference stand as they are: source[pending, j).
    qsizetype pending = 0;
    auto closePending = [&] {
        if (j > pending)
            pieces.append({source.sliced(pending, j - pending), {}, {}});
    };
    while (j < n) {
        const char c = source[j];
        if (c == '&') {
            qsizetype k = j + 1;
            if (k < n && source[k] == '#')
                ++k;
            const qsizetype nameStart = k;
            while (k < n && k - nameStart < 32 && isAsciiAlphanumeric(source[k]))
                ++k;
            if (k > nameStart && k < n && source[k] == ';') {
                const QByteArrayView reference = source.sliced(j, k + 1 - j);
                if (!QByteArrayView(decoded).sliced(i).startsWith(reference)) {
                    if (i >= decoded.size())
                        return fail();
                    closePending();
                    const QString character = firstGrapheme(QByteArrayView(decoded).sliced(i));
                    pieces.append({{}, character, SharedOptional<QString>(QString::fromUtf8(reference))});
                    i += character.toUtf8().size();
                    j = k + 1;
                    pending = j;
                    continue;
                }
            }
        } else if (c == '\\' && j + 1 < n && isAsciiPunctuation(source[j + 1])) {
            if (i >= decoded.size() || decoded[i] != source[j + 1])
                return fail();
            closePending();
            // The character and its escape are shared: neither allocates here.
            pieces.append({{}, staticCharacter(char16_t(source[j + 1])), escapeAtom(source[j + 1])});
            j += 2;
            i += 1;
            pending = j;
            continue;
        }
        if (i >= decoded.size() || decoded[i] != c)
            return fail();
        ++i;
        ++j;
    }
    if (i != decoded.size())
        return fail();
    closePending();
    return true;
}

void InlineRunBuilder::appendFootnoteReferences(const QString &text, Style style,
                                                const SharedOptional<RenderLink> &link,
                                                const SharedOptional<LinkSource> &linkSource, QList<InlineRun> &runs)
{
    QString rest = text;
    while (true) {
        // A text without "^" has no reference; the character search is the quicker.
        const qsizetype open = rest.contains(u'^') ? rest.indexOf(QLatin1String("[^")) : -1;
        const qsizetype close = open < 0 ? -1 : rest.indexOf(QLatin1Char(']'), open + 2);
        const QString label = close < 0 ? QString() : rest.mid(open + 2, close - open - 2);
        const bool wellFormed = close >= 0 && !label.isEmpty()
            && std::none_of(label.begin(), label.end(), [](QChar c) { return c.isSpace(); });
        if (!wellFormed) {
            if (!rest.isEmpty())
                appendTextRun(InlineRun(rest, style, link), link, linkSource, runs);
            return;
        }
        if (open > 0)
            appendTextRun(InlineRun(rest.left(open), style, link), link, linkSource, runs);
        qint64 number = footnoteNumbers.value(label, 0);
        if (number == 0) {
            number = footnoteNumbers.size() + 1;
            footnoteNumbers.insert(label, number);
        }
        RenderLink footnoteLink{QStringLiteral("#fn-") + label, RenderLink::Target::footnoteNumber(number), std::nullopt};
        InlineRun reference(QString::number(number), style.adding(Style::footnoteReference), footnoteLink);
        reference.atom = QStringLiteral("[^") + label + QStringLiteral("]");
        appendTextRun(std::move(reference), link, linkSource, runs);
        rest = rest.mid(close + 1);
    }
}

void InlineRunBuilder::appendTextRun(InlineRun run, const SharedOptional<RenderLink> &link,
                                     const SharedOptional<LinkSource> &linkSource, QList<InlineRun> &runs)
{
    run.linkSource = linkSource;
    if (link || run.atom) {
        runs.append(std::move(run));
        return;
    }
    const auto ranges = autolinkRanges(run.text);
    if (ranges.isEmpty()) {
        runs.append(std::move(run));
        return;
    }
    const QString text = run.text;
    qsizetype previous = 0;
    for (const auto &[start, end] : ranges) {
        if (start > previous) {
            InlineRun part = run;
            part.text = text.mid(previous, start - previous);
            runs.append(part);
        }
        const QString address = text.mid(start, end - start);
        const QString destination = address.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
            ? QStringLiteral("http://") + address
            : address;
        InlineRun autolink(address, run.style, m_links.renderLink(destination));
        autolink.atom = address;
        autolink.linkSource = linkSource;
        runs.append(autolink);
        previous = end;
    }
    if (previous < text.size()) {
        InlineRun part = run;
        part.text = text.mid(previous);
        runs.append(part);
    }
}

namespace {

bool isTrailingPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'?': case u'!': case u'.': case u',': case u':': case u'*': case u'_': case u'~': case u'\'': case u'"':
        return true;
    default:
        return false;
    }
}

// The addresses of one text in linear time (n log n at worst): the end of the blank-
// free run, the trimming of its tail and the host test are each worked out once
// per run or position, not once per candidate.
class AutolinkScanner
{
public:
    explicit AutolinkScanner(const QString &text) : m_text(text), m_balance(size_t(text.size()) + 1, 0)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text[i];
            m_balance[size_t(i + 1)] = m_balance[size_t(i)] + (c == u')' ? 1 : c == u'(' ? -1 : 0);
        }
        m_nextDot.assign(size_t(n) + 1, n);
        m_nextLocalhost.assign(size_t(n) + 1, n);
        const QLatin1String localhost("localhost");
        for (qsizetype i = n; i-- > 0;) {
            m_nextDot[size_t(i)] = text[i] == u'.' ? i : m_nextDot[size_t(i + 1)];
            m_nextLocalhost[size_t(i)] =
                QStringView(text).sliced(i).startsWith(localhost) ? i : m_nextLocalhost[size_t(i + 1)];
        }
    }

    // The candidate's end after trimming; p lies before the run's trailing tail.
    qsizetype trimmedEnd(qsizetype p)
    {
        if (p >= m_runEnd)
            startRun(p);
        if (p >= m_tailStart)
            return p;
        // Walking back from the run's end, punctuation goes; a ")" goes while the
        // candidate closes more parentheses than it opens, so the walk stops at the
        // first ")" from the right whose balance from p is not positive.
        const qint64 limit = m_balance[size_t(p)];
        const auto found = std::lower_bound(m_closerReach.begin(), m_closerReach.end(), limit,
                                            [](qint64 reach, qint64 value) { return reach > value; });
        if (found == m_closerReach.end())
            return m_tailStart;
        return m_closers[size_t(found - m_closerReach.begin())] + 1;
    }

    bool holdsHost(qsizetype from, qsizetype end) const
    {
        if (from >= end)
            return false;
        return m_nextDot[size_t(from)] < end || m_nextLocalhost[size_t(from)] + 9 <= end;
    }

private:
    void startRun(qsizetype p)
    {
        const qsizetype n = m_text.size();
        qsizetype end = p;
        while (end < n && !m_text[end].isSpace() && m_text[end] != u'<')
            ++end;
        m_runEnd = end;
        qsizetype tail = end;
        while (tail > p && (isTrailingPunctuation(m_text[tail - 1]) || m_text[tail - 1] == u')'))
            --tail;
        m_tailStart = tail;
        m_closers.clear();
        m_closerReach.clear();
        qint64 lowest = 0;
        for (qsizetype q = end; q-- > tail;) {
            if (m_text[q] != u')')
                continue;
            const qint64 balance = m_balance[size_t(q + 1)];
            lowest = m_closers.empty() ? balance : std::min(lowest, balance);
            m_closers.push_back(q);
            m_closerReach.push_back(lowest);
        }
    }

    const QString &m_text;
    std::vector<qint64> m_balance; // ")" minus "(" before each position
    std::vector<qsizetype> m_nextDot;
    std::vector<qsizetype> m_nextLocalhost;
    qsizetype m_runEnd = -1;
    qsizetype m_tailStart = 0;
    std::vector<qsizetype> m_closers;  // ")" of the tail, right to left
    std::vector<qint64> m_closerReach; // the lowest balance after any of them so far
};

} // namespace

namespace {

// Whether text holds "www." in any case: each "." is looked at, not each character.
bool holdsWwwDot(QStringView text)
{
    const auto isW = [](QChar c) { return c == u'w' || c == u'W'; };
    for (qsizetype dot = text.indexOf(u'.', 3); dot >= 0; dot = text.indexOf(u'.', dot + 1)) {
        if (isW(text[dot - 1]) && isW(text[dot - 2]) && isW(text[dot - 3]))
            return true;
    }
    return false;
}

} // namespace

QList<std::pair<qsizetype, qsizetype>> InlineRunBuilder::autolinkRanges(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    // The character searches are the quicker; most texts hold no ":" at all.
    const bool scheme = text.contains(u':') && text.contains(QLatin1String("://"));
    if (text.isEmpty() || (!scheme && !holdsWwwDot(text)))
        return ranges;
    static const QLatin1String prefixes[] = {QLatin1String("https://"), QLatin1String("http://"),
                                             QLatin1String("ftp://"), QLatin1String("www.")};
    // Made on the first prefix found: most texts here hold none.
    std::optional<AutolinkScanner> scanner;
    const QStringView view(text);
    qsizetype p = 0;
    while (p < text.size()) {
        // Every prefix starts with "h", "f" or "w" in either case; no other character
        // folds to one of them.
        const char16_t lowered = text[p].unicode() | 0x20;
        if (lowered != u'h' && lowered != u'f' && lowered != u'w') {
            ++p;
            continue;
        }
        const QStringView rest = view.sliced(p);
        const auto prefix = std::find_if(std::begin(prefixes), std::end(prefixes),
                                         [&](QLatin1String prefix) { return rest.startsWith(prefix, Qt::CaseInsensitive); });
        if (prefix == std::end(prefixes)) {
            ++p;
            continue;
        }
        if (p > 0) {
            const QChar before = text[p - 1];
            if (!before.isSpace() && before != QLatin1Char('*') && before != QLatin1Char('_')
                && before != QLatin1Char('~') && before != QLatin1Char('(')) {
                ++p;
                continue;
            }
        }
        if (!scanner)
            scanner.emplace(text);
        const qsizetype end = scanner->trimmedEnd(p);
        const bool www = *prefix == QLatin1String("www.");
        const qsizetype hostStart = p + (www ? 4 : prefix->size());
        if (end - p < prefix->size() || !scanner->holdsHost(hostStart, end)) {
            ++p;
            continue;
        }
        ranges.append({p, end});
        p = std::max(end, p + 1);
    }
    return ranges;
}

} // namespace Tarvel
