#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/Editing/PageEditing.h"

#include <QList>
#include <QString>

#include <optional>

// Headings by command and the Markdown shortcuts typed into a paragraph.
namespace Tarvel::PageEditing {

// A closing marker typed after its opening one styles the text between them.
struct InlineShortcut
{
    QString marker;
    InlineRun::Style style;
    QString actionName;
};

// Two-character markers first: a closing "**" is bold, not italic.
const QList<InlineShortcut> &inlineShortcuts();

// The title, a paragraph or a heading at the caret becomes a heading of level
// (1 to 6) or, for 0, a paragraph, written in the page's heading style. readOnly
// without a container at the caret; structural when the container cannot take the
// level (already has it, not a top-level text block, a view-only line).
ChangeResult setHeadingLevel(qint64 level, const AttributedText &text, qsizetype caret, const Style &style);

// The change for a shortcut the user just finished typing (caret after the last
// typed character): one to four "#" and a space at the start of a paragraph, or a
// closing inline marker. None when nothing was typed that is a shortcut.
std::optional<Change> typedShortcut(const AttributedText &text, qsizetype caret, const Style &style);

} // namespace Tarvel::PageEditing
