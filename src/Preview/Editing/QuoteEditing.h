#pragma once

#include "MarkdownCore/MarkdownBlock.h"
#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

namespace Tarvel {

class MarkdownDocument;

// Return, Backspace and Delete inside quotes and callouts, the view-only quote line
// and the "> " shortcut. Pure: each rule reads the shown page text, the page bytes
// and the page's style. Character positions are UTF-16 units of the page text; byte
// offsets are UTF-8 offsets into the page.
namespace QuoteEditing {

enum class Key {
    newline,          // Return
    backspaceAtStart, // the one character before the caret deleted
    deleteAtEnd,      // forward delete at the caret
};

struct Outcome
{
    enum class Tag {
        edit,       // a structural edit to commit
        change,     // a local change to apply
        notInQuote, // the key goes on to ordinary editing
        refused,    // the key is consumed and nothing changes
    };
    Tag tag = Tag::notInQuote;
    ListEditing::Edit edit;     // edit
    PageEditing::Change change; // change

    static Outcome makeEdit(ListEditing::Edit edit);
    static Outcome makeChange(PageEditing::Change change);
    static Outcome notInQuote() { return {}; }
    static Outcome refused();
};

void PrintTo(const Outcome &outcome, std::ostream *out);

// A paragraph inside a quote or callout.
struct Place
{
    MarkdownBlock quote;    // the innermost quote or alert block around the offset
    bool isCallout = false; // quote is an alert block
    qsizetype index = 0;    // the paragraph's position among quote.children
    QByteArray prefix;      // outer, ">", and a space when the quote's ">" has one
    QByteArray blankPrefix; // prefix without its trailing spaces: an empty quote line
    QByteArray outer;       // from the quote's line start to its ">": enclosing markers

    friend bool operator==(const Place &, const Place &) = default;
};

void PrintTo(const Place &place, std::ostream *out);

// The shortest quote or alert block whose range holds offset (both ends included);
// the first met in depth-first order wins a tie.
std::optional<MarkdownBlock> innermostQuote(qsizetype offset, const MarkdownDocument &document);

// The paragraph of the innermost quote at offset; none when the child there is not a
// paragraph.
std::optional<Place> place(qsizetype offset, const MarkdownDocument &document, const QByteArray &bytes);

// The line ending, blankPrefix, the line ending and prefix: what separates two
// paragraphs of the quote.
QByteArray paragraphBreak(const Place &place, const PageEditing::Style &style);

// The key rule, asked after the list rules declined the key. For backspaceAtStart the
// caret is the position after the deleted character.
Outcome handleKey(Key key, const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                  const QByteArray &bytes, const PageEditing::Style &style);

// Return in a quote paragraph whose run starts at runStart: splits the paragraph in
// the source, or opens a view-only quote line before or after it.
Outcome breakParagraph(const AttributedText &text, qsizetype caret, const BoxPointer &box, qsizetype runStart,
                       qsizetype contentLength, const QByteArray &paragraphBreak, const QByteArray &bytes,
                       const PageEditing::Style &style);

// Backspace at the start of the first paragraph of a plain quote: that paragraph
// leaves the quote; the rest stays a quote of its own.
std::optional<ListEditing::Edit> unquoteFirstParagraph(const Place &place, const QByteArray &bytes);

// The view-only quote line opened after a structural edit asked for one: a line
// below the text line that holds index, whose first typed text brings insertPrefix
// at byte.
std::optional<PageEditing::Change> openQuoteLine(qsizetype index, qsizetype byte, const QString &insertPrefix,
                                                 const AttributedText &text);

// Typing "> " as the first two characters of a paragraph turns it into a quote.
std::optional<ListEditing::Edit> quoteShortcut(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                                               const PageEditing::Style &style);

} // namespace QuoteEditing

} // namespace Tarvel
