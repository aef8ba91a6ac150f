#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QList>
#include <QString>

#include <optional>
#include <ostream>

namespace Tarvel {

// Ties a piece of shown text to the page bytes it stands for (UTF-8 byte offsets,
// half-open) and says what an edit must write around new text.
struct TextContainer
{
    struct Kind
    {
        enum class Tag { heading, title, paragraph, nested, code, cell };
        Tag tag = Tag::paragraph;
        qint64 level = 0; // heading

        static Kind heading(qint64 level) { return {Tag::heading, level}; }
        static Kind of(Tag tag) { return {tag, 0}; }
        friend bool operator==(const Kind &, const Kind &) = default;
    };
    enum class Pending { after, before };
    enum class ListType { bulleted, numbered, task };

    ByteRange byteRange;            // empty for empty text; the insertion point when pending
    Kind kind;
    QString continuationPrefix;     // what each new line typed inside must start with
    bool isATX = false;             // headings and the title: written with "#" marks
    ByteRange blockRange;           // the block that holds the text
    std::optional<Pending> pending; // the block does not exist in the source yet
    QString insertPrefix;
    QString pendingPrefix;
    QString trailingWhitespace;     // spaces and tabs after the text on its last line
    std::optional<ListType> listItem;
    QList<qint64> codePrefixes;     // code: prefix bytes per code line
    bool opensLine = false;
    // Where each UTF-16 unit of the shown text stands in the page, in bytes from
    // byteRange.start (the characters of an atom at its start), and last the range's
    // size; empty when not known. Follows from the bytes, so equality leaves it out.
    QList<qint32> characterOffsets;

    TextContainer() = default;
    // blockRange absent means the same as byteRange.
    TextContainer(ByteRange byteRange, Kind kind, QString continuationPrefix, bool isATX,
                  std::optional<ByteRange> blockRange = {})
        : byteRange(byteRange), kind(kind), continuationPrefix(std::move(continuationPrefix)), isATX(isATX),
          blockRange(blockRange.value_or(byteRange))
    {
    }

    friend bool operator==(const TextContainer &a, const TextContainer &b)
    {
        return a.byteRange == b.byteRange && a.kind == b.kind && a.continuationPrefix == b.continuationPrefix
            && a.isATX == b.isATX && a.blockRange == b.blockRange && a.pending == b.pending
            && a.insertPrefix == b.insertPrefix && a.pendingPrefix == b.pendingPrefix
            && a.trailingWhitespace == b.trailingWhitespace && a.listItem == b.listItem
            && a.codePrefixes == b.codePrefixes && a.opensLine == b.opensLine;
    }
};

size_t qHash(const TextContainer &container, size_t seed = 0);
void PrintTo(const TextContainer &container, std::ostream *out);

} // namespace Tarvel
