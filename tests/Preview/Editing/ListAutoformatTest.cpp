/*
 * Checks which markers typed at the start of a paragraph turn it into a list item, and what page
 * bytes and caret come out. A table row gives the page, the paragraph, the typed marker and the
 * expected page. The single test body first carries the typing into the bytes, the text and the
 * container, then calls autoformat, which receives both text and bytes and so needs them in step.
 */
#include "Editing/EditTestSupport.h"
#include "Preview/Editing/ListAutoformat.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageTyping.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace ListEditing;

struct AutoformatCase
{
    const char *name;
    const char *page;
    const char *paragraph; // shown text at whose start the marker is typed
    const char *typed;
    const char *expected;  // with "|" at the caret; nullptr: no edit
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be reported
// as the raw bytes of the struct.
void PrintTo(const AutoformatCase &c, std::ostream *out)
{
    *out << c.name;
}

class Autoformat : public testing::TestWithParam<AutoformatCase>
{
};

// Types the marker as the view does (the text input, then the container's byte edit)
// and asks the autoformat with the caret after it.
TEST_P(Autoformat, TurnsTheParagraphIntoAListItem)
{
    const AutoformatCase &c = GetParam();
    QByteArray bytes(c.page);
    const PageEditing::Style style = Testing::styleOf(bytes);
    AttributedText text = Testing::pageTextOf(bytes).string;
    const qsizetype start = Testing::at(text, QString::fromUtf8(c.paragraph));
    ASSERT_GE(start, 0);
    const QString typed = QString::fromUtf8(c.typed);
    const PageEditing::EditResult result = PageEditing::editReplacing(text, start, 0, typed, style);
    const auto *typing = std::get_if<PageEditing::Edit>(&result);
    // A result that holds no Edit is accepted only in rows that expect no edit, and the autoformat
    // is then not asked at all.
    if (!typing) {
        EXPECT_EQ(c.expected, nullptr) << "typing refused";
        return;
    }
    bytes.replace(typing->byteRange.start, typing->byteRange.size(), typing->replacement);
    // The attributes are looked up at start before the marker goes in, so they are those of the
    // untouched paragraph.
    text.replaceCharacters(start, 0, AttributedText(typed, PageEditing::typingAttributes(text, start)));
    typing->container->setContainer(typing->updated);

    const std::optional<Edit> edit = autoformat(text, start + typed.size(), bytes, style);
    if (!c.expected) {
        // Dereferencing edit is fine here: the message is built only when the expectation fails,
        // which means edit holds a value.
        EXPECT_FALSE(edit) << testing::PrintToString(*edit);
        return;
    }
    ASSERT_TRUE(edit);
    QByteArray expected(c.expected);
    // The caret is a byte offset into the page without the bar: "- |abc\n" gives 2. A row that
    // expects an edit therefore needs exactly one bar.
    const qsizetype caret = expected.indexOf('|');
    expected.remove(caret, 1);
    EXPECT_EQ(edit->bytes, expected);
    EXPECT_EQ(edit->caret, caret);
}

// In continuesTheNumbering the typed "1. " ends up as "4) ": the list above supplies both number
// and delimiter, and the blank line between goes away.
INSTANTIATE_TEST_SUITE_P(
    Lists, Autoformat,
    testing::Values(
        AutoformatCase{"dash", "abc\n", "abc", "- ", "- |abc\n"},
        AutoformatCase{"starTakesTheHouseBullet", "abc\n\n- x\n", "abc", "* ", "- |abc\n\n- x\n"},
        AutoformatCase{"plus", "abc\n", "abc", "+ ", "- |abc\n"},
        AutoformatCase{"parenTakesTheHouseDelimiter", "abc\n", "abc", "1) ", "1. |abc\n"},
        AutoformatCase{"taskBox", "abc\n", "abc", "[ ] ", "- [ ] |abc\n"},
        AutoformatCase{"joinsABulletListAcrossOneBlankLine", "- a\n\nabc\n", "abc", "- ", "- a\n- |abc\n"},
        AutoformatCase{"twoBlankLinesStartANewList", "- a\n\n\nabc\n", "abc", "- ", "- a\n\n\n- |abc\n"},
        AutoformatCase{"numberedListAboveIsNotABulletList", "1. a\n\nabc\n", "abc", "- ", "1. a\n\n- |abc\n"},
        AutoformatCase{"continuesTheNumbering", "1) a\n2) b\n3) c\n\nabc\n", "abc", "1. ",
                       "1) a\n2) b\n3) c\n4) |abc\n"},
        AutoformatCase{"crLfPageJoins", "- a\r\n\r\nabc\r\n", "abc", "- ", "- a\r\n- |abc\r\n"},
        AutoformatCase{"crOnlyPageNeverJoins", "- a\r\rabc\r", "abc", "- ", "- a\r\r- |abc\r"},
        AutoformatCase{"insideAQuote", "> abc\n", "abc", "- ", "> - |abc\n"},
        AutoformatCase{"insideACallout", "> [!TIP]\n> x\n>\n> abc\n", "abc", "1. ", "> [!TIP]\n> x\n>\n> 1. |abc\n"},
        AutoformatCase{"headingIsLeftAlone", "# abc\n", "abc", "- ", nullptr},
        AutoformatCase{"listItemIsLeftAlone", "- abc\n", "abc", "- ", nullptr},
        AutoformatCase{"otherTextIsLeftAlone", "abc\n", "abc", "-x", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvel
