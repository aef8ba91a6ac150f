/*
 * Covers what happens to a page before any dialog or printer is involved: picking the page from
 * the selection, fixing the render settings, turning bytes into text and proposing a PDF name. The
 * tests share the small tree from docs() but no state, and none of them creates the files its URLs
 * name. The bytes to render are passed in as literals.
 */
#include "Tarvel/Printing/PrintSource.h"

#include "Workspace/DocumentationTree.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

DocumentationTree docs()
{
    const QUrl root = QUrl::fromLocalFile(QStringLiteral("/docs/"));
    // The fourth value is the page's file. Of the three nodes only this one has it, so only this
    // one can be printed.
    TreeNode guide{QStringLiteral("guide"), TreeNode::Kind::page, QStringLiteral("The Guide"),
                   QUrl::fromLocalFile(QStringLiteral("/docs/guide.md")), {}, {}};
    TreeNode bare{QStringLiteral("bare"), TreeNode::Kind::section, QStringLiteral("Bare"), std::nullopt, {}, {}};
    TreeNode untitled{QStringLiteral("untitled"), TreeNode::Kind::page, QStringLiteral("Untitled"), std::nullopt,
                      {}, {}};
    return DocumentationTree(root, QStringLiteral("Docs"), std::nullopt, {guide, bare, untitled});
}

TEST(PrintSourceTest, OnlyASelectedPageWithAFileCanBePrinted)
{
    const DocumentationTree tree = docs();
    struct Row
    {
        const char *name;
        std::optional<QString> selection;
        bool printable;
    } rows[] = {
        {"nothing selected", std::nullopt, false},
        {"a page with its file", QStringLiteral("guide"), true},
        {"a section without a section page", QStringLiteral("bare"), false},
        {"a new page without a file yet", QStringLiteral("untitled"), false},
        {"a page no longer in the tree", QStringLiteral("gone"), false},
    };
    // No open document is passed here, so the outcome rests on the selection and the tree alone.
    for (const Row &row : rows)
        EXPECT_EQ(PrintSource::of(row.selection, tree, std::nullopt).has_value(), row.printable) << row.name;

    // The open document's bytes, unsaved edits included, are what is printed.
    const auto source = PrintSource::of(QStringLiteral("guide"), tree, QByteArray("# Edited\n"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->bytes, QByteArray("# Edited\n"));
}

TEST(PrintSourceTest, RendersAtZoomOneWithoutEditingAidsAndRefusesBytesThatAreNoText)
{
    // The page file is expected relative to the tree's root: /docs/guide.md under /docs/ gives
    // guide.md.
    const PageRenderSettings settings =
        PrintRendering::settings(docs(), QUrl::fromLocalFile(QStringLiteral("/docs/guide.md")), true);
    EXPECT_EQ(settings.pageFile, QStringLiteral("guide.md"));
    EXPECT_EQ(settings.style.zoom, 1.0);
    EXPECT_FALSE(settings.style.codeLineNumbers);
    EXPECT_FALSE(settings.style.diagramChrome);
    EXPECT_FALSE(settings.offersTitleLine);

    struct Row
    {
        const char *name;
        // The NUL row passes its length, 15, because a QByteArray made from a plain literal would
        // end at the NUL and hold only the valid text before it.
        QByteArray bytes;
        bool rendered;
    } rows[] = {
        {"text", "# Guide\n\nBody.\n", true},
        {"invalid UTF-8", "# Guide\n\n\xff\xfe body\n", false},
        {"a NUL byte", QByteArray("# Guide\n\0 body\n", 15), false},
    };
    for (const Row &row : rows) {
        const auto text = PrintRendering::render(row.bytes, settings);
        EXPECT_EQ(text.has_value(), row.rendered) << row.name;
        // Refused bytes give an empty optional, so the text is looked at only when there is some.
        if (text) {
            EXPECT_TRUE(text->string.string().contains(QStringLiteral("Guide"))) << row.name;
        }
    }
}

// The printout follows the setting: a diagram fence prints drawn (an attachment
// instead of its code) with diagrams on, and as its code with them off.
TEST(PrintSourceTest, ADiagramFencePrintsDrawnOrAsItsCodeByTheSetting)
{
    for (bool drawDiagrams : {true, false}) {
        const PageRenderSettings settings =
            PrintRendering::settings(docs(), QUrl::fromLocalFile(QStringLiteral("/docs/guide.md")), drawDiagrams);
        EXPECT_EQ(settings.style.drawsDiagrams, drawDiagrams);
        EXPECT_FALSE(settings.style.diagramChrome);
        const auto text = PrintRendering::render("# Flow\n\n```mermaid\ngraph TD; Start-->Finish\n```\n", settings);
        ASSERT_TRUE(text.has_value());
        // The fence's source must be present exactly when drawing is off, so one comparison covers
        // both passes.
        EXPECT_EQ(text->string.string().contains(QStringLiteral("graph TD; Start-->Finish")), !drawDiagrams)
            << drawDiagrams << ": " << text->string.string().toStdString();
    }
}

TEST(PrintSourceTest, ProposesThePageFileNameWithPdf)
{
    // Only the last suffix is replaced and the folder is dropped: release.v2.md keeps its .v2 and
    // becomes release.v2.pdf.
    struct Row
    {
        const char *file;
        const char *proposed;
    } rows[] = {
        {"/docs/guide.md", "guide.pdf"},
        {"/docs/setup/README.md", "README.pdf"},
        {"/docs/release.v2.md", "release.v2.pdf"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PrintRendering::proposedPDFName(QUrl::fromLocalFile(QString::fromUtf8(row.file))),
                  QString::fromUtf8(row.proposed))
            << row.file;
}

} // namespace
} // namespace Tarvel
