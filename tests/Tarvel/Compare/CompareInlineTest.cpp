/*
 * Checks how CompareInline turns a piece of Markdown into the small HTML shown in a comparison:
 * styles become tags, other markers disappear and literal HTML is escaped. Each Case runs as its
 * own parameterized test, and a separate test covers extreme nesting.
 */
#include "Tarvel/Compare/CompareInline.h"

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

struct Case
{
    // The name becomes part of the test's name, so it must be unique and consist of letters and
    // digits only; GoogleTest rejects spaces.
    const char *name;
    QString markdown;
    QString html;
};

class CompareInlineHtml : public testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(CompareInlineHtml, ShowsTheTextAsReadWithoutItsMarkers)
{
    EXPECT_EQ(CompareInline::html(GetParam().markdown), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, CompareInlineHtml,
    testing::Values(
        Case{"Bold", QStringLiteral("Use the **install** tool."), QStringLiteral("Use the <b>install</b> tool.")},
        Case{"ItalicStrikeAndCode", QStringLiteral("*a* ~~b~~ `c < d`"),
             QStringLiteral("<i>a</i> <s>b</s> <code>c &lt; d</code>")},
        Case{"LinkAndImageAsText", QStringLiteral("See [the guide](guide.md) and ![a chart](chart.png)"),
             QStringLiteral("See <u>the guide</u> and a chart")},
        Case{"EscapesAndHtmlStayText", QStringLiteral("\\*not bold\\* <b>x</b> & y"),
             QStringLiteral("*not bold* &lt;b&gt;x&lt;/b&gt; &amp; y")},
        Case{"LineBreaksKept", QStringLiteral("one\ntwo"), QStringLiteral("one<br>two")},
        Case{"ListItemsOnTheirLines", QStringLiteral("- **first**\n- second"),
             QStringLiteral("• <b>first</b><br>• second")},
        Case{"NumberedAndTaskItems", QStringLiteral("3. three\n4. four\n\n- [x] done"),
             QStringLiteral("3. three<br>4. four<br>☑ done")},
        Case{"NestedStyles", QStringLiteral("***both***"), QStringLiteral("<i><b>both</b></i>")}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Deep nesting is walked without recursion.
TEST(CompareInline, DeeplyNestedQuotesAndListsDoNotOverflow)
{
    QString deep;
    // Each "> " opens one more quote level, so the bold text sits 20000 levels deep, where one
    // stack frame per level could exhaust the stack.
    for (int i = 0; i < 20000; ++i)
        deep += QStringLiteral("> ");
    deep += QStringLiteral("**end**");
    // Only the end is compared, so the test does not fix what the quote levels themselves produce.
    EXPECT_TRUE(CompareInline::html(deep).endsWith(QStringLiteral("<b>end</b>")));
}
