/*
 * Checks how a link destination written in a Markdown page is turned into a target, and how a
 * target is written back as a destination. Two tables drive most of it: the first classifies
 * destinations as seen from one fixed page, the second writes a relative destination and
 * classifies the result again, so writer and reader must agree. The single tests after them pin
 * the parts both directions rest on: rooted paths, the character sets for percent-encoding, strict
 * decoding and the scheme rule. Target paths are relative to the documentation root and carry no
 * leading slash.
 */
#include "TestSupport.h"

#include "MarkdownCore/LinkTarget.h"

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

struct ClassifyCase
{
    // Becomes the suffix of the generated test name, so it must be unique within the table and
    // hold just letters, digits or underscores, as googletest requires.
    const char *name;
    // Googletest finds this by argument-dependent lookup and prints the name in place of a dump of
    // the struct's bytes.
    friend void PrintTo(const ClassifyCase &c, std::ostream *out) { *out << c.name; }
    QString destination;
    LinkTarget expected;
};

class LinkClassification : public testing::TestWithParam<ClassifyCase>
{
};

// The page is fixed to guide/intro.md, so a plain name resolves inside guide: setup.md gives
// guide/setup.md, and ../README.md gives README.md.
TEST_P(LinkClassification, FromGuideIntro)
{
    const LinkTarget target = LinkTarget::classify(GetParam().destination, u"guide/intro.md"_qs);
    EXPECT_EQ(target, GetParam().expected) << target;
}

using T = LinkTarget;

// Spaces, tabs and U+00A0 are trimmed at the ends, line breaks are not. From guide, one ".."
// reaches the root, so ../../notes.md lies outside and keeps its trimmed text. The query is split
// off before decoding and stays as written, while path and anchor are decoded, or kept as written
// where an escape is bad. Decoding comes too late to make a scheme, so a%3Ab.md is a page, but
// early enough for %2F to separate folders. An absent anchor differs from an empty one: setup.md#
// carries an empty anchor.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkClassification,
    testing::Values(
        ClassifyCase{"sibling", u"setup.md"_qs, T::documentation(u"guide/setup.md"_qs)},
        ClassifyCase{"dotSlash", u"./setup.md"_qs, T::documentation(u"guide/setup.md"_qs)},
        ClassifyCase{"rootedWithDotDot", u"/guide/../guide/setup.md"_qs, T::documentation(u"guide/setup.md"_qs)},
        ClassifyCase{"emptyAnchorIsPresent", u"setup.md#"_qs, T::documentation(u"guide/setup.md"_qs, u""_qs)},
        ClassifyCase{"parent", u"../README.md"_qs, T::documentation(u"README.md"_qs)},
        ClassifyCase{"rootIsDocumentationRoot", u"/assets/logo.png"_qs, T::documentation(u"assets/logo.png"_qs)},
        ClassifyCase{"climbsOut", u" ../../notes.md\t"_qs, T::outside(u"../../notes.md"_qs)},
        ClassifyCase{"ownFolder", u"./"_qs, T::documentation(u"guide"_qs)},
        ClassifyCase{"trailingSlashDropped", u"sub/"_qs, T::documentation(u"guide/sub"_qs)},
        ClassifyCase{"rootFolder", u"../"_qs, T::documentation(u""_qs)},
        ClassifyCase{"queryAndAnchor", u"setup.md?plain=1#Install%20Steps"_qs,
                     T::documentation(u"guide/setup.md"_qs, u"Install Steps"_qs, u"plain=1"_qs)},
        ClassifyCase{"questionMarkInAnchor", u"setup.md#a?b"_qs, T::documentation(u"guide/setup.md"_qs, u"a?b"_qs)},
        ClassifyCase{"queryNotDecoded", u"a.md?x=%20"_qs, T::documentation(u"guide/a.md"_qs, std::nullopt, u"x=%20"_qs)},
        ClassifyCase{"encodedSpace", u"My%20Page.md"_qs, T::documentation(u"guide/My Page.md"_qs)},
        ClassifyCase{"encodedSlashSeparates", u"a%2Fb.md"_qs, T::documentation(u"guide/a/b.md"_qs)},
        ClassifyCase{"badEscapeKeptAsWritten", u"%zz.md"_qs, T::documentation(u"guide/%zz.md"_qs)},
        ClassifyCase{"truncatedEscapeKept", u"a%2"_qs, T::documentation(u"guide/a%2"_qs)},
        ClassifyCase{"escapeOfInvalidUtf8Kept", u"a%FF.md"_qs, T::documentation(u"guide/a%FF.md"_qs)},
        ClassifyCase{"escapedMultiByte", u"caf%C3%A9.md"_qs, T::documentation(u"guide/café.md"_qs)},
        ClassifyCase{"plusIsNotSpace", u"a+b.md"_qs, T::documentation(u"guide/a+b.md"_qs)},
        ClassifyCase{"empty", u""_qs, T::sameDocument(u""_qs)},
        ClassifyCase{"blank", u" \t"_qs, T::sameDocument(u""_qs)},
        ClassifyCase{"hashAlone", u"#"_qs, T::sameDocument(u""_qs)},
        ClassifyCase{"queryAlone", u"?x=1"_qs, T::sameDocument(u""_qs)},
        ClassifyCase{"anchor", u"#Getting%20Started"_qs, T::sameDocument(u"Getting Started"_qs)},
        ClassifyCase{"undecodableAnchorKept", u"#100%"_qs, T::sameDocument(u"100%"_qs)},
        ClassifyCase{"mailto", u"mailto:ann@example.com"_qs, T::external(u"mailto:ann@example.com"_qs)},
        ClassifyCase{"web", u"  https://example.com/a b\u00A0"_qs, T::external(u"https://example.com/a b"_qs)},
        ClassifyCase{"drive", u"C:\\docs\\a.md"_qs, T::external(u"C:\\docs\\a.md"_qs)},
        ClassifyCase{"protocolRelative", u"//cdn.example.com/x.js"_qs, T::external(u"//cdn.example.com/x.js"_qs)},
        ClassifyCase{"colonAfterSlashIsNoScheme", u"a/b:c.md"_qs, T::documentation(u"guide/a/b:c.md"_qs)},
        ClassifyCase{"colonAfterSpaceIsNoScheme", u"my file:x.md"_qs, T::documentation(u"guide/my file:x.md"_qs)},
        ClassifyCase{"encodedColonIsNoScheme", u"a%3Ab.md"_qs, T::documentation(u"guide/a:b.md"_qs)},
        ClassifyCase{"backslashIsNoSeparator", u"..\\x.md"_qs, T::documentation(u"guide/..\\x.md"_qs)},
        ClassifyCase{"lineBreaksNotTrimmed", u"a.md\n"_qs, T::documentation(u"guide/a.md\n"_qs)}),
    [](const auto &info) { return std::string(info.param.name); });

// Input for one written link: the page it stands on, the page it points to and the exact text
// expected. An anchor or query of {} means absent, which is not the same as empty.
struct WriteCase
{
    const char *name;
    friend void PrintTo(const WriteCase &c, std::ostream *out) { *out << c.name; }
    QString page;
    QString target;
    std::optional<QString> anchor;
    std::optional<QString> query;
    QString written;
};

class RelativeDestinations : public testing::TestWithParam<WriteCase>
{
};

// The exact text is checked first, then the round trip. A wrong encoding that happens to read back
// correctly still fails the first check.
TEST_P(RelativeDestinations, AreWrittenAndReadBack)
{
    const WriteCase &c = GetParam();
    const QString written = LinkTarget::relativeDestination(c.page, c.target, c.anchor, c.query);
    EXPECT_EQ(written, c.written);
    const LinkTarget read = LinkTarget::classify(written, c.page);
    // A link from a page to itself with just an anchor is written as #Next%20Steps and reads back
    // as the same document. With a query, or with no anchor, the file name is written, so it reads
    // back as a documentation path. The test for an anchor also guards the dereference below.
    if (c.target == c.page && c.anchor && !c.query)
        EXPECT_EQ(read, LinkTarget::sameDocument(*c.anchor)) << read;
    else
        EXPECT_EQ(read, LinkTarget::documentation(c.target, c.anchor, c.query)) << read;
}

// A colon is encoded where it would make the text look like a URL scheme: guide/a:b.md seen from
// guide becomes a%3Ab.md. It stays in ../a:b.md, where a slash comes first, and in 1:2.md, as a
// scheme can't start with a digit. A target named guide gives ../guide from guide/x.md, since the
// last component is a file and must not match the page's folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeDestinations,
    testing::Values(
        WriteCase{"sibling", u"guide/intro.md"_qs, u"guide/setup.md"_qs, {}, {}, u"setup.md"_qs},
        WriteCase{"up", u"guide/intro.md"_qs, u"README.md"_qs, {}, {}, u"../README.md"_qs},
        WriteCase{"self", u"guide/intro.md"_qs, u"guide/intro.md"_qs, {}, {}, u"intro.md"_qs},
        WriteCase{"acrossFolders", u"guide/a/b.md"_qs, u"guide/c/d.md"_qs, {}, {}, u"../c/d.md"_qs},
        WriteCase{"down", u"README.md"_qs, u"guide/setup.md"_qs, {}, {}, u"guide/setup.md"_qs},
        WriteCase{"fileNameNotMatchedAsFolder", u"guide/x.md"_qs, u"guide"_qs, {}, {}, u"../guide"_qs},
        WriteCase{"selfAnchorOnly", u"guide/intro.md"_qs, u"guide/intro.md"_qs, u"Next Steps"_qs, {},
                  u"#Next%20Steps"_qs},
        WriteCase{"selfAnchorAndQuery", u"guide/intro.md"_qs, u"guide/intro.md"_qs, u"Next Steps"_qs, u"plain=1"_qs,
                  u"intro.md?plain=1#Next%20Steps"_qs},
        WriteCase{"spacesAndParentheses", u"README.md"_qs, u"My Page (old).md"_qs, {}, {},
                  u"My%20Page%20%28old%29.md"_qs},
        WriteCase{"nonAsciiKept", u"README.md"_qs, u"Café/Über.md"_qs, {}, {}, u"Café/Über.md"_qs},
        WriteCase{"anchorKeepsSlashAndQuestionEncodesHash", u"README.md"_qs, u"a.md"_qs, u"x/y?z#w"_qs, {},
                  u"a.md#x/y?z%23w"_qs},
        WriteCase{"percentAndHashInName", u"README.md"_qs, u"100% #1.md"_qs, {}, {}, u"100%25%20%231.md"_qs},
        WriteCase{"colonInFirstComponentEncoded", u"guide/intro.md"_qs, u"guide/a:b.md"_qs, {}, {},
                  u"a%3Ab.md"_qs},
        WriteCase{"colonInFolderNameEncoded", u"README.md"_qs, u"c:d/e:f.md"_qs, {}, {}, u"c%3Ad/e:f.md"_qs},
        WriteCase{"colonAfterDotDotKept", u"guide/intro.md"_qs, u"a:b.md"_qs, {}, {}, u"../a:b.md"_qs},
        WriteCase{"colonAfterDigitFirstKept", u"README.md"_qs, u"1:2.md"_qs, {}, {}, u"1:2.md"_qs}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LinkTarget, RootedDestinations)
{
    EXPECT_EQ(LinkTarget::rootedDestination(u"guide/My Page.md"_qs), u"/guide/My%20Page.md"_qs);
    // The query goes before the anchor; after the # it would be read as part of the anchor.
    EXPECT_EQ(LinkTarget::rootedDestination(u"a.md"_qs, u"B c"_qs, u"q=1"_qs), u"/a.md?q=1#B%20c"_qs);
    // The leading slash keeps x: from being read as a scheme, so the colon needs no encoding, and
    // it makes the folder of the reading page irrelevant.
    EXPECT_EQ(LinkTarget::classify(LinkTarget::rootedDestination(u"x:y/z.md"_qs), u"deep/er/p.md"_qs),
              LinkTarget::documentation(u"x:y/z.md"_qs));
}

TEST(LinkTarget, CharacterSets)
{
    int pathCount = 0;
    for (char32_t c = 0; c < 128; ++c)
        pathCount += LinkTarget::pathSegmentCharacters().contains(c);
    // Pins the size of the ASCII part of the set, so adding or dropping a single character fails
    // here even if no check below names it.
    EXPECT_EQ(pathCount, 77);
    // A bare parenthesis could end an inline Markdown link early, hence %28old%29 in the table
    // above.
    EXPECT_FALSE(LinkTarget::pathSegmentCharacters().contains('('));
    // Within a segment a slash would have to be encoded, as it separates segments. An anchor has
    // no segments, so there it may stay.
    EXPECT_FALSE(LinkTarget::pathSegmentCharacters().contains('/'));
    EXPECT_TRUE(LinkTarget::anchorCharacters().contains('/'));
    EXPECT_TRUE(LinkTarget::anchorCharacters().contains('?'));
    EXPECT_FALSE(LinkTarget::anchorCharacters().contains('#'));
    // The percent sign itself is encoded, or decoding would not give the text back. The control
    // character U+007F is encoded too, while the non-ASCII character passes through unchanged.
    EXPECT_EQ(LinkTarget::percentEncoded(u"a b#%\x7F\U0001F680"_qs, LinkTarget::pathSegmentCharacters()),
              u"a%20b%23%25%7F\U0001F680"_qs);
}

// Decoding is all or nothing: one bad escape, or bytes that don't form valid UTF-8, gives no value
// instead of a partly decoded string. This is what lets classification tell when to keep text such
// as %zz.md as written.
TEST(LinkTarget, StrictPercentDecoding)
{
    EXPECT_EQ(LinkTarget::percentDecoded(u"a%20b%2f"_qs), u"a b/"_qs);
    EXPECT_EQ(LinkTarget::percentDecoded(u"%"_qs), std::nullopt);
    EXPECT_EQ(LinkTarget::percentDecoded(u"%4"_qs), std::nullopt);
    EXPECT_EQ(LinkTarget::percentDecoded(u"%G0"_qs), std::nullopt);
    EXPECT_EQ(LinkTarget::percentDecoded(u"%C3"_qs), std::nullopt);         // truncated sequence
    // The two bytes would spell U+002F, the slash, in a longer form than UTF-8 allows.
    EXPECT_EQ(LinkTarget::percentDecoded(u"%C0%AF"_qs), std::nullopt);      // overlong
    EXPECT_EQ(LinkTarget::percentDecoded(u"%ED%A0%80"_qs), std::nullopt);   // surrogate
    // Four escapes make one code point, so the bytes must be gathered before UTF-8 is decoded;
    // decoding them one at a time would fail.
    EXPECT_EQ(LinkTarget::percentDecoded(u"%F0%9F%9A%80"_qs), u"\U0001F680"_qs);
}

// A scheme starts with an ASCII letter, goes on with characters such as +, . and -, and ends at a
// colon. An underscore, a leading digit, a leading é or a missing colon each rule it out.
TEST(LinkTarget, SchemeRule)
{
    EXPECT_TRUE(LinkTarget::hasURLScheme(u"a+b.c-d:x"_qs));
    EXPECT_FALSE(LinkTarget::hasURLScheme(u"1a:x"_qs));
    EXPECT_FALSE(LinkTarget::hasURLScheme(u"a_b:x"_qs));
    EXPECT_FALSE(LinkTarget::hasURLScheme(u"ab"_qs));
    EXPECT_FALSE(LinkTarget::hasURLScheme(u"#a:b"_qs));
    EXPECT_FALSE(LinkTarget::hasURLScheme(u"\u00E9:b"_qs));
}

} // namespace
