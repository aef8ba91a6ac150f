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

    window.searchField()->setText(QStringLiteral("HÍDÈ"));
    EXPECT_EQ(rows(*window.list()), plain);
    EXPECT_FALSE(window.findChild<QLabel *>(QStringLiteral("noShortcutResults"))->isVisibleTo(&window));

    window.searchField()->setText(QStringLiteral("Ctrl+"));
    EXPECT_TRUE(rows(*window.list()).isEmpty());
    auto *empty = window.findChild<QLabel *>(QStringLiteral("noShortcutResults"));
    EXPECT_TRUE(empty->isVisibleTo(&window));
    EXPECT_EQ(empty->text(), QStringLiteral("No Results for “Ctrl+”"));
}

} // namespace
} // namespace Tarvel
