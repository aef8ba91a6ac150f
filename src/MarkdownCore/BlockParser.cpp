/*
 * Cuts a Markdown page into blocks with byte ranges and ids, counts its emphasis markers and lists
 * the spans that cover its bytes. Front matter is split off, the library parses the rest, and the
 * nodes become blocks whose overlaps, gaps and wrong cuts are then repaired from the bytes; ids
 * come last. After an edit, update tries to reuse the previous document's blocks: first by
 * checking changed table rows alone, then by parsing a region around the change and splicing it
 * in. It returns false where it cannot show that this equals a whole parse.
 */
#include "MarkdownCore/BlockParser_p.h"
#include "MarkdownCore/AutolinkRuns_p.h"
#include "MarkdownCore/InlinePositions_p.h"
#include "MarkdownCore/BytePairs.h"

#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/LineTable.h"
#include "MarkdownCore/TableRowEdit.h"
#include "Platform/CommonEnds.h"
#include "Platform/MarkdownTree.h"
#include "Platform/Utf8.h"
#include "Platform/UnicodeText.h"

#include <cstring>
#include <vector>

namespace Tarvel {

using Kind = MarkdownBlock::Kind;
using Tag = MarkdownBlock::Kind::Tag;
using NodeType = MarkdownNode::Type;

namespace {

// Limits both the walk in countMarkers and the list that update puts together; with two different
// limits an updated page would carry other counts than the same page parsed whole.
constexpr int maximumCountedMarkers = 200;

// The page is parsed as the render parses it, so that the render can take the tree.
constexpr MarkdownTree::Options pageParseOptions{
    .smartPunctuation = false, .footnotes = false, .autolinkExtension = false, .exactInlinePositions = true};

// The tree with each top-level node's lines counted from its own first line, and the
// page lines each was reported on; tree line n is line n + lineOffset - 1 of lines.
std::shared_ptr<const PageParse> keptParse(MarkdownTree tree, const LineTable &lines, qsizetype lineOffset)
{
    // The tree moves into the result before its nodes are read, so the nodes stored in topLevel
    // belong to the tree that is kept with them.
    auto parse = std::make_shared<PageParse>(std::move(tree));
    parse->definitionsRead = parse->tree.definitionsRead();
    const MarkdownNode root = parse->tree.root();
    const qsizetype lineCount = lines.lineCount();
    for (MarkdownNode node = root.firstChild(); node; node = node.next()) {
        const auto range = node.sourceRange();
        if (!range)
            continue;
        const qsizetype first = range->start.line + lineOffset - 1;
        qsizetype last = range->end.line + lineOffset - 1;
        // The library can report an HTML block ending before the line that ends it;
        // its text holds all its lines.
        if (node.type() == NodeType::HtmlBlock) {
            const QByteArrayView literal = node.literalView();
            const qsizetype lines = std::count(literal.begin(), literal.end(), '\n')
                + (!literal.isEmpty() && !literal.endsWith('\n') ? 1 : 0);
            last = std::max(last, first + lines - 1);
        }
        last = std::min(last, lineCount - 1);
        if (first < 0 || last < first)
            continue;
        parse->topLevel.append({node, {lines.lineStart(first), lines.contentEnd(last)}});
        parse->tree.renumberLines(node, range->start.line);
    }
    return parse;
}

// Line breaks are left out on purpose, so that skipping blanks stays on the line.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

qsizetype skipBlanks(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    while (from < to && isBlank(bytes[from]))
        ++from;
    return from;
}

// An empty range counts as blank, and so does one whose start lies past its end.
bool holdsOnlyBlanks(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    return skipBlanks(bytes, from, to) >= to;
}

qsizetype trimTrailingBlanks(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    while (to > from && isBlank(bytes[to - 1]))
        --to;
    return to;
}

bool lineIsBlank(const QByteArray &bytes, const LineTable &lines, qsizetype line)
{
    return holdsOnlyBlanks(bytes, lines.lineStart(line), lines.contentEnd(line));
}

// Reads the type from a quote's first line: in "> [!NOTE]" the trimmed rest is "[!NOTE]", seven
// characters, of which mid(2, 4) leaves "NOTE". Other text after the bracket means the quote is no
// callout.
std::optional<MarkdownBlock::AlertType> calloutType(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    qsizetype i = skipBlanks(bytes, from, to);
    if (i >= to || bytes[i] != '>')
        return std::nullopt;
    i = skipBlanks(bytes, i + 1, to);
    const qsizetype end = trimTrailingBlanks(bytes, i, to);
    if (end - i < 3 || bytes[i] != '[' || bytes[i + 1] != '!' || bytes[end - 1] != ']')
        return std::nullopt;
    // The name is cut from the decoded text, whose length can differ from the byte count, so the
    // brackets are checked again there.
    const QString rest = Utf8::decodeRepairing(QByteArrayView(bytes.constData() + i, end - i));
    if (!rest.startsWith(QLatin1String("[!")) || !rest.endsWith(u']') || rest.size() < 3)
        return std::nullopt;
    return MarkdownBlock::alertTypeFromRaw(rest.mid(2, rest.size() - 3));
}

// Offsets i + 1 after an LF in [first, end) at which a footnote definition line starts.
QList<qsizetype> footnoteStarts(const QByteArray &bytes, qsizetype first, qsizetype end)
{
    QList<qsizetype> starts;
    // The search begins at the first LF, so the range's own first line is not tested; callers deal
    // with it themselves. A last line without LF ends at end.
    for (qsizetype i = bytes.indexOf('\n', first); i >= 0 && i + 1 < end; i = bytes.indexOf('\n', i + 1)) {
        qsizetype lineEnd = bytes.indexOf('\n', i + 1);
        if (lineEnd < 0 || lineEnd > end)
            lineEnd = end;
        if (footnoteLabel(bytes, i + 1, lineEnd))
            starts.append(i + 1);
    }
    return starts;
}

qsizetype backOverLineBreaks(const QByteArray &bytes, qsizetype offset, qsizetype floor)
{
    while (offset > floor && isLineBreak(bytes[offset - 1]))
        --offset;
    return offset;
}

// A quick look at the form, not at the target: "[a]: /x" passes, "[a] : /x" does not, since the
// first "]" must be directly followed by ":". A footnote line "[^a]:" passes too.
bool isReferenceDefinitionLine(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    if (i >= line.size() || line[i] != u'[')
        return false;
    const qsizetype close = line.indexOf(u']', i + 1);
    return close >= 0 && close + 1 < line.size() && line[close + 1] == u':';
}

bool allReferenceDefinitionLines(const QString &text)
{
    qsizetype lineStart = 0;
    const qsizetype n = text.size();
    // Runs one step past the text so that a last line without a break is tested as well. Empty
    // lines are passed over, and an empty text gives true.
    for (qsizetype i = 0; i <= n; ++i) {
        const bool atEnd = i == n;
        const QChar c = atEnd ? QChar() : text[i];
        const bool isBreak = !atEnd && UnicodeText::isLineBreak(c);
        if (!atEnd && !isBreak)
            continue;
        if (i > lineStart && !isReferenceDefinitionLine(text.mid(lineStart, i - lineStart)))
            return false;
        // CR LF is one break; without this step the LF would count as a second, empty line.
        if (!atEnd && c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    return true;
}

// Numbers the blocks and their descendants in pre-order from first; the next free id.
int numberInPreOrder(QList<MarkdownBlock> &blocks, int first)
{
    int nextId = first;
    // Holds a list and the next index in it for each open level. For A with child B, followed by
    // C, and first 5, the ids are A 5, B 6, C 7, and 8 is returned.
    std::vector<std::pair<QList<MarkdownBlock> *, qsizetype>> stack;
    stack.reserve(16);
    stack.emplace_back(&blocks, 0);
    while (!stack.empty()) {
        QList<MarkdownBlock> *list = stack.back().first;
        const qsizetype index = stack.back().second;
        if (index == list->size()) {
            stack.pop_back();
            continue;
        }
        // Moves on before the children are pushed, so that the parent's list resumes at the next
        // sibling.
        ++stack.back().second;
        MarkdownBlock &block = (*list)[index];
        block.id = nextId++;
        if (!block.children.isEmpty())
            stack.emplace_back(&block.children, 0);
    }
    return nextId;
}

// Moves the block and its descendants by bytes in the page and by ids in their ids.
void shiftTree(MarkdownBlock &root, qsizetype bytes, int ids)
{
    // A leaf is shifted without allocating the work list; update calls this for each block after
    // the change.
    if (root.children.isEmpty()) {
        root.id += ids;
        root.range.start += bytes;
        root.range.end += bytes;
        return;
    }
    std::vector<MarkdownBlock *> pending{&root};
    while (!pending.empty()) {
        MarkdownBlock *block = pending.back();
        pending.pop_back();
        block->id += ids;
        block->range.start += bytes;
        block->range.end += bytes;
        // The loop is not const, so a child list still shared with another document is detached
        // here and that document keeps its ranges.
        for (MarkdownBlock &child : block->children)
            pending.push_back(&child);
    }
}

// A gap before every block that does not touch the one before, and the tail.
QList<MarkdownDocument::Span> spansOf(const QList<MarkdownBlock> &blocks, qsizetype bodyStart, qsizetype byteCount,
                                      bool hasBOM)
{
    // Needs blocks in page order that do not overlap. With bodyStart 0, blocks {0, 5} and {7, 9}
    // and 10 bytes it gives block 0, gap 5 to 7, block 1, gap 9 to 10. The reserve allows a gap
    // per block, the BOM and the tail.
    QList<MarkdownDocument::Span> spans;
    spans.reserve(2 * blocks.size() + 2);
    if (hasBOM)
        spans.append(MarkdownDocument::Span::bom());
    qsizetype position = bodyStart;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const ByteRange range = blocks[i].range;
        if (position < range.start)
            spans.append(MarkdownDocument::Span::gap({position, range.start}));
        spans.append(MarkdownDocument::Span::block(i));
        position = range.end;
    }
    if (position < byteCount)
        spans.append(MarkdownDocument::Span::gap({position, byteCount}));
    return spans;
}

MarkdownDocument::MarkerCounts sumOf(const QList<MarkdownDocument::CountedMarker> &markers)
{
    MarkdownDocument::MarkerCounts counts;
    for (const MarkdownDocument::CountedMarker &marker : markers)
        ++(marker.strong ? counts.strong : counts.emphasis)[marker.marker];
    return counts;
}

// One pass over one page or region. run or countLinked sets m_lineOffset first; the conversion of
// nodes and the counting of markers then add it to the library's line numbers. An object serves
// for one such call.
class Parse
{
public:
    Parse(const QByteArray &bytes, qsizetype bodyStart, bool countsMarkers, bool readsFrontMatter = true)
        : m_bytes(bytes), m_bodyStart(bodyStart), m_countsMarkers(countsMarkers), m_readsFrontMatter(readsFrontMatter)
    {
        m_lines = LineTable::build(m_bytes, m_bodyStart, m_bytes.size());
        m_frames.reserve(8);
    }

    // The top-level blocks with ids from 0 and the counted markers, in page order;
    // with kept, the tree they were read from as well (PageParse).
    void run(QList<MarkdownBlock> &blocks, QList<MarkdownDocument::CountedMarker> &markers,
             std::shared_ptr<const PageParse> *kept = nullptr);
    // The markers counted from a parse with the autolink extension, front matter skipped.
    void countLinked(QList<MarkdownDocument::CountedMarker> &markers);

private:
    // What one node turns into, without its children. valid stays false for a node with no usable
    // position, and such a node is dropped with all below it.
    struct Converted
    {
        bool valid = false;
        Kind kind;
        ByteRange range;
        qsizetype nodeEnd = 0; // end before trimming lists
        bool takesChildren = false;
    };

    std::optional<qsizetype> frontMatterClosingLine() const;
    Converted convertNode(const MarkdownNode &node, bool topLevel) const;
    MarkdownBlock convertTree(const MarkdownNode &node, bool &ok) const;
    ByteRange trimmedListRange(ByteRange range, const QList<MarkdownBlock> &children) const;
    // Counts the markers of text (the page from m_lineOffset on) from its parse in
    // document, as a parse with the autolink extension and inexact inline positions
    // counts them.
    void countMarkers(const MarkdownNode &document, QByteArrayView text,
                      QList<MarkdownDocument::CountedMarker> &markers) const;
    void countMarkers(const MarkdownNode &document, bool exactPositions,
                      QList<MarkdownDocument::CountedMarker> &markers) const;
    // Counts them from a parse of text with the autolink extension.
    void countLinkedMarkers(QByteArrayView text, QList<MarkdownDocument::CountedMarker> &markers) const;

    void appendGapBlocks(QList<MarkdownBlock> &out, qsizetype from, qsizetype to) const;
    void postProcess(MarkdownBlock block, QList<MarkdownBlock> &out) const;

    // A container whose children are still being converted: the block so far and the child to take
    // next.
    struct Frame
    {
        MarkdownBlock block;
        MarkdownNode nextChild;
        bool isList = false;
    };

    // A reference, not a copy: the bytes must outlive this object.
    const QByteArray &m_bytes;
    qsizetype m_bodyStart;
    bool m_countsMarkers;
    // update passes false, because a region that opens with "---" further down the page must not
    // have that line read as front matter.
    bool m_readsFrontMatter;
    LineTable m_lines;
    // The number of page lines before the text handed to the library: 0, or the line after the one
    // that closes the front matter.
    qsizetype m_lineOffset = 0;
    // Scratch space that const methods write to, so one object must not convert nodes on two
    // threads at once.
    mutable std::vector<Frame> m_frames;
};

// The fences may have blanks after them but not before. If none closes the block the result is
// empty, and the opening "---" goes to the library like other text. Lines count from the body
// start, so a BOM does not hide the first fence.
std::optional<qsizetype> Parse::frontMatterClosingLine() const
{
    if (m_lines.lineCount() < 2)
        return std::nullopt;
    auto fenceText = [&](qsizetype line) {
        const qsizetype start = m_lines.lineStart(line);
        const qsizetype end = trimTrailingBlanks(m_bytes, start, m_lines.contentEnd(line));
        return QByteArrayView(m_bytes.constData() + start, end - start);
    };
    if (fenceText(0) != "---")
        return std::nullopt;
    for (qsizetype line = 1; line < m_lines.lineCount(); ++line) {
        const QByteArrayView text = fenceText(line);
        if (text == "---" || text == "...")
            return line;
    }
    return std::nullopt;
}

// Takes only the position and type from the node and reads the details, such as markers, fences
// and labels, from the page's bytes. The range ends at the end of a line's content, without its
// line break.
Parse::Converted Parse::convertNode(const MarkdownNode &node, bool topLevel) const
{
    Converted result;
    const auto sourceRange = node.sourceRange();
    if (!sourceRange)
        return result;
    const qsizetype lineCount = m_lines.lineCount();
    const qsizetype startLine = sourceRange->start.line + m_lineOffset - 1;
    if (startLine < 0 || startLine >= lineCount)
        return result;
    // A top-level block takes in its indentation. A nested one starts at its own column, because
    // the markers of its container stand before it on the line: the paragraph in "- a" starts at
    // the "a".
    const qsizetype start = topLevel
        ? m_lines.lineStart(startLine)
        : m_lines.offset(sourceRange->start.line + m_lineOffset, sourceRange->start.column);

    qsizetype endLine = sourceRange->end.line + m_lineOffset - 1;
    // An end in column 0 or 1 of a blank line, or past the last line, means that the node really
    // stopped on the line before.
    if (sourceRange->end.column < 2 && endLine > startLine
        && (endLine >= lineCount || lineIsBlank(m_bytes, m_lines, endLine)))
        --endLine;
    endLine = std::clamp<qsizetype>(endLine, 0, lineCount - 1);
    const qsizetype end = m_lines.contentEnd(endLine);
    if (start >= end)
        return result;

    const qsizetype firstLineEnd = std::min(end, m_lines.contentEnd(m_lines.line(start)));
    const qsizetype firstByte = skipBlanks(m_bytes, start, firstLineEnd);
    const bool firstLineBlank = firstByte >= firstLineEnd;

    result.valid = true;
    result.range = {start, end};
    result.nodeEnd = end;
    switch (node.type()) {
    case NodeType::Heading: {
        // "Title" over "===" is a heading too; only the first visible byte tells the two styles
        // apart.
        const auto style = !firstLineBlank && m_bytes[firstByte] == '#' ? MarkdownBlock::HeadingStyle::atx
                                                                        : MarkdownBlock::HeadingStyle::setext;
        result.kind = Kind::heading(node.headingLevel(), style);
        break;
    }
    case NodeType::Paragraph:
        // Footnotes are switched off in the parse options, so a definition arrives as a paragraph
        // and is recognized here by its first line.
        if (auto label = footnoteLabel(m_bytes, start, firstLineEnd))
            result.kind = Kind::footnoteDefinition(*label);
        else
            result.kind = Kind::plain(Tag::paragraph);
        break;
    case NodeType::List:
        result.takesChildren = true;
        if (node.listType() == MarkdownNode::ListType::Ordered) {
            // The delimiter is the byte after the digits: ")" in "12) text". If the line ends with
            // the digits, "." is taken.
            qsizetype i = firstByte;
            while (i < firstLineEnd && m_bytes[i] >= '0' && m_bytes[i] <= '9')
                ++i;
            const char delimiter = i < firstLineEnd ? m_bytes[i] : '.';
            result.kind = Kind::makeList(MarkdownBlock::ListKind::ordered(node.listStart(), delimiter));
        } else {
            const char marker = firstLineBlank ? '-' : m_bytes[firstByte];
            // One item with a checkbox makes the whole list a task list.
            bool hasCheckbox = false;
            for (MarkdownNode item = node.firstChild(); item && !hasCheckbox; item = item.next())
                hasCheckbox = item.checkbox() != MarkdownNode::Checkbox::None;
            result.kind = Kind::makeList(hasCheckbox ? MarkdownBlock::ListKind::task(marker)
                                                     : MarkdownBlock::ListKind::bullet(marker));
        }
        break;
    case NodeType::Item: {
        result.takesChildren = true;
        std::optional<bool> checked;
        switch (node.checkbox()) {
        case MarkdownNode::Checkbox::None: break;
        case MarkdownNode::Checkbox::Checked: checked = true; break;
        case MarkdownNode::Checkbox::Unchecked: checked = false; break;
        }
        result.kind = Kind::listItem(checked);
        break;
    }
    case NodeType::BlockQuote:
        result.takesChildren = true;
        if (auto type = calloutType(m_bytes, start, firstLineEnd))
            result.kind = Kind::makeAlert(*type);
        else
            result.kind = Kind::plain(Tag::quote);
        break;
    case NodeType::CodeBlock: {
        // Decided from the bytes: an indented block that opens with a fence run is fenced.
        if (!firstLineBlank && (m_bytes[firstByte] == '`' || m_bytes[firstByte] == '~')) {
            const char fence = m_bytes[firstByte];
            qsizetype i = firstByte;
            while (i < firstLineEnd && m_bytes[i] == fence)
                ++i;
            // "```cpp" has length 3 and info "cpp". A run of one or two falls through to indented
            // code.
            const int length = int(i - firstByte);
            if (length >= 3) {
                const QString info =
                    UnicodeText::trimmedHorizontal(Utf8::decodeRepairing(QByteArrayView(m_bytes.constData() + i, firstLineEnd - i)));
                result.kind = Kind::fencedCode(fence, length, info);
                break;
            }
        }
        result.kind = Kind::plain(Tag::indentedCode);
        break;
    }
    case NodeType::Table:
        result.kind = Kind::plain(Tag::table);
        break;
    case NodeType::ThematicBreak:
        result.kind = Kind::plain(Tag::divider);
        break;
    case NodeType::HtmlBlock: {
        const bool comment = QByteArrayView(m_bytes.constData() + firstByte, firstLineEnd - firstByte).startsWith("<!--");
        result.kind = Kind::plain(comment ? Tag::htmlComment : Tag::htmlBlock);
        break;
    }
    default:
        result.kind = Kind::plain(Tag::unknown);
        break;
    }
    return result;
}

ByteRange Parse::trimmedListRange(ByteRange range, const QList<MarkdownBlock> &children) const
{
    qsizetype floor = range.start;
    for (const MarkdownBlock &child : children)
        floor = std::max(floor, child.range.end);
    const qsizetype startLine = m_lines.line(range.start);
    qsizetype line = m_lines.line(range.end);
    while (line > startLine && m_lines.lineStart(line) >= floor && lineIsBlank(m_bytes, m_lines, line))
        --line;
    // If no line was dropped, the content of the last line can reach past the range, so the old
    // end still limits the new one.
    const qsizetype end = std::max(range.start, std::min(range.end, m_lines.contentEnd(line)));
    return {range.start, end};
}

// Converts a top-level node and everything below it with an explicit stack, so
// that deeply nested quotes and lists cannot exhaust the call stack.
MarkdownBlock Parse::convertTree(const MarkdownNode &root, bool &ok) const
{
    const Converted top = convertNode(root, true);
    ok = top.valid;
    if (!ok)
        return {};
    if (!top.takesChildren || !root.firstChild()) {
        // A leaf, as most top-level blocks are: no frames needed.
        MarkdownBlock leaf(-1, top.kind, top.range);
        // An empty list or item has no children that hold its end, so just the blank lines below
        // its first line are cut.
        if (leaf.kind.tag == Tag::list || leaf.kind.tag == Tag::listItem)
            leaf.range = trimmedListRange(leaf.range, {});
        return leaf;
    }

    auto makeFrame = [](const Converted &converted, const MarkdownNode &node) {
        Frame frame;
        frame.block = MarkdownBlock(-1, converted.kind, converted.range);
        frame.nextChild = converted.takesChildren ? node.firstChild() : MarkdownNode();
        // Room for every child at once, rather than a list grown by appends, which keeps
        // spare room and leaves the heap in holes (BenchPageMemory, a 1 MB page in the
        // Markdown mode: 218 MiB resident before, 171 MiB after, with the kind packed).
        qsizetype children = 0;
        for (MarkdownNode child = frame.nextChild; child; child = child.next())
            ++children;
        frame.block.children.reserve(children);
        frame.isList = converted.kind.tag == Tag::list || converted.kind.tag == Tag::listItem;
        return frame;
    };

    std::vector<Frame> &stack = m_frames; // kept from block to block for its capacity
    stack.clear();
    stack.push_back(makeFrame(top, root));
    for (;;) {
        // This reference is good only until the push below, which can move the frames; nextChild
        // is therefore advanced before it, and the loop fetches the frame anew.
        Frame &frame = stack.back();
        if (frame.nextChild) {
            const MarkdownNode child = frame.nextChild;
            frame.nextChild = child.next();
            Converted converted = convertNode(child, false);
            // The library ends a fenced code block that its container closes on the
            // line after the container; no child reaches past its parent.
            converted.range.end = std::min(converted.range.end, frame.block.range.end);
            // A child with no position or nothing left after the cut is skipped together with its
            // descendants.
            if (!converted.valid || converted.range.isEmpty())
                continue;
            if (converted.takesChildren && child.firstChild()) {
                stack.push_back(makeFrame(converted, child));
            } else {
                MarkdownBlock leaf(-1, converted.kind, converted.range);
                if (leaf.kind.tag == Tag::list || leaf.kind.tag == Tag::listItem)
                    leaf.range = trimmedListRange(leaf.range, {});
                frame.block.children.append(std::move(leaf));
            }
            continue;
        }
        // No children are left. The block is moved out before its frame is popped, and a list is
        // trimmed only now because the trimming needs the final ends of its children.
        MarkdownBlock finished = std::move(frame.block);
        if (frame.isList)
            finished.range = trimmedListRange(finished.range, finished.children);
        stack.pop_back();
        if (stack.empty())
            return finished;
        // The finished block joins its parent after its earlier siblings, so children stay in page
        // order.
        stack.back().block.children.append(std::move(finished));
    }
}

void Parse::countMarkers(const MarkdownNode &document, QByteArrayView text,
                         QList<MarkdownDocument::CountedMarker> &markers) const
{
    if (!autolinksMayChangeInlines(document)) {
        countMarkers(document, true, markers);
        return;
    }
    countLinkedMarkers(text, markers);
}

void Parse::countLinkedMarkers(QByteArrayView text, QList<MarkdownDocument::CountedMarker> &markers) const
{
    const MarkdownTree linked = MarkdownTree::parse(text, MarkdownTree::Options{.smartPunctuation = true});
    countMarkers(linked.root(), false, markers);
}

void Parse::countLinked(QList<MarkdownDocument::CountedMarker> &markers)
{
    if (const auto closing = m_readsFrontMatter ? frontMatterClosingLine() : std::nullopt)
        m_lineOffset = *closing + 1;
    // Nothing to count if front matter fills the page or neither marker byte occurs in it.
    if (m_lineOffset >= m_lines.lineCount() || !(m_bytes.contains('*') || m_bytes.contains('_')))
        return;
    const qsizetype textStart = m_lines.lineStart(m_lineOffset);
    countLinkedMarkers(QByteArrayView(m_bytes.constData() + textStart, m_bytes.size() - textStart), markers);
}

void Parse::countMarkers(const MarkdownNode &document, bool exactPositions,
                         QList<MarkdownDocument::CountedMarker> &markers) const
{
    const InlinePositions positions(m_bytes, m_lines, m_lineOffset, m_bytes.size(), exactPositions);
    int counted = 0;
    for (MarkdownNode node = document.firstChild(); node;) {
        if (counted >= maximumCountedMarkers)
            return;
        const NodeType type = node.type();
        // Passed over with all below them. updateTableRows counts on this: it moves markers along
        // and expects none within a table.
        if (type == NodeType::Table || type == NodeType::CodeBlock || type == NodeType::HtmlBlock) {
            node = node.nextSkippingChildren(document);
            continue;
        }
        if (type == NodeType::Emphasis || type == NodeType::Strong) {
            if (const auto range = node.sourceRange()) {
                const qsizetype offset = positions.offsetOf(range->start, InlinePositions::contentBlock(node));
                // Only "*" and "_" open emphasis; any other byte is a position the
                // library got wrong, and would teach the house style a bogus marker.
                if (offset < m_bytes.size() && (m_bytes[offset] == '*' || m_bytes[offset] == '_')) {
                    // A node adds one entry at its opening marker, so "**a**" counts once, as
                    // strong. The offset is in the page's bytes.
                    markers.append({offset, m_bytes[offset], type == NodeType::Strong});
                    ++counted;
                }
            }
        }
        // Pre-order gives the markers in page order, so the limit keeps the first ones; update
        // puts its list together in the same order.
        node = node.nextInPreOrder(document);
    }
}

// Turns the text that no block covers into blocks, one for each run of lines without a blank line
// between them. "[a]: x\n\n[b]: y" gives two link reference blocks, {0, 6} and {8, 14}. A gap of
// blanks and line breaks alone gives none and stays a gap in the spans.
void Parse::appendGapBlocks(QList<MarkdownBlock> &out, qsizetype from, qsizetype to) const
{
    qsizetype first = from;
    while (first < to && (isBlank(m_bytes[first]) || isLineBreak(m_bytes[first])))
        ++first;
    if (first >= to)
        return;

    auto appendPiece = [&](qsizetype start, qsizetype end) {
        Kind kind;
        if (auto label = footnoteLabel(m_bytes, start, end)) {
            kind = Kind::footnoteDefinition(*label);
        } else {
            const qsizetype i = skipBlanks(m_bytes, start, end);
            // The view starts at the page's first byte, so the index found is a page offset, and
            // it stops at end, so a "]" beyond the piece is not seen.
            const qsizetype close =
                i < end && m_bytes[i] == '[' ? QByteArrayView(m_bytes.constData(), end).indexOf(']', i + 1) : -1;
            const bool definition = close >= 0 && close + 1 < end && m_bytes[close + 1] == ':';
            kind = Kind::plain(definition ? Tag::linkReferenceDefinitions : Tag::unknown);
        }
        out.append(MarkdownBlock(-1, kind, {start, end}));
    };

    std::optional<ByteRange> piece;
    for (qsizetype line = m_lines.line(first); line < m_lines.lineCount(); ++line) {
        // The gap can begin or end inside a line, so each line is cut to the part that lies in it.
        const qsizetype partStart = std::max(m_lines.lineStart(line), from);
        const qsizetype partEnd = std::min(m_lines.contentEnd(line), to);
        if (partStart >= to)
            break;
        // A blank line closes the open piece, and the next line with text opens a new one.
        if (holdsOnlyBlanks(m_bytes, partStart, partEnd)) {
            if (piece)
                appendPiece(piece->start, piece->end);
            piece.reset();
            continue;
        }
        if (!piece)
            piece = ByteRange{partStart, partEnd};
        piece->end = partEnd;
    }
    if (piece)
        appendPiece(piece->start, piece->end);
}

// Appends a block to the page's list, split at footnote definitions or joined to
// the block before it where the library cut one block in two.
void Parse::postProcess(MarkdownBlock block, QList<MarkdownBlock> &out) const
{
    const Tag tag = block.kind.tag;
    const ByteRange range = block.range;

    // The library reads definitions that follow text without a blank line as one paragraph.
    // "text\n[^a]: one\n[^b]: two" becomes a paragraph {0, 4} and the footnotes {5, 14} and {15,
    // 24}.
    if (tag == Tag::paragraph || tag == Tag::linkReferenceDefinitions) {
        const QList<qsizetype> starts = footnoteStarts(m_bytes, range.start, range.end);
        if (!starts.isEmpty()) {
            const qsizetype headEnd = backOverLineBreaks(m_bytes, starts[0], range.start);
            if (headEnd > range.start) {
                const QString headText = Utf8::decodeRepairing(
                    QByteArrayView(m_bytes.constData() + range.start, headEnd - range.start));
                // The text before the first footnote can consist of link definitions alone, and
                // then keeps that kind instead of turning into a paragraph.
                const Tag headTag =
                    allReferenceDefinitionLines(headText) ? Tag::linkReferenceDefinitions : Tag::paragraph;
                out.append(MarkdownBlock(-1, Kind::plain(headTag), {range.start, headEnd}));
            }
            for (qsizetype k = 0; k < starts.size(); ++k) {
                const qsizetype end = k + 1 < starts.size()
                    ? backOverLineBreaks(m_bytes, starts[k + 1], starts[k])
                    : range.end;
                const QString label = footnoteLabel(m_bytes, starts[k], end).value_or(QString());
                out.append(MarkdownBlock(-1, Kind::footnoteDefinition(label), {starts[k], end}));
            }
            return;
        }
    }

    if (tag == Tag::footnoteDefinition) {
        // footnoteStarts leaves out the first line, which here is a definition itself, so its
        // start is added by hand. A single start means there is nothing to split.
        QList<qsizetype> starts{range.start};
        starts.append(footnoteStarts(m_bytes, range.start, range.end));
        if (starts.size() >= 2) {
            for (qsizetype k = 0; k < starts.size(); ++k) {
                qsizetype end = range.end;
                if (k + 1 < starts.size()) {
                    end = starts[k + 1] - 1; // the LF before the next start
                    if (end > starts[k] && m_bytes[end - 1] == '\r')
                        --end;
                }
                const QString label = footnoteLabel(m_bytes, starts[k], end).value_or(QString());
                out.append(MarkdownBlock(-1, Kind::footnoteDefinition(label), {starts[k], end}));
            }
            return;
        }
    }

    // Indented lines after a footnote definition belong to it. This looks at the block before, so
    // update tests for the same case where its region begins.
    if (tag == Tag::indentedCode && !out.isEmpty() && out.last().kind.tag == Tag::footnoteDefinition) {
        out.last().range.end = range.end;
        return;
    }

    if (tag == Tag::unknown && !out.isEmpty()
        && (out.last().kind.tag == Tag::htmlBlock || out.last().kind.tag == Tag::htmlComment)) {
        // Exactly one line break between the two means the piece goes on from the HTML block. With
        // a blank line between them they stay apart.
        const QByteArrayView between(m_bytes.constData() + out.last().range.end,
                                     range.start - out.last().range.end);
        if (between == "\n" || between == "\r\n" || between == "\r") {
            out.last().range.end = range.end;
            return;
        }
    }

    out.append(std::move(block));
}

// The library sometimes ends a nested block past its container (a setext heading
// in a quote that a lazy line follows), and the overlap repair shortens only
// top-level blocks. Children are cut to their parent and to their next sibling,
// and dropped when nothing is left, so every child lies inside its parent.
void keepChildrenInsideParents(QList<MarkdownBlock> &blocks)
{
    // Works from the top down: a block is taken from the list only after its own range was cut, so
    // its children are measured against the final range.
    std::vector<MarkdownBlock *> pending;
    pending.reserve(size_t(blocks.size()) + 16);
    for (MarkdownBlock &block : blocks)
        pending.push_back(&block);
    while (!pending.empty()) {
        MarkdownBlock *parent = pending.back();
        pending.pop_back();
        if (parent->children.isEmpty())
            continue;
        QList<MarkdownBlock> &children = parent->children;
        for (qsizetype i = 0; i < children.size(); ++i) {
            ByteRange &range = children[i].range;
            range.start = std::max(range.start, parent->range.start);
            range.end = std::min(range.end, parent->range.end);
            if (i + 1 < children.size())
                range.end = std::min(range.end, children[i + 1].range.start);
        }
        // Removed only after the loop, which needs each next sibling in its place. The pointers
        // are taken after that, since the removal moves the children that stay.
        children.removeIf([](const MarkdownBlock &child) { return child.range.isEmpty(); });
        for (MarkdownBlock &child : children)
            pending.push_back(&child);
    }
}

// Collects front matter and converted nodes in pending, sorts them and cuts overlaps, then sends
// blocks and the gaps between them through postProcess in page order. Nested blocks are cut after
// that, and the ids are given at the end.
void Parse::run(QList<MarkdownBlock> &blocks, QList<MarkdownDocument::CountedMarker> &markers,
                std::shared_ptr<const PageParse> *kept)
{
    const qsizetype byteCount = m_bytes.size();
    QList<MarkdownBlock> pending;

    if (const auto closing = m_readsFrontMatter ? frontMatterClosingLine() : std::nullopt) {
        pending.append(MarkdownBlock(-1, Kind::plain(Tag::frontMatter),
                                     {m_lines.lineStart(0), m_lines.contentEnd(*closing)}));
        // The library gets the text after the closing fence, and its line numbers are counted from
        // there.
        m_lineOffset = *closing + 1;
    }

    if (m_lineOffset < m_lines.lineCount()) {
        const qsizetype textStart = m_lines.lineStart(m_lineOffset);
        const QByteArrayView text(m_bytes.constData() + textStart, byteCount - textStart);
        MarkdownTree::Options options = pageParseOptions;
        options.countsDefinitions = kept != nullptr;
        MarkdownTree tree = MarkdownTree::parse(text, options);
        const MarkdownNode document = tree.root();
        // Only "*" and "_" open emphasis: a page without either has nothing to count.
        if (m_countsMarkers && (m_bytes.contains('*') || m_bytes.contains('_')))
            countMarkers(document, text, markers);
        qsizetype topLevel = 0;
        for (MarkdownNode node = document.firstChild(); node; node = node.next())
            ++topLevel;
        pending.reserve(pending.size() + topLevel + 1); // and the sentinel below
        for (MarkdownNode node = document.firstChild(); node; node = node.next()) {
            bool ok = false;
            MarkdownBlock block = convertTree(node, ok);
            if (ok)
                pending.append(std::move(block));
        }
        // The last use of the tree here. It moves away and its lines are renumbered, so markers
        // and blocks have to be read before this.
        if (kept)
            *kept = keptParse(std::move(tree), m_lines, m_lineOffset);
    }

    const auto byStart = [](const MarkdownBlock &a, const MarkdownBlock &b) { return a.range.start < b.range.start; };
    // The steps below compare neighbours and need page order; blocks with the same start keep the
    // order they came in.
    if (!std::is_sorted(pending.cbegin(), pending.cend(), byStart))
        std::stable_sort(pending.begin(), pending.end(), byStart);

    // A block that runs into the next one stops at the end of the line before it.
    for (qsizetype i = 1; i < pending.size(); ++i) {
        MarkdownBlock &previous = pending[i - 1];
        const MarkdownBlock &current = pending[i];
        if (current.range.start < previous.range.end) {
            const qsizetype line =
                std::max(m_lines.line(previous.range.start), std::max<qsizetype>(m_lines.line(current.range.start) - 1, 0));
            previous.range.end = std::min(current.range.start, m_lines.contentEnd(line));
        }
    }

    // Text between blocks becomes gap blocks; the sentinel sends the tail through too.
    pending.append(MarkdownBlock(-1, Kind::plain(Tag::unknown), {byteCount, byteCount}));
    // Each block goes to the page's list as it comes, without a list of them all first.
    blocks.reserve(pending.size());
    QList<MarkdownBlock> gaps;
    qsizetype position = m_bodyStart;
    for (MarkdownBlock &block : pending) {
        if (position < block.range.start) {
            gaps.clear();
            appendGapBlocks(gaps, position, block.range.start);
            for (MarkdownBlock &gap : gaps)
                postProcess(std::move(gap), blocks);
        }
        // Read before the block is moved away. An emptied block and the sentinel add nothing
        // themselves, but the gap before them has been handled by then.
        const qsizetype end = block.range.end;
        if (!block.range.isEmpty())
            postProcess(std::move(block), blocks);
        position = std::max(position, end);
    }
    // Comes before the numbering because it can drop children, which would leave holes in the ids.
    keepChildrenInsideParents(blocks);

    numberInPreOrder(blocks, 0);
}

// Blocks that the library starts afresh on their first line whatever came before:
// parsing from there gives what the whole parse gives.
bool startsAfresh(Tag tag)
{
    switch (tag) {
    case Tag::heading:
    case Tag::list:
    case Tag::alert:
    case Tag::quote:
    case Tag::fencedCode:
    case Tag::paragraph:
    case Tag::indentedCode:
    case Tag::table:
    case Tag::divider:
    case Tag::htmlBlock:
    case Tag::htmlComment: return true;
    // The others, such as footnote definitions and unknown pieces, can get their extent in
    // postProcess from the text beside them, so a region must not begin with one.
    default: return false;
    }
}

// Same kinds and children, b's ranges those of a moved by bytes; ids are not compared.
bool sameMoved(const MarkdownBlock &a, const MarkdownBlock &b, qsizetype bytes)
{
    std::vector<std::pair<const MarkdownBlock *, const MarkdownBlock *>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        // The number of children is compared before they are paired, so the loop below does not
        // read past the end of y's list.
        if (x->range.start + bytes != y->range.start || x->range.end + bytes != y->range.end || !(x->kind == y->kind)
            || x->children.size() != y->children.size())
            return false;
        for (qsizetype i = 0; i < x->children.size(); ++i)
            pending.push_back({&x->children[i], &y->children[i]});
    }
    return true;
}

bool holds(QByteArrayView bytes, qsizetype from, qsizetype to, QByteArrayView what)
{
    return QByteArrayView(bytes.data() + from, to - from).indexOf(what) >= 0;
}

} // namespace

// Gives "note" for "[^note]: text", indented or not. Without the ":", with an empty label or with
// a blank inside it, the result is empty. to is cut to the size of the page first.
std::optional<QString> footnoteLabel(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    to = std::min(to, bytes.size());
    const qsizetype open = skipBlanks(bytes, from, to);
    if (open + 2 > to || bytes[open] != '[' || bytes[open + 1] != '^')
        return std::nullopt;
    const qsizetype close = QByteArrayView(bytes.constData(), to).indexOf(']', open + 2);
    if (close < 0 || close + 1 >= to || bytes[close + 1] != ':')
        return std::nullopt;
    const qsizetype labelStart = open + 2;
    if (close == labelStart)
        return std::nullopt;
    for (qsizetype i = labelStart; i < close; ++i) {
        if (isBlank(bytes[i]))
            return std::nullopt;
    }
    return Utf8::decodeRepairing(QByteArrayView(bytes.constData() + labelStart, close - labelStart));
}

// Appends to the document's lists, so they must be empty and its source set before the call. An
// empty page leaves them empty.
void BlockParser::parse(MarkdownDocument &document, bool countsMarkers, std::shared_ptr<const PageParse> *kept)
{
    const MarkdownSource &source = document.m_source;
    const QByteArray &bytes = source.bytes();
    if (bytes.isEmpty())
        return;
    if (!source.isParseable()) {
        // A source that cannot be parsed becomes a single raw block over all its bytes, so the
        // spans still cover the page.
        document.m_blocks.append(MarkdownBlock(0, Kind::plain(Tag::raw), {0, bytes.size()}));
        document.m_spans.append(MarkdownDocument::Span::block(0));
        return;
    }
    Parse parse(bytes, source.bodyStart(), countsMarkers);
    parse.run(document.m_blocks, document.m_countedMarkers, kept);
    document.m_spans = spansOf(document.m_blocks, source.bodyStart(), bytes.size(), source.hasBOM());
    document.m_markerCounts = sumOf(document.m_countedMarkers);
}

// With linkedParse the markers come from the parse with the autolink extension alone; without it,
// from an ordinary parse of the page, which turns to that parse only where addresses may matter.
QList<MarkdownDocument::CountedMarker> BlockParser::countedMarkers(const QByteArray &bytes, bool linkedParse)
{
    const MarkdownSource source(bytes);
    if (!linkedParse) {
        MarkdownDocument document;
        document.m_source = source;
        parse(document, true);
        return document.m_countedMarkers;
    }
    QList<MarkdownDocument::CountedMarker> markers;
    if (bytes.isEmpty() || !source.isParseable())
        return markers;
    Parse parse(bytes, source.bodyStart(), true);
    parse.countLinked(markers);
    return markers;
}

// Fills document from previous and the changed bytes. document must have its source and
// m_countsMarkers set and its lists empty. On true it holds the blocks, ids, markers and spans
// that a whole parse would give.
bool BlockParser::update(const MarkdownDocument &previous, MarkdownDocument &document)
{
    const MarkdownSource &source = document.m_source;
    const QByteArray &before = previous.m_source.bytes();
    const QByteArray &after = source.bytes();
    const QList<MarkdownBlock> &old = previous.m_blocks;
    if (!previous.m_source.isParseable() || !source.isParseable() || previous.m_countsMarkers != document.m_countsMarkers
        || previous.m_source.hasBOM() != source.hasBOM() || old.isEmpty() || after.isEmpty())
        return false;

    // The bytes that differ: [start, oldEnd) there, [start, newEnd) here.
    const qsizetype start = CommonEnds::prefix(QByteArrayView(before), QByteArrayView(after));
    const qsizetype common = CommonEnds::suffix(QByteArrayView(before), QByteArrayView(after), start);
    // From "abcd" to "abXcd" start is 2 and common is 2, so oldEnd is 2 and shift is 1: nothing is
    // replaced there, and [2, 3) is new here.
    const qsizetype oldEnd = before.size() - common;
    const qsizetype shift = after.size() - before.size();

    // A new first line "---" may open front matter that the page did not have.
    const qsizetype body = source.bodyStart();
    if (!old.first().kind.is(Tag::frontMatter) && QByteArrayView(after).sliced(body).startsWith("---"))
        return false;

    // Tried first because it parses two header lines and the new rows, where the region below
    // would take in the whole table.
    if (updateTableRows(previous, document, {start, oldEnd}, after.size() - common - start))
        return true;

    // Parsed again: from the start of a block wholly before the change, which the
    // library starts afresh, to the start of one wholly after it, with the block
    // before that one parsed alike.
    const auto firstTouched =
        std::partition_point(old.begin(), old.end(), [&](const MarkdownBlock &b) { return b.range.end < start; })
        - old.begin();
    // A block that merely touches the change counts as touched, since text typed at its edge can
    // join it. With blocks {0, 5}, {7, 9}, {11, 20} and an insertion at 9, firstTouched is 1 and
    // firstAfter is 2.
    const auto firstAfter =
        std::partition_point(old.begin(), old.end(), [&](const MarkdownBlock &b) { return b.range.start <= oldEnd; })
        - old.begin();
    constexpr int attempts = 4;
    // The margin grows 0, 1, 3, 7 blocks on each side, so a failed check is tried again on a wider
    // region.
    for (qsizetype attempt = 0, margin = 0; attempt < attempts; ++attempt, margin = 2 * margin + 1) {
        qsizetype first = firstTouched - 1 - margin;
        while (first >= 0 && !startsAfresh(old[first].kind.tag))
            --first;
        // There is no block before the change to begin from, as when the first block is edited.
        if (first < 0)
            return false;
        qsizetype last = firstAfter + margin; // the last block parsed again, the one checked
        // Both must start afresh: last because it is compared with its old self, and the one after
        // it because the region is cut off at its start.
        while (last + 1 < old.size() && !(startsAfresh(old[last].kind.tag) && startsAfresh(old[last + 1].kind.tag)))
            ++last;
        const bool toTheEnd = last + 1 >= old.size();
        const qsizetype regionStart = old[first].range.start;
        const qsizetype oldRegionEnd = toTheEnd ? before.size() : old[last + 1].range.start;
        const qsizetype regionEnd = oldRegionEnd + shift;
        if (regionEnd < regionStart || (!toTheEnd && oldRegionEnd <= oldEnd))
            return false;
        // Reference and footnote definitions reach across the page.
        if (holdsPair(QByteArrayView(before).sliced(regionStart, oldRegionEnd - regionStart), ']', ':')
            || holdsPair(QByteArrayView(after).sliced(regionStart, regionEnd - regionStart), ']', ':'))
            return false;
        const bool countsMarkers = document.m_countsMarkers
            && (holds(after, regionStart, regionEnd, "*") || holds(after, regionStart, regionEnd, "_"));
        // A definition outside the region can turn its bracketed text into a link, which changes
        // how markers pair up, and the parse of the region alone would not know of it.
        if (countsMarkers && holdsPair(after, ']', ':'))
            return false;
        // Past half the page a whole parse costs no more.
        if (attempt > 0 && regionEnd - regionStart > after.size() / 2)
            return false;

        const QByteArray region = after.mid(regionStart, regionEnd - regionStart);
        QList<MarkdownBlock> blocks;
        QList<MarkdownDocument::CountedMarker> markers;
        // The parse keeps a reference to region, and its offsets count from the region's start
        // until shiftTree moves them below.
        Parse parse(region, 0, countsMarkers, false);
        parse.run(blocks, markers);
        if (blocks.isEmpty())
            continue;
        // Blocks the page joins to the one before.
        const Tag before0 = first > 0 ? old[first - 1].kind.tag : Tag::unknown;
        const Tag first0 = blocks.first().kind.tag;
        // In a whole parse postProcess would join this block to the one before it, which the
        // region does not include, so a wider region is tried.
        if ((first0 == Tag::indentedCode && before0 == Tag::footnoteDefinition)
            || (first0 == Tag::unknown && (before0 == Tag::htmlBlock || before0 == Tag::htmlComment)))
            continue;
        // The region's offsets lack regionStart, hence the difference: with shift 3 and
        // regionStart 40 an old block at 100 must be found at 63. If it is not, the change still
        // has an effect there.
        if (!toTheEnd && !sameMoved(old[last], blocks.last(), shift - regionStart))
            continue;

        // Kept blocks before, the region's, and the kept blocks after, moved.
        const int firstID = old[first].id;
        // Numbering goes on from the id of the first block parsed again, so the kept blocks before
        // it keep theirs; nextID is what the first kept block after the region must get.
        const int nextID = numberInPreOrder(blocks, firstID);
        QList<MarkdownBlock> &result = document.m_blocks;
        result.reserve(first + blocks.size() + (old.size() - last - 1));
        result.append(old.mid(0, first));
        for (MarkdownBlock &block : blocks) {
            shiftTree(block, regionStart, 0);
            result.append(std::move(block));
        }
        if (!toTheEnd) {
            const int idShift = nextID - old[last + 1].id;
            // With nothing to move, the kept blocks are appended as they are, without going
            // through their children.
            if (shift == 0 && idShift == 0) {
                result.append(old.mid(last + 1));
            } else {
                for (qsizetype i = last + 1; i < old.size(); ++i) {
                    result.append(old[i]);
                    shiftTree(result.last(), shift, idShift);
                }
            }
        }

        // Counted markers: the kept ones before, the region's and the kept ones after,
        // the first maximumCountedMarkers of them.
        QList<MarkdownDocument::CountedMarker> &counted = document.m_countedMarkers;
        // Old markers within the region are left out, since the new parse has counted them again.
        // The three loops add to the list in page order.
        for (const MarkdownDocument::CountedMarker &marker : previous.m_countedMarkers) {
            if (marker.offset < regionStart)
                counted.append(marker);
        }
        for (MarkdownDocument::CountedMarker marker : markers) {
            marker.offset += regionStart;
            counted.append(marker);
        }
        for (MarkdownDocument::CountedMarker marker : previous.m_countedMarkers) {
            if (marker.offset >= oldRegionEnd) {
                marker.offset += shift;
                counted.append(marker);
            }
        }
        // Where previous stopped counting, the markers after the last one it counted are unknown.
        if (previous.m_countedMarkers.size() >= maximumCountedMarkers && counted.size() < maximumCountedMarkers)
            return false;
        // In page order the cut drops the last markers, just as a whole parse would have stopped
        // before them.
        if (counted.size() > maximumCountedMarkers)
            counted.resize(maximumCountedMarkers);
        document.m_markerCounts = sumOf(counted);
        document.m_spans = spansOf(result, body, after.size(), source.hasBOM());
        return true;
    }
    return false;
}

// Handles a change that only touches rows of one table: parses the header lines with the new rows
// and, if the shape fits, copies the previous blocks and moves what follows. Returns false, with
// the document unchanged, when a check fails.
bool BlockParser::updateTableRows(const MarkdownDocument &previous, MarkdownDocument &document, ByteRange replaced,
                                  qsizetype insertedLength)
{
    const QByteArray &before = previous.m_source.bytes();
    const QByteArray &after = document.m_source.bytes();
    const std::optional<TableRowEdit> edit = TableRowEdit::find(previous, after, replaced, insertedLength);
    if (!edit)
        return false;
    // A row's fate depends on its own line and the open table alone: where the
    // table's header and delimiter with the new lines read as that table with as
    // many rows, the page reads them as its rows too.
    const qsizetype rowsStart = edit->newRows.first().start;
    const qsizetype rowsEnd = edit->newRows.last().end;
    QByteArray text;
    // The three extra bytes are the line breaks added after the header, the delimiter and the
    // rows.
    text.reserve(edit->header.size() + edit->delimiter.size() + (rowsEnd - rowsStart) + 3);
    text.append(QByteArrayView(before).sliced(edit->header.start, edit->header.size()));
    text.append('\n');
    text.append(QByteArrayView(before).sliced(edit->delimiter.start, edit->delimiter.size()));
    text.append('\n');
    text.append(QByteArrayView(after).sliced(rowsStart, rowsEnd - rowsStart));
    text.append('\n');
    const MarkdownTree tree = MarkdownTree::parse(text, pageParseOptions);
    const MarkdownNode table = tree.root().firstChild();
    // A second node means that some new line ended the table and started another block.
    if (table.type() != NodeType::Table || table.next())
        return false;
    qsizetype rows = 0;
    for (MarkdownNode row = table.firstChild(); row; row = row.next())
        ++rows;
    qsizetype columns = 0;
    for (MarkdownNode cell = table.firstChild().firstChild(); cell; cell = cell.next())
        ++columns;
    // The header counts as a row, so two new rows must give three. Fewer or more means the lines
    // were not read one row each.
    if (rows != 1 + edit->newRows.size())
        return false;
    // The library stops a table that would fill in too many cells for short rows: a
    // table that could come near that reads its rows afresh.
    constexpr qsizetype filledCellLimit = 0x80000;
    // The header and the old rows, less those replaced, plus the new ones: with 10 old rows, of
    // which 3 take the place of 2, this is 1 + 10 - 2 + 3 = 12.
    const qsizetype rowCount = 1 + edit->previousRowCount - (edit->endRow - edit->firstRow) + edit->newRows.size();
    // The limit is 524288 cells, so a table with 4 columns is left to the other way from 131072
    // rows on.
    if (rowCount * std::max<qsizetype>(columns, 1) >= filledCellLimit)
        return false;

    // No counted marker lies in a table: those after it move along.
    const ByteRange range = previous.m_blocks[edit->blockIndex].range;
    const qsizetype shift = edit->byteShift;
    QList<MarkdownDocument::CountedMarker> counted = previous.m_countedMarkers;
    for (MarkdownDocument::CountedMarker &marker : counted) {
        if (marker.offset >= range.start && marker.offset < range.end)
            return false;
        if (marker.offset >= range.end)
            marker.offset += shift;
    }
    QList<MarkdownBlock> &blocks = document.m_blocks;
    blocks = previous.m_blocks;
    // Only the end moves, as the change lies inside the table. Writing here detaches the list from
    // the one previous holds.
    blocks[edit->blockIndex].range.end += shift;
    if (shift != 0) {
        // The number of blocks is the same as before, so the ids stay and only the bytes shift.
        for (qsizetype i = edit->blockIndex + 1; i < blocks.size(); ++i)
            shiftTree(blocks[i], shift, 0);
    }
    document.m_countedMarkers = std::move(counted);
    // Markers were moved but none added or removed, so the sums still hold.
    document.m_markerCounts = previous.m_markerCounts;
    document.m_spans = spansOf(blocks, document.m_source.bodyStart(), after.size(), document.m_source.hasBOM());
    return true;
}

} // namespace Tarvel
