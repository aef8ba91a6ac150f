#pragma once

#include "MarkdownCore/ListItemContext.h"
#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Editing/QuoteInterior.h"

#include <QByteArray>

#include <optional>
#include <ostream>

namespace Tarvel {

class MarkdownDocument;
struct MarkdownBlock;

// Return, Shift-Return, Tab, Shift-Tab, Backspace and Delete inside list items, as
// structural edits carrying the whole new page. Pure: each rule reads the shown page
// text (character positions in UTF-16 units), the page bytes (UTF-8 offsets) and
// the page's style, and parses the bytes afresh.
namespace ListEditing {

enum class Key {
    newline,          // Return
    indent,           // Tab
    outdent,          // Shift-Tab
    backspaceAtStart, // the one character before the caret deleted
    deleteAtEnd,      // the one character after the caret deleted
    paragraphBreak,   // Shift-Return
};

struct Outcome
{
    enum class Tag {
        edit,      // a structural edit to commit
        notInList, // the key goes on to the quote rules and ordinary editing
        refused,   // a list key that cannot act: consumed, nothing changes
    };
    Tag tag = Tag::notInList;
    Edit edit; // edit

    static Outcome makeEdit(Edit edit) { return {Tag::edit, std::move(edit)}; }
    static Outcome notInList() { return {}; }
    static Outcome refused() { return {Tag::refused, {}}; }
    friend bool operator==(const Outcome &, const Outcome &) = default;
};

void PrintTo(const Outcome &outcome, std::ostream *out);

// The list key rule. For backspaceAtStart the caret is the position after the
// deleted character; for deleteAtEnd the caret itself.
Outcome handleKey(Key key, const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                  const QByteArray &bytes, const PageEditing::Style &style);
// The same with the page's parsed document handed in, so the rule parses nothing.
Outcome handleKey(Key key, const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                  const MarkdownDocument &document, const PageEditing::Style &style);

// The rules of one key for the item of context whose text run starts at runStart
// and holds contentLength characters (a final line feed not counted).
Outcome keyRules(Key key, const ListItemContext &context, const TextContainer &container, const AttributedText &text,
                 qsizetype runStart, qsizetype contentLength, qsizetype caret, const MarkdownDocument &document,
                 const QByteArray &bytes, const PageEditing::Style &style);
// The same rules on a quote's interior: bytes, document, context and container are
// in interior coordinates; lines maps the next container found in the page text in.
Outcome keyRulesInInterior(Key key, const ListItemContext &context, const TextContainer &container,
                           const AttributedText &text, qsizetype runStart, qsizetype contentLength, qsizetype caret,
                           const MarkdownDocument &document, const QByteArray &bytes,
                           const PageEditing::Style &style, const QList<QuoteEditing::Interior::Line> &lines);

// Backspace at the start of a top-level paragraph right after a list: the paragraph's
// text joins the list's last item. None when the rule does not apply.
std::optional<Outcome> mergeParagraphIntoList(const AttributedText &text, qsizetype caret, qsizetype selectionLength,
                                              const QByteArray &bytes, const PageEditing::Style &style);

// Tab: the item moves under the previous item, to its content column.
Outcome indentItem(const ListItemContext &context, const QByteArray &bytes, qsizetype caret);

// Fewer than two children and only blanks after its content start.
bool isEmptyListItem(const ListItemContext &context, const QByteArray &bytes);
// An empty item indented under previous leaves the source and is shown as a pending
// item at the end of previous's content, column spaces in.
Outcome indentEmptyListItem(const ListItemContext &context, const MarkdownBlock &previous, qsizetype column,
                            const QByteArray &bytes);

} // namespace ListEditing

} // namespace Tarvel
