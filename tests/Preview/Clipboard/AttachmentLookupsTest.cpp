/*
 * Renders one small Markdown page and checks the lookups that translate between places in the
 * rendered text and offsets in its source. Expected offsets are plain numbers near the start of
 * the page and searches of the source further on. Attachments are looked up by source offset, by
 * ordinal among tables and by object identity.
 */
#include "Preview/Clipboard/AttachmentLookups.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/MemoryPageHost.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
namespace A = PageAttribute;

const QByteArray page = "Intro *text*\n\n![Chart](img/chart.png)\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                        "```\nx = 1\ny\n```\n\nLast [^1]: no\n";

struct Rendered
{
    // Takes the text and style out of the snapshot, so a test can use them after the host, a
    // temporary, is gone.
    Rendered()
    {
        const auto snapshot = MemoryPageHost(page).renderCurrent();
        text = snapshot->pageText.string;
        style = snapshot->editStyle;
    }
    QList<qsizetype> attachments() const
    {
        QList<qsizetype> found;
        for (qsizetype i = 0; i < text.length(); ++i) {
            if (text.object<PageAttachment>(A::attachment, i))
                found.append(i);
        }
        return found;
    }
    AttributedText text;
    PageEditing::Style style;
};

TEST(PageLookups, MediaAndTablesAreFoundByOffsetOrdinalAndIdentity)
{
    const Rendered rendered;
    const AttributedText &text = rendered.text;
    qsizetype image = -1;
    qsizetype table = -1;
    for (qsizetype index : rendered.attachments()) {
        const auto attachment = text.object<PageAttachment>(A::attachment, index);
        if (attachment->content.tag == PageAttachment::Content::Tag::image)
            image = index;
        if (attachment->content.tag == PageAttachment::Content::Tag::table)
            table = index;
    }
    ASSERT_GE(image, 0);
    ASSERT_GE(table, 0);
    const qint64 imageOffset = page.indexOf("![Chart]");
    EXPECT_EQ(PageLookups::mediaSourceOffset(text, image), imageOffset);
    EXPECT_EQ(PageLookups::locationOfMediaOffset(text, imageOffset), image);
    // Only the exact first byte of the image matches; one byte into it finds nothing.
    EXPECT_EQ(PageLookups::locationOfMediaOffset(text, imageOffset + 1), std::nullopt);
    EXPECT_EQ(PageLookups::mediaSourceOffset(text, table), std::nullopt);

    const auto found = PageLookups::tableAttachmentWithOrdinal(text, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->second, table);
    EXPECT_EQ(PageLookups::locationOfAttachment(text, found->first.get()), table);
    EXPECT_FALSE(PageLookups::tableAttachmentWithOrdinal(text, 1));
    // Identity goes by object, not by content: an attachment that was never put into the text has
    // no location.
    const PageAttachment stranger({}, PageStyle{});
    EXPECT_FALSE(PageLookups::locationOfAttachment(text, &stranger));
}

TEST(PageLookups, SourceOffsetRunsAreInTextOrder)
{
    const Rendered rendered;
    const QList<PageLookups::SourceOffsetRun> runs = PageLookups::sourceOffsetRuns(rendered.text);
    // Without enough runs the loop below would pass with little or nothing compared.
    ASSERT_GE(runs.size(), 4);
    for (qsizetype i = 1; i < runs.size(); ++i) {
        // Runs may touch but not overlap, while their source offsets must strictly increase, so no
        // two runs share one.
        EXPECT_GE(runs[i].location, runs[i - 1].location + runs[i - 1].length);
        EXPECT_GT(runs[i].offset, runs[i - 1].offset);
    }
    for (const auto &run : runs)
        EXPECT_EQ(PageLookups::locationOfSourceOffset(rendered.text, run.offset), run.location);
    const qsizetype imageAt = rendered.text.string().indexOf(QChar(PageAttachment::character));
    // The range also covers the first paragraph, whose offset is 0, yet the image's offset is the
    // answer.
    EXPECT_EQ(PageLookups::sourceOffsetInRange(rendered.text, {0, imageAt + 1}), page.indexOf("![Chart]"));
    EXPECT_EQ(PageLookups::sourceOffsetInRange(rendered.text, {0, 1}), 0);
}

TEST(PageLookups, SourceOffsetInContainer)
{
    const Rendered rendered;
    const QString &string = rendered.text.string();
    const struct
    {
        const char *name;
        // A position in the rendered text, while expected is the matching one in the source. After
        // "text" that is 12, the length of "Intro *text*", so the closing asterisk is passed as
        // well. An attachment has no offset in this lookup.
        qsizetype index;
        std::optional<qint64> expected;
    } cases[] = {
        {"start of the first paragraph", 0, 0},
        {"inside plain text", string.indexOf(QStringLiteral("tro")), 2},
        {"end of a paragraph's run", string.indexOf(QStringLiteral("text")) + 4, page.indexOf("\n\n![")},
        {"second code line", string.indexOf(QStringLiteral("y\n")), page.indexOf("y\n```")},
        {"an attachment", string.indexOf(QChar(PageAttachment::character)), std::nullopt},
    };
    for (const auto &row : cases)
        EXPECT_EQ(PageLookups::sourceOffsetInContainer(rendered.text, row.index, rendered.style), row.expected)
            << row.name;
}

} // namespace
} // namespace Tarvel
