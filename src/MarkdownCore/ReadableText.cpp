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

QString plainText(const QString &text)
{
    if (!needsParsing(QStringView(text)))
        return collapsedWhiteSpace(text);
    std::optional<QString> code = codeSpansPlainText(text);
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
