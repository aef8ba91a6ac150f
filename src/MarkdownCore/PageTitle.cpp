#include "MarkdownCore/PageTitle.h"

#include "MarkdownCore/InlinePlainText.h"
#include "Platform/MarkdownTree.h"
#include "Platform/Utf8.h"

#include <QStringList>

namespace Tarvel::PageTitle {

namespace {

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

QString trimmedFenceLine(const QString &line)
{
    auto isBlank = [](QChar c) { return c == u'\t' || c == u'\r' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line[start]))
        ++start;
    while (end > start && isBlank(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

} // namespace

QString bodyAfterFrontMatter(const QString &text)
{
    // Most pages have no front matter: look at the first line before splitting.
    qsizetype firstEnd = 0;
    while (firstEnd < text.size() && text[firstEnd] != u'\n' && text[firstEnd] != u'\r')
        ++firstEnd;
    if (firstEnd == text.size())
        return text; // one line
    QString first = text.left(firstEnd);
    if (first.startsWith(QChar(0xFEFF)))
        first.remove(0, 1);
    if (trimmedFenceLine(first) != u"---")
        return text;
    const QStringList lines = splitLines(text);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = trimmedFenceLine(lines[i]);
        if (line == u"---" || line == u"...")
            return lines.mid(i + 1).join(u'\n');
    }
    return text;
}

namespace {

std::optional<QString> titleOfParse(const QString &body)
{
    const MarkdownTree tree = MarkdownTree::parse(body.toUtf8());
    for (MarkdownNode node = tree.root().firstChild(); node; node = node.next()) {
        if (node.type() == MarkdownNode::Type::HtmlBlock
            && QString::fromUtf8(node.literal()).trimmed().startsWith(u"<!--"))
            continue;
        if (node.type() != MarkdownNode::Type::Heading || node.headingLevel() != 1)
            return std::nullopt;
        const QString title = collapsedWhiteSpace(inlinePlainText(node));
        if (title.isEmpty())
            return std::nullopt;
        return title;
    }
    return std::nullopt;
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

qsizetype lineEnd(const QString &text, qsizetype from)
{
    while (from < text.size() && text[from] != u'\n' && text[from] != u'\r')
        ++from;
    return from;
}

qsizetype nextLine(const QString &text, qsizetype end)
{
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
        return end + 2;
    return end < text.size() ? end + 1 : end;
}

// Spaces and tabs only: the lines that end a paragraph for the parser too.
bool isBlank(const QString &text, qsizetype start, qsizetype end)
{
    for (qsizetype i = start; i < end; ++i) {
        if (!isSpaceOrTab(text[i]))
            return false;
    }
    return true;
}

// Characters that may start inline markup, an entity, an escape or a reference, and
// the byte-order mark, which the parser drops: a heading holding one is left to it.
bool isPlainHeadingText(QStringView text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': case u'&': case u'`': case u'*': case u'_': case u'<': case u'[': case u']':
        case u'!': case u'~': case 0: case 0xFEFF:
            return false;
        default:
            break;
        }
    }
    return true;
}

// What the parser makes of an ATX heading's line, without it: the text after "#"
// less the surrounding spaces and tabs and a closing run of "#".
QString atxHeadingText(QStringView content)
{
    qsizetype start = 0;
    qsizetype end = content.size();
    while (start < end && isSpaceOrTab(content[start]))
        ++start;
    while (end > start && isSpaceOrTab(content[end - 1]))
        --end;
    qsizetype run = end;
    while (run > start && content[run - 1] == u'#')
        --run;
    if (run < end && (run == start || isSpaceOrTab(content[run - 1]))) {
        end = run;
        while (end > start && isSpaceOrTab(content[end - 1]))
            --end;
    }
    return content.mid(start, end - start).toString();
}

} // namespace

std::optional<QString> fromText(const QString &text)
{
    const QString body = bodyAfterFrontMatter(text);
    // The title depends only on the first block. The parser is asked about the
    // first block alone, or not at all for a plain level-1 or deeper ATX heading;
    // what that cannot decide alone (a leading byte-order mark, an HTML block or
    // comment that may run past blank lines, link reference definitions) takes the
    // parse of the whole text.
    if (body.startsWith(QChar(0xFEFF)))
        return titleOfParse(body);
    qsizetype start = 0;
    qsizetype end = lineEnd(body, 0);
    while (start < body.size() && isBlank(body, start, end)) {
        start = nextLine(body, end);
        end = lineEnd(body, start);
    }
    if (start >= body.size())
        return std::nullopt;

    qsizetype marker = start;
    while (marker < end && marker - start < 4 && body[marker] == u' ')
        ++marker;
    if (marker - start <= 3 && marker < end) {
        qsizetype hashes = marker;
        while (hashes < end && body[hashes] == u'#')
            ++hashes;
        const qsizetype level = hashes - marker;
        const bool opensHeading = level >= 1 && level <= 6 && (hashes == end || isSpaceOrTab(body[hashes]));
        if (opensHeading && level > 1)
            return std::nullopt;
        const QStringView content = QStringView(body).mid(hashes, end - hashes);
        if (opensHeading && isPlainHeadingText(content)) {
            const QString title = collapsedWhiteSpace(atxHeadingText(content));
            if (title.isEmpty())
                return std::nullopt;
            return title;
        }
        if (body[marker] == u'<' || body[marker] == u'[')
            return titleOfParse(body);
    }

    qsizetype blockEnd = nextLine(body, end);
    while (blockEnd < body.size()) {
        const qsizetype lineStop = lineEnd(body, blockEnd);
        if (isBlank(body, blockEnd, lineStop))
            break;
        blockEnd = nextLine(body, lineStop);
    }
    const QString block = body.mid(start, blockEnd - start);
    // A byte-order mark at the block's start would be dropped as the text's own.
    if (block.contains(u'[') || block.contains(QChar(0xFEFF)))
        return titleOfParse(body);
    return titleOfParse(block);
}

std::optional<QString> fromTextByWholeParse(const QString &text)
{
    return titleOfParse(bodyAfterFrontMatter(text));
}

std::optional<QString> fromData(QByteArrayView bytes)
{
    return fromText(Utf8::decodeRepairing(bytes));
}

} // namespace Tarvel::PageTitle
