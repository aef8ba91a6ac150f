/*
 * Turns a command and a snapshot of the page into an EditOutcome. pageCommandOutcome() settles
 * read-only pages first, then hands the command to an editing module, directly or through a helper
 * above it, and the from… adapters translate the module's answer. Character positions index
 * input.text and source offsets index input.bytes, so both must describe the same state of the
 * page. The order of the PageCommand values matters, because several places compute with them as
 * integers. calloutOutcome() is a separate entry for the title controls and follows the same
 * pattern.
 */
#include "Preview/Commands/PageCommand.h"

#include "Preview/Editing/BlockMoves.h"
#include "Preview/Editing/CodeEditing.h"
#include "Preview/Editing/DiagramSamples.h"
#include "Preview/Editing/Footnotes.h"
#include "Preview/Editing/Headings.h"
#include "Preview/Editing/InlineStyles.h"
#include "Preview/Editing/ListCommands.h"
#include "Preview/Editing/QuoteCommands.h"
#include "Preview/Editing/SectionMoves.h"
#include "Preview/Editing/AttachmentInsertion.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"

namespace Tarvel {

namespace A = PageAttribute;
using Kind = TextContainer::Kind::Tag;

namespace {

EditOutcome fromEdit(const std::optional<ListEditing::Edit> &edit)
{
    return edit ? EditOutcome::makeStructural(*edit) : EditOutcome::refused();
}

// Whatever is not a Change becomes a plain refusal and its reason is dropped; heading() needs that
// reason and therefore unpacks the result itself.
EditOutcome fromChange(const PageEditing::ChangeResult &result)
{
    if (const auto *change = std::get_if<PageEditing::Change>(&result))
        return EditOutcome::makeChange(*change);
    return EditOutcome::refused();
}

// Every tag other than edit ends as a refusal, so on an editable page the list commands never pass
// silently.
EditOutcome fromList(const ListEditing::Outcome &outcome)
{
    return outcome.tag == ListEditing::Outcome::Tag::edit ? EditOutcome::makeStructural(outcome.edit)
                                                          : EditOutcome::refused();
}

// The container found for the whole selection comes first, and the box at the selection's start is
// the fallback. The result can still be null, so callers test it.
BoxPointer boxAtSelection(const PageCommandInput &input)
{
    if (BoxPointer box = PageEditing::containerBoxFor(input.text, input.selection.location, input.selection.length))
        return box;
    return PageEditing::boxAt(input.text, input.selection.location);
}

// True when the container already has the form a heading command asks for.
bool hasForm(const TextContainer &container, qint64 level)
{
    switch (container.kind.tag) {
    case Kind::heading: return container.kind.level == level;
    // A title counts as a level 1 heading, so Heading 1 on it has nothing to change; level 0
    // stands for the plain forms below.
    case Kind::title: return level == 1;
    case Kind::paragraph:
    case Kind::nested:
    case Kind::code:
    case Kind::cell: return level == 0;
    }
    return false;
}

EditOutcome heading(qint64 level, const PageCommandInput &input)
{
    const auto result = PageEditing::setHeadingLevel(level, input.text, input.selection.location, input.style);
    if (const auto *change = std::get_if<PageEditing::Change>(&result))
        return EditOutcome::makeChange(*change);
    // Only a structural refusal can turn into a silent pass, and only if the container already has
    // the requested form: Heading 2 on a level 2 heading passes, Heading 2 on a paragraph that was
    // refused beeps. A pending box beeps in either case.
    if (std::get<PageEditing::Refusal>(result) == PageEditing::Refusal::structural) {
        const BoxPointer box = boxAtSelection(input);
        if (box && !box->held().pending && hasForm(box->container(), level))
            return EditOutcome::passed();
    }
    return EditOutcome::refused();
}

EditOutcome style(qint64 bits, const QString &name, const PageCommandInput &input)
{
    return fromChange(PageEditing::toggleStyle(InlineRun::Style{bits}, name, input.text, input.selection.location,
                                               input.selection.length, input.style));
}

bool inFootnoteDefinition(const PageCommandInput &input)
{
    // Without this return an empty text would give the position -1 below.
    if (input.text.isEmpty())
        return false;
    // A caret after the last character is counted with that character: in a text of 40 characters,
    // position 40 is read as 39.
    const qsizetype at = std::min(input.selection.location, input.text.length() - 1);
    // The anchor is read at the paragraph's first character, so the answer is the same wherever in
    // the paragraph the caret stands.
    const qsizetype start = input.text.paragraphRange(at).first;
    const QString *anchor = input.text.value<QString>(A::anchor, start);
    return anchor && anchor->startsWith(QLatin1String("fn-"));
}

EditOutcome footnote(const PageCommandInput &input)
{
    // Tested before a box is looked up, so neither a table cell nor a footnote definition ever
    // receives a reference from here.
    if (input.cellEditor || inFootnoteDefinition(input))
        return EditOutcome::refused();
    const BoxPointer box = boxAtSelection(input);
    if (!box)
        return EditOutcome::refused();
    if (box->held().pending && input.selection.isEmpty()) {
        // An empty new paragraph, not in the source yet: the reference becomes a block of its own.
        const QByteArray number = QByteArray::number(Footnotes::nextNumber(input.bytes));
        const QByteArray reference = "[^" + number + "]";
        ListEditing::Edit edit = AttachmentInsertion::insertBlock(reference, box->byteRange().start, input.bytes,
                                                                  input.style.lineEnding, QStringLiteral("Insert Footnote"));
        // The caret returned by insertBlock is moved on by the length of the reference, four bytes
        // for “[^3]”. The definition is added behind it at the page end, so this offset stays
        // valid.
        const qsizetype caret = edit.caret + reference.size();
        // The definition goes at the page end, after the definitions already there.
        const MarkdownDocument document(edit.bytes);
        const bool endsWithDefinition = !document.blocks().isEmpty()
                                     && document.blocks().last().kind.is(MarkdownBlock::Kind::Tag::footnoteDefinition);
        qsizetype end = edit.bytes.size();
        // Trailing blanks and line breaks are cut so that the separator added next is exact: one
        // line ending after another definition, two after anything else. With “\n” endings, a page
        // ending in “Text\n\n\n” becomes “Text\n\n[^1]: \n”.
        while (end > 0 && (edit.bytes[end - 1] == ' ' || edit.bytes[end - 1] == '\r' || edit.bytes[end - 1] == '\n'))
            --end;
        edit.bytes.truncate(end);
        const QByteArray ending = input.style.lineEnding.toUtf8();
        edit.bytes += ending.repeated(endsWithDefinition ? 1 : 2) + reference + ": " + ending;
        edit.caret = caret;
        return EditOutcome::makeStructural(edit);
    }
    // Reached by a pending box only when something is selected; the ordinary path below needs a
    // position in the source.
    if (box->held().pending)
        return EditOutcome::refused();
    // The end of the selection is converted, not its start, so the reference is placed by where
    // the selected words stop.
    const auto offset = sourceOffsetForCharacterIndex(input.selection.end(), input.style, input.text);
    if (!offset)
        return EditOutcome::refused();
    return fromEdit(Footnotes::insertFootnote(*offset, input.bytes, input.style.lineEnding));
}

EditOutcome moveBlock(int direction, const PageCommandInput &input)
{
    const auto anchor = moveAnchor(input);
    if (!anchor)
        return EditOutcome::refused();
    // The parsed document is used only if it was made from exactly these bytes. The anchor's
    // offset refers to input.bytes, and a parse of an earlier state would place its blocks
    // elsewhere; on a mismatch the bytes are passed instead.
    if (input.document && input.document->source().bytes() == input.bytes)
        return fromEdit(BlockMoves::moveBlockBy(anchor->offset, direction, *input.document, anchor->caret,
                                                QStringLiteral("Move Block")));
    return fromEdit(BlockMoves::moveBlockBy(anchor->offset, direction, input.bytes, anchor->caret,
                                            QStringLiteral("Move Block")));
}

EditOutcome moveSection(int direction, const PageCommandInput &input)
{
    const auto anchor = moveAnchor(input);
    if (!anchor || input.cellEditor)
        return EditOutcome::refused();
    // The same byte comparison as in moveBlock() guards against an outdated parse.
    if (input.document && input.document->source().bytes() == input.bytes)
        return fromEdit(SectionMoves::moveSectionBy(anchor->offset, direction, *input.document, anchor->caret));
    return fromEdit(SectionMoves::moveSectionBy(anchor->offset, direction, input.bytes, anchor->caret));
}

// The source offset of a callout's title line: that of the first source container
// after it, which is the callout's first content line.
std::optional<qsizetype> calloutTitleOffset(qsizetype titleCharacter, const AttributedText &text)
{
    const auto title = text.object<CalloutTitle>(A::calloutTitle, titleCharacter);
    if (!title)
        return std::nullopt;
    qsizetype location = titleCharacter;
    // Goes back to the start of the first span with this title, so a click anywhere on the title
    // line leads to the same source offset.
    for (const auto &span : text.spans(A::calloutTitle)) {
        if (text.object<CalloutTitle>(A::calloutTitle, span.start) == title) {
            location = span.start;
            break;
        }
    }
    // This value stands only when no source container follows the title; it is 0 if the title has
    // no offset either.
    qsizetype offset = sourceOffsetAtCharacter(location, text).value_or(0);
    for (const auto &span : text.spans(A::container)) {
        // Containers that end at or before the title belong to earlier text. With the title at
        // 120, a span 80–120 is skipped and a span 121–160 supplies the offset, unless its box is
        // pending and so has no place in the source.
        if (span.end <= location)
            continue;
        const auto box = text.object<TextContainerBox>(A::container, span.start);
        if (box && !box->held().pending) {
            offset = box->byteRange().start;
            break;
        }
    }
    return offset;
}

} // namespace

const QList<PageCommand> &allPageCommands()
{
    static const QList<PageCommand> all = [] {
        QList<PageCommand> commands;
        // Counts from the first enumerator to the last, which works while the values are
        // consecutive. A command declared after formula would be left out until this bound is
        // changed.
        for (int c = int(PageCommand::paragraph); c <= int(PageCommand::formula); ++c)
            commands.append(PageCommand(c));
        return commands;
    }();
    return all;
}

std::optional<PageCommand> pageCommandNamed(QByteArrayView name)
{
    using C = PageCommand;
    // The names are matched whole and with their case. A new command cannot be reached by name
    // until it has an entry here.
    static const std::pair<const char *, PageCommand> names[] = {
        {"formatParagraph", C::paragraph},
        {"formatHeading1", C::heading1},
        {"formatHeading2", C::heading2},
        {"formatHeading3", C::heading3},
        {"formatHeading4", C::heading4},
        {"toggleBold", C::bold},
        {"toggleItalic", C::italic},
        {"toggleStrikethrough", C::strikethrough},
        {"toggleCode", C::code},
        {"formatBulletedList", C::bulletedList},
        {"formatNumberedList", C::numberedList},
        {"formatTaskList", C::taskList},
        {"toggleTask", C::toggleTask},
        {"formatQuote", C::quote},
        {"insertNoteCallout", C::noteCallout},
        {"insertTipCallout", C::tipCallout},
        {"insertImportantCallout", C::importantCallout},
        {"insertWarningCallout", C::warningCallout},
        {"insertCautionCallout", C::cautionCallout},
        {"insertQuote", C::insertQuote},
        {"insertDivider", C::divider},
        {"insertFootnote", C::footnote},
        {"insertLink", C::link},
        {"moveBlockUp", C::moveBlockUp},
        {"moveBlockDown", C::moveBlockDown},
        {"moveSectionUp", C::moveSectionUp},
        {"moveSectionDown", C::moveSectionDown},
        {"formatCodeBlock", C::codeBlock},
        {"insertCodeBlock", C::insertCodeBlock},
        {"insertMermaidDiagram", C::mermaidDiagram},
        {"insertPlantUMLDiagram", C::plantumlDiagram},
        {"insertGraphvizDiagram", C::graphvizDiagram},
        {"insertVegaLiteChart", C::vegaLiteChart},
        {"insertVegaChart", C::vegaChart},
        {"insertWaveDromDiagram", C::wavedromDiagram},
        {"insertNomnomlDiagram", C::nomnomlDiagram},
        {"insertPikchrDiagram", C::pikchrDiagram},
        {"insertSvgbobDiagram", C::svgbobDiagram},
        {"insertD2Diagram", C::d2Diagram},
        {"insertFormula", C::formula},
    };
    for (const auto &[known, command] : names) {
        if (name == QByteArrayView(known))
            return command;
    }
    return std::nullopt;
}

std::optional<MoveAnchor> moveAnchor(const PageCommandInput &input)
{
    const AttributedText &text = input.text;
    const PageEditing::CharacterRange selection = input.selection;
    // Exactly one selected character holding an attachment gives an anchor without a caret. An
    // attachment that maps to source offset 57 yields {57, none}, while a text caret mapping to 57
    // yields {57, 57}. If the attachment has no source offset, the caret route below is tried.
    if (selection.length == 1 && selection.location < text.length() - 1
        && text.object<PageAttachment>(A::attachment, selection.location)) {
        if (const auto offset = sourceOffsetAtCharacter(selection.location, text))
            return MoveAnchor{qsizetype(*offset), std::nullopt};
    }
    if (const auto offset = sourceOffsetForCharacterIndex(selection.location, input.style, text))
        return MoveAnchor{qsizetype(*offset), qsizetype(*offset)};
    return std::nullopt;
}

EditOutcome pageCommandOutcome(PageCommand command, const PageCommandInput &input)
{
    // Relies on the diagram commands closing the enum: whatever is declared from mermaidDiagram on
    // is treated as a diagram.
    const bool insertsDiagram = int(command) >= int(PageCommand::mermaidDiagram);
    const bool alwaysBeeps = command == PageCommand::divider || command == PageCommand::footnote || insertsDiagram
                          || command == PageCommand::moveBlockUp || command == PageCommand::moveBlockDown
                          || command == PageCommand::moveSectionUp || command == PageCommand::moveSectionDown;
    // A read-only page stops every command here. The ones listed above beep, the others do
    // nothing: Divider is refused, Bold passes.
    if (!input.editable)
        return alwaysBeeps ? EditOutcome::refused() : EditOutcome::passed();
    using Bits = InlineRun::Style;
    using ListType = TextContainer::ListType;
    const qsizetype caret = input.selection.location;
    switch (command) {
    case PageCommand::paragraph:
        // In a code block the command unwraps the code through CodeEditing; heading() would see a
        // container that already has level 0.
        if (CodeEditing::codeBox(input.text, caret, 0))
            return fromEdit(CodeEditing::makeParagraph(input.text, caret, input.bytes, input.style));
        return heading(0, input);
    case PageCommand::heading1: return heading(1, input);
    case PageCommand::heading2: return heading(2, input);
    case PageCommand::heading3: return heading(3, input);
    case PageCommand::heading4: return heading(4, input);
    case PageCommand::bold: return style(Bits::strong, QStringLiteral("Bold"), input);
    case PageCommand::italic: return style(Bits::emphasis, QStringLiteral("Italic"), input);
    case PageCommand::strikethrough: return style(Bits::strikethrough, QStringLiteral("Strikethrough"), input);
    case PageCommand::code: return style(Bits::code, QStringLiteral("Code"), input);
    case PageCommand::bulletedList:
    case PageCommand::numberedList:
    case PageCommand::taskList: {
        const ListType type = command == PageCommand::bulletedList ? ListType::bulleted
                            : command == PageCommand::numberedList ? ListType::numbered
                                                                   : ListType::task;
        return fromList(ListEditing::toggleList(type, input.text, caret, input.selection.length, input.bytes,
                                                input.style));
    }
    case PageCommand::toggleTask:
        return fromList(ListEditing::toggleTask(input.text, caret, input.bytes, input.style));
    case PageCommand::quote:
        return fromEdit(QuoteEditing::toggleQuote(input.text, caret, input.selection.length, input.bytes, input.style));
    case PageCommand::noteCallout:
    case PageCommand::tipCallout:
    case PageCommand::importantCallout:
    case PageCommand::warningCallout:
    case PageCommand::cautionCallout:
    case PageCommand::insertQuote:
        // The distance from noteCallout selects the block: 0 for a note, 1 tip, 2 important, 3
        // warning, 4 caution, 5 a plain quote. Reordering these enumerators would insert the wrong
        // kind.
        return fromEdit(QuoteEditing::insertBlock(int(command) - int(PageCommand::noteCallout), input.text, caret,
                                                  input.bytes, input.style));
    case PageCommand::divider:
        if (input.cellEditor)
            return EditOutcome::refused();
        return fromEdit(QuoteEditing::insertDivider(input.text, caret, input.bytes, input.style));
    case PageCommand::footnote: return footnote(input);
    case PageCommand::link: return EditOutcome::passed();
    case PageCommand::moveBlockUp: return moveBlock(-1, input);
    case PageCommand::moveBlockDown: return moveBlock(1, input);
    case PageCommand::moveSectionUp: return moveSection(-1, input);
    case PageCommand::moveSectionDown: return moveSection(1, input);
    case PageCommand::codeBlock:
        // A caret already in a code block has what the command asks for, so it passes without a
        // beep.
        if (CodeEditing::codeBox(input.text, caret, 0))
            return EditOutcome::passed();
        if (input.cellEditor)
            return EditOutcome::refused();
        return fromEdit(CodeEditing::makeCodeBlock(input.text, input.selection, input.bytes, input.style));
    case PageCommand::insertCodeBlock:
        if (input.cellEditor)
            return EditOutcome::refused();
        // Takes only the caret, whereas makeCodeBlock() above receives the whole selection,
        // because this command adds a block and does not convert text.
        return fromEdit(CodeEditing::insertCodeBlock(input.text, caret, input.bytes, input.style));
    case PageCommand::mermaidDiagram:
    case PageCommand::plantumlDiagram:
    case PageCommand::graphvizDiagram:
    case PageCommand::vegaLiteChart:
    case PageCommand::vegaChart:
    case PageCommand::wavedromDiagram:
    case PageCommand::nomnomlDiagram:
    case PageCommand::pikchrDiagram:
    case PageCommand::svgbobDiagram:
    case PageCommand::d2Diagram:
    case PageCommand::formula: {
        // The command's distance from mermaidDiagram is an index into fenced(): mermaidDiagram is
        // 0, graphvizDiagram 2, formula 10. That list must keep the enum's order and hold at least
        // eleven notations, since at() requires a valid index.
        const DiagramNotation notation = DiagramNotation::fenced().at(int(command) - int(PageCommand::mermaidDiagram));
        const auto sample = DiagramSamples::sampleSource(notation);
        // The word list is checked before first() is called on it, which must not happen on an
        // empty list.
        if (input.cellEditor || !sample || notation.fenceWords().isEmpty())
            return EditOutcome::refused();
        return fromEdit(CodeEditing::insertDiagram(notation.fenceWords().first(), *sample, input.text, caret,
                                                   input.bytes, input.style));
    }
    }
    return EditOutcome::passed();
}

std::optional<MarkdownBlock::AlertType> calloutTypeAt(const AttributedText &text, qsizetype character)
{
    // The position just after the last character is outside too, so a caret at the page end shows
    // no callout type.
    if (character < 0 || character >= text.length())
        return std::nullopt;
    if (const auto title = text.object<CalloutTitle>(A::calloutTitle, character))
        return title->type;
    return std::nullopt;
}

EditOutcome calloutOutcome(CalloutAction action, qsizetype titleCharacter, MarkdownBlock::AlertType type,
                           const PageCommandInput &input)
{
    if (!input.editable)
        return EditOutcome::passed();
    const auto current = calloutTypeAt(input.text, titleCharacter);
    const auto offset = calloutTitleOffset(titleCharacter, input.text);
    // A position that is not on a callout title passes silently, while a title whose callout
    // cannot be found in the source is refused further down.
    if (!current || !offset)
        return EditOutcome::passed();
    // The type argument matters only for changeType; choosing the type already shown leaves the
    // page untouched.
    if (action == CalloutAction::changeType && type == *current)
        return EditOutcome::passed();
    const auto callout = QuoteEditing::calloutContaining(*offset, input.bytes);
    if (!callout)
        return EditOutcome::refused();
    // The caret stays where it was if it lies inside the callout, otherwise it goes to the title's
    // offset. For a callout at 100–180, source offset 140 is kept, but 40 and 180 are not, as the
    // end is exclusive.
    qsizetype caret = *offset;
    if (const auto inside = sourceOffsetForCharacterIndex(input.selection.location, input.style, input.text);
        inside && *inside >= callout->range.start && *inside < callout->range.end)
        caret = *inside;
    switch (action) {
    case CalloutAction::changeType: return fromEdit(QuoteEditing::setCalloutType(type, *callout, caret, input.bytes));
    case CalloutAction::removeStyle: return fromEdit(QuoteEditing::removeCalloutStyle(*callout, caret, input.bytes));
    case CalloutAction::deleteCallout: return fromEdit(QuoteEditing::deleteCallout(*callout, input.bytes));
    }
    return EditOutcome::passed();
}

// The new context is stored before true is returned, so a second call with an equal one answers
// false. After reset() even an unchanged context counts as new.
bool EditingContextReport::update(const PageEditing::Context &context)
{
    if (m_last && *m_last == context)
        return false;
    m_last = context;
    return true;
}

} // namespace Tarvel
