#include "Preview/Render/MarkdownNote.h"

#include "MarkdownCore/MarkdownDocument.h"

#include <gtest/gtest.h>

#include <ostream>

namespace Tarvel {

void PrintTo(const MarkdownNote &note, std::ostream *out)
{
    *out << "{imageSizes " << note.imageSizes << ", htmlBlocks " << note.htmlBlocks << ", comments "
         << note.comments << ", pageProperties " << note.pageProperties << ", otherBlocks " << note.otherBlocks
         << '}';
}

namespace {

MarkdownNote note(int imageSizes, int htmlBlocks, int comments, bool pageProperties, int otherBlocks)
{
    MarkdownNote result;
    result.imageSizes = imageSizes;
    result.htmlBlocks = htmlBlocks;
    result.comments = comments;
    result.pageProperties = pageProperties;
    result.otherBlocks = otherBlocks;
    return result;
}

struct NoteCase
{
    const char *name;
    const char *page;
    MarkdownNote expected;
};

void PrintTo(const NoteCase &c, std::ostream *out)
{
    *out << c.name;
}

class MarkdownNoteCounting : public testing::TestWithParam<NoteCase>
{};

TEST_P(MarkdownNoteCounting, CountsWhatOnlyMarkdownEdits)
{
    const MarkdownDocument document(QByteArray(GetParam().page));
    EXPECT_EQ(MarkdownNote(document), GetParam().expected);
}

const NoteCase noteCases[] = {
    {"VisualOnly", "# Title\n\n- a\n- [ ] b\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```swift\nlet x = 1\n```\n",
     note(0, 0, 0, false, 0)},
    {"HtmlImageWithPercentWidth", "<img src=\"a.png\" width=\"50%\">\n", note(1, 0, 0, false, 0)},
    {"HtmlImageWithPixelWidthAmongBlanks", "Text\n\n  <img src=\"a.png\" width=\"120\">  \n\nMore\n",
     note(1, 0, 0, false, 0)},
    {"HtmlImageWithoutWidth", "<img src=\"a.png\">\n", note(0, 0, 0, false, 0)},
    {"ParagraphWithImageAndText", "<img src=\"a.png\" width=\"50%\"> and text\n", note(0, 0, 0, false, 0)},
    {"HtmlImageFollowedByText", "<img src=\"a.png\" width=\"50%\">\n<p>text</p>\n", note(0, 1, 0, false, 0)},
    {"HtmlBlock", "<div>\nx\n</div>\n", note(0, 1, 0, false, 0)},
    {"MarkdownImageParagraph", "![alt](a.png)\n", note(0, 0, 0, false, 0)},
    {"Comment", "<!-- note -->\n\ntext\n", note(0, 0, 1, false, 0)},
    {"FrontMatter", "---\ntitle: x\ntags: [a, b]\nmore: y\n---\n\n# Page\n", note(0, 0, 0, true, 0)},
    {"FootnoteAndReferenceDefinitions", "Text[^1].\n\n[^1]: Note.\n\n[ref]: https://example.com\n",
     note(0, 0, 0, false, 2)},
    {"CommentNestedInQuote", "> <!-- c -->\n", note(0, 0, 1, false, 0)},
    {"HtmlImageInListItem", "- <img src=\"a.png\" width=\"30%\">\n", note(1, 0, 0, false, 0)},
};

INSTANTIATE_TEST_SUITE_P(Pages, MarkdownNoteCounting, testing::ValuesIn(noteCases),
                         [](const testing::TestParamInfo<NoteCase> &info) { return info.param.name; });

TEST(MarkdownNote, EmptyNoteSaysEverythingIsVisual)
{
    const MarkdownNote empty(MarkdownDocument(QByteArray("# Title\n\nText\n")));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.lines().isEmpty());
    EXPECT_EQ(MarkdownNote::allVisualText(),
              QStringLiteral("Everything on this page can be edited in Visual. No HTML or unsupported blocks."));
    EXPECT_EQ(MarkdownNote::someMarkdownText(), QStringLiteral("Some of this page can be edited only in Markdown"));
}

TEST(MarkdownNote, LinesFollowAFixedOrderWithCounts)
{
    const MarkdownNote full = note(2, 3, 1, true, 4);
    EXPECT_FALSE(full.isEmpty());
    EXPECT_EQ(full.lines(), (QStringList{QStringLiteral("Image sizes (HTML) · 2"), QStringLiteral("HTML blocks · 3"),
                                          QStringLiteral("Comments · 1"), QStringLiteral("Page properties"),
                                          QStringLiteral("Other blocks · 4")}));
    EXPECT_EQ(note(0, 0, 0, true, 0).lines(), QStringList{QStringLiteral("Page properties")});
    EXPECT_FALSE(note(0, 0, 0, true, 0).isEmpty());
}

} // namespace
} // namespace Tarvel
