/*
 * Checks how a diagram gets from a fence or a file to the screen, the clipboard, the printed page
 * and a table cell. Some tests apply plain rules to tables of cases: failure texts, heights, tab
 * scrolling and page filtering. Others drive real views and a real drawing engine, whose answers
 * come later through the event loop, so they wait for a settled state before they read a result.
 * The drawing service, the shared diagram files, the page choice and the clipboard belong to the
 * whole process, so sources and paths of a test's own keep it from seeing drawings made by
 * another.
 */
#include "Preview/View/Diagrams/DiagramActions.h"
#include "Preview/View/Diagrams/DiagramAttachmentView.h"
#include "Preview/View/Diagrams/DiagramBlockTexts.h"
#include "Preview/View/Diagrams/DiagramFileFooter.h"
#include "Preview/View/Diagrams/DiagramFiles.h"
#include "Preview/View/Diagrams/PagePicker.h"
#include "Preview/View/Diagrams/DiagramHeaderView.h"
#include "Preview/View/ImageCache.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/PagePrinter.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/Tables/CellImages.h"
#include "Preview/Tables/TableLayout.h"
#include "Preview/View/Tables/CellText.h"
#include "Preview/View/Diagrams/DiagramNotices.h"

#include "Diagrams/DiagramCache/DiagramDrawing.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfDocument>
#include <QRandomGenerator>
#include <QUuid>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace Tarvel {
namespace {

using Case = DiagramNotation::Case;

// A cold web engine on a loaded machine takes its time.
constexpr int drawingWaitMs = 120000;

struct FailureCase
{
    const char *name;
    DiagramFailure failure;
    Case notation;
    // Absent where diagramFailureText gives no text, as for a cancelled drawing.
    std::optional<QString> text;
    // GoogleTest finds this through the argument's type and prints the case name instead of the
    // bytes of the struct.
    friend void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }
};

class DiagramFailureTexts : public testing::TestWithParam<FailureCase>
{
};

TEST_P(DiagramFailureTexts, NameTheFailureInTheUsersWords)
{
    EXPECT_EQ(diagramFailureText(GetParam().failure, GetParam().notation), GetParam().text);
}

// Longer than the 200 characters a detail may have. The cut keeps 199 and adds the ellipsis, so
// the result is 200 long again.
const QString longLine = QString(230, u'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, DiagramFailureTexts,
    testing::Values(
        FailureCase{"FirstLineEndingInAColonTakesTheLastLine",
                    DiagramFailure::engine(u"Parse error on line 2:\n\n    graph TD; A-->\nExpecting 'NODE'"_qs), Case::mermaid,
                    u"Can’t draw this Mermaid diagram: Parse error on line 2: Expecting 'NODE'"_qs},
        FailureCase{"OnlyBreaksAndSpacesStayWhole", DiagramFailure::host(u" \n\t\r\n "_qs), Case::graphviz,
                    u"Can’t draw this Graphviz diagram:  \n\t\r\n "_qs},
        FailureCase{"AFormula", DiagramFailure::engine(u"  Undefined control sequence \\fracc\u2028more"_qs), Case::math,
                    u"Can’t draw this formula: Undefined control sequence \\fracc"_qs},
        FailureCase{"ALongDetailIsCutAt199WithAnEllipsis", DiagramFailure::engine(longLine), Case::mermaid,
                    u"Can’t draw this Mermaid diagram: "_qs + longLine.left(199) + QChar(0x2026)},
        FailureCase{"ADetailOf200Stays", DiagramFailure::engine(longLine.left(200)), Case::mermaid,
                    u"Can’t draw this Mermaid diagram: "_qs + longLine.left(200)},
        FailureCase{"TooLarge", DiagramFailure::tooLarge(), Case::plantuml, u"This diagram is too large to draw."_qs},
        FailureCase{"TooSlow", DiagramFailure::tooSlow(), Case::plantuml, u"This diagram took too long to draw."_qs},
        FailureCase{"CancelledChangesNothing", DiagramFailure::cancelled(), Case::mermaid, std::nullopt}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

PageAttachment diagramAttachment(const QString &source, bool chrome, bool preview = false, double zoom = 1)
{
    PageAttachment::Content content;
    content.tag = PageAttachment::Content::Tag::diagram;
    content.diagram = DiagramBlock{u"mermaid"_qs, source, preview, chrome};
    PageStyle style;
    // Zoom is not part of the diagram block; it reaches the height rule through the page style.
    style.zoom = zoom;
    return PageAttachment(content, style);
}

// The height the view is expected to give one line of source: 1.1 times the height of the system's
// fixed font at 12 pixels times the zoom, rounded up. A font height of 14 would give ceil(15.4) =
// 16. It is computed because the real value depends on the fonts installed.
double lineHeight(double zoom)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(std::lround(12 * zoom)));
    return std::ceil(1.1 * QFontMetricsF(font).height());
}

struct SizeCase
{
    const char *name;
    bool chrome;
    bool preview;
    double zoom;
    // Absent when no size is known; the case without one expects 160 in place of the drawing's
    // height.
    std::optional<QSizeF> drawn;
    double width;
    double expected; // without a failure
    friend void PrintTo(const SizeCase &c, std::ostream *out) { *out << c.name; }
};

class DiagramSizeRule : public testing::TestWithParam<SizeCase>
{
};

TEST_P(DiagramSizeRule, HeightFollowsTheDrawingTheHeaderAndTheInsets)
{
    const SizeCase &c = GetParam();
    // The case name makes the source different for each case, and nothing here draws it, so no
    // drawing kept for an equal source can supply a size.
    PageAttachment attachment = diagramAttachment(u"never drawn: size rule "_qs + QString::fromLatin1(c.name), c.chrome,
                                                  c.preview, c.zoom);
    attachment.diagramSize = c.drawn;
    EXPECT_DOUBLE_EQ(DiagramAttachmentView::heightFor(attachment, c.width, DiagramAppearance::light), c.expected);
}

// The expected heights are written as insets, header and drawing. An inset counts above and below,
// so 12 gives 24 and 8 gives 16. In the narrowest case the width of 10 is raised to 20, the
// drawing shrinks by 20 / 100 and its height of 50 becomes 10; the 8 in front of it is twice the
// plain inset of 4 at zoom 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagramSizeRule,
    testing::Values(
        // Framed: header 30, insets 12; a narrow drawing keeps its size.
        SizeCase{"NarrowKeepsItsSize", true, false, 1, QSizeF(200, 100), 600, 24 + 30 + 100},
        // 1000 wide in 600 − 24: scaled to 576 / 1000.
        SizeCase{"WideIsScaledDown", true, false, 1, QSizeF(1000, 100), 600, 24 + 30 + 57.6},
        // Plain at zoom 2: insets 8, no header, twice the height.
        SizeCase{"ZoomDoublesAPlainBlock", false, false, 2, QSizeF(100, 50), 600, 16 + 100},
        // A preview shows no header but the wider inset.
        SizeCase{"PreviewHasNoHeader", true, true, 1, QSizeF(100, 50), 600, 24 + 50},
        // The available width never falls below 20.
        SizeCase{"AvailableWidthAtLeast20", false, false, 1, QSizeF(100, 50), 10, 8 + 10},
        SizeCase{"NothingKnownLeavesRoom", true, false, 1, std::nullopt, 600, 24 + 30 + 160}),
    [](const testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

TEST(DiagramSizeRule, AFailureCountsUpTo40LinesOfSource)
{
    struct Row
    {
        const char *name;
        QString source;
        // The lines the height counts, not those the source has. CR LF is one break, a lone CR or
        // LF is one each, so "a\rb\n\nc" has three breaks and four lines. An empty source counts
        // as one line, and 100 lines stop at 40.
        int lines;
    } rows[] = {{"Empty", QString(), 1},
                {"ThreeWithCrLf", u"a\r\nb\r\nc"_qs, 3},
                {"LoneCrAndLf", u"a\rb\n\nc"_qs, 4},
                {"HundredLines", u"x\n"_qs.repeated(99) + u"x"_qs, 40}};
    for (const Row &row : rows) {
        PageAttachment attachment = diagramAttachment(row.source, false);
        attachment.diagramFailure = u"Bad"_qs;
        // The measure to compare with: the same failure over an empty source. What the message and
        // the insets take is in both heights and drops out of the difference.
        PageAttachment empty = diagramAttachment(QString(), false);
        empty.diagramFailure = u"Bad"_qs;
        const double one = DiagramAttachmentView::heightFor(empty, 600, DiagramAppearance::light);
        // Three lines are two line heights taller than the empty source, and the hundred lines are
        // 39 taller, not 99.
        EXPECT_DOUBLE_EQ(DiagramAttachmentView::heightFor(attachment, 600, DiagramAppearance::light),
                         one + (row.lines - 1) * lineHeight(1))
            << row.name;
    }
}

// A page view showing pages of the memory host with the page's own attachment views.
class DiagramPage : public testing::Test
{
protected:
    // The first call puts the view on the screen. A later call acts as an edit: it raises the
    // revision, renders the new bytes and hands them to the same view, so a test can see whether
    // attachment views are reused.
    void show(const QByteArray &bytes)
    {
        host.bytes = bytes;
        host.settings.style.drawsDiagrams = true;
        if (!shown) {
            // Set before the first page is shown, so that its diagrams get their views from this
            // factory.
            view.setAttachmentViewFactory(&media);
            Testing::showHostedPage(view, host);
            shown = true;
        } else {
            ++host.currentRevision;
            view.show(host.renderCurrent(), PageStyle{}, true);
            QApplication::processEvents();
        }
    }

    DiagramAttachmentView *diagram()
    {
        // Runs what the page has queued before the views are looked up. With none or with several
        // diagram views the answer is null, so a test never works on an arbitrary one.
        QApplication::processEvents();
        const auto views = view.viewport()->findChildren<DiagramAttachmentView *>();
        return views.size() == 1 ? views.first() : nullptr;
    }

    DiagramAttachmentView *settledDiagram()
    {
        // Looked up again on each poll, because rendering may put another view in place of the one
        // found before.
        DiagramAttachmentView *found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = diagram()) && found->isSettled(); }, drawingWaitMs);
        // Null when the wait ran out. A settled view may hold a drawing or a failure, so the
        // caller has to check which it got.
        return found && found->isSettled() ? found : nullptr;
    }

    // The order of these members matters: media is built from images, and the view, which is given
    // a pointer to media, is destroyed before both.
    ImageCache images;
    MediaAttachmentViews media{images};
    PageTextView view;
    Testing::MemoryPageHost host{QByteArray()};
    bool shown = false;
};

// Colours other than the first pixel's: a picture, not a blank area.
qsizetype distinctPixels(const QImage &image)
{
    // A fixed format makes the pixel values comparable whatever format the picture came in. A null
    // image counts as 0, as does an area of a single colour.
    const QImage picture = image.convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull())
        return 0;
    const QRgb first = picture.pixel(0, 0);
    qsizetype count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) != first;
    return count;
}

TEST_F(DiagramPage, AMermaidFenceIsDrawnAndABadSourceShowsItsFailure)
{
    show("# Flow\n\n```mermaid\ngraph TD; Start-->Finish\n```\n\nAfter.\n");
    DiagramAttachmentView *drawn = settledDiagram();
    ASSERT_NE(drawn, nullptr);
    ASSERT_TRUE(drawn->drawn().has_value()) << drawn->failure().value_or(QString()).toStdString();
    EXPECT_FALSE(drawn->failure());
    EXPECT_GT(drawn->drawn()->size.width(), 10);
    // The view shows the picture: its pixels vary, and its height is the picture's.
    EXPECT_TRUE(drawn->isVisible());
    // Checks what the widget paints, while the next line checks the picture it holds; a view that
    // has its picture but never repainted would pass only the second.
    EXPECT_GT(distinctPixels(drawn->grab().toImage()), 200);
    EXPECT_GT(distinctPixels(drawn->picture()), 200);
    // Laid out again at the picture's height once it came.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(drawn->height() - drawn->heightForWidth(drawn->width())) <= 1; }))
        << drawn->height() << " for " << drawn->heightForWidth(drawn->width());
    EXPECT_FALSE(drawn->showsPlaceholder());

    // Copy Image: a PDF, then a PNG at twice the size.
    ASSERT_TRUE(DiagramActions::copyImage(drawn));
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // value(0) gives a default string when there are no formats, so an empty clipboard fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(data->formats().value(0), u"application/pdf"_qs);
    EXPECT_EQ(data->data(u"application/pdf"_qs), drawn->drawn()->pdf);
    const QImage png = QImage::fromData(data->data(u"image/png"_qs), "PNG");
    // Doubled first and rounded up afterwards: a drawing 100.3 wide gives ceil(200.6) = 201
    // pixels.
    EXPECT_EQ(png.size(), QSize(int(std::ceil(drawn->drawn()->size.width() * 2)),
                                int(std::ceil(drawn->drawn()->size.height() * 2))));

    // Editing the fence to a bad source: the red message above the source.
    show("# Flow\n\n```mermaid\ngraph TD; Start-->\n```\n\nAfter.\n");
    DiagramAttachmentView *failed = nullptr;
    // The failure is part of the condition, so a settled view that still holds the earlier drawing
    // does not end the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (failed = diagram()) && failed->isSettled() && failed->failure(); },
                                drawingWaitMs));
    EXPECT_TRUE(failed->failure()->startsWith(u"Can’t draw this Mermaid diagram: "_qs))
        << failed->failure()->toStdString();
    // The words in front are 33 characters long and a detail has at most 200, so 233 is the
    // longest message and the 40 leave a little room.
    EXPECT_LE(failed->failure()->size(), 200 + 40);
}

TEST_F(DiagramPage, TwoQuickEditsShowOnlyTheLastDrawing)
{
    show("```mermaid\ngraph LR; One-->Two\n```\n");
    DiagramAttachmentView *first = settledDiagram();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->drawn().has_value());
    // Connected after the first drawing has settled, so the count covers the two edits alone.
    QSignalSpy settled(first, &DiagramAttachmentView::settled);

    show("```mermaid\ngraph LR; Three-->Four\n```\n");
    show("```mermaid\ngraph LR; Five-->Six-->Seven\n```\n");
    // The rest of the test reads through this pointer and the spy is attached to it, so the test
    // must stop here if the page made another view.
    ASSERT_EQ(diagram(), first) << "the attachment and its view are reused";
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->isSettled(); }, drawingWaitMs));
    ASSERT_TRUE(first->drawn().has_value());
    // A key is made from the notation, the source, the appearance and a number that stays 0 here.
    // The source is written without a line break at its end, as the fence's text reaches the view
    // without it.
    const DiagramKey last = DiagramAttachmentView::drawing().keyFor(
        Case::mermaid, u"graph LR; Five-->Six-->Seven"_qs, DiagramAttachmentView::appearanceOf(first), 0);
    EXPECT_EQ(DiagramAttachmentView::drawing().cachedDrawing(last), first->drawn());
    // The earlier request's answer came too, and was dropped: it never reached the view.
    const DiagramKey middle = DiagramAttachmentView::drawing().keyFor(
        Case::mermaid, u"graph LR; Three-->Four"_qs, DiagramAttachmentView::appearanceOf(first), 0);
    // That the earlier answer was dropped can only be shown once there is one, so this waits until
    // the middle drawing is in the cache.
    EXPECT_TRUE(QTest::qWaitFor([&] { return DiagramAttachmentView::drawing().cachedDrawing(middle).has_value(); },
                                drawingWaitMs));
    // Lets a callback queued along with that drawing run, so that a wrong update would show in the
    // comparison below.
    QApplication::processEvents();
    EXPECT_EQ(first->drawn(), DiagramAttachmentView::drawing().cachedDrawing(last));
    EXPECT_EQ(settled.count(), 2) << "one drawing and its cleared failure, for the last source only";
}

TEST_F(DiagramPage, APrintedPageHoldsTheDrawing)
{
    show("# Flow\n\n```mermaid\ngraph TD; Alpha-->Beta\n```\n");
    ASSERT_NE(settledDiagram(), nullptr);
    // A print job of its own draws the diagram again at paper's appearance and waits.
    PageRenderSettings settings = host.settings;
    // Without chrome the block is printed plain, with no header above the drawing.
    settings.style.diagramChrome = false;
    const std::shared_ptr<const PageSnapshot> snapshot = PageSnapshot::render(host.bytes, 0, settings);
    PagePrint print(snapshot->pageText, images);
    bool ready = false;
    // The answer may come at once or from the event loop later; a flag that is polled covers both.
    print.whenReady([&] { ready = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, drawingWaitMs));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.pdf"_qs);
    ASSERT_TRUE(print.writePDF(path, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20))));
    QPdfDocument document;
    document.load(path);
    ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
    // Rendered at a fixed size in pixels, so the number of tinted pixels expected below does not
    // depend on the screen.
    const QImage page = document.render(0, QSize(600, 850));
    // Mermaid's nodes are tinted; the text of the page is black on white.
    qsizetype tinted = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Black, white and the greys of smoothed text have red and blue nearly equal, so a
            // distance of more than 12 marks a coloured pixel.
            tinted += std::abs(c.red() - c.blue()) > 12;
        }
    EXPECT_GT(tinted, 300);
}

TEST(DiagramHeader, ShowsTheNotationAndCopiesTheSource)
{
    PageAttachment attachment = diagramAttachment(u"graph TD; Header-->Copy"_qs, true);
    // Built without a page, so the header has to come from the block alone: it asks for chrome and
    // is not a preview.
    DiagramAttachmentView view(attachment);
    ASSERT_NE(view.header(), nullptr);
    EXPECT_EQ(view.header()->nameLabel()->text(), u"MERMAID"_qs);
    // No page view: nothing to edit.
    EXPECT_FALSE(view.header()->editButton()->isVisibleTo(view.header()));
    view.header()->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"graph TD; Header-->Copy"_qs);
    EXPECT_TRUE(view.header()->copied());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.header()->copied(); }, 3000));
    // A plain block has no header; a preview neither.
    view.update(DiagramBlock{u"mermaid"_qs, u"graph TD; Header-->Copy"_qs, true, true});
    // Only the preview flag differs from the block before, so an update can take away a header
    // that was there. Ask for header() again after an update instead of keeping the pointer.
    EXPECT_EQ(view.header(), nullptr);
}

using Geometry = DiagramFileFooter::Geometry;

struct ScrollCase
{
    const char *name;
    Geometry start;
    // The step under test; it changes the geometry in place and only the offset is compared
    // afterwards.
    std::function<void(Geometry &)> act;
    double offset;
    friend void PrintTo(const ScrollCase &c, std::ostream *out) { *out << c.name; }
};

class PageTabsScrolling : public testing::TestWithParam<ScrollCase>
{
};

TEST_P(PageTabsScrolling, StaysWithinTheRow)
{
    // A copy, since the parameter is const and act changes what it is given.
    Geometry geometry = GetParam().start;
    GetParam().act(geometry);
    EXPECT_DOUBLE_EQ(geometry.offset, GetParam().offset);
}

// Builds a row of tabs with the offset exactly as given, not limited to the valid range. Tabs are
// added as long as they start inside the content, so the last may reach past it: a content of 1000
// gives 20 tabs, the last from 988 to 1038.
Geometry row(double offset, double content, double visible)
{
    Geometry geometry;
    geometry.offset = offset;
    geometry.content = content;
    geometry.visible = visible;
    // Tabs of 50 points, 2 apart.
    for (int i = 0; i * 52 < content; ++i)
        geometry.tabs.insert(i, QRectF(i * 52, 0, 50, 18));
    return geometry;
}

// An offset lies between 0 and content minus visible, which is 1000 − 300 = 700 here, or 0 when
// all tabs fit. Revealing tab 19 asks for 1038 − 300 + 12 = 750, but the row ends at 1040 − 300 =
// 740. Tab 0 asks for −12 and gets 0. At offset 100 the window shows 100 to 400, so tab 3 from 156
// to 206 is in view and nothing moves. A visible width of 0 means there is no window to scroll in.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageTabsScrolling,
    testing::Values(
        ScrollCase{"ScrollByWithRoomForAllStaysAtZero", row(0, 100, 300), [](Geometry &g) { g.scrollBy(80); }, 0},
        ScrollCase{"ScrollByFarPastTheEndStopsThere", row(0, 1000, 300), [](Geometry &g) { g.scrollBy(5000); }, 700},
        ScrollCase{"ScrollByBeforeTheStartStopsAtZero", row(100, 1000, 300), [](Geometry &g) { g.scrollBy(-500); }, 0},
        ScrollCase{"ChevronStepIsEightyPercent", row(0, 1000, 300), [](Geometry &g) { g.scrollBy(0.8 * g.visible); }, 240},
        // Tab 10 spans [520, 570): it ends 12 points inside the window.
        ScrollCase{"RevealPastTheTrailingEdge", row(0, 1000, 300), [](Geometry &g) { g.reveal(10); }, 570 - 300 + 12},
        // Tab 19 spans [988, 1038): never past the end of the row.
        ScrollCase{"RevealNeverPastTheEnd", row(0, 1040, 300), [](Geometry &g) { g.reveal(19); }, 740},
        // Tab 3 spans [156, 206): it starts 12 points inside.
        ScrollCase{"RevealBeforeTheLeadingEdge", row(400, 1000, 300), [](Geometry &g) { g.reveal(3); }, 144},
        ScrollCase{"RevealOfTheFirstNeverBeforeZero", row(400, 1000, 300), [](Geometry &g) { g.reveal(0); }, 0},
        ScrollCase{"RevealOfAShownTabKeepsTheOffset", row(100, 1000, 300), [](Geometry &g) { g.reveal(3); }, 100},
        ScrollCase{"RevealWithoutWindowDoesNothing", row(0, 1000, 0), [](Geometry &g) { g.reveal(10); }, 0}),
    [](const testing::TestParamInfo<ScrollCase> &info) { return std::string(info.param.name); });

TEST(PagePicker, MatchesNamesIgnoringCaseAndNumbersExactly)
{
    // The filter takes page numbers from 1, while the results are indexes from 0: "5" finds index
    // 4. Names match on a part of them, so "LOG" finds Login, whereas a number has to be written
    // as it is counted.
    const QStringList names{u"Overview"_qs, u"Page 2"_qs, u"Flow 3"_qs, u"Login"_qs, u"Page 5"_qs};
    struct Row
    {
        const char *filter;
        QList<int> expected;
    } rows[] = {{"", {0, 1, 2, 3, 4}},
                {" \t ", {0, 1, 2, 3, 4}},
                {"  LOG\t", {3}},
                {"3", {2}},         // page 3 by its number and "Flow 3" by its name
                {"03", {}},         // numbers match exactly
                {"page", {1, 4}},  // unnamed pages by "Page"
                {"5", {4}},
                {"\nlog", {}}};    // line breaks are not trimmed
    for (const Row &r : rows)
        EXPECT_EQ(PagePicker::matches(QString::fromUtf8(r.filter), names), r.expected) << r.filter;
    // A page is listed once even when its number and its name both match.
    EXPECT_EQ(PagePicker::matches(u"1"_qs, {u"Step 1"_qs, u"Other"_qs}), QList<int>{0});
}

TEST(PagePicker, FiltersFromNinePagesAndTheKeysMoveAndChoose)
{
    QStringList eight;
    for (int i = 1; i <= 8; ++i)
        eight.append(u"Sheet %1"_qs.arg(i));
    std::optional<int> chosen;
    auto *small = new PagePicker(eight, 2, [&](int page) { chosen = page; });
    // The picker is not shown, so isVisible would be false in any case; isVisibleTo tells whether
    // the field would appear along with it.
    EXPECT_FALSE(small->filterField()->isVisibleTo(small));
    small->deleteLater();

    QStringList twenty = eight;
    for (int i = 9; i <= 20; ++i)
        twenty.append(u"Sheet %1"_qs.arg(i));
    auto *picker = new PagePicker(twenty, 14, [&](int page) { chosen = page; });
    picker->show();
    EXPECT_TRUE(picker->filterField()->isVisible());
    EXPECT_EQ(picker->list()->height(), 264);
    EXPECT_EQ(picker->currentRow(), 14);
    QTest::keyClicks(picker->filterField(), u"sheet 1"_qs); // 1 and 10 to 19
    EXPECT_EQ(picker->list()->count(), 11);
    // Row 14 was Sheet 15, which is still among the matches, yet typing moves the highlight to the
    // first row. A test that expects the old page to stay highlighted would fail.
    EXPECT_EQ(picker->currentRow(), 0);
    QTest::keyClick(picker->filterField(), Qt::Key_Up); // stays on the first
    QTest::keyClick(picker->filterField(), Qt::Key_Down);
    QTest::keyClick(picker->filterField(), Qt::Key_Return);
    // The callback gets the index in the full list and not the row among the matches: row 1 is
    // Sheet 10, index 9.
    EXPECT_EQ(chosen, 9); // "Sheet 10"
}

TEST(DiagramFileFooter, ShowsTabsOnlyForSeveralPagesAndScrollsLongOnes)
{
    DiagramFileFooter footer(DiagramNotation::Case::drawio, 1);
    // The scrolling checks rest on this width: two short tabs fit into 400, twelve long ones do
    // not.
    footer.resize(400, 24);
    footer.setPages(DiagramNotation::Case::drawio, {std::nullopt}, 0);
    EXPECT_TRUE(footer.tabs().isEmpty());
    EXPECT_FALSE(footer.pickerButton()->isVisibleTo(&footer));
    EXPECT_TRUE(footer.editButton()->isVisibleTo(&footer));

    footer.setPages(DiagramNotation::Case::drawio, {u"One"_qs, u"Two"_qs}, 0);
    EXPECT_EQ(footer.tabs().size(), 2);
    EXPECT_FALSE(footer.scrollsTabs());

    QList<std::optional<QString>> many;
    // The page at index 2 is left without a name, so its tab has to be named after its number,
    // Page 3.
    for (int i = 0; i < 12; ++i)
        many.append(i == 2 ? std::nullopt : std::optional<QString>(u"A rather long page name %1"_qs.arg(i + 1)));
    int picked = -1;
    footer.choose = [&](int page) { picked = page; };
    footer.setPages(DiagramNotation::Case::drawio, many, 2);
    EXPECT_TRUE(footer.scrollsTabs());
    EXPECT_EQ(footer.tabs().at(2)->text(), u"Page 3"_qs);
    // The button counts from 1 as well, so index 2 reads as 3 of 12.
    EXPECT_TRUE(footer.pickerButton()->text().startsWith(u"3 of 12"_qs));
    // The row stands at its start, so there is nothing earlier to scroll to.
    EXPECT_FALSE(footer.earlierButton()->isEnabled());
    EXPECT_TRUE(footer.laterButton()->isEnabled());
    footer.tabs().at(4)->click();
    EXPECT_EQ(picked, 4);

    // BPMN: the tool's site instead of the edit button.
    footer.setPages(DiagramNotation::Case::bpmn, {std::nullopt}, 0);
    EXPECT_FALSE(footer.editButton()->isVisibleTo(&footer));
}

TEST(DiagramFiles, SlotNamesCountThePicturesOfAFile)
{
    // The path is cleaned before the name is made, so "/docs/a/../flow.drawio" and
    // "/docs/flow.drawio" share a slot. The number passed in follows the #.
    EXPECT_EQ(DiagramFiles::slotName(QUrl::fromLocalFile(u"/docs/a/../flow.drawio"_qs), 1), u"/docs/flow.drawio#1"_qs);
}

// A drawio file of two pages: page 7 draws the last one, cached under 7; the same
// load twice at once reads the file once; a changed file is stale.
TEST(DiagramFiles, LoadsClampCacheAndMergeByFilePage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"flow.drawio"_qs);
    const QByteArray document =
        "<mxfile><diagram name=\"First\"><mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>"
        "<mxCell id=\"2\" value=\"One\" style=\"rounded=1;fillColor=#dae8fc;\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"10\" y=\"10\" "
        "width=\"120\" height=\"60\" as=\"geometry\"/></mxCell></root></mxGraphModel></diagram>"
        "<diagram name=\"Second\"><mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>"
        "<mxCell id=\"3\" value=\"Two\" style=\"fillColor=#f8cecc;\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"10\" y=\"10\" "
        "width=\"80\" height=\"40\" as=\"geometry\"/></mxCell></root></mxGraphModel></diagram></mxfile>";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document);
    file.close();
    const QUrl url = QUrl::fromLocalFile(path);

    DiagramFiles files;
    std::optional<DiagramFiles::Outcome> first, second;
    QObject context;
    files.load(url, 7, &context, [&](const DiagramFiles::Outcome &o) { first = o; });
    // Asked before the event loop has run, so the first load has not answered yet and this one has
    // to join it instead of reading the file again.
    files.load(url, 7, &context, [&](const DiagramFiles::Outcome &o) { second = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first && second; }, drawingWaitMs));
    EXPECT_EQ(files.reads(), 1);
    const auto *loaded = std::get_if<DiagramFiles::Loaded>(&*first);
    ASSERT_NE(loaded, nullptr) << std::get<DiagramFiles::Failure>(*first).message.toStdString();
    // Index 1 is the page really drawn. Look the drawing up with the number it was loaded with, 7,
    // and not with this one.
    EXPECT_EQ(loaded->page, 1);
    EXPECT_EQ(loaded->info.pages.size(), 2);
    EXPECT_TRUE(files.cached(url, 7).has_value());
    EXPECT_FALSE(files.cached(url, 1).has_value());
    // The size is asked of the class and not of this object, so it can be had without the
    // DiagramFiles that made the drawing.
    EXPECT_EQ(DiagramFiles::lastSize(url, 7), loaded->drawing.size);
    EXPECT_FALSE(files.isStale(url, 7));

    ASSERT_TRUE(file.open(QIODevice::Append));
    // The line breaks do not alter the diagram, yet the cached drawing no longer counts: the file
    // is what is compared, not what it draws.
    file.write("\n\n");
    file.close();
    EXPECT_FALSE(files.cached(url, 7).has_value());
    EXPECT_TRUE(files.isStale(url, 7));

    // Unreadable and not a diagram at all.
    std::optional<DiagramFiles::Outcome> missing, plain;
    files.load(QUrl::fromLocalFile(dir.filePath(u"gone.drawio"_qs)), 0, &context, [&](const auto &o) { missing = o; });
    QFile svg(dir.filePath(u"plain.drawio.svg"_qs));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    // It has the double ending of a diagram file but no diagram inside, so the outcome has to come
    // from the content and not from the name.
    svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
    svg.close();
    const QUrl svgURL = QUrl::fromLocalFile(svg.fileName());
    files.load(svgURL, 0, &context, [&](const auto &o) { plain = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing && plain; }, drawingWaitMs));
    const auto *failure = std::get_if<DiagramFiles::Failure>(&*missing);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->message, u"Can’t read gone.drawio."_qs);
    EXPECT_TRUE(failure->lasting);
    EXPECT_TRUE(std::holds_alternative<DiagramFiles::PlainPicture>(*plain));
    EXPECT_TRUE(DiagramFiles::isPlainPicture(svgURL));
}

// Replaces the whole content of the file. A failed open marks the test as failed but returns only
// from this function, so the calling test goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when the QFile goes out of scope, before the caller can read
    // it.
    file.write(bytes);
}

// Two pages: a blue box on "First", a pink one on the second.
const QByteArray twoPages =
    "<mxfile><diagram name=\"First\"><mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>"
    "<mxCell id=\"2\" value=\"One\" style=\"fillColor=#dae8fc;\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"10\" y=\"10\" "
    "width=\"200\" height=\"100\" as=\"geometry\"/></mxCell></root></mxGraphModel></diagram>"
    "<diagram name=\"Second\"><mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>"
    "<mxCell id=\"3\" value=\"Two\" style=\"fillColor=#f8cecc;\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"10\" y=\"10\" "
    "width=\"200\" height=\"100\" as=\"geometry\"/></mxCell></root></mxGraphModel></diagram></mxfile>";

// A drawio document of the given pages, each a box; an absent name is an unnamed page.
QByteArray pagesDocument(const QList<std::optional<QByteArray>> &names)
{
    // The names go into the XML as they are, so a case must not use quotes, ampersands or angle
    // brackets in them.
    QByteArray document = "<mxfile>";
    for (const auto &name : names) {
        document += name ? "<diagram name=\"" + *name + "\">" : QByteArray("<diagram>");
        document += "<mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/><mxCell id=\"2\" "
                    "value=\"Box\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"10\" y=\"10\" width=\"80\" "
                    "height=\"40\" as=\"geometry\"/></mxCell></root></mxGraphModel></diagram>";
    }
    return document + "</mxfile>";
}

TEST(DiagramFiles, PDFCopiesAreNamedAfterTheFileAndItsPage)
{
    struct Row
    {
        const char *file;
        QList<std::optional<QByteArray>> pages;
        int page;
        const char *expected;
    };
    // A file of one page gets no page part. With several pages the page's name follows, or Page
    // and its number from 1 where it has none. Only the last ending is taken off, so
    // "kept.drawio.svg" keeps its ".drawio", and a slash in a name becomes a hyphen because it
    // would separate directories.
    const Row rows[] = {
        {"one.drawio", {"Only"}, 0, "one.pdf"},
        {"kept.drawio.svg", {"First", "Second"}, 1, "kept.drawio — Second.pdf"},
        {"unnamed.dio", {std::nullopt, std::nullopt, std::nullopt}, 2, "unnamed — Page 3.pdf"},
        {"slash.drawio", {"a/b", "c"}, 0, "slash — a-b.pdf"},
    };
    QTemporaryDir dir;
    DiagramFiles files;
    QObject context;
    for (const Row &row : rows) {
        const QString path = dir.filePath(QString::fromUtf8(row.file));
        QByteArray document = pagesDocument(row.pages);
        // An SVG carries the diagram in its content attribute, so the XML is escaped to stand
        // between quotes there.
        if (path.endsWith(u".svg"_qs))
            document = "<svg xmlns=\"http://www.w3.org/2000/svg\" content=\"" + QString::fromUtf8(document).toHtmlEscaped().toUtf8() + "\"/>";
        writeBytes(path, document);
        const QUrl url = QUrl::fromLocalFile(path);
        std::optional<DiagramFiles::Outcome> outcome;
        files.load(url, row.page, &context, [&](const DiagramFiles::Outcome &o) { outcome = o; });
        // Waits for an outcome of whatever kind. That it is a drawing shows below, since a diagram
        // file that was not drawn has no file to open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, drawingWaitMs)) << row.file;
        const std::optional<QUrl> copy = files.pictureFileForOpening(url, row.page);
        ASSERT_TRUE(copy) << row.file;
        EXPECT_EQ(copy->fileName(), QString::fromUtf8(row.expected));
    }
}

// The drawn second page opens as its PDF; a picture opens as itself; a diagram file
// not drawn yet has nothing to open.
TEST(DiagramFiles, APictureOpensAsItselfAndADrawnDiagramFileAsThePDFOfItsPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pages.drawio"_qs);
    writeBytes(path, twoPages);
    const QUrl url = QUrl::fromLocalFile(path);
    DiagramFiles files;
    EXPECT_FALSE(files.pictureFileForOpening(url, 1));
    const QUrl png = QUrl::fromLocalFile(dir.filePath(u"chart.png"_qs));
    // The PNG was never written, and its URL comes back all the same.
    EXPECT_EQ(files.pictureFileForOpening(png, 0), png);

    std::optional<DiagramFiles::Outcome> outcome;
    QObject context;
    files.load(url, 1, &context, [&](const DiagramFiles::Outcome &o) { outcome = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, drawingWaitMs));
    const std::optional<QUrl> opened = files.pictureFileForOpening(url, 1);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->fileName(), u"pages — Second.pdf"_qs);
    QFile copy(opened->toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // Byte for byte the cached PDF, so the copy comes from the drawing already made.
    EXPECT_EQ(copy.readAll(), files.cached(url, 1)->drawing.pdf);
}

// A document too big for a browser's command line is not handed to one.
TEST(DiagramFiles, ADiagramTooLargeForTheWebEditorSaysSoInsteadOfOpening)
{
    QTemporaryDir dir;
    // Random bytes hardly compress, so the document stays large even if it is packed before it is
    // handed on. In Base64 the 240 KiB become 320 KiB of text that can stand in an XML attribute
    // without escaping.
    QByteArray noise(240 * 1024, Qt::Uninitialized);
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    const QByteArray label = noise.toBase64();
    const QString path = dir.filePath(u"big.drawio"_qs);
    writeBytes(path, "<mxfile><diagram name=\"Big\"><mxGraphModel><root><mxCell id=\"0\"/>"
                     "<mxCell id=\"1\" parent=\"0\" value=\"" + label + "\"/></root></mxGraphModel></diagram></mxfile>");
    QWidget window;
    window.show();
    DiagramFiles::openInWebEditor(QUrl::fromLocalFile(path), &window);
    QMessageBox *box = nullptr;
    // openInWebEditor has returned by now, so the message does not block its caller. It is looked
    // for among the window's children until it is on the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = window.findChild<QMessageBox *>()) && box->isVisible(); }));
    EXPECT_EQ(box->text(), u"This diagram is too large to open in the web editor."_qs);
    box->close();
}

TEST_F(DiagramPage, APrintedPageHoldsThePageOfADiagramFileChosenInTheWindow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"pages.drawio"_qs);
    // A document of its own, which no drawing cache knows yet.
    writeBytes(path, twoPages + "<!-- " + QUuid::createUuid().toByteArray() + " -->");
    const QUrl url = QUrl::fromLocalFile(path);
    // The first page drawn already, as the window shows it before another is chosen.
    std::optional<DiagramFiles::Outcome> first;
    QObject context;
    // The shared object is used because the drawings made for the print are looked up there too,
    // in the callback below.
    DiagramFiles::shared().load(url, 0, &context, [&](const DiagramFiles::Outcome &o) { first = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, drawingWaitMs));
    // The choice is kept for the process under the slot name, here the path followed by #0. The
    // last argument is the index of the page chosen, the second one. The temporary path keeps the
    // choice away from other tests.
    DiagramFiles::setPageChoice(DiagramFiles::slotName(url, 0), 1);
    host.bytes = "# Pages\n\n![Pages](pages.drawio)\n";
    // The page links to "pages.drawio" without a directory, so the root has to be the one the file
    // was written to.
    host.settings.root = QUrl::fromLocalFile(dir.path());
    host.settings.pageFile = u"page.md"_qs;
    host.settings.style.drawsDiagrams = true;
    const std::shared_ptr<const PageSnapshot> snapshot = PageSnapshot::render(host.bytes, 0, host.settings);
    PagePrint print(snapshot->pageText, images);
    bool ready = false;
    bool chosenDrawn = false;
    // The cache is looked at inside the callback. Checked after the wait, a drawing that came only
    // after the print had called itself ready could pass unnoticed.
    print.whenReady([&] {
        ready = true;
        chosenDrawn = DiagramFiles::shared().cached(url, 1).has_value();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready; }, drawingWaitMs));
    EXPECT_TRUE(chosenDrawn) << "the print waits for the page chosen in the window";
    const QString pdf = dir.filePath(u"page.pdf"_qs);
    ASSERT_TRUE(print.writePDF(pdf, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20))));
    QPdfDocument document;
    document.load(pdf);
    ASSERT_EQ(document.status(), QPdfDocument::Status::Ready);
    const QImage page = document.render(0, QSize(600, 850));
    qsizetype pink = 0, blue = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The pink fill #f8cecc has red 248 and blue 204, 44 apart; the blue fill #dae8fc has
            // blue 252 and red 218, 34 apart. The limits of 25 and 20 catch these fills and leave
            // out greys.
            pink += c.red() - c.blue() > 25;
            blue += c.blue() - c.red() > 20;
        }
    EXPECT_GT(pink, 300) << "the second page, chosen in the window";
    EXPECT_LT(blue, 50) << "not the first page";
}

// Two cells asking for one diagram file draw it once and hear of it once; a card
// follows; the file edited on disk is drawn again when the program is told.
TEST(CellImages, DiagramFilesShowAsCardsDrawnOnceAndAgainWhenTheyChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"cell.drawio"_qs);
    writeBytes(path, twoPages);
    const QUrl url = QUrl::fromLocalFile(path);
    CellImages images;
    QSignalSpy drawn(&images, &CellImages::drawn);
    EXPECT_FALSE(images.image(url));
    EXPECT_FALSE(images.image(url));
    EXPECT_TRUE(images.isDecoding(url));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 0; }, drawingWaitMs));
    // The wait above ends with the first signal, so a second one gets some time to arrive before
    // the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(drawn.count(), 1);
    const std::optional<QImage> card = images.image(url);
    ASSERT_TRUE(card);
    EXPECT_LT(card->pixelColor(0, 0).alpha(), 128) << "rounded corners";
    EXPECT_EQ(card->size(), DiagramFiles::shared().cached(url, 0)->drawing.size.toSize());
    // Equal cache keys mean the same image data, so the card was kept and not painted again.
    EXPECT_EQ(images.image(url)->cacheKey(), card->cacheKey()) << "the same card while the drawing stays";

    // replace works in place, so it is given a copy and twoPages stays as the other tests need it.
    // The box grows from 200 to 400 wide, far more than the 100 pixels asked for below.
    writeBytes(path, QByteArray(twoPages).replace("width=\"200\"", "width=\"400\""));
    DiagramNotices::instance().postDocumentationFilesMayHaveChanged();
    // No events have run since the notice, so the new drawing has to be under way when the call
    // returns.
    EXPECT_TRUE(images.isDecoding(url));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn.count() > 1; }, drawingWaitMs));
    const std::optional<QImage> redrawn = images.image(url);
    ASSERT_TRUE(redrawn);
    EXPECT_GT(redrawn->width(), card->width() + 100);
}

// A picture alone in a cell is as wide as it is shown, so that its column holds it.
TEST(CellImages, APictureAloneInACellMeasuresAsWideAsItIsShown)
{
    QImage image(330, 80, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"wide.png"_qs);
    ASSERT_TRUE(image.save(path));
    const QUrl url = QUrl::fromLocalFile(path);
    (void)CellImages::shared().image(url);
    // The text is measured only when the shared store has the picture, because the width expected
    // below is that of the decoded picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CellImages::shared().image(url).has_value(); }, 5000));
    InlineRun run;
    run.image = url;
    // The run has a text as well, but the width measured is the picture's and not that of this
    // word.
    run.text = u"wide"_qs;
    const FontCellTextMeasurer &measurer = FontCellTextMeasurer::shared();
    const AttributedText text = TableLayout::cellString({run}, false, 14, &measurer);
    // The picture of 330 by 80 is shown 224 wide, and 80 · 224 / 330 = 54.3 gives the height of
    // 54.
    ASSERT_EQ(measurer.imageSize(url, 14), QSizeF(224, 54));
    EXPECT_NEAR(measurer.naturalWidth(text), 224, 1);
}

} // namespace
} // namespace Tarvel
