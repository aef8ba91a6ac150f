#include "MarkdownCore/ReadableText.h"

#include "MarkdownCore/BlockWalk.h"
#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/MarkdownTable.h"
#include "Platform/MarkdownTree.h"
#include "Platform/Utf8.h"

#include <QStringList>

namespace Tarvel::ReadableText {

namespace {

// Plain text of a whole parse. Separate blocks are separated by a space: a quoted
// paragraph parsed alone turns its "> " continuation lines into a nested quote,
// whose words must not run into the line before.
QString plainTextOfParse(const QByteArray &utf8)
{
    const MarkdownTree tree = MarkdownTree::parse(utf8);
    const MarkdownNode root = tree.root();
    QStringList pieces;
    for (MarkdownNode node = root.firstChild(); node;) {
        const auto type = node.type();
        if (type == MarkdownNode::Type::Paragraph || type == MarkdownNode::Type::Heading
            || type == MarkdownNode::Type::TableCell) {
            pieces.append(inlinePlainText(node));
            node = node.nextSkippingChildren(root);
        } else {
            node = node.nextInPreOrder(root);
        }
    }
    return pieces.join(u' ');
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The length of the autolink "<scheme:address>" that text opens with, 0 for none: a
// scheme of 2 to 32 letters, digits, "+", "." or "-" opening with a letter, and an
// address free of spaces, controls and markup, which the link's text then is.
qsizetype autolinkLength(QStringView text)
{
    if (text.size() < 4 || text[0] != u'<' || !isAsciiLetter(text[1].unicode()))
        return 0;
    qsizetype at = 2;
    while (at < text.size()) {
        const char16_t c = text[at].unicode();
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'.' && c != u'-')
            break;
        ++at;
    }
    if (at - 1 < 2 || at - 1 > 32 || at >= text.size() || text[at] != u':')
        return 0;
    for (++at; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c == u'>')
            return at + 1;
        if (c <= 0x20 || c == 0x7F || isInlineMarkupCharacter(c))
            return 0;
    }
    return 0;
}

// The plain text of a paragraph whose only markup is autolinks and a "> " opening
// lines after the first (a quote nested in the paragraph parsed alone, as a quoted
// paragraph's continuation lines are): every line opens with a letter or a non-ASCII
// character once that is cut. None for any other text, which the library reads.
std::optional<QString> quotedAutolinksPlainText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0;;) {
        qsizetype end = text.indexOf(u'\n', at);
        if (end < 0)
            end = text.size();
        QStringView line = text.sliced(at, end - at);
        if (at > 0 && line.startsWith(u"> "))
            line = line.sliced(2);
        if (line.isEmpty() || !(isAsciiLetter(line[0].unicode()) || line[0].unicode() >= 0x80))
            return std::nullopt;
        for (qsizetype i = 0; i < line.size();) {
            const char16_t c = line[i].unicode();
            if (c == u'<') {
                const qsizetype length = autolinkLength(line.sliced(i));
                if (length == 0)
                    return std::nullopt;
                out += line.sliced(i + 1, length - 2);
                i += length;
                continue;
            }
            if (c == u'\r' || isInlineMarkupCharacter(c))
                return std::nullopt;
            out += line[i];
            ++i;
        }
        out += u'\n';
        if (end == text.size())
            return out;
        at = end + 1;
    }
}

QString plainText(const QString &text)
{
    if (!needsParsing(QStringView(text)))
        return collapsedWhiteSpace(text);
    std::optional<QString> code = codeSpansPlainText(text);
    if (!code)
        code = quotedAutolinksPlainText(text);
    return collapsedWhiteSpace(code ? *std::move(code) : plainTextOfParse(text.toUtf8()));
}

QString withoutAlertMarker(const QString &text)
{
    return text.mid(alertMarkerLength(text, true));
}

void appendRow(QList<Block> &out, const QStringList &cells, qint64 offset)
{
    QStringList kept;
    for (const QString &cell : cells) {
        if (!cell.isEmpty())
            kept.append(cell);
    }
    const QString row = kept.join(u" \u00B7 "_qs);
    if (!row.isEmpty())
        out.append({row, offset});
}

// The block's bytes decoded as MarkdownDocument::text decodes them.
QString blockText(const QByteArray &bytes, const MarkdownBlock &block)
{
    const qsizetype start = std::clamp<qsizetype>(block.range.start, 0, bytes.size());
    const qsizetype end = std::clamp<qsizetype>(block.range.end, start, bytes.size());
    return Utf8::decodeRepairing(QByteArrayView(bytes.constData() + start, end - start));
}

void appendTable(QList<Block> &out, const QByteArray &bytes, const MarkdownBlock &block)
{
    if (const auto table = MarkdownTable::fromBlock(block, bytes)) {
        for (const MarkdownTable::Row &row : table->rows()) {
            QStringList cells;
            for (const MarkdownTable::Cell &cell : row.cells) {
                const QByteArrayView content(bytes.constData() + cell.content.start, cell.content.size());
                const QString text = Utf8::decodeRepairing(content);
                cells.append(collapsedWhiteSpace(needsParsing(content) ? plainTextOfParse(text.toUtf8()) : text));
            }
            appendRow(out, cells, block.range.start);
        }
        return;
    }
    const MarkdownTree tree = MarkdownTree::parse(blockText(bytes, block).toUtf8());
    for (MarkdownNode node = tree.root().firstChild(); node; node = node.next()) {
        if (node.type() != MarkdownNode::Type::Table)
            continue;
        for (MarkdownNode row = node.firstChild(); row; row = row.next()) {
            QStringList cells;
            for (MarkdownNode cell = row.firstChild(); cell; cell = cell.next())
                cells.append(collapsedWhiteSpace(inlinePlainText(cell)));
            appendRow(out, cells, block.range.start);
        }
    }
}

} // namespace

bool needsParsing(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isInlineMarkupCharacter(c.unicode()); });
}

bool needsParsing(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return isInlineMarkupCharacter(char16_t(uchar(c))); });
}

QList<Block> blocks(const MarkdownDocument &document)
{
    return blocks(document.source().bytes(), document.blocks());
}

QList<Block> blocks(const QByteArray &bytes, const QList<MarkdownBlock> &topLevel)
{
    using Tag = MarkdownBlock::Kind::Tag;
    QList<Block> result;
    forEachBlock(topLevel, [&](const MarkdownBlock &block) {
        if (block.kind.is(Tag::paragraph)) {
            const QString text = withoutAlertMarker(plainText(blockText(bytes, block)));
            if (!text.isEmpty())
                result.append({text, block.range.start});
        } else if (block.kind.is(Tag::table)) {
            appendTable(result, bytes, block);
        }
    });
    return result;
}

} // namespace Tarvel::ReadableText
