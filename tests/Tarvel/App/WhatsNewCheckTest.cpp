/*
 * Checks when the release notes are due at launch and what counts as earlier use of the program. A
 * table runs recordLaunch on fresh settings, looking at its answer, the version it leaves stored
 * and the answer of a second launch. The other test feeds hadState a folder with one file at a
 * time.
 */
#include "Tarvel/App/WhatsNewCheck.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace Tarvel {
namespace {

// A stored version decides by itself: 1.9 to 1.10 is an update because 10 is greater than 9,
// although "1.10" sorts first as text, and 1.2.0 equals 1.2. Earlier state tips the balance when
// nothing was stored.
TEST(WhatsNewCheckTest, TheNotesAreDueAfterAnUpdateOrForAUserWhoHadState)
{
    const struct
    {
        const char *name;
        std::optional<QVariant> stored;
        const char *running;
        bool hadState;
        bool due;
    } cases[] = {
        {"first launch ever", std::nullopt, "1.2", false, false},
        {"older version that did not record itself", std::nullopt, "1.2", true, true},
        {"same version again", QStringLiteral("1.2"), "1.2", true, false},
        {"update", QStringLiteral("1.2"), "1.3", false, true},
        {"numbers, not letters", QStringLiteral("1.9"), "1.10", false, true},
        {"downgrade", QStringLiteral("1.10"), "1.9", true, false},
        {"stored 1.2.0, running 1.2", QStringLiteral("1.2.0"), "1.2", true, false},
        {"stored value of the wrong kind", 7, "1.2", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        // Declared after the folder and so destroyed first, which lets the settings write their
        // file while the folder still exists.
        QSettings defaults(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        if (c.stored)
            defaults.setValue(WhatsNewCheck::lastLaunchedVersionKey, *c.stored);
        EXPECT_EQ(WhatsNewCheck::recordLaunch(defaults, QString::fromLatin1(c.running), c.hadState), c.due);
        // The running version is stored whatever the answer was, even on a downgrade: after 1.10
        // then 1.9, the store says 1.9.
        EXPECT_EQ(defaults.value(WhatsNewCheck::lastLaunchedVersionKey).toString(), QString::fromLatin1(c.running));
        // Recorded: the next launch of the same version shows nothing.
        EXPECT_FALSE(WhatsNewCheck::recordLaunch(defaults, QString::fromLatin1(c.running), true));
    }
}

TEST(WhatsNewCheckTest, StateMeansASessionOrRecentFoldersFile)
{
    // The empty name stands for a folder without any file.
    for (const QString &file : {QString(), AppStateLocation::sessionFileName, AppStateLocation::recentFoldersFileName,
                                AppStateLocation::starredFileName}) {
        SCOPED_TRACE(file.toStdString());
        QTemporaryDir folder;
        const AppStateLocation location{folder.path()};
        if (!file.isEmpty()) {
            QFile written(location.filePath(file));
            // Opening for writing creates an empty file, so its presence is enough to count as
            // state; its content plays no part.
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        }
        // Starred pages alone do not count as earlier use.
        const bool expected = file == AppStateLocation::sessionFileName || file == AppStateLocation::recentFoldersFileName;
        EXPECT_EQ(WhatsNewCheck::hadState(location), expected);
    }
}

} // namespace
} // namespace Tarvel
