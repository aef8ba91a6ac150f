/*
 * Checks how a saved session becomes a launch plan: which windows come back, and how they are
 * grouped and ordered. The fixture records three real folders as recent, so that a folder can
 * resolve, be deleted or be unknown. Each test passes hand-built window states to LaunchPlan::make
 * and compares the ids in the plan with the ids it put in.
 */
#include "Tarvel/App/LaunchPlan.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

WindowState window(const char *name, const QUuid &folder, qint64 group = 0, qint64 index = 0)
{
    WindowState state;
    // A version 5 UUID is computed from the name, so the same name gives the same id on every
    // call, whatever the folder. Tests use this both to recognise a window later and to make two
    // states with one id.
    state.route.id = QUuid::createUuidV5(QUuid(), QByteArray(name));
    state.route.folder = DocumentationID{folder};
    state.tabGroup = group;
    state.tabIndex = index;
    return state;
}

class LaunchPlanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char *name : {"A", "B", "C"}) {
            const QString path = root.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QDir().mkpath(path));
            auto recorded = recent.record(QUrl::fromLocalFile(path), QString::fromLatin1(name), QDateTime::currentDateTimeUtc());
            ASSERT_TRUE(std::holds_alternative<RecentFolder>(recorded));
            // The letter picks the slot: 'A' - 'A' is 0 and 'C' - 'A' is 2.
            ids[name[0] - 'A'] = std::get<RecentFolder>(recorded).id;
        }
    }

    QTemporaryDir root;
    RecentFolders recent;
    QUuid ids[3];
};

TEST_F(LaunchPlanTest, KeepsSessionWindowsWhoseFoldersResolveInSessionOrder)
{
    const QUuid &a = ids[0];
    const QUuid &b = ids[1];
    const QUuid &c = ids[2];
    // C's folder is gone from disk; an unknown id names no recent folder at all.
    ASSERT_TRUE(QDir(root.filePath(QStringLiteral("C"))).removeRecursively());
    const QUuid unknown = QUuid::createUuid();

    struct Case
    {
        const char *name;
        QList<WindowState> session;
        AppSettings::Startup startup;
        QStringList expected;
    };
    const Case cases[] = {
        {"empty session", {}, AppSettings::Startup::reopenLast, {}},
        {"all resolve", {window("w1", a), window("w2", b)}, AppSettings::Startup::reopenLast, {"w1", "w2"}},
        {"unknown folder left out", {window("w1", a), window("w2", unknown), window("w3", a)},
         AppSettings::Startup::reopenLast, {"w1", "w3"}},
        {"deleted folder left out", {window("w1", c), window("w2", b)}, AppSettings::Startup::reopenLast, {"w2"}},
        {"nothing resolves", {window("w1", c), window("w2", unknown)}, AppSettings::Startup::reopenLast, {}},
        {"welcome start restores nothing", {window("w1", a), window("w2", b)}, AppSettings::Startup::welcome, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const LaunchPlan plan = LaunchPlan::make(test.session, recent, test.startup);
        QStringList ids;
        for (const WindowState &state : plan.windows) {
            // Ids are turned back into names so that a mismatch prints readable text. The folder
            // given to window here has no effect, since only the route id is compared.
            for (const char *name : {"w1", "w2", "w3"}) {
                if (state.route.id == window(name, a).route.id)
                    ids.append(QString::fromLatin1(name));
            }
        }
        EXPECT_EQ(ids, test.expected);
        EXPECT_EQ(plan.restoredStates.size(), plan.windows.size());
    }
}

TEST_F(LaunchPlanTest, GroupsByTabGroupThenIndexAndFirstOfAnIdWins)
{
    WindowState first = window("x", ids[0], 2, 1);
    first.frame = QStringLiteral("{{0, 0}, {800, 600}}");
    first.sidebarWidth = 240;
    // Shares its id with first but comes later, with another folder, group and frame.
    WindowState duplicate = window("x", ids[1], 7, 0);
    duplicate.frame = QStringLiteral("{{5, 5}, {100, 100}}");
    const WindowState y = window("y", ids[0], 1, 0);
    const WindowState z = window("z", ids[0], 2, 0);

    const LaunchPlan plan = LaunchPlan::make({first, y, z, duplicate}, recent, AppSettings::Startup::reopenLast);

    // Groups come in the order 1, 2, 7, and within group 2 z (index 0) precedes first (index 1).
    // The shared id is expected twice, in group 2 and in group 7; it is the state and frame maps
    // that keep a single entry for it, the one from first.
    const QList<QList<QUuid>> expected{{y.route.id}, {z.route.id, first.route.id}, {duplicate.route.id}};
    EXPECT_EQ(plan.restoredGroups, expected);
    EXPECT_EQ(plan.restoredStates.value(first.route.id), first);
    EXPECT_EQ(plan.restoredFrames.value(first.route.id), *first.frame);
    EXPECT_FALSE(plan.restoredFrames.contains(y.route.id));
}

} // namespace
} // namespace Tarvel
