/*
 * Holds the command tables of the menus and turns them into CommandInfo lists. A Row carries
 * untranslated keys; build() passes each row to entry(), which translates the texts through
 * resolved() and stamps the menu on the result. Each list function keeps its list in a
 * function-local static, so translation happens on the first call and later calls return the same
 * list. The Insert and Format menus join two tables around entries generated in a loop. Together
 * the ten lists hold 133 entries: 121 commands without a value, five callouts, four headings and
 * three alignments.
 */
#include "Tarvel/Commands/CommandMenus_p.h"

#include <QCoreApplication>

namespace Tarvel::CommandMenus {

namespace {

// A row of a menu table: texts as untranslated English keys, resolved by build().
struct Row
{
    // The tables use designated initializers, which must follow the declaration order of these
    // fields; moving a field here stops the rows from compiling. CommandID has no default
    // constructor, so this field needs a value even though the rows all set their own.
    CommandID id = CommandID::settings;
    // Required in spite of the null default: entry() dereferences the resolved title without a
    // check, so a row without one is undefined behaviour.
    const char *title = nullptr;
    // Rows of one submenu repeat the same key and stand next to each other in the tables. Null
    // places the command directly in its menu.
    const char *submenu = nullptr;
    // Set only for commands whose wording changes with their state; `title` is then the wording
    // while off. Null means there is no second wording.
    const char *titleWhenOn = nullptr;
    std::optional<KeyboardShortcut> shortcut = std::nullopt;
    // Text to display, translated like a title and not parsed as a key, so it binds nothing by
    // itself.
    const char *keyHint = nullptr;
    // Null means that the command waits for no feature.
    std::optional<Feature> feature = std::nullopt;
    bool isSystem = false;
    // Copied into CommandInfo::alternateShortcuts. A row sets this next to `shortcut`, which stays
    // the one that is displayed.
    QList<KeyboardShortcut> alternates = {};
};

// Keeps "no text" apart from a text: a null key gives nullopt, so an optional field of CommandInfo
// stays unset instead of holding a string.
std::optional<QString> resolved(const char *text)
{
    if (!text)
        return std::nullopt;
    // The context must be the one given to QT_TRANSLATE_NOOP in the tables. That macro only marks
    // the literal for extraction and leaves it unchanged; the lookup happens here. Without a
    // matching translation Qt returns the English key itself.
    return QCoreApplication::translate("Tarvel", text);
}

// Joins a row with the menu it is listed under. The menu comes from the build() call, not from the
// row, so moving a row to another table also changes the menu its entry reports.
CommandInfo entry(MenuName menu, const Row &row)
{
    // The values are matched to CommandInfo's members by position, so this list must follow the
    // declaration order there. Several neighbours share a type, such as submenu and titleWhenOn,
    // and swapping them would still compile.
    return CommandInfo{row.id,          menu,         *resolved(row.title), resolved(row.submenu),
                       resolved(row.titleWhenOn), row.shortcut, resolved(row.keyHint), row.feature,
                       row.isSystem, row.alternates};
}

// Keeps the order of the rows, which becomes the order within the menu. The rows are needed only
// during the call: the resulting entries own their strings and shortcut lists.
QList<CommandInfo> build(MenuName menu, std::initializer_list<Row> rows)
{
    QList<CommandInfo> list;
    // One entry is made per row, so the final size is known and the list does not have to grow
    // while it is filled.
    list.reserve(qsizetype(rows.size()));
    for (const Row &row : rows)
        list.append(entry(menu, row));
    return list;
}

// For keys named by a character. Letters are written in lower case throughout the tables, and
// Shift is stated as a modifier: New Child Page is U'n' with command and shift, not U'N'.
constexpr KeyboardShortcut shortcut(char32_t key, EventModifiers modifiers)
{
    return KeyboardShortcut{KeyEquivalent::of(key), modifiers};
}

// For keys without a printable character, such as Return, Tab, F11 and the arrows. The argument
// type selects the overload, so table rows write both kinds of key the same way.
constexpr KeyboardShortcut shortcut(KeyEquivalent::Named key, EventModifiers modifiers)
{
    return KeyboardShortcut{KeyEquivalent::of(key), modifiers};
}

// Shortcuts are the catalog's, with command = Ctrl, option = Alt, control = Meta;
// where that gives a key the Linux desktops or Qt's text fields already take, the
// entry says so and uses a free one.

} // namespace

// All three entries are marked as system items, so code that treats isSystem entries differently
// affects this whole menu.
const QList<CommandInfo> &appMenuCommands()
{
    // A function-local static is initialised once, on the first call, and C++ guards this against
    // concurrent first calls. The texts keep the language of that moment, so translators have to
    // be installed before anything asks for this list; a later language change does not reach it.
    // The lists below work the same way.
    static const QList<CommandInfo> list = build(MenuName::tarvel, {
        {.id = CommandID::settings, .title = QT_TRANSLATE_NOOP("Tarvel", "Settings…"),
          .shortcut = shortcut(U',', EventModifier::command), .isSystem = true},
        // Ctrl+H is the platform's Replace.
        {.id = CommandID::hide, .title = QT_TRANSLATE_NOOP("Tarvel", "Hide Tarvel"),
          .shortcut = shortcut(U'h', EventModifier::command | EventModifier::option), .isSystem = true},
        {.id = CommandID::quit, .title = QT_TRANSLATE_NOOP("Tarvel", "Quit Tarvel"),
          .shortcut = shortcut(U'q', EventModifier::command), .isSystem = true},
    });
    // The reference stays valid until the static is destroyed at program exit, so callers may hold
    // on to it.
    return list;
}

// Close is the only entry here marked as a system item. Key choices need a look at the other
// tables too: N with command and option is New Window here, and Footnote in the Insert menu adds
// Shift to it.
const QList<CommandInfo> &fileMenuCommands()
{
    // Turn into Page and Add Home Page are two-state rows: while on they read "Turn into Folder…"
    // and "Remove Home Page…". Rename has a key hint instead of a shortcut, so its entry describes
    // a key in words and leaves `shortcut` unset. An ellipsis is part of the translation key, so
    // changing it in the English text also needs the translations to follow.
    static const QList<CommandInfo> list = build(MenuName::file, {
        {.id = CommandID::newPage, .title = QT_TRANSLATE_NOOP("Tarvel", "New Page"),
          .shortcut = shortcut(U'n', EventModifier::command)},
        {.id = CommandID::newChildPage, .title = QT_TRANSLATE_NOOP("Tarvel", "New Child Page"),
          .shortcut = shortcut(U'n', EventModifier::command | EventModifier::shift)},
        {.id = CommandID::newSection, .title = QT_TRANSLATE_NOOP("Tarvel", "New Section…")},
        {.id = CommandID::newDocumentation, .title = QT_TRANSLATE_NOOP("Tarvel", "New Documentation…")},
        {.id = CommandID::newWindow, .title = QT_TRANSLATE_NOOP("Tarvel", "New Window"),
          .shortcut = shortcut(U'n', EventModifier::command | EventModifier::option)},
        {.id = CommandID::newTab, .title = QT_TRANSLATE_NOOP("Tarvel", "New Tab"),
          .shortcut = shortcut(U't', EventModifier::command)},
        {.id = CommandID::openFolder, .title = QT_TRANSLATE_NOOP("Tarvel", "Open Folder…"),
          .shortcut = shortcut(U'o', EventModifier::command)},
        {.id = CommandID::openRecent, .title = QT_TRANSLATE_NOOP("Tarvel", "Open Recent")},
        {.id = CommandID::close, .title = QT_TRANSLATE_NOOP("Tarvel", "Close"),
          .shortcut = shortcut(U'w', EventModifier::command), .isSystem = true},
        {.id = CommandID::save, .title = QT_TRANSLATE_NOOP("Tarvel", "Save"),
          .shortcut = shortcut(U's', EventModifier::command)},
        {.id = CommandID::rename, .title = QT_TRANSLATE_NOOP("Tarvel", "Rename…"),
          .keyHint = QT_TRANSLATE_NOOP("Tarvel", "↩ in the sidebar")},
        {.id = CommandID::moveTo, .title = QT_TRANSLATE_NOOP("Tarvel", "Move To…")},
        {.id = CommandID::duplicate, .title = QT_TRANSLATE_NOOP("Tarvel", "Duplicate Page"),
          .shortcut = shortcut(U'd', EventModifier::command)},
        {.id = CommandID::turnIntoPage, .title = QT_TRANSLATE_NOOP("Tarvel", "Turn into Page"),
          .titleWhenOn = QT_TRANSLATE_NOOP("Tarvel", "Turn into Folder…")},
        {.id = CommandID::homePage, .title = QT_TRANSLATE_NOOP("Tarvel", "Add Home Page"),
          .titleWhenOn = QT_TRANSLATE_NOOP("Tarvel", "Remove Home Page…")},
        // Ctrl+Backspace deletes the previous word in text fields.
        {.id = CommandID::moveToTrash, .title = QT_TRANSLATE_NOOP("Tarvel", "Move to Trash"),
          .shortcut = shortcut(KeyEquivalent::Named::deleteKey, EventModifier::command | EventModifier::shift)},
        {.id = CommandID::showInFinder, .title = QT_TRANSLATE_NOOP("Tarvel", "Show in Finder")},
        {.id = CommandID::unusedAttachments, .title = QT_TRANSLATE_NOOP("Tarvel", "Unused Attachments…")},
        {.id = CommandID::exportPDF, .title = QT_TRANSLATE_NOOP("Tarvel", "Export as PDF…")},
        {.id = CommandID::pageSetup, .title = QT_TRANSLATE_NOOP("Tarvel", "Page Setup…"),
          .shortcut = shortcut(U'p', EventModifier::command | EventModifier::shift)},
        {.id = CommandID::print, .title = QT_TRANSLATE_NOOP("Tarvel", "Print…"),
          .shortcut = shortcut(U'p', EventModifier::command)},
    });
    return list;
}

// Mixes system items with the program's own: Paste and Match Style, Copy Link to Page and Copy
// File Path are not marked isSystem. Paste and Match Style is also the only entry here tied to a
// feature.
const QList<CommandInfo> &editMenuCommands()
{
    // Redo has two keys, Ctrl+Shift+Z as the displayed one and Ctrl+Y as an alternate. A check for
    // clashing keys therefore has to look at the alternates as well as at the main shortcuts.
    static const QList<CommandInfo> list = build(MenuName::edit, {
        {.id = CommandID::undo, .title = QT_TRANSLATE_NOOP("Tarvel", "Undo"),
          .shortcut = shortcut(U'z', EventModifier::command), .isSystem = true},
        {.id = CommandID::redo, .title = QT_TRANSLATE_NOOP("Tarvel", "Redo"),
          .shortcut = shortcut(U'z', EventModifier::command | EventModifier::shift), .isSystem = true,
          // Ctrl+Y as well, as on other Linux programs.
          .alternates = {shortcut(U'y', EventModifier::command)}},
        {.id = CommandID::cut, .title = QT_TRANSLATE_NOOP("Tarvel", "Cut"),
          .shortcut = shortcut(U'x', EventModifier::command), .isSystem = true},
        {.id = CommandID::copy, .title = QT_TRANSLATE_NOOP("Tarvel", "Copy"),
          .shortcut = shortcut(U'c', EventModifier::command), .isSystem = true},
        {.id = CommandID::paste, .title = QT_TRANSLATE_NOOP("Tarvel", "Paste"),
          .shortcut = shortcut(U'v', EventModifier::command), .isSystem = true},
        {.id = CommandID::pasteAndMatchStyle, .title = QT_TRANSLATE_NOOP("Tarvel", "Paste and Match Style"),
          .shortcut = shortcut(U'v', EventModifier::command | EventModifier::option | EventModifier::shift),
          .feature = Feature::editing},
        {.id = CommandID::selectAll, .title = QT_TRANSLATE_NOOP("Tarvel", "Select All"),
          .shortcut = shortcut(U'a', EventModifier::command), .isSystem = true},
        {.id = CommandID::copyLink, .title = QT_TRANSLATE_NOOP("Tarvel", "Copy Link to Page")},
        {.id = CommandID::copyFilePath, .title = QT_TRANSLATE_NOOP("Tarvel", "Copy File Path")},
        {.id = CommandID::find, .title = QT_TRANSLATE_NOOP("Tarvel", "Find…"),
          .shortcut = shortcut(U'f', EventModifier::command), .isSystem = true},
        {.id = CommandID::findAndReplace, .title = QT_TRANSLATE_NOOP("Tarvel", "Find and Replace…"),
          .shortcut = shortcut(U'f', EventModifier::command | EventModifier::option), .isSystem = true},
        {.id = CommandID::findNext, .title = QT_TRANSLATE_NOOP("Tarvel", "Find Next"),
          .shortcut = shortcut(U'g', EventModifier::command), .isSystem = true},
        {.id = CommandID::findPrevious, .title = QT_TRANSLATE_NOOP("Tarvel", "Find Previous"),
          .shortcut = shortcut(U'g', EventModifier::command | EventModifier::shift), .isSystem = true},
        // Ctrl+E moves to the end of the line in text fields.
        {.id = CommandID::useSelectionForFind, .title = QT_TRANSLATE_NOOP("Tarvel", "Use Selection for Find"),
          .shortcut = shortcut(U'e', EventModifier::command | EventModifier::option), .isSystem = true},
    });
    return list;
}

// The wording shows what "on" means for each two-state command, and it is not the same throughout.
// Show Sidebar turns into Hide Sidebar, so on means visible; Hide Toolbar turns into Show Toolbar,
// so on means hidden, and the formatting controls follow the toolbar. Whoever supplies the state
// must keep to this, or the menu offers the opposite action.
const QList<CommandInfo> &viewMenuCommands()
{
    // Show Outline and Read Only have no titleWhenOn, so their entries offer the same wording in
    // both states. Full Screen passes an empty modifier set because F11 is used alone. Return
    // appears twice, with option for Expand Table and with shift for Focus Mode; Toggle Task in
    // the Format menu takes it with command only.
    static const QList<CommandInfo> list = build(MenuName::view, {
        {.id = CommandID::visual, .title = QT_TRANSLATE_NOOP("Tarvel", "Visual"),
          .shortcut = shortcut(U'1', EventModifier::command)},
        {.id = CommandID::markdown, .title = QT_TRANSLATE_NOOP("Tarvel", "Markdown"),
          .shortcut = shortcut(U'2', EventModifier::command)},
        {.id = CommandID::preview, .title = QT_TRANSLATE_NOOP("Tarvel", "Preview"),
          .shortcut = shortcut(U'3', EventModifier::command)},
        {.id = CommandID::sideBySide, .title = QT_TRANSLATE_NOOP("Tarvel", "Preview Side by Side"),
          .shortcut = shortcut(U'p', EventModifier::command | EventModifier::option)},
        // The desktops take the Super key: where the catalog adds Control, Alt stands in.
        {.id = CommandID::sidebar, .title = QT_TRANSLATE_NOOP("Tarvel", "Show Sidebar"),
          .titleWhenOn = QT_TRANSLATE_NOOP("Tarvel", "Hide Sidebar"),
          .shortcut = shortcut(U's', EventModifier::command | EventModifier::option)},
        {.id = CommandID::showOutline, .title = QT_TRANSLATE_NOOP("Tarvel", "Show Outline"),
          .shortcut = shortcut(U'o', EventModifier::command | EventModifier::option)},
        {.id = CommandID::pageInfo, .title = QT_TRANSLATE_NOOP("Tarvel", "Show Page Info"),
          .titleWhenOn = QT_TRANSLATE_NOOP("Tarvel", "Hide Page Info"),
          .shortcut = shortcut(U'i', EventModifier::command | EventModifier::option)},
        {.id = CommandID::formattingControls, .title = QT_TRANSLATE_NOOP("Tarvel", "Hide Formatting Controls"),
          .titleWhenOn = QT_TRANSLATE_NOOP("Tarvel", "Show Formatting Controls")},
        // Ctrl+Alt+T opens a terminal on most desktops.
        {.id = CommandID::toolbar, .title = QT_TRANSLATE_NOOP("Tarvel", "Hide Toolbar"),
          .titleWhenOn = QT_TRANSLATE_NOOP("Tarvel", "Show Toolbar"),
          .shortcut = shortcut(U't', EventModifier::command | EventModifier::shift)},
        {.id = CommandID::customizeToolbar, .title = QT_TRANSLATE_NOOP("Tarvel", "Customize Toolbar…")},
        {.id = CommandID::expandTable, .title = QT_TRANSLATE_NOOP("Tarvel", "Expand Table"),
          .titleWhenOn = QT_TRANSLATE_NOOP("Tarvel", "Done"),
          .shortcut = shortcut(KeyEquivalent::Named::returnKey, EventModifier::command | EventModifier::option)},
        {.id = CommandID::openTableInNewWindow, .title = QT_TRANSLATE_NOOP("Tarvel", "Open Table in New Window")},
        {.id = CommandID::readOnly, .title = QT_TRANSLATE_NOOP("Tarvel", "Read Only")},
        {.id = CommandID::focusMode, .title = QT_TRANSLATE_NOOP("Tarvel", "Enter Focus Mode"),
          .titleWhenOn = QT_TRANSLATE_NOOP("Tarvel", "Exit Focus Mode"),
          .shortcut = shortcut(KeyEquivalent::Named::returnKey, EventModifier::command | EventModifier::shift)},
        {.id = CommandID::fullScreen, .title = QT_TRANSLATE_NOOP("Tarvel", "Enter Full Screen"),
          .titleWhenOn = QT_TRANSLATE_NOOP("Tarvel", "Exit Full Screen"),
          .shortcut = shortcut(KeyEquivalent::Named::f11, {}), .isSystem = true},
        {.id = CommandID::actualSize, .title = QT_TRANSLATE_NOOP("Tarvel", "Actual Size"),
          .shortcut = shortcut(U'0', EventModifier::command)},
        {.id = CommandID::zoomIn, .title = QT_TRANSLATE_NOOP("Tarvel", "Zoom In"),
          .shortcut = shortcut(U'+', EventModifier::command)},
        {.id = CommandID::zoomOut, .title = QT_TRANSLATE_NOOP("Tarvel", "Zoom Out"),
          .shortcut = shortcut(U'-', EventModifier::command)},
    });
    // None of these entries names a feature, unlike those of the Insert and Format menus.
    return list;
}

// Each entry of this menu needs Feature::editing, the generated callouts included. Only Link and
// Footnote have shortcuts. The order is Link and Table, the five callouts, then the remaining
// seventeen rows, 24 entries in all.
const QList<CommandInfo> &insertMenuCommands()
{
    // The lambda is called on the spot, so the list can be put together in steps and still be a
    // const static that is filled once.
    static const QList<CommandInfo> list = [] {
        // This table ends early because the callouts come next in the menu and are made in a loop;
        // rows for commands after them belong in the second table.
        QList<CommandInfo> entries = build(MenuName::insert, {
        // Ctrl+K deletes to the end of the line in text fields.
        {.id = CommandID::link, .title = QT_TRANSLATE_NOOP("Tarvel", "Link…"),
          .shortcut = shortcut(U'k', EventModifier::command | EventModifier::shift), .feature = Feature::editing},
        {.id = CommandID::table, .title = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        });
        // One entry for each kind, in the order of allCalloutKinds, so a kind added there appears
        // in this menu without a new row.
        for (CalloutKind kind : allCalloutKinds) {
            // Built directly instead of through a Row: title(kind) is already translated, with its
            // own "Callout type" disambiguation, while a Row takes an untranslated key that
            // resolved() looks up without one. Members are given by position; for CalloutKind::tip
            // the result is the entry of callout(Tip), titled "Tip" in English, in submenu
            // "Callout", without shortcut or hint.
            entries.append(CommandInfo{CommandID::withCallout(kind), MenuName::insert, title(kind),
                                       QCoreApplication::translate("Tarvel", "Callout"), std::nullopt, std::nullopt,
                                       std::nullopt, Feature::editing, false});
        }
        // Appends the second table as a whole, keeping its order. The eleven rows from Mermaid
        // Diagram to Formula share the submenu "Diagram" and stand together. Their order is the
        // menu's own and differs from that of the CommandID cases, where Formula comes before
        // Graphviz Diagram.
        entries.append(build(MenuName::insert, {
        {.id = CommandID::codeBlock, .title = QT_TRANSLATE_NOOP("Tarvel", "Code Block"), .feature = Feature::editing},
        {.id = CommandID::mermaidDiagram, .title = QT_TRANSLATE_NOOP("Tarvel", "Mermaid Diagram"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::plantumlDiagram, .title = QT_TRANSLATE_NOOP("Tarvel", "PlantUML Diagram"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::graphvizDiagram, .title = QT_TRANSLATE_NOOP("Tarvel", "Graphviz Diagram"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::d2Diagram, .title = QT_TRANSLATE_NOOP("Tarvel", "D2 Diagram"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::nomnomlDiagram, .title = QT_TRANSLATE_NOOP("Tarvel", "nomnoml Diagram"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::pikchrDiagram, .title = QT_TRANSLATE_NOOP("Tarvel", "Pikchr Diagram"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::svgbobDiagram, .title = QT_TRANSLATE_NOOP("Tarvel", "Svgbob Diagram"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::wavedromDiagram, .title = QT_TRANSLATE_NOOP("Tarvel", "WaveDrom Timing Diagram"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::vegaLiteChart, .title = QT_TRANSLATE_NOOP("Tarvel", "Vega-Lite Chart"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::vegaChart, .title = QT_TRANSLATE_NOOP("Tarvel", "Vega Chart"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::formula, .title = QT_TRANSLATE_NOOP("Tarvel", "Formula"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Diagram"), .feature = Feature::editing},
        {.id = CommandID::quote, .title = QT_TRANSLATE_NOOP("Tarvel", "Quote"), .feature = Feature::editing},
        {.id = CommandID::divider, .title = QT_TRANSLATE_NOOP("Tarvel", "Divider"), .feature = Feature::editing},
        {.id = CommandID::footnote, .title = QT_TRANSLATE_NOOP("Tarvel", "Footnote"),
          // Ctrl+Alt+N is New Window.
          .shortcut = shortcut(U'n', EventModifier::command | EventModifier::option | EventModifier::shift),
          .feature = Feature::editing},
        {.id = CommandID::image, .title = QT_TRANSLATE_NOOP("Tarvel", "Image…"), .feature = Feature::editing},
        {.id = CommandID::file, .title = QT_TRANSLATE_NOOP("Tarvel", "File…"), .feature = Feature::editing},
        }));
        return entries;
    }();
    return list;
}

// Makes the Format menu entry for one heading level. The level goes into the identifier, the title
// and the shortcut, so the three agree: level 2 gives heading(2), "Heading 2" and Ctrl+Alt+2.
CommandInfo makeHeadingCommand(qint64 level)
{
    const QString levelText = QString::number(level);
    // Only the first character of the number becomes the key, so the shortcut fits levels 1 to 9;
    // level 12 would get the key of level 1. "Heading %1" is translated before the number is
    // filled in, so a translation must keep the %1.
    return CommandInfo{CommandID::withHeading(level), MenuName::format,
                       QCoreApplication::translate("Tarvel", "Heading %1").arg(levelText), std::nullopt, std::nullopt,
                       shortcut(levelText.at(0).unicode(), EventModifier::command | EventModifier::option), std::nullopt,
                       Feature::editing, false};
}

// Each entry needs Feature::editing, and none is marked as a system item. The menu has 35 entries:
// Paragraph, four headings, twelve more rows without a submenu, and eighteen in the submenu
// "Table".
const QList<CommandInfo> &formatMenuCommands()
{
    // Put together like the Insert menu: a first table, a loop, a second table, all inside a
    // lambda that runs once.
    static const QList<CommandInfo> list = [] {
        // Paragraph stands before the headings and takes 0 with the modifiers that the headings
        // use with 1 to 4, so the five block styles form one row of keys.
        QList<CommandInfo> entries = build(MenuName::format, {
            {.id = CommandID::paragraph, .title = QT_TRANSLATE_NOOP("Tarvel", "Paragraph"),
             .shortcut = shortcut(U'0', EventModifier::command | EventModifier::option), .feature = Feature::editing},
        });
        // The menu offers levels 1 to 4 only. Raising the limit adds both an entry and a
        // Ctrl+Alt+digit shortcut, so the new digit must be free in the other tables.
        for (qint64 level = 1; level <= 4; ++level)
            entries.append(makeHeadingCommand(level));
        // The three alignment rows share the case alignColumn and differ only in the value they
        // carry. CommandID compares and hashes both parts, so alignColumn(left) and
        // alignColumn(right) stay separate entries in a lookup by identifier. The arrow keys are
        // divided by modifier: Alt+Up and Alt+Down insert rows, Alt+Shift+Up and Alt+Shift+Down
        // move blocks, Alt+Shift+Left and Alt+Shift+Right move columns.
        entries.append(build(MenuName::format, {
        {.id = CommandID::bold, .title = QT_TRANSLATE_NOOP("Tarvel", "Bold"),
          .shortcut = shortcut(U'b', EventModifier::command), .feature = Feature::editing},
        {.id = CommandID::italic, .title = QT_TRANSLATE_NOOP("Tarvel", "Italic"),
          .shortcut = shortcut(U'i', EventModifier::command), .feature = Feature::editing},
        {.id = CommandID::strikethrough, .title = QT_TRANSLATE_NOOP("Tarvel", "Strikethrough"),
          .shortcut = shortcut(U'x', EventModifier::command | EventModifier::shift), .feature = Feature::editing},
        {.id = CommandID::code, .title = QT_TRANSLATE_NOOP("Tarvel", "Code"),
          .shortcut = shortcut(U'c', EventModifier::command | EventModifier::shift), .feature = Feature::editing},
        {.id = CommandID::bulletedList, .title = QT_TRANSLATE_NOOP("Tarvel", "Bulleted List"),
          .feature = Feature::editing},
        {.id = CommandID::numberedList, .title = QT_TRANSLATE_NOOP("Tarvel", "Numbered List"),
          .feature = Feature::editing},
        {.id = CommandID::taskList, .title = QT_TRANSLATE_NOOP("Tarvel", "Task List"), .feature = Feature::editing},
        {.id = CommandID::toggleTask, .title = QT_TRANSLATE_NOOP("Tarvel", "Toggle Task"),
          .shortcut = shortcut(KeyEquivalent::Named::returnKey, EventModifier::command), .feature = Feature::editing},
        // Ctrl+Meta+arrows switch virtual desktops (KDE) and Ctrl+Alt+arrows switch workspaces (GNOME, Xfce):
        // moves take Alt+Shift+arrows.
        {.id = CommandID::moveBlockUp, .title = QT_TRANSLATE_NOOP("Tarvel", "Move Block Up"),
          .shortcut = shortcut(KeyEquivalent::Named::upArrow, EventModifier::option | EventModifier::shift),
          .feature = Feature::editing},
        {.id = CommandID::moveBlockDown, .title = QT_TRANSLATE_NOOP("Tarvel", "Move Block Down"),
          .shortcut = shortcut(KeyEquivalent::Named::downArrow, EventModifier::option | EventModifier::shift),
          .feature = Feature::editing},
        {.id = CommandID::moveSectionUp, .title = QT_TRANSLATE_NOOP("Tarvel", "Move Section Up"),
          .feature = Feature::editing},
        {.id = CommandID::moveSectionDown, .title = QT_TRANSLATE_NOOP("Tarvel", "Move Section Down"),
          .feature = Feature::editing},
        // Ctrl+Alt+arrows switch workspaces (GNOME, Xfce): rows are inserted with Alt+arrows.
        // Alt+Right and Alt+Left are the platform's Forward and Back, so a column is
        // inserted with Ctrl+Alt+C.
        {.id = CommandID::insertRowAbove, .title = QT_TRANSLATE_NOOP("Tarvel", "Insert Row Above"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"),
          .shortcut = shortcut(KeyEquivalent::Named::upArrow, EventModifier::option), .feature = Feature::editing},
        {.id = CommandID::insertRowBelow, .title = QT_TRANSLATE_NOOP("Tarvel", "Insert Row Below"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"),
          .shortcut = shortcut(KeyEquivalent::Named::downArrow, EventModifier::option), .feature = Feature::editing},
        {.id = CommandID::insertColumnRight, .title = QT_TRANSLATE_NOOP("Tarvel", "Insert Column Right"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"),
          .shortcut = shortcut(U'c', EventModifier::command | EventModifier::option), .feature = Feature::editing},
        {.id = CommandID::insertColumnLeft, .title = QT_TRANSLATE_NOOP("Tarvel", "Insert Column Left"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::duplicateRow, .title = QT_TRANSLATE_NOOP("Tarvel", "Duplicate Row"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::clearContents, .title = QT_TRANSLATE_NOOP("Tarvel", "Clear Contents"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::withAlignment(TableAlignment::left), .title = QT_TRANSLATE_NOOP("Tarvel", "Align Left"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::withAlignment(TableAlignment::center), .title = QT_TRANSLATE_NOOP("Tarvel", "Align Center"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::withAlignment(TableAlignment::right), .title = QT_TRANSLATE_NOOP("Tarvel", "Align Right"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::deleteTable, .title = QT_TRANSLATE_NOOP("Tarvel", "Delete Table"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::deleteRow, .title = QT_TRANSLATE_NOOP("Tarvel", "Delete Row"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::deleteColumn, .title = QT_TRANSLATE_NOOP("Tarvel", "Delete Column"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::selectRow, .title = QT_TRANSLATE_NOOP("Tarvel", "Select Row"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::selectColumn, .title = QT_TRANSLATE_NOOP("Tarvel", "Select Column"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::sortAscending, .title = QT_TRANSLATE_NOOP("Tarvel", "Sort A→Z"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        {.id = CommandID::copyAsSpreadsheetData, .title = QT_TRANSLATE_NOOP("Tarvel", "Copy as Spreadsheet Data"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"), .feature = Feature::editing},
        // Ctrl+Meta+arrows switch virtual desktops (KDE) and Ctrl+Alt+arrows switch workspaces (GNOME, Xfce):
        // moves take Alt+Shift+arrows.
        {.id = CommandID::moveColumnLeft, .title = QT_TRANSLATE_NOOP("Tarvel", "Move Column Left"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"),
          .shortcut = shortcut(KeyEquivalent::Named::leftArrow, EventModifier::option | EventModifier::shift),
          .feature = Feature::editing},
        {.id = CommandID::moveColumnRight, .title = QT_TRANSLATE_NOOP("Tarvel", "Move Column Right"),
          .submenu = QT_TRANSLATE_NOOP("Tarvel", "Table"),
          .shortcut = shortcut(KeyEquivalent::Named::rightArrow, EventModifier::option | EventModifier::shift),
          .feature = Feature::editing},
        }));
        // The local list becomes the static's value; nothing changes it after this point.
        return entries;
    }();
    return list;
}

// No entry here is a system item or waits for a feature, and none sits in a submenu.
const QList<CommandInfo> &navigateMenuCommands()
{
    // Back and Forward each have a bracket key as the displayed shortcut and an Alt+arrow as the
    // alternate. Those alternates are the reason why the Format menu leaves plain Alt+Left and
    // Alt+Right alone, so the two tables have to be changed together.
    static const QList<CommandInfo> list = build(MenuName::navigate, {
        {.id = CommandID::back, .title = QT_TRANSLATE_NOOP("Tarvel", "Back"),
          .shortcut = shortcut(U'[', EventModifier::command),
          .alternates = {shortcut(KeyEquivalent::Named::leftArrow, EventModifier::option)}},
        {.id = CommandID::forward, .title = QT_TRANSLATE_NOOP("Tarvel", "Forward"),
          .shortcut = shortcut(U']', EventModifier::command),
          .alternates = {shortcut(KeyEquivalent::Named::rightArrow, EventModifier::option)}},
        {.id = CommandID::searchDocumentation, .title = QT_TRANSLATE_NOOP("Tarvel", "Search Documentation…"),
          .shortcut = shortcut(U'f', EventModifier::command | EventModifier::shift)},
        {.id = CommandID::quickOpen, .title = QT_TRANSLATE_NOOP("Tarvel", "Quick Open…"),
          .shortcut = shortcut(U'o', EventModifier::command | EventModifier::shift)},
        {.id = CommandID::filterPages, .title = QT_TRANSLATE_NOOP("Tarvel", "Filter Pages")},
        {.id = CommandID::revealInSidebar, .title = QT_TRANSLATE_NOOP("Tarvel", "Reveal in Sidebar"),
          .shortcut = shortcut(U'j', EventModifier::command | EventModifier::shift)},
        {.id = CommandID::goToSection, .title = QT_TRANSLATE_NOOP("Tarvel", "Go to Section")},
        {.id = CommandID::filterOutline, .title = QT_TRANSLATE_NOOP("Tarvel", "Filter Outline")},
        {.id = CommandID::starred, .title = QT_TRANSLATE_NOOP("Tarvel", "Starred")},
    });
    return list;
}

// Like the application menu, this one consists entirely of entries marked isSystem.
const QList<CommandInfo> &windowMenuCommands()
{
    // Previous is the key of next with Shift added, the same pairing as Find Next and Find
    // Previous in the Edit menu.
    static const QList<CommandInfo> list = build(MenuName::window, {
        {.id = CommandID::minimize, .title = QT_TRANSLATE_NOOP("Tarvel", "Minimize"),
          .shortcut = shortcut(U'm', EventModifier::command), .isSystem = true},
        // Meta+Tab switches applications on GNOME and KDE: tabs take Ctrl+Tab, the desktop's own tab keys.
        {.id = CommandID::nextTab, .title = QT_TRANSLATE_NOOP("Tarvel", "Show Next Tab"),
          .shortcut = shortcut(KeyEquivalent::Named::tab, EventModifier::command), .isSystem = true},
        {.id = CommandID::previousTab, .title = QT_TRANSLATE_NOOP("Tarvel", "Show Previous Tab"),
          .shortcut = shortcut(KeyEquivalent::Named::tab, EventModifier::command | EventModifier::shift),
          .isSystem = true},
    });
    return list;
}

// Tarvel Help is the one entry in all the tables that depends on Feature::help; the other two
// entries here name no feature.
const QList<CommandInfo> &helpMenuCommands()
{
    // The apostrophe in "What’s New in Tarvel" is the typographic one. It is part of the
    // translation key, so typing a straight one would miss the existing translation.
    static const QList<CommandInfo> list = build(MenuName::help, {
        {.id = CommandID::tarvelHelp, .title = QT_TRANSLATE_NOOP("Tarvel", "Tarvel Help"), .feature = Feature::help},
        {.id = CommandID::keyboardShortcuts, .title = QT_TRANSLATE_NOOP("Tarvel", "Keyboard Shortcuts"),
          .shortcut = shortcut(U'/', EventModifier::command)},
        {.id = CommandID::whatsNew, .title = QT_TRANSLATE_NOOP("Tarvel", "What’s New in Tarvel")},
    });
    return list;
}

// These entries have no shortcuts. Two carry a key hint that describes a modified click, which a
// KeyboardShortcut made of a key and modifiers does not express.
const QList<CommandInfo> &sidebarMenuCommands()
{
    // Open in New Window here and New Window in the File menu are separate commands with their own
    // identifiers, as are Open in New Tab and New Tab. Add to Starred is a two-state row that
    // reads "Remove from Starred" while on.
    static const QList<CommandInfo> list = build(MenuName::sidebarContextMenu, {
        {.id = CommandID::openInNewTab, .title = QT_TRANSLATE_NOOP("Tarvel", "Open in New Tab"),
          .keyHint = QT_TRANSLATE_NOOP("Tarvel", "⌘-click")},
        {.id = CommandID::openInNewWindow, .title = QT_TRANSLATE_NOOP("Tarvel", "Open in New Window"),
          .keyHint = QT_TRANSLATE_NOOP("Tarvel", "⌥-click")},
        {.id = CommandID::addToStarred, .title = QT_TRANSLATE_NOOP("Tarvel", "Add to Starred"),
          .titleWhenOn = QT_TRANSLATE_NOOP("Tarvel", "Remove from Starred")},
    });
    return list;
}

} // namespace Tarvel::CommandMenus
