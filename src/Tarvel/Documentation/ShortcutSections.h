#pragma once

#include "Tarvel/Commands/CommandCatalog.h"

#include <QList>
#include <QString>

namespace Tarvel {

// One menu's entries in the keyboard shortcuts list.
struct ShortcutSection
{
    MenuName menu = MenuName::tarvel;
    QList<CommandInfo> entries;
};

// True when `text` contains `query`, ignoring case and accents.
bool containsIgnoringCaseAndAccents(const QString &text, const QString &query);

// Menu by menu, in menu order, the catalog entries with a shortcut or key hint whose
// list title contains `query` (every such entry when it is empty); menus left with no
// entry are left out.
QList<ShortcutSection> shortcutSections(const QString &query);

// The entry's shortcut as written on this platform, else its key hint, else nothing.
QString shortcutColumnText(const CommandInfo &info);

} // namespace Tarvel
