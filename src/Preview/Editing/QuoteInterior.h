#pragma once

#include "Preview/Render/TextContainer.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <ostream>

namespace Tarvel {

struct MarkdownBlock;

namespace QuoteEditing {

// The text of a quote's lines without their quote prefixes, as a standalone
// Markdown text, with the map back to the page. List rules edit a list inside a
// quote or callout on this text and write it back with the prefixes restored.
// Offsets are UTF-8 bytes: of the page, or of content where a field says so.
struct Interior
{
    struct Line
    {
        qsizetype lineStart = 0;      // page offset of the line
        qsizetype strippedLength = 0; // prefix bytes removed from it
        qsizetype contentOffset = 0;  // where its text begins in content

        friend bool operator==(const Line &, const Line &) = default;
    };

    qsizetype start = 0; // the quote's first line, or the line after a callout's marker line
    qsizetype end = 0;   // the quote's end, at most the page length
    QByteArray prefix;   // the bytes before the quote's ">", ">", and the space after it if any
    QByteArray blankLinePrefix; // as written on the quote's first blank line, else prefix trimmed
    QByteArray content;  // the lines without prefixes, breaks as written, none after the last
    QList<Line> lines;

    friend bool operator==(const Interior &, const Interior &) = default;
};

void PrintTo(const Interior &interior, std::ostream *out);

// The new page after an interior was edited, with the offsets carried back.
struct WrittenInterior
{
    QByteArray bytes;
    qsizetype caret = 0;
    std::optional<qsizetype> second; // none when not given or on no line

    friend bool operator==(const WrittenInterior &, const WrittenInterior &) = default;
};

// None for a callout with only its marker line, or a quote with a line that carries
// neither its prefix nor, on a blank line, the trimmed prefix (a lazy continuation).
std::optional<Interior> interior(const MarkdownBlock &quote, const QByteArray &bytes);

// The content offset of a page offset; none before the first line or inside a prefix.
std::optional<qsizetype> toInterior(qsizetype offset, const QList<Interior::Line> &lines);

// The containers moved into content coordinates (both ranges the moved text range);
// a paragraph of the quote becomes a paragraph container of its own block there.
// None when any of them cannot be moved.
std::optional<QList<TextContainer>> containersToInterior(const QList<TextContainer> &containers,
                                                         const MarkdownBlock &quote, qsizetype start,
                                                         const QList<Interior::Line> &lines);

// Puts edited content back between the interior's start and end: every line gets
// prefix, blank lines blankLinePrefix. caret and second are content offsets.
WrittenInterior writeInterior(const QByteArray &content, qsizetype caret, std::optional<qsizetype> second,
                              const QByteArray &bytes, const Interior &interior);

} // namespace QuoteEditing

} // namespace Tarvel
