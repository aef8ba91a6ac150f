#include "Tarvel/Commands/PendingCommands.h"

#include <QCoreApplication>

namespace Tarvel::PendingCommands {

std::optional<QString> inPage(CommandID id)
{
    switch (id.kind()) {
    case CommandID::table:
        return QCoreApplication::translate("Tarvel::PendingCommands",
                                           "Not available yet — inserting tables comes in a later version.");
    case CommandID::codeBlock:
        return QCoreApplication::translate("Tarvel::PendingCommands",
                                           "Not available yet — inserting code blocks comes in a later version.");
    case CommandID::mermaidDiagram:
    case CommandID::plantumlDiagram:
    case CommandID::graphvizDiagram:
    case CommandID::d2Diagram:
    case CommandID::nomnomlDiagram:
    case CommandID::pikchrDiagram:
    case CommandID::svgbobDiagram:
    case CommandID::wavedromDiagram:
    case CommandID::vegaLiteChart:
    case CommandID::vegaChart:
        return QCoreApplication::translate("Tarvel::PendingCommands",
                                           "Not available yet — diagrams come in a later version.");
    case CommandID::formula:
        return QCoreApplication::translate("Tarvel::PendingCommands",
                                           "Not available yet — formulas come in a later version.");
    case CommandID::image:
    case CommandID::file:
        return QCoreApplication::translate("Tarvel::PendingCommands",
                                           "Not available yet — adding images and files comes in a later version.");
    default:
        return std::nullopt;
    }
}

bool hasInsertMenuInPage()
{
    return true;
}

} // namespace Tarvel::PendingCommands
