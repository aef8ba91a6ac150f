#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

namespace Tarvel {

class MarkdownDocument;
class MarkdownSource;
struct MarkdownBlock;

// The link reference definitions of a page: those of its top-level definition blocks
// and those the Markdown library also takes inside list items, quotes and alerts and
// at the start of a paragraph.
struct ReferenceDefinitions
{
    struct Definition
    {
        QString destination;        // backslash escapes removed
        ByteRange destinationRange; // as written, without angle brackets
        bool angled = false;
        friend bool operator==(const Definition &, const Definition &) = default;
    };

    QHash<QString, Definition> byLabel; // by normalised label; the first in the page wins
    // Every top-level definition block's text, then each contained definition's, in
    // page order, joined with "\n\n": appended to a block parsed alone, it resolves
    // the block's reference links as the whole page does.
    QString text;
    // The contained definitions, each from its "[" to the end of its line (a whole
    // definition the library takes on its own), in page order.
    QList<ByteRange> contained;

    static ReferenceDefinitions collect(const MarkdownDocument &document);
    // The same of a page's source and its top-level blocks as a document of them holds them.
    static ReferenceDefinitions collect(const MarkdownSource &source, const QList<MarkdownBlock> &topLevel);
    // Whether bytes hold "]:", as every definition does: one byte search for "]".
    static bool mayHoldDefinition(QByteArrayView bytes);
    // Whether a line of bytes that starts inside lines may open a definition the library
    // takes: "[" after its container markers, a label free of unescaped brackets and
    // "]:" (the label may run on past lines). Cautious: such lines inside a paragraph,
    // a code block or HTML count too.
    static bool mayOpenDefinition(QByteArrayView bytes, ByteRange lines);
    static bool mayOpenDefinition(QByteArrayView bytes) { return mayOpenDefinition(bytes, {0, bytes.size()}); }
    // White space runs collapsed to one space, ends trimmed, lower-cased.
    static QString normalizedLabel(const QString &label);

    friend bool operator==(const ReferenceDefinitions &, const ReferenceDefinitions &) = default;
};

} // namespace Tarvel
