#include "MarkdownCore/ListItems.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/TaskMarkers.h"
#include "Preview/Render/PageBuilder_p.h"
#include "Platform/UnicodeText.h"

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
    int matched = 0; // of "[", the mark and "]"
    for (MarkdownNode current = paragraph.firstChild(); current; current = current.nextInPreOrder(paragraph)) {
        const Type type = current.type();
        if (type != Type::Text && type != Type::Code)
            continue;
        for (const char c : current.literalView()) {
            if (uchar(c) >= 0x80) {
                const QString plain = UnicodeText::trimmedHorizontal(RenderContext::plainText(paragraph));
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

struct NestingGuard
{
    explicit NestingGuard(int &depth) : depth(++depth) {}
    ~NestingGuard() { --depth; }
    int &depth;
};

} // namespace

std::optional<Kind> RenderContext::blockKind(const MarkdownNode &node, const std::optional<QString> &anchor, bool nested)
{
    if (blockNesting >= maximumNesting)
        return flattenedBlock(node);
    const NestingGuard guard(blockNesting);
    switch (node.type()) {
    case Type::Heading: {
        std::optional<QString> headingAnchor = anchor;
        TextContainer::Kind containerKind = TextContainer::Kind::heading(node.headingLevel());
        if (nested) {
            headingAnchor = nestedAnchors.isEmpty() ? std::nullopt : std::optional<QString>(nestedAnchors.takeFirst());
            containerKind = TextContainer::Kind::of(ContainerTag::nested);
        }
        const auto container = textContainer(node, containerKind, 0);
        QList<InlineRun> runs = inlineRuns(node, container);
        checkContainers(runs);
        return Kind::heading(node.headingLevel(), headingAnchor, std::move(runs));
    }
    case Type::Paragraph: {
        if (auto media = mediaKind(node))
            return media;
        const auto container = textContainer(node, TextContainer::Kind::of(nested ? ContainerTag::nested : ContainerTag::paragraph), 0);
        QList<InlineRun> runs = inlineRuns(node, container);
        checkContainers(runs);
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
        return codeKind(node);
    case Type::Table:
        return Kind::table(renderTable(node));
    case Type::ThematicBreak:
        return Kind::divider();
    case Type::HtmlBlock:
        return htmlBlockKind(node);
    default:
        return std::nullopt;
    }
}

std::optional<Kind> RenderContext::flattenedBlock(const MarkdownNode &node)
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

RenderBlock::ListItem RenderContext::listItemBlock(const MarkdownNode &item, bool ordered)
{
    using ListType = TextContainer::ListType;
    RenderBlock::ListItem result;
    const MarkdownNode::Checkbox checkbox = item.checkbox();
    const bool isTask = checkbox != MarkdownNode::Checkbox::None;
    const ListType type = isTask ? ListType::task : ordered ? ListType::numbered : ListType::bulleted;
    if (isTask && !taskMarkers.isEmpty())
        result.taskMarker = taskMarkers.takeFirst();
    const auto itemRange = item.sourceRange();
    const std::optional<qint64> itemStart = itemRange ? sourceOffset(itemRange->start) : std::nullopt;

    // The content is kept with the render: a list of its size, grown once.
    qsizetype children = 0;
    for (MarkdownNode child = item.firstChild(); child; child = child.next())
        ++children;
    if (children > 0)
        result.content.reserve(children);
    qsizetype position = 0;
    for (MarkdownNode child = item.firstChild(); child; child = child.next(), ++position) {
        itemType = position == 0 ? std::optional<ListType>(type) : std::nullopt;
        taskShift.reset();
        if (isTask && position == 0 && child.type() == Type::Paragraph && item.checkboxShiftsContinuationColumns()) {
            const auto childRange = child.sourceRange();
            if (childRange && itemStart && *itemStart < bytes.size()) {
                const auto line = ListItems::parseLine(*itemStart, bytes, true);
                taskShift = std::pair<qint64, qint64>(childRange->start.line, line.contentStart - line.markerEnd);
            }
        }
        if (auto kind = blockKind(child, std::nullopt, true))
            result.content.append(std::move(*kind));
    }
    itemType.reset();
    taskShift.reset();
    if (isTask)
        result.checked = checkbox == MarkdownNode::Checkbox::Checked;

    auto emptyContainer = [&](qsizetype c, ListType listType, QString insertPrefix) {
        TextContainer container({c, c}, TextContainer::Kind::of(ContainerTag::nested), QString(), false);
        container.setInsertPrefix(std::move(insertPrefix));
        container.listItem = listType;
        return container;
    };

    const MarkdownNode only = item.firstChild();
    if (!isTask && only && !only.next() && only.type() == Type::Paragraph) {
        if (isBareCheckbox(only)) {
            if (itemStart && *itemStart < bytes.size()) {
                const auto line = ListItems::parseLine(*itemStart, bytes, true);
                if (line.checkbox && line.checkbox->start + 1 < bytes.size()) {
                    const qsizetype b = line.checkbox->start;
                    result.checked = bytes[b + 1] != ' ';
                    result.taskMarker = ByteRange{b + 1, b + 2};
                    result.content = {Kind::paragraph({})};
                    const qsizetype c = line.contentStart;
                    result.emptyContainer = emptyContainer(c, ListType::task,
                                                           line.checkbox->end == c ? QStringLiteral(" ") : QString());
                    return result;
                }
            }
        }
    }
    if (result.content.isEmpty() && itemStart && *itemStart < bytes.size()) {
        const qsizetype s = *itemStart;
        const auto line = ListItems::parseLine(s, bytes, isTask);
        const qsizetype c = line.contentStart;
        const bool blankBefore = s < c && (bytes[c - 1] == ' ' || bytes[c - 1] == '\t');
        result.content = {Kind::paragraph({})};
        result.emptyContainer = emptyContainer(c, type, blankBefore ? QString() : QStringLiteral(" "));
    }
    return result;
}

Kind RenderContext::quoteKind(const MarkdownNode &quote)
{
    ++quoteDepth;
    QList<MarkdownNode> children = quote.children();
    std::optional<MarkdownBlock::AlertType> alert;
    QString marker;
    if (!children.isEmpty() && children.first().type() == Type::Paragraph) {
        const MarkdownNode text = children.first().firstChild();
        if (text.type() == Type::Text) {
            marker = QString::fromUtf8(text.literal());
            if (marker.startsWith(QLatin1String("[!")) && marker.endsWith(QLatin1Char(']')) && marker.size() >= 3)
                alert = MarkdownBlock::alertTypeFromRaw(marker.mid(2, marker.size() - 3));
        }
    }
    Kind result;
    if (alert) {
        const MarkdownNode paragraph = children.takeFirst();
        const auto container = textContainer(paragraph, TextContainer::Kind::of(ContainerTag::nested), 2);
        QList<InlineRun> runs = inlineRuns(paragraph, container);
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
        if (!runs.isEmpty() && runs.first().atom
            && (runs.first().text == QLatin1String(" ") || runs.first().text == QString(QChar(0x2028))))
            runs.removeFirst();
        checkContainers(runs);
        QList<Kind> content;
        if (auto media = mediaKindFrom(paragraph.firstChild().next()))
            content = {*media};
        else if (!runs.isEmpty())
            content = {Kind::paragraph(runs)};
        for (const MarkdownNode &child : children) {
            if (auto kind = blockKind(child, std::nullopt, true))
                content.append(std::move(*kind));
        }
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
    --quoteDepth;
    return result;
}

std::optional<InlineRun> RenderContext::emptyQuoteRun(const MarkdownNode &quote, bool callout)
{
    if (!lineTable || lineTable->lineCount() == 0)
        return std::nullopt;
    const auto range = quote.sourceRange();
    const std::optional<qint64> start = range ? sourceOffset(range->start) : std::nullopt;
    if (!start)
        return std::nullopt;
    if (!callout && quote.firstChild())
        return std::nullopt;
    const qsizetype h = *start;
    const qsizetype m = lineTable->line(h);
    const qsizetype p = lineTable->contentEnd(m);
    const QString prefix = pageText(lineTable->lineStart(m), h) + QStringLiteral("> ");
    QString insertPrefix;
    if (callout) {
        // The body's first line ends the marker line with that line's own break.
        QString lineBreak = QString::fromLatin1(MarkdownSource::rawValue(document.source().effectiveLineEnding()));
        if (p < bytes.size() && bytes[p] == '\r')
            lineBreak = p + 1 < bytes.size() && bytes[p + 1] == '\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
        else if (p < bytes.size() && bytes[p] == '\n')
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

std::optional<Kind> RenderContext::htmlBlockKind(const MarkdownNode &html)
{
    const auto range = html.sourceRange();
    const std::optional<qint64> start = range ? sourceOffset(range->start) : std::nullopt;
    const std::optional<qint64> end = range ? sourceOffset(range->end) : std::nullopt;
    if (start && end) {
        qsizetype e = *end;
        while (e < blockEnd && e < bytes.size() && bytes[e] != '\n')
            ++e;
        if (const auto found = htmlImages(bytes, *start, e)) {
            QList<RenderBlock::Image> images;
            for (const auto &[parsed, offset] : *found) {
                RenderBlock::Image image;
                image.destination = parsed.source;
                image.alt = parsed.alt;
                if (parsed.title && !parsed.title->isEmpty())
                    image.caption = parsed.title;
                image.width = parsed.width;
                links.placeImage(image);
                image.offset = *start + offset - blockStart;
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
