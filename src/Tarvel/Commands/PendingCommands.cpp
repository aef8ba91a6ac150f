#include "Tarvel/Commands/PendingCommands.h"

#include <QCoreApplication>

namespace Tarvel::PendingCommands {

std::optional<QString> inPage(CommandID id)
{
    switch (id.kind()) {
    case CommandID::table:
        return QCoreApplication::translate("Tarvel::PendingCommands",
                                           "Not available yet — inserting tables comes in a later version.");
    default:
        return std::nullopt;
    }
}

bool hasInsertMenuInPage()
{
    return true;
}

} // namespace Tarvel::PendingCommands
