#pragma once

#include "Tarvel/Commands/CommandID.h"

#include <QString>

#include <optional>

namespace Tarvel {

// The one place that knows which commands of the rendered page wait for a part of the
// program not built yet: their menu items, formatting controls and insert menus are
// disabled with this text. A command leaves the list when its part lands.
namespace PendingCommands {

// The reason a command cannot run in the rendered page yet; none when it can.
std::optional<QString> inPage(CommandID id);

// Whether "/" in the page opens the page's own insert menu.
bool hasInsertMenuInPage();

} // namespace PendingCommands

} // namespace Tarvel
