#pragma once

#include "Preview/Editing/PageEditing.h"

#include <optional>

namespace Tarvel {

// The answer of the edit rules to one key or input, whichever rule gave it.
struct EditOutcome
{
    enum class Tag {
        passed,     // no rule took it: the view's own handling goes on (caret moves)
        refused,    // consumed; nothing changes and the page beeps
        structural, // a whole new source to commit and render
        change,     // a local change applied in place
        typing,     // an edit inside one container, typed in place
    };
    Tag tag = Tag::passed;
    ListEditing::Edit structural;
    PageEditing::Change change;
    PageEditing::Edit typing;
    QString typed; // the text that takes the place of typing.characters
    bool rendersAfter = false; // a change whose text is shown again from the bytes it wrote
    std::optional<qsizetype> caretAfter; // typing: where the caret goes afterwards

    static EditOutcome passed() { return {}; }
    static EditOutcome refused()
    {
        EditOutcome outcome;
        outcome.tag = Tag::refused;
        return outcome;
    }
    static EditOutcome makeStructural(ListEditing::Edit edit)
    {
        EditOutcome outcome;
        outcome.tag = Tag::structural;
        outcome.structural = std::move(edit);
        return outcome;
    }
    static EditOutcome makeChange(PageEditing::Change change)
    {
        EditOutcome outcome;
        outcome.tag = Tag::change;
        outcome.change = std::move(change);
        return outcome;
    }
    static EditOutcome makeTyping(PageEditing::Edit edit, QString typed)
    {
        EditOutcome outcome;
        outcome.tag = Tag::typing;
        outcome.typing = std::move(edit);
        outcome.typed = std::move(typed);
        return outcome;
    }
};

} // namespace Tarvel
