/*
 * Turns inline Markdown into plain text, either from parsed nodes or, for simple lines, straight
 * from the characters. inlinePlainText walks a node's tree, while codeSpansPlainText scans a line
 * itself and gives up on input that needs the parser. Two further helpers work on strings alone:
 * one collapses white space, the other measures an alert marker.
 */
#include "MarkdownCore/InlinePlainText.h"

#include "Platform/MarkdownTree.h"

#include <algorithm>

namespace Tarvel {

QString inlinePlainText(const MarkdownNode &node)
{
    using Type = MarkdownNode::Type;
    // The common single text or code child needs no joined copy of its bytes.
    if (const MarkdownNode only = node.firstChild(); only && !only.next() && !only.firstChild()
        && (only.type() == Type::Text || only.type() == Type::Code))
        return QString::fromUtf8(only.literalView());
    // Pieces are joined as UTF-8 and converted once at the end.
    QByteArray utf8;
    for (MarkdownNode current = node.firstChild(); current;) {
        switch (current.type()) {
        case Type::Text:
        case Type::Code: utf8 += current.literalView(); break;
        case Type::SoftBreak:
        case Type::LineBreak: utf8 += ' '; break;
        // The walk jumps past the node's subtree, and continue keeps the ordinary step below from
        // moving on a second time.
        case Type::HtmlInline: current = current.nextSkippingChildren(node); continue;
        // Containers such as emphasis or links add nothing themselves; the pre-order step goes
        // into their children next.
        default: break;
        }
        current = current.nextInPreOrder(node);
    }
    return QString::fromUtf8(utf8);
}

bool isInlineMarkupCharacter(char16_t c)
{
    switch (c) {
    case u'!':
    case u'&':
    case u'*':
    case u'<':
    case u'>':
    case u'[':
    case u'\\':
    case u']':
    case u'_':
    case u'`':
    case u'|':
    case u'~': return true;
    default: return false;
    }
}

std::optional<QString> codeSpansPlainText(QStringView text)
{
    // Three backticks at the start could open a fenced code block, which is not a paragraph.
    if (text.isEmpty() || !(text.front() == u'`' || text.front().isLetter()) || text.startsWith(u"```"))
        return std::nullopt;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The backtick counts as markup too, so it is exempted here; it is the one kind this scan
        // handles.
        if (u == u'\n' || u == u'\r' || u == u'\0' || (u != u'`' && isInlineMarkupCharacter(u)))
            return std::nullopt;
    }
    // The library drops the paragraph's final spaces and tabs before reading its inlines.
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    auto runEnd = [&](qsizetype at) {
        while (at < text.size() && text[at] == u'`')
            ++at;
        return at;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype tick = text.indexOf(u'`', at);
        if (tick < 0) {
            out += text.sliced(at);
            break;
        }
        out += text.sliced(at, tick - at);
        const qsizetype open = runEnd(tick);
        const qsizetype length = open - tick;
        // The closer is the next run of exactly the opener's length.
        qsizetype close = -1;
        // Runs are compared whole. In "`` a`b ``" the opener has length 2, the single backtick at
        // 4 is passed over and the run at 7 closes; the content " a`b " then loses its outer
        // spaces and gives "a`b".
        for (qsizetype next = text.indexOf(u'`', open); next >= 0; next = text.indexOf(u'`', runEnd(next))) {
            if (runEnd(next) - next == length) {
                close = next;
                break;
            }
        }
        // An opener without a closer is written out whole, and scanning resumes after the run, so
        // its tail is not retried as a shorter opener.
        if (close < 0) {
            out += text.sliced(tick, length);
            at = open;
            continue;
        }
        QStringView content = text.sliced(open, close - open);
        // One space comes off each end when both ends have one and not all is space.
        if (content.size() >= 2 && content.front() == u' ' && content.back() == u' '
            && std::any_of(content.begin(), content.end(), [](QChar c) { return c != u' '; }))
            content = content.sliced(1, content.size() - 2);
        out += content;
        at = close + length;
    }
    return out;
}

QString collapsedWhiteSpace(const QString &text)
{
    // Most texts are already collapsed: they are given back shared, without a copy.
    // QChar::isSpace is exactly Unicode White_Space (Zs, Zl, Zp, TAB..CR, NEL).
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    bool collapsed = size == 0 || (!QChar::isSpace(chars[0]) && !QChar::isSpace(chars[size - 1]));
    // Starting at 1 is enough because the first character is already known not to be white space,
    // which also keeps chars[i - 1] in range.
    for (qsizetype i = 1; collapsed && i < size; ++i) {
        const char16_t c = chars[i];
        if (c > u' ' && c < 0x80)
            continue;
        // A plain space may stand alone between words, but other white space, such as a tab or
        // no-break space, has to be replaced even when single.
        collapsed = c == u' ' ? chars[i - 1] != u' ' : !QChar::isSpace(c);
    }
    return collapsed ? text : text.simplified();
}

// The length counts from the start of text, leading white space included: " [!NOTE] x" gives 8, or
// 9 with the following space. "[!]" has no letters and gives 0.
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
