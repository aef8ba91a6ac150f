/*
 * Builds the render kind of a Markdown node by recursive descent. The node's type picks the
 * branch; list items and quotes send their children back through blockKind, while code, tables and
 * media go to their own builders. The queues of task markers and nested heading anchors are
 * consumed from the front, so nodes have to be visited in page order and each task item or nested
 * heading has to take its entry even when it is flattened. List items also hand state to the
 * container and position builders through shared fields, which are set before a child is built and
 * cleared afterwards.
 */
#include "Preview/Render/BlockBuilder_p.h"

#include "MarkdownCore/ListItems.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/UnicodeText.h"
#include "Preview/Render/CodeBlockBuilder_p.h"
#include "Preview/Render/ContainerBuilder_p.h"
#include "Preview/Render/InlineRunBuilder_p.h"
#include "Preview/Render/LinkBuilder_p.h"
#include "Preview/Render/MediaBuilder_p.h"
#include "Preview/Render/RenderSource_p.h"
#include "Preview/Render/SourcePositions_p.h"
#include "Preview/Render/TableBuilder_p.h"

namespace Tarvel {

using Type = MarkdownNode::Type;
using Kind = RenderBlock::Kind;
using ContainerTag = TextContainer::Kind::Tag;

namespace {

// Whether the plain text of a paragraph (see plainText), trimmed of horizontal
// blanks, is "[ ]", "[x]" or "[X]". ASCII text is read only up to the first byte that
// rules it out; text with any other character is trimmed whole.
bool isBareCheckbox(const MarkdownNode &paragraph)
{
    // For " [x] " the leading blank is skipped at 0, "[" makes it 1, "x" 2 and "]" 3; after that
    // only blanks may follow. The count carries over from node to node, since the three characters
    // may be split among several text nodes.
    int matched = 0; // of "[", the mark and "]"
    for (MarkdownNode current = paragraph.firstChild(); current; current = current.nextInPreOrder(paragraph)) {
        const Type type = current.type();
        if (type != Type::Text && type != Type::Code)
            continue;
        for (const char c : current.literalView()) {
            if (uchar(c) >= 0x80) {
                const QString plain = UnicodeText::trimmedHorizontal(InlineRunBuilder::plainText(paragraph));
                return plain == QLatin1String("[ ]") || plain == QLatin1String("[x]") || plain == QLatin1String("[X]");
            }
            const bool blank = c == ' ' || c == '\t';
            if (matched == 0 && blank)
                continue;
            if (matched == 3) {
                if (!blank)
                    return false;
                continue;
            }
            const bool fits = matched == 0 ? c == '[' : matched == 1 ? c == ' ' || c == 'x' || c == 'X' : c == ']';
            if (!fits)
                return false;
            ++matched;
        }
    }
    return matched == 3;
}

// Counts one level of nesting for as long as it lives, so that every return from blockKind
// restores the depth.
struct NestingGuard
{
    // The pre-increment yields the counter itself, so the member refers to the caller's variable
    // and the destructor lowers that one.
    explicit NestingGuard(int &depth) : depth(++depth) {}
    ~NestingGuard() { --depth; }
    int &depth;
};

} // namespace

// The source and the builders are held by reference and must outlive this object.
BlockBuilder::BlockBuilder(const RenderSource &source, const Builders &builders)
    : m_source(source), m_bytes(source.bytes), m_positions(builders.positions), m_links(builders.links),
      m_runs(builders.runs), m_containers(builders.containers), m_media(builders.media), m_code(builders.code),
      m_tables(builders.tables)
{
}

std::optional<Kind> BlockBuilder::blockKind(const MarkdownNode &node, const std::optional<QString> &anchor, bool nested)
{
    // At the limit the subtree is read by a loop instead of further recursion, which bounds the
    // stack depth however deeply a page nests its blocks.
    if (m_nesting >= RenderSource::maximumNesting)
        return flattenedBlock(node);
    const NestingGuard guard(m_nesting);
    switch (node.type()) {
    case Type::Heading: {
        std::optional<QString> headingAnchor = anchor;
        TextContainer::Kind containerKind = TextContainer::Kind::heading(node.headingLevel());
        // A nested heading ignores the anchor argument and takes the front of the queue; when the
        // queue is empty it has no anchor.
        if (nested) {
            headingAnchor = nestedAnchors.isEmpty() ? std::nullopt : std::optional<QString>(nestedAnchors.takeFirst());
            containerKind = TextContainer::Kind::of(ContainerTag::nested);
        }
        InlineRunBuilder::ArenaRoom room;
        const auto container = m_containers.textContainer(node, containerKind, 0, room);
        QList<InlineRun> runs = m_runs.inlineRuns(node, container, room);
        // An empty heading is one empty run of its container, so its line takes typing.
        if (runs.isEmpty() && container) {
            InlineRun empty;
            empty.container = *container;
            runs.append(std::move(empty));
        }
        m_containers.checkContainers(runs);
        return Kind::heading(node.headingLevel(), headingAnchor, std::move(runs));
    }
    case Type::Paragraph: {
        // Media is tried first, so a paragraph that becomes a media block gets no text container.
        if (auto media = m_media.mediaKind(node))
            return media;
        InlineRunBuilder::ArenaRoom room;
        const auto container = m_containers.textContainer(
            node, TextContainer::Kind::of(nested ? ContainerTag::nested : ContainerTag::paragraph), 0, room);
        QList<InlineRun> runs = m_runs.inlineRuns(node, container, room);
        m_containers.checkContainers(runs);
        return Kind::paragraph(std::move(runs));
    }
    case Type::List: {
        const bool ordered = node.listType() == MarkdownNode::ListType::Ordered;
        // The items are kept with the render: a list of their exact size, grown once.
        qsizetype count = 0;
        for (MarkdownNode item = node.firstChild(); item; item = item.next())
            ++count;
        QList<RenderBlock::ListItem> items;
        items.reserve(count);
        for (MarkdownNode item = node.firstChild(); item; item = item.next()) {
            // The next item's text is loaded while this one is built.
            if (const MarkdownNode following = item.next())
                following.firstChild().prefetchContent();
            items.append(listItemBlock(item, ordered));
        }
        return Kind::list(ordered, ordered ? node.listStart() : 1, std::move(items));
    }
    case Type::BlockQuote:
        return quoteKind(node);
    case Type::CodeBlock:
        return m_code.codeKind(node);
    case Type::Table:
        return Kind::table(m_tables.renderTable(node));
    case Type::ThematicBreak:
        return Kind::divider();
    case Type::HtmlBlock:
        return htmlBlockKind(node);
    // Other node types have no block of their own; list items and quotes then leave such a child
    // out of their content.
    default:
        return std::nullopt;
    }
}

// Walks the subtree in page order and joins its text: a quote holding the paragraphs "a" and "b"
// becomes "a b".
std::optional<Kind> BlockBuilder::flattenedBlock(const MarkdownNode &node)
{
    // The task markers and heading anchors of the subtree leave their queues with it,
    // so the blocks after it take their own.
    QString text;
    bool lineEnded = false;
    for (MarkdownNode current = node; current; current = current.nextInPreOrder(node)) {
        switch (current.type()) {
        case Type::Item:
            if (current.checkbox() != MarkdownNode::Checkbox::None && !taskMarkers.isEmpty())
                taskMarkers.removeFirst();
            break;
        case Type::Heading:
            if (!nestedAnchors.isEmpty())
                nestedAnchors.removeFirst();
            break;
        case Type::Text:
        case Type::Code:
        case Type::CodeBlock:
        case Type::HtmlBlock:
            // The flag waits for the next piece of text, so breaks at the beginning or the end add
            // no space and several in a row add just one.
            if (lineEnded && !text.isEmpty())
                text += QLatin1Char(' ');
            lineEnded = false;
            text += QString::fromUtf8(current.literal()).simplified();
            break;
        case Type::SoftBreak:
        case Type::LineBreak:
        case Type::Paragraph:
            lineEnded = true;
            break;
        default:
            break;
        }
    }
    if (text.isEmpty())
        return std::nullopt;
    return Kind::paragraph({InlineRun(text, {})});
}

// Works in two stages: the children are built through blockKind, then an item that is a bare
// checkbox or has no content gets an empty paragraph and a zero-length container in the source,
// which gives typing a place to go.
RenderBlock::ListItem BlockBuilder::listItemBlock(const MarkdownNode &item, bool ordered)
{
    using ListType = TextContainer::ListType;
    RenderBlock::ListItem result;
    const MarkdownNode::Checkbox checkbox = item.checkbox();
    const bool isTask = checkbox != MarkdownNode::Checkbox::None;
    // A checkbox outranks the numbering: a task in an ordered list has the task type.
    const ListType type = isTask ? ListType::task : ordered ? ListType::numbered : ListType::bulleted;
    // The marker is taken before the children are built; otherwise a task in a nested list would
    // take this item's marker from the front of the queue.
    if (isTask && !taskMarkers.isEmpty())
        result.taskMarker = taskMarkers.takeFirst();
    const auto itemRange = item.sourceRange();
    const std::optional<qint64> itemStart = itemRange ? m_positions.sourceOffset(itemRange->start) : std::nullopt;

    // The content is kept with the render: a list of its size, grown once.
    qsizetype children = 0;
    for (MarkdownNode child = item.firstChild(); child; child = child.next())
        ++children;
    if (children > 0)
        result.content.reserve(children);
    qsizetype position = 0;
    for (MarkdownNode child = item.firstChild(); child; child = child.next(), ++position) {
        // Only the first child is offered the item's type. Both shared fields are set afresh for
        // each child, because a nested list item built in between clears them on its way out.
        m_containers.pendingListItem = position == 0 ? std::optional<ListType>(type) : std::nullopt;
        m_positions.taskShift.reset();
        // The shift pairs the paragraph's first line with the distance in bytes from the marker's
        // end to the content's start. It has to be set before blockKind builds the paragraph.
        if (isTask && position == 0 && child.type() == Type::Paragraph && item.checkboxShiftsContinuationColumns()) {
            const auto childRange = child.sourceRange();
            if (childRange && itemStart && *itemStart < m_bytes.size()) {
                const auto line = ListItems::parseLine(*itemStart, m_bytes, true);
                m_positions.taskShift =
                    std::pair<qint64, qint64>(childRange->start.line, line.contentStart - line.markerEnd);
            }
        }
        // The item's children count as nested, so a heading among them takes its anchor from the
        // queue. A child without a render kind is skipped, which can leave the content empty.
        if (auto kind = blockKind(child, std::nullopt, true))
            result.content.append(std::move(*kind));
    }
    // Cleared so that this item's type and shift do not reach text built after it.
    m_containers.pendingListItem.reset();
    m_positions.taskShift.reset();
    if (isTask)
        result.checked = checkbox == MarkdownNode::Checkbox::Checked;

    // Starts and ends at the same byte, as there is no text yet; the prefix holds what the source
    // lacks before the first typed character.
    auto emptyContainer = [&](qsizetype c, ListType listType, QString insertPrefix) {
        TextContainer container({c, c}, TextContainer::Kind::of(ContainerTag::nested), QString(), false);
        container.setInsertPrefix(std::move(insertPrefix));
        container.listItem = listType;
        return container;
    };

    const MarkdownNode only = item.firstChild();
    // An item whose node reports no checkbox is still shown as a task when its only child is a
    // paragraph reading "[ ]" or "[x]". Its marker comes from the parsed line, so the queue of
    // task markers stays untouched.
    if (!isTask && only && !only.next() && only.type() == Type::Paragraph) {
        if (isBareCheckbox(only)) {
            if (itemStart && *itemStart < m_bytes.size()) {
                const auto line = ListItems::parseLine(*itemStart, m_bytes, true);
                if (line.checkbox && line.checkbox->start + 1 < m_bytes.size()) {
                    // For "- [x]" starting at byte 10, the checkbox starts at 12 and its mark is
                    // byte 13: it is not a space, so the item is checked and the marker range is
                    // 13 to 14.
                    const qsizetype b = line.checkbox->start;
                    result.checked = m_bytes[b + 1] != ' ';
                    result.taskMarker = ByteRange{b + 1, b + 2};
                    result.content = {Kind::paragraph({})};
                    const qsizetype c = line.contentStart;
                    // When the content starts right at the checkbox's end, nothing separates the
                    // two, so the prefix supplies a space.
                    result.emptyContainer = emptyContainer(c, ListType::task,
                                                           line.checkbox->end == c ? QStringLiteral(" ") : QString());
                    return result;
                }
            }
        }
    }
    if (result.content.isEmpty() && itemStart && *itemStart < m_bytes.size()) {
        const qsizetype s = *itemStart;
        const auto line = ListItems::parseLine(s, m_bytes, isTask);
        const qsizetype c = line.contentStart;
        // The first comparison keeps the look back within the item. Without a blank before the
        // content the prefix adds one, so typed text does not run into the marker.
        const bool blankBefore = s < c && (m_bytes[c - 1] == ' ' || m_bytes[c - 1] == '\t');
        result.content = {Kind::paragraph({})};
        result.emptyContainer = emptyContainer(c, type, blankBefore ? QString() : QStringLiteral(" "));
    }
    return result;
}

// Decides between a callout and a plain quote by the first text node of the first paragraph, then
// builds the remaining children the same way for both. An unrecognised type leaves the block a
// plain quote with its marker text intact.
Kind BlockBuilder::quoteKind(const MarkdownNode &quote)
{
    QList<MarkdownNode> children = quote.children();
    std::optional<MarkdownBlock::AlertType> alert;
    QString marker;
    if (!children.isEmpty() && children.first().type() == Type::Paragraph) {
        const MarkdownNode text = children.first().firstChild();
        if (text.type() == Type::Text) {
            marker = QString::fromUtf8(text.literal());
            // For "[!NOTE]", 7 characters long, mid(2, 4) gives "NOTE"; the lookup decides whether
            // that is a known type.
            if (marker.startsWith(QLatin1String("[!")) && marker.endsWith(QLatin1Char(']')) && marker.size() >= 3)
                alert = MarkdownBlock::alertTypeFromRaw(marker.mid(2, marker.size() - 3));
        }
    }
    Kind result;
    if (alert) {
        // Taken out of the list because its remaining text is handled here; the loop over the
        // children must not build it again.
        const MarkdownNode paragraph = children.takeFirst();
        InlineRunBuilder::ArenaRoom room;
        const auto container =
            m_containers.textContainer(paragraph, TextContainer::Kind::of(ContainerTag::nested), 2, room);
        QList<InlineRun> runs = m_runs.inlineRuns(paragraph, container, room);
        // Cuts the marker, then the spaces and line separators (U+2028) behind it, so "[!NOTE]", a
        // separator and "Body" leave "Body". A run left with no text is dropped.
        if (!runs.isEmpty() && runs.first().text.startsWith(marker)) {
            QString rest = runs.first().text.mid(marker.size());
            qsizetype skip = 0;
            while (skip < rest.size() && (rest[skip] == QLatin1Char(' ') || rest[skip] == QChar(0x2028)))
                ++skip;
            rest = rest.mid(skip);
            if (rest.isEmpty())
                runs.removeFirst();
            else
                runs.first().text = rest;
        }
        // The break or space behind the marker may also be an atom of its own, which would
        // otherwise open the body.
        if (!runs.isEmpty() && runs.first().atom
            && (runs.first().text == QLatin1String(" ") || runs.first().text == QString(QChar(0x2028))))
            runs.removeFirst();
        m_containers.checkContainers(runs);
        QList<Kind> content;
        // Looks from the node after the marker text onwards; media found there replaces the
        // paragraph's runs.
        if (auto media = m_media.mediaKindFrom(paragraph.firstChild().next()))
            content = {*media};
        else if (!runs.isEmpty())
            content = {Kind::paragraph(runs)};
        for (const MarkdownNode &child : children) {
            if (auto kind = blockKind(child, std::nullopt, true))
                content.append(std::move(*kind));
        }
        // A callout with nothing but its marker line still gets a line to type on, if its place in
        // the source is known.
        if (content.isEmpty()) {
            if (auto run = emptyQuoteRun(quote, true))
                content = {Kind::paragraph({*run})};
        }
        result = Kind::callout(*alert, content);
    } else {
        QList<Kind> content;
        for (const MarkdownNode &child : children) {
            if (auto kind = blockKind(child, std::nullopt, true))
                content.append(std::move(*kind));
        }
        if (content.isEmpty()) {
            if (auto run = emptyQuoteRun(quote, false))
                content = {Kind::paragraph({*run})};
        }
        result = Kind::quote(content);
    }
    return result;
}

// Makes a textless run whose zero-length container sits at the end of the quote's first line. It
// gives none without a line table or a source position for the quote.
std::optional<InlineRun> BlockBuilder::emptyQuoteRun(const MarkdownNode &quote, bool callout) const
{
    if (!m_positions.lineTable || m_positions.lineTable->lineCount() == 0)
        return std::nullopt;
    const auto range = quote.sourceRange();
    const std::optional<qint64> start = range ? m_positions.sourceOffset(range->start) : std::nullopt;
    if (!start)
        return std::nullopt;
    // A plain quote that has child nodes is not empty in the source, even if none of them has a
    // render kind.
    if (!callout && quote.firstChild())
        return std::nullopt;
    // The quote starts at h, and p is where the content of that line ends. The prefix repeats what
    // stands before the quote on its line and adds a marker: for "> > [!NOTE]" with h at the
    // second ">", it is "> > ".
    const qsizetype h = *start;
    const qsizetype m = m_positions.lineTable->line(h);
    const qsizetype p = m_positions.lineTable->contentEnd(m);
    const QString prefix = m_source.pageText(m_positions.lineTable->lineStart(m), h) + QStringLiteral("> ");
    QString insertPrefix;
    // A callout's body begins on a line of its own, so its insert prefix is a line break and the
    // quote prefix. A plain quote stays on its line and needs just a space, and only when the
    // content ends right after the ">".
    if (callout) {
        // The body's first line ends the marker line with that line's own break.
        QString lineBreak =
            QString::fromLatin1(MarkdownSource::rawValue(m_source.document.source().effectiveLineEnding()));
        // The "\r" is tested first so that a "\r\n" pair is copied whole. The document's line
        // ending remains only where the marker line has no break to copy.
        if (p < m_bytes.size() && m_bytes[p] == '\r')
            lineBreak =
                p + 1 < m_bytes.size() && m_bytes[p + 1] == '\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
        else if (p < m_bytes.size() && m_bytes[p] == '\n')
            lineBreak = QStringLiteral("\n");
        insertPrefix = lineBreak + prefix;
    }
    else if (p == h + 1)
        insertPrefix = QStringLiteral(" ");
    TextContainer container({p, p}, TextContainer::Kind::of(ContainerTag::nested), prefix, false);
    container.setInsertPrefix(insertPrefix);
    InlineRun run(QString(), {});
    run.container = container;
    return run;
}

// Tries images first, then a comment, and last a label with the line count. The image search needs
// byte offsets, so a block without a source position goes straight to the labels.
std::optional<Kind> BlockBuilder::htmlBlockKind(const MarkdownNode &html) const
{
    const auto range = html.sourceRange();
    const std::optional<qint64> start = range ? m_positions.sourceOffset(range->start) : std::nullopt;
    const std::optional<qint64> end = range ? m_positions.sourceOffset(range->end) : std::nullopt;
    if (start && end) {
        // Carries the end on to the line break, so that the search covers the whole last line, but
        // not past the top-level block or the bytes.
        qsizetype e = *end;
        while (e < m_positions.blockEnd && e < m_bytes.size() && m_bytes[e] != '\n')
            ++e;
        if (const auto found = MediaBuilder::htmlImages(m_bytes, *start, e)) {
            QList<RenderBlock::Image> images;
            for (const auto &[parsed, offset] : *found) {
                RenderBlock::Image image;
                image.destination = parsed.source;
                image.alt = parsed.alt;
                // An empty title counts as no caption.
                if (parsed.title && !parsed.title->isEmpty())
                    image.caption = parsed.title;
                image.width = parsed.width;
                m_links.placeImage(image);
                // The found offset counts from the HTML's start, the stored one from the block's:
                // with start 120, offset 5 and block start 100 it is 25.
                image.offset = *start + offset - m_positions.blockStart;
                images.append(image);
            }
            if (images.size() == 1)
                return Kind::image(images.first());
            return Kind::imageRow(images);
        }
    }
    const QByteArray raw = html.literal();
    if (raw.startsWith("<!--"))
        return Kind::labelled({RenderBlock::Labelled::Kind::comment()});
    qint64 lines = 0;
    qsizetype lineStart = 0;
    // Runs one step past the last byte, so that a last line without a break is counted. Empty
    // lines are not: "<p>\n\n</p>\r\n" gives 2, with the "\r\n" taken as one break.
    for (qsizetype i = 0; i <= raw.size(); ++i) {
        const bool atEnd = i == raw.size();
        if (atEnd || raw[i] == '\n' || raw[i] == '\r') {
            if (i > lineStart)
                ++lines;
            if (!atEnd && raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            lineStart = i + 1;
        }
    }
    return Kind::labelled({RenderBlock::Labelled::Kind::html(lines)});
}

} // namespace Tarvel
