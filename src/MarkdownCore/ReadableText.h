#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <ostream>

namespace Tarvel {

class MarkdownDocument;
struct MarkdownBlock;

// The prose a reader sees, one piece per paragraph and per table row, each at the
// byte offset of the block it came from.
namespace ReadableText {

struct Block
{
    QString text;      // never empty, white space collapsed
    qint64 offset = 0; // first byte of the paragraph or table block
    friend bool operator==(const Block &, const Block &) = default;
    friend void PrintTo(const Block &block, std::ostream *out)
    {
        *out << '"' << block.text.toStdString() << "\" @" << block.offset;
    }
};

QList<Block> blocks(const MarkdownDocument &document);
// The same of a page's bytes and its top-level blocks as a document of them holds them.
QList<Block> blocks(const QByteArray &bytes, const QList<MarkdownBlock> &topLevel);

// Text holding none of ! & * < > [ \ ] _ ` | ~ is already plain and needs no parse.
bool needsParsing(QStringView text);
bool needsParsing(QByteArrayView bytes);

} // namespace ReadableText
} // namespace Tarvel
