#pragma once

// The catalog's menu lists, each built once on first use; only the catalog reads them.

#include "Tarvel/Commands/CommandCatalog.h"

namespace Tarvel::CommandMenus {

const QList<CommandInfo> &appMenuCommands();
const QList<CommandInfo> &fileMenuCommands();
const QList<CommandInfo> &editMenuCommands();
const QList<CommandInfo> &viewMenuCommands();
const QList<CommandInfo> &insertMenuCommands();
const QList<CommandInfo> &formatMenuCommands();
const QList<CommandInfo> &navigateMenuCommands();
const QList<CommandInfo> &windowMenuCommands();
const QList<CommandInfo> &helpMenuCommands();
const QList<CommandInfo> &sidebarMenuCommands();

CommandInfo makeHeadingCommand(qint64 level);

} // namespace Tarvel::CommandMenus
