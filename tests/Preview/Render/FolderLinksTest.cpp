/*
 * Follows links from files on disk to the rendered page. The test writes a small folder, scans it
 * into a tree, builds a LinkIndex from the tree and the page sources, and renders a page with a
 * resolver bound to that index. It then compares the five links of the paragraph in order.
 */
#include "PreviewTestSupport.h"

#include "Workspace/LinkIndex.h"
#include "Workspace/TreeScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvel;
using namespace Tarvel::Testing;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, as opening a file for writing does not; "files/manual.pdf"
    // needs this.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Links of a page resolved by the folder's own link index, as the page area binds it.
TEST(FolderLinks, RenderLinksFollowTheLinkIndex)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray page = "## Top\n\n[a](other.md#h) [b](#top) [c](missing.md) [d](files/manual.pdf) [e](other.md#nowhere)\n";
    write(dir.filePath(QStringLiteral("page.md")), page);
    write(dir.filePath(QStringLiteral("other.md")), "# H\n");
    write(dir.filePath(QStringLiteral("files/manual.pdf")), "%PDF");
    const TreeScanner::ScanResult scanned = TreeScanner().scan(QUrl::fromLocalFile(dir.path()));
    // Points into scanned, which must stay alive as long as the tree is used. It is null if the
    // scan gave another alternative.
    const auto *tree = std::get_if<DocumentationTree>(&scanned);
    ASSERT_TRUE(tree);
    QHash<QString, QByteArray> sources;
    for (const QString &id : {QStringLiteral("page.md"), QStringLiteral("other.md")}) {
        QFile file(dir.filePath(id));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        sources.insert(id, file.readAll());
    }
    const QString root = dir.path();
    // Captures the path by value, so the callback does not depend on the local variable for as
    // long as the index keeps it.
    const LinkIndex index = LinkIndex::make(*tree, sources, [root](const QString &path) {
        return QFileInfo::exists(root + QLatin1Char('/') + path);
    });
    const LinkResolver resolve = [&](const QString &destination) {
        return index.resolve(destination, QStringLiteral("page.md"), QStringLiteral("page.md"));
    };
    const MarkdownDocument document(page);
    const QList<RenderBlock> blocks = RenderModel::build(document, QUrl::fromLocalFile(root + QLatin1Char('/')),
                                                         QStringLiteral("page.md"), false, std::nullopt, resolve);
    ASSERT_EQ(blocks.size(), 2);
    QList<RenderLink> links;
    for (const InlineRun &run : blocks[1].kind.runs()) {
        // A link can span several runs, so equal neighbours count once. The two broken links don't
        // merge because the file link stands between them.
        if (run.link && (links.isEmpty() || links.last() != *run.link))
            links.append(*run.link);
    }
    ASSERT_EQ(links.size(), 5);
    // The heading "# H" gives the anchor "h", which the link's fragment matches.
    EXPECT_EQ(links[0].target, RenderLink::Target::page(QStringLiteral("other.md"), QStringLiteral("h")));
    EXPECT_FALSE(links[0].problem);
    EXPECT_EQ(links[1].target, RenderLink::Target::sameDocument(QStringLiteral("top")));
    EXPECT_EQ(links[2].target, RenderLink::Target::broken());
    EXPECT_TRUE(links[2].problem);
    EXPECT_EQ(links[3].target.tag, RenderLink::Target::Tag::file);
    EXPECT_EQ(links[3].target.url, QUrl::fromLocalFile(root + QStringLiteral("/files/manual.pdf")));
    // The page exists but has no heading for the fragment; that breaks the link just as an absent
    // file does.
    EXPECT_EQ(links[4].target, RenderLink::Target::broken());
    EXPECT_TRUE(links[4].problem);
}
