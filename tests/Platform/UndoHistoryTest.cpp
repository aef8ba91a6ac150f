/*
 * Checks how UndoHistory groups registered actions into steps and moves them between undo and
 * redo. An action that registers its own inverse while it is being undone supplies the redo step,
 * and the same happens the other way round. The Text helper edits that way, while the other tests
 * register plain callbacks to watch order and grouping.
 */
#include "Platform/UndoHistory.h"

#include <QString>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// A text whose every change registers its inverse, as a document does.
struct Text
{
    UndoHistory history;
    QString value;

    void set(const QString &next, const QString &name)
    {
        const QString previous = value;
        value = next;
        history.beginGroup();
        // Undoing calls set() again, which registers the opposite change under the same name; that
        // is how redo gets both its action and its title. The callback holds this, so a Text must
        // stay where it is while its history has steps.
        history.registerUndo([this, previous, name] { set(previous, name); });
        history.endGroup();
        history.setActionName(name);
    }
};

} // namespace

TEST(UndoHistory, UndoAndRedoWholeGroupsNewestFirst)
{
    UndoHistory history;
    QString log;
    history.beginGroup();
    history.registerUndo([&] { log += QLatin1Char('a'); });
    history.registerUndo([&] { log += QLatin1Char('b'); });
    history.setActionName(QStringLiteral("Both"));
    history.endGroup();
    EXPECT_EQ(history.undoActionName(), QStringLiteral("Both"));
    history.undo();
    // Actions within a group run last registered first, so later changes are taken back before the
    // ones they built on.
    EXPECT_EQ(log, QStringLiteral("ba"));
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo()) << "nothing was registered while undoing";
}

TEST(UndoHistory, RegistrationsDuringUndoBecomeRedoStep)
{
    Text text;
    text.set(QStringLiteral("one"), QStringLiteral("First"));
    text.set(QStringLiteral("two"), QStringLiteral("Second"));
    text.history.undo();
    EXPECT_EQ(text.value, QStringLiteral("one"));
    ASSERT_TRUE(text.history.canRedo());
    EXPECT_EQ(text.history.redoActionName(), QStringLiteral("Second"));
    text.history.redo();
    EXPECT_EQ(text.value, QStringLiteral("two"));
    EXPECT_FALSE(text.history.canRedo());
    text.history.undo();
    text.history.undo();
    EXPECT_EQ(text.value, QString());
    // Both steps are undone here, so redo holds "First" and then "Second". Redoing "First" calls
    // set(), yet that registration must not clear "Second" as a new edit would.
    text.history.redo();
    EXPECT_EQ(text.value, QStringLiteral("one"));
    EXPECT_TRUE(text.history.canRedo()) << "redoing keeps the later redo steps";
}

TEST(UndoHistory, NewEditClearsRedo)
{
    Text text;
    text.set(QStringLiteral("one"), QStringLiteral("First"));
    text.history.undo();
    // The undo left "First" to redo; a set() made outside undo and redo drops it.
    text.set(QStringLiteral("other"), QStringLiteral("Other"));
    EXPECT_FALSE(text.history.canRedo());
}

TEST(UndoHistory, UndoClosesAnOpenGroupAndEmptyGroupsAreDropped)
{
    UndoHistory history;
    int runs = 0;
    history.beginGroup();
    history.endGroup();
    EXPECT_FALSE(history.canUndo());
    history.beginGroup();
    history.registerUndo([&] { ++runs; });
    history.registerUndo([&] { ++runs; });
    EXPECT_EQ(history.groupingLevel(), 1);
    // The group is still open: undo() closes it first and then runs both callbacks as one step.
    history.undo();
    EXPECT_EQ(history.groupingLevel(), 0);
    EXPECT_EQ(runs, 2);
    history.endGroup(); // unbalanced end is ignored
    EXPECT_EQ(history.groupingLevel(), 0);
}
