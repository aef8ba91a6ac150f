/*
 * Finds footnote references by scanning bytes and definitions by parsing, and edits the page as
 * one UTF-8 byte array. Removing compares the labels referenced before and after an edit and
 * deletes the definitions of those that vanished. Inserting takes the next free number, writes the
 * reference at the offset and appends a definition with the same number at the page's end. Offsets
 * are byte offsets, so an insertion is first checked against character boundaries.
 */
#include "Preview/Editing/Footnotes.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/Utf8.h"
#include "Preview/Editing/AttachmentInsertion.h"

#include <QCoreApplication>

#include <algorithm>

namespace Tarvel::Footnotes {

namespace {

using Tag = MarkdownBlock::Kind::Tag;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isContinuationByte(char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// True when offset falls after the lead byte of a multi-byte sequence that covers it.
bool splitsCharacter(qsizetype offset, const QByteArray &bytes)
{
    if (offset <= 0 || offset >= bytes.size() || !isContinuationByte(bytes[offset]))
        return false;
    // A UTF-8 sequence has at most four bytes, so its lead is at most three back. With a two-byte
    // character at 5, offset 6 gives 5 + 2 > 6 and splits it; a stray continuation byte that no
    // lead covers does not count.
    for (qsizetype lead = offset - 1; lead >= 0 && lead >= offset - 3; --lead) {
        if (!isContinuationByte(bytes[lead]))
            return lead + Utf8::sequenceLength(static_cast<unsigned char>(bytes[lead])) > offset;
    }
    return false;
}

const MarkdownBlock *topLevelBlockAt(qsizetype offset, const MarkdownDocument &document)
{
    // Ranges are half-open, so an offset at a block's end belongs to the next block or to none.
    // The result points into the document, which must outlive it.
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.range.start <= offset && offset < block.range.end)
            return &block;
    }
    return nullptr;
}

} // namespace

QSet<QString> referencedLabels(const QByteArray &bytes)
{
    QSet<QString> labels;
    const qsizetype n = bytes.size();
    if (n < 3)
        return labels;
    qsizetype i = 0;
    while (i + 1 < n) {
        if (bytes[i] != '[' || bytes[i + 1] != '^') {
            ++i;
            continue;
        }
        qsizetype j = i + 2;
        while (j < n && bytes[j] != ']' && bytes[j] != ' ' && bytes[j] != '\n')
            ++j;
        // An empty label does not count, and a colon marks a definition: "[^a]: x" is skipped,
        // "[^a]" at the very end is taken.
        if (j < n && bytes[j] == ']' && j > i + 2 && (j + 1 >= n || bytes[j + 1] != ':'))
            labels.insert(Utf8::decodeRepairing(QByteArrayView(bytes).sliced(i + 2, j - i - 2)));
        // Goes on at the byte that stopped the scan, so in "[^a [^b]" the label b is still found.
        i = j;
    }
    return labels;
}

QByteArray removeOrphanedDefinitions(const QByteArray &before, const QByteArray &after)
{
    // Without a "^" there was no reference to lose, which spares the scan and the parse.
    if (!before.contains('^'))
        return after;
    const QSet<QString> remaining = referencedLabels(after);
    QSet<QString> orphaned;
    for (const QString &label : referencedLabels(before)) {
        if (!remaining.contains(label))
            orphaned.insert(label);
    }
    if (orphaned.isEmpty())
        return after;

    QByteArray bytes = after;
    const MarkdownDocument parsed(after);
    const QList<MarkdownBlock> &blocks = parsed.blocks();
    // From the end, so that the offsets of earlier definitions stay valid.
    for (auto block = blocks.crbegin(); block != blocks.crend(); ++block) {
        if (!block->kind.is(Tag::footnoteDefinition) || !orphaned.contains(block->kind.label()))
            continue;
        const qsizetype start = block->range.start;
        // Each removal changes the bytes and may change how the rest parses, so the definition is
        // looked up again. One that no longer starts here with the same label is left alone.
        const MarkdownDocument reparsed(bytes);
        const MarkdownBlock *current = topLevelBlockAt(start, reparsed);
        if (!current || current->range.start != start || !current->kind.is(Tag::footnoteDefinition)
            || current->kind.label() != block->kind.label())
            continue;
        if (const auto range = AttachmentInsertion::blockRange(start, bytes))
            bytes.remove(range->start, range->size());
    }
    // Removed definitions can leave blank lines at the end: "a\n\n\n" becomes "a\n".
    while (bytes.endsWith("\n\n"))
        bytes.chop(1);
    return bytes;
}

qint64 nextNumber(const QByteArray &bytes)
{
    qint64 largest = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (bytes[i] != '[' || bytes[i + 1] != '^')
            continue;
        qsizetype j = i + 2;
        // Reads up to seven digits so that a longer number shows: "[^1234567]" counts seven and is
        // passed over, not taken as 123456.
        while (j < n && j - (i + 2) < 7 && isDigit(bytes[j]))
            ++j;
        const qsizetype digits = j - (i + 2);
        if (digits >= 1 && digits <= 6 && j < n && bytes[j] == ']')
            largest = std::max(largest, bytes.mid(i + 2, digits).toLongLong());
    }
    // Gaps are not filled: labels 1 and 3 give 4.
    return largest + 1;
}

std::optional<ListEditing::Edit> insertFootnote(qsizetype offset, const QByteArray &bytes, const QString &lineEnding)
{
    if (offset < 0 || offset > bytes.size() || splitsCharacter(offset, bytes))
        return std::nullopt;
    const QByteArray number = QByteArray::number(nextNumber(bytes));
    const QByteArray reference = "[^" + number + "]";
    QByteArray result = bytes.left(offset) + reference + bytes.mid(offset);

    const MarkdownDocument document(result);
    const bool endsWithDefinition =
        !document.blocks().isEmpty() && document.blocks().last().kind.is(Tag::footnoteDefinition);
    qsizetype end = result.size();
    // Stops at the reference's "]" at the latest, so the caret set below stays inside the page.
    while (end > 0 && (result[end - 1] == ' ' || result[end - 1] == '\r' || result[end - 1] == '\n'))
        --end;
    result.truncate(end);
    const QByteArray ending = lineEnding.toUtf8();
    // After another definition the new one goes on the next line; after other text a blank line
    // comes between.
    result += ending.repeated(endsWithDefinition ? 1 : 2);
    result += "[^" + number + "]: " + ending;

    ListEditing::Edit edit;
    edit.bytes = result;
    // The caret lands behind the reference, not in the new definition.
    edit.caret = offset + reference.size();
    edit.actionName = QCoreApplication::translate("Preview", "Insert Footnote");
    return edit;
}

} // namespace Tarvel::Footnotes
