/*
 * Derives the state of the whole formatting row from one editing context, without keeping anything
 * between calls. make first fills the menus and single controls from the context's flags, then
 * markPending goes over the finished items and switches off those whose command is still waiting.
 * That order matters, since filling an item afterwards would lose the pending reason. A read-only
 * page clears every enabled flag but leaves the check marks showing.
 */
#include "Tarvel/Toolbar/FormattingState.h"

#include "Tarvel/Commands/PendingCommands.h"

#include <algorithm>

namespace Tarvel {

namespace {

// The command of an action, for the ones that may be waiting for their part.
std::optional<CommandID> commandOf(FormattingAction action)
{
    using A = FormattingAction;
    switch (action) {
    case A::insertLink: return CommandID(CommandID::link);
    case A::insertTable: return CommandID(CommandID::table);
    // Both code block actions, converting and inserting, depend on the same command.
    case A::formatCodeBlock:
    case A::insertCodeBlock: return CommandID(CommandID::codeBlock);
    case A::insertImage: return CommandID(CommandID::image);
    case A::insertFile: return CommandID(CommandID::file);
    // No command means the item can never be marked as pending.
    default: return std::nullopt;
    }
}

// Disables an item whose command is not built yet in the page, with the reason.
void markPending(FormattingItem &item)
{
    const std::optional<CommandID> command = commandOf(item.action);
    // Without a reason the item keeps the enabled state make gave it; this step can only switch
    // items off.
    if (const std::optional<QString> reason = command ? PendingCommands::inPage(*command) : std::nullopt) {
        item.enabled = false;
        item.pendingReason = reason;
    }
}

} // namespace

FormattingState FormattingState::make(const PageEditing::Context &c, bool compact, bool readOnly)
{
    using A = FormattingAction;
    FormattingState s;
    s.compact = compact;
    s.readOnly = readOnly;
    const bool live = !readOnly;
    const bool inCode = c.inCode;
    // level is optional, and an empty one does not equal 0, so a context without a level is not a
    // plain paragraph.
    const bool plainParagraph = c.level == 0 && c.setsParagraphStyle;
    const bool blocks = c.setsParagraphStyle || c.makesLists || c.inCode || c.formatsText;
    const auto style = [&](qint64 bits) { return c.styles.contains(bits); };

    // In a heading of level 2 that allows paragraph styles, Heading 2 is checked and the paragraph
    // and heading items are enabled, but quote and code block are not, as they need a plain
    // paragraph. Inside a quote or code block the matching item stays enabled, and so does the
    // paragraph item inside code.
    s.styleMenu = {
        {A::formatParagraph, c.level == 0 && !inCode, live && (c.setsParagraphStyle || inCode)},
        {A::formatHeading1, c.level == 1 && !inCode, live && c.setsParagraphStyle},
        {A::formatHeading2, c.level == 2 && !inCode, live && c.setsParagraphStyle},
        {A::formatHeading3, c.level == 3 && !inCode, live && c.setsParagraphStyle},
        {A::formatHeading4, c.level == 4 && !inCode, live && c.setsParagraphStyle},
        {A::formatQuote, c.inQuote, live && (plainParagraph || c.inQuote)},
        {A::formatCodeBlock, inCode, live && (plainParagraph || inCode)},
        {A::toggleBold, style(InlineRun::Style::strong), live && c.formatsText},
        {A::toggleItalic, style(InlineRun::Style::emphasis), live && c.formatsText},
        {A::toggleStrikethrough, style(InlineRun::Style::strikethrough), live && c.formatsText},
        {A::toggleCode, style(InlineRun::Style::code), live && c.formatsText},
    };
    s.bold = {A::toggleBold, style(InlineRun::Style::strong), live && c.formatsText};
    s.italic = {A::toggleItalic, style(InlineRun::Style::emphasis), live && c.formatsText};
    s.link = {A::insertLink, false, live && c.formatsText};

    using List = TextContainer::ListType;
    s.listsEnabled = live && c.makesLists;
    // Apart from toggleTask, the items follow only the read-only state; whether lists can be made
    // at all is carried by listsEnabled.
    s.listsMenu = {
        {A::formatBulletedList, c.list == List::bulleted, live},
        {A::formatNumberedList, c.list == List::numbered, live},
        {A::formatTaskList, c.list == List::task, live},
        {A::toggleTask, false, live && (c.list == List::bulleted || c.list == List::task)},
    };
    // The bullet symbol also stands for a caret outside any list.
    s.listsSymbol = c.list == List::numbered ? QStringLiteral("list.number")
                  : c.list == List::task     ? QStringLiteral("checklist")
                                             : QStringLiteral("list.bullet");

    const bool tableAllowed = live && !c.inTable && blocks;
    s.table = {A::insertTable, false, tableAllowed};
    s.calloutsEnabled = live && blocks;
    s.insertMenu = {{A::insertTable, false, tableAllowed}};
    for (A callout : {A::insertNoteCallout, A::insertTipCallout, A::insertImportantCallout, A::insertWarningCallout,
                      A::insertCautionCallout})
        s.insertMenu.append({callout, false, live && blocks});
    for (A insert : {A::insertCodeBlock, A::insertQuote, A::insertDivider, A::insertImage, A::insertFile})
        s.insertMenu.append({insert, false, live && blocks});

    for (QList<FormattingItem> *menu : {&s.styleMenu, &s.listsMenu, &s.insertMenu})
        for (FormattingItem &item : *menu)
            markPending(item);
    // link and table are separate copies that the menu loop does not reach; bold and italic have
    // no command in commandOf, so they need no marking.
    markPending(s.link);
    markPending(s.table);

    // A missing level counts as 0 and a level above 4 as 4, so a level 6 heading gives index 4.
    s.styleNameIndex = inCode ? -1 : int(std::clamp<qint64>(c.level.value_or(0), 0, 4));
    return s;
}

} // namespace Tarvel
