#include "MarkdownCore/InlinePlainText.h"

#include "Platform/MarkdownTree.h"

namespace Tarvel {

QString inlinePlainText(const MarkdownNode &node)
{
    using Type = MarkdownNode::Type;
    QByteArray utf8;
    for (MarkdownNode current = node.firstChild(); current;) {
        switch (current.type()) {
        case Type::Text:
        case Type::Code: utf8 += current.literal(); break;
        case Type::SoftBreak:
        case Type::LineBreak: utf8 += ' '; break;
        case Type::HtmlInline: current = current.nextSkippingChildren(node); continue;
        default: break;
        }
        current = current.nextInPreOrder(node);
    }
    return QString::fromUtf8(utf8);
}

QString collapsedWhiteSpace(const QString &text)
{
    // QChar::isSpace is exactly Unicode White_Space (Zs, Zl, Zp, TAB..CR, NEL).
    return text.simplified();
}

QString trimmedOfSpaces(const QString &text)
{
    auto isBlank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace Tarvel
