/*
 * Holds the command catalogue to its fixed content and order, then checks the texts and controls
 * built from it. The first tests walk allCommands() and compare counts, ordinals, names and
 * shortcuts with written-out values and a golden table, so an added or moved command means
 * updating several of them together. Parameterized tests follow for list titles and shortcut
 * glyphs. The last ones build CatalogButton and CatalogToggle values and read content(), where a
 * feature gate, a reason and the catalogue entry are combined.
 */
#include "StateTestSupport.h"
#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Commands/CommandMenus_p.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace Tarvel {
// Has to be in the namespace of CommandID, where GoogleTest finds it by argument-dependent lookup;
// failures then show the name of the id.
inline void PrintTo(const CommandID &id, std::ostream *os)
{
    *os << id.name().toStdString();
}
} // namespace Tarvel

namespace {

// Reduces entries to their id names, so that a list can be compared in one step and a mismatch
// prints readable text.
QStringList names(const QList<CommandInfo> &entries)
{
    QStringList result;
    for (const CommandInfo &info : entries)
        result.append(info.id.name());
    return result;
}

// One line per entry: menu, id, list title, shortcut text, portable text, key hint, feature, system.
QByteArray catalogTable()
{
    QByteArray out;
    for (const CommandInfo &info : allCommands()) {
        // Absent optional values become empty fields, so every line has eight columns and a
        // missing shortcut cannot shift the ones after it. The order of the fields is the format
        // of the golden file; a change here needs the same change there.
        QStringList fields{rawValue(info.menu), info.id.name(), info.listTitle(), info.shortcutText().value_or(QString()),
                           info.shortcut ? info.shortcut->portableText() : QString(), info.keyHint.value_or(QString()),
                           info.feature ? QStringLiteral("feature") : QString(),
                           info.isSystem ? QStringLiteral("system") : QString()};
        out += fields.join(u'\t').toUtf8() + '\n';
    }
    return out;
}

} // namespace

TEST(CommandCatalog, MenusInOrderWithTheirCounts)
{
    const QList<CommandInfo> &all = allCommands();
    ASSERT_EQ(all.size(), 133);
    EXPECT_EQ(all.first().id, CommandID::settings);
    EXPECT_EQ(all.last().id, CommandID::addToStarred);
    // Entries per menu, in the order of allMenuNames. They add up to the 133 asserted above: 3 +
    // 21 + 14 + 18 + 24 + 35 + 9 + 3 + 3 + 3.
    const int counts[] = {3, 21, 14, 18, 24, 35, 9, 3, 3, 3};
    // Runs on across the menus and is never reset, so the inner loop also proves that the entries
    // of a menu stand together in the full list: the first menu covers positions 0 to 2, the
    // second 3 to 23.
    qsizetype position = 0;
    for (size_t m = 0; m < allMenuNames.size(); ++m) {
        for (int i = 0; i < counts[m]; ++i, ++position)
            EXPECT_EQ(all[position].menu, allMenuNames[m]) << all[position].id.name().toStdString();
        // The filtered list must agree with the count as well, so an entry cannot hide at some
        // other place in the catalogue.
        EXPECT_EQ(commandsInMenu(allMenuNames[m]).size(), counts[m]);
    }
}

TEST(CommandCatalog, OrdinalsFollowDeclarationOrder)
{
    // The plain constants are enumerators and are wrapped in a CommandID to reach ordinal(). Ids
    // that carry a value come from the with... functions and share the ordinal of their case,
    // whatever the value: the tip callout gives 58 as the callout case.
    EXPECT_EQ(CommandID(CommandID::settings).ordinal(), 0);
    EXPECT_EQ(CommandID::withCallout(CalloutKind::tip).ordinal(), 58);
    EXPECT_EQ(CommandID::withHeading(3).ordinal(), 77);
    EXPECT_EQ(CommandID::withAlignment(TableAlignment::right).ordinal(), 98);
    EXPECT_EQ(CommandID(CommandID::addToStarred).ordinal(), 123);
    EXPECT_EQ(CommandID::caseCount, 124);
}

TEST(CommandCatalog, EveryCaseHasItsEntriesOnce)
{
    QHash<int, int> perCase;
    for (const CommandInfo &info : allCommands())
        ++perCase[info.id.ordinal()];
    // As many different ordinals as cases; together with the loop below this leaves no room for a
    // case without an entry.
    ASSERT_EQ(perCase.size(), CommandID::caseCount);
    for (int ordinal = 0; ordinal < CommandID::caseCount; ++ordinal) {
        // Cases with a value have an entry for each value offered: five callouts, four headings,
        // three alignments. That is why 124 cases make 133 entries: 124 + 4 + 3 + 2.
        const int expected = ordinal == CommandID::callout ? 5 : ordinal == CommandID::heading ? 4
                             : ordinal == CommandID::alignColumn                            ? 3
                                                                                            : 1;
        EXPECT_EQ(perCase.value(ordinal), expected) << ordinal;
    }
    // The map is keyed by the full id with its value. If two entries had equal ids, one would
    // replace the other and the size would fall below 133.
    EXPECT_EQ(commandsByID().size(), 133);
}

// The value is part of an id's identity: note and tip are the same case but differ as ids and lead
// to different entries. Equal ids need equal hashes, or lookups in a hash table would miss them.
TEST(CommandCatalog, IdentifiersWithValuesCompareAndHashByValue)
{
    EXPECT_EQ(CommandID::withHeading(2), CommandID::withHeading(2));
    EXPECT_EQ(qHash(CommandID::withHeading(2)), qHash(CommandID::withHeading(2)));
    EXPECT_NE(CommandID::withCallout(CalloutKind::note), CommandID::withCallout(CalloutKind::tip));
    EXPECT_NE(commandInfo(CommandID::withCallout(CalloutKind::note)).title,
              commandInfo(CommandID::withCallout(CalloutKind::tip)).title);
    const CommandInfo &warning = commandInfo(CommandID::withCallout(CalloutKind::warning));
    EXPECT_EQ(warning.title, QStringLiteral("Warning"));
    EXPECT_EQ(warning.submenu, QStringLiteral("Callout"));
    EXPECT_EQ(warning.shortcut, std::nullopt);
}

TEST(CommandCatalog, MenuListsInTheirOrder)
{
    EXPECT_EQ(names(commandsInMenu(MenuName::window)),
              (QStringList{QStringLiteral("minimize"), QStringLiteral("nextTab"), QStringLiteral("previousTab")}));
    EXPECT_EQ(names(commandsInMenu(MenuName::sidebarContextMenu)),
              (QStringList{QStringLiteral("openInNewTab"), QStringLiteral("openInNewWindow"), QStringLiteral("addToStarred")}));
    const QStringList insert = names(commandsInMenu(MenuName::insert));
    // Five names from index 2 on, so the test also fixes that two entries come before the
    // callouts.
    EXPECT_EQ(insert.mid(2, 5), (QStringList{QStringLiteral("callout(Note)"), QStringLiteral("callout(Tip)"),
                                             QStringLiteral("callout(Important)"), QStringLiteral("callout(Warning)"),
                                             QStringLiteral("callout(Caution)")}));
    const QStringList format = names(commandsInMenu(MenuName::format));
    EXPECT_EQ(format.first(), QStringLiteral("paragraph"));
    EXPECT_EQ(format.mid(1, 4), (QStringList{QStringLiteral("heading(1)"), QStringLiteral("heading(2)"),
                                             QStringLiteral("heading(3)"), QStringLiteral("heading(4)")}));
    // One entry stands between the last alignment and deleteRow. If both names were missing, the
    // check would compare -1 with 1 and still fail.
    EXPECT_EQ(format.indexOf(QStringLiteral("deleteRow")), format.indexOf(QStringLiteral("alignColumn(right)")) + 2);
}

// Compared byte for byte, including tabs, line ends and the order of entries. It catches changes
// in titles, hints and shortcuts that the counting tests let through.
TEST(CommandCatalog, MatchesTheGoldenTable)
{
    EXPECT_EQ(catalogTable(), Testing::fileContents(QStringLiteral(TARVEL_FIXTURES "/catalog/commands.tsv")));
}

TEST(CommandCatalog, NoTwoCommandsShareAKeySequence)
{
    // Maps the portable text of a shortcut to the command that took it first, so the message can
    // name both sides of a clash. The portable form is used because it spells out the modifiers in
    // a fixed order.
    QHash<QString, QString> owners;
    for (const CommandInfo &info : allCommands()) {
        if (!info.shortcut)
            continue;
        const QString text = info.shortcut->portableText();
        EXPECT_FALSE(owners.contains(text)) << text.toStdString() << " is taken by both "
                                            << owners.value(text).toStdString() << " and "
                                            << info.id.name().toStdString();
        owners.insert(text, info.id.name());
        // Letters are kept in lower case with shift given as a modifier. The portable text
        // upper-cases letters anyway, so a capital in the key would not show up in the comparison
        // above.
        const char32_t c = info.shortcut->key.character;
        EXPECT_FALSE(c >= U'A' && c <= U'Z') << "upper-case key in " << info.id.name().toStdString();
    }
}

TEST(CommandCatalog, KeepsClearOfDesktopAndTextFieldKeys)
{
    // Matched as plain text against portableText(), so entries need that exact spelling and
    // modifier order: "Meta+Ctrl+Up", not "Ctrl+Meta+Up".
    const QSet<QString> taken{
        QStringLiteral("Ctrl+Backspace"), QStringLiteral("Ctrl+Delete"), QStringLiteral("Ctrl+K"),
        QStringLiteral("Ctrl+U"),         QStringLiteral("Ctrl+E"),      QStringLiteral("Ctrl+Shift+A"),
        QStringLiteral("Ctrl+Alt+T"),     QStringLiteral("Ctrl+Alt+Delete"), QStringLiteral("Ctrl+Alt+L"),
        QStringLiteral("Ctrl+Alt+Up"),    QStringLiteral("Ctrl+Alt+Down"), QStringLiteral("Ctrl+Alt+Left"),
        QStringLiteral("Ctrl+Alt+Right"), QStringLiteral("Meta+Ctrl+Up"), QStringLiteral("Meta+Ctrl+Down"),
        QStringLiteral("Meta+Ctrl+Left"), QStringLiteral("Meta+Ctrl+Right"), QStringLiteral("Meta+Tab"),
        QStringLiteral("Meta+Shift+Tab"), QStringLiteral("Alt+Tab"),     QStringLiteral("Alt+F4"),
        QStringLiteral("Alt+Left"),       QStringLiteral("Ctrl+Left"),   QStringLiteral("Ctrl+Right"),
    };
    for (const CommandInfo &info : allCommands()) {
        if (info.shortcut) {
            EXPECT_FALSE(taken.contains(info.shortcut->portableText())) << info.id.name().toStdString();
        }
    }
}

// Raw values are matched with their case. "file" and "warning" give nullopt instead of the nearest
// name, so callers have to deal with an unknown value.
TEST(CommandCatalog, RawValuesAreExact)
{
    EXPECT_EQ(menuNameFromRawValue(u"Sidebar Context Menu"), MenuName::sidebarContextMenu);
    EXPECT_EQ(menuNameFromRawValue(u"file"), std::nullopt);
    EXPECT_EQ(calloutKindFromRawValue(u"Warning"), CalloutKind::warning);
    EXPECT_EQ(calloutKindFromRawValue(u"warning"), std::nullopt);
    EXPECT_EQ(tableAlignmentFromRawValue(u"center"), TableAlignment::center);
    EXPECT_EQ(title(MenuName::tarvel), QStringLiteral("Tarvel"));
    EXPECT_EQ(unavailableText(Feature::help), QStringLiteral("Not available yet — Tarvel Help comes in a later version."));
}

// The catalogue has headings 1 to 4. Asking for another one still gives a usable entry that keeps
// the requested id and shows its name as the title, so the lookup needs no null check.
TEST(CommandCatalog, MissingIdentifierGivesAPlaceholder)
{
    const CommandInfo &missing = commandInfo(CommandID::withHeading(7));
    EXPECT_EQ(missing.id, CommandID::withHeading(7));
    EXPECT_EQ(missing.title, QStringLiteral("heading(7)"));
}

namespace {

struct ListTitleCase
{
    // Becomes part of the test's name, for which GoogleTest accepts letters, digits and
    // underscores and demands that no two are the same.
    const char *name;
    CommandInfo info;
    QString expected;
};

// Without this GoogleTest would print the bytes of the struct when a case fails.
void PrintTo(const ListTitleCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListTitle : public testing::TestWithParam<ListTitleCase>
{};

} // namespace

TEST_P(ListTitle, JoinsTheTwoTitlesAndTheSubmenu)
{
    EXPECT_EQ(GetParam().info.listTitle(), GetParam().expected);
}

namespace {
// Builds an entry that is not in the catalogue, for title shapes that the real commands do not
// offer. Null for a text leaves that field as CommandInfo sets it, which differs from giving an
// empty string; the menu is the same for all of them.
CommandInfo entry(CommandID id, const char *title, const char *titleWhenOn = nullptr, const char *submenu = nullptr)
{
    CommandInfo info{id, MenuName::view, QString::fromUtf8(title)};
    if (titleWhenOn)
        info.titleWhenOn = QString::fromUtf8(titleWhenOn);
    if (submenu)
        info.submenu = QString::fromUtf8(submenu);
    return info;
}
} // namespace

// Words shared at the end of both titles are written once: "Show Sidebar" and "Hide Sidebar"
// become "Show / Hide Sidebar". Words shared at the start work the same way, as in "Turn into Page
// / Folder…". Titles that cannot be joined leave a single one standing, and a submenu goes in
// front with "▸". The values are made while GoogleTest registers the tests, so commandInfo must
// not rely on anything a test sets up.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListTitle,
    testing::Values(
        ListTitleCase{"ShowHideSidebar", commandInfo(CommandID::sidebar), QStringLiteral("Show / Hide Sidebar")},
        ListTitleCase{"PageInfo", commandInfo(CommandID::pageInfo), QStringLiteral("Show / Hide Page Info")},
        ListTitleCase{"FormattingControlsShowFirst", commandInfo(CommandID::formattingControls),
                      QStringLiteral("Show / Hide Formatting Controls")},
        ListTitleCase{"ToolbarShowFirst", commandInfo(CommandID::toolbar), QStringLiteral("Show / Hide Toolbar")},
        ListTitleCase{"FocusMode", commandInfo(CommandID::focusMode), QStringLiteral("Enter / Exit Focus Mode")},
        ListTitleCase{"FullScreen", commandInfo(CommandID::fullScreen), QStringLiteral("Enter / Exit Full Screen")},
        ListTitleCase{"EllipsisIgnoredInTails", commandInfo(CommandID::homePage), QStringLiteral("Add / Remove Home Page")},
        ListTitleCase{"LastWordsJoined", commandInfo(CommandID::turnIntoPage), QStringLiteral("Turn into Page / Folder…")},
        ListTitleCase{"DifferentWordCounts", commandInfo(CommandID::expandTable), QStringLiteral("Expand Table")},
        ListTitleCase{"NothingShared", commandInfo(CommandID::addToStarred), QStringLiteral("Add to Starred")},
        ListTitleCase{"TableSubmenu", commandInfo(CommandID::insertRowAbove), QStringLiteral("Table ▸ Insert Row Above")},
        ListTitleCase{"CalloutSubmenu", commandInfo(CommandID::withCallout(CalloutKind::note)),
                      QStringLiteral("Callout ▸ Note")},
        ListTitleCase{"DiagramSubmenu", commandInfo(CommandID::mermaidDiagram),
                      QStringLiteral("Diagram ▸ Mermaid Diagram")},
        ListTitleCase{"DoubleBlanksSplitLikeOne", entry(CommandID::sidebar, "Show  Sidebar", "Hide Sidebar"),
                      QStringLiteral("Show / Hide Sidebar")},
        ListTitleCase{"OneWordTitles", entry(CommandID::readOnly, "On", "Off"), QStringLiteral("On / Off")}),
    [](const testing::TestParamInfo<ListTitleCase> &info) { return std::string(info.param.name); });

namespace {

// One shortcut with both of its written forms: glyphs for reading and the portable text.
struct GlyphCase
{
    const char *name;
    KeyboardShortcut shortcut;
    QString glyphs;
    QString portable;
};

void PrintTo(const GlyphCase &c, std::ostream *os)
{
    *os << c.name;
}

class ShortcutGlyphs : public testing::TestWithParam<GlyphCase>
{};

} // namespace

// Both forms come from the same shortcut but name the modifiers differently: command is ⌘ and
// Ctrl, control is ⌃ and Meta, option is ⌥ and Alt. The order is fixed too: ⌃⌥⇧⌘ for the glyphs,
// Meta, Ctrl, Alt, Shift for the text, however the flags were combined.
TEST_P(ShortcutGlyphs, WritesModifiersInFixedOrderThenTheKey)
{
    EXPECT_EQ(shortcutGlyphs(GetParam().shortcut), GetParam().glyphs);
    EXPECT_EQ(GetParam().shortcut.portableText(), GetParam().portable);
}

namespace {
using Named = KeyEquivalent::Named;
// Short names for the modifiers, which keep the table below readable; they are joined with the
// bitwise or operator.
constexpr EventModifiers command = EventModifier::command;
constexpr EventModifiers shift = EventModifier::shift;
constexpr EventModifiers option = EventModifier::option;
constexpr EventModifiers control = EventModifier::control;
// Two overloads, one for characters and one for named keys, so the table can write key(U'v', ...)
// and key(Named::tab, ...) alike.
KeyboardShortcut key(char32_t c, EventModifiers m)
{
    return {KeyEquivalent::of(c), m};
}
KeyboardShortcut key(Named n, EventModifiers m)
{
    return {KeyEquivalent::of(n), m};
}
} // namespace

// Besides the order of modifiers, the cases fix where the forms part: minus is drawn as the longer
// "−" but written "-", the delete key is "⌫" but "Backspace", and a lower-case v appears as V in
// both. Escape shows that a key without modifiers gets no separator.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortcutGlyphs,
    testing::Values(GlyphCase{"Comma", key(U',', command), QStringLiteral("⌘,"), QStringLiteral("Ctrl+,")},
                    GlyphCase{"Plus", key(U'+', command), QStringLiteral("⌘+"), QStringLiteral("Ctrl++")},
                    GlyphCase{"MinusSign", key(U'-', command), QStringLiteral("⌘−"), QStringLiteral("Ctrl+-")},
                    GlyphCase{"LetterUpperCased", key(U'v', command | option | shift), QStringLiteral("⌥⇧⌘V"),
                              QStringLiteral("Ctrl+Alt+Shift+V")},
                    GlyphCase{"ControlShiftTab", key(Named::tab, control | shift), QStringLiteral("⌃⇧⇥"),
                              QStringLiteral("Meta+Shift+Tab")},
                    GlyphCase{"OptionCommandReturn", key(Named::returnKey, option | command), QStringLiteral("⌥⌘↩"),
                              QStringLiteral("Ctrl+Alt+Return")},
                    GlyphCase{"AllFour", key(U'f', control | option | shift | command), QStringLiteral("⌃⌥⇧⌘F"),
                              QStringLiteral("Meta+Ctrl+Alt+Shift+F")},
                    GlyphCase{"Delete", key(Named::deleteKey, command), QStringLiteral("⌘⌫"),
                              QStringLiteral("Ctrl+Backspace")},
                    GlyphCase{"Escape", key(Named::escape, {}), QStringLiteral("⎋"), QStringLiteral("Esc")},
                    GlyphCase{"Arrows", key(Named::leftArrow, option | shift), QStringLiteral("⌥⇧←"),
                              QStringLiteral("Alt+Shift+Left")}),
    [](const testing::TestParamInfo<GlyphCase> &info) { return std::string(info.param.name); });

// Both buttons use the same command, whose feature is not available yet. The fourth value, true in
// the first button, lifts that gate: the button is enabled, keeps the shortcut of its entry and
// needs no help text. With it left out the gate closes and explains itself.
TEST(CatalogButton, FeatureGatesUnlessAvailableHere)
{
    CatalogButton available{CommandID::pasteAndMatchStyle, std::nullopt, std::nullopt, true};
    EXPECT_EQ(available.content(), (CatalogControl{QStringLiteral("Paste and Match Style"),
                                                   key(U'v', command | option | shift), true, std::nullopt}));
    CatalogButton gated{CommandID::pasteAndMatchStyle};
    EXPECT_FALSE(gated.content().enabled);
    EXPECT_EQ(gated.content().helpText,
              QStringLiteral("Not available yet — page editing comes in a later version."));
}

// Bold is gated by its feature and also given a reason. The help shows the feature text, since
// opening a page would not make the command available.
TEST(CatalogButton, FeatureTextWinsOverTheReason)
{
    const CatalogButton button{CommandID::bold, std::nullopt, noPageReason()};
    EXPECT_EQ(button.content().helpText, unavailableText(Feature::editing));
}

// A reason alone is enough to disable a button whose feature does not stand in the way, and its
// text becomes the help.
TEST(CatalogButton, ReasonDisablesAndExplains)
{
    int clicks = 0;
    const CatalogButton button{CommandID::save, std::nullopt, noPageReason(), false, [&] { ++clicks; }};
    EXPECT_FALSE(button.content().enabled);
    EXPECT_EQ(button.content().helpText, QStringLiteral("Open a page first"));
    // click() looks at the enabled state itself, so a disabled button never reaches its action and
    // the count stays 0. The same action behind a button without a reason runs once.
    button.click();
    EXPECT_EQ(clicks, 0);
    const CatalogButton enabled{CommandID::save, std::nullopt, std::nullopt, false, [&] { ++clicks; }};
    enabled.click();
    EXPECT_EQ(clicks, 1);
}

// The second value replaces the label and nothing else; the shortcut still comes from the
// catalogue entry. Without a reason or a closed gate the help text is absent rather than empty.
TEST(CatalogButton, GivenTitleKeepsTheEntrysShortcut)
{
    const CatalogButton button{CommandID::sidebar, QStringLiteral("Hide Sidebar")};
    EXPECT_EQ(button.content().label, QStringLiteral("Hide Sidebar"));
    EXPECT_EQ(button.content().shortcut, commandInfo(CommandID::sidebar).shortcut);
    EXPECT_TRUE(button.content().enabled);
    EXPECT_EQ(button.content().helpText, std::nullopt);
}

// A toggle shows its state by other means, so the label stays the title for the off state and does
// not change to the one for on. It follows the same rules as the button for features and reasons,
// with the reason as its second value because it takes no title.
TEST(CatalogToggle, LabelledWithTheOffTitleAndGatedByItsFeature)
{
    EXPECT_EQ(CatalogToggle{CommandID::focusMode}.content().label, QStringLiteral("Enter Focus Mode"));
    EXPECT_FALSE(CatalogToggle{CommandID::bold}.content().enabled);
    const CatalogToggle readOnly{CommandID::readOnly, focusModeReason()};
    EXPECT_EQ(readOnly.content().helpText, QStringLiteral("Not available in Focus Mode"));
}
