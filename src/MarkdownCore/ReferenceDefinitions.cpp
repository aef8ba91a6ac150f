#include "MarkdownCore/ReferenceDefinitions.h"

#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/PageLinks.h"

#include <QStringList>

namespace Tarvel {

QString ReferenceDefinitions::normalizedLabel(const QString &label)
{
    return collapsedWhiteSpace(label).toLower();
}

ReferenceDefinitions ReferenceDefinitions::collect(const MarkdownDocument &document)
{
    ReferenceDefinitions result;
    const QByteArray &bytes = document.source().bytes();
    QStringList pieces;
    for (const MarkdownBlock &block : document.blocks()) {
        if (!block.kind.is(MarkdownBlock::Kind::Tag::linkReferenceDefinitions))
            continue;
        pieces.append(document.text(block));
        const qsizetype blockEnd = std::min(block.range.end, bytes.size());
        for (qsizetype lineStart = block.range.start; lineStart < blockEnd;) {
            qsizetype lineEnd = lineStart;
            while (lineEnd < blockEnd && bytes[lineEnd] != '\n' && bytes[lineEnd] != '\r')
                ++lineEnd;
            const qsizetype next = lineEnd + 1;
            qsizetype at = lineStart;
            while (at < lineEnd && bytes[at] == ' ')
                ++at;
            if (at < lineEnd && bytes[at] == '[') {
                const qsizetype found = QByteArrayView(bytes.constData() + at + 1, lineEnd - at - 1).indexOf(']');
                const qsizetype close = found < 0 ? -1 : at + 1 + found;
                if (close >= 0 && close + 1 < lineEnd && bytes[close + 1] == ':') {
                    const QString label = QString::fromUtf8(bytes.constData() + at + 1, close - at - 1);
                    const auto destination = PageLinks::inlineDestination(bytes, {close + 2, blockEnd});
                    const QString key = normalizedLabel(label);
                    if (destination && !result.byLabel.contains(key)) {
                        result.byLabel.insert(key, {PageLinks::unescaped(bytes, destination->range),
                                                    destination->range, destination->isAngleBracketed});
                    }
                }
            }
            lineStart = next;
        }
    }
    result.text = pieces.join(u"\n\n"_qs);
    return result;
}

} // namespace Tarvel
