/*
 * Checks that source byte offsets of a Markdown page and character indexes of its shown text map
 * to each other in both directions. The tests render Markdown, build the page text and query
 * characterIndexForSourceOffset and sourceOffsetForCharacterIndex. Small pages pin exact numbers,
 * while expectRoundTrip walks the container spans of fixture pages and of a folder named by an
 * environment variable. Offsets count UTF-8 bytes and indexes count UTF-16 units, so the two drift
 * apart at marks and at wide characters.
 */
#include "Preview/PageTextBuilder.h"
#include "PreviewTestSupport.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;
namespace A = PageAttribute;

namespace {

PageText build(const QByteArray &markdown) { return PageTextBuilder::build(render(markdown), PageStyle{}); }

// Every character of every container whose source position moves on from the one
// before maps to a source offset that leads back to it.
void expectRoundTrip(const QByteArray &markdown, const std::string &name)
{
    // A failing ASSERT returns from this function only, so one bad page ends its own walk and the
    // caller's loop goes on to the next page; the name in each message tells them apart.
    const PageText page = build(markdown);
    const SourceLengthRules rules;
    const AttributedText &text = page.string;
    for (const AttributedText::Span &span : text.spans(A::container)) {
        std::optional<qint64> previous;
        for (qsizetype index = span.start; index < span.end; ++index) {
            const auto offset = sourceOffsetForCharacterIndex(index, rules, text);
            ASSERT_TRUE(offset) << name << " at " << index;
            // Neighbouring characters can share one source offset, and the way back can give only
            // one index for it, so just the first of such a group is checked.
            if (previous && *offset == *previous)
                continue;
            previous = offset;
            const auto back = characterIndexForSourceOffset(*offset, rules, text);
            // Another container may claim a shared boundary offset; it must then
            // hold that offset itself.
            ASSERT_TRUE(back) << name << " at " << index;
            if (*back != index) {
                const auto box = text.object<TextContainerBox>(A::container, *back);
                const auto own = text.object<TextContainerBox>(A::container, index);
                ASSERT_TRUE(box) << name << " at " << index;
                // Within one container, a line feed may map back to the character right before it;
                // no other shift inside the same container is accepted.
                if (box == own && text.string().at(index) == u'\n' && *back == index - 1)
                    continue;
                EXPECT_NE(box, own) << name << ": character " << index << " (offset " << *offset << ") maps to "
                                    << *back;
                EXPECT_TRUE(box->container.byteRange.start <= *offset && *offset <= box->container.byteRange.end)
                    << name << " at " << index;
            }
        }
    }
}

} // namespace

TEST(PageTextOffsets, PlainTextMapsByCounting)
{
    const QByteArray page("abcd\n\nhello\n");
    const PageText text = build(page);
    // The paragraph "hello" starts at byte 6 and at shown index 5, as the two line feeds between
    // the paragraphs show as one. Byte 9 is 3 into the word, which gives index 8.
    EXPECT_EQ(characterIndexForSourceOffset(9, {}, text.string), 5 + 3);
    EXPECT_EQ(sourceOffsetForCharacterIndex(8, {}, text.string), 9);
}

TEST(PageTextOffsets, HeadingMarksMapToTheFirstCharacter)
{
    const PageText text = build("para\n\n### Head\n");
    // The heading marks take bytes 6 to 9 and are not shown. Byte 7 lies among them and byte 10 is
    // the "H" itself, so both give index 5.
    EXPECT_EQ(characterIndexForSourceOffset(7, {}, text.string), 5);
    EXPECT_EQ(characterIndexForSourceOffset(10, {}, text.string), 5);
}

TEST(PageTextOffsets, StylesAndWideCharactersCountTheirBytes)
{
    const PageText text = build("é **bold** 😀 end\n");
    // Shown "é bold 😀 end": "end" starts at shown 10 and at byte 17.
    EXPECT_EQ(characterIndexForSourceOffset(17, {}, text.string), 10);
    EXPECT_EQ(sourceOffsetForCharacterIndex(10, {}, text.string), 17);
}

TEST(PageTextOffsets, PageWithoutContainersFallsBackToBlockOffsets)
{
    const PageText text = build("| a |\n|---|\n| b |\n");
    // Byte 8 lies in the delimiter row, which starts at byte 6 and has no shown character of its
    // own; the answer is the start of the table's block.
    EXPECT_EQ(characterIndexForSourceOffset(8, {}, text.string), 0);
}

TEST(PageTextOffsets, RoundTripOverFixturePages)
{
    const QByteArray pages[] = {
        "# Title\n\nPlain *em* **strong** `code` ~~gone~~ text.\n",
        "Line one\nline two é 😀\n\n> quoted\n> lines\n\n- item\n  more\n- [ ] task\n",
        "```cpp\nint a;\n  int b;\n```\n\n1. one\n2. two\n\n   ```\n   nested\n   ```\n",
        "> [!TIP]\n> A tip with [a link](other.md) and text.\n\nText[^1].\n\n[^1]: The note.\n",
    };
    int n = 0;
    for (const QByteArray &page : pages)
        expectRoundTrip(page, "fixture " + std::to_string(n++));
}

TEST(PageTextOffsets, RoundTripOverCorpus)
{
    const QByteArray root = qgetenv("TARVEL_CORPUS");
    if (root.isEmpty())
        GTEST_SKIP() << "TARVEL_CORPUS is not set";
    QDirIterator it(QString::fromLocal8Bit(root), {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            expectRoundTrip(file.readAll(), file.fileName().toStdString());
    }
}
