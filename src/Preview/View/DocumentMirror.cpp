#include "Preview/View/DocumentMirror.h"

#include "Preview/PageText/PageText.h"
#include "Preview/View/TextFormats.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace Tarvel::DocumentMirror {

namespace A = PageAttribute;

namespace {

// Keys whose runs change the character format.
const QStringList &formatKeys()
{
    static const QStringList keys{A::font,           A::foregroundColor, A::backgroundColor, A::link,
                                  A::strikethroughStyle, A::underlineStyle, A::underlineColor, A::baselineOffset,
                                  A::kern,           A::attachment};
    return keys;
}

// Starts of the format runs inside [start, end), start included, in order.
std::vector<qsizetype> formatBoundaries(const AttributedText &text, qsizetype start, qsizetype end)
{
    std::vector<qsizetype> cuts{start};
    for (const QString &key : formatKeys()) {
        const auto &spans = text.spans(key);
        auto first = std::lower_bound(spans.begin(), spans.end(), start,
                                      [](const auto &span, qsizetype at) { return span.end <= at; });
        for (auto span = first; span != spans.end() && span->start < end; ++span) {
            if (span->start > start)
                cuts.push_back(span->start);
            if (span->end < end)
                cuts.push_back(span->end);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// Inserts text's [start, end) at the cursor.
void insertRange(QTextCursor &cursor, const AttributedText &text, qsizetype start, qsizetype end)
{
    const QString &string = text.string();
    const std::vector<qsizetype> cuts = formatBoundaries(text, start, end);
    for (size_t i = 0; i < cuts.size(); ++i) {
        const qsizetype runStart = cuts[i];
        const qsizetype runEnd = i + 1 < cuts.size() ? cuts[i + 1] : end;
        const QTextCharFormat format = TextFormats::charFormat(text, runStart);
        qsizetype at = runStart;
        while (at < runEnd) {
            const qsizetype lineFeed = string.indexOf(u'\n', at);
            const qsizetype pieceEnd = lineFeed < 0 || lineFeed >= runEnd ? runEnd : lineFeed;
            if (pieceEnd > at)
                cursor.insertText(string.mid(at, pieceEnd - at), format);
            if (pieceEnd < runEnd) {
                cursor.insertBlock(TextFormats::blockFormatAt(text, pieceEnd + 1), format);
                at = pieceEnd + 1;
            } else {
                at = pieceEnd;
            }
        }
    }
}

} // namespace

void restyleBlocks(QTextDocument &document, const AttributedText &text, qsizetype location, qsizetype length)
{
    QTextBlock block = document.findBlock(int(location));
    const qsizetype end = location + length;
    QTextCursor cursor(&document);
    while (block.isValid() && block.position() <= end) {
        const QTextBlockFormat format = TextFormats::blockFormatAt(text, block.position());
        if (block.blockFormat() != format) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
        block = block.next();
    }
}

void reset(QTextDocument &document, const AttributedText &text)
{
    reset(document, text, {});
}

void reset(QTextDocument &document, const AttributedText &text, const std::function<void()> &beforeLayout)
{
    // Without a page size the layout ignores the edit; setting the size back lays the
    // new text out as a whole document, which the layout does from the top in steps
    // (the viewport first) instead of all at once.
    const QSizeF pageSize = document.pageSize();
    document.setPageSize(QSizeF(0, 0));
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setBlockFormat(TextFormats::blockFormatAt(text, 0));
    insertRange(cursor, text, 0, text.length());
    cursor.endEditBlock();
    if (beforeLayout)
        beforeLayout();
    document.setPageSize(pageSize);
}

void replace(QTextDocument &document, const AttributedText &text, qsizetype location, qsizetype removed,
             qsizetype inserted)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setPosition(int(location));
    if (removed > 0) {
        cursor.setPosition(int(location + removed), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    insertRange(cursor, text, location, location + inserted);
    restyleBlocks(document, text, location, inserted);
    cursor.endEditBlock();
}

void restyle(QTextDocument &document, const AttributedText &text, qsizetype location, qsizetype length)
{
    replace(document, text, location, length, length);
}

QString plainText(const QTextDocument &document)
{
    QString text = document.toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), u'\n');
    // The document's last block has no break of its own.
    return text;
}

} // namespace Tarvel::DocumentMirror
