/*
 * Checks the functions that insert, add, change, reword and remove links on a shown page. A table
 * of cases drives one shared test: a needle is found in the shown text, widened to the whole link
 * when asked, and the result is either applied to the page bytes or compared as a refusal. Ranges
 * count characters of the shown text, where link markup does not appear, while a change names
 * bytes of the source. The functions return a change and leave the page as it was. Further tests
 * cover link numbers, lookup, destinations, table cells and read-only text.
 */
#include "Editing/EditTestSupport.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageEditingLinks.h"

#include <gtest/gtest.h>

#include <set>

namespace Tarvel {
namespace {

using namespace PageEditing;
using Testing::at;
using Testing::pageTextOf;
using Testing::styleOf;
namespace A = PageAttribute;

enum class Operation { insert, add, change, editText, remove };

struct LinkCase
{
    const char *name;
    Operation operation;
    QByteArray page;
    const char *needle;    // the range starts at its first occurrence in the shown text
    qsizetype length;      // -1: the whole link at the needle
    QString argument;      // destination, or the new link text
    QString linkText;      // insert: the text of the new link
    // Either the whole page after the change, or the reason for which it must be refused.
    std::variant<QByteArray, Refusal> expected;
};

void PrintTo(const LinkCase &c, std::ostream *out)
{
    *out << c.name;
}

ChangeResult run(const LinkCase &c, const AttributedText &text, CharacterRange range)
{
    const Style style = styleOf(c.page);
    switch (c.operation) {
    case Operation::insert: return insertLink(text, c.linkText, c.argument, range, style);
    case Operation::add: return addLink(text, c.argument, range, style);
    case Operation::change: return changeLinkDestination(text, range, c.argument, style);
    case Operation::editText: return editLinkText(text, range, c.argument, style);
    case Operation::remove: return removeLink(text, range, style);
    }
    // Not reached for the five operations; without it control could run off the end of a function
    // that must return a value.
    return Refusal::readOnly;
}

QString undoName(Operation operation)
{
    switch (operation) {
    // Insert and add share one name, since both give the page a new link.
    case Operation::insert:
    case Operation::add: return QStringLiteral("Add Link");
    case Operation::change: return QStringLiteral("Change Link");
    case Operation::editText: return QStringLiteral("Edit Link Text");
    case Operation::remove: return QStringLiteral("Remove Link");
    }
    return {};
}

class LinkEdit : public testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkEdit, RewritesTheContainerOrRefuses)
{
    const LinkCase &c = GetParam();
    const PageText page = pageTextOf(c.page);
    const qsizetype location = at(page.string, QString::fromUtf8(c.needle));
    // The message prints the shown text, because the needle is sought there and not in the
    // Markdown source.
    ASSERT_GE(location, 0) << page.string.string().toStdString();
    CharacterRange range{location, c.length};
    // A length of -1 stands for the whole link, whose range linkSourceAt reports. An explicit
    // length is passed on as it is, so changePartOfTheLinkRefused can show that half a link is not
    // widened.
    if (c.length < 0) {
        const auto link = linkSourceAt(page.string, location);
        ASSERT_TRUE(link);
        range = link->first;
    }
    const ChangeResult result = run(c, page.string, range);

    // A refused case ends here, since a refusal has no change to inspect.
    if (const auto *refusal = std::get_if<Refusal>(&c.expected)) {
        ASSERT_TRUE(std::holds_alternative<Refusal>(result));
        EXPECT_EQ(std::get<Refusal>(result), *refusal);
        return;
    }
    const Change *change = std::get_if<Change>(&result);
    ASSERT_TRUE(change) << "refused";
    // Applying the replacement to the original bytes and comparing the whole page also catches
    // damage outside the link.
    EXPECT_EQ(Testing::applied(c.page, change->byteRange, change->replacement), std::get<QByteArray>(c.expected));
    EXPECT_EQ(change->actionName, undoName(c.operation));
    EXPECT_TRUE(change->retag.isEmpty());
    EXPECT_FALSE(change->selection);
    EXPECT_EQ(change->caret, change->characters.location + change->text.length());
    ASSERT_EQ(change->updates.size(), 1);
    const ContainerUpdate &update = change->updates.front();
    // The replacement rewrites the text of the container as a whole, so its new byte range is
    // exactly as long as the replacement.
    EXPECT_EQ(update.container.byteRange,
              (ByteRange{change->byteRange.start, change->byteRange.start + change->replacement.size()}));
    // The box still holds the ranges from before the change, so the difference is the growth in
    // bytes. In addOverPlainText the text goes from 16 to 24 bytes, and the end of the block must
    // move by the same 8.
    EXPECT_EQ(update.container.blockRange.end - update.box->blockRange().end,
              change->replacement.size() - change->byteRange.size());
}

const QByteArray plain = "See the docs now\n";
const QByteArray linked = "See [docs](a.md) now\n";

// Destinations are written bare where possible, and in angle brackets when they hold a space, an
// unbalanced parenthesis or angle brackets, which are then escaped. Line breaks and control
// characters are percent-encoded, because a raw line break would let the rest, such as # b, start
// a block of its own. The literal with the control character is split in two, since b is a hex
// digit and would be read as part of the escape. A reference link is refused because its
// destination stands in a definition elsewhere on the page.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkEdit,
    testing::Values(
        LinkCase{"addOverPlainText", Operation::add, plain, "docs", 4, "a.md", {}, "See the [docs](a.md) now\n"},
        LinkCase{"addKeepsBoldInside", Operation::add, "See **bold** now\n", "bold", 4, "a.md", {},
                 "See [**bold**](a.md) now\n"},
        LinkCase{"addKeepsCodeInside", Operation::add, "Run `make` now\n", "make", 4, "a.md", {},
                 "Run [`make`](a.md) now\n"},
        LinkCase{"addSpaceGetsAngleBrackets", Operation::add, plain, "docs", 4, "my page.md", {},
                 "See the [docs](<my page.md>) now\n"},
        LinkCase{"addUnbalancedParenthesis", Operation::add, plain, "docs", 4, "a)b", {}, "See the [docs](<a)b>) now\n"},
        LinkCase{"addAngleBracketsEscaped", Operation::add, plain, "docs", 4, "a<b>", {},
                 "See the [docs](<a\\<b\\>>) now\n"},
        LinkCase{"addLineFeedIsEncoded", Operation::add, plain, "docs", 4, "a\nb.md", {},
                 "See the [docs](a%0Ab.md) now\n"},
        LinkCase{"addCarriageReturnIsEncoded", Operation::add, plain, "docs", 4, "a\r\n# b", {},
                 "See the [docs](<a%0D%0A# b>) now\n"},
        LinkCase{"addControlCharacterIsEncoded", Operation::add, plain, "docs", 4, QStringLiteral("a\x01" "b"), {},
                 "See the [docs](a%01b) now\n"},
        LinkCase{"addInAtxHeading", Operation::add, "## The docs\n", "docs", 4, "a.md", {}, "## The [docs](a.md)\n"},
        LinkCase{"addCrlfPage", Operation::add, "One\r\n\r\nSee the docs\r\n", "docs", 4, "a.md", {},
                 "One\r\n\r\nSee the [docs](a.md)\r\n"},
        LinkCase{"addOverImageRefused", Operation::add, "Text ![i](p.png) more\n", "Text", 7, "a.md", {},
                 Refusal::readOnly},
        LinkCase{"addOverAtomRefused", Operation::add, "a &amp; b\n", "a", 5, "a.md", {}, Refusal::readOnly},
        LinkCase{"addEmptyRangeRefused", Operation::add, plain, "docs", 0, "a.md", {}, Refusal::readOnly},
        LinkCase{"addInCodeRefused", Operation::add, "```\ncode\n```\n", "code", 4, "a.md", {}, Refusal::readOnly},
        LinkCase{"addAcrossBlocksRefused", Operation::add, "One\n\nTwo\n", "One", 6, "a.md", {}, Refusal::readOnly},
        LinkCase{"insertAtCaret", Operation::insert, "See now\n", "now", 0, "a.md", "docs", "See [docs](a.md)now\n"},
        LinkCase{"insertOverRange", Operation::insert, "See that now\n", "that", 4, "a b.md", "docs",
                 "See [docs](<a b.md>) now\n"},
        LinkCase{"insertEmptyTextRefused", Operation::insert, "See now\n", "now", 0, "a.md", "", Refusal::readOnly},
        LinkCase{"insertPassesTypingRefusalOn", Operation::insert, "See now\n", "now", 0, "a.md", "a\nb",
                 Refusal::structural},
        LinkCase{"insertInCodeRefused", Operation::insert, "```\ncode\n```\n", "code", 0, "a.md", "x",
                 Refusal::readOnly},
        LinkCase{"changeDestination", Operation::change, linked, "docs", -1, "b.md", {}, "See [docs](b.md) now\n"},
        LinkCase{"changeKeepsTheTitle", Operation::change, "See [docs](a.md \"Title\") now\n", "docs", -1, "b c.md",
                 {}, "See [docs](<b c.md> \"Title\") now\n"},
        LinkCase{"changeFromAngleBrackets", Operation::change, "See [docs](<a b.md>) now\n", "docs", -1, "c.md", {},
                 "See [docs](c.md) now\n"},
        LinkCase{"changeLineBreakIsEncoded", Operation::change, linked, "docs", -1, "b\n\n# x", {},
                 "See [docs](<b%0A%0A# x>) now\n"},
        LinkCase{"changeToTheSameKeepsTheSuffix", Operation::change, "See [docs](a.md   'T') now\n", "docs", -1,
                 "a.md", {}, "See [docs](a.md   'T') now\n"},
        LinkCase{"changeReferenceLinkRefused", Operation::change, "See [docs][r] now\n\n[r]: /x\n", "docs", -1,
                 "b.md", {}, Refusal::readOnly},
        LinkCase{"changePartOfTheLinkRefused", Operation::change, linked, "docs", 2, "b.md", {}, Refusal::readOnly},
        LinkCase{"changeWithoutLinkRefused", Operation::change, plain, "docs", 4, "b.md", {}, Refusal::readOnly},
        LinkCase{"editText", Operation::editText, linked, "docs", -1, "the guide", {}, "See [the guide](a.md) now\n"},
        LinkCase{"editTextKeepsStyles", Operation::editText, "See [**docs**](a.md) now\n", "docs", -1, "guide", {},
                 "See [**guide**](a.md) now\n"},
        LinkCase{"editTextWithLineBreakRefused", Operation::editText, linked, "docs", -1, "a\nb", {},
                 Refusal::readOnly},
        LinkCase{"editTextWithSeparatorRefused", Operation::editText, linked, "docs", -1, QStringLiteral("a\u2028b"),
                 {}, Refusal::readOnly},
        LinkCase{"editTextEmptyRefused", Operation::editText, linked, "docs", -1, "", {}, Refusal::readOnly},
        LinkCase{"removeKeepsTheText", Operation::remove, "See [**docs**](a.md \"T\") now\n", "docs", -1, {}, {},
                 "See **docs** now\n"},
        LinkCase{"removeInHeading", Operation::remove, "## [Docs](a.md)\n", "Docs", -1, {}, {}, "## Docs\n"},
        LinkCase{"removeInCodeRefused", Operation::remove, "```\n[a](b)\n```\n", "[a]", 3, {}, {},
                 Refusal::readOnly}),
    [](const auto &info) { return std::string(info.param.name); });

// Returns the first link source found, or null when the text has none, so callers check it before
// use. One result is enough because the texts tested with it hold a single link.
std::shared_ptr<LinkSourceBox> linkBoxIn(const AttributedText &text)
{
    for (qsizetype i = 0; i < text.length(); ++i) {
        if (auto box = text.object<LinkSourceBox>(A::linkSource, i))
            return box;
    }
    return nullptr;
}

TEST(NewLinks, TakeLargeRandomNumbersAndTheirDestination)
{
    const PageText page = pageTextOf(plain);
    const auto result = addLink(page.string, QStringLiteral("a.md"), {at(page.string, "docs"), 4}, styleOf(plain));
    ASSERT_TRUE(std::holds_alternative<Change>(result));
    const auto box = linkBoxIn(std::get<Change>(result).text);
    ASSERT_TRUE(box);
    EXPECT_GE(box->source.index, firstNewLinkIndex);
    EXPECT_EQ(box->source.suffix, QStringLiteral("](a.md)"));
    // Only the linkSource attribute is set on the new text; the link attribute must be absent from
    // its first character.
    EXPECT_FALSE(std::get<Change>(result).text.value<QString>(A::link, 0));

    std::set<qint64> seen;
    for (int i = 0; i < 200; ++i) {
        const LinkSource source = newLinkSource(QStringLiteral("x"));
        EXPECT_GE(source.index, firstNewLinkIndex);
        seen.insert(source.index);
    }
    // The numbers are random, so a repeat is possible; up to nine among 200 are tolerated to keep
    // the test from failing by chance.
    EXPECT_GT(seen.size(), 190u);
}

TEST(NewLinks, InsertedTextCarriesTheNewLink)
{
    const QByteArray bytes = "See now\n";
    const PageText page = pageTextOf(bytes);
    const auto result = insertLink(page.string, QStringLiteral("docs"), QStringLiteral("a.md"),
                                   {at(page.string, "now"), 0}, styleOf(bytes));
    ASSERT_TRUE(std::holds_alternative<Change>(result));
    const Change &change = std::get<Change>(result);
    EXPECT_EQ(change.text.string(), QStringLiteral("docs"));
    const auto box = linkBoxIn(change.text);
    ASSERT_TRUE(box);
    EXPECT_GE(box->source.index, firstNewLinkIndex);
    EXPECT_EQ(box->source.suffix, QStringLiteral("](a.md)"));
    // It belongs to the paragraph it goes into, so that its characters have source offsets.
    EXPECT_EQ(change.text.object<TextContainerBox>(A::container, 0), boxAt(page.string, at(page.string, "now")));
}

TEST(LinkEditKeeps, TheLinkNumberWhenItsTextOrDestinationChanges)
{
    const PageText page = pageTextOf(linked);
    const auto link = linkSourceAt(page.string, at(page.string, "docs"));
    ASSERT_TRUE(link);
    // Both calls start from the same unchanged page, since each returns a change without applying
    // it. The braced list keeps the two results alive for the whole loop.
    for (const ChangeResult &result : {editLinkText(page.string, link->first, QStringLiteral("guide"), styleOf(linked)),
                                       changeLinkDestination(page.string, link->first, QStringLiteral("b.md"),
                                                             styleOf(linked))}) {
        ASSERT_TRUE(std::holds_alternative<Change>(result));
        const auto box = linkBoxIn(std::get<Change>(result).text);
        ASSERT_TRUE(box);
        // A different number here would mean that the link was replaced by a fresh one instead of
        // being edited.
        EXPECT_EQ(box->source.index, link->second.index);
    }
}

// The link covers four characters from start. An index right behind them still finds it, so a
// caret at the end of a link can reach it, but two characters further on it is gone. An index past
// the end of the text gives no link instead of failing.
TEST(LinkSourceAt, FindsTheLinkJustBeforeTheIndex)
{
    const PageText page = pageTextOf(linked);
    const qsizetype start = at(page.string, "docs");
    const auto inside = linkSourceAt(page.string, start + 1);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->first, (CharacterRange{start, 4}));
    EXPECT_EQ(inside->second.suffix, QStringLiteral("](a.md)"));
    const auto after = linkSourceAt(page.string, start + 4);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->first, inside->first);
    EXPECT_FALSE(linkSourceAt(page.string, start + 6));
    EXPECT_FALSE(linkSourceAt(page.string, 0));
    EXPECT_FALSE(linkSourceAt(page.string, page.string.length() + 1));
}

// linkSuffix builds what follows the link text, from the closing bracket on, and linkDestination
// reads the destination back. Title and angle brackets are not part of it, a(b c) survives the
// round trip through angle brackets, and a reference suffix yields nothing.
TEST(LinkSuffix, DestinationsInAndOut)
{
    EXPECT_EQ(linkSuffix(QStringLiteral("a.md")), QStringLiteral("](a.md)"));
    EXPECT_EQ(linkSuffix(QStringLiteral("a b.md")), QStringLiteral("](<a b.md>)"));
    EXPECT_EQ(linkDestination(QStringLiteral("](a.md \"T\")")), QStringLiteral("a.md"));
    EXPECT_EQ(linkDestination(QStringLiteral("](<a b.md>)")), QStringLiteral("a b.md"));
    EXPECT_EQ(linkDestination(linkSuffix(QStringLiteral("a(b c)"))), QStringLiteral("a(b c)"));
    EXPECT_FALSE(linkDestination(QStringLiteral("][ref]")));
}

// The same link is removed twice from one unchanged page, first in a paragraph and then with its
// container turned into a table cell. A bare pipe would end the cell, so the one after x must be
// written with a backslash there, which makes the replacement six bytes long instead of five.
TEST(LinkEditInTableCell, WritesInTableCellMode)
{
    const QByteArray bytes = "x|y [l](o.md)\n";
    const PageText page = pageTextOf(bytes);
    const qsizetype start = at(page.string, "l");
    const BoxPointer box = boxAt(page.string, start);
    ASSERT_TRUE(box);
    const auto paragraph = removeLink(page.string, {start, 1}, styleOf(bytes));
    ASSERT_TRUE(std::holds_alternative<Change>(paragraph));
    EXPECT_EQ(std::get<Change>(paragraph).replacement, QByteArray("x|y l"));

    TextContainer cellContainer = box->container();
    cellContainer.kind = TextContainer::Kind::of(TextContainer::Kind::Tag::cell);
    // The text refers to this box by pointer, so the new kind takes effect in page.string without
    // building the page again.
    box->setContainer(cellContainer);
    const auto cell = removeLink(page.string, {start, 1}, styleOf(bytes));
    ASSERT_TRUE(std::holds_alternative<Change>(cell));
    EXPECT_EQ(std::get<Change>(cell).replacement, QByteArray("x\\|y l"));
}

// The pending state alone makes the paragraph read-only: nothing else in the container is changed,
// and removing a whole link is otherwise allowed.
TEST(LinkEditRefused, InAViewOnlyParagraph)
{
    const PageText page = pageTextOf(linked);
    const qsizetype start = at(page.string, "docs");
    const BoxPointer box = boxAt(page.string, start);
    ASSERT_TRUE(box);
    TextContainer viewOnly = box->container();
    viewOnly.pending = TextContainer::Pending::after;
    box->setContainer(viewOnly);
    const Style style = styleOf(linked);
    // std::get throws if a change comes back instead, which GoogleTest reports as a failure.
    EXPECT_EQ(std::get<Refusal>(removeLink(page.string, {start, 4}, style)), Refusal::readOnly);
    EXPECT_EQ(std::get<Refusal>(addLink(page.string, QStringLiteral("b"), {start, 2}, style)), Refusal::readOnly);
}

} // namespace
} // namespace Tarvel
