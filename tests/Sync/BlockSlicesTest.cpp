#include "CorpusPages.h"
#include "Printers.h"
#include "Sync/BlockMerge.h"
#include "Sync/BlockSlices_p.h"

#include <gtest/gtest.h>

#include <random>

using namespace Tarvel;
using Unit = BlockMerge::Unit;

namespace {

// Units cut slice by slice must be those of one parse of the whole page.
void expectSameUnits(const QByteArray &page, int spacing)
{
    const std::vector<QList<Unit>> slices = BlockSlices::units({&page}, spacing);
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0], BlockMerge::units(page)) << "spacing " << spacing << " page:\n" << page.toStdString();
}

// Pages whose blocks run across a blank line and a line that opens with a letter, or
// whose parse depends on the page as a whole.
const std::vector<const char *> &trickyPages()
{
    static const std::vector<const char *> pages{
        "Intro\n\n```\ncode\n\nLetters in the code\n\nMore\n```\n\nAfter\n",
        "Intro\n\n~~~~ sh\nrun\n\nStill code\n~~~\n\nYet code\n~~~~~\n\nAfter\n",
        "Intro\n\n```\nnever closed\n\nText\n\nText again\n\nand more\n",
        "Intro\n\n   ```\ncode\n\nText\n    ```\n\nStill code\n   ```\n\nOut\n",
        "Intro\n\n```\nonly\n``` not a closer\n\nText\n```\n\nOut\n",
        "- item\n\n  ```\n  code\n\nText closes the list\n\n```\nopen\n\nInside\n",
        "> quote\n> ```\n> code\n\n```\n\nInside a fence\n```\n\nOut\n",
        "<script>\nvar a;\n\nText in the script\n</script>\n\nAfter\n",
        "<pre>\none\n\nTwo\n</pre>\n\nAfter\n",
        "<!--\ncomment\n\nStill comment\n-->\n\nAfter\n",
        "<div>\nblock\n\nParagraph\n",
        "<?php\n\nText\n?>\n\nAfter\n",
        "<![CDATA[\n\nText\n]]>\n\nAfter\n",
        "---\ntitle: a\n\nbody: b\n---\n\nText\n\nMore\n",
        "---\nnever closed\n\nText\n\nMore\n",
        "\xEF\xBB\xBF---\ntitle: a\n\nkey: b\n...\n\nText\n",
        "Text[^1]\n\nMore\n\n[^1]: note\n\nAfter\n",
        "[a]: /x\n\nSee [a]\n\nLink [b]\n\n[b]: /y\n",
        "Title\n=====\n\nSub\n---\n\nText\n---\n\nEnd\n",
        "Name | Value\n---|---\na | b\n\nText\n\n| x |\n|---|\n| y |\n",
        "    indented\n\n    more\n\nText\n\n\tcode\n\nEnd\n",
        "1. one\n\n   two\n\nText\n\n- a\n- b\nlazy\n\nEnd\n",
        "Line one\r\n\r\nLine two\r\n\r\n```\r\ncode\r\n\r\nText\r\n```\r\n\r\nEnd\r\n",
        "Line one\r\rLine two\n\nText\n",
        "Mixed\r\n\r\nEndings\n\nHere\r\n\nand\n\r\nthere\n",
        "Text\n\n> [!NOTE]\n> alert\n\nAfter\n\n***\n\nEnd\n",
        "Text\n \t \nAfter blanks\n\n\n\nMore\n\n",
        "Caf\xC3\xA9\n\n\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB\n\nText\n",
        "Text\n\nNUL\0here\n\nEnd\n",
        "Text\n\nbad \xFF byte\n\nEnd\n",
    };
    return pages;
}

TEST(BlockSlices, CutsGiveTheUnitsOfTheWholePage)
{
    for (const char *text : trickyPages()) {
        const QByteArray page = QByteArray::fromRawData(text, qsizetype(std::strlen(text)));
        for (int spacing : {1, 2, 3})
            expectSameUnits(page, spacing);
    }
    // The NUL page is not cut short by strlen.
    expectSameUnits(QByteArray("Text\n\nNUL\0here\n\nEnd\n", 21), 1);
}

TEST(BlockSlices, RandomPagesOfTrickyBlocksCutAsTheWholePage)
{
    static const std::vector<const char *> blocks{
        "Paragraph text\n",   "```\n",          "~~~\n",          "````\n",        "\n",
        "<pre>\n",            "</pre>\n",       "<!--\n",         "-->\n",         "<div>\n",
        "- item\n",           "  nested\n",     "> quote\n",      "    code\n",    "Heading\n---\n",
        "| a | b |\n|---|---|\n", "[r]: /x\n",  "# Title\n",       "lazy line\n",   "* * *\n",
    };
    std::mt19937 random(28);
    for (int round = 0; round < 400; ++round) {
        QByteArray page;
        const int length = int(random() % 30);
        for (int i = 0; i < length; ++i)
            page += blocks[random() % blocks.size()];
        expectSameUnits(page, 1 + round % 3);
    }
}

TEST(BlockSlices, CorpusPagesCutAsTheWholePage)
{
    for (const CorpusPage &page : corpusPages({.maxPageBytes = 200'000, .maxPages = 400, .systemPages = true}))
        expectSameUnits(page.bytes, 1);
}

// Slices shared by several versions give each version its own units all the same.
TEST(BlockSlices, VersionsSharingSlicesKeepTheirOwnUnits)
{
    const QByteArray base = "Intro\n\nOne\n\n```\ncode\n\nText\n```\n\nTwo\n\nThree\n";
    const QByteArray disk = "Intro\n\nOne changed\n\n```\ncode\n\nText\n```\n\nTwo\n\nThree\n";
    const QByteArray mine = "Intro\n\nOne\n\n```\ncode\n\nText\n\nTwo\n\nThree\n";
    const std::vector<QList<Unit>> units = BlockSlices::units({&base, &disk, &mine}, 1);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0], BlockMerge::units(base));
    EXPECT_EQ(units[1], BlockMerge::units(disk));
    EXPECT_EQ(units[2], BlockMerge::units(mine));
}

TEST(BlockSlices, NoCutsWhereSlicesCouldParseDifferently)
{
    const std::vector<std::pair<const char *, std::vector<qsizetype>>> rows{
        {"One\n\nTwo\n\n3 three\n\n- four\n\nFive\n", {5, 27}},
        {"---\na: b\n\nc: d\n---\n\nText\n\nMore\n", {20, 26}},
        {"---\nunclosed\n\nText\n", {}},
        {"Text[^1]\n\nMore\n", {}},
        {"One\r\rTwo\n\nThree\n", {}},
        {"One\n  \nTwo\n\n  Three\n", {7}},
    };
    for (const auto &[text, expected] : rows)
        EXPECT_EQ(BlockSlices::cuts(QByteArray(text), 1), expected) << text;
}

} // namespace

// Unit ids equal exactly where unit bytes do, across every version, also for units
// of stretches parsed again past a slice that runs on and of pages parsed whole.
TEST(BlockSlices, NumberedUnitsShareIdsExactlyWhenBytesAreEqual)
{
    const QByteArray base = "Intro\n\nOne\n\n```\ncode\n\nText\n```\n\nTwo\n\n---\n\nThree\n\n---\n";
    const QByteArray disk = "Intro\n\nOne changed\n\n```\ncode\n\nText\n```\n\nTwo\n\n---\n\nThree\n";
    const QByteArray mine = "Intro\n\nOne\n\n```\ncode\n\nText\n\nTwo\n\n---\n\nThree\n\n---\n";
    const QByteArray whole = "Text[^1]\n\nOne\n\n---\n\n[^1]: note\n";
    const BlockSlices::NumberedUnits numbered = BlockSlices::numberedUnits({&base, &disk, &mine, &whole}, 1);
    ASSERT_EQ(numbered.units.size(), 4u);
    std::vector<std::pair<QByteArray, int>> all;
    for (std::size_t p = 0; p < numbered.units.size(); ++p) {
        EXPECT_EQ(numbered.units[p], BlockMerge::units(*std::vector{&base, &disk, &mine, &whole}[p]));
        ASSERT_EQ(numbered.ids[p].size(), size_t(numbered.units[p].size()));
        for (qsizetype u = 0; u < numbered.units[p].size(); ++u)
            all.emplace_back(numbered.units[p][u].bytes, numbered.ids[p][size_t(u)]);
    }
    for (const auto &[bytes, id] : all)
        for (const auto &[otherBytes, otherId] : all)
            EXPECT_EQ(bytes == otherBytes, id == otherId) << bytes.toStdString() << " / " << otherBytes.toStdString();
}

// The scan reads paragraphs of letter lines and "#" headings itself and hands the rest
// to the library: lines next to that border, and pages whose rest could read
// differently alone, must give the units of one parse.
TEST(BlockSlices, ScannedUnitsAreTheUnitsOfOneParse)
{
    const std::vector<const char *> pages{
        "", "\n\n", "Text", "Text\nmore\n\nNext\n", "\n\nText after blanks\n",
        "# One\nText\n## Two\n\n###### Six\n####### Seven\n", "#Tight\n\nText\n", "#\n\nText\n", "# \n",
        "#\tTab\nText\n", "Text\n# Heading\n", "Text\n=====\n", "Text\n---\n\nMore\n", "# Heading\n---\nfront?\n---\n",
        "# Heading\n===\n", "Text\n\n---\ntitle: a\n---\n", "Text\n\n\xEF\xBB\xBFmark\n", "Text\n\nA | B\n--|--\nc | d\n",
        "Text\n  indented\n", "Text\n\n    code\n", "Text\n- item\n", "Text\n\n- item\nlazy\n", "Text\n> quote\n",
        "Text\n\n[r]: /x\n\nSee [r]\n", "Text[^1]\n\n[^1]: note\n", "Text\n<div>\n", "Text\n\n<!-- c -->\nnext\n",
        "Text\n\n```\ncode\n\nLetters\n", "Text\r\nmore\r\n\r\n# H\r\nEnd\r\n", "Text\rlone\n", "Text\n\n  \t \nEnd\n",
        "Caf\xC3\xA9 na\xC3\xAFve\n\n# \xD0\xA4\n", "Text\n\nbad \xFF\n", "Text\n\nNUL",
        "\xEF\xBB\xBFText\n", "---\na: b\n---\nText\n", "Text\n\n\xC3\xA9 starts with a letter beyond ASCII\n",
        "```cpp\nint a;\n\nText in code\n```\nText\n", "~~~ sh \nrun\n~~~~\n\n# H\n", "````\ncode\n```\nstill\n````\n",
        "```\nnever closed\n\nText\n", "``` a`b\nText\n", "```\ncode\n   ```\nText\n", "```\ncode\n    ```\n```\n",
        "```\ncode\n\t```\n```\n", "```\ncode\n``` x\n```\n", "Text\n```\ncode\n```\n", "```\r\ncode\r\n```\r\nEnd\r\n",
        "~~~\n```\n~~~\n", "```\n~~~\n```\n", "``\nText\n", "# H\n```\n```\n---\n",
        "```caf\xC3\xA9 \t\nx\n```", "```\n", "```\n```\n\n[r]: /x\n",
    };
    for (const char *text : pages) {
        const QByteArray page(text);
        EXPECT_EQ(BlockSlices::scannedUnits(page), BlockMerge::units(page)) << page.toStdString();
    }
    const QByteArray withNul("Text\n\nNUL\0here\n", 15);
    EXPECT_EQ(BlockSlices::scannedUnits(withNul), BlockMerge::units(withNul));

    // Random pages of such lines.
    static const std::vector<const char *> lines{
        "Words here\n", "\n", "  \n", "# Head\n", "## Head *em*\n", "#NoHead\n", "- item\n", "> quote\n",
        "---\n", "===\n", "    code\n", "```\n", "| a |\n", "|---|\n", "<div>\n", "[r]: /x\n", "Line\r\n",
        "\xEF\xBB\xBF" "x\n", "1. one\n", "* * *\n", "`code` line\n", "lazy\n", "~~~\n", "````\n",
        "   ```\n", "``` x`y\n", "```cpp\r\n", "~~~ sh\n",
    };
    std::mt19937 random(7);
    for (int round = 0; round < 600; ++round) {
        QByteArray page;
        for (int i = int(random() % 16); i > 0; --i)
            page += lines[random() % lines.size()];
        EXPECT_EQ(BlockSlices::scannedUnits(page), BlockMerge::units(page)) << page.toStdString();
    }
}

// Long pages are looked at in stretches: a cut right after a stretch's start still
// sees the blank line before it, and one bad byte far down bars the whole page.
TEST(BlockSlices, LongPagesAreCutAsOneStretch)
{
    // Short paragraphs after leads of three lengths, so that some stretch starts right
    // after a blank line whatever the stretches' length.
    for (const char *lead : {"\n", "Q\n", "QQ\n"}) {
        QByteArray page(lead);
        while (page.size() < 300'000)
            page += "P\n\n";
        std::vector<qsizetype> expected; // with spacing 1, every letter line after a blank one
        for (qsizetype at = 1; at < page.size(); ++at)
            if (page[at] == 'P' && page[at - 1] == '\n' && (at == 1 || page[at - 2] == '\n'))
                expected.push_back(at);
        EXPECT_EQ(BlockSlices::cuts(page, 1), expected) << lead;
    }

    QByteArray page;
    for (int i = 0; page.size() < 300'000; ++i)
        page += "Para " + QByteArray(i % 97, 'x') + (i % 3 ? "\n\n" : "\nmore\n\n\n");
    expectSameUnits(page, 2);
    for (const QByteArray &bad : {QByteArray("\0", 1), QByteArray("[^1]"), QByteArray("\r"), QByteArray("\xFF")}) {
        QByteArray spoilt = page;
        spoilt.insert(250'000, bad);
        EXPECT_TRUE(BlockSlices::cuts(spoilt, 1).empty()) << bad.toHex().toStdString();
        expectSameUnits(spoilt, 1);
    }
}
