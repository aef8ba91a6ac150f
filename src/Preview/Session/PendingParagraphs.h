#pragma once

#include "Platform/AttributedText.h"
#include "Preview/PageText/PageText.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

// View-only paragraphs (empty lines, list items and quote lines the user opened,
// which the source does not hold yet) across a re-show: cut out of the shown text
// before the changed blocks are replaced, and put back afterwards at the character
// that their container's source offset corresponds to in the new text. Character
// positions in UTF-16 units; byte offsets in UTF-8.
namespace Tarvel::PendingParagraphs {

struct Paragraph
{
    AttributedText line;                    // its characters with their line break
    std::shared_ptr<TextContainerBox> box;  // the very box, so that its identity survives
    bool hadCaret = false;                  // the selection was empty and inside it
};

// Told of each change: [location, location + removed) became inserted characters.
using Notify = std::function<void(qsizetype location, qsizetype removed, qsizetype inserted)>;

// Cuts the pending paragraphs (titles excepted) out of text, in text order. A
// selection start after a cut paragraph moves back by its length.
QList<Paragraph> cut(AttributedText &text, qsizetype &selectionStart, qsizetype selectionLength, const Notify &notify);

// Inserts them into text, which must now be the new page text (newLength long; when
// it is not, they are dropped). A paragraph without a place is dropped. Returns the
// character that must hold the caret, when one of them had it; selectionStart moves
// with the insertions.
std::optional<qsizetype> reinsert(const QList<Paragraph> &paragraphs, AttributedText &text, qsizetype newLength,
                                  qsizetype &selectionStart, const Notify &notify);

} // namespace Tarvel::PendingParagraphs
