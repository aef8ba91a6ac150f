#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Render/TextContainer.h"
#include "Preview/Tables/TableCells.h"

#include <optional>
#include <ostream>

namespace Tarvel {

namespace PageEditing {

// Which commands apply to a selection. The host updates menus only when it changes.
struct Context
{
    bool inTitle = false;
    bool formatsText = false;        // one text container, not code
    bool setsParagraphStyle = false; // title, paragraph or heading
    InlineRun::Style styles;         // shared by the whole selection, never the footnote bit
    std::optional<qint64> level;     // heading level; 1 for the title, 0 for a paragraph
    bool hasSelection = false;
    bool makesLists = false;
    std::optional<TextContainer::ListType> list;
    bool inCode = false;
    bool inQuote = false;
    // Filled by the table side.
    bool inTable = false;
    std::optional<TableCellPosition> tableCell;
    qint64 tableColumns = 0;
    std::optional<TableLineSelection> tableLine;
    qint64 tableRows = 0;

    static Context make(bool formatsText, bool setsParagraphStyle, InlineRun::Style styles,
                        std::optional<qint64> level, bool hasSelection, bool makesLists,
                        std::optional<TextContainer::ListType> list);

    friend bool operator==(const Context &, const Context &) = default;
};

void PrintTo(const Context &context, std::ostream *out);

// The context of the selection [location, location + length).
Context context(const AttributedText &text, qsizetype location, qsizetype length);

// Attributes for text typed at index: those of the neighbour in the same container,
// without atom, attachment, anchor, tool tip, kern and external-link marks. Text
// typed at the end of a link does not extend it; inside a link it belongs to it.
AttributedText::Attributes typingAttributes(const AttributedText &text, qsizetype index);
// The typing attributes for new link text of the given link (a new box each call).
AttributedText::Attributes linkTypingAttributes(const AttributedText &text, qsizetype index,
                                                const std::optional<LinkSource> &link);

BoxPointer boxAt(const AttributedText &text, qsizetype index);
// The one box that holds the whole range; for a caret, the box it types into (none
// between two containers that no paragraph break separates).
BoxPointer containerBoxFor(const AttributedText &text, qsizetype location, qsizetype length);
// The run of box at index or, failing that, just before it.
std::optional<CharacterRange> containerRange(const BoxPointer &box, const AttributedText &text, qsizetype index);
std::optional<CharacterRange> atomAt(const AttributedText &text, qsizetype index);
// One LF or U+2029 of real text (not of a view-only container).
bool isParagraphBreak(const AttributedText &text, qsizetype index, qsizetype length);

} // namespace PageEditing

} // namespace Tarvel
