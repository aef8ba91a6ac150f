#include "MarkdownCore/PageLinks.h"

#include "InlinePositions_p.h"

#include "MarkdownCore/LineTable.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/ReferenceDefinitions.h"
#include "Platform/MarkdownTree.h"

#include <algorithm>

namespace Tarvel::PageLinks {

namespace {

using Tag = MarkdownBlock::Kind::Tag;

bool isBlankOrBreak(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isAsciiPunctuation(char c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60)
        || (c >= 0x7B && c <= 0x7E);
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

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

// One top-level block parsed alone, with the page's definitions appended so that
// reference links resolve.
class BlockScan
{
public:
    BlockScan(const QByteArray &bytes, const MarkdownBlock &block, const ReferenceDefinitions &definitions,
              QList<PageLink> &out)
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
        copy += "\n\n";
        copy += definitions.text.toUtf8();
        const MarkdownTree tree = MarkdownTree::parse(copy);
        const MarkdownNode root = tree.root();
        for (MarkdownNode node = root.firstChild(); node; node = node.nextInPreOrder(root))
            visit(node);
    }

private:
    using Position = MarkdownNode::Position;

    qsizetype offsetOf(Position position, std::optional<Position> origin) const
    {
        return m_positions.offsetOf(position, origin);
    }

    bool withinBlockLines(const MarkdownNode::SourceRange &source) const
    {
        return source.start.line <= m_lines.lineCount() && source.end.line <= m_lines.lineCount();
    }

    void visit(const MarkdownNode &node)
    {
        const MarkdownNode::Type type = node.type();
        if (type != MarkdownNode::Type::Link && type != MarkdownNode::Type::Image
            && type != MarkdownNode::Type::HtmlInline)
            return;
        const auto source = node.sourceRange();
        if (!source || !withinBlockLines(*source))
            return;
        const std::optional<Position> origin = InlinePositions::contentOrigin(node);
        const qsizetype end = offsetOf(source->end, origin);
        if (type == MarkdownNode::Type::HtmlInline) {
            const qsizetype start = offsetOf(source->start, origin);
            if (start < end && m_bytes[start] == '<')
                m_out += htmlImages({start, end}, m_bytes);
            return;
        }
        const bool isImage = type == MarkdownNode::Type::Image;
        std::optional<qsizetype> start = offsetOf(source->start, origin);
        const std::optional<qsizetype> text = textStart(node, origin);
        if (*start >= end || !opensLink(*start, isImage) || (text && *text <= *start))
            start = locatedStart(node, *source, origin, isImage, end);
        if (!start || *start >= end || end > m_block.end || !closesLink(*start, end))
            return; // cannot be located safely
        m_out.append(link(node, {*start, end}, origin));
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

    // The library's start of a link or image is wrong in two more cases. A "www."
    // autolink starts one byte early. A link whose text spans lines reports the start
    // column of its "[" on the line of its end; the "[" then lies on the line of its
    // first positioned child or on the line before.
    std::optional<qsizetype> locatedStart(const MarkdownNode &node, const MarkdownNode::SourceRange &source,
                                          std::optional<Position> origin, bool isImage, qsizetype end) const
    {
        const MarkdownNode text = node.firstChild();
        if (!isImage && text && !text.next() && text.type() == MarkdownNode::Type::Text) {
            const QByteArray written = text.literal();
            const qsizetype start = end - written.size();
            const qsizetype reported = offsetOf(source.start, origin);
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
        const qsizetype limit = textStart(node, origin).value_or(end);
        for (int line = highest; line >= lowest && line <= m_lines.lineCount(); --line) {
            const qsizetype offset = offsetOf({line, source.start.column}, origin);
            if (offset < m_lines.contentEnd(line - 1) && offset < limit && opensLink(offset, isImage)
                && m_bytes[offset] != '<')
                return offset;
        }
        return std::nullopt;
    }

    // Mapped start of the first child that has a position.
    std::optional<qsizetype> textStart(const MarkdownNode &node, std::optional<Position> origin) const
    {
        for (MarkdownNode child = node.firstChild(); child; child = child.next()) {
            if (const auto source = child.sourceRange())
                return source->start.line <= m_lines.lineCount() ? std::optional(offsetOf(source->start, origin))
                                                                 : std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<qsizetype> textEnd(const MarkdownNode &node, std::optional<Position> origin) const
    {
        for (MarkdownNode child = node.lastChild(); child; child = child.previous()) {
            const auto source = child.sourceRange();
            if (!source)
                continue;
            if (source->end.line > m_lines.lineCount())
                return std::nullopt;
            return offsetOf(source->end, origin);
        }
        return std::nullopt;
    }

    PageLink link(const MarkdownNode &node, ByteRange range, std::optional<Position> origin) const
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
        const qsizetype searchFrom = std::clamp(textEnd(node, origin).value_or(textStart), range.start, range.end);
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
            if (unescaped(m_bytes, destination->range) == nodeDestination)
                result.destinationRange = destination->range;
            return result;
        }

        QString label = pageText(m_bytes, {std::min(textStart, close), close});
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
        if (found->destination == nodeDestination)
            result.destinationRange = found->destinationRange;
        return result;
    }

    const QByteArray &m_bytes;
    ByteRange m_block;
    const ReferenceDefinitions &m_definitions;
    QList<PageLink> &m_out;
    LineTable m_lines;
    InlinePositions m_positions;
};

} // namespace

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
            i = std::min(i + 2, end);
            continue;
        }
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
        if (bytes[i] == '\\' && i + 1 < end && isAsciiPunctuation(bytes[i + 1]))
            ++i;
        out += bytes[i];
    }
    return QString::fromUtf8(out);
}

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
        qsizetype tagEnd = end;
        for (qsizetype i = match + 4; i < end; ++i) {
            if (bytes[i] == '>') {
                tagEnd = i;
                break;
            }
        }

        std::optional<ByteRange> value;
        for (qsizetype i = match + 4; i + 3 <= tagEnd && !value; ++i) {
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
            link.range = {match, tagEnd < end ? tagEnd + 1 : end};
            result.append(link);
        }
        at = tagEnd;
    }
    return result;
}

QList<PageLink> extract(const MarkdownDocument &document)
{
    QList<PageLink> links;
    if (!document.source().isParseable())
        return links;
    const QByteArray &bytes = document.source().bytes();
    const ReferenceDefinitions definitions = ReferenceDefinitions::collect(document);
    for (const MarkdownBlock &block : document.blocks()) {
        switch (block.kind.tag) {
        case Tag::frontMatter:
        case Tag::htmlComment:
        case Tag::linkReferenceDefinitions:
        case Tag::unknown:
        case Tag::raw: break;
        case Tag::htmlBlock: links += htmlImages(block.range, bytes); break;
        default:
            if (mayHoldLinks(document.bytes(block)))
                BlockScan(bytes, block, definitions, links);
            break;
        }
    }
    std::stable_sort(links.begin(), links.end(),
                     [](const PageLink &a, const PageLink &b) { return a.range.start < b.range.start; });
    return links;
}

} // namespace Tarvel::PageLinks
