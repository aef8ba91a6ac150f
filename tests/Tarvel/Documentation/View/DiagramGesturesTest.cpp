/*
 * Runs the guide window for real and checks how diagrams are drawn, edited, copied and previewed
 * in a page. The fixture writes the page file, starts the window and waits for the page's view;
 * the tests then send mouse and key input and read the views, the clipboard or the saved file.
 * Documents use a manual clock and scheduler, so autosave timing is moved on by the tests, while
 * drawing takes real time and is waited for. The waits look the views up again in each round
 * instead of relying on an earlier pointer.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/View/Diagrams/DiagramAttachmentView.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/Diagrams/DiagramFileFooter.h"
#include "Preview/View/Diagrams/DiagramHeaderView.h"
#include "Preview/View/ImageEditing.h"
#include "Preview/View/ImageToolbarView.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/QuickLookWindow.h"
#include "Preview/View/Tables/CellImages.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"
#include "Tarvel/Folder/NotificationHub.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QAction>
#include <cmath>
#include <functional>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// A cold web engine on a loaded machine takes its time.
constexpr int drawingWaitMs = 120000;

// A file that cannot be read gives the same empty result as an empty one; the tests here compare
// with text that is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the pixels that differ from the top left one, which stands for the background; it does
// not count colours. A blank picture gives 0, and so does an empty image, since the loops do not
// run.
qsizetype distinctPixels(const QImage &image)
{
    const QImage picture = image.convertToFormat(QImage::Format_ARGB32);
    qsizetype count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) != picture.pixel(0, 0);
    return count;
}

// A page with a mermaid fence in the real window: drawn, its source opened from the
// header, edited there with the drawing following, and the bytes saved.
class DiagramGestures : public GuideWindowTest
{
protected:
    static inline const QString pageID = QStringLiteral("flow.md");

    // The page shown in the real window once ready says so.
    // withMenus: the program's own windows, menu bar included.
    PageTextView *launch(const QByteArray &bytes, const std::function<bool(PageTextView *)> &ready,
                         bool withMenus = false)
    {
        // The page has to be on disk before the window opens the folder and selects it.
        writeText(page(pageID), bytes);
        AppModelServices services;
        // The document services must point at the manual clock and scheduler before they are moved
        // into one of the two ways of starting below; afterwards services is used up.
        services.documents.clock = &clock;
        services.documents.scheduler = &scheduler;
        if (withMenus) {
            Application::Options options;
            options.services = std::move(services);
            options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
            options.settings = settings.get();
            app = std::make_unique<Application>(std::move(options));
            window = launchOnGuide();
        } else {
            window = launchWithEditorColumns(std::move(services));
        }
        if (!window)
            return nullptr;
        // Key input and focus need an active window. Each nullptr returned here ends the test at
        // its first assertion.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        window->navigation()->select(pageID);
        auto *area = window->findChild<PageAreaView *>();
        PageTextView *view = nullptr;
        if (!area || !waitForCondition([&] {
                // Asked again in each round, since the view may not be there at first. The order
                // of the tests matters: ready is called only once the window shows this page and a
                // view exists, so it never gets a null pointer.
                view = area->visualView();
                return shows(window, pageID) && view && ready(view);
            }))
            return nullptr;
        return view;
    }

    PageTextView *open(const QByteArray &bytes)
    {
        // Ready means that the closed block has its view, not that the diagram is drawn. The tests
        // wait for the drawing themselves, with the longer limit.
        return launch(bytes, [](PageTextView *view) { return diagram(view, false) != nullptr; });
    }

    // The page's picture of a diagram file once drawn.
    static PageImageView *drawnFile(PageTextView *view)
    {
        for (auto *found : view->viewport()->findChildren<PageImageView *>()) {
            if (found->isVisible() && found->state() == PageImageView::State::shown)
                return found;
        }
        return nullptr;
    }

    // The page file after the autosave, once it holds what is expected or time is up.
    QByteArray saved(const QByteArray &expected)
    {
        // The manual scheduler does not move by itself, so each round advances it by one autosave
        // delay and then looks at the file. If the file already holds what is expected, one round
        // is enough; after a timeout the bytes found are returned, so the comparison shows the
        // difference.
        waitForCondition([&] {
            scheduler.advance(PageDocument::autosaveDelay);
            return readFile(page(pageID)) == expected;
        });
        return readFile(page(pageID));
    }

    // The menu bar's item for a command, found as when its menu opens.
    QAction *menuItem(const QString &menuName, const QString &command)
    {
        auto *menu = window->menuBar()->findChild<QMenu *>(QStringLiteral("menu:") + menuName);
        if (!menu)
            return nullptr;
        // No menu opens on screen here, so the signal is sent by hand to let its handlers bring
        // the items up to date.
        Q_EMIT menu->aboutToShow();
        QList<QAction *> actions = menu->actions();
        // Submenus are followed one level down. The loop runs over a list of its own, so appending
        // to actions does not disturb it.
        for (QAction *entry : menu->actions())
            if (entry->menu()) {
                Q_EMIT entry->menu()->aboutToShow();
                actions += entry->menu()->actions();
            }
        for (QAction *action : actions)
            if (action->objectName() == QStringLiteral("command:") + command)
                return action;
        return nullptr;
    }

    // The page's diagram view, the preview under an open source or the closed block.
    static DiagramAttachmentView *diagram(PageTextView *view, bool preview)
    {
        for (auto *found : view->viewport()->findChildren<DiagramAttachmentView *>()) {
            if (found->block().isPreview == preview && found->isVisible())
                return found;
        }
        return nullptr;
    }

    ManualClock clock;
    // Built on the clock, which therefore has to be declared before it.
    ManualScheduler scheduler{clock};
    DocumentationWindow *window = nullptr;
};

TEST_F(DiagramGestures, AFenceIsDrawnAndItsSourceEditedFromTheHeaderRedrawsIt)
{
    PageTextView *view = open("# Flow\n\n```mermaid\ngraph TD; Start-->Finish\n```\n");
    ASSERT_NE(view, nullptr);
    DiagramAttachmentView *drawn = nullptr;
    // The assignment inside the condition leaves drawn pointing at the view found in the last
    // round, the one known to be drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (drawn = diagram(view, false)) && drawn->drawn(); }, drawingWaitMs));
    // More than 200 pixels unlike the corner show that something was painted and not just an empty
    // block.
    EXPECT_GT(distinctPixels(drawn->grab().toImage()), 200);
    ASSERT_NE(drawn->header(), nullptr);
    QToolButton *edit = drawn->header()->editButton();
    ASSERT_TRUE(edit->isVisible());
    QTest::mouseClick(edit, Qt::LeftButton);

    // The source shows as code with the drawing under it, the caret in its first line.
    DiagramAttachmentView *preview = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        return view->cycle().text().string().contains(u"graph TD; Start-->Finish"_qs) && (preview = diagram(view, true));
    }));
    // End goes to the end of the source's first line, so the typed text carries on the graph:
    // "Start-->Finish" becomes "Start-->Finish-->Again".
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, u"-->Again"_qs);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // drawn() alone does not tell which source the picture belongs to. The block must
            // already end in the new word and the view must have settled before the drawing counts
            // as the new one.
            preview = diagram(view, true);
            return preview && preview->block().source.endsWith(u"Again"_qs) && preview->isSettled() && preview->drawn();
        },
        drawingWaitMs));
    EXPECT_FALSE(preview->failure());

    // Moves the scheduler by one autosave delay so the edit is saved; the write is then waited
    // for, as it need not be finished when advance returns.
    scheduler.advance(PageDocument::autosaveDelay);
    const QByteArray edited = "# Flow\n\n```mermaid\ngraph TD; Start-->Finish-->Again\n```\n";
    EXPECT_TRUE(waitForCondition([&] { return readFile(page(pageID)) == edited; })) << readFile(page(pageID)).toStdString();
}

TEST_F(DiagramGestures, EscapeInAnOpenSourceClosesItAndSelectsTheDiagram)
{
    const QByteArray bytes = "# Flow\n\n```mermaid\ngraph TD; Start-->Finish\n```\n\nAfter.\n";
    PageTextView *view = open(bytes);
    ASSERT_NE(view, nullptr);
    DiagramAttachmentView *drawn = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (drawn = diagram(view, false)) && drawn->drawn(); }, drawingWaitMs));
    QTest::mouseClick(drawn->header()->editButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForCondition([&] { return diagram(view, true) != nullptr; }));
    EXPECT_EQ(view->textCursor().block().text(), u"graph TD; Start-->Finish"_qs);

    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_TRUE(waitForCondition([&] {
        const QTextCursor cursor = view->textCursor();
        // A closed diagram takes up one character of the page text, which carries its attachment.
        // So the selection has to be one character long, and the view hosted for the attachment at
        // its start has to be the closed diagram just found.
        return !diagram(view, true) && (drawn = diagram(view, false))
            && cursor.selectionEnd() - cursor.selectionStart() == 1
            && view->hostedView(view->cycle()
                                    .text()
                                    .object<PageAttachment>(PageAttribute::attachment, cursor.selectionStart())
                                    .get())
                   == drawn;
    }));
    // Opening and closing the source without typing must leave the file's bytes as they were.
    EXPECT_EQ(saved(bytes), bytes);
}

TEST_F(DiagramGestures, InsertDiagramFromTheMenuOpensItsSourceWithTheCaretInIt)
{
    // The page has no diagram yet, so ready waits for its text instead. The last argument asks for
    // the program's own windows, because the command is taken from their menu bar.
    PageTextView *view = launch(
        "# Flow\n\nText.\n",
        [](PageTextView *view) { return view->cycle().text().string().contains(u"Text."_qs); }, true);
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTextCursor cursor = view->textCursor();
    // The caret goes to the end of the page, which is why the new fence is expected after the
    // paragraph, with an empty line between them.
    cursor.movePosition(QTextCursor::End);
    view->setTextCursor(cursor);
    QAction *item = menuItem(u"Insert"_qs, u"mermaidDiagram"_qs);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();

    // The new block shows as code with its drawing under it, the caret in the code.
    DiagramAttachmentView *preview = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (preview = diagram(view, true)) && preview->drawn(); }, drawingWaitMs));
    EXPECT_EQ(view->textCursor().block().text(), u"flowchart LR"_qs);
    const QByteArray inserted = "# Flow\n\nText.\n\n```mermaid\nflowchart LR\n  A[Start] --> B{Choice}\n"
                                "  B -->|Yes| C[Done]\n  B -->|No| A\n```\n";
    EXPECT_EQ(saved(inserted), inserted);
}

// A drawio document of one page holding one box of the given size and fill.
QByteArray drawio(int width, int height, const QByteArray &fill = "#dae8fc")
{
    // Cells 0 and 1 are the root and the layer that such a file starts with; the box is cell 2 and
    // hangs on the layer.
    return "<mxfile><diagram name=\"Only\"><mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>"
           "<mxCell id=\"2\" value=\"Box\" style=\"fillColor=" + fill + ";\" vertex=\"1\" parent=\"1\">"
           "<mxGeometry x=\"10\" y=\"10\" width=\"" + QByteArray::number(width) + "\" height=\""
         + QByteArray::number(height) + "\" as=\"geometry\"/></mxCell></root></mxGraphModel></diagram></mxfile>";
}

TEST_F(DiagramGestures, ADiagramFileChangedOnDiskIsDrawnAgainWhenTheFolderSaysSo)
{
    writeText(page(u"box.drawio"_qs), drawio(120, 60));
    PageTextView *view = launch("# Box\n\n![Box](box.drawio)\n", [](PageTextView *view) { return drawnFile(view); });
    ASSERT_NE(view, nullptr);
    PageImageView *picture = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picture = drawnFile(view)); }, drawingWaitMs));
    // The natural width is the yardstick. The box grows from 120 to 360, thus by 240, and the
    // picture has to gain more than 150, which a redraw of the old file could not give.
    const double before = picture->naturalSize().width();
    ASSERT_GT(before, 0);

    writeText(page(u"box.drawio"_qs), drawio(360, 60));
    // Posted by hand once the new file is complete, so that a redraw started by it reads the wider
    // box.
    NotificationHub::instance().postDocumentationFilesMayHaveChanged();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            picture = drawnFile(view);
            return picture && picture->naturalSize().width() > before + 150;
        },
        drawingWaitMs));
}

TEST_F(DiagramGestures, ADiagramFileInATableCellShowsAsItsDrawingOnACard)
{
    writeText(page(u"box.drawio"_qs), drawio(160, 80, "#f8cecc"));
    const QUrl url = QUrl::fromLocalFile(page(u"box.drawio"_qs));
    PageTextView *view = launch("# Box\n\n| Name | Picture |\n|---|---|\n| Box | ![Box](box.drawio) |\n",
                                [](PageTextView *view) {
                                    return !view->viewport()->findChildren<TableAttachmentView *>().isEmpty();
                                });
    ASSERT_NE(view, nullptr);
    // Pictures in cells come from a shared store looked up by the file's address. The table can
    // only paint the drawing once it is there, so this is waited for first, with the long limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CellImages::shared().image(url).has_value(); }, drawingWaitMs));
    // The table measures again and draws the card: the box's pink shows in the cell.
    auto *table = view->viewport()->findChildren<TableAttachmentView *>().first();
    EXPECT_TRUE(waitForCondition([&] {
        const QImage shot = table->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        qsizetype pink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                // The fill #f8cecc is red 248 and blue 204: the difference of 44 is above 25 and
                // the red above 200. White and grey have equal parts and do not count, so more
                // than 100 hits mean the box itself is visible.
                const QColor c = shot.pixelColor(x, y);
                pink += c.red() - c.blue() > 25 && c.red() > 200;
            }
        return pink > 100;
    }));

    // A click on the card shows the drawing in the window's preview window.
    // The picture starts the text of the body row's second cell.
    TableRowsCanvas *canvas = nullptr;
    // Of the visible canvases with more than one column the tallest is taken; hidden ones and
    // narrower ones are passed over.
    for (auto *found : table->findChildren<TableRowsCanvas *>())
        if (found->isVisible() && found->columnCount() > 1 && (!canvas || found->height() > canvas->height()))
            canvas = found;
    // Where the pointer becomes a pointing hand over the cell is the picture.
    std::optional<QPoint> hit;
    // Without a canvas the rectangle is empty, so neither loop runs and the assertion on hit fails
    // instead of a null pointer being used.
    const QRect cell = canvas ? canvas->cellFrame(1, 1).toAlignedRect() : QRect();
    for (int y = cell.top(); y < cell.bottom() && !hit; y += 3)
        for (int x = cell.left(); x < cell.right() && !hit; x += 3) {
            // Moving the pointer lets the canvas set its cursor for that spot. The first hit in
            // steps of 3 pixels lies near the picture's edge, so the click goes 6 pixels further
            // right and down.
            QTest::mouseMove(canvas, QPoint(x, y));
            if (canvas->cursor().shape() == Qt::PointingHandCursor)
                hit = QPoint(x + 6, y + 6);
        }
    ASSERT_TRUE(hit);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, *hit);
    QuickLookWindow *preview = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (preview = window->findChild<QuickLookWindow *>()) && preview->isVisible(); }));
    // The preview shows a PDF named after the diagram file, so box.drawio becomes box.pdf.
    EXPECT_EQ(preview->url().fileName(), u"box.pdf"_qs);
}

TEST_F(DiagramGestures, TheImageToolbarCopiesADrawnDiagramFileAndOffersTheWebEditor)
{
    writeText(page(u"box.drawio"_qs), drawio(100, 40));
    const QUrl url = QUrl::fromLocalFile(page(u"box.drawio"_qs));
    PageTextView *view = launch("# Box\n\n![Box](box.drawio)\n\nLast.\n", [](PageTextView *view) { return drawnFile(view); });
    ASSERT_NE(view, nullptr);
    PageImageView *picture = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picture = drawnFile(view)); }, drawingWaitMs));
    view->setFocus();
    // The click is sent to the viewport and not to the picture, so the centre of the picture is
    // converted to the viewport's coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      picture->mapTo(view->viewport(), picture->contentRect().center().toPoint()));
    ImageToolbarView *bar = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (bar = view->findChild<ImageToolbarView *>()) && bar->isVisible(); }));

    // Emptied first, so what is found below can only come from this copy.
    QApplication::clipboard()->clear();
    // The item is picked by its position, so this index has to follow when the menu's order
    // changes.
    bar->moreMenu()->actions().at(2)->trigger(); // Copy Image
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // One copy offers three forms side by side: the drawing as PDF, the same as PNG, and the
    // address of the diagram file.
    EXPECT_TRUE(data->data(u"application/pdf"_qs).startsWith("%PDF"));
    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data(u"image/png"_qs), "PNG"));
    const QSizeF points = picture->naturalSize();
    // The PNG has two pixels to a point, rounded up in each direction: a width of 100.3 points
    // gives 200.6 and so 201 pixels.
    EXPECT_EQ(png.size(), QSize(int(std::ceil(points.width() * 2)), int(std::ceil(points.height() * 2))));
    EXPECT_EQ(data->urls(), QList<QUrl>{url});

    auto *editing = view->findChild<ImageEditing *>();
    ASSERT_NE(editing, nullptr);
    QMenu *menu = editing->openWithMenu(url);
    ASSERT_GE(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), u"Edit in draw.io (app.diagrams.net)"_qs);
    EXPECT_TRUE(menu->actions().at(1)->isSeparator());
    // The menu was made for this call, and the test deletes it when done.
    delete menu;

    // Space on the selected picture previews the PDF of its drawing.
    QTest::keyClick(view, Qt::Key_Space);
    QuickLookWindow *preview = nullptr;
    ASSERT_TRUE(waitForCondition([&] { return (preview = view->findChild<QuickLookWindow *>()) && preview->isVisible(); }));
    EXPECT_EQ(preview->url().fileName(), u"box.pdf"_qs);
    // Selecting, copying and previewing must not change the page; its bytes are the same after an
    // autosave.
    EXPECT_EQ(saved("# Box\n\n![Box](box.drawio)\n\nLast.\n"), "# Box\n\n![Box](box.drawio)\n\nLast.\n");
}

TEST_F(DiagramGestures, ASyntaxErrorShowsTheRedMessage)
{
    // The arrow has no target, which Mermaid rejects as a syntax error.
    PageTextView *view = open("# Flow\n\n```mermaid\ngraph TD; Start-->\n```\n");
    ASSERT_NE(view, nullptr);
    DiagramAttachmentView *failed = nullptr;
    // Waits for the failure instead of a drawing. The two exclude each other here: the message is
    // set and drawn() stays false.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (failed = diagram(view, false)) && failed->failure(); }, drawingWaitMs));
    EXPECT_TRUE(failed->failure()->startsWith(u"Can’t draw this Mermaid diagram: "_qs));
    EXPECT_FALSE(failed->drawn());
}

} // namespace
} // namespace Tarvel
