#pragma once

#include "Tarvel/Commands/CommandID.h"
#include "Tarvel/Commands/KeyboardShortcut.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace Tarvel {

// The menu a command belongs to, in the order of the menu bar (and of the sections
// of the keyboard-shortcuts window).
enum class MenuName { tarvel, file, edit, view, insert, format, navigate, window, help, sidebarContextMenu };
inline constexpr std::array allMenuNames{MenuName::tarvel, MenuName::file,     MenuName::edit,   MenuName::view,
                                         MenuName::insert, MenuName::format,   MenuName::navigate,
                                         MenuName::window, MenuName::help,     MenuName::sidebarContextMenu};
// "Tarvel", "File", …, "Help", "Sidebar Context Menu".
QString rawValue(MenuName menu);
std::optional<MenuName> menuNameFromRawValue(QStringView text);
// Localised, except the application menu's product name.
QString title(MenuName menu);

// A capability a later version brings; commands that need it are shown disabled.
enum class Feature { editing, rendering, typography, help };
inline constexpr std::array allFeatures{Feature::editing, Feature::rendering, Feature::typography, Feature::help};
// Resolved afresh in the current language on every call.
QString unavailableText(Feature feature);

// One catalog entry; its texts are resolved in the language in force when the
// catalog is first used.
struct CommandInfo
{
    CommandID id = CommandID::settings;
    MenuName menu = MenuName::tarvel;
    QString title;                    // for a two-state command, the title while off
    std::optional<QString> submenu = std::nullopt;   // "Callout", "Diagram", "Table"
    std::optional<QString> titleWhenOn = std::nullopt;
    std::optional<KeyboardShortcut> shortcut = std::nullopt;
    std::optional<QString> keyHint = std::nullopt;   // shown where a shortcut would be ("⌘-click")
    std::optional<Feature> feature = std::nullopt;   // not yet available: controls are disabled
    bool isSystem = false;            // an item the standard menus supply
    // Further keys that run the command; menus and lists show only `shortcut`.
    QList<KeyboardShortcut> alternateShortcuts = {};

    // One line for lists and search: "Show / Hide Sidebar", "Table ▸ Insert Row Above".
    QString listTitle() const;
    // The shortcut as shown to the user, when there is one: as this desktop writes it,
    // "Ctrl+Shift+K" (QKeySequence's native text, in the language of Qt's own texts).
    std::optional<QString> shortcutText() const;

    friend bool operator==(const CommandInfo &, const CommandInfo &) = default;
};

// All 133 entries in catalog order: the application menu, File, Edit, View, Insert,
// Format, Navigate, Window, Help and the sidebar context menu. Built once.
const QList<CommandInfo> &allCommands();
const QHash<CommandID, CommandInfo> &commandsByID();
// The entry of an identifier. An identifier without entry is a programming error:
// asserted, and answered with a placeholder entry titled by the identifier's name so
// that a release build keeps running.
const CommandInfo &commandInfo(CommandID id);
// The menu's entries in catalog order.
QList<CommandInfo> commandsInMenu(MenuName menu);

// Reasons the menus give for a command that cannot run here.
const QString &noWindowReason();
const QString &noPageReason();
const QString &focusModeReason();

// What a catalog control shows: label, shortcut, whether it is enabled, its help text.
struct CatalogControl
{
    QString label;
    std::optional<KeyboardShortcut> shortcut = std::nullopt;
    bool enabled = true;
    std::optional<QString> helpText = std::nullopt;

    friend bool operator==(const CatalogControl &, const CatalogControl &) = default;
};

// A button (menu item) made from a catalog entry.
struct CatalogButton
{
    CommandID id;
    std::optional<QString> title = std::nullopt; // replaces the entry's title (its titleWhenOn while on)
    std::optional<QString> unavailableReason = std::nullopt;
    bool availableHere = false;   // the entry's feature does not apply here
    std::function<void()> action = {};

    CatalogControl content() const;
    // Runs the action when the button is enabled.
    void click() const;
};

// A toggle made from a catalog entry: always labelled with the entry's title, and
// the entry's feature always applies.
struct CatalogToggle
{
    CommandID id;
    std::optional<QString> unavailableReason = std::nullopt;

    CatalogControl content() const;
};

} // namespace Tarvel
