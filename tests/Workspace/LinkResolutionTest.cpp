/*
 * Checks how LinkIndex::resolve turns a written destination into a target and, if the link is
 * broken, a problem. A table of cases runs against one example folder, which the LinkResolution
 * fixture writes once for all rows; each row names the page the link stands on, the destination
 * and the expected outcome. Two further tests build an index without any page contents, to show
 * what resolution does when no anchors are known and how caseVariant finds a page spelled in
 * another letter case.
 */
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using Target = ResolvedLink::Target;
using Problem = ResolvedLink::Problem;

namespace {

// The folder of the examples: the Home, a section with its page, a page with two
// headings, a section without a page, an attachment, and a file whose name differs
// from a section only in letter case.
const QList<std::pair<QString, QByteArray>> exampleFolder{
    {u"README.md"_qs, "Welcome.\n"},
    {u"guide/README.md"_qs, "The guide.\n"},
    {u"guide/intro.md"_qs, "# Setup\n\nText.\n\n# Usage\n"},
    {u"guide/caf\u00e9.md"_qs, "# Menu\n"},
    {u"api/"_qs, {}},
    {u"assets/logo.png"_qs, "png"},
    {u"assets/n\u00e9.png"_qs, "png"},
    {u"API"_qs, "not a page"},
};

struct ResolutionCase
{
    // Becomes part of the test name, so it must be unique in the table and made of letters, digits
    // and underscores.
    const char *name;
    // A page ID, not always a file path: the page of a section goes by its folder, so
    // guide/README.md is guide.
    QString sourceID;
    QString destination;
    LinkIndex::Resolution expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing row instead
// of its raw bytes.
void PrintTo(const ResolutionCase &row, std::ostream *out)
{
    *out << row.name;
}

// Defined before the table because such objects of one source file are initialised in order, and
// the rows copy these strings.
const QString intro = u"guide/intro.md"_qs;
const QString home = u"README.md"_qs;

// Two rules are easy to mix up. An empty fragment means the top of the page the link stands on,
// but intro.md# names another page and is tested, giving a missing anchor. Relative paths start at
// the folder of the source file: ../assets/logo.png from guide/intro.md goes up to the root and
// then to assets/logo.png.
const ResolutionCase resolutionCases[] = {
    {"EmptyDestination_SameDocumentTop", intro, u""_qs, {Target::sameDocument(u""_qs), {}}},
    {"LoneHash_SameDocumentTop", intro, u"#"_qs, {Target::sameDocument(u""_qs), {}}},
    {"OwnHeading_Sound", intro, u"#usage"_qs, {Target::sameDocument(u"usage"_qs), {}}},
    {"OwnHeadingOtherCase_MissingAnchor", intro, u"#Usage"_qs,
     {Target::sameDocument(u"Usage"_qs), Problem::missingAnchor(u"Usage"_qs)}},
    {"PercentEncodedFragment_ComparedDecoded", intro, u"#us%61ge"_qs, {Target::sameDocument(u"usage"_qs), {}}},
    {"RelativeToSectionPageFolder", u"guide"_qs, u"intro.md#setup"_qs,
     {Target::page(intro, u"setup"_qs), {}}},
    {"UnknownHeading_MissingAnchor", u"guide"_qs, u"intro.md#install"_qs,
     {Target::page(intro, u"install"_qs), Problem::missingAnchor(u"install"_qs)}},
    {"EmptyFragmentOfOtherPage_Tested", u"guide"_qs, u"intro.md#"_qs,
     {Target::page(intro, u""_qs), Problem::missingAnchor(u""_qs)}},
    {"SectionFolder_IsSectionPage", home, u"guide"_qs, {Target::page(u"guide"_qs), {}}},
    {"SectionFolderWithSlash_IsSectionPage", home, u"guide/"_qs, {Target::page(u"guide"_qs), {}}},
    {"SectionPageFile_IsSection", home, u"guide/README.md"_qs, {Target::page(u"guide"_qs), {}}},
    {"FragmentOfPageWithoutHeadings_MissingAnchor", home, u"guide#x"_qs,
     {Target::page(u"guide"_qs, u"x"_qs), Problem::missingAnchor(u"x"_qs)}},
    {"SectionWithoutPage", home, u"api"_qs, {Target::section(u"api"_qs), {}}},
    {"SectionWithoutPage_AnchorDropped", home, u"api#x"_qs, {Target::section(u"api"_qs), {}}},
    {"PageInOtherCase_CaseMismatch", home, u"Guide/Intro.md"_qs,
     {Target::missing(u"Guide/Intro.md"_qs), Problem::caseMismatch(intro)}},
    {"RootedHomeInOtherCase_CaseMismatchWithHomeID", intro, u"/readme.md"_qs,
     {Target::missing(u"readme.md"_qs), Problem::caseMismatch(home)}},
    // A case-sensitive file system finds no file under another letter case.
    {"AttachmentInOtherCase_MissingOnLinux", home, u"assets/Logo.PNG"_qs,
     {Target::missing(u"assets/Logo.PNG"_qs), Problem::missingFile()}},
    {"Attachment_File", intro, u"../assets/logo.png"_qs, {Target::file(u"assets/logo.png"_qs), {}}},
    {"AttachmentsFolder_File", home, u"assets"_qs, {Target::file(u"assets"_qs), {}}},
    {"MissingAttachment_MissingFile", home, u"assets/missing.png"_qs,
     {Target::missing(u"assets/missing.png"_qs), Problem::missingFile()}},
    {"AboveRoot_Outside", home, u"../other/page.md"_qs,
     {Target::outside(u"../other/page.md"_qs), Problem::outsideDocumentation()}},
    {"Scheme_External", home, u"https://example.com/a b#c"_qs, {Target::external(u"https://example.com/a b#c"_qs), {}}},
    {"DoubleSlash_External", home, u"//example.com/x"_qs, {Target::external(u"//example.com/x"_qs), {}}},
    {"QueryIgnored", home, u"guide/intro.md?x=1#usage"_qs, {Target::page(intro, u"usage"_qs), {}}},
    {"Root_ExistenceTestDecides", home, u"/"_qs, {Target::file(u""_qs), {}}},
    {"ParentOfSection_Root", intro, u".."_qs, {Target::file(u""_qs), {}}},
    // A file that exists as written is that file, though a section differs from it
    // only in letter case; only a path that names nothing reports the case variant.
    {"ExistingFileLikeSectionInOtherCase_File", home, u"API"_qs, {Target::file(u"API"_qs), {}}},
    {"SectionInOtherCase_CaseMismatch", home, u"Api"_qs, {Target::missing(u"Api"_qs), Problem::caseMismatch(u"api"_qs)}},
    // Pages are found by canonically equivalent spelling: the tree opens their file.
    {"DecomposedSpellingOfPage_Page", intro, u"cafe\u0301.md#menu"_qs,
     {Target::page(u"guide/caf\u00e9.md"_qs, u"menu"_qs), {}}},
    // Other files are looked up on disk as written, and Linux keeps both spellings apart.
    {"DecomposedSpellingOfAttachment_MissingOnLinux", home, u"assets/ne\u0301.png"_qs,
     {Target::missing(u"assets/ne\u0301.png"_qs), Problem::missingFile()}},
};

class LinkResolution : public testing::TestWithParam<ResolutionCase>
{
protected:
    // Runs once before the first row, so the files are written a single time; that works because
    // the rows only read the folder.
    static void SetUpTestSuite() { folder = new WorkspaceTest::LinkFolder(exampleFolder); }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static WorkspaceTest::LinkFolder *folder;
};

WorkspaceTest::LinkFolder *LinkResolution::folder = nullptr;

TEST_P(LinkResolution, ResolvesAsExpected)
{
    const ResolutionCase &row = GetParam();
    const LinkIndex index = folder->index();
    // A section's ID is its folder, but relative links start from its file. For guide this gives
    // guide/README.md, so intro.md#setup leads to guide/intro.md; taking the ID as the path would
    // look for intro.md in the root. An ID without an entry stands for its own path.
    const QString sourceFile = index.fileByPageID().value(row.sourceID, row.sourceID);
    EXPECT_EQ(index.resolve(row.destination, sourceFile, row.sourceID), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, LinkResolution, testing::ValuesIn(resolutionCases),
                         [](const testing::TestParamInfo<ResolutionCase> &info) { return std::string(info.param.name); });

// Empty facts mean that no page has known anchors, so any fragment is accepted. This differs from
// a page that was read and has no headings, for which the table expects guide#x to be a missing
// anchor.
TEST(LinkResolutionWithoutFacts, IndexFromTreeAlone_NeverReportsMissingAnchor)
{
    const WorkspaceTest::LinkFolder folder(exampleFolder);
    const LinkIndex index = LinkIndex::make(folder.tree(), {}, folder.fileExists());
    EXPECT_EQ(index.resolve(u"intro.md#anything"_qs, u"guide/README.md"_qs, u"guide"_qs),
              (LinkIndex::Resolution{Target::page(intro, u"anything"_qs), {}}));
    EXPECT_EQ(index.resolve(u"#anything"_qs, intro, intro),
              (LinkIndex::Resolution{Target::sameDocument(u"anything"_qs), {}}));
    EXPECT_TRUE(index.facts().isEmpty());
    EXPECT_TRUE(index.outbound().isEmpty());
    EXPECT_TRUE(index.inbound().isEmpty());
    EXPECT_TRUE(index.anchors().isEmpty());
    EXPECT_TRUE(index.linkingPages(intro).isEmpty());
    EXPECT_TRUE(index.attachments(intro).isEmpty());
    EXPECT_TRUE(index.pageHeadings(intro).isEmpty());
}

// GUIDE matches the section ID and yields guide, while Guide/Readme.md matches no ID and yields
// the file path. A path already in its exact spelling has no variant.
TEST(LinkResolutionCaseVariant, NodeIDPreferredToFilePath)
{
    const WorkspaceTest::LinkFolder folder(exampleFolder);
    const LinkIndex index = LinkIndex::make(folder.tree(), {}, folder.fileExists());
    EXPECT_EQ(index.caseVariant(u"GUIDE"_qs), u"guide"_qs);
    EXPECT_EQ(index.caseVariant(u"Guide/Readme.md"_qs), u"guide/README.md"_qs);
    EXPECT_EQ(index.caseVariant(u"guide"_qs), std::nullopt);
    EXPECT_EQ(index.caseVariant(u"assets/logo.png"_qs), std::nullopt);
}

} // namespace
