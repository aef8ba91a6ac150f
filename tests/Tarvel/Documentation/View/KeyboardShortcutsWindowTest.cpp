/*
 * Checks the keyboard shortcuts window through its widgets: what a search leaves in the list, and
 * which keys close the window. The two-level tree is flattened by rows() to strings of the form
 * "section / command = shortcut", so a filtered list can be compared with another in one step.
 * Every check types into the search field of a window it built itself.
 */
#include "Tarvel/Documentation/View/KeyboardShortcutsWindow.h"

#include "Tarvel/Commands/CommandCatalog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

QStringList rows(const QTreeWidget &list)
{
    QStringList shown;
    for (int s = 0; s < list.topLevelItemCount(); ++s) {
        const QTreeWidgetItem *section = list.topLevelItem(s);
        for (int r = 0; r < section->childCount(); ++r)
            shown.append(section->text(0) + QStringLiteral(" / ") + section->child(r)->text(0) + QStringLiteral(" = ")
                         + section->child(r)->text(1));
    }
    return shown;
}

TEST(KeyboardShortcutsWindowTest, TypingFiltersTheRowsAndAnAccentedQueryFindsTheSameRows)
{
    KeyboardShortcutsWindow window;
    window.show();
    const QStringList all = rows(*window.list());
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(all.first().startsWith(QStringLiteral("Tarvel / "))) << all.first().toStdString();

    QTest::keyClicks(window.searchField(), QStringLiteral("hide"));
    const QStringList plain = rows(*window.list());
    EXPECT_FALSE(plain.isEmpty());
    EXPECT_LT(plain.size(), all.size());
    EXPECT_TRUE(plain.contains(QStringLiteral("Tarvel / Hide Tarvel = ") + *commandInfo(CommandID::hide).shortcutText())) << plain.join(' ').toStdString();

    // Capitals with accents have to give exactly the rows of the typed "hide", so neither case nor
    // accents count in the match.
    window.searchField()->setText(QStringLiteral("HÍDÈ"));
    EXPECT_EQ(rows(*window.list()), plain);
    EXPECT_FALSE(window.findChild<QLabel *>(QStringLiteral("noShortcutResults"))->isVisibleTo(&window));

    window.searchField()->setText(QStringLiteral("Ctrl+"));
    EXPECT_TRUE(rows(*window.list()).isEmpty());
    auto *empty = window.findChild<QLabel *>(QStringLiteral("noShortcutResults"));
    EXPECT_TRUE(empty->isVisibleTo(&window));
    EXPECT_EQ(empty->text(), QStringLiteral("No Results for “Ctrl+”"));
}

// Escape clears a search and then closes the window; Ctrl+W closes it at once.
TEST(KeyboardShortcutsWindowTest, EscapeAndCtrlWCloseTheWindow)
{
    const struct
    {
        const char *name;
        // Pressed in order: the window has to be visible before each key and hidden after the
        // last. A row with two keys therefore also proves that the first one leaves the window
        // open.
        QList<QKeyCombination> keys;
        const char *typed;
    } rows[] = {
        {"Escape", {QKeyCombination(Qt::Key_Escape)}, ""},
        {"EscapeAfterSearch", {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::Key_Escape)}, "zoom"},
        {"CtrlW", {QKeyCombination(Qt::ControlModifier, Qt::Key_W)}, "zoom"},
    };
    for (const auto &row : rows) {
        KeyboardShortcutsWindow window;
        window.show();
        window.activateWindow();
        // The search field can hold the keyboard focus only while its window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << row.name;
        window.searchField()->setFocus();
        QTest::keyClicks(window.searchField(), QString::fromLatin1(row.typed));
        for (qsizetype i = 0; i < row.keys.size(); ++i) {
            EXPECT_TRUE(window.isVisible()) << row.name << " closed before key " << i;
            QTest::keyClick(window.searchField(), row.keys[i].key(), row.keys[i].keyboardModifiers());
        }
        EXPECT_FALSE(window.isVisible()) << row.name;
    }
}

} // namespace
} // namespace Tarvel
