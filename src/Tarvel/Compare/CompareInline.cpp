/*
 * Converts Markdown to a flat run of Qt rich text by parsing it into a tree and walking that tree
 * in document order. Leaf nodes write their escaped text, while containers write an opening tag,
 * have their children visited and then write the closing tag. Blocks are separated by line breaks
 * instead of block elements. The walk keeps its own stack of entered nodes, whose closing tags are
 * written as their last child ends.
 */
#include "Tarvel/Compare/CompareInline.h"

#include "Platform/MarkdownTree.h"

#include <QList>

namespace Tarvel::CompareInline {

namespace {

using Type = MarkdownNode::Type;

// Text from the document has to pass through here before it joins the output; otherwise a "<" in
// it would be read as markup.
QString escaped(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8).toHtmlEscaped();
}

// The tags that open and close a node's content.
std::pair<QString, QString> tagsOf(const MarkdownNode &node)
{
    switch (node.type()) {
    case Type::Strong: return {QStringLiteral("<b>"), QStringLiteral("</b>")};
    case Type::Emphasis: return {QStringLiteral("<i>"), QStringLiteral("</i>")};
    case Type::Strikethrough: return {QStringLiteral("<s>"), QStringLiteral("</s>")};
    case Type::Link: return {QStringLiteral("<u>"), QStringLiteral("</u>")};
    // Other nodes get no tags but are still entered, so the text inside them is kept.
    default: return {};
    }
}

// Containers such as lists are absent because their items start the new lines; listing both would
// put two breaks before the first item.
bool isBlockBreak(Type type)
{
    return type == Type::Paragraph || type == Type::Heading || type == Type::Item || type == Type::CodeBlock
        || type == Type::HtmlBlock || type == Type::ThematicBreak || type == Type::TableRow;
}

} // namespace

QString html(const QString &markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    MarkdownTree::Options options;
    // With this off, a bare web address stays ordinary text instead of becoming a link node, so it
    // is not underlined.
    options.autolinkExtension = false;
    const MarkdownTree tree = MarkdownTree::parse(utf8, options);
    const MarkdownNode root = tree.root();
    QString out;
    bool first = true;
    // An explicit stack of the nodes entered, so that deep nesting costs no recursion.
    struct Open
    {
        MarkdownNode node;
        // The closing tag waits here until the node's last descendant has been written.
        QString close;
    };
    QList<Open> open;
    for (MarkdownNode node = root.firstChild(); !node.isNull();) {
        const Type type = node.type();
        // An item's first paragraph stays on the item's line.
        const bool itemLine = type == Type::Paragraph && node.parent().type() == Type::Item && node.previous().isNull();
        // The break goes before a block, and not before the first, so the output neither starts
        // nor ends with an empty line from this step. Two paragraphs "a" and "b" give "a<br>b".
        if (isBlockBreak(type) && !itemLine) {
            if (!first)
                out += QStringLiteral("<br>");
            first = false;
        }
        bool descend = true;
        switch (type) {
        case Type::Text:
        case Type::HtmlInline:
            // Inline HTML is shown as its source characters: a literal <b> in the page appears as
            // text and does not turn anything bold.
            out += escaped(node.literal());
            descend = false;
            break;
        case Type::Code:
            out += QStringLiteral("<code>") + escaped(node.literal()) + QStringLiteral("</code>");
            descend = false;
            break;
        case Type::CodeBlock:
        case Type::HtmlBlock:
            // Escaping must come before the line breaks are inserted, or the inserted tags would
            // be escaped too. Trimming first drops the block's final newline, which would
            // otherwise add an empty line.
            out += escaped(node.literal()).trimmed().replace(u'\n', QStringLiteral("<br>"));
            descend = false;
            break;
        case Type::SoftBreak:
        case Type::LineBreak:
            // A soft break also becomes a visible line break, so the lines of the source can be
            // compared one by one.
            out += QStringLiteral("<br>");
            descend = false;
            break;
        case Type::ThematicBreak:
            out += QStringLiteral("—");
            descend = false;
            break;
        case Type::Item: {
            const MarkdownNode list = node.parent();
            if (list.listType() == MarkdownNode::ListType::Ordered) {
                // The number comes from the item's position, not from its source text: a list
                // starting at 3 with two items before this one gives 5.
                int number = list.listStart();
                for (MarkdownNode before = node.previous(); !before.isNull(); before = before.previous())
                    ++number;
                // The ordered test comes first, so a numbered item shows its number even if it has
                // a checkbox.
                out += QString::number(number) + QStringLiteral(". ");
            } else if (node.checkbox() != MarkdownNode::Checkbox::None) {
                out += node.checkbox() == MarkdownNode::Checkbox::Checked ? QStringLiteral("☑ ") : QStringLiteral("☐ ");
            } else {
                out += QStringLiteral("• ");
            }
            break;
        }
        default:
            break;
        }
        const auto [opening, closing] = tagsOf(node);
        out += opening;
        const MarkdownNode child = descend ? node.firstChild() : MarkdownNode();
        if (!child.isNull()) {
            // Childless nodes are not pushed; their closing tag is written at once below.
            open.append({node, closing});
            node = child;
            continue;
        }
        out += closing;
        // Up to the next sibling, closing what ends on the way.
        MarkdownNode next = node.next();
        // Climbs until an ancestor has a next sibling. For "**a**" the text has none, so the
        // strong node is popped and writes </b>, then the paragraph is popped. The root was never
        // pushed, so an empty stack with a null node ends the walk.
        while (next.isNull() && !open.isEmpty()) {
            const Open done = open.takeLast();
            out += done.close;
            next = done.node.next();
        }
        node = next;
    }
    return out;
}

} // namespace Tarvel::CompareInline
