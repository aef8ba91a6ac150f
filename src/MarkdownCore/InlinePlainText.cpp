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

qsizetype alertMarkerLength(QStringView text, bool withFollowingSpace)
{
    auto isAsciiLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    if (!text.sliced(at).startsWith(u"[!"))
        return 0;
    at += 2;
    const qsizetype letters = at;
    while (at < text.size() && isAsciiLetter(text[at]))
        ++at;
    if (at == letters || at >= text.size() || text[at] != u']')
        return 0;
    ++at;
    while (withFollowingSpace && at < text.size() && text[at].isSpace())
        ++at;
    return at;
}

} // namespace Tarvel
