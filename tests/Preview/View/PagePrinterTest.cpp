/*
 * Exports rendered pages to PDF and reads the files back to check page breaks, text, pictures and
 * links. Markdown is rendered through an in-memory host into a page text, a printout is built from
 * that and an image cache, and the PDF is written once the printout says its pictures are ready.
 * Most checks use the text that the PDF library extracts; pictures are checked by rendering the
 * page and counting pixels, links by searching the raw bytes. The last tests call the job title
 * and page break functions directly, without a PDF.
 */
#include "Preview/View/PagePrinter.h"

#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/ImageCache.h"

#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

// The host lives just for this call, and the page text is returned by value, so it outlives the
// host. Without a folder the host's root stays at its default, which is enough for pages without
// pictures.
PageText renderPage(const QByteArray &bytes, const QString &folder = {})
{
    MemoryPageHost host(bytes);
    if (!folder.isEmpty())
        host.settings.root = QUrl::fromLocalFile(folder + u'/');
    return host.renderCurrent()->pageText;
}

// A4 is 210 by 297 mm, so margins of 20 leave 170 by 257 mm for the content.
QPageLayout a4()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
}

// The text of each page of a PDF file.
QStringList pdfPages(const QString &path)
{
    // A file that can't be loaded gives an empty list, so callers check the size before they take
    // a page from it.
    QPdfDocument pdf;
    if (pdf.load(path) != QPdfDocument::Error::None)
        return {};
    QStringList pages;
    for (int page = 0; page < pdf.pageCount(); ++page)
        pages.append(pdf.getAllText(page).text());
    return pages;
}

// Exports once the pictures are in, as the export flow does.
bool exportWhenReady(PagePrint &print, const QString &path)
{
    // The callback may come at once or from a later turn of the event loop; waiting on a flag
    // covers both. After ten seconds without it the result is false and no file is written.
    bool ready = false;
    print.whenReady([&] { ready = true; });
    if (!QTest::qWaitFor([&] { return ready; }, 10000))
        return false;
    return print.writePDF(path, a4());
}

// The blank line after each body line makes it a paragraph of its own, which gives the printout
// many places to break. The two headings mark the start and the end of the text.
QByteArray longPage(int lines)
{
    QByteArray bytes = "# Installation guide\n\n";
    for (int i = 1; i <= lines; ++i)
        bytes += "Body line " + QByteArray::number(i) + " of the guide.\n\n";
    return bytes + "## Closing words\n\nThe end.\n";
}

// One row of the export test: a page and the range its page count must lie in. It is a range
// because line heights depend on the fonts of the machine.
struct PdfCase
{
    const char *name;
    QByteArray page;
    int minPages;
    int maxPages;
    int bodyLines; // "Body line n of" for 1 … n must each appear exactly once
};

// Empty on purpose: it ties the row type to the name under which the parameterised test and its
// rows are registered.
class PagePrinterPdfTest : public ::testing::TestWithParam<PdfCase>
{
};

TEST_P(PagePrinterPdfTest, ExportedPdfHoldsHeadingsOnTheirPagesAndEveryLineOnce)
{
    const PdfCase &row = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    PagePrint print(renderPage(row.page), ImageCache::shared());
    ASSERT_TRUE(exportWhenReady(print, path));

    const QStringList pages = pdfPages(path);
    ASSERT_GE(pages.size(), row.minPages);
    ASSERT_LE(pages.size(), row.maxPages);
    // The headings at both ends show that the pages are in order and that the text was exported
    // through to its end.
    EXPECT_TRUE(pages.first().contains(QStringLiteral("Installation guide"))) << pages.first().toStdString();
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Closing words"))) << pages.last().toStdString();
    for (const QString &text : pages)
        EXPECT_FALSE(text.trimmed().isEmpty()) << "a blank page";
    // Joined with a newline so that the last word of one page and the first of the next don't run
    // together.
    const QString all = pages.join(u'\n');
    for (int i = 1; i <= row.bodyLines; ++i) {
        const QString line = QStringLiteral("Body line %1 of").arg(i);
        EXPECT_EQ(all.count(line), 1) << line.toStdString();
    }
}

// For the long page 3 to 12 pages means between 40 and 10 body lines a page. The names become part
// of the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pages, PagePrinterPdfTest,
                         ::testing::Values(PdfCase{"short", longPage(3), 1, 1, 3},
                                           PdfCase{"long", longPage(120), 3, 12, 120}),
                         [](const auto &info) { return std::string(info.param.name); });

// Exports a page with a solid red picture and looks for red in the rendered result, since
// extracted text says nothing about pictures.
TEST(PagePrinterTest, ExportedPdfShowsThePagesPicture)
{
    QTemporaryDir dir;
    QImage picture(240, 120, QImage::Format_RGB32);
    picture.fill(QColor(220, 0, 0));
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("chart.png"))));
    ImageCache cache; // nothing decoded yet: the print waits for the picture
    PagePrint print(renderPage("# Chart\n\n![Chart](chart.png)\n\nAfter the chart.\n", dir.path()), cache);
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(exportWhenReady(print, path));

    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    ASSERT_EQ(pdf.pageCount(), 1);
    // A4 measures about 595 by 842 points, so one pixel stands for one point.
    const QImage page = pdf.render(0, QSize(595, 842));
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The comparison adds 1 for a red pixel and 0 otherwise. White paper fails on green
            // and black text on red, while the limits still accept slightly changed reds.
            red += c.red() > 180 && c.green() < 60 && c.blue() < 60;
        }
    // A picture of about 45 by 23 points would be enough, so the check does not depend on the
    // scale it is printed at.
    EXPECT_GT(red, 1000);
    EXPECT_TRUE(pdf.getAllText(0).text().contains(QStringLiteral("After the chart.")));
}

// Each cell's text must be extractable from the PDF, so the table has to be printed as text and
// not as a picture.
TEST(PagePrinterTest, ExportedPdfHoldsTheTablesCellTexts)
{
    QTemporaryDir dir;
    ImageCache cache;
    PagePrint print(renderPage("# Moons\n\n| Planet | Moons |\n|---|--:|\n| Jupiter | 95 |\n| Saturn | 146 |\n\n"
                               "After the table.\n"),
                    cache);
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(exportWhenReady(print, path));
    const QStringList pages = pdfPages(path);
    ASSERT_EQ(pages.size(), 1);
    for (const char *text : {"Planet", "Moons", "Jupiter", "95", "Saturn", "146", "After the table."})
        EXPECT_TRUE(pages[0].contains(QLatin1String(text))) << text;
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Table:")));
}

// A picture inside a table cell must hold back the export just as one in the text does; otherwise
// the cell would be printed empty.
TEST(PagePrinterTest, ExportedPdfWaitsForThePicturesInTableCells)
{
    QTemporaryDir dir;
    // Large enough that decoding it takes longer than a turn of the event loop.
    QImage picture(3000, 2000, QImage::Format_RGB32);
    picture.fill(QColor(220, 0, 0));
    // Puts one slightly different pixel in every seventh row, at a shifting column: row 7 gets
    // column 91, row 231 gets 3003 modulo 3000, which is 3. The image is then not one flat colour,
    // yet these pixels still count as red.
    for (int y = 0; y < picture.height(); y += 7)
        picture.setPixelColor((y * 13) % picture.width(), y, QColor(221, 1, 1));
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("swatch.png"))));
    ImageCache cache;
    PagePrint print(renderPage("# Swatches\n\n| Name | Swatch |\n|---|---|\n| Red | ![Red](swatch.png) |\n", dir.path()),
                    cache);
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(exportWhenReady(print, path));

    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    const QImage page = pdf.render(0, QSize(595, 842));
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 60 && c.blue() < 60;
        }
    // The limit is lower than for a picture in the text, as one in a cell may be printed much
    // smaller.
    EXPECT_GT(red, 100);
}

// The page view's mirror keeps no link targets; the printout's own does, so that
// the PDF's links are there.
TEST(PagePrinterTest, ExportedPdfHoldsALinkForEachLinkOfThePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    PagePrint print(renderPage("# Links\n\nSee [the guide](guide.md) and [the site](https://example.com/).\n"),
                    ImageCache::shared());
    ASSERT_TRUE(exportWhenReady(print, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Counts the link annotations in the file's raw bytes. At least two, because one link may take
    // more than one annotation.
    EXPECT_GE(bytes.count("/Subtype /Link"), 2);
    // The targets in the file are numbered from zero in place of the addresses in the markdown, so
    // the page's two links are 0 and 1.
    EXPECT_TRUE(bytes.contains("tarvel-link:0"));
    EXPECT_TRUE(bytes.contains("tarvel-link:1"));
}

// A code block prints as its code: the header with its language field and buttons
// is the editor's, not the page's.
TEST(PagePrinterTest, ExportedPdfLeavesOutTheCodeBlocksHeader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    // The word "swift" stands only on the fence line, so finding it in the PDF in any casing would
    // mean that the header was printed.
    PagePrint print(renderPage("# Sample\n\n```swift\nlet answer = 42\n```\n\nAfter the code.\n"),
                    ImageCache::shared());
    ASSERT_TRUE(exportWhenReady(print, path));
    // If the file could not be read the text is empty, and the first two checks below fail.
    const QString text = pdfPages(path).join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("let answer = 42"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("After the code."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("swift"), Qt::CaseInsensitive)) << text.toStdString();
}

// The title comes from rendered text, so the heading's marker is not in it; a code block of two
// lines gives its first line, and an empty page an empty title.
TEST(PagePrinterTest, JobTitleIsTheFirstLineOfTheFirstBlockWithText)
{
    EXPECT_EQ(PagePrint::jobTitle(renderPage("# Release notes\n\nText.\n")), QStringLiteral("Release notes"));
    EXPECT_EQ(PagePrint::jobTitle(renderPage("```\nmake install\nmake test\n```\n")), QStringLiteral("make install"));
    EXPECT_EQ(PagePrint::jobTitle(renderPage("")), QString());
}

TEST(PageBreaksTest, PagesEndAtLineBottomsAndCutOnlyLinesTallerThanAPage)
{
    // Bottoms are the lower edges of the lines, ascending from the top of the content; breaks are
    // where pages end, in the same measure. With lines ending at 40, 80, 120 and 160 and a height
    // of 100, the first page ends at 80 because 120 would not fit; the next reaches to 180 and
    // ends at 160. A single line of 250 is cut at 100 and 200.
    struct Row
    {
        const char *name;
        QList<double> bottoms;
        double pageHeight;
        QList<double> breaks;
    } rows[] = {
        {"fits on one page", {10, 20, 30}, 100, {30}},
        {"breaks after the last whole line", {40, 80, 120, 160}, 100, {80, 160}},
        {"a line taller than a page is cut", {250}, 100, {100, 200, 250}},
        {"exact fit", {50, 100, 150, 200}, 100, {100, 200}},
    };
    // In each row the last break is the last line's bottom, so a final page that is partly filled
    // counts too. In the exact fit, a line ending right at the page's height still belongs to that
    // page.
    for (const Row &row : rows)
        EXPECT_EQ(pageBreaks(row.bottoms, row.pageHeight), row.breaks) << row.name;
}

} // namespace
} // namespace Tarvel
