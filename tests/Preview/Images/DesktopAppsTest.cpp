/*
 * Checks how programs are found from desktop entries, how the default for a file is chosen, and
 * how an Exec line becomes a program with its arguments. The fixture points the XDG variables at a
 * temporary folder, a case writes its entries there, and only then do the lookups run. The command
 * cases build a DesktopApp by hand and need no folders.
 */
#include "Preview/Images/DesktopApps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// Desktop entries in temporary XDG folders, the environment restored afterwards.
class DesktopAppsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // If this fails, SetUp returns with saved still empty, and TearDown, which runs all the
        // same, has nothing to put back.
        ASSERT_TRUE(folder.isValid());
        // Has to come before the first qputenv, or the temporary values would be saved as the old
        // ones.
        for (const char *name : {"XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            saved.append({name, qgetenv(name)});
        qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("home")).toUtf8());
        // The system's folders stay last: the type database lives there.
        qputenv("XDG_DATA_DIRS", (folder.filePath(QStringLiteral("first")) + u':' + folder.filePath(QStringLiteral("second"))
                                  + QStringLiteral(":/usr/local/share:/usr/share"))
                                     .toUtf8());
        qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", folder.filePath(QStringLiteral("etc")).toUtf8());
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved) {
            // qgetenv gives a null array for a variable that was not set. Such a one is unset
            // again, while one that was set but empty gets its empty value back.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    void write(const QString &relative, const QByteArray &content)
    {
        const QString path = folder.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failure here leaves write alone: the calling test is marked as failed but runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed at the end of this scope, so the entry is complete when
        // write returns.
        file.write(content);
    }

    static QByteArray entry(const QByteArray &name, const QByteArray &exec, const QByteArray &extra = {})
    {
        // The translated name and the action group bring a second name and a second Exec, which a
        // reader that lets later lines win would take by mistake. extra stands before the action
        // group so that its keys belong to the main one.
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nName[ru]=Другое\nIcon=" + name.toLower()
             + "\nExec=" + exec + "\n" + extra + "[Desktop Action New]\nName=New Window\nExec=other\n";
    }

    QTemporaryDir folder;
    QList<std::pair<const char *, QByteArray>> saved;
};

TEST_F(DesktopAppsTest, EntriesAreFoundByIdInFolderOrderAndByName)
{
    write(QStringLiteral("first/applications/viewer.desktop"), entry("Picture Viewer", "viewer %f"));
    write(QStringLiteral("second/applications/viewer.desktop"), entry("Shadowed", "shadowed %f"));
    write(QStringLiteral("second/applications/jetbrains-idea-ce.desktop"), entry("IntelliJ IDEA CE", "idea %f"));
    write(QStringLiteral("second/applications/gone.desktop"), entry("Gone", "gone", "Hidden=true\n"));
    // A subfolder becomes part of the id, joined by a dash: this entry is found as
    // vendor-tool.desktop.
    write(QStringLiteral("second/applications/vendor/tool.desktop"), entry("Tool", "tool"));

    const std::optional<DesktopApp> viewer = DesktopApps::find(QStringLiteral("viewer.desktop"));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(*viewer, (DesktopApp{"viewer.desktop", "Picture Viewer", "picture viewer", "viewer %f"}));
    EXPECT_FALSE(DesktopApps::find(QStringLiteral("gone.desktop")));
    EXPECT_FALSE(DesktopApps::find(QStringLiteral("../first/applications/viewer.desktop")));
    EXPECT_TRUE(DesktopApps::find(QStringLiteral("vendor-tool.desktop")));
    // The draw.io row's IntelliJ IDEA is found by its Community Edition id.
    const QList<DesktopApps::DiagramApp> drawio = DesktopApps::diagramApps(false);
    ASSERT_EQ(drawio.size(), 5);
    EXPECT_EQ(DesktopApps::installedApp(drawio[2])->name, "IntelliJ IDEA CE");
    EXPECT_FALSE(DesktopApps::installedApp(drawio[0]));
    // Visual Paradigm has no id: only a name beginning with its own finds it.
    const DesktopApps::DiagramApp paradigm = DesktopApps::diagramApps(true).at(3);
    // With no ids, the match below can come from the name alone.
    ASSERT_TRUE(paradigm.ids.isEmpty());
    EXPECT_FALSE(DesktopApps::installedApp(paradigm));
    // Written after a lookup that found nothing, so a miss must not be remembered.
    write(QStringLiteral("home/applications/vp.desktop"), entry("Visual Paradigm 17", "vp %f"));
    EXPECT_EQ(DesktopApps::installedApp(paradigm)->id, "vp.desktop");
}

TEST_F(DesktopAppsTest, TheDefaultComesFromTheMimeAppsLists)
{
    write(QStringLiteral("second/applications/viewer.desktop"), entry("Picture Viewer", "viewer %U"));
    // missing.desktop is listed first but has no entry, so the choice passes on to viewer.desktop.
    write(QStringLiteral("first/applications/mimeapps.list"),
          "[Added Associations]\nimage/png=other.desktop;\n[Default Applications]\nimage/png=missing.desktop;viewer.desktop;\n");
    const QString picture = folder.filePath(QStringLiteral("chart.png"));
    write(QStringLiteral("chart.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const std::optional<DesktopApp> app = DesktopApps::defaultFor(picture);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, "Picture Viewer");
    EXPECT_FALSE(DesktopApps::defaultFor(folder.filePath(QStringLiteral("notes.txt"))));
}

// The file reaches the program as one argument, whatever its name holds: no shell
// ever reads it.
TEST_F(DesktopAppsTest, LaunchPassesTheFileAsOneArgument)
{
    const QString out = folder.filePath(QStringLiteral("argument.txt"));
    // Records the number of arguments, a bar and the first argument. A file name split at its
    // blank would give a count above 1.
    write(QStringLiteral("bin/record"), "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + out.toUtf8() + "\"\n");
    // Without the execute permission the script could not be started.
    QFile::setPermissions(folder.filePath(QStringLiteral("bin/record")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString file = folder.filePath(QStringLiteral("a b;$(touch pwned)`x`.png"));
    const DesktopApp app{"record.desktop", "Record", "", folder.filePath(QStringLiteral("bin/record")) + QStringLiteral(" %f")};
    ASSERT_TRUE(DesktopApps::launch(app, file));
    // The program runs on its own, so its output is awaited, for at most 500 times 10 ms, five
    // seconds.
    for (int i = 0; i < 500 && !QFileInfo::exists(out); ++i)
        QThread::msleep(10);
    // The shell creates the file for the redirection before printf fills it, so a file that exists
    // may still be empty.
    QThread::msleep(50);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("1|") + file);
    // A shell expanding the name would have run touch and left this file in the working folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
    // A program chosen by hand gets the file the same way; a folder is no program.
    EXPECT_FALSE(DesktopApps::launchProgram(folder.path(), file));
}

TEST(DesktopAppsCommand, FieldCodesAndQuotesGiveTheArguments)
{
    struct Case
    {
        const char *exec;
        QStringList expected; // none: refused
    };
    const QString file = QStringLiteral("/docs/my chart.png");
    // %f and %F give the path, %U a file URL with the blank as %20, %c the name, and %i two words,
    // --icon and the icon. An Exec without a file code gets the path added at the end; %% is a
    // plain percent sign and %k vanishes. Within quotes a backslash makes the next quote an
    // ordinary character.
    const Case cases[] = {
        {"viewer %f", {"viewer", file}},
        {"viewer --new %U", {"viewer", "--new", "file:///docs/my%20chart.png"}},
        {"viewer", {"viewer", file}},
        {"\"/opt/My App/run\" --title=%c %i %F", {"/opt/My App/run", "--title=Viewer", "--icon", "viewer", file}},
        {"sh -c \"echo \\\"$1\\\"\" %f", {"sh", "-c", "echo \"$1\"", file}},
        {"viewer 100%% %k %f", {"viewer", "100%", file}},
        {"viewer \"unclosed", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exec);
        const DesktopApp app{"viewer.desktop", "Viewer", "viewer", QString::fromUtf8(c.exec)};
        const std::optional<QStringList> words = DesktopApps::command(app, file);
        // value_or puts in a word that no case expects, so a line refused by mistake fails with a
        // readable difference instead of an exception.
        if (c.expected.isEmpty())
            EXPECT_FALSE(words);
        else
            EXPECT_EQ(words.value_or(QStringList{"<none>"}), c.expected);
    }
}

} // namespace
} // namespace Tarvel
