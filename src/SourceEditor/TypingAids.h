#pragma once

#include <QString>

#include <optional>

namespace Tarvel::TypingAids {

// What a typing aid does to the editor text; positions are UTF-16 offsets of it.
struct Action
{
    qsizetype from = 0; // replaced range [from, to); an empty text and range only move the caret
    qsizetype to = 0;
    QString text;
    qsizetype selectionStart = 0;
    qsizetype selectionLength = 0;
    std::optional<qsizetype> completionAt; // open path completion with this start

    friend bool operator==(const Action &, const Action &) = default;
};

struct Selection
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// Typing typed at the selection. None when the editor should insert as usual; then
// completionAfterTyping tells whether the plain insertion opens completion.
std::optional<Action> typing(const QString &text, Selection selection, const QString &typed, bool autoPairs);
std::optional<qsizetype> completionAfterTyping(const QString &text, Selection selection, const QString &typed);

// Backspace: removes an empty pair around the caret, or none for the usual Backspace.
std::optional<Action> deletion(const QString &text, Selection selection, bool autoPairs);

// Wraps the selection, or the word at the caret, in marker, or unwraps it.
Action toggleMarker(const QString &text, Selection selection, const QString &marker);

// "[" + selection + "]()" with the caret between the parentheses.
Action insertLink(const QString &text, Selection selection);

// The run of letters, marks, digits, "-" and "'" around position.
Selection wordAt(const QString &text, qsizetype position);

} // namespace Tarvel::TypingAids
