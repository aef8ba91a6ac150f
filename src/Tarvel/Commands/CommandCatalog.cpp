/*
 * Joins the command tables of the separate menus into one catalog and derives from its entries the
 * titles, states and help texts to display. The joined list and the index by id are built on first
 * use and kept; the index is filled from the list, so asking for it builds the list too. Buttons
 * and toggles look their entry up through commandInfo() each time content() is called, and combine
 * it with their local conditions to tell whether they are enabled and, if not, why.
 */
#include "Tarvel/Commands/CommandCatalog.h"

#include "Platform/SoftAssert.h"
#include "Tarvel/Commands/CommandMenus_p.h"

#include <QCoreApplication>

namespace Tarvel {

// Untranslated names, which menuNameFromRawValue() reads back, so each menu needs a text of its
// own.
QString rawValue(MenuName menu)
{
    switch (menu) {
    case MenuName::tarvel: return QStringLiteral("Tarvel");
    case MenuName::file: return QStringLiteral("File");
    case MenuName::edit: return QStringLiteral("Edit");
    case MenuName::view: return QStringLiteral("View");
    case MenuName::insert: return QStringLiteral("Insert");
    case MenuName::format: return QStringLiteral("Format");
    case MenuName::navigate: return QStringLiteral("Navigate");
    case MenuName::window: return QStringLiteral("Window");
    case MenuName::help: return QStringLiteral("Help");
    case MenuName::sidebarContextMenu: return QStringLiteral("Sidebar Context Menu");
    }
    return {};
}

// Compares exactly, so "File" is found and "file" is not. It goes through allMenuNames, so a menu
// left out of that list cannot be read back even if rawValue() knows it.
std::optional<MenuName> menuNameFromRawValue(QStringView text)
{
    for (MenuName menu : allMenuNames) {
        if (text == rawValue(menu))
            return menu;
    }
    return std::nullopt;
}

// Translated anew on each call, unlike the cached reasons further down. "Menu bar" is the
// disambiguation, part of the key under which a translation is found, so changing it detaches the
// existing translations.
QString title(MenuName menu)
{
    switch (menu) {
    case MenuName::tarvel: return QStringLiteral("Tarvel");
    case MenuName::file: return QCoreApplication::translate("Tarvel", "File", "Menu bar");
    case MenuName::edit: return QCoreApplication::translate("Tarvel", "Edit", "Menu bar");
    case MenuName::view: return QCoreApplication::translate("Tarvel", "View", "Menu bar");
    case MenuName::insert: return QCoreApplication::translate("Tarvel", "Insert", "Menu bar");
    case MenuName::format: return QCoreApplication::translate("Tarvel", "Format", "Menu bar");
    case MenuName::navigate: return QCoreApplication::translate("Tarvel", "Navigate", "Menu bar");
    case MenuName::window: return QCoreApplication::translate("Tarvel", "Window", "Menu bar");
    case MenuName::help: return QCoreApplication::translate("Tarvel", "Help", "Menu bar");
    case MenuName::sidebarContextMenu: return QCoreApplication::translate("Tarvel", "Sidebar Context Menu");
    }
    return {};
}

QString unavailableText(Feature feature)
{
    switch (feature) {
    case Feature::editing:
        return QCoreApplication::translate("Tarvel", "Not available yet — page editing comes in a later version.");
    case Feature::rendering:
        return QCoreApplication::translate(
            "Tarvel", "Not available yet — printing, PDF export and zoom come with rendered pages in a later version.");
    case Feature::typography:
        return QCoreApplication::translate(
            "Tarvel", "Not available yet — page fonts and width come with rendered pages in a later version.");
    case Feature::help:
        return QCoreApplication::translate("Tarvel", "Not available yet — Tarvel Help comes in a later version.");
    }
    return {};
}

namespace {

// Repeated spaces produce no empty words; an empty title gives an empty list, which
// combinedTitle() tests for before it takes the first word.
QStringList words(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

QString withoutTrailingEllipsis(QString word)
{
    // Matches the single character …, not three full stops.
    if (word.endsWith(u'…'))
        word.chop(1);
    return word;
}

// The two titles as one: "Show / Hide Sidebar" when they differ only in the first
// word, "Turn into Page / Folder…" when only in the last; otherwise the off title.
QString combinedTitle(const CommandInfo &info)
{
    if (!info.titleWhenOn)
        return info.title;
    const QStringList off = words(info.title);
    const QStringList on = words(*info.titleWhenOn);
    // With equal, non-zero word counts, the indexing and last() calls below stay within range.
    if (off.isEmpty() || off.size() != on.size())
        return info.title;
    bool tailsEqual = true;
    // Ellipses are ignored here, and the tail shown later is that of the off title. For one-word
    // titles the loop does not run, so "Lock" and "Unlock" would give "Lock / Unlock".
    for (qsizetype i = 1; i < off.size(); ++i)
        tailsEqual = tailsEqual && withoutTrailingEllipsis(off[i]) == withoutTrailingEllipsis(on[i]);
    if (tailsEqual) {
        // These two titles name the hiding state first; the list shows "Show / Hide".
        const bool onFirst = info.id == CommandID::formattingControls || info.id == CommandID::toolbar;
        QString result = onFirst ? on[0] + QStringLiteral(" / ") + off[0] : off[0] + QStringLiteral(" / ") + on[0];
        const QStringList rest = off.mid(1);
        if (!rest.isEmpty())
            result += u' ' + rest.join(u' ');
        return result;
    }
    // Here the leading words must match exactly: "Turn into Page" and "Turn into Folder…" share
    // "Turn into", and the last words keep their ellipsis.
    if (off.mid(0, off.size() - 1) == on.mid(0, on.size() - 1)) {
        QStringList result = off.mid(0, off.size() - 1);
        result.append(off.last() + QStringLiteral(" / ") + on.last());
        return result.join(u' ');
    }
    return info.title;
}

QList<CommandInfo> assembleAllCommands()
{
    using namespace CommandMenus;
    // The order of these tables becomes the order of allCommands() and, within a menu, of
    // commandsInMenu().
    QList<CommandInfo> all;
    for (const QList<CommandInfo> *list :
         {&appMenuCommands(), &fileMenuCommands(), &editMenuCommands(), &viewMenuCommands(), &insertMenuCommands(),
          &formatMenuCommands(), &navigateMenuCommands(), &windowMenuCommands(), &helpMenuCommands(),
          &sidebarMenuCommands()})
        all.append(*list);
    return all;
}

QHash<CommandID, CommandInfo> assembleCommandsByID()
{
    QHash<CommandID, CommandInfo> byID;
    for (const CommandInfo &info : allCommands()) {
        // A duplicate is a fault of the tables (the tests catch it); the first entry wins.
        TARVEL_ASSERT(!byID.contains(info.id), qWarning("Tarvel: duplicate command %s", qPrintable(info.id.name())));
        if (!byID.contains(info.id))
            byID.insert(info.id, info);
    }
    return byID;
}

// Kept per identifier so that the reference stays valid.
const CommandInfo &placeholderEntry(CommandID id)
{
    static QHash<CommandID, CommandInfo> placeholders;
    auto placeholder = placeholders.find(id);
    if (placeholder == placeholders.end())
        placeholder = placeholders.insert(id, CommandInfo{id, MenuName::tarvel, id.name()});
    return *placeholder;
}

} // namespace

// A command titled "Page" in a submenu "Turn into" would be listed as "Turn into ▸ Page".
QString CommandInfo::listTitle() const
{
    const QString title = combinedTitle(*this);
    return submenu ? *submenu + QStringLiteral(" ▸ ") + title : title;
}

std::optional<QString> CommandInfo::shortcutText() const
{
    if (!shortcut)
        return std::nullopt;
    return shortcut->nativeText();
}

const QList<CommandInfo> &allCommands()
{
    static const QList<CommandInfo> all = assembleAllCommands();
    return all;
}

const QHash<CommandID, CommandInfo> &commandsByID()
{
    static const QHash<CommandID, CommandInfo> byID = assembleCommandsByID();
    return byID;
}

const CommandInfo &commandInfo(CommandID id)
{
    // The index is not changed after it is built, so a reference to an entry found in it stays
    // valid while the program runs.
    const auto &byID = commandsByID();
    const auto it = byID.constFind(id);
    TARVEL_ASSERT(it != byID.constEnd(), return placeholderEntry(id));
    return *it;
}

QList<CommandInfo> commandsInMenu(MenuName menu)
{
    QList<CommandInfo> entries;
    for (const CommandInfo &info : allCommands()) {
        if (info.menu == menu)
            entries.append(info);
    }
    return entries;
}

// Translated once, at the first call, and then kept, as are the two reasons below; a translator
// has to be installed before that to have an effect.
const QString &noWindowReason()
{
    static const QString text = QCoreApplication::translate("Tarvel", "Open a documentation window first");
    return text;
}

const QString &noPageReason()
{
    static const QString text = QCoreApplication::translate("Tarvel", "Open a page first");
    return text;
}

const QString &focusModeReason()
{
    static const QString text = QCoreApplication::translate("Tarvel", "Not available in Focus Mode");
    return text;
}

CatalogControl CatalogButton::content() const
{
    const CommandInfo &info = commandInfo(id);
    // availableHere lifts the feature gate for this one button. The gate outranks
    // unavailableReason: with both present the help text is the feature's, and with the gate
    // lifted a given reason still disables the button.
    const std::optional<Feature> gatingFeature = availableHere ? std::nullopt : info.feature;
    CatalogControl control{title.value_or(info.title), info.shortcut, !gatingFeature && !unavailableReason,
                           std::nullopt};
    if (gatingFeature)
        control.helpText = unavailableText(*gatingFeature);
    else if (unavailableReason)
        control.helpText = *unavailableReason;
    return control;
}

void CatalogButton::click() const
{
    // The state is worked out again at the click, so a disabled button does nothing even if
    // click() is called directly; an empty action is ignored.
    if (action && content().enabled)
        action();
}

CatalogControl CatalogToggle::content() const
{
    const CommandInfo &info = commandInfo(id);
    // Nothing lifts the feature gate here, unlike in CatalogButton, so a command with a feature
    // stays disabled as a toggle.
    CatalogControl control{info.title, info.shortcut, !info.feature && !unavailableReason, std::nullopt};
    if (info.feature)
        control.helpText = unavailableText(*info.feature);
    else if (unavailableReason)
        control.helpText = *unavailableReason;
    return control;
}

} // namespace Tarvel
