/*
 * Checks the command catalog's shortcuts against the keys that Qt, the platform and the Linux
 * desktops claim. Each test first calls ensureGuiApplication, since Qt's platform key bindings
 * need an application object, and then walks allCommands(). Catalog shortcuts pass through
 * sequence(), so they are compared with other keys as QKeySequence values and not as differently
 * formatted strings. The tests share one application object, so the test that installs a
 * translator removes it again before it ends.
 */
#include "Tarvel/Commands/CommandCatalog.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QTranslator>
#include <QMetaEnum>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

void ensureGuiApplication()
{
    // Qt allows one application object per process, so a test that runs after another reuses the
    // object already there.
    if (QCoreApplication::instance())
        return;
    // The platform plugin is chosen while QGuiApplication is constructed, so the variable must be
    // set before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and goes on using argv, so both must outlive this
    // function; static storage gives them that lifetime.
    static int argc = 1;
    static char name[] = "TestAppShortcuts";
    static char *argv[] = {name, nullptr};
    // Nothing deletes the object. It stays for the rest of the process, and later calls find it
    // through instance().
    new QGuiApplication(argc, argv);
}

// Portable text keeps the same key names in each language, so this conversion gives the same keys
// while a translator is installed.
QKeySequence sequence(const KeyboardShortcut &shortcut)
{
    return QKeySequence::fromString(shortcut.portableText(), QKeySequence::PortableText);
}

// Commands that are the platform's own action for a standard key may take its keys.
const QHash<QString, QKeySequence::StandardKey> standardActions{
    {QStringLiteral("settings"), QKeySequence::Preferences}, {QStringLiteral("quit"), QKeySequence::Quit},
    {QStringLiteral("newPage"), QKeySequence::New},          {QStringLiteral("newTab"), QKeySequence::AddTab},
    {QStringLiteral("openFolder"), QKeySequence::Open},      {QStringLiteral("close"), QKeySequence::Close},
    {QStringLiteral("save"), QKeySequence::Save},            {QStringLiteral("print"), QKeySequence::Print},
    {QStringLiteral("undo"), QKeySequence::Undo},            {QStringLiteral("redo"), QKeySequence::Redo},
    {QStringLiteral("cut"), QKeySequence::Cut},              {QStringLiteral("copy"), QKeySequence::Copy},
    {QStringLiteral("paste"), QKeySequence::Paste},          {QStringLiteral("selectAll"), QKeySequence::SelectAll},
    {QStringLiteral("find"), QKeySequence::Find},            {QStringLiteral("findNext"), QKeySequence::FindNext},
    {QStringLiteral("findPrevious"), QKeySequence::FindPrevious},
    {QStringLiteral("findAndReplace"), QKeySequence::Replace},
    {QStringLiteral("zoomIn"), QKeySequence::ZoomIn},        {QStringLiteral("zoomOut"), QKeySequence::ZoomOut},
    {QStringLiteral("bold"), QKeySequence::Bold},            {QStringLiteral("italic"), QKeySequence::Italic},
    {QStringLiteral("nextTab"), QKeySequence::NextChild},    {QStringLiteral("previousTab"), QKeySequence::PreviousChild},
    {QStringLiteral("fullScreen"), QKeySequence::FullScreen}, {QStringLiteral("back"), QKeySequence::Back},
    {QStringLiteral("forward"), QKeySequence::Forward},
};

} // namespace

// Every binding of every standard key of the running platform, against every catalog
// shortcut: a command takes a standard key's sequence only when it is that action.
TEST(CommandShortcuts, KeepClearOfEveryStandardKeyOfThePlatform)
{
    ensureGuiApplication();
    const QMetaEnum standardKeys = QMetaEnum::fromType<QKeySequence::StandardKey>();
    // An empty enum description would leave the loops below with nothing to compare, and the test
    // would pass without checking a key.
    ASSERT_GT(standardKeys.keyCount(), 60);
    int bindings = 0;
    for (int index = 0; index < standardKeys.keyCount(); ++index) {
        // The index is only a position in the enum's description; value() gives the enumerator's
        // number, which need not equal the position.
        const auto standardKey = QKeySequence::StandardKey(standardKeys.value(index));
        for (const QKeySequence &binding : QKeySequence::keyBindings(standardKey)) {
            ++bindings;
            for (const CommandInfo &info : allCommands()) {
                // Sequences match only as a whole, so a shortcut of Ctrl+Shift+S does not collide
                // with a binding of Ctrl+S.
                if (!info.shortcut || sequence(*info.shortcut) != binding)
                    continue;
                // A command missing from standardActions yields cend(), which is tested before the
                // iterator is read. The table holds one standard key per command: copy may take a
                // binding of Copy, but if another standard key lists the same sequence, the check
                // fails for that key.
                const auto own = standardActions.constFind(info.id.name());
                EXPECT_TRUE(own != standardActions.cend() && *own == standardKey)
                    << info.id.name().toStdString() << " takes " << binding.toString().toStdString()
                    << ", the platform's " << standardKeys.key(index);
            }
        }
    }
    // This counts bindings, not enumerators. With empty binding lists the expectation in the inner
    // loop would never run.
    EXPECT_GT(bindings, 60) << "the platform lists its standard keys";
}

// What the user reads is the platform's native text of the key sequence.
TEST(CommandShortcuts, TextsAreTheNativeTextOfTheirKeySequences)
{
    ensureGuiApplication();
    int shortcuts = 0;
    for (const CommandInfo &info : allCommands()) {
        if (!info.shortcut)
            continue;
        ++shortcuts;
        const QKeySequence keys = sequence(*info.shortcut);
        // This has to end the test on failure, because keys[0] below exists only if the text
        // parsed to at least one key.
        ASSERT_EQ(keys.count(), 1) << info.id.name().toStdString();
        EXPECT_NE(keys[0].key(), Qt::Key_unknown) << info.id.name().toStdString();
        EXPECT_EQ(info.shortcutText(), keys.toString(QKeySequence::NativeText)) << info.id.name().toStdString();
    }
    EXPECT_GT(shortcuts, 50);
    // A fixed text pins the modifier names and their order, which a comparison of two computed
    // texts cannot do. It holds only with no translator installed.
    EXPECT_EQ(commandInfo(CommandID::pasteAndMatchStyle).shortcutText(), QStringLiteral("Ctrl+Alt+Shift+V"));
}

// With Qt's own Russian texts installed, the catalog writes the key names as the menus do.
TEST(CommandShortcuts, TextsFollowQtsTranslatedKeyNames)
{
    ensureGuiApplication();
    QTranslator qtTexts;
    if (!qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "Qt's Russian texts are not installed";
    ASSERT_TRUE(QCoreApplication::installTranslator(&qtTexts));
    bool anyTranslated = false;
    for (const CommandInfo &info : allCommands()) {
        if (!info.shortcut)
            continue;
        // Both texts are requested while the translator is installed, so a shortcut text kept from
        // before the language change would fail wherever a key name differs.
        const QString native = sequence(*info.shortcut).toString(QKeySequence::NativeText);
        EXPECT_EQ(info.shortcutText(), native) << info.id.name().toStdString();
        // Equal texts alone would also pass if the translation had no effect. One native text that
        // differs from the untranslated portable text shows that it had.
        anyTranslated = anyTranslated || native != info.shortcut->portableText();
    }
    // The application outlives qtTexts, and later tests expect untranslated key names. The EXPECT
    // checks in the loop do not end the test, so a mismatch still reaches this line.
    QCoreApplication::removeTranslator(&qtTexts);
    EXPECT_TRUE(anyTranslated) << "no key name changed with the language";
}

// Keys the Linux desktops (GNOME, KDE Plasma, Xfce) take before a window sees them
// in their default setup: switching windows and workspaces, the window menu, running
// a terminal, locking, logging out, screenshots and screen recording.
TEST(CommandShortcuts, LeaveTheDesktopsReservedKeysAlone)
{
    ensureGuiApplication();
    QList<QKeySequence> reserved;
    for (const char *text : {"Alt+Tab", "Alt+Shift+Tab", "Alt+Space", "Alt+Esc", "Ctrl+Esc", "Alt+F1", "Alt+F2",
                             "Alt+F3", "Alt+F4", "Alt+F5", "Alt+F7", "Alt+F8", "Alt+F9", "Alt+F10", "Ctrl+Alt+T",
                             "Ctrl+Alt+L", "Ctrl+Alt+D", "Ctrl+Alt+Del", "Ctrl+Alt+Backspace", "Ctrl+Alt+Esc",
                             "Ctrl+Alt+Tab", "Ctrl+Alt+Left", "Ctrl+Alt+Right", "Ctrl+Alt+Up", "Ctrl+Alt+Down",
                             "Ctrl+Alt+Shift+Left", "Ctrl+Alt+Shift+Right", "Ctrl+Alt+Shift+Up",
                             "Ctrl+Alt+Shift+Down", "Meta+Ctrl+Left", "Meta+Ctrl+Right", "Meta+Ctrl+Up",
                             "Meta+Ctrl+Down", "Ctrl+Alt+Shift+R", "Print", "Alt+Print", "Shift+Print",
                             "Ctrl+Print"})
        reserved.append(QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText));
    for (const CommandInfo &info : allCommands()) {
        if (!info.shortcut)
            continue;
        const QKeySequence keys = sequence(*info.shortcut);
        EXPECT_FALSE(reserved.contains(keys)) << info.id.name().toStdString() << " takes " << keys.toString().toStdString();
        // The desktops take the Super key in any combination (overview, tiling, launchers, window moves).
        QList<KeyboardShortcut> all = info.alternateShortcuts;
        // The list is a copy, so adding the main shortcut in front leaves the catalog entry
        // unchanged.
        all.prepend(*info.shortcut);
        // EventModifier::control means the Super key here, not Ctrl: a shortcut such as Ctrl+Y
        // passes this check.
        for (const KeyboardShortcut &each : all)
            EXPECT_FALSE(each.modifiers.testFlag(EventModifier::control))
                << info.id.name().toStdString() << " takes the Super key " << sequence(each).toString().toStdString();
    }
}

// Where Linux programs answer a command with more keys than the catalog's, so does Tarvel;
// full screen takes the platform's own key.
TEST(CommandShortcuts, TakeTheKeysLinuxProgramsUse)
{
    ensureGuiApplication();
    const struct
    {
        CommandID id;
        const char *keys;
    } rows[] = {
        {CommandID::redo, "Ctrl+Y"},     {CommandID::back, "Alt+Left"},
        {CommandID::forward, "Alt+Right"}, {CommandID::fullScreen, "F11"},
    };
    for (const auto &row : rows) {
        const CommandInfo &info = commandInfo(row.id);
        QList<QKeySequence> keys;
        // Main and alternate keys go into one list, so a row passes whichever of the two holds the
        // expected key.
        if (info.shortcut)
            keys.append(sequence(*info.shortcut));
        for (const KeyboardShortcut &each : info.alternateShortcuts)
            keys.append(sequence(each));
        EXPECT_TRUE(keys.contains(QKeySequence::fromString(QString::fromLatin1(row.keys), QKeySequence::PortableText)))
            << info.id.name().toStdString() << " lacks " << row.keys;
    }
    // The row above accepts F11 as an alternate too; this check reads the main shortcut, so
    // fullScreen must have one.
    EXPECT_TRUE(QKeySequence::keyBindings(QKeySequence::FullScreen)
                    .contains(sequence(*commandInfo(CommandID::fullScreen).shortcut)));
    // No alternate repeats a key another command takes.
    QHash<QKeySequence, QString> owners;
    // The map is filled completely before the alternates are checked, so an alternate is also
    // compared with commands that come later in the catalog. It holds a command's own main
    // shortcut as well, and an alternate repeating that fails too.
    for (const CommandInfo &info : allCommands()) {
        if (info.shortcut)
            owners.insert(sequence(*info.shortcut), info.id.name());
    }
    for (const CommandInfo &info : allCommands()) {
        for (const KeyboardShortcut &each : info.alternateShortcuts)
            EXPECT_FALSE(owners.contains(sequence(each)))
                << info.id.name().toStdString() << " and " << owners.value(sequence(each)).toStdString();
    }
}

