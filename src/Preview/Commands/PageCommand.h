#pragma once

#include "MarkdownCore/MarkdownBlock.h"
#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Session/EditOutcome.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

// The page's Format and Insert commands and its block and section moves, computed
// from the shown text, the selection and the page bytes. The view and the menus run
// the outcome; nothing here touches a widget.
namespace Tarvel {

class MarkdownDocument;

enum class PageCommand {
    paragraph,
    heading1,
    heading2,
    heading3,
    heading4,
    bold,
    italic,
    strikethrough,
    code,
    bulletedList,
    numberedList,
    taskList,
    toggleTask,
    quote,          // quotes the selected blocks, or takes one level of quoting away
    noteCallout,    // the five callouts and a plain quote inserted as new blocks
    tipCallout,
    importantCallout,
    warningCallout,
    cautionCallout,
    insertQuote,
    divider,
    footnote,
    link,           // opens the link editor: no outcome of its own
    moveBlockUp,
    moveBlockDown,
    moveSectionUp,
    moveSectionDown,
    codeBlock,       // the selected paragraphs become one fenced code block
    insertCodeBlock, // an empty fenced code block after the caret's block
    mermaidDiagram,  // the diagram blocks, each with its notation's sample, in notation order
    plantumlDiagram,
    graphvizDiagram,
    vegaLiteChart,
    vegaChart,
    wavedromDiagram,
    nomnomlDiagram,
    pikchrDiagram,
    svgbobDiagram,
    d2Diagram,
    formula,
};

// Every command, in the order above.
const QList<PageCommand> &allPageCommands();

// The command a menu or toolbar message names ("toggleBold", "formatHeading2",
// "insertNoteCallout", …); none for a name the page does not answer.
std::optional<PageCommand> pageCommandNamed(QByteArrayView name);

// What a command reads of the page.
struct PageCommandInput
{
    const AttributedText &text;
    PageEditing::CharacterRange selection;
    QByteArray bytes;
    PageEditing::Style style;
    bool editable = true;
    bool cellEditor = false; // the view edits one table cell
    // bytes already parsed, when at hand: the moves read it instead of parsing again.
    std::shared_ptr<const MarkdownDocument> document;
};

// The outcome of a command: a structural edit or a local change to carry out; refused
// (nothing changes, the page beeps); or passed, when the command silently does nothing
// (a read-only page, a heading already at its level).
EditOutcome pageCommandOutcome(PageCommand command, const PageCommandInput &input);

// The source offset where a block or section move starts and the caret it keeps:
// a selected attachment moves with the caret at its block's start.
struct MoveAnchor
{
    qsizetype offset = 0;
    std::optional<qsizetype> caret; // none: an attachment is selected
};
std::optional<MoveAnchor> moveAnchor(const PageCommandInput &input);

// The callout title controls: a new type, the callout style taken away keeping the
// text, or the callout deleted with its text. titleCharacter: a character of the
// callout's title line.
enum class CalloutAction { changeType, removeStyle, deleteCallout };
EditOutcome calloutOutcome(CalloutAction action, qsizetype titleCharacter, MarkdownBlock::AlertType type,
                           const PageCommandInput &input);

// The callout type shown on the title line at a character, if it is one.
std::optional<MarkdownBlock::AlertType> calloutTypeAt(const AttributedText &text, qsizetype character);

// Keeps the editing context last reported, so that it reaches its readers once per change.
class EditingContextReport
{
public:
    // True when context differs from the last one reported (always the first time).
    bool update(const PageEditing::Context &context);
    const std::optional<PageEditing::Context> &last() const { return m_last; }
    void reset() { m_last.reset(); }

private:
    std::optional<PageEditing::Context> m_last;
};

} // namespace Tarvel
