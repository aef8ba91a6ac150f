/*
 * Finds a page's links and images with the byte ranges of the link and of its destination.
 * collectLinks goes through the top-level blocks, skips those that cannot hold a link, reads HTML
 * blocks with htmlImages and tries SimpleScan on the rest. Where that declines, BlockScan parses
 * the block alone, with reference definitions from DefinitionUnits appended, and maps the tree's
 * lines and columns back to page offsets. The functions at the end differ in whether the quick
 * scan runs and whether the definitions are filtered.
 */
#include "MarkdownCore/PageLinks.h"

#include "MarkdownCore/InlinePositions_p.h"
#include "MarkdownCore/PageLinks_p.h"

#include "MarkdownCore/LineTable.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/ReferenceDefinitions.h"
#include "Platform/MarkdownTree.h"

#include <QMultiHash>

#include <algorithm>

namespace Tarvel::PageLinks {

namespace {

using Tag = MarkdownBlock::Kind::Tag;

bool isBlankOrBreak(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The four ranges are the printable ASCII characters other than space, digits and letters: those a
// backslash can escape in Markdown.
bool isAsciiPunctuation(char c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60)
        || (c >= 0x7B && c <= 0x7E);
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// word must be given in lower case, since only the page's bytes are lowered before the comparison.
bool startsWithIgnoringCase(QByteArrayView bytes, qsizetype at, QByteArrayView word)
{
    if (at + word.size() > bytes.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (lowerAscii(bytes[at + i]) != word[i])
            return false;
    }
    return true;
}

// Does not clamp: the range must lie inside bytes.
QString pageText(const QByteArray &bytes, ByteRange range)
{
    return QString::fromUtf8(bytes.constData() + range.start, range.size());
}

// Blocks without any of these cannot hold a link and are not parsed.
bool mayHoldLinks(QByteArrayView block)
{
    if (block.contains('[') || block.contains('<') || block.contains('@') || block.contains("://"))
        return true;
    for (qsizetype i = block.indexOf('.'); i >= 0; i = block.indexOf('.', i + 1)) {
        if (i >= 3 && lowerAscii(block[i - 3]) == 'w' && lowerAscii(block[i - 2]) == 'w'
            && lowerAscii(block[i - 1]) == 'w')
            return true;
    }
    return false;
}

// A block's links found by one scan of its bytes, without a parse, unless the block
// holds anything the scan does not read exactly as the parse does: then it is
// parsed. Code blocks and dividers hold none. The scan reads inline links and images whose text and
// destination are plain (one line, no brackets, escapes, entities, spaces or
// titles) and autolinks in angle brackets; any other bracket, a code span or fence,
// an escape or entity, HTML, a bare URL, "www." or "@", a table cell or indented
// content sends the block to the parse.
class SimpleScan
{
public:
    // Appends the block's links to out; false, with out as it was, where the block
    // must be parsed.
    static bool append(const QByteArray &bytes, ByteRange block, Tag tag, QList<PageLink> &out)
    {
        switch (tag) {
        case Tag::fencedCode:
        case Tag::indentedCode:
        case Tag::divider: return true;
        case Tag::heading:
        case Tag::paragraph: break;
        case Tag::quote:
        case Tag::list:
        case Tag::listItem:
            // Nested code and continuation lines look like ordinary text to the scan, so a
            // container is scanned only if its lines are flat.
            if (!flatLines(QByteArrayView(bytes).sliced(block.start, block.size())))
                return false;
            break;
        // Tables and footnote definitions are among the kinds that end up here and go to the
        // parse.
        default: return false;
        }
        // Links found before the scan gives up are taken off again, or the parse of the same block
        // would report them twice.
        const qsizetype before = out.size();
        SimpleScan scan(bytes, block, out);
        if (scan.run())
            return true;
        out.erase(out.begin() + before, out.end());
        return false;
    }

private:
    SimpleScan(const QByteArray &bytes, ByteRange block, QList<PageLink> &out)
        : m_bytes(bytes), m_end(block.end), m_at(block.start), m_links(out)
    {
    }

    // No line of a container indents its content by four columns or a tab (nested
    // code or a list item's continuation, which the parse reads).
    static bool flatLines(QByteArrayView text)
    {
        // Counts the spaces since the line start or the last marker character. Markers and digits
        // set the count back, so nested prefixes are measured one by one: "  - a" is flat, while
        // "-    a" has four spaces behind its marker and is not.
        qsizetype spaces = 0;
        bool leading = true;
        for (const char c : text) {
            if (c == '\n' || c == '\r') {
                leading = true;
                spaces = 0;
            } else if (!leading) {
                continue;
            } else if (c == '\t') {
                return false;
            } else if (c == ' ') {
                if (++spaces >= 4)
                    return false;
            } else if (c == '>' || c == '-' || c == '*' || c == '+' || c == '.' || c == ')' || (c >= '0' && c <= '9')) {
                spaces = 0;
            } else {
                leading = false;
            }
        }
        return true;
    }

    static bool isSchemeChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '.'
            || c == '-';
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // Walks the block once, with m_at on the next unread byte. A byte either moves m_at on, starts
    // a link that autolink or inlineLink reads whole, or ends the scan with false.
    bool run()
    {
        while (m_at < m_end) {
            const char c = m_bytes[m_at];
            switch (c) {
            case '`':
            case '\\':
            case '&':
            case '@':
            case '|':
            // inlineLink consumes the closing bracket of a link it accepts, so one met here has no
            // such opening and is left to the parse.
            case ']':
            case '~': return false;
            case '<':
                if (!autolink())
                    return false;
                break;
            case '!':
                // The "!" has to be taken together with the bracket; stepping over it would turn
                // the image into a link that starts one byte late.
                if (m_at + 1 < m_end && m_bytes[m_at + 1] == '[') {
                    if (!inlineLink(true))
                        return false;
                } else {
                    ++m_at;
                }
                break;
            case '[':
                if (!inlineLink(false))
                    return false;
                break;
            case ':':
                if (m_at + 2 < m_end && m_bytes[m_at + 1] == '/' && m_bytes[m_at + 2] == '/')
                    return false;
                ++m_at;
                break;
            case '.':
                // Looks back from the dot, because the three letters before it were passed as
                // plain text.
                if (m_at >= 3 && lowerAscii(m_bytes[m_at - 1]) == 'w' && lowerAscii(m_bytes[m_at - 2]) == 'w'
                    && lowerAscii(m_bytes[m_at - 3]) == 'w')
                    return false;
                ++m_at;
                break;
            default: ++m_at; break;
            }
        }
        return true;
    }

    // "<scheme:...>", or a "<" that cannot open a tag; false for anything else.
    bool autolink()
    {
        const qsizetype open = m_at;
        qsizetype at = open + 1;
        if (at >= m_end || !isLetter(m_bytes[at])) {
            // "</", "<!" and "<?" can begin HTML. Before anything else that is not a letter, as in
            // "a < b", the "<" is plain text and is stepped over alone.
            if (at < m_end && (m_bytes[at] == '/' || m_bytes[at] == '!' || m_bytes[at] == '?'))
                return false;
            m_at = at;
            return true;
        }
        // Reads at most 33 characters, one more than a scheme may have, so that one of 33 or more
        // is seen as too long and refused below.
        while (at < m_end && at - open - 1 < 33 && isSchemeChar(m_bytes[at]))
            ++at;
        const qsizetype scheme = at - open - 1;
        // An HTML tag ends up here as well: in "<a href" the name stops at a space and not at a
        // colon, so the block is parsed.
        if (at >= m_end || m_bytes[at] != ':' || scheme < 2 || scheme > 32)
            return false;
        for (++at; at < m_end; ++at) {
            const uchar c = uchar(m_bytes[at]);
            if (c == '>')
                break;
            if (c <= 0x20 || c == '<' || c == '&' || c == '\\')
                return false;
        }
        if (at >= m_end)
            return false;
        // For "<mailto:a>" at offset 0 the scheme has 6 characters and the ">" lies at 9, so the
        // link is [0, 10) and its destination [1, 9).
        PageLink link;
        link.kind = PageLink::Kind::autolink;
        link.range = {open, at + 1};
        link.destinationRange = ByteRange{open + 1, at};
        link.destination = pageText(m_bytes, *link.destinationRange);
        link.isAngleBracketed = true;
        m_links.append(std::move(link));
        m_at = at + 1;
        return true;
    }

    // "[text](destination)" or "![text](destination)" with plain text and destination.
    bool inlineLink(bool isImage)
    {
        const qsizetype start = m_at;
        qsizetype at = start + (isImage ? 2 : 1);
        // Any "[" inside the text gives up, so the first "]" reached is the link's own. Bare URLs
        // in the text give up too, by the same tests as in run.
        for (; at < m_end && m_bytes[at] != ']'; ++at) {
            switch (m_bytes[at]) {
            case '[':
            case '<':
            case '`':
            case '\\':
            case '&':
            case '@':
            case '|':
            case '\n':
            case '\r': return false;
            case ':':
                if (at + 2 < m_end && m_bytes[at + 1] == '/' && m_bytes[at + 2] == '/')
                    return false;
                break;
            case '.':
                if (at >= 3 && lowerAscii(m_bytes[at - 1]) == 'w' && lowerAscii(m_bytes[at - 2]) == 'w'
                    && lowerAscii(m_bytes[at - 3]) == 'w')
                    return false;
                break;
            default: break;
            }
        }
        const qsizetype close = at;
        // Without "(" the brackets are a reference link or plain text, which cannot be told apart
        // without the definitions.
        if (close + 1 >= m_end || m_bytes[close + 1] != '(')
            return false;
        const qsizetype destination = close + 2;
        // An opening parenthesis gives up, so the first ")" closes the link. A blank gives up as
        // well, which leaves titles to the parse. "[a]()" is accepted with an empty destination.
        for (at = destination; at < m_end && m_bytes[at] != ')'; ++at) {
            const uchar c = uchar(m_bytes[at]);
            if (c <= 0x20 || c == 0x7F || c == '(' || c == '<' || c == '\\' || c == '&' || c == '|')
                return false;
        }
        if (at >= m_end)
            return false;
        // For "[a](b.md)" at offset 0 the "]" lies at 2 and the ")" at 8, so the link is [0, 9)
        // and its destination [4, 8).
        PageLink link;
        link.kind = isImage ? PageLink::Kind::image : PageLink::Kind::link;
        link.range = {start, at + 1};
        link.destinationRange = ByteRange{destination, at};
        link.destination = pageText(m_bytes, *link.destinationRange);
        m_links.append(std::move(link));
        m_at = at + 1;
        return true;
    }

    const QByteArray &m_bytes;
    qsizetype m_end;
    qsizetype m_at;
    QList<PageLink> &m_links;
};

// The page's definitions as the single definitions the library accepts, so that a
// block is parsed with only those it may refer to: a page of thousands of
// definitions would otherwise have all of them parsed again with every block.
// The result is the same as with every definition appended.
class DefinitionUnits
{
public:
    // Collects the units of the definition blocks and the contained definitions and files them by
    // normalised label. A single piece that cannot be split clears m_filterable, after which
    // textFor hands out the full text for any block.
    DefinitionUnits(const QByteArray &bytes, const QList<MarkdownBlock> &topLevel,
                    const ReferenceDefinitions &definitions)
        : m_all(definitions.text.toUtf8())
    {
        QList<Unit> units;
        for (const MarkdownBlock &block : topLevel) {
            if (block.kind.is(Tag::linkReferenceDefinitions) && !addPiece(bytes, block.range, units))
                m_filterable = false;
        }
        // A contained definition is one whole definition on its own line.
        for (const ByteRange &range : definitions.contained) {
            const QByteArrayView unit(bytes.constData() + range.start, range.size());
            if (const auto label = labelOf(unit))
                units.append({range.start, unit.toByteArray(), *label});
            else
                m_filterable = false;
        }
        // The two sources were collected one after the other; sorting by page offset restores page
        // order, which matters because the first of several definitions with the same label wins.
        std::stable_sort(units.begin(), units.end(), [](const Unit &a, const Unit &b) { return a.offset < b.offset; });
        for (const Unit &unit : std::as_const(units)) {
            const qsizetype index = m_units.size();
            m_units.append(unit.bytes);
            const QString key = ReferenceDefinitions::normalizedLabel(QString::fromUtf8(unit.label));
            const bool ascii = std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; });
            // textFor looks labels up by an ASCII key, so a unit whose key is empty or not ASCII
            // could be missed there and is added to each filtered text instead.
            if (!ascii || key.isEmpty())
                m_alwaysKept.append(index);
            else
                m_byKey.insert(key.toUtf8(), index);
        }
    }

    const QByteArray &allText() const { return m_all; }

    // Labels compare case-folded in the library; only in ASCII is that plain
    // lower-casing, so a block with any other character gets every definition, and
    // so does every definition whose label has one. A label holds no unescaped
    // bracket, so the text from each "[" to the next "]" names every label the block
    // can use.
    QByteArray textFor(QByteArrayView block) const
    {
        if (!m_filterable || std::any_of(block.begin(), block.end(), [](char c) { return uchar(c) >= 0x80; }))
            return m_all;
        QList<qsizetype> kept = m_alwaysKept;
        // Each "[" is tried as the start of a label, so "[a][b]" looks up "a" and "b". An attempt
        // stops at the next unescaped "[", from which the following round starts: in "[x [y]" only
        // "y" is looked up.
        for (qsizetype open = block.indexOf('['); open >= 0; open = block.indexOf('[', open + 1)) {
            for (qsizetype at = open + 1; at < block.size(); ++at) {
                if (block[at] == '\\') {
                    ++at;
                } else if (block[at] == '[') {
                    break;
                } else if (block[at] == ']') {
                    // Latin-1 is exact here, since a block with a byte from 0x80 up has already
                    // returned.
                    const QString label = QString::fromLatin1(block.sliced(open + 1, at - open - 1));
                    kept += m_byKey.values(ReferenceDefinitions::normalizedLabel(label).toUtf8());
                    break;
                }
            }
        }
        // Indices follow page order, so sorting them keeps the first definition of a label first.
        // A label used twice in the block adds its units twice, hence the removal of duplicates.
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        QByteArray text;
        for (const qsizetype index : kept) {
            // The blank line ends one definition before the next begins.
            if (!text.isEmpty())
                text += "\n\n";
            text += m_units[index];
        }
        return text;
    }

private:
    struct Unit
    {
        qsizetype offset = 0; // in the page
        QByteArray bytes;
        QByteArray label;
    };

    // A line of a definition block that opens a definition: its label.
    static std::optional<QByteArray> labelOf(QByteArrayView line)
    {
        qsizetype at = 0;
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at >= line.size() || line[at] != '[')
            return std::nullopt;
        const qsizetype close = line.indexOf(']', at + 1);
        if (close < 0 || close + 1 >= line.size() || line[close + 1] != ':')
            return std::nullopt;
        return line.sliced(at + 1, close - at - 1).toByteArray();
    }

    bool addPiece(const QByteArray &bytes, ByteRange range, QList<Unit> &units)
    {
        const QByteArrayView piece(bytes.constData() + range.start, range.size());
        // A piece the library does not take whole (a rejected definition ends the
        // definitions; its leftover paragraph reports no usable line) is not split.
        const MarkdownTree tree = MarkdownTree::parse(piece);
        // Definitions leave no node behind, so any child means that part of the piece was read as
        // something else.
        if (tree.root().firstChild())
            return false;
        QList<std::pair<qsizetype, QByteArray>> starts; // offset in piece, label
        for (qsizetype lineStart = 0; lineStart < piece.size();) {
            qsizetype lineEnd = lineStart;
            while (lineEnd < piece.size() && piece[lineEnd] != '\n' && piece[lineEnd] != '\r')
                ++lineEnd;
            // A line that opens no definition belongs to the one before it, for example a title on
            // a line of its own.
            if (const auto label = labelOf(piece.sliced(lineStart, lineEnd - lineStart))) {
                starts.append({lineStart, *label});
            } else if (starts.isEmpty()) {
                return false; // text before the first definition: not split
            }
            // Behind a CR LF the next round sees an empty line, which opens nothing and stays with
            // the current definition.
            lineStart = lineEnd + 1;
        }
        for (qsizetype i = 0; i < starts.size(); ++i) {
            // A unit reaches to the start of the next, so nothing of the piece is lost: starts 0
            // and 9 in a piece of 20 bytes give [0, 9) and [9, 20). The stored offset is the
            // page's, to sort together with the contained definitions.
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1].first : piece.size();
            units.append({range.start + starts[i].first, piece.sliced(starts[i].first, end - starts[i].first).toByteArray(),
                          starts[i].second});
        }
        return true;
    }

    QByteArray m_all;
    QList<QByteArray> m_units;            // in page order
    QMultiHash<QByteArray, qsizetype> m_byKey; // normalised label to unit
    QList<qsizetype> m_alwaysKept;
    bool m_filterable = true;
};

// One top-level block parsed alone, with the page's definitions appended so that
// reference links resolve.
class BlockScan
{
public:
    // Does all the work: parses a copy of the block and appends the links to out. The line table
    // covers the block alone, so line numbers of the parsed copy match it up to lineCount, and
    // later lines belong to the appended definitions.
    BlockScan(const QByteArray &bytes, const MarkdownBlock &block, const ReferenceDefinitions &definitions,
              const QByteArray &definitionsText, QList<PageLink> &out)
        : m_bytes(bytes), m_block(block.range), m_definitions(definitions), m_out(out),
          m_lines(LineTable::build(bytes, block.range.start, block.range.end)),
          m_positions(bytes, m_lines, 0, block.range.end)
    {
        QByteArray copy = bytes.mid(block.range.start, block.range.size());
        if (block.kind.is(Tag::footnoteDefinition)) {
            // The label must not read as a link; offsets stay where they were.
            if (const qsizetype colon = copy.indexOf(':'); colon >= 0)
                std::fill(copy.begin(), copy.begin() + colon + 1, 'x');
        }
        // A definition cannot interrupt a paragraph, so without the blank line the block's last
        // paragraph would swallow the first one.
        copy += "\n\n";
        copy += definitionsText;
        const MarkdownTree tree = MarkdownTree::parse(copy);
        const MarkdownNode root = tree.root();
        for (MarkdownNode node = root.firstChild(); node; node = node.nextInPreOrder(root))
            visit(node);
    }

private:
    using Position = MarkdownNode::Position;

    qsizetype offsetOf(Position position, const MarkdownNode &paragraph) const
    {
        return m_positions.offsetOf(position, paragraph);
    }

    // Positions past the last line lie in the appended definitions and have no place in the block.
    bool withinBlockLines(const MarkdownNode::SourceRange &source) const
    {
        return source.start.line <= m_lines.lineCount() && source.end.line <= m_lines.lineCount();
    }

    // Turns one node into a link, provided its range can be confirmed from the page's bytes. Angle
    // autolinks are tried first because they are located by their text; for the others the
    // reported start is tested and, if need be, searched for.
    void visit(const MarkdownNode &node)
    {
        const MarkdownNode::Type type = node.type();
        if (type != MarkdownNode::Type::Link && type != MarkdownNode::Type::Image
            && type != MarkdownNode::Type::HtmlInline)
            return;
        const auto source = node.sourceRange();
        if (!source || !withinBlockLines(*source))
            return;
        const MarkdownNode paragraph = InlinePositions::contentBlock(node);
        const qsizetype end = offsetOf(source->end, paragraph);
        if (type == MarkdownNode::Type::HtmlInline) {
            const qsizetype start = offsetOf(source->start, paragraph);
            // The mapped start must really hold the tag's "<", or the range would point at other
            // bytes.
            if (start < end && m_bytes[start] == '<')
                m_out += htmlImages({start, end}, m_bytes);
            return;
        }
        const bool isImage = type == MarkdownNode::Type::Image;
        if (const auto angled = angleAutolink(node, paragraph)) {
            m_out.append(link(node, *angled, paragraph));
            return;
        }
        std::optional<qsizetype> start = offsetOf(source->start, paragraph);
        const std::optional<qsizetype> text = textStart(node, paragraph);
        // Three signs of a wrong start: it is not before the end, the byte there cannot open this
        // kind of link, or the link's text begins at or before it.
        if (*start >= end || !opensLink(*start, isImage) || (text && *text <= *start))
            start = locatedStart(node, *source, paragraph, isImage, end);
        // The last check on the range. A link that fails it is left out, since a wrong range would
        // be worse for a caller that edits the page by offset.
        if (!start || *start >= end || end > m_block.end || !closesLink(*start, end))
            return; // cannot be located safely
        m_out.append(link(node, {*start, end}, paragraph));
    }

    // An autolink in angle brackets is located by its text, whose position the
    // library reports correctly; its own columns are wrong after the first line.
    std::optional<ByteRange> angleAutolink(const MarkdownNode &node, const MarkdownNode &paragraph) const
    {
        const MarkdownNode text = node.firstChild();
        if (node.type() != MarkdownNode::Type::Link || !text || text.next() || text.type() != MarkdownNode::Type::Text)
            return std::nullopt;
        const QByteArray written = text.literal();
        const QByteArray url = node.url();
        // The tree gives a mail address as its text with "mailto:" in front of it as the URL; a
        // URL that differs otherwise belongs to a link with its own destination.
        if (url != written && url != "mailto:" + written)
            return std::nullopt;
        const auto source = text.sourceRange();
        if (!source || !withinBlockLines(*source))
            return std::nullopt;
        const qsizetype start = offsetOf(source->start, paragraph);
        const qsizetype end = offsetOf(source->end, paragraph);
        if (start <= m_block.start || end >= m_block.end || end - start != written.size() || m_bytes[start - 1] != '<'
            || m_bytes[end] != '>' || QByteArrayView(m_bytes).sliced(start, written.size()) != written)
            return std::nullopt;
        return ByteRange{start - 1, end + 1};
    }

    bool opensLink(qsizetype offset, bool isImage) const
    {
        if (offset >= m_block.end)
            return false;
        if (isImage)
            return m_bytes[offset] == '!';
        return m_bytes[offset] == '[' || m_bytes[offset] == '<';
    }

    // A link ends with "]" or ")", an autolink in angle brackets with ">".
    bool closesLink(qsizetype start, qsizetype end) const
    {
        const char first = m_bytes[start];
        const char last = m_bytes[end - 1];
        if (first == '[' || first == '!')
            return last == ']' || last == ')';
        if (first == '<')
            return last == '>';
        return true; // a bare autolink, checked against its text when located
    }

    // Where the library's start of a link or image is wrong, its end right: a "www."
    // autolink starts one byte early; a link whose text spans lines reports the start
    // column of its "[" on the line of its end; the "[" then lies on the line of its
    // first positioned child or on the line before.
    std::optional<qsizetype> locatedStart(const MarkdownNode &node, const MarkdownNode::SourceRange &source,
                                          const MarkdownNode &paragraph, bool isImage, qsizetype end) const
    {
        const MarkdownNode text = node.firstChild();
        if (!isImage && text && !text.next() && text.type() == MarkdownNode::Type::Text) {
            const QByteArray written = text.literal();
            const qsizetype start = end - written.size();
            const qsizetype reported = offsetOf(source.start, paragraph);
            if ((start == reported || start == reported + 1) && start >= m_block.start
                && QByteArrayView(m_bytes).sliced(start, written.size()) == written
                && node.url().endsWith(written))
                return start;
        }

        std::optional<Position> firstChild;
        for (MarkdownNode child = node.firstChild(); child && !firstChild; child = child.next()) {
            if (const auto range = child.sourceRange())
                firstChild = range->start;
        }
        const int highest = std::min(source.start.line, firstChild ? firstChild->line : source.start.line);
        const int lowest = std::max(1, highest - 1);
        const qsizetype limit = textStart(node, paragraph).value_or(end);
        for (int line = highest; line >= lowest; --line) {
            const qsizetype offset = offsetOf({line, source.start.column}, paragraph);
            // The bracket must come before the text it opens. opensLink also accepts "<", which
            // cannot start a link of this form.
            if (offset < limit && opensLink(offset, isImage) && m_bytes[offset] != '<')
                return offset;
        }
        return std::nullopt;
    }

    // Mapped start of the first child that has a position.
    std::optional<qsizetype> textStart(const MarkdownNode &node, const MarkdownNode &paragraph) const
    {
        for (MarkdownNode child = node.firstChild(); child; child = child.next()) {
            // The first child with a position decides, even if its line lies outside the block;
            // the result is then none.
            if (const auto source = child.sourceRange())
                return source->start.line <= m_lines.lineCount() ? std::optional(offsetOf(source->start, paragraph))
                                                                 : std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<qsizetype> textEnd(const MarkdownNode &node, const MarkdownNode &paragraph) const
    {
        // Goes backwards over children without a position to the last one that has one; link
        // starts its search for the closing bracket there.
        for (MarkdownNode child = node.lastChild(); child; child = child.previous()) {
            const auto source = child.sourceRange();
            if (!source)
                continue;
            if (source->end.line > m_lines.lineCount())
                return std::nullopt;
            return offsetOf(source->end, paragraph);
        }
        return std::nullopt;
    }

    // Fills in one link from its confirmed range. The bytes tell the three forms apart: an
    // autolink does not start with a bracket, an inline link has "(" right after its closing
    // bracket, and what remains is a reference link.
    PageLink link(const MarkdownNode &node, ByteRange range, const MarkdownNode &paragraph) const
    {
        const bool isImage = node.type() == MarkdownNode::Type::Image;
        const QString nodeDestination = QString::fromUtf8(node.url());
        PageLink result;
        result.range = range;

        if (!isImage && m_bytes[range.start] != '[') {
            result.kind = PageLink::Kind::autolink;
            if (m_bytes[range.start] == '<') {
                result.destinationRange = ByteRange{range.start + 1, range.end - 1};
                result.isAngleBracketed = true;
            } else {
                result.destinationRange = range;
            }
            result.destination = pageText(m_bytes, *result.destinationRange);
            return result;
        }

        result.kind = isImage ? PageLink::Kind::image : PageLink::Kind::link;
        const qsizetype textStart = range.start + (isImage ? 2 : 1);
        // Searching from the end of the text passes over brackets inside it, such as those of a
        // nested image. The clamp keeps the search within the link.
        const qsizetype searchFrom = std::clamp(textEnd(node, paragraph).value_or(textStart), range.start, range.end);
        qsizetype close = range.end;
        for (qsizetype i = searchFrom; i < range.end; ++i) {
            if (m_bytes[i] == ']') {
                close = i;
                break;
            }
        }

        if (close + 1 < range.end && m_bytes[close + 1] == '(') {
            const auto destination = inlineDestination(m_bytes, {close + 2, range.end});
            if (!destination) {
                result.destination = nodeDestination;
                return result;
            }
            result.destination = pageText(m_bytes, destination->range);
            result.isAngleBracketed = destination->isAngleBracketed;
            // The range is given only if the written text, with its backslashes resolved, is what
            // the parse read: "a\_b.md" matches "a_b.md". unescaped leaves entities alone, so a
            // destination whose entity the parse decoded has a text but no range.
            if (unescaped(m_bytes, destination->range) == nodeDestination)
                result.destinationRange = destination->range;
            return result;
        }

        QString label = pageText(m_bytes, {std::min(textStart, close), close});
        // In "[a][b]" the second pair holds the label "b". In "[a][]" it is empty, so the
        // condition fails and the link text "a" remains the label, as it does for a lone "[a]".
        if (close + 1 < range.end && m_bytes[close + 1] == '[' && close + 2 < range.end - 1)
            label = pageText(m_bytes, {close + 2, range.end - 1});
        result.referenceLabel = label;
        const auto found = m_definitions.byLabel.constFind(ReferenceDefinitions::normalizedLabel(label));
        if (found == m_definitions.byLabel.constEnd()) {
            result.destination = nodeDestination;
            return result;
        }
        result.destination = found->destination;
        result.isAngleBracketed = found->angled;
        // Confirms that the definition found by label is the one the parse used, before its place
        // in the page is given out.
        if (found->destination == nodeDestination)
            result.destinationRange = found->destinationRange;
        return result;
    }

    const QByteArray &m_bytes;
    ByteRange m_block;
    const ReferenceDefinitions &m_definitions;
    QList<PageLink> &m_out;
    // m_positions is built from m_lines, and members are initialised in the order of their
    // declaration, so m_lines has to stay ahead of it.
    LineTable m_lines;
    InlinePositions m_positions;
};

// With scansSimpleBlocks, blocks the quick scan reads exactly are not parsed.
QList<PageLink> collectLinks(const MarkdownSource &source, const QList<MarkdownBlock> &topLevel,
                             bool onlyUsableDefinitions, bool scansSimpleBlocks)
{
    QList<PageLink> links;
    // Such a page is one raw block and has no links.
    if (!source.isParseable())
        return links;
    const QByteArray &bytes = source.bytes();
    // Made for the first block that is parsed.
    std::optional<ReferenceDefinitions> definitions;
    std::optional<DefinitionUnits> units;
    for (const MarkdownBlock &block : topLevel) {
        switch (block.kind.tag) {
        case Tag::frontMatter:
        case Tag::htmlComment:
        case Tag::linkReferenceDefinitions:
        case Tag::unknown:
        case Tag::raw: break;
        case Tag::htmlBlock: links += PageLinks::htmlImages(block.range, bytes); break;
        default: {
            const qsizetype start = std::clamp<qsizetype>(block.range.start, 0, bytes.size());
            const qsizetype end = std::clamp<qsizetype>(block.range.end, start, bytes.size());
            const QByteArrayView blockBytes(bytes.constData() + start, end - start);
            if (!mayHoldLinks(blockBytes))
                break;
            // On true the links are already in the list; on false the list is unchanged and the
            // block goes on to the parse.
            if (scansSimpleBlocks && SimpleScan::append(bytes, {start, end}, block.kind.tag, links))
                break;
            if (!definitions) {
                definitions = ReferenceDefinitions::collect(source, topLevel);
                units.emplace(bytes, topLevel, *definitions);
            }
            const QByteArray text = onlyUsableDefinitions ? units->textFor(blockBytes) : units->allText();
            // A temporary whose constructor appends the block's links; nothing of it is needed
            // afterwards.
            BlockScan(bytes, block, *definitions, text, links);
            break;
        }
        }
    }
    std::stable_sort(links.begin(), links.end(),
                     [](const PageLink &a, const PageLink &b) { return a.range.start < b.range.start; });
    links.squeeze(); // kept with the page's link facts
    return links;
}

} // namespace

// Reads the destination of an inline link from the bytes behind its "(". Leading blanks and breaks
// are skipped, and the range excludes angle brackets. None means that nothing follows the blanks
// or that a "<" is never closed.
std::optional<InlineDestination> inlineDestination(const QByteArray &bytes, ByteRange range)
{
    const qsizetype end = std::min(range.end, bytes.size());
    qsizetype at = range.start;
    if (at >= end)
        return std::nullopt;
    while (at < end && isBlankOrBreak(bytes[at]))
        ++at;
    if (at >= end)
        return std::nullopt;
    if (bytes[at] == '<') {
        for (qsizetype i = at + 1; i < end; ++i) {
            if (bytes[i] == '\\')
                ++i;
            else if (bytes[i] == '>')
                return InlineDestination{{at + 1, i}, true};
        }
        return std::nullopt;
    }
    int depth = 0;
    qsizetype i = at;
    while (i < end) {
        const char c = bytes[i];
        if (isBlankOrBreak(c))
            break;
        if (c == '\\') {
            // Passes over the backslash and the byte it escapes, so an escaped parenthesis does
            // not count; the bound matters for a backslash in last place.
            i = std::min(i + 2, end);
            continue;
        }
        // Balanced parentheses belong to the destination: reading "a(b)c)" stops at the last ")"
        // and gives "a(b)c".
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0)
                break;
            --depth;
        }
        ++i;
    }
    return InlineDestination{{at, i}, false};
}

QString unescaped(const QByteArray &bytes, ByteRange range)
{
    const qsizetype end = std::min(range.end, bytes.size());
    QByteArray out;
    out.reserve(std::max<qsizetype>(end - range.start, 0));
    for (qsizetype i = range.start; i < end; ++i) {
        // A backslash before anything but ASCII punctuation is an ordinary character: "a\_b"
        // becomes "a_b", while "a\b" stays as it is.
        if (bytes[i] == '\\' && i + 1 < end && isAsciiPunctuation(bytes[i + 1]))
            ++i;
        out += bytes[i];
    }
    return QString::fromUtf8(out);
}

// Looks for "<img" in any letter case and reads the first usable src value of the tag. For <img
// src="a.png"> at offset 0 the destination is [10, 15) and the link [0, 17). A tag without such a
// value adds nothing.
QList<PageLink> htmlImages(ByteRange range, const QByteArray &bytes)
{
    QList<PageLink> result;
    const QByteArrayView page(bytes);
    const qsizetype end = std::min(range.end, bytes.size());
    qsizetype at = range.start;
    while (end - at >= 4) {
        qsizetype match = -1;
        for (qsizetype i = at; i + 4 <= end; ++i) {
            if (bytes[i] == '<' && startsWithIgnoringCase(page, i, "<img")) {
                match = i;
                break;
            }
        }
        if (match < 0)
            break;
        // Without a ">" the tag reaches to the end of the range, which also ends the outer loop.
        qsizetype tagEnd = end;
        for (qsizetype i = match + 4; i < end; ++i) {
            if (bytes[i] == '>') {
                tagEnd = i;
                break;
            }
        }

        std::optional<ByteRange> value;
        for (qsizetype i = match + 4; i + 3 <= tagEnd && !value; ++i) {
            // The blank required in front keeps "data-src" from matching. Reading i - 1 is always
            // inside the tag, as i starts four bytes behind its "<".
            if (!startsWithIgnoringCase(page, i, "src") || !isBlankOrBreak(bytes[i - 1]))
                continue;
            qsizetype j = i + 3;
            while (j < tagEnd && (bytes[j] == ' ' || bytes[j] == '\t'))
                ++j;
            if (j >= tagEnd || bytes[j] != '=')
                continue; // a longer attribute name such as "srcset"
            ++j;
            while (j < tagEnd && (bytes[j] == ' ' || bytes[j] == '\t'))
                ++j;
            if (j >= tagEnd)
                break; // "=" with nothing after it
            if (bytes[j] == '"' || bytes[j] == '\'') {
                const char quote = bytes[j];
                for (qsizetype k = j + 1; k < tagEnd; ++k) {
                    if (bytes[k] == quote) {
                        value = ByteRange{j + 1, k};
                        break;
                    }
                }
                break; // an unclosed quote leaves the tag without a usable source
            }
            // An unquoted value ends at the first blank or break, or with the tag.
            qsizetype k = j;
            while (k < tagEnd && !isBlankOrBreak(bytes[k]) && bytes[k] != '>')
                ++k;
            value = ByteRange{j, k};
        }

        if (value) {
            PageLink link;
            link.kind = PageLink::Kind::htmlImage;
            link.destination = pageText(bytes, *value);
            link.destinationRange = value;
            // Includes the ">" if there is one.
            link.range = {match, tagEnd < end ? tagEnd + 1 : end};
            result.append(link);
        }
        at = tagEnd;
    }
    return result;
}

QList<PageLink> extract(const MarkdownDocument &document)
{
    return extractLinks(document.source(), document.blocks(), true);
}

QList<PageLink> extract(const MarkdownSource &source, const QList<MarkdownBlock> &topLevel)
{
    return extractLinks(source, topLevel, true);
}

QList<PageLink> extractLinks(const MarkdownDocument &document, bool onlyUsableDefinitions)
{
    return extractLinks(document.source(), document.blocks(), onlyUsableDefinitions);
}

QList<PageLink> extractLinks(const MarkdownSource &source, const QList<MarkdownBlock> &topLevel,
                             bool onlyUsableDefinitions)
{
    return collectLinks(source, topLevel, onlyUsableDefinitions, true);
}

// Leaves SimpleScan out, so blocks that may hold links are parsed and the result does not depend
// on the quick scan. The definitions are still filtered.
QList<PageLink> parsedLinks(const MarkdownSource &source, const QList<MarkdownBlock> &topLevel)
{
    return collectLinks(source, topLevel, true, false);
}

} // namespace Tarvel::PageLinks
