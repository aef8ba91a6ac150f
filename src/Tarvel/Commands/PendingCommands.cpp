#include "Tarvel/Commands/PendingCommands.h"

#include <QCoreApplication>

namespace Tarvel::PendingCommands {

std::optional<QString> inPage(CommandID id)
{
    // Every insert command of the page is built; new ones wait here with their reason.
    Q_UNUSED(id);
    return std::nullopt;
}

bool hasInsertMenuInPage()
{
    return true;
}

} // namespace Tarvel::PendingCommands
