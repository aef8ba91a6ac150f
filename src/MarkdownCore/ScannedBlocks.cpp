#include "MarkdownCore/ScannedBlocks.h"

#include "MarkdownCore/MarkdownSource.h"
#include "MarkdownCore/ReferenceDefinitions.h"
#include "Platform/UnicodeText.h"
#include "Platform/Utf8.h"

#include <QByteArrayView>

#include <cstring>

namespace Tarvel::ScannedBlocks {

namespace {

using Tag = MarkdownBlock::Kind::Tag;
using Kind = MarkdownBlock::Kind;

bool isBlankLine(QByteArrayView line)
{
    for (char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// Text that can only open or go on with a paragraph, wherever it stands: an ASCII
// letter or a multi-byte character; a backtick run too short for a fence; "*" or
// "_" runs that neither a space (an item, a break) nor the end follow; digits that
// no "." or ")" follows (an ordered item); "!", "(" or quotes; "[" but for a task
// box, an alert's marker or a footnote's.
bool isProse(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    const uchar c = uchar(text.front());
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80)
        return true;
    qsizetype run = 0;
    while (run < text.size() && text[run] == char(c))
        ++run;
    const char after = run < text.size() ? text[run] : '\n';
    switch (c) {
    case '`': return run < 3;
    case '*':
    case '_': return after != '\n' && after != ' ' && after != '\t';
    case '!':
    case '(':
    case '"':
    case '\'': return true;
    case '[':
        return !(text.startsWith("[ ]") || text.startsWith("[x]") || text.startsWith("[X]") || text.startsWith("[!")
                 || text.startsWith("[^"));
    default: break;
    }
    if (c >= '0' && c <= '9') {
        qsizetype digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        return digits < text.size() && text[digits] != '.' && text[digits] != ')';
    }
    return false;
}

// A paragraph's next line: prose after any number of spaces.
bool continuesProse(QByteArrayView line)
{
    qsizetype at = 0;
    while (at < line.size() && line[at] == ' ')
        ++at;
    return isProse(line.sliced(at));
}

// "- ", "* " or "+ " and prose: the marker; 0 for any other line.
char itemMarker(QByteArrayView line)
{
    if (line.size() < 3 || line[1] != ' ' || (line[0] != '-' && line[0] != '*' && line[0] != '+'))
        return 0;
    return isProse(line.sliced(2)) ? line[0] : 0;
}

// "#" to "######" and a space, without indent: the level; 0 for any other line.
int headingLevel(QByteArrayView line)
{
    int level = 0;
    while (level < line.size() && level < 7 && line[level] == '#')
        ++level;
    return level >= 1 && level <= 6 && level < line.size() && line[level] == ' ' ? level : 0;
}

bool holdsLoneCR(QByteArrayView bytes)
{
    for (qsizetype at = bytes.indexOf('\r'); at >= 0; at = bytes.indexOf('\r', at + 1))
        if (at + 1 == bytes.size() || bytes[at + 1] != '\n')
            return true;
    return false;
}

class Scan
{
public:
    explicit Scan(const QByteArray &bytes) : m_bytes(bytes) {}

    std::optional<QList<MarkdownBlock>> run()
    {
        enum class Open { nothing, paragraph, quote, item };
        Open open = Open::nothing;
        bool listClosed = false; // a blank line ended a list: what follows may still belong to it
        char marker = 0;
        for (m_start = 0; m_start < m_bytes.size(); m_start = m_next) {
            const QByteArrayView line = nextLine();
            if (isBlankLine(line)) {
                listClosed = listClosed || open == Open::item;
                open = Open::nothing;
                continue;
            }
            if (open != Open::nothing) {
                if (open == Open::item && line.startsWith(marker) && itemMarker(line) == marker) {
                    appendItem();
                } else if (open == Open::quote && line.startsWith("> ") && continuesProse(line.sliced(2))) {
                    extend(2);
                } else if (continuesProse(line)) {
                    extend(open == Open::paragraph ? 1 : open == Open::quote ? 2 : 3);
                } else {
                    return std::nullopt; // anything else may end, interrupt or change the block
                }
                continue;
            }
            if (listClosed && line.front() == ' ')
                return std::nullopt; // more of the last item, or code
            const bool looseItem = listClosed && itemMarker(line) == marker;
            listClosed = false;
            if (looseItem) {
                appendItem(); // the list goes on after blank lines
                open = Open::item;
            } else if (isProse(line)) {
                appendTop(Kind::plain(Tag::paragraph));
                open = Open::paragraph;
            } else if (const int level = headingLevel(line)) {
                appendTop(Kind::heading(level, MarkdownBlock::HeadingStyle::atx));
            } else if (line.startsWith("> ") && isProse(line.sliced(2))) {
                appendTop(Kind::plain(Tag::quote));
                appendChild(m_blocks.last().children, Kind::plain(Tag::paragraph), m_start + 2);
                open = Open::quote;
            } else if ((marker = itemMarker(line))) {
                appendTop(Kind::makeList(MarkdownBlock::ListKind::bullet(marker)));
                appendItem();
                open = Open::item;
            } else if (!appendFence(line)) {
                return std::nullopt;
            }
        }
        return m_blocks;
    }

private:
    // The line at m_start without its break; m_next is where the next one starts.
    QByteArrayView nextLine()
    {
        const char *begin = m_bytes.constData() + m_start;
        const void *feed = std::memchr(begin, '\n', size_t(m_bytes.size() - m_start));
        qsizetype end = feed ? static_cast<const char *>(feed) - m_bytes.constData() : m_bytes.size();
        m_next = end + 1;
        if (end > m_start && m_bytes[end - 1] == '\r')
            --end;
        m_end = end;
        return QByteArrayView(begin, end - m_start);
    }

    void appendTop(Kind kind)
    {
        m_blocks.append(MarkdownBlock(m_nextID++, std::move(kind), {m_start, m_end}));
    }

    void appendChild(QList<MarkdownBlock> &children, Kind kind, qsizetype start)
    {
        children.append(MarkdownBlock(m_nextID++, std::move(kind), {start, m_end}));
    }

    // A new item of the last block, a list, with its paragraph after the marker.
    void appendItem()
    {
        MarkdownBlock &list = m_blocks.last();
        list.range.end = m_end;
        appendChild(list.children, Kind::listItem(std::nullopt), m_start);
        appendChild(list.children.last().children, Kind::plain(Tag::paragraph), m_start + 2);
    }

    // The current line ends the last block's innermost depth blocks.
    void extend(int depth)
    {
        MarkdownBlock *block = &m_blocks.last();
        for (int level = 0; level < depth; ++level) {
            block->range.end = m_end;
            if (level + 1 < depth)
                block = &block->children.last();
        }
    }

    // A fenced code block opening on the current line and closing within the page,
    // passed over; false for any other line.
    bool appendFence(QByteArrayView line)
    {
        if (line.isEmpty() || (line.front() != '`' && line.front() != '~'))
            return false;
        const char fence = line.front();
        qsizetype length = 0;
        while (length < line.size() && line[length] == fence)
            ++length;
        if (length < 3 || (fence == '`' && line.sliced(length).contains('`')))
            return false;
        const Kind kind = Kind::fencedCode(fence, int(length),
                                           UnicodeText::trimmedHorizontal(Utf8::decodeRepairing(line.sliced(length))));
        const qsizetype opening = m_start;
        while (m_next < m_bytes.size()) {
            m_start = m_next;
            const QByteArrayView candidate = nextLine();
            qsizetype at = 0;
            while (at < candidate.size() && at < 3 && candidate[at] == ' ')
                ++at;
            qsizetype run = 0;
            while (at + run < candidate.size() && candidate[at + run] == fence)
                ++run;
            if (run >= length && isBlankLine(candidate.sliced(at + run))) {
                m_blocks.append(MarkdownBlock(m_nextID++, kind, {opening, m_end}));
                return true;
            }
        }
        return false;
    }

    const QByteArray &m_bytes;
    QList<MarkdownBlock> m_blocks;
    int m_nextID = 0;
    qsizetype m_start = 0; // the current line
    qsizetype m_end = 0;   // its end before the break
    qsizetype m_next = 0;  // the next line
};

} // namespace

std::optional<QList<MarkdownBlock>> read(const MarkdownSource &source)
{
    const QByteArray &bytes = source.bytes();
    // Definitions and footnotes ("]:") are matched across the page; a mark or "---"
    // at the start may open front matter.
    if (!source.isParseable() || source.hasBOM() || ReferenceDefinitions::mayHoldDefinition(bytes) || holdsLoneCR(bytes))
        return std::nullopt;
    return Scan(bytes).run();
}

} // namespace Tarvel::ScannedBlocks
