#pragma once

#include "Preview/Editing/PageEditingContext.h"

#include <QList>
#include <QString>

#include <optional>

namespace Tarvel {

// The commands the formatting controls send to the focused editor.
enum class FormattingAction {
    formatParagraph, formatHeading1, formatHeading2, formatHeading3, formatHeading4, formatQuote, formatCodeBlock,
    toggleBold, toggleItalic, toggleStrikethrough, toggleCode, insertLink,
    formatBulletedList, formatNumberedList, formatTaskList, toggleTask,
    insertTable, insertNoteCallout, insertTipCallout, insertImportantCallout, insertWarningCallout,
    insertCautionCallout, insertCodeBlock, insertQuote, insertDivider, insertImage, insertFile,
};

// One control or menu item: what it sends, whether it shows a check mark or is on,
// and whether it can be chosen.
struct FormattingItem
{
    FormattingAction action = FormattingAction::toggleBold;
    bool on = false;
    bool enabled = false;
    // Why a command waiting for its part of the program is disabled.
    std::optional<QString> pendingReason = std::nullopt;
    friend bool operator==(const FormattingItem &, const FormattingItem &) = default;
};

// What the row of formatting controls shows for the editing context at the caret.
// Every state follows from the context; a read-only page disables all of it.
struct FormattingState
{
    bool compact = false; // only the style and insert menus
    bool readOnly = false;
    QList<FormattingItem> styleMenu; // paragraph, heading 1-4, quote, code block, bold, italic, strikethrough, code
    FormattingItem bold;
    FormattingItem italic;
    FormattingItem link;
    bool listsEnabled = false;
    QList<FormattingItem> listsMenu; // bulleted, numbered, task, toggle task
    QString listsSymbol;             // "list.bullet", "list.number" or "checklist"
    FormattingItem table;
    bool calloutsEnabled = false;
    QList<FormattingItem> insertMenu; // table, five callouts, code block, quote, divider, image, file
    int styleNameIndex = 0;           // into the style titles; -1 for "Code Block"

    static FormattingState make(const PageEditing::Context &context, bool compact, bool readOnly);
    friend bool operator==(const FormattingState &, const FormattingState &) = default;
};

} // namespace Tarvel
