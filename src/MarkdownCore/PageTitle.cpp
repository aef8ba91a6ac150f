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
    const QStringList lines = splitLines(text);
    QString first = lines.first();
    if (first.startsWith(QChar(0xFEFF)))
        first.remove(0, 1);
    if (trimmedFenceLine(first) != u"---" || lines.size() == 1)
        return text;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = trimmedFenceLine(lines[i]);
        if (line == u"---" || line == u"...")
            return lines.mid(i + 1).join(u'\n');
    }
    return text;
}

std::optional<QString> fromText(const QString &text)
{
    const MarkdownTree tree = MarkdownTree::parse(bodyAfterFrontMatter(text).toUtf8());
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

std::optional<QString> fromData(QByteArrayView bytes)
{
    return fromText(Utf8::decodeRepairing(bytes));
}

} // namespace Tarvel::PageTitle
