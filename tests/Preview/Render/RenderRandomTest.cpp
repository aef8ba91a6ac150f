/*
 * Joins randomly drawn Markdown fragments into 400 pages and hands each to checkRenderedPage,
 * which renders the page and compares the shown runs with its bytes. The loop ends at the first
 * page that fails and prints that page's bytes.
 */
#include "PreviewTestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;

// Defined in RenderPropertyTest.cpp outside its unnamed namespace, so the two signatures must stay
// the same to link.
void checkRenderedPage(const QByteArray &page, const QString &name);

// Pages stitched from fragments that stress positions: breaks, escapes, entities,
// code spans, links over lines, containers, tasks. Fixed seed: failures repeat.
TEST(RenderProperty, RandomPagesMapShownTextToTheirBytes)
{
    // Adding or removing a fragment changes the drawn indices, and so the pages the seed gives.
    static const char *const fragments[] = {
        "text ", "*em* ", "**strong** ", "`code` ", "``a`b`` ", "\\* ", "&amp; ", "&copy; ", "[l](x.md) ",
        "[l\ntext](x.md) ", "![i](p.png) ", "<u>u</u> ", "<br> ", "<span> ", "www.a.org ", "[^n] ", "a\\\n",
        "b  \n", "c\n", "\n", "> ", "- ", "- [ ] ", "1. ", "  ", "# ", "~~s~~ ", "`x\ny` ", "[r][d] ", "\t",
        "[d]: y.md\n", "[^n]: note\n", "> [!NOTE]\n", "```\ncode\n```\n", "| a | b |\n|---|---|\n| c | d |\n",
        "| a \\| b | `c` |\n|--|--|\n| \\| | |\n", "> ```\n> x\n>\n> y\n> ```\n", "    code\n", "~~~ js\r\nz\r\n~~~\r\n",
        "```\n```\n", "\r\n",
    };
    QRandomGenerator random(20261215);
    for (int page = 0; page < 400; ++page) {
        QByteArray bytes;
        const int count = 1 + int(random.bounded(30));
        for (int i = 0; i < count; ++i)
            bytes += fragments[random.bounded(int(std::size(fragments)))];
        checkRenderedPage(bytes, QStringLiteral("random page %1").arg(page));
        // A fatal assertion only leaves checkRenderedPage, so the loop has to ask for failures
        // itself.
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "page: " << bytes.toStdString();
            return;
        }
    }
}
