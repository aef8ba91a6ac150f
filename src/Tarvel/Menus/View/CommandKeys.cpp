/*
 * Turns the shortcuts a catalog command carries into Qt key sequences, the main shortcut ahead of
 * the alternates, by parsing each shortcut's text form.
 */
#include "Tarvel/Menus/View/CommandKeys.h"

#include "Tarvel/Commands/CommandCatalog.h"

namespace Tarvel {

QKeySequence keySequence(const KeyboardShortcut &shortcut)
{
    // PortableText reads the same text on every platform, whereas NativeText would expect the
    // platform's own key names.
    return QKeySequence::fromString(shortcut.portableText(), QKeySequence::PortableText);
}

QList<QKeySequence> commandKeys(const CommandInfo &info)
{
    QList<QKeySequence> keys;
    // Alternates count only beside a main shortcut: without one the list stays empty, even if
    // alternates are listed.
    if (!info.shortcut)
        return keys;
    keys.append(keySequence(*info.shortcut));
    for (const KeyboardShortcut &alternate : info.alternateShortcuts)
        keys.append(keySequence(alternate));
    return keys;
}

} // namespace Tarvel
