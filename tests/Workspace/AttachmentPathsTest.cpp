/*
 * Pins down how attachments are named, placed and linked for a page, mostly through tables of
 * examples run as parameterised suites. The rules build on one another: a page's path gives a base
 * name, the base name decides which folders belong to the page and what pasted images are called,
 * and the finished path is turned into a Markdown link. Further tests go the other way and read
 * the attachment paths out of a page's links, and check the mapping from file extensions to
 * uniform types. The paths are plain strings relative to the documentation folder, so no files are
 * needed.
 */
#include "Workspace/AttachmentPaths.h"
#include "Workspace/UniformTypes.h"

#include "MarkdownCore/MarkdownDocument.h"

#include "WorkspaceTestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Tarvel;

namespace {

struct TextCase
{
    const char *name;
    QString input;
    QString expected;
};

// Without this overload GoogleTest would dump the row's raw bytes when a case fails.
void PrintTo(const TextCase &row, std::ostream *out)
{
    *out << row.name;
}

// Becomes part of the test's name, so a row's name may hold just letters, digits and underscores
// and must be unique within its table.
std::string caseName(const testing::TestParamInfo<TextCase> &info)
{
    return info.param.name;
}

class BaseNameExamples : public testing::TestWithParam<TextCase>
{
};

TEST_P(BaseNameExamples, NamesThePage)
{
    EXPECT_EQ(AttachmentPaths::baseName(GetParam().input), GetParam().expected);
}

// A README or index page, in any letter case and with or without an extension, is named after its
// folder: guide/Index.MD gives guide. In the root there is no folder to name it after, so it
// becomes home. A path without any component gives page. Other pages lose their last extension and
// nothing more, so notes.old.md gives notes.old.
const TextCase baseNameCases[] = {
    {"Page_Stem", u"guide/setup.md"_qs, u"setup"_qs},
    {"SectionReadme_FolderName", u"guide/README.md"_qs, u"guide"_qs},
    {"SectionIndexAnyCase_FolderName", u"guide/Index.MD"_qs, u"guide"_qs},
    {"RootReadme_Home", u"README.md"_qs, u"home"_qs},
    {"RootIndex_Home", u"index.md"_qs, u"home"_qs},
    {"ReadmeWithoutExtension_FolderName", u"guide/readme"_qs, u"guide"_qs},
    {"EmptyPath_Page", u""_qs, u"page"_qs},
    {"OnlySlash_Page", u"/"_qs, u"page"_qs},
    {"EmptyComponentsDropped", u"a//B.md"_qs, u"B"_qs},
    {"LastExtensionOnly", u"notes.old.md"_qs, u"notes.old"_qs},
};

INSTANTIATE_TEST_SUITE_P(AttachmentPaths, BaseNameExamples, testing::ValuesIn(baseNameCases), caseName);

// The suffix is empty both for a folder that isn't owned and for one that carries the bare base
// name, so the owned flag is needed to tell the two apart.
struct OwnedCase
{
    const char *name;
    QString folder;
    bool owned;
    std::optional<QString> suffix;
};

void PrintTo(const OwnedCase &row, std::ostream *out)
{
    *out << row.name;
}

class OwnedNameExamples : public testing::TestWithParam<OwnedCase>
{
};

TEST_P(OwnedNameExamples, DecidesOwnership)
{
    // The base name of this page is setup, which the folder names in the table are measured
    // against.
    const QString page = u"guide/setup.md"_qs;
    EXPECT_EQ(AttachmentPaths::isOwnedName(GetParam().folder, page), GetParam().owned);
    EXPECT_EQ(AttachmentPaths::ownedSuffix(GetParam().folder, page), GetParam().suffix);
}

// Owned means the base name alone, or the base name, a dash and exactly six letters or digits.
// Letter case is ignored in the match, but the suffix comes back as it was written: Setup-AB12cd
// gives AB12cd.
const OwnedCase ownedCases[] = {
    {"BaseName", u"setup"_qs, true, std::nullopt},
    {"BaseNameOtherCase", u"Setup"_qs, true, std::nullopt},
    {"WithSuffix", u"setup-k3x9q2"_qs, true, u"k3x9q2"_qs},
    {"UpperCaseWithSuffix", u"SETUP-K3X9Q2"_qs, true, u"K3X9Q2"_qs},
    {"MixedCaseSuffixKept", u"Setup-AB12cd"_qs, true, u"AB12cd"_qs},
    {"FiveCharacters", u"setup-k3x9q"_qs, false, std::nullopt},
    {"SevenCharacters", u"setup-k3x9q2z"_qs, false, std::nullopt},
    {"Underscore", u"setup_k3x9q2"_qs, false, std::nullopt},
    {"DashInSuffix", u"setup-k3x9-2"_qs, false, std::nullopt},
    {"OtherPage", u"other-k3x9q2"_qs, false, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(AttachmentPaths, OwnedNameExamples, testing::ValuesIn(ownedCases),
                         [](const testing::TestParamInfo<OwnedCase> &info) { return std::string(info.param.name); });

TEST(AttachmentPaths, RandomSuffix_SixCharactersOfTheAlphabet)
{
    // Collects the characters drawn over all rounds, to show that the suffixes use the breadth of
    // the alphabet.
    QSet<QChar> seen;
    for (int i = 0; i < 200; ++i) {
        const QString suffix = AttachmentPaths::randomSuffix();
        ASSERT_TRUE(AttachmentPaths::isGeneratedSuffix(suffix)) << suffix.toStdString();
        // Ownership accepts capitals in a suffix, but newly made suffixes are in lower case.
        EXPECT_EQ(suffix, suffix.toLower());
        for (QChar c : suffix)
            seen.insert(c);
    }
    EXPECT_GT(seen.size(), 30); // 1200 draws reach nearly all 36 characters
}

struct FolderCase
{
    const char *name;
    // The paths the page links to, in page order; the order matters because the first usable one
    // wins.
    QStringList linked;
    // Folders that the first callback reports as used by others, which rules out reusing them.
    QSet<QString> sharedFolders;
    QString expected;
};

void PrintTo(const FolderCase &row, std::ostream *out)
{
    *out << row.name;
}

class FolderForPageExamples : public testing::TestWithParam<FolderCase>
{
};

TEST_P(FolderForPageExamples, ReusesOrMakes)
{
    // The first suffix leads to assets/setup-aaaaaa, which is taken, so a new folder must draw
    // again and end in bbbbbb. There is no third suffix to draw, so the search has to stop there.
    QStringList suffixes{u"aaaaaa"_qs, u"bbbbbb"_qs};
    const QSet<QString> taken{u"assets/setup-aaaaaa"_qs};
    const QString folder = AttachmentPaths::folderForPage(
        u"guide/setup.md"_qs, GetParam().linked,
        [&](const QString &path) { return GetParam().sharedFolders.contains(path); },
        [&](const QString &path) { return taken.contains(path); }, [&] { return suffixes.takeFirst(); });
    EXPECT_EQ(folder, GetParam().expected);
}

// A linked folder is reused when it lies inside assets, belongs to the page and isn't shared;
// otherwise a new one is made. With x.md, assets/setup/a.png and assets/setup-k3x9q2/b.png, the
// first is no attachment and the second already qualifies, so the third is not considered. From
// ASSETS/Setup the result is assets/Setup: the outer folder gets its standard spelling, the page's
// own folder keeps its case.
const FolderCase folderCases[] = {
    {"OwnedLinkedFolder_Reused", {u"assets/setup-k3x9q2/a.png"_qs}, {}, u"assets/setup-k3x9q2"_qs},
    {"OwnedButShared_NewFolderPastTakenName", {u"assets/setup-k3x9q2/a.png"_qs}, {u"assets/setup-k3x9q2"_qs},
     u"assets/setup-bbbbbb"_qs},
    {"FileDirectlyInAssets_NotReused", {u"assets/a.png"_qs}, {}, u"assets/setup-bbbbbb"_qs},
    {"NotOwned_NotReused", {u"Assets/other-page/a.png"_qs}, {}, u"assets/setup-bbbbbb"_qs},
    {"AttachmentsFolderAnyCase_CaseOfFolderKept", {u"ASSETS/Setup/a.png"_qs}, {}, u"assets/Setup"_qs},
    {"FirstUsableLinkDecides", {u"x.md"_qs, u"assets/setup/a.png"_qs, u"assets/setup-k3x9q2/b.png"_qs}, {},
     u"assets/setup"_qs},
    {"NoLinks_NewFolder", {}, {}, u"assets/setup-bbbbbb"_qs},
};

INSTANTIATE_TEST_SUITE_P(AttachmentPaths, FolderForPageExamples, testing::ValuesIn(folderCases),
                         [](const testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

// Shared by two suites: the input is a page's path for pasted images, and the wanted file name for
// free names.
struct NameCase
{
    const char *name;
    QString input;
    QSet<QString> taken;
    QString expected;
};

void PrintTo(const NameCase &row, std::ostream *out)
{
    *out << row.name;
}

class PastedImageNameExamples : public testing::TestWithParam<NameCase>
{
};

TEST_P(PastedImageNameExamples, FirstFreeNumber)
{
    EXPECT_EQ(AttachmentPaths::pastedImageName(GetParam().input, GetParam().taken), GetParam().expected);
}

// Builds setup-01.png up to the given count. The width of two is a minimum padded with zeros, so 7
// gives 07.
QSet<QString> setupImages(int count)
{
    QSet<QString> names;
    for (int i = 1; i <= count; ++i)
        names.insert(QStringLiteral("setup-%1.png").arg(i, 2, 10, QLatin1Char('0')));
    return names;
}

// The lowest free number is taken, even in a gap: with 01 and 03 present the answer is 02. Names
// are compared with their letter case, so Setup-01.png doesn't block setup-01.png. After 99 the
// number simply grows to three digits.
const NameCase pastedCases[] = {
    {"NothingTaken_First", u"guide/setup.md"_qs, {}, u"setup-01.png"_qs},
    {"GapFilled", u"guide/setup.md"_qs, {u"setup-01.png"_qs, u"setup-03.png"_qs}, u"setup-02.png"_qs},
    {"OtherCaseDoesNotBlock", u"guide/setup.md"_qs, {u"Setup-01.png"_qs}, u"setup-01.png"_qs},
    {"PastNinetyNine_ThreeDigits", u"guide/setup.md"_qs, setupImages(99), u"setup-100.png"_qs},
    {"SectionPage_FolderName", u"guide/README.md"_qs, {}, u"guide-01.png"_qs},
};

INSTANTIATE_TEST_SUITE_P(AttachmentPaths, PastedImageNameExamples, testing::ValuesIn(pastedCases),
                         [](const testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

class FreeNameExamples : public testing::TestWithParam<NameCase>
{
};

TEST_P(FreeNameExamples, NumberedVariant)
{
    EXPECT_EQ(AttachmentPaths::freeName(GetParam().input, GetParam().taken), GetParam().expected);
}

// The caller is expected to know that the plain name is unavailable, so numbering starts at 2 even
// when nothing is listed as taken. The number goes before the last extension, and a dot in a
// folder's name doesn't count: v1.2/notes becomes v1.2/notes-2.
const NameCase freeNameCases[] = {
    {"NothingTaken_NeverTheNameItself", u"photo.png"_qs, {}, u"photo-2.png"_qs},
    {"TakenSkipped", u"photo.png"_qs, {u"photo-2.png"_qs, u"photo-3.png"_qs}, u"photo-4.png"_qs},
    {"OtherCaseDoesNotBlock", u"photo.png"_qs, {u"PHOTO-2.png"_qs}, u"photo-2.png"_qs},
    {"LastExtensionOnly", u"archive.tar.gz"_qs, {}, u"archive.tar-2.gz"_qs},
    {"NoExtension", u"notes"_qs, {}, u"notes-2"_qs},
    {"DotInFolderNotAnExtension", u"v1.2/notes"_qs, {}, u"v1.2/notes-2"_qs},
};

INSTANTIATE_TEST_SUITE_P(AttachmentPaths, FreeNameExamples, testing::ValuesIn(freeNameCases),
                         [](const testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

// The two flags are independent, since a file can be an image and a diagram at once.
struct KindCase
{
    const char *name;
    QString path;
    bool image;
    bool diagram;
};

void PrintTo(const KindCase &row, std::ostream *out)
{
    *out << row.name;
}

class FileKindExamples : public testing::TestWithParam<KindCase>
{
};

TEST_P(FileKindExamples, TellsImagesAndDiagrams)
{
    EXPECT_EQ(AttachmentPaths::isImage(GetParam().path), GetParam().image);
    EXPECT_EQ(AttachmentPaths::isDiagramFile(GetParam().path), GetParam().diagram);
    // Being embedded follows from the other two answers, so the table needs no column for it.
    EXPECT_EQ(AttachmentPaths::isEmbedded(GetParam().path), GetParam().image || GetParam().diagram);
}

// The ending decides, in any letter case. A plain .svg is just an image, while .drawio.svg counts
// as both. It is read from the file's own name, so neither assets/png nor a file inside a folder
// called img.png is an image.
const KindCase kindCases[] = {
    {"Png", u"assets/a.png"_qs, true, false},
    {"JpegUpperCase", u"a.JPEG"_qs, true, false},
    {"Gif", u"a.gif"_qs, true, false},
    {"Svg_ImageNotDiagram", u"x.svg"_qs, true, false},
    {"DrawioSvg_Both", u"x.drawio.svg"_qs, true, true},
    {"DrawioUpperCase_Diagram", u"Flow.DRAWIO"_qs, false, true},
    {"Bpmn_Diagram", u"process.bpmn"_qs, false, true},
    {"Dio_Diagram", u"x.dio"_qs, false, true},
    {"Pdf_Neither", u"report.pdf"_qs, false, false},
    {"NoExtension_Neither", u"assets/png"_qs, false, false},
    {"DotInFolderOnly_Neither", u"img.png/readme"_qs, false, false},
};

INSTANTIATE_TEST_SUITE_P(AttachmentPaths, FileKindExamples, testing::ValuesIn(kindCases),
                         [](const testing::TestParamInfo<KindCase> &info) { return std::string(info.param.name); });

// Attachment and page are both given relative to the documentation folder; the expected link is
// relative to the page's own folder.
struct LinkCase
{
    const char *name;
    QString attachment;
    QString page;
    QString expected;
};

void PrintTo(const LinkCase &row, std::ostream *out)
{
    *out << row.name;
}

class LinkMarkdownExamples : public testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkMarkdownExamples, WritesTheLink)
{
    EXPECT_EQ(AttachmentPaths::linkMarkdown(GetParam().attachment, GetParam().page), GetParam().expected);
}

// From guide/setup.md the link has to climb one level, hence the leading dots; a page in the root
// needs none. Images and diagrams use the image form with their extensions dropped from the text,
// other files keep their whole name. Text and target are escaped differently: a bracket gets a
// backslash in the text and becomes %5B in the target.
const LinkCase linkCases[] = {
    {"DrawioSvg_ImageFormBothExtensionsDropped", u"assets/setup-k3x9q2/my_flow.drawio.svg"_qs, u"guide/setup.md"_qs,
     u"![my\\_flow](../assets/setup-k3x9q2/my_flow.drawio.svg)"_qs},
    {"File_WholeNameEscaped", u"assets/setup/report [final].pdf"_qs, u"setup.md"_qs,
     u"[report \\[final\\].pdf](assets/setup/report%20%5Bfinal%5D.pdf)"_qs},
    {"Image_StemAsText", u"assets/a/screen-01.png"_qs, u"a.md"_qs, u"![screen-01](assets/a/screen-01.png)"_qs},
};

INSTANTIATE_TEST_SUITE_P(AttachmentPaths, LinkMarkdownExamples, testing::ValuesIn(linkCases),
                         [](const testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

TEST(AttachmentPaths, EscapedLinkText_EscapesOnlyLinkTextCharacters)
{
    // The backslash itself is escaped too, or it would join with the character after it. The dot
    // and the hash have no special meaning inside link text and stay as they are.
    EXPECT_EQ(AttachmentPaths::escapedLinkText(u"a\\b[c]*d_e`f<g>h.i#j"_qs), u"a\\\\b\\[c\\]\\*d\\_e\\`f\\<g\\>h.i#j"_qs);
}

TEST(AttachmentPaths, LinkedPaths_RepeatsKeptWebAndSamePageDropped)
{
    // Read from guide/setup.md, ../assets/a.png and /assets/a.png?v=1#x both come out as
    // assets/a.png, the latter without its query and fragment. The web address and #top name no
    // file here, and ../../out.md climbs out of the documentation folder.
    const MarkdownDocument page(QByteArray("![a](../assets/a.png) [web](https://x.org) [top](#top)\n\n"
                                           "![again](/assets/a.png?v=1#x) [up](../../out.md)\n"));
    EXPECT_EQ(AttachmentPaths::linkedPaths(page, u"guide/setup.md"_qs),
              (QStringList{u"assets/a.png"_qs, u"assets/a.png"_qs}));
}

TEST(UniformTypes, ExtensionsMapToTypesLetterCaseIgnored)
{
    EXPECT_EQ(UniformTypes::typeForExtension(u"PNG"_qs), QString::fromLatin1(UniformTypes::png));
    // Two spellings of one format must agree on the type, whatever that type is called.
    EXPECT_EQ(UniformTypes::typeForExtension(u"jpg"_qs), UniformTypes::typeForExtension(u"JPEG"_qs));
    // An extension that isn't mapped gives no value rather than a general type.
    EXPECT_EQ(UniformTypes::typeForExtension(u"pdf"_qs), std::nullopt);
    EXPECT_TRUE(UniformTypes::conformsToImage(QString::fromLatin1(UniformTypes::png)));
    // The general image type counts as an image as well, not just the concrete formats.
    EXPECT_TRUE(UniformTypes::conformsToImage(QString::fromLatin1(UniformTypes::image)));
    EXPECT_FALSE(UniformTypes::conformsToImage(u"com.adobe.pdf"_qs));
}

TEST(AttachmentPaths, Constants)
{
    EXPECT_EQ(AttachmentPaths::folderName(), u"assets"_qs);
    EXPECT_EQ(AttachmentPaths::unusedFolderPath(), u"assets/_unused"_qs);
}

} // namespace
