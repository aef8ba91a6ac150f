/*
 * Checks the list that shortcutSections builds for a search text: sections in menu order, holding
 * the commands that have a shortcut or a key hint. Two helpers flatten the sections into titles,
 * for one menu or for all, so that results can be compared as plain lists. No commands are passed
 * in, so the expectations depend on the program's own titles.
 */
#include "Tarvel/Documentation/ShortcutSections.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// Empty if no section belongs to the menu, which is how a test sees that a search left the menu
// out.
QStringList titlesIn(const QList<ShortcutSection> &sections, MenuName menu)
{
    QStringList titles;
    for (const ShortcutSection &section : sections) {
        if (section.menu == menu) {
            for (const CommandInfo &info : section.entries)
                titles.append(info.listTitle());
        }
    }
    return titles;
}

QStringList allTitles(const QList<ShortcutSection> &sections)
{
    QStringList titles;
    for (const ShortcutSection &section : sections) {
        for (const CommandInfo &info : section.entries)
            titles.append(info.listTitle());
    }
    return titles;
}

TEST(ShortcutSectionsTest, AnEmptyQueryListsEveryEntryWithAShortcutOrKeyHintMenuByMenu)
{
    const QList<ShortcutSection> sections = shortcutSections(QString());
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections.first().menu, MenuName::tarvel);
    EXPECT_TRUE(titlesIn(sections, MenuName::tarvel).contains(QStringLiteral("Hide Tarvel")));
    EXPECT_EQ(sections.last().menu, MenuName::sidebarContextMenu);
    // Strictly rising enum values mean that sections follow the order of MenuName and that no menu
    // appears twice.
    for (int i = 1; i < sections.size(); ++i)
        EXPECT_LT(int(sections[i - 1].menu), int(sections[i].menu));
    for (const ShortcutSection &section : sections) {
        for (const CommandInfo &info : section.entries) {
            SCOPED_TRACE(info.listTitle().toStdString());
            EXPECT_TRUE(info.shortcut || info.keyHint);
            EXPECT_FALSE(shortcutColumnText(info).isEmpty());
        }
    }
    // An entry with a key hint and no shortcut shows the hint.
    for (const CommandInfo &info : sections.last().entries) {
        if (!info.shortcut && info.keyHint) {
            EXPECT_EQ(shortcutColumnText(info), *info.keyHint);
        }
    }
}

TEST(ShortcutSectionsTest, TheQueryMatchesListTitlesIgnoringCaseAndAccentsOnly)
{
    const QList<ShortcutSection> sidebar = shortcutSections(QStringLiteral("sidebar"));
    EXPECT_TRUE(titlesIn(sidebar, MenuName::navigate).contains(QStringLiteral("Reveal in Sidebar")));
    EXPECT_TRUE(titlesIn(sidebar, MenuName::tarvel).isEmpty());
    for (const QString &title : allTitles(sidebar))
        EXPECT_TRUE(title.contains(QStringLiteral("sidebar"), Qt::CaseInsensitive)) << title.toStdString();

    // This list is the yardstick for the spellings below, which have to give the same titles in
    // the same order.
    const QStringList hide = allTitles(shortcutSections(QStringLiteral("hide")));
    EXPECT_TRUE(hide.contains(QStringLiteral("Hide Tarvel")));
    struct Query
    {
        const char *name;
        QString query;
    };
    // The accents come in both Unicode forms: as single characters, and as a plain e followed by
    // the combining U+0301. Folding only one form would miss the other.
    const Query sameAsHide[] = {
        {"capitals", QStringLiteral("HIDE")},
        {"accents", QStringLiteral("hìdé")},
        {"decomposed accent", QStringLiteral("hide\u0301")},
    };
    for (const Query &query : sameAsHide) {
        SCOPED_TRACE(query.name);
        EXPECT_EQ(allTitles(shortcutSections(query.query)), hide);
    }

    // Shortcut texts and key hints are not searched.
    EXPECT_TRUE(shortcutSections(QStringLiteral("Ctrl+")).isEmpty());
    EXPECT_TRUE(shortcutSections(QStringLiteral("⌘")).isEmpty());
}

} // namespace
} // namespace Tarvel
