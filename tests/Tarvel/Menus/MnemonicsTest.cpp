/*
 * Checks how menu titles are given their mnemonic letters and how the mark is written and read. A
 * table of title lists runs through choose, and each letter found goes on through marked and
 * plain, so the three are tested as a round trip. Plain tests then cover a second choose that is
 * given the earlier letters, and the handling of a doubled ampersand.
 */
#include "Tarvel/Menus/Mnemonics.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

struct Case
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // ASCII letters and digits.
    const char *name;
    QStringList titles;
    QString expected; // the chosen letters, "_" for none
};

class MnemonicsChoice : public testing::TestWithParam<Case>
{
};

// Gives one character per title, so a title without a letter still holds its place: A, B, null
// reads "AB_".
QString letters(const QList<QChar> &chosen)
{
    QString text;
    for (QChar c : chosen)
        text.append(c.isNull() ? QChar(u'_') : c);
    return text;
}

} // namespace

TEST_P(MnemonicsChoice, GivesEachTitleAFreeLetterOfItsOwn)
{
    const Case &test = GetParam();
    const QList<QChar> chosen = Mnemonics::choose(test.titles);
    EXPECT_EQ(letters(chosen), test.expected);
    // Holds folded letters, as "F" and "f" are the same key although choose keeps the title's own
    // case, as in "FEVIoNWH".
    QSet<QChar> seen;
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (chosen[i].isNull())
            continue;
        EXPECT_FALSE(seen.contains(chosen[i].toCaseFolded())) << test.titles[i].toStdString();
        seen.insert(chosen[i].toCaseFolded());
        const std::optional<QString> marked = Mnemonics::marked(test.titles[i], chosen[i]);
        ASSERT_TRUE(marked.has_value());
        // Both sides go through plain because a title may itself hold an escaped ampersand, as
        // "R&&D" does.
        EXPECT_EQ(Mnemonics::plain(*marked), Mnemonics::plain(test.titles[i]));
    }
}

// The Russian row shows that word starts are given out across the whole list before inner letters.
// Вставка finds В taken by Вид and passes over с, which Справка gets as its start, so it ends with
// т. In the same way Формат leaves о to Окно and takes р.
INSTANTIATE_TEST_SUITE_P(
    Menus, MnemonicsChoice,
    testing::Values(
        Case{"MenuBar",
             {QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"), QStringLiteral("Insert"),
              QStringLiteral("Format"), QStringLiteral("Navigate"), QStringLiteral("Window"), QStringLiteral("Help")},
             QStringLiteral("FEVIoNWH")},
        Case{"RussianMenuBar",
             {QStringLiteral("Файл"), QStringLiteral("Правка"), QStringLiteral("Вид"), QStringLiteral("Вставка"),
              QStringLiteral("Формат"), QStringLiteral("Переход"), QStringLiteral("Окно"), QStringLiteral("Справка")},
             QStringLiteral("ФПВтреОС")},
        // A later word's start beats a letter inside the first word.
        Case{"WordStartsFirst",
             {QStringLiteral("Zoom In"), QStringLiteral("Zoom Out"), QStringLiteral("Actual Size")},
             QStringLiteral("ZOA")},
        Case{"EscapedAmpersandIsNoLetter",
             {QStringLiteral("R&&D"), QStringLiteral("Rest")}, QStringLiteral("Re")},
        Case{"AllLettersTaken", {QStringLiteral("Ab"), QStringLiteral("Ba"), QStringLiteral("ab")},
             QStringLiteral("AB_")},
        Case{"DigitsCount", {QStringLiteral("Heading 1"), QStringLiteral("Heading 2")}, QStringLiteral("H2")}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Without the earlier letters "Hide Sidebar" would take its own H and leave S free for "Save".
TEST(Mnemonics, KeepsLettersFromBeforeWhereTheTitleStillHasThem)
{
    // "Hide Sidebar" became "Show Sidebar": its S stays, the item that had no claim moves.
    const QList<QChar> before = Mnemonics::choose({QStringLiteral("Show Sidebar"), QStringLiteral("Save")});
    ASSERT_EQ(letters(before), QStringLiteral("Sa"));
    const QList<QChar> after =
        Mnemonics::choose({QStringLiteral("Hide Sidebar"), QStringLiteral("Save")}, before);
    EXPECT_EQ(letters(after), QStringLiteral("Sa"));
    EXPECT_EQ(Mnemonics::marked(QStringLiteral("Hide Sidebar"), u'S'), QStringLiteral("Hide &Sidebar"));
}

TEST(Mnemonics, PlainReadsTheMarkBack)
{
    EXPECT_EQ(Mnemonics::plain(QStringLiteral("&Find…")), QStringLiteral("Find…"));
    EXPECT_EQ(Mnemonics::plain(QStringLiteral("R&&&D")), QStringLiteral("R&D"));
    // The letter is matched without regard to case, and the mark goes in after the escaped pair,
    // which stays as it was.
    EXPECT_EQ(Mnemonics::marked(QStringLiteral("R&&D"), u'd'), QStringLiteral("R&&&D"));
    EXPECT_EQ(Mnemonics::marked(QStringLiteral("Done"), u'x'), std::nullopt);
}
