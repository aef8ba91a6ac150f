/*
 * Exercises AppSettings against a JSON settings file in a temporary directory. Most tests build a
 * QSettings on that file, hand its raw pointer to an AppSettings, and then check getters, change
 * notifications, stored keys or the bytes on disk. The QSettings has to outlive the AppSettings
 * that borrows it, and it is destroyed before the bytes are compared, because its destructor
 * writes out pending changes. A table of stored objects covers how single values are read. The
 * last two tests need no settings file: they check language matching, titles and the process-wide
 * language that applyLanguage sets.
 */
#include "StateTestSupport.h"
#include "Tarvel/State/AppSettings.h"
#include "Tarvel/State/JsonSettingsFormat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Tarvel;
using Tarvel::Testing::fileContents;

namespace {

// Passed as the optional second constructor argument. The language is read from AppleLanguages
// when it is present; with std::nullopt a stored language is ignored.
const QString domain = QStringLiteral("com.moldan.tarvel");

// GoogleTest builds a new fixture for each test, so the directory starts out empty and no settings
// carry over from one test to the next.
class SettingsFile : public testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Tarvel.json")); }
    // WriteOnly truncates, so a second call replaces the earlier contents. The return type has to
    // stay void because ASSERT_TRUE leaves the function with a plain return. The QFile closes at
    // the end of the scope, so the bytes can be read by others once this returns.
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    std::unique_ptr<QSettings> open() const { return std::make_unique<QSettings>(path(), jsonSettingsFormat()); }

    // Deletes the directory when the fixture is destroyed. QSettings objects local to a test body
    // are gone by then, so their final write still finds the directory.
    QTemporaryDir m_dir;
};

// Turns a flag into text so that boolean getters fit the same ReadRule::expected column as the raw
// values of the enums.
QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

using AppSettingsTest = SettingsFile;

TEST_F(AppSettingsTest, FreshUserReadsEveryDefault)
{
    auto defaults = open();
    // Nothing has been written to the path, so the values below come from the defaults alone.
    const AppSettings settings(defaults.get(), domain);
    EXPECT_EQ(settings.startup(), AppSettings::Startup::reopenLast);
    EXPECT_TRUE(settings.showWelcomeOnLaunch());
    EXPECT_EQ(settings.defaultMode(), EditorMode::visual);
    EXPECT_EQ(settings.appearance(), AppSettings::Appearance::system);
    EXPECT_TRUE(settings.scrollTogether());
    EXPECT_TRUE(settings.checkSpelling());
    EXPECT_TRUE(settings.drawDiagrams());
    EXPECT_TRUE(settings.showFormattingControls());
    EXPECT_TRUE(settings.showLineNumbers());
    EXPECT_TRUE(settings.wrapLongLines());
    EXPECT_TRUE(settings.autoCloseBrackets());
    EXPECT_FALSE(settings.codeLineNumbers());
    EXPECT_FALSE(settings.showFileExtensions());
    EXPECT_FALSE(settings.showHiddenFiles());
    EXPECT_EQ(settings.sectionPageOrder(), AppSettings::SectionPageOrder::readmeFirst);
    EXPECT_EQ(settings.settingsTab(), AppSettings::Tab::general);
    EXPECT_EQ(settings.language(), AppSettings::Language::system);
}

TEST_F(AppSettingsTest, ScanOptionsTakeHiddenFilesAndSectionOrderFromTheSettings)
{
    auto defaults = open();
    AppSettings settings(defaults.get(), domain);
    // The folder name and the read limit pass straight through from the arguments, while
    // showHidden and the section page order come from the settings.
    TreeScanner::Options options = settings.scanOptions(QStringLiteral("assets"), 65'536);
    EXPECT_FALSE(options.showHidden);
    EXPECT_EQ(options.attachmentsFolderName, QStringLiteral("assets"));
    EXPECT_EQ(options.titleReadLimit, 65'536);
    EXPECT_EQ(options.sectionPageFiles, (QStringList{QStringLiteral("README.md"), QStringLiteral("index.md")}));
    settings.setShowHiddenFiles(true);
    settings.setSectionPageOrder(AppSettings::SectionPageOrder::indexFirst);
    // Options are a snapshot, so they are requested again after the setters. The order of
    // sectionPageFiles matters: indexFirst swaps the two names.
    options = settings.scanOptions(QStringLiteral("media"), 100);
    EXPECT_TRUE(options.showHidden);
    EXPECT_EQ(options.attachmentsFolderName, QStringLiteral("media"));
    EXPECT_EQ(options.sectionPageFiles, (QStringList{QStringLiteral("index.md"), QStringLiteral("README.md")}));
}

namespace {

// One row of the read table: a file's contents, the getter to call on it, and the text that
// getter's result should turn into.
struct ReadRule
{
    // Also becomes the suffix of the generated test name, so it must be unique within the table
    // and hold only letters, digits and underscores.
    const char *name;
    const char *storedJson; // the file's whole object
    std::function<QString(const AppSettings &)> read;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadRule. Without it, a failing case would print the struct as raw bytes.
void PrintTo(const ReadRule &rule, std::ostream *os)
{
    *os << rule.name;
}

// SettingsFile already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AppSettingsReadRule : public SettingsFile, public testing::WithParamInterface<ReadRule>
{};

} // namespace

TEST_P(AppSettingsReadRule, ReadsTheStoredValueOrTheDefaultAndLeavesTheFile)
{
    writeFile(GetParam().storedJson);
    {
        // The inner scope destroys the QSettings before the file is compared, so a getter that
        // stored a default or a normalised value would show up as changed bytes.
        auto defaults = open();
        const AppSettings settings(defaults.get(), domain);
        EXPECT_EQ(GetParam().read(settings), GetParam().expected);
    }
    EXPECT_EQ(fileContents(path()), GetParam().storedJson);
}

namespace {
auto appearance = [](const AppSettings &s) { return AppSettings::rawValue(s.appearance()); };
auto startup = [](const AppSettings &s) { return AppSettings::rawValue(s.startup()); };
// EditorMode is declared outside AppSettings, so its rawValue is a free function, unlike the
// static members used for the other enums.
auto defaultMode = [](const AppSettings &s) { return rawValue(s.defaultMode()); };
auto settingsTab = [](const AppSettings &s) { return AppSettings::rawValue(s.settingsTab()); };
auto sectionPageOrder = [](const AppSettings &s) { return AppSettings::rawValue(s.sectionPageOrder()); };
auto scrollTogether = [](const AppSettings &s) { return text(s.scrollTogether()); };
auto codeLineNumbers = [](const AppSettings &s) { return text(s.codeLineNumbers()); };
auto checkSpelling = [](const AppSettings &s) { return text(s.checkSpelling()); };
auto showWelcome = [](const AppSettings &s) { return text(s.showWelcomeOnLaunch()); };
auto showFileExtensions = [](const AppSettings &s) { return text(s.showFileExtensions()); };
auto showHiddenFiles = [](const AppSettings &s) { return text(s.showHiddenFiles()); };
auto language = [](const AppSettings &s) { return AppSettings::rawValue(s.language()); };
} // namespace

// Enum choices match exactly, so "Dark" gives the default. Flags follow two rules. The Typed rows
// accept a JSON boolean, 0 or 1, and fall back to the default for text, lists or a number such as
// 2. The Platform rows also read text and other numbers: "YES", " +0012" and 5 are true, "no" and
// "0" are false. A language comes from the list's first entry, cut at the hyphen or underscore, so
// "ru-RU" gives ru; "de", a bare string or a number gives system. An object missing its closing
// brace yields defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppSettingsReadRule,
    testing::Values(
        ReadRule{"ChoiceExact", R"({"appearance":"dark"})", appearance, QStringLiteral("dark")},
        ReadRule{"ChoiceCapitalised_Default", R"({"appearance":"Dark"})", appearance, QStringLiteral("system")},
        ReadRule{"ChoiceNumber_Default", R"({"appearance":2})", appearance, QStringLiteral("system")},
        ReadRule{"StartupWelcome", R"({"startup":"welcome"})", startup, QStringLiteral("welcome")},
        ReadRule{"ModeUpperCase_Default", R"({"defaultMode":"PREVIEW"})", defaultMode, QStringLiteral("visual")},
        ReadRule{"ModePreview", R"({"defaultMode":"preview"})", defaultMode, QStringLiteral("preview")},
        ReadRule{"TabFiles", R"({"settingsTab":"files"})", settingsTab, QStringLiteral("files")},
        ReadRule{"OrderIndexFirst", R"({"sectionPageOrder":"indexFirst"})", sectionPageOrder, QStringLiteral("indexFirst")},
        ReadRule{"TypedText_DefaultTrue", R"({"scrollTogether":"no"})", scrollTogether, QStringLiteral("true")},
        ReadRule{"TypedText_DefaultFalse", R"({"codeLineNumbers":"yes"})", codeLineNumbers, QStringLiteral("false")},
        ReadRule{"TypedZero_False", R"({"scrollTogether":0})", scrollTogether, QStringLiteral("false")},
        ReadRule{"TypedOne_True", R"({"codeLineNumbers":1})", codeLineNumbers, QStringLiteral("true")},
        ReadRule{"TypedOtherNumber_Default", R"({"checkSpelling":2})", checkSpelling, QStringLiteral("true")},
        ReadRule{"TypedList_Default", R"({"checkSpelling":[false]})", checkSpelling, QStringLiteral("true")},
        ReadRule{"TypedFalse", R"({"showWelcomeOnLaunch":false})", showWelcome, QStringLiteral("false")},
        ReadRule{"PlatformTextYes", R"({"showFileExtensions":"YES"})", showFileExtensions, QStringLiteral("true")},
        ReadRule{"PlatformTextNo", R"({"showFileExtensions":"no"})", showFileExtensions, QStringLiteral("false")},
        ReadRule{"PlatformTextSignedDigits", R"({"showHiddenFiles":" +0012"})", showHiddenFiles, QStringLiteral("true")},
        ReadRule{"PlatformTextZero", R"({"showHiddenFiles":"0"})", showHiddenFiles, QStringLiteral("false")},
        ReadRule{"PlatformNumber", R"({"showHiddenFiles":5})", showHiddenFiles, QStringLiteral("true")},
        ReadRule{"PlatformList", R"({"showHiddenFiles":[1]})", showHiddenFiles, QStringLiteral("false")},
        ReadRule{"LanguageRegionCode", R"({"AppleLanguages":["ru-RU","en"]})", language, QStringLiteral("ru")},
        ReadRule{"LanguageUnderscore", R"({"AppleLanguages":["en_GB"]})", language, QStringLiteral("en")},
        ReadRule{"LanguageUnsupported", R"({"AppleLanguages":["de"]})", language, QStringLiteral("system")},
        ReadRule{"LanguageEmptyList", R"({"AppleLanguages":[]})", language, QStringLiteral("system")},
        ReadRule{"LanguageNotAList", R"({"AppleLanguages":"ru"})", language, QStringLiteral("system")},
        ReadRule{"LanguageListOfNumbers", R"({"AppleLanguages":[1]})", language, QStringLiteral("system")},
        ReadRule{"MalformedFile_Defaults", R"({"appearance":"dark")", appearance, QStringLiteral("system")}),
    [](const testing::TestParamInfo<ReadRule> &info) { return std::string(info.param.name); });

TEST_F(AppSettingsTest, WrittenValuesKeepTheirTypesInTheFile)
{
    {
        // Leaving this block destroys the QSettings, which puts the three values on disk.
        auto defaults = open();
        AppSettings settings(defaults.get(), domain);
        settings.setCodeLineNumbers(true);
        settings.setAppearance(AppSettings::Appearance::dark);
        settings.setLanguage(AppSettings::Language::en);
    }
    // Keys come out sorted, not in the order they were set, with capitals before lower case. The
    // flag is a JSON true rather than the text "true", and the language is stored as a one-element
    // list.
    EXPECT_EQ(fileContents(path()),
              "{\n  \"AppleLanguages\" : [\n    \"en\"\n  ],\n  \"appearance\" : \"dark\",\n  \"codeLineNumbers\" : true\n}\n");
    auto defaults = open();
    const AppSettings settings(defaults.get(), domain);
    EXPECT_TRUE(settings.codeLineNumbers());
    EXPECT_EQ(settings.language(), AppSettings::Language::en);
}

TEST_F(AppSettingsTest, DamagedFileIsKeptAsideBeforeTheFirstChangeRewritesIt)
{
    // One byte lost: the closing brace.
    const QByteArray damaged = "{\n  \"appearance\" : \"dark\",\n  \"codeLineNumbers\" : true\n";
    writeFile(damaged);
    {
        // openSettingsFile, unlike a plain QSettings constructor, puts a copy of an unparsable
        // file beside it. The opening alone does this, as the later calls without any setter show.
        auto defaults = openSettingsFile(path());
        AppSettings settings(defaults.get(), domain);
        // No value is salvaged from the damaged text, even though "dark" is still legible in it.
        EXPECT_EQ(settings.appearance(), AppSettings::Appearance::system);
        settings.setScrollTogether(false);
    }
    EXPECT_EQ(fileContents(path() + QStringLiteral(".damaged")), damaged);
    // The rewritten file holds just the new key; the earlier values survive in the copy alone.
    EXPECT_EQ(fileContents(path()), "{\n  \"scrollTogether\" : false\n}\n");

    // Opening the same damaged file again keeps no second copy; another damaged
    // version never replaces the first one kept.
    writeFile(damaged);
    openSettingsFile(path());
    // These bytes differ from the kept copy, so they go under the next free name, ending in -2.
    writeFile("{\"appearance\":");
    openSettingsFile(path());
    // The dot after json in the pattern keeps the settings file itself out of the list.
    const QStringList kept = QDir(m_dir.path()).entryList({QStringLiteral("Tarvel.json.*")}, QDir::Files, QDir::Name);
    EXPECT_EQ(kept, (QStringList{QStringLiteral("Tarvel.json.damaged"), QStringLiteral("Tarvel.json.damaged-2")}));
    EXPECT_EQ(fileContents(path() + QStringLiteral(".damaged")), damaged);
    EXPECT_EQ(fileContents(path() + QStringLiteral(".damaged-2")), "{\"appearance\":");
}

TEST_F(AppSettingsTest, ReadableFileIsLeftAlone)
{
    // An empty file counts as readable: it gives defaults and, like the valid one, leaves no copy
    // behind.
    for (const QByteArray &bytes : {QByteArray(), QByteArray(R"({"appearance":"dark"})")}) {
        writeFile(bytes);
        auto defaults = openSettingsFile(path());
        EXPECT_EQ(AppSettings(defaults.get(), domain).appearance(),
                  bytes.isEmpty() ? AppSettings::Appearance::system : AppSettings::Appearance::dark);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Tarvel.json")});
    }
}

TEST_F(AppSettingsTest, ChoosingSystemLanguageRemovesTheKey)
{
    auto defaults = open();
    AppSettings settings(defaults.get(), domain);
    settings.setLanguage(AppSettings::Language::ru);
    EXPECT_EQ(defaults->value(AppSettings::languagesKey).toStringList(), QStringList{QStringLiteral("ru")});
    settings.setLanguage(AppSettings::Language::system);
    // System is stored as the absence of the key, not as a value of its own.
    EXPECT_FALSE(defaults->contains(AppSettings::languagesKey));
}

TEST_F(AppSettingsTest, WithoutDomainTheLanguageReadsAsSystem)
{
    writeFile(R"({"AppleLanguages":["ru"]})");
    auto defaults = open();
    EXPECT_EQ(AppSettings(defaults.get(), std::nullopt).language(), AppSettings::Language::system);
}

TEST_F(AppSettingsTest, ScanOptionWritesAlwaysCallBack)
{
    auto defaults = open();
    int calls = 0;
    // The third argument is called after a write to a setting that scanOptions uses. It fires even
    // when the value stays the same: writing false twice brings the count to 2.
    AppSettings settings(defaults.get(), domain, [&] { ++calls; });
    settings.setShowHiddenFiles(false);
    EXPECT_EQ(calls, 1);
    settings.setShowHiddenFiles(false);
    EXPECT_EQ(calls, 2);
    settings.setSectionPageOrder(AppSettings::SectionPageOrder::indexFirst);
    EXPECT_EQ(calls, 3);
    // Neither of these feeds scanOptions, so the count stays at 3.
    settings.setShowFileExtensions(true);
    settings.setDrawDiagrams(false);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(AppSettings::sectionPageFiles(settings.sectionPageOrder()),
              (QStringList{QStringLiteral("index.md"), QStringLiteral("README.md")}));
}

TEST_F(AppSettingsTest, ObserversHearOnlyChanges)
{
    auto defaults = open();
    AppSettings settings(defaults.get(), domain);
    QStringList changed;
    QObject::connect(&settings, &AppSettings::settingChanged, [&](const QString &key) { changed.append(key); });
    settings.setWrapLongLines(false);
    // Repeats the stored value, so it emits nothing and the key appears once in the list.
    settings.setWrapLongLines(false);
    settings.setStartup(AppSettings::Startup::welcome);
    EXPECT_EQ(changed, (QStringList{AppSettings::wrapLongLinesKey, AppSettings::startupKey}));
}

TEST_F(AppSettingsTest, RewritingTheStoredLanguageIsNoChange)
{
    writeFile(R"({"AppleLanguages":["ru"]})");
    auto defaults = open();
    AppSettings settings(defaults.get(), domain);
    int changes = 0;
    QObject::connect(&settings, &AppSettings::settingChanged, [&] { ++changes; });
    // The file already holds ["ru"], the same list this would write, so no signal is sent.
    settings.setLanguage(AppSettings::Language::ru);
    EXPECT_EQ(changes, 0);
    settings.setLanguage(AppSettings::Language::system);
    // The first call removed the key and was counted; this one finds nothing to remove, so the
    // count stays at 1.
    settings.setLanguage(AppSettings::Language::system);
    EXPECT_EQ(changes, 1);
}

TEST(AppSettingsLanguage, SystemMatchAndTitles)
{
    EXPECT_EQ(AppSettings::systemMatch({QStringLiteral("ru-RU"), QStringLiteral("en-US")}), AppSettings::Language::ru);
    // The preferences are tried in order: de-DE has no match and is passed over, then en-GB gives
    // en. With no match at all, the result is en.
    EXPECT_EQ(AppSettings::systemMatch({QStringLiteral("de-DE"), QStringLiteral("en-GB")}), AppSettings::Language::en);
    EXPECT_EQ(AppSettings::systemMatch({QStringLiteral("de-DE")}), AppSettings::Language::en);
    // The second argument names the language shown in brackets after System. A concrete language
    // is titled in its own script whatever that argument is.
    EXPECT_EQ(AppSettings::title(AppSettings::Language::system, AppSettings::Language::ru), QStringLiteral("System (Русский)"));
    EXPECT_EQ(AppSettings::title(AppSettings::Language::ru, AppSettings::Language::en), QStringLiteral("Русский"));
    EXPECT_EQ(AppSettings::languageFromIdentifier(QStringLiteral("system")), AppSettings::Language::system);
    EXPECT_EQ(AppSettings::languageFromIdentifier(std::nullopt), AppSettings::Language::system);
    // Identifiers ignore case here, unlike the stored enum choices in the read table.
    EXPECT_EQ(AppSettings::languageFromIdentifier(QStringLiteral("RU")), AppSettings::Language::ru);
    EXPECT_EQ(AppSettings::title(AppSettings::Appearance::dark), QStringLiteral("Dark"));
    EXPECT_EQ(AppSettings::title(AppSettings::SectionPageOrder::indexFirst), QStringLiteral("index.md, then README.md"));
}

TEST(AppSettingsLanguage, AppliedLanguageTranslatesAndIsTheRunningOne)
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these are
    // declared before it and outlive it.
    int argc = 1;
    char name[] = "TestAppModel";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QStringList catalogs{QStringLiteral(TARVEL_FIXTURES "/translations")};

    // An explicit choice wins over the system list, here ru-RU. English shows the source text
    // itself.
    EXPECT_EQ(AppSettings::applyLanguage(AppSettings::Language::en, {QStringLiteral("ru-RU")}, catalogs),
              AppSettings::Language::en);
    EXPECT_EQ(QCoreApplication::translate("Tarvel", "Open a page first"), QStringLiteral("Open a page first"));

    // With no catalog to load, Russian cannot be applied. The return value and runningLanguage
    // report the language in effect, en, not the one requested.
    EXPECT_EQ(AppSettings::applyLanguage(AppSettings::Language::ru, {}, {QStringLiteral("/nonexistent")}),
              AppSettings::Language::en);
    EXPECT_EQ(AppSettings::runningLanguage(), AppSettings::Language::en);

    // System is resolved through the preference list, and ru-RU selects the Russian catalog.
    EXPECT_EQ(AppSettings::applyLanguage(AppSettings::Language::system, {QStringLiteral("ru-RU")}, catalogs),
              AppSettings::Language::ru);
    EXPECT_EQ(AppSettings::runningLanguage(), AppSettings::Language::ru);
    EXPECT_EQ(QCoreApplication::translate("Tarvel", "Open a page first"), QStringLiteral("Сначала откройте страницу"));
    // The running language is static state, so it is set back to English before the application
    // object goes away; otherwise later tests in this process could see Russian.
    AppSettings::applyLanguage(AppSettings::Language::en, {}, {});
}
