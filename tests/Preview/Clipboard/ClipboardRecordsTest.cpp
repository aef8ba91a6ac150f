/*
 * Checks the records that carry copied Markdown, media and page links, both as written bytes and
 * as read back. Readers accept members in another order but return nothing for damaged or
 * incomplete records. Media Markdown is also rewritten for the page it is pasted into, and the
 * file's real place decides whether and how it can be linked. Pasted text, last of all, has its
 * line breaks turned into those of the page.
 */
#include "Preview/Clipboard/ClipboardFormats.h"
#include "Preview/Clipboard/MarkdownClipboard.h"
#include "Preview/Clipboard/MediaPasteboard.h"
#include "Preview/Clipboard/PageLinkPasteboard.h"
#include "Preview/PreviewTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

TEST(ClipboardRecords, MarkdownRecordIsCompactInFixedOrderWithEscapedSlashes)
{
    const MarkdownClipboard::Copied copied{QStringLiteral("See [a](b/c.md) \"q\"\n\tnext é"), true};
    EXPECT_EQ(MarkdownClipboard::encode(copied),
              QByteArray(R"({"markdown":"See [a](b\/c.md) \"q\"\n\tnext )") + "\xC3\xA9" + "\",\"isBlocks\":true}");
    EXPECT_EQ(MarkdownClipboard::decode(MarkdownClipboard::encode(copied)), copied);
}

TEST(ClipboardRecords, MediaRecordRoundTrips)
{
    const MediaPasteboard::Media media{QStringLiteral("/docs/img/a b.png"), QStringLiteral("![A \\u0001](img/a%20b.png)")};
    // The first 31 bytes run up to the comma after the file member, which fixes that member as the
    // first and its slashes as escaped.
    EXPECT_EQ(MediaPasteboard::encode(media).left(31), QByteArray(R"({"file":"\/docs\/img\/a b.png",)"));
    EXPECT_EQ(MediaPasteboard::decode(MediaPasteboard::encode(media)), media);
    const MediaPasteboard::Media control{QStringLiteral("/x"), QString(QChar(1)) + QChar(0x2028)};
    EXPECT_EQ(MediaPasteboard::decode(MediaPasteboard::encode(control)), control);
}

struct RecordCase
{
    const char *name;
    QByteArray bytes;
    bool readable;
};

TEST(ClipboardRecords, ReadersAcceptAnyOrderAndRejectBadRecords)
{
    // Both members are needed with their exact JSON types, so the string "true" does not pass for
    // a boolean, while unknown members are ignored.
    const RecordCase markdownCases[] = {
        {"reordered with extra member", R"({"isBlocks":false,"x":1,"markdown":"m"})", true},
        {"missing isBlocks", R"({"markdown":"m"})", false},
        {"isBlocks as a string", R"({"markdown":"m","isBlocks":"true"})", false},
        {"markdown as a number", R"({"markdown":1,"isBlocks":true})", false},
        {"an array", R"([{"markdown":"m","isBlocks":true}])", false},
        {"truncated", R"({"markdown":"m","isBl)", false},
        {"not JSON", "\xFF\xFE", false},
        {"empty", "", false},
    };
    for (const RecordCase &row : markdownCases)
        EXPECT_EQ(MarkdownClipboard::decode(row.bytes).has_value(), row.readable) << row.name;
    // The loop only asks whether a value came back; the accepted row is compared in full here.
    EXPECT_EQ(MarkdownClipboard::decode(markdownCases[0].bytes), (MarkdownClipboard::Copied{QStringLiteral("m"), false}));

    // The delimiter j is needed where the Markdown holds )", which would end a plain raw string
    // early.
    const RecordCase mediaCases[] = {
        {"reordered with extra member", R"j({"markdown":"![](a.png)","n":null,"file":"/docs/a.png"})j", true},
        {"missing file", R"j({"markdown":"![](a.png)"})j", false},
        {"file as null", R"j({"file":null,"markdown":"![](a.png)"})j", false},
        {"markdown as an object", R"({"file":"/a","markdown":{}})", false},
        {"a string", R"("file")", false},
        {"trailing garbage", R"({"file":"/a","markdown":"m"} x)", false},
    };
    for (const RecordCase &row : mediaCases)
        EXPECT_EQ(MediaPasteboard::decode(row.bytes).has_value(), row.readable) << row.name;
}

struct MediaCase
{
    const char *name;
    QString file;
    QString markdown;
    QString pageID;
    std::optional<QString> expected;
};

TEST(MediaPasteboard, MarkdownIsRewrittenForThePageItIsPastedInto)
{
    // The link is built from the file's path relative to the page's folder: from guide/setup.md,
    // /docs/img/chart.png becomes ../img/chart.png. The folder test goes by whole path parts, so
    // /docsextra is not inside /docs, and /docs/../etc/passwd counts as /etc/passwd.
    const MediaCase cases[] = {
        {"image into a sub-folder page", "/docs/img/chart.png", "![Chart](img/chart.png \"T\")", "guide/setup.md",
         QStringLiteral("![Chart](../img/chart.png \"T\")")},
        {"image with a space", "/docs/img/my chart.png", "![](<img/my chart.png>)", "page.md",
         QStringLiteral("![](img/my%20chart.png)")},
        {"html image keeps its attributes", "/docs/img/a.png", "<img src=\"img/a.png\" width=\"50%\">",
         "guide/p.md", QStringLiteral("<img src=\"../img/a.png\" width=\"50%\">")},
        {"file chip loses its link title", "/docs/files/report.pdf", "[Report](files/report.pdf \"Q3\")",
         "guide/p.md", QStringLiteral("[Report](../files/report.pdf)")},
        {"file outside the folder", "/elsewhere/a.png", "![](a.png)", "page.md", std::nullopt},
        {"a folder that only shares a prefix", "/docsextra/a.png", "![](a.png)", "page.md", std::nullopt},
        {"escape above the folder", "/docs/../etc/passwd", "[p](passwd)", "page.md", std::nullopt},
        {"reference image", "/docs/a.png", "![A][ref]", "page.md", std::nullopt},
        {"plain text", "/docs/a.png", "just text", "page.md", std::nullopt},
    };
    for (const MediaCase &row : cases)
        EXPECT_EQ(MediaPasteboard::markdownForPage({row.file, row.markdown}, row.pageID, QStringLiteral("/docs")),
                  row.expected)
            << row.name;
}

TEST(MediaPasteboard, SymbolicLinksAreResolvedBeforeTheFolderTest)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    ASSERT_TRUE(root.isValid() && outside.isValid());
    QFile secret(outside.path() + QStringLiteral("/secret.png"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    QFile inside(root.path() + QStringLiteral("/inside.png"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    ASSERT_TRUE(QFile::link(secret.fileName(), root.path() + QStringLiteral("/escape.png")));
    // A second way into the documentation folder, while the link made before it leads out.
    ASSERT_TRUE(QFile::link(root.path(), outside.path() + QStringLiteral("/alias")));

    const MediaPasteboard::Media escaping{root.path() + QStringLiteral("/escape.png"), QStringLiteral("![](escape.png)")};
    EXPECT_EQ(MediaPasteboard::markdownForPage(escaping, QStringLiteral("page.md"), root.path()), std::nullopt);
    // The folder reached through a link of its own is the same folder.
    const MediaPasteboard::Media aliased{outside.path() + QStringLiteral("/alias/inside.png"), QStringLiteral("![](x.png)")};
    // The name comes from the resolved file, inside.png, not from the x.png in the copied
    // Markdown.
    EXPECT_EQ(MediaPasteboard::markdownForPage(aliased, QStringLiteral("page.md"), root.path()),
              QStringLiteral("![](inside.png)"));
}

TEST(PageLinkPasteboard, TitleEscapesAndPathWrapping)
{
    EXPECT_EQ(PageLinkPasteboard::markdown(QStringLiteral("A [draft]"), QStringLiteral("notes/my page.md")),
              QStringLiteral("[A \\[draft\\]](<notes/my page.md>)"));
    // The typed backslash is doubled and the bracket gets one of its own, so a\[b becomes a\\\[b.
    // Escaping the bracket first would double its new backslash as well and leave the bracket
    // bare.
    EXPECT_EQ(PageLinkPasteboard::markdown(QStringLiteral("a\\[b"), QStringLiteral("p(1).md")),
              QStringLiteral("[a\\\\\\[b](<p(1).md>)"));
    EXPECT_EQ(PageLinkPasteboard::wrappedDestination(QStringLiteral("plain/path.md")), QStringLiteral("plain/path.md"));
    const PageLinkPasteboard::PageLink link{QStringLiteral("notes/my page.md"), QStringLiteral("A [draft]")};
    EXPECT_EQ(PageLinkPasteboard::value(link), QStringLiteral("notes/my page.md\nA [draft]"));
    EXPECT_EQ(PageLinkPasteboard::read(PageLinkPasteboard::value(link)), link);
}

TEST(PageLinkPasteboard, ReadingValues)
{
    using PageLinkPasteboard::PageLink;
    // The first line break ends the path, and the rest, further breaks included, is the title.
    // With no break the last path part serves as title, so a/b.md gets b.md, while an empty title
    // after a break stays empty. An empty path makes the value unreadable.
    const std::pair<QString, std::optional<PageLink>> cases[] = {
        {QStringLiteral("a/b.md\nTitle\nmore"), PageLink{QStringLiteral("a/b.md"), QStringLiteral("Title\nmore")}},
        {QStringLiteral("a/b.md\n"), PageLink{QStringLiteral("a/b.md"), QString()}},
        {QStringLiteral("a/b.md"), PageLink{QStringLiteral("a/b.md"), QStringLiteral("b.md")}},
        {QStringLiteral("\nTitle"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(PageLinkPasteboard::read(value), expected) << value.toStdString();
}

TEST(ClipboardFormats, PastedLineBreaksBecomeThePagesOwn)
{
    // A \r\n pair counts as one break. In "a\r\r\nb" that makes two breaks, a lone \r and a pair,
    // so two \r come out.
    const struct
    {
        QString text, lineEnding, expected;
    } cases[] = {
        {"a\r\nb\rc\nd", "\n", "a\nb\nc\nd"},
        {"a\r\nb\rc\nd", "\r\n", "a\r\nb\r\nc\r\nd"},
        {"a\r\r\nb", "\r", "a\r\rb"},
        {"none", "\r\n", "none"},
    };
    for (const auto &row : cases)
        EXPECT_EQ(ClipboardFormats::pageLineBreaks(row.text, row.lineEnding), row.expected) << row.text.toStdString();
}

} // namespace
} // namespace Tarvel
