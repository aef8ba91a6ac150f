#include "MarkdownCore/HouseStyle.h"
#include "Preview/Render/RenderModel.h"

#include "MarkdownCore/HeadingSlugs.h"
#include "MarkdownCore/LinkTarget.h"
#include "MarkdownCore/ListItems.h"
#include "MarkdownCore/ReferenceDefinitions.h"
#include "MarkdownCore/TaskMarkers.h"
#include "Platform/UnicodeText.h"
#include "Preview/Render/PageBuilder_p.h"

#include <QCoreApplication>
#include <QHash>
#include <QVarLengthArray>

#include <cstring>
#include <functional>

namespace Tarvel {

using Tag = MarkdownBlock::Kind::Tag;

MarkdownTree parseForRender(const QByteArray &text, const MarkdownReferences *references)
{
    return MarkdownTree::parse(text,
                               MarkdownTree::Options{.smartPunctuation = false, .footnotes = false,
                                                     .autolinkExtension = false, .exactInlinePositions = true},
                               references);
}

qint64 frontMatterFieldCount(const QString &text)
{
    qint64 fields = 0;
    QString line;
    auto finish = [&] {
        if (!line.isEmpty()) {
            const QChar first = line[0];
            if (first != QLatin1Char(' ') && first != QLatin1Char('\t') && first != QLatin1Char('#')
                && first != QLatin1Char('-') && line.contains(QLatin1Char(':')))
                ++fields;
        }
        line.clear();
    };
    for (QChar c : text) {
        if (UnicodeText::isLineBreak(c))
            finish();
        else
            line.append(c);
    }
    finish();
    return fields;
}

PageBuilder::PageBuilder(const MarkdownDocument &document, const QUrl &root, const QString &pageFile,
                         const LinkResolver &resolve, const RenderModel::FileExists &fileExists,
                         const HouseStyle *style, bool findsAnchors)
    : RenderSource(document, root, pageFile, resolve, fileExists, style)
{
    if (findsAnchors) {
        QList<HeadingSlugs::Anchor> found = HeadingSlugs::anchors(document);
        anchors.reserve(found.size());
        for (HeadingSlugs::Anchor &anchor : found)
            anchors.insert(anchor.blockID, std::move(anchor.slug));
    }
    blockBuilder.taskMarkers = TaskMarkers::ranges(document);
}

namespace {

// The text of the page's top-level link reference definitions, one block after another.
QByteArray definitionsText(const MarkdownDocument &document)
{
    QList<QByteArray> definitionTexts;
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.kind.is(Tag::linkReferenceDefinitions))
            definitionTexts.append(document.text(block).toUtf8());
    }
    return definitionTexts.join("\n\n");
}

bool isCodeBlock(const MarkdownBlock &block)
{
    return block.kind.is(Tag::fencedCode) || block.kind.is(Tag::indentedCode);
}

// Line breaks in text as the library counts them: LF, CR LF and a lone CR.
int lineBreaks(QByteArrayView text)
{
    int breaks = 0;
    const qsizetype n = text.size();
    const char *data = text.data();
    if (!std::memchr(data, '\r', size_t(n))) {
        for (const char *at = data; (at = static_cast<const char *>(std::memchr(at, '\n', size_t(data + n - at))));
             ++at)
            ++breaks;
        return breaks;
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= n || data[i + 1] != '\n')))
            ++breaks;
    }
    return breaks;
}

// Stands between two blocks of the page parse: a thematic break, which after a
// blank line and at column 1 closes whatever the block before left open but what
// runs on over it (an unclosed fence or HTML block). Without ">" and "`", it leaves
// a page without them the parse's repair walk.
constexpr QByteArrayView blockSeparator = "---\n\n";

qsizetype lineStartBefore(QByteArrayView bytes, qsizetype at)
{
    while (at > 0 && bytes[at - 1] != '\n' && bytes[at - 1] != '\r')
        --at;
    return at;
}

// Whether the last line of a fenced code block closes its fence: the fence's run,
// as long at least, no further in than the opening one (so no further than a closing
// fence may stand), and blanks. Lines with tabs before the fence do not tell.
bool closesItsFence(QByteArrayView bytes, const MarkdownBlock &code)
{
    const auto fenceColumn = [&](qsizetype lineStart, qsizetype end) -> qsizetype {
        qsizetype at = lineStart;
        while (at < end && (bytes[at] == ' ' || bytes[at] == '>' || bytes[at] == '-' || bytes[at] == '*'
                            || bytes[at] == '+' || bytes[at] == '.' || bytes[at] == ')'
                            || (bytes[at] >= '0' && bytes[at] <= '9')))
            ++at;
        return at < end && bytes[at] == code.kind.fence ? at - lineStart : -1;
    };
    const qsizetype end = std::min<qsizetype>(code.range.end, bytes.size());
    const qsizetype firstStart = lineStartBefore(bytes, code.range.start);
    const qsizetype lastStart = lineStartBefore(bytes, end);
    if (lastStart <= code.range.start)
        return false;
    const qsizetype opening = fenceColumn(firstStart, end);
    qsizetype at = lastStart;
    while (at < end && (bytes[at] == ' ' || bytes[at] == '>'))
        ++at;
    const qsizetype column = at - lastStart;
    qsizetype run = 0;
    while (at < end && bytes[at] == code.kind.fence)
        ++at, ++run;
    while (at < end && bytes[at] == ' ')
        ++at;
    return opening >= 0 && column <= opening && run >= code.kind.length && at == end;
}

// Whether a fenced code or HTML block inside the block runs to its end open; an
// indented code block leaves out the blank lines after it.
bool endsInOpenCodeOrHTML(QByteArrayView bytes, const MarkdownBlock &block)
{
    // Most blocks hold none: the walk below would cost them an allocation.
    if (block.children.isEmpty())
        return false;
    bool ends = false;
    forEachBlock(block.children, [&](const MarkdownBlock &inner) {
        if (ends || inner.range.end < block.range.end)
            return;
        ends = inner.kind.is(Tag::htmlBlock) || inner.kind.is(Tag::htmlComment)
            || (inner.kind.is(Tag::fencedCode) && !closesItsFence(bytes, inner));
    });
    return ends;
}

bool holdsOnlyBlankLines(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

} // namespace

const MarkdownReferences &PageBuilder::references()
{
    if (!m_pageReferences)
        m_pageReferences.emplace(definitionsText(document));
    return *m_pageReferences;
}

namespace {

// Whether a block may take its nodes from a parse shared with other blocks; the
// others are never read from one.
bool rendersFromParse(const MarkdownBlock &block)
{
    switch (block.kind.tag) {
    case Tag::footnoteDefinition:
    case Tag::frontMatter:
    case Tag::htmlComment:
    case Tag::linkReferenceDefinitions:
    case Tag::raw:
    case Tag::htmlBlock:
    case Tag::unknown:
        return false;
    default:
        return true;
    }
}

} // namespace

// Each top-level block is parsed as if alone: its bytes and a blank line, with the
// page's top-level reference definitions lent to it as if they followed. One parse
// of several such blocks, a separator after each and the definitions at the end,
// gives the same nodes, but for what one block could lend another: the blocks that
// hold "]:" (a definition of their own) stay out, as do code blocks, parsed without
// the blank line, and a block starting with a byte order mark, which a parse of its
// own skips. Where a block runs on over its separator, the blocks keep their own
// parse. The blocks go in runs of some tens of kilobytes, each parsed when the walk
// reaches it: the nodes of a whole page would take several times its size at once.
void PageBuilder::parseBlocksFrom(qsizetype index)
{
    m_pageNodes.clear();
    m_pageTree.reset();
    if (!m_pageDefinitions)
        m_pageDefinitions = definitionsText(document);
    const qsizetype target = std::max<qsizetype>(64 * 1024, 8 * m_pageDefinitions->size());
    const QList<MarkdownBlock> &blocks = document.blocks();
    QByteArray text;
    struct Placed
    {
        qsizetype index;
        int firstLine;
        int separatorLine;
    };
    QList<Placed> placed;
    int line = 1;
    const qsizetype from = index;
    for (; index < blocks.size() && text.size() < target; ++index) {
        const MarkdownBlock &block = blocks[index];
        if (!rendersFromParse(block))
            continue;
        const QByteArrayView own(bytes.constData() + block.range.start, block.range.size());
        if (isCodeBlock(block) || ReferenceDefinitions::mayHoldDefinition(own) || own.startsWith("\xEF\xBB\xBF"))
            continue;
        const qsizetype placedAt = text.size();
        text.append(own);
        text.append("\n\n");
        const int separatorLine = line + lineBreaks(QByteArrayView(text).sliced(placedAt));
        placed.append({index, line, separatorLine});
        text.append(blockSeparator);
        line = separatorLine + 2;
    }
    m_blocksParsedUpTo = index;
    if (placed.isEmpty())
        return;
    text.append(*m_pageDefinitions);
    MarkdownTree tree = parseForRender(text);
    QList<std::pair<MarkdownNode, MarkdownNode>> found(index - from);
    MarkdownNode node = tree.root().firstChild();
    for (const Placed &at : placed) {
        const MarkdownNode first = node;
        while (node) {
            const auto range = node.sourceRange();
            if (range && range->start.line >= at.separatorLine)
                break;
            node = node.next();
        }
        const auto range = node.sourceRange();
        if (node.type() != MarkdownNode::Type::ThematicBreak || !range || range->start.line != at.separatorLine)
            return;
        for (MarkdownNode own = first; own != node; own = own.next())
            tree.renumberLines(own, at.firstLine);
        found[at.index - from] = {first, node};
        node = node.next();
    }
    m_pageTree.emplace(std::move(tree));
    m_pageNodes = std::move(found);
    m_pageNodesFrom = from;
}

// The page's own parse gives a top-level block the nodes a parse of the block alone
// gives where the library reported one top-level node on just the block's lines and
// read nothing into it from elsewhere: a reference definition outside the top-level
// definitions (nested, or opening another block, footnote definitions among them)
// reaches every block there, and a block starting with a byte order mark is read
// without it alone. The others keep a parse of their own.
bool PageBuilder::takeKeptParse()
{
    std::shared_ptr<const PageParse> parse = document.keptParse();
    if (!parse || parse->topLevel.isEmpty())
        return false;
    const QList<MarkdownBlock> &blocks = document.blocks();
    const QList<PageParse::TopLevel> &nodes = parse->topLevel;
    bool mayReadElsewhere = false;
    for (const MarkdownBlock &block : blocks) {
        if (block.kind.is(Tag::linkReferenceDefinitions)) {
            // Lent to the blocks as the page's definitions: they must be what the
            // library took as definitions, no node's text.
            const auto after = std::partition_point(nodes.begin(), nodes.end(), [&](const PageParse::TopLevel &node) {
                return node.lines.end <= block.range.start;
            });
            if (after != nodes.end() && after->lines.start < block.range.end)
                return false;
            continue;
        }
        if (mayReadElsewhere || block.kind.is(Tag::frontMatter) || isCodeBlock(block))
            continue;
        // A definition's label may run on past its block.
        mayReadElsewhere = ReferenceDefinitions::mayOpenDefinition(bytes, block.range);
    }
    // Where a block may open one, the page's parse read every definition of those
    // blocks, as their text alone gives them (the text that the table extension splits
    // off before a table, which it never reads for definitions, is the table block's),
    // and any other it read came from elsewhere.
    if (mayReadElsewhere && parse->definitionsRead != references().definitionsRead())
        return false;
    QList<std::pair<MarkdownNode, MarkdownNode>> found(blocks.size());
    bool serves = false;
    qsizetype k = 0;
    for (qsizetype index = 0; index < blocks.size(); ++index) {
        const MarkdownBlock &block = blocks[index];
        if (!rendersFromParse(block))
            continue;
        while (k < nodes.size() && nodes[k].lines.start < block.range.start)
            ++k;
        if (k >= nodes.size())
            break;
        const PageParse::TopLevel &node = nodes[k];
        // The block leaves out blank lines the library counts in at the end, which a
        // code or HTML block open there takes into its text. Alone, a block is parsed
        // with a blank line after it (but code, parsed as it stands), which such a
        // block takes in too.
        if (node.lines.start != block.range.start || node.lines.end < block.range.end
            || (node.lines.end > block.range.end
                && (isCodeBlock(block)
                    || !holdsOnlyBlankLines(
                        QByteArrayView(bytes).sliced(block.range.end, node.lines.end - block.range.end))))
            || endsInOpenCodeOrHTML(bytes, block) || (k + 1 < nodes.size() && nodes[k + 1].lines.start < node.lines.end))
            continue;
        if (QByteArrayView(bytes.constData() + block.range.start, block.range.size()).startsWith("\xEF\xBB\xBF"))
            continue;
        // Nodes the library reports no position for (a paragraph the table extension
        // splits off before a table) belong to the block after them.
        MarkdownNode first = node.node;
        while (first.previous() && !first.previous().sourceRange())
            first = first.previous();
        found[index] = {first, node.node.next()};
        serves = true;
    }
    if (!serves)
        return false;
    m_keptParse = std::move(parse);
    m_pageNodes = std::move(found);
    m_pageNodesFrom = 0;
    return true;
}

QList<QString> PageBuilder::nestedHeadingAnchors(const MarkdownBlock &block) const
{
    QList<QString> result;
    if (anchors.isEmpty())
        return result;
    QVarLengthArray<const MarkdownBlock *, 32> stack;
    for (auto it = block.children.crbegin(); it != block.children.crend(); ++it)
        stack.append(&*it);
    while (!stack.isEmpty()) {
        const MarkdownBlock *child = stack.last();
        stack.removeLast();
        if (child->kind.is(Tag::heading)) {
            if (const QString *anchor = anchors.find(child->id))
                result.append(*anchor);
            continue;
        }
        for (auto it = child->children.crbegin(); it != child->children.crend(); ++it)
            stack.append(&*it);
    }
    return result;
}

const std::pair<MarkdownNode, MarkdownNode> *PageBuilder::pageNodesOf(const MarkdownBlock &block) const
{
    if (m_pageNodes.isEmpty())
        return nullptr;
    // Only the page's own top-level blocks have nodes here.
    const MarkdownBlock *const first = document.blocks().constData() + m_pageNodesFrom;
    const std::less<const MarkdownBlock *> before;
    if (before(&block, first) || !before(&block, first + m_pageNodes.size()))
        return nullptr;
    const std::pair<MarkdownNode, MarkdownNode> &nodes = m_pageNodes[&block - first];
    return nodes.first ? &nodes : nullptr;
}

QList<RenderBlock::Kind> &PageBuilder::blockKinds(const MarkdownBlock &block, const std::optional<QString> &anchor)
{
    std::optional<MarkdownTree> own;
    MarkdownNode first, stop;
    if (m_parsesBlocksTogether) {
        const QList<MarkdownBlock> &blocks = document.blocks();
        const qsizetype index = std::distance(blocks.constData(), &block);
        if (index >= m_blocksParsedUpTo && index < blocks.size())
            parseBlocksFrom(index);
    }
    if (const auto *found = pageNodesOf(block)) {
        first = found->first;
        stop = found->second;
    } else {
        QByteArray text = bytes.mid(block.range.start, block.range.size());
        // The page's reference definitions serve links written with brackets. Code
        // uses none and is parsed on its own.
        const bool isCode = isCodeBlock(block);
        if (!isCode)
            text += "\n\n";
        own = parseForRender(text, !isCode && text.contains('[') ? &references() : nullptr);
        first = own->root().firstChild();
    }
    positions.lineTable = std::move(m_spareLines);
    LineTable::buildInto(*positions.lineTable, bytes, block.range.start, block.range.end);
    positions.blockStart = block.range.start;
    positions.blockEnd = block.range.end;
    blockBuilder.nestedAnchors = nestedHeadingAnchors(block);
    // Most blocks make one kind: the list keeps its room from block to block.
    QList<Kind> &kinds = m_kindsFound;
    kinds.clear();
    for (MarkdownNode node = first; node != stop; node = node.next()) {
        if (auto kind = blockBuilder.blockKind(node, anchor, false))
            kinds.append(std::move(*kind));
    }
    if (positions.lineTable)
        m_spareLines = std::move(*positions.lineTable);
    positions.lineTable.reset();
    blockBuilder.nestedAnchors.clear();
    return kinds;
}

std::optional<RenderBlock> PageBuilder::topLevelHTML(const MarkdownBlock &block)
{
    const QByteArray raw = bytes.mid(block.range.start, block.range.size());
    qsizetype from = 0, to = raw.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (from < to && blank(raw[from]))
        ++from;
    while (to > from && blank(raw[to - 1]))
        --to;
    const QByteArray trimmed = raw.mid(from, to - from);
    auto makeImage = [&](const ImageMarkdown &parsed, std::optional<qint64> offset) {
        RenderBlock::Image image;
        image.destination = parsed.source;
        image.alt = parsed.alt;
        if (parsed.title && !parsed.title->isEmpty())
            image.caption = parsed.title;
        image.width = parsed.width;
        image.offset = offset;
        linkBuilder.placeImage(image);
        return image;
    };
    if (const auto parsed = ImageMarkdown::parse(trimmed, 0);
        parsed && parsed->form == ImageMarkdown::Form::html && trimmed.count('<') == 1)
        return RenderBlock{block.id, Kind::image(makeImage(*parsed, std::nullopt)), {}};
    if (const auto found = MediaBuilder::htmlImages(bytes, block.range.start, block.range.end);
        found && found->size() >= 2) {
        QList<RenderBlock::Image> images;
        for (const auto &[parsed, offset] : *found)
            images.append(makeImage(parsed, offset));
        return RenderBlock{block.id, Kind::imageRow(images), {}};
    }
    qint64 lines = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\n' || (raw[i] == '\r' && (i + 1 >= raw.size() || raw[i + 1] != '\n')))
            ++lines;
    }
    if (!raw.isEmpty() && raw.back() != '\n' && raw.back() != '\r')
        ++lines;
    return RenderBlock{block.id, Kind::labelled({RenderBlock::Labelled::Kind::html(lines)}), {}};
}

void PageBuilder::renderTopLevel(const MarkdownBlock &block, TopLevelState &state, QList<RenderBlock> &result)
{
    const qint64 id = block.id;
    auto anchor = [&]() -> std::optional<QString> {
        if (const QString *found = anchors.find(id))
            return *found;
        return std::nullopt;
    };
    switch (block.kind.tag) {
    case Tag::footnoteDefinition:
        state.definitionsFound.append({block.kind.label(), &block});
        return;
    case Tag::frontMatter:
        result.append({id, Kind::labelled({RenderBlock::Labelled::Kind::frontMatter(
                               frontMatterFieldCount(document.text(block)))}), {}});
        return;
    case Tag::htmlComment:
        result.append({id, Kind::labelled({RenderBlock::Labelled::Kind::comment()}), {}});
        return;
    case Tag::linkReferenceDefinitions:
    case Tag::raw:
        return;
    case Tag::htmlBlock:
        if (auto html = topLevelHTML(block))
            result.append(std::move(*html));
        state.contentSeen = true;
        return;
    case Tag::unknown:
        result.append({id, Kind::code(std::nullopt, document.text(block), {}), {}});
        state.contentSeen = true;
        return;
    default:
        break;
    }
    if (block.kind.is(Tag::heading) && block.kind.level == 1 && !state.contentSeen && !state.titleFound) {
        const QList<Kind> &kinds = blockKinds(block, anchor());
        state.titleFound = true;
        state.contentSeen = true;
        if (kinds.isEmpty() || !kinds.first().is(Kind::Tag::heading))
            return;
        const QList<InlineRun> &runs = kinds.first().runs();
        const bool empty = std::all_of(runs.begin(), runs.end(),
                                       [](const InlineRun &run) { return run.text.isEmpty() && !run.atom; });
        if (offersTitleLine && empty) {
            result.append({id, Kind::titleLine(titleLine(titleLineForHeading(block))), {}});
        } else {
            QList<InlineRun> titleRuns = runs;
            editContainers(titleRuns, [](TextContainer &container) {
                container.kind = TextContainer::Kind::of(TextContainer::Kind::Tag::title);
            });
            result.append({id, Kind::title(titleRuns), {}});
        }
        return;
    }
    state.contentSeen = true;
    for (Kind &kind : blockKinds(block, anchor()))
        result.append({id, std::move(kind), {}});
}

QList<RenderBlock> PageBuilder::renderBlocks()
{
    QList<RenderBlock> result;
    // About one render block per page block (and a title line and footnotes): the
    // list grows once, not by doubling.
    result.reserve(document.blocks().size() + 2);
    TopLevelState state;
    m_parsesBlocksTogether = parsesRunsOfBlocks && !(takesKeptParse && takeKeptParse());
    m_blocksParsedUpTo = 0;
    for (const MarkdownBlock &block : document.blocks())
        renderTopLevel(block, state, result);
    m_parsesBlocksTogether = false;
    m_pageNodes.clear();
    m_pageTree.reset();
    m_keptParse.reset();
    QList<std::pair<QString, const MarkdownBlock *>> &definitionsFound = state.definitionsFound;
    const bool titleFound = state.titleFound;
    if (offersTitleLine && !titleFound) {
        const bool afterFrontMatter = !result.isEmpty() && result.first().kind.is(Kind::Tag::labelled)
            && result.first().kind.labelledValue().kind.tag == RenderBlock::Labelled::Kind::Tag::frontMatter;
        result.insert(afterFrontMatter ? 1 : 0,
                      RenderBlock{std::nullopt, Kind::titleLine(titleLine(titleLineBeforeContent())), std::nullopt});
    }
    if (!definitionsFound.isEmpty())
        result.append({std::nullopt, Kind::footnotes(footnotesSection(definitionsFound)), std::nullopt});
    result.squeeze(); // kept with the render
    return result;
}

QList<RenderBlock::Footnote>
PageBuilder::footnotesSection(const QList<std::pair<QString, const MarkdownBlock *>> &definitionsFound)
{
    for (const auto &[label, block] : definitionsFound)
        m_footnoteBodies.insert(label, footnoteBody(*block));
    for (const auto &[label, block] : definitionsFound) {
        if (!runBuilder.footnoteNumbers.contains(label))
            runBuilder.footnoteNumbers.insert(label, runBuilder.footnoteNumbers.size() + 1);
    }
    QList<RenderBlock::Footnote> notes;
    for (auto it = runBuilder.footnoteNumbers.constBegin(); it != runBuilder.footnoteNumbers.constEnd(); ++it)
        notes.append({it.value(), it.key(), m_footnoteBodies.value(it.key())});
    std::sort(notes.begin(), notes.end(), [](const auto &a, const auto &b) { return a.number < b.number; });
    return notes;
}

QList<InlineRun> PageBuilder::footnoteBody(const MarkdownBlock &block)
{
    const qsizetype a = block.range.start;
    const qsizetype e = std::min<qsizetype>(block.range.end, bytes.size());
    const qsizetype bracket = bytes.indexOf(']', a);
    if (bracket >= 0 && bracket < e && bracket + 1 < e && bytes[bracket + 1] == ':') {
        qsizetype o = bracket + 2;
        while (o < e && (bytes[o] == ' ' || bytes[o] == '\t'))
            ++o;
        // Text that starts on the next line, indented, as site generators write it.
        if (o < e && (bytes[o] == '\n' || bytes[o] == '\r')) {
            qsizetype next = o + (bytes[o] == '\r' && o + 1 < e && bytes[o + 1] == '\n' ? 2 : 1);
            const qsizetype indented = next;
            while (next < e && (bytes[next] == ' ' || bytes[next] == '\t'))
                ++next;
            if (next > indented && next < e && bytes[next] != '\n' && bytes[next] != '\r')
                o = next;
        }
        qsizetype p = e;
        while (p > o && (bytes[p - 1] == ' ' || bytes[p - 1] == '\n' || bytes[p - 1] == '\r'))
            --p;
        const QByteArrayView body(bytes.constData() + o, p - o);
        // One paragraph, over one line or more: no blank line inside.
        const auto oneParagraph = [&body] {
            bool lineBlank = false;
            for (const char c : body) {
                if (c == '\n' || c == '\r') {
                    if (lineBlank)
                        return false;
                    lineBlank = true;
                } else if (c != ' ' && c != '\t') {
                    lineBlank = false;
                }
            }
            return true;
        };
        if (oneParagraph()) {
            const auto savedLines = std::move(positions.lineTable);
            const qsizetype savedStart = positions.blockStart, savedEnd = positions.blockEnd;
            positions.lineTable = LineTable::build(bytes, o, p);
            positions.blockStart = a;
            positions.blockEnd = p;
            TextContainer container({o, p}, TextContainer::Kind::of(TextContainer::Kind::Tag::nested),
                                    QStringLiteral("    "), false, ByteRange{a, e});
            QList<InlineRun> runs;
            // Over several lines the text must read as that one paragraph, all of it.
            const bool lines = body.contains('\n') || body.contains('\r');
            if (o < p) {
                QByteArray text = body.toByteArray() + "\n\n";
                const MarkdownTree tree = parseForRender(text, &references());
                const MarkdownNode first = tree.root().firstChild();
                if (first.type() == MarkdownNode::Type::Paragraph && (!lines || !first.next())) {
                    runs = runBuilder.inlineRuns(first, container);
                    containerBuilder.checkContainers(runs);
                }
            }
            const bool read = !lines || (!runs.isEmpty() && runs.first().container);
            if (runs.isEmpty() && !lines) {
                InlineRun empty(QString(), {});
                empty.container = container;
                runs = {empty};
            }
            positions.lineTable = savedLines;
            positions.blockStart = savedStart;
            positions.blockEnd = savedEnd;
            if (read)
                return runs;
        }
    }
    const QString source = document.text(block);
    const qsizetype colon = source.indexOf(QLatin1Char(':'));
    QString rest = colon < 0 ? source : source.mid(colon + 1);
    auto blank = [](QChar c) {
        return c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar(0x2028) && c != QChar(0x2029) && c.isSpace();
    };
    qsizetype from = 0, to = rest.size();
    // Leading line breaks too: text that starts on the next, indented line is the
    // note's first paragraph, not code.
    while (from < to && (blank(rest[from]) || rest[from] == QLatin1Char('\n') || rest[from] == QLatin1Char('\r')))
        ++from;
    while (to > from && blank(rest[to - 1]))
        --to;
    QByteArray text = rest.mid(from, to - from).toUtf8() + "\n\n";
    const auto savedLines = std::move(positions.lineTable);
    positions.lineTable.reset();
    const MarkdownTree tree = parseForRender(text, &references());
    QList<InlineRun> body;
    for (MarkdownNode node = tree.root().firstChild(); node; node = node.next()) {
        if (node.type() != MarkdownNode::Type::Paragraph)
            continue;
        body += runBuilder.looseRuns(node);
    }
    positions.lineTable = savedLines;
    return body;
}

RenderBlock::TitleLine PageBuilder::titleLine(const TextContainer &container) const
{
    const QString hint = QCoreApplication::translate(
        "Preview", "Press Return to start writing. Type / or use Insert to add a table, callout or image.");
    const bool content = hasContentBesidesTitle();
    RenderBlock::TitleLine line;
    line.container = container;
    if (titlePlaceholder) {
        line.placeholder = *titlePlaceholder;
        if (!content)
            line.hint = hint;
    } else if (content) {
        line.placeholder = QCoreApplication::translate("Preview", "Add a title");
    } else {
        line.placeholder = QCoreApplication::translate("Preview", "Untitled");
        line.hint = hint;
    }
    return line;
}

TextContainer PageBuilder::titleLineForHeading(const MarkdownBlock &block) const
{
    const qsizetype a = block.range.start, e = block.range.end;
    qsizetype j = a;
    while (j < e && bytes[j] == ' ')
        ++j;
    while (j < e && bytes[j] == '#')
        ++j;
    TextContainer container({j, j}, TextContainer::Kind::of(TextContainer::Kind::Tag::title), QString(), true,
                            ByteRange{a, e});
    if (j < bytes.size() && (bytes[j] == ' ' || bytes[j] == '\t')) {
        if (j < e) {
            qsizetype k = j;
            while (k < e && (bytes[k] == ' ' || bytes[k] == '\t'))
                ++k;
            container.byteRange = {k, k};
        }
    } else {
        container.setInsertPrefix(QStringLiteral(" "));
    }
    return container;
}

TextContainer PageBuilder::titleLineBeforeContent() const
{
    const QString lineEnding = QString::fromLatin1(MarkdownSource::rawValue(document.source().effectiveLineEnding()));
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.kind.is(Tag::frontMatter) || block.kind.is(Tag::linkReferenceDefinitions) || block.kind.is(Tag::raw))
            continue;
        const qsizetype s = block.range.start;
        TextContainer container({s, s}, TextContainer::Kind::of(TextContainer::Kind::Tag::title), QString(), true,
                                ByteRange{0, 0});
        container.pending = TextContainer::Pending::before;
        container.setInsertPrefix(lineEnding + lineEnding);
        container.setPendingPrefix(QStringLiteral("# "));
        return container;
    }
    const qsizetype end = bytes.size();
    TextContainer container({end, end}, TextContainer::Kind::of(TextContainer::Kind::Tag::title), QString(), true,
                            ByteRange{0, 0});
    container.pending = TextContainer::Pending::before;
    container.setInsertPrefix(lineEnding);
    const bool needsBreak = !bytes.isEmpty() && bytes.back() != '\n' && bytes.back() != '\r';
    container.setPendingPrefix(needsBreak ? lineEnding + QStringLiteral("# ") : QStringLiteral("# "));
    return container;
}

bool PageBuilder::hasContentBesidesTitle() const
{
    bool firstOther = true;
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.kind.is(Tag::frontMatter) || block.kind.is(Tag::linkReferenceDefinitions) || block.kind.is(Tag::raw))
            continue;
        if (firstOther && block.kind.is(Tag::heading) && block.kind.level == 1) {
            firstOther = false;
            continue;
        }
        return true;
    }
    return false;
}

namespace RenderModel {

QList<RenderBlock> build(const MarkdownDocument &document, const QUrl &root, const QString &pageFile,
                         bool offersTitleLine, const std::optional<QString> &titlePlaceholder,
                         const LinkResolver &resolve, const FileExists &fileExists)
{
    if (!document.source().isUTF8() || document.source().containsNUL())
        return {};
    PageBuilder builder(document, root, pageFile, resolve, fileExists);
    builder.offersTitleLine = offersTitleLine;
    builder.titlePlaceholder = titlePlaceholder;
    QList<RenderBlock> blocks = builder.renderBlocks();
    // Render blocks come in the order of the page's blocks, whose ids are unique: each
    // source is looked for at the page block of the render block before and the one
    // after it, and only where neither is it among all of them.
    const QList<MarkdownBlock> &sources = document.blocks();
    std::optional<QHash<qint64, qint64>> starts;
    qsizetype next = 0; // the page block after the last one found
    for (RenderBlock &block : blocks) {
        if (!block.sourceID)
            continue;
        const qint64 id = *block.sourceID;
        if (next > 0 && sources[next - 1].id == id) {
            block.sourceOffset = sources[next - 1].range.start;
        } else if (next < sources.size() && sources[next].id == id) {
            block.sourceOffset = sources[next++].range.start;
        } else {
            if (!starts) {
                starts.emplace();
                for (const MarkdownBlock &source : sources)
                    starts->insert(source.id, source.range.start);
            }
            if (const auto found = starts->constFind(id); found != starts->constEnd())
                block.sourceOffset = *found;
        }
    }
    return blocks;
}

} // namespace RenderModel
} // namespace Tarvel
