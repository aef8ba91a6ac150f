#pragma once

#include <QKeySequence>
#include <QList>

namespace Tarvel {

struct CommandInfo;
struct KeyboardShortcut;

// The key sequence of a catalog shortcut.
QKeySequence keySequence(const KeyboardShortcut &shortcut);
// Every key that runs the command: its shortcut first (the one menus show), then its
// alternates; empty for a command without keys.
QList<QKeySequence> commandKeys(const CommandInfo &info);

} // namespace Tarvel
