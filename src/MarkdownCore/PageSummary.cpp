/*
 * Counts the words of a page and lists its headings in one pre-order walk over the parse of its
 * body. Containers such as lists, quotes and tables are entered, while headings, paragraphs and
 * cells are read as plain text and then stepped over whole, so their words count once. Code and
 * HTML blocks add nothing.
 */
#include "MarkdownCore/PageSummary.h"

#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/PageTitle.h"
#include "Platform/MarkdownTree.h"


namespace Tarvel {

namespace {

// Counts the steps from white space to anything else, so a lone dash is a word too: "a - b" gives
// 3.
qint64 wordsIn(const QString &text)
{
    qint64 words = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

bool insideBlockQuote(const MarkdownNode &node)
{
    // Climbs through all ancestors, as a list may stand between the paragraph and the quote.
    for (MarkdownNode parent = node.parent(); parent; parent = parent.parent()) {
        if (parent.type() == MarkdownNode::Type::BlockQuote)
            return true;
    }
    return false;
}

QString withoutAlertMarker(const QString &text)
{
    return text.mid(alertMarkerLength(text, false));
}

} // namespace

PageSummary::PageSummary(const QString &text)
{
    using Type = MarkdownNode::Type;
    const MarkdownTree tree = MarkdownTree::parse(PageTitle::bodyAfterFrontMatter(text).toUtf8());
    const MarkdownNode root = tree.root();
    // The loop has no step of its own: each branch must move node on, or the walk would not end.
    for (MarkdownNode node = root.firstChild(); node;) {
        switch (node.type()) {
        case Type::CodeBlock:
        case Type::HtmlBlock: node = node.nextSkippingChildren(root); continue;
        case Type::Heading: {
            const QString plain = inlinePlainText(node);
            wordCount += wordsIn(plain);
            headings.append({node.headingLevel(), collapsedWhiteSpace(plain)});
            node = node.nextSkippingChildren(root);
            continue;
        }
        case Type::Paragraph: {
            const QString plain = inlinePlainText(node);
            wordCount += wordsIn(insideBlockQuote(node) ? withoutAlertMarker(plain) : plain);
            node = node.nextSkippingChildren(root);
            continue;
        }
        case Type::TableCell:
            wordCount += wordsIn(inlinePlainText(node));
            node = node.nextSkippingChildren(root);
            continue;
        default: break;
        }
        node = node.nextInPreOrder(root);
    }
}

} // namespace Tarvel
