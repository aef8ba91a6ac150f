#pragma once

#include "MarkdownCore/ByteRange.h"

#include <QList>

#include <ostream>

namespace Tarvel {

class MarkdownDocument;

// Coloured byte ranges of a parsed page for the source editor. The block structure
// comes from the page model; inside each top-level block a byte scanner finds
// markers, code spans, emphasis delimiters and inline links. Pure; any thread.
namespace MarkdownHighlighter {

enum class Token {
    heading,
    punctuation,
    code,
    codeBlock,
    linkText,
    destination,
    frontMatterKey,
    frontMatterString,
    html,
    comment,
};

// UTF-8 byte offsets into the page, half-open. Later spans win where they overlap.
struct Span
{
    ByteRange range;
    Token token = Token::heading;

    friend bool operator==(const Span &, const Span &) = default;
};

// Block by block in page order; empty for a page that is not valid UTF-8 or holds NUL.
QList<Span> spans(const MarkdownDocument &document);

// The spans as ascending, non-overlapping, non-empty runs, later spans winning.
QList<Span> flattened(const QList<Span> &spans);

const char *name(Token token);

} // namespace MarkdownHighlighter

std::ostream &operator<<(std::ostream &out, const MarkdownHighlighter::Span &span);

} // namespace Tarvel
