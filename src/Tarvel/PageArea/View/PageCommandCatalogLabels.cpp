/*
 * Maps page commands to entries of the command catalog and reads titles and shortcuts from there.
 * Both lookups go through commandID first, and a command without a catalog entry yields an empty
 * title and an empty key sequence instead of an error. No state is kept, so each call reads the
 * catalog afresh.
 */
#include "Tarvel/PageArea/View/PageCommandCatalogLabels.h"

#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Commands/CommandID.h"

namespace Tarvel {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// page command added without a mapping here. Headings and callouts are built from a parameter, a
// level from 1 to 4 or a callout kind, while the others use a fixed identifier.
std::optional<CommandID> PageCommandCatalogLabels::commandID(PageCommand command)
{
    switch (command) {
    case PageCommand::paragraph: return CommandID(CommandID::paragraph);
    case PageCommand::heading1: return CommandID::withHeading(1);
    case PageCommand::heading2: return CommandID::withHeading(2);
    case PageCommand::heading3: return CommandID::withHeading(3);
    case PageCommand::heading4: return CommandID::withHeading(4);
    case PageCommand::bold: return CommandID(CommandID::bold);
    case PageCommand::italic: return CommandID(CommandID::italic);
    case PageCommand::strikethrough: return CommandID(CommandID::strikethrough);
    case PageCommand::code: return CommandID(CommandID::code);
    case PageCommand::bulletedList: return CommandID(CommandID::bulletedList);
    case PageCommand::numberedList: return CommandID(CommandID::numberedList);
    case PageCommand::taskList: return CommandID(CommandID::taskList);
    case PageCommand::toggleTask: return CommandID(CommandID::toggleTask);
    // This one has no catalog entry; the catalog's quote identifier belongs to insertQuote below,
    // so the two must not be merged.
    case PageCommand::quote: return std::nullopt;
    case PageCommand::noteCallout: return CommandID::withCallout(CalloutKind::note);
    case PageCommand::tipCallout: return CommandID::withCallout(CalloutKind::tip);
    case PageCommand::importantCallout: return CommandID::withCallout(CalloutKind::important);
    case PageCommand::warningCallout: return CommandID::withCallout(CalloutKind::warning);
    case PageCommand::cautionCallout: return CommandID::withCallout(CalloutKind::caution);
    case PageCommand::insertQuote: return CommandID(CommandID::quote);
    case PageCommand::divider: return CommandID(CommandID::divider);
    case PageCommand::footnote: return CommandID(CommandID::footnote);
    case PageCommand::link: return CommandID(CommandID::link);
    case PageCommand::moveBlockUp: return CommandID(CommandID::moveBlockUp);
    case PageCommand::moveBlockDown: return CommandID(CommandID::moveBlockDown);
    case PageCommand::moveSectionUp: return CommandID(CommandID::moveSectionUp);
    case PageCommand::moveSectionDown: return CommandID(CommandID::moveSectionDown);
    // Two page commands share one catalog entry and therefore show the same title and shortcut.
    // The mapping cannot be reversed to a single page command.
    case PageCommand::codeBlock:
    case PageCommand::insertCodeBlock: return CommandID(CommandID::codeBlock);
    case PageCommand::mermaidDiagram: return CommandID(CommandID::mermaidDiagram);
    case PageCommand::plantumlDiagram: return CommandID(CommandID::plantumlDiagram);
    case PageCommand::graphvizDiagram: return CommandID(CommandID::graphvizDiagram);
    case PageCommand::vegaLiteChart: return CommandID(CommandID::vegaLiteChart);
    case PageCommand::vegaChart: return CommandID(CommandID::vegaChart);
    case PageCommand::wavedromDiagram: return CommandID(CommandID::wavedromDiagram);
    case PageCommand::nomnomlDiagram: return CommandID(CommandID::nomnomlDiagram);
    case PageCommand::pikchrDiagram: return CommandID(CommandID::pikchrDiagram);
    case PageCommand::svgbobDiagram: return CommandID(CommandID::svgbobDiagram);
    case PageCommand::d2Diagram: return CommandID(CommandID::d2Diagram);
    case PageCommand::formula: return CommandID(CommandID::formula);
    }
    // Reached only by a value that is none of the enumerators; it is treated like a command
    // without an entry.
    return std::nullopt;
}

QString PageCommandCatalogLabels::title(PageCommand command) const
{
    const auto id = commandID(command);
    // The id must be tested before it is dereferenced, since reading an empty optional is
    // undefined.
    return id ? commandInfo(*id).title : QString();
}

QKeySequence PageCommandCatalogLabels::shortcut(PageCommand command) const
{
    const auto id = commandID(command);
    if (!id)
        return {};
    const CommandInfo &info = commandInfo(*id);
    // The text is parsed in the portable format it was written in, so the result does not depend
    // on the platform's or the language's key names. An entry without a shortcut gives an empty
    // sequence.
    return info.shortcut ? QKeySequence::fromString(info.shortcut->portableText(), QKeySequence::PortableText)
                         : QKeySequence();
}

} // namespace Tarvel
