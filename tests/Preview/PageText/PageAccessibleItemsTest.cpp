/*
 * Checks how headings and task boxes are read from the attributes of a page's text, and how a list
 * of headings is searched. The heading and task tests assemble an AttributedText from small
 * attributed parts, so no Markdown is rendered. The search test needs no text: it runs on a
 * handwritten heading list.
 */
#include "Preview/PageText/PageAccessibleItems.h"

#include "Preview/PageText/PageText.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

namespace A = PageAttribute;
namespace Items = PageAccessibleItems;

// The whole text carries the level, a trailing line break included, so two such parts in a row
// leave no plain text between them.
AttributedText heading(const QString &text, qint64 level)
{
    AttributedText part;
    part.append(text, {{A::headingLevel, AttributeValue(level)}});
    return part;
}

AttributedText plain(const QString &text)
{
    AttributedText part;
    part.append(text);
    return part;
}

TEST(PageAccessibleItemsTest, HeadingsSkipBlankRunsAndJoinAdjacentRunsOfOneHeading)
{
    AttributedText text;
    text.append(heading(QStringLiteral("Title\n"), 1));
    text.append(heading(QStringLiteral("   \n"), 2)); // only spaces
    text.append(plain(QStringLiteral("Body\n")));
    text.append(heading(QStringLiteral("Setup "), 2));
    text.append(heading(QStringLiteral("and more\n"), 3)); // adjacent, another level: its own item
    text.append(heading(QStringLiteral("Usage"), 2));
    // Without this plain line break, Usage and Notes would be adjacent text of the same level.
    text.append(plain(QStringLiteral("\n")));
    text.append(heading(QStringLiteral("Notes"), 2)); // same level after a line break: its own item
    const QList<Items::Heading> items = Items::headings(text);
    QStringList names;
    // Level and text go into one string, so a single comparison covers both and the order; "Setup
    // " is expected without its trailing space.
    for (const Items::Heading &item : items)
        names.append(QStringLiteral("%1:%2").arg(item.level).arg(item.text));
    EXPECT_EQ(names, (QStringList{QStringLiteral("1:Title"), QStringLiteral("2:Setup"),
                                  QStringLiteral("3:and more"), QStringLiteral("2:Usage"), QStringLiteral("2:Notes")}));
}

TEST(PageAccessibleItemsTest, RotorSearchFiltersInAnyCaseAndWraps)
{
    const QList<Items::Heading> items = {{0, 5, 1, QStringLiteral("Guide")},
                                         {10, 7, 2, QStringLiteral("Install")},
                                         {30, 9, 2, QStringLiteral("Uninstall")},
                                         {50, 5, 2, QStringLiteral("Notes")}};
    struct Row
    {
        const char *name;
        QString filter;
        // A text position matching the first number of a heading, whereas found is an index into
        // items: from 10 forward, the result is 2, the heading at 30.
        std::optional<qsizetype> current;
        bool forward;
        std::optional<qsizetype> found;
    } rows[] = {
        {"first without a current item", {}, std::nullopt, true, 0},
        {"last backwards without a current item", {}, std::nullopt, false, 3},
        {"next after the current", {}, 10, true, 2},
        {"previous before the current", {}, 30, false, 1},
        {"forward past the last wraps", {}, 50, true, 0},
        {"backward before the first wraps", {}, 0, false, 3},
        {"filter in another case", QStringLiteral(" INSTALL "), std::nullopt, true, 1},
        {"filtered forward wraps to the first match", QStringLiteral("install"), 30, true, 1},
        {"filter found nowhere", QStringLiteral("zebra"), std::nullopt, true, std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Items::search(items, row.filter, row.current, row.forward), row.found) << row.name;
}

TEST(PageAccessibleItemsTest, TasksCarryStateLabelAndIndexUpToTheLimit)
{
    AttributedText text;
    for (int i = 0; i < 401; ++i) {
        AttributedText box;
        // U+FFFC is the object replacement character, standing in the text for the box; odd tasks
        // are checked.
        box.append(QString(QChar(0xFFFC)), {{A::taskChecked, AttributeValue(i % 2 == 1)},
                                            {A::link, AttributeValue(QStringLiteral("tarvel-task:%1").arg(i))}});
        text.append(box);
        text.append(plain(QStringLiteral(" task %1 \n").arg(i)));
    }
    // A box without a link is still listed as a task, but its index stays empty.
    AttributedText unlinked;
    unlinked.append(QString(QChar(0xFFFC)), {{A::taskChecked, AttributeValue(false)}});
    AttributedText withoutLink = plain(QString());
    withoutLink.append(unlinked);
    withoutLink.append(plain(QStringLiteral(" lone\n")));

    const QList<Items::Task> tasks = Items::tasks(text);
    // Stops the test on a wrong size, before the fixed indexes below are read; index 399 needs at
    // least 400 tasks.
    ASSERT_EQ(tasks.size(), Items::maxTasks);
    EXPECT_EQ(tasks[0].label, QStringLiteral("task 0"));
    EXPECT_FALSE(tasks[0].checked);
    EXPECT_TRUE(tasks[1].checked);
    EXPECT_EQ(tasks[399].index, 399);

    const QList<Items::Task> lone = Items::tasks(withoutLink);
    ASSERT_EQ(lone.size(), 1);
    EXPECT_EQ(lone[0].label, QStringLiteral("lone"));
    EXPECT_EQ(lone[0].index, std::nullopt);
}

} // namespace
} // namespace Tarvel
