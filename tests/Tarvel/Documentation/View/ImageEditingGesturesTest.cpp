/*
 * Exercises image editing in a page through a real window: a picture is clicked, its toolbar,
 * corner handle or a form is used, and the Markdown that results is compared byte for byte. The
 * fixture writes a picture and a page to disk, launches the window with a manual clock, and
 * returns the page view once text is loaded. Edits show at once in the document's bytes, while the
 * file on disk follows only after the clock is moved past the autosave delay. Helpers that look
 * for views wait for them and return null on failure, so the tests assert on their results before
 * going on.
 */
#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"
#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/AltTextForm.h"
#include "Preview/View/ImageEditing.h"
#include "Preview/View/ImageToolbarView.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/PageAttachmentAdding.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/ReplaceForm.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/PageArea/View/PageAreaView.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;
using Size = ImageToolbarView::Size;

// A file that cannot be opened gives an empty array, the same as an empty file. Tests that expect
// a file to have survived therefore check that the result is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Encodes a plain single-colour picture in memory. The buffer writes straight into the returned
// array and has to be open before the image is saved to it.
QByteArray pngOf(int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The image toolbar and its gestures in the real window: clicks and keys in, the
// page file's bytes checked.
class ImageGestures : public GuideWindowTest
{
protected:
    // Prepares the files, launches the window and returns the page's view, or null as soon as one
    // stage fails. The files are written before the launch so that the window finds them there,
    // and the page's bytes are kept for later comparison by the tests and by the save helper.
    PageTextView *open(const QByteArray &bytes)
    {
        // The width of 640 matters: choosing the original size later writes exactly this number
        // into the page.
        writeText(page(QStringLiteral("chart.png")), pngOf(640, 320, Qt::blue));
        writeText(page(QStringLiteral("README.md")), bytes);
        initial = bytes;
        AppModelServices services;
        // Documents run on the fixture's clock and scheduler, so a test decides when the autosave
        // delay has passed and need not wait for it.
        services.documents.clock = &clock;
        services.documents.scheduler = &scheduler;
        window = launchWithEditorColumns(std::move(services));
        if (!window)
            return nullptr;
        // Keyboard focus belongs to the active window, so without this step the key events and
        // focus checks of the tests would be unreliable.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        auto *area = window->findChild<PageAreaView *>();
        PageTextView *view = area ? area->visualView() : nullptr;
        // Pages in these tests have several blocks, so a line feed in the view's text shows that
        // the page has been loaded into it.
        if (!view || !waitForCondition([&] { return view->cycle().text().string().contains(u'\n'); }))
            return nullptr;
        view->setFocus();
        return view;
    }

    // The first image's view once its picture is shown and placed.
    static PageImageView *imageView(PageTextView *view)
    {
        // Walks the attachment spans in text order and takes the first whose hosted view is an
        // image view with its picture shown; attachments of other kinds fail the cast and are
        // passed over. In a row of two images this is the left one. The result stays null if the
        // wait runs out.
        PageImageView *found = nullptr;
        waitForCondition([&] {
            const AttributedText &text = view->cycle().text();
            for (const auto &span : text.spans(PageAttribute::attachment)) {
                const auto attachment = text.object<PageAttachment>(PageAttribute::attachment, span.start);
                auto *image = attachment ? qobject_cast<PageImageView *>(view->hostedView(attachment.get())) : nullptr;
                if (image && image->isVisible() && image->state() == PageImageView::State::shown) {
                    found = image;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // Clicks the middle of the picture; answers the toolbar once it shows.
    static ImageToolbarView *clickImage(PageTextView *view)
    {
        PageImageView *image = imageView(view);
        if (!image)
            return nullptr;
        // The picture's rectangle is in the image view's own coordinates, but the click goes to
        // the page's viewport, so the point has to be mapped.
        const QPoint middle = image->mapTo(view->viewport(), image->contentRect().center().toPoint());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, middle);
        ImageToolbarView *bar = nullptr;
        waitForCondition([&] {
            bar = view->findChild<ImageToolbarView *>();
            return bar && bar->isVisible();
        });
        // The wait may run out with a toolbar that exists but is hidden, so visibility is tested
        // once more and such a bar counts as none.
        return bar && bar->isVisible() ? bar : nullptr;
    }

    // The Locate… button of the first missing image shown.
    static QPushButton *locateButton(PageTextView *view)
    {
        // Searches as for a shown picture, but does not ask for the shown state, which an image
        // without its file does not reach. A visible button is the sign that the image is ready to
        // be clicked.
        QPushButton *found = nullptr;
        waitForCondition([&] {
            const AttributedText &text = view->cycle().text();
            for (const auto &span : text.spans(PageAttribute::attachment)) {
                const auto attachment = text.object<PageAttachment>(PageAttribute::attachment, span.start);
                auto *image = attachment ? qobject_cast<PageImageView *>(view->hostedView(attachment.get())) : nullptr;
                if (image && image->isVisible() && image->locateButton() && image->locateButton()->isVisible()) {
                    found = image->locateButton();
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // Reads the document as held in memory, which includes edits not yet written to disk.
    static QByteArray bytes(PageTextView *view) { return view->cycle().host()->documentBytes(); }

    // Finds the menu item by its title, so the order of the menu may change freely. A missing item
    // is recorded as a failure, but the calling test carries on.
    static void chooseSize(ImageToolbarView *bar, Size size)
    {
        for (QAction *item : bar->sizeMenu()->actions()) {
            if (item->text() == ImageToolbarView::sizeChoiceTitle(size)) {
                item->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no size item";
    }

    // Moves the clock on by the autosave delay, then waits for the file to differ from what the
    // fixture first wrote. It therefore suits the first save of a test that changes the page;
    // without a change it waits in vain and returns the old bytes.
    QByteArray saved()
    {
        scheduler.advance(PageDocument::autosaveDelay);
        const QString file = page(QStringLiteral("README.md"));
        waitForCondition([&] { return readFile(file) != initial; });
        return readFile(file);
    }

    // The clock is declared ahead of the scheduler because members are initialised in this order
    // and the scheduler is built from the clock.
    ManualClock clock;
    ManualScheduler scheduler{clock};
    DocumentationWindow *window = nullptr;
    QByteArray initial;
};

TEST_F(ImageGestures, SizeChoicesRewriteTheImageEachOneUndoStep)
{
    PageTextView *view = open("# Guide\n\n![Chart](chart.png)\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    ImageToolbarView *bar = clickImage(view);
    ASSERT_NE(bar, nullptr);
    // An image without a written width counts as fitted to the column.
    EXPECT_EQ(bar->state().sizeTitle, "Size: Fit Width");
    EXPECT_EQ(bar->state().size, Size::fit);
    // Below the picture, centred on it.
    PageImageView *image = imageView(view);
    // A QRect's bottom is its last pixel row, so one is added to reach the edge, and then a gap of
    // 8. For a picture at 100 with height 50, bottom is 149 and the bar starts at 158.
    EXPECT_EQ(bar->geometry().top(), image->geometry().bottom() + 1 + 8);

    chooseSize(bar, Size::seventyFive);
    // This holds the page at 75 %. A width turns the Markdown image into an img tag that keeps the
    // alt text, and choosing fit turns it back into the original Markdown.
    const QByteArray quarter = "# Guide\n\n<img src=\"chart.png\" alt=\"Chart\" width=\"75%\">\n\nLast.\n";
    EXPECT_EQ(bytes(view), quarter);
    EXPECT_EQ(saved(), quarter);
    // The image stays selected and the bar follows its new width.
    ASSERT_TRUE(waitForCondition([&] { return bar->isVisible() && bar->state().size == Size::seventyFive; }));
    EXPECT_EQ(bar->state().sizeTitle, "Size: 75 %");

    chooseSize(bar, Size::fit);
    EXPECT_EQ(bytes(view), initial);
    // Fit again writes nothing.
    chooseSize(bar, Size::fit);
    EXPECT_EQ(bytes(view), initial);
    chooseSize(bar, Size::original);
    EXPECT_EQ(bytes(view), "# Guide\n\n<img src=\"chart.png\" alt=\"Chart\" width=\"640\">\n\nLast.\n");
    EXPECT_EQ(bar->state().sizeTitle, "Size: Original");

    // Three steps were recorded: 75 %, fit and original. Undoing gives the fitted page, then 75 %,
    // then the first page. Had the repeated fit been recorded too, the second undo would still
    // show the fitted page.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bytes(view), initial);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bytes(view), quarter);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bytes(view), initial);
}

TEST_F(ImageGestures, DraggingACornerResizesWithSnapping)
{
    PageTextView *view = open("# Guide\n\n<img src=\"chart.png\" width=\"40%\">\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(clickImage(view), nullptr);
    PageImageView *image = imageView(view);
    ASSERT_TRUE(image->showsHandles());
    // The image view is as wide as the text column, while the picture inside it takes up 40 % of
    // that.
    const double column = image->width();
    // The view's position is added to turn the picture's corner into viewport coordinates, where
    // the handle is pressed.
    const QPointF corner = image->contentRect().bottomRight() + QPointF(image->pos());
    const QPoint press = corner.toPoint();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, press);
    // A tenth of the column to the right widens both sides: 40 % + 20 %, snapped.
    const QPoint to = press + QPoint(int(std::round(column * 0.1)) + 1, 3);
    // The event is built by hand so that it reports the left button as held during the move. With
    // a column of 600 the pointer goes 61 pixels to the right; counted on both sides that is 122,
    // or about 20.3 %, and 60.3 % snaps to 60 %.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    auto *editing = view->findChild<ImageEditing *>();
    ASSERT_NE(editing, nullptr);
    ASSERT_NE(editing->resizeLabel(), nullptr);
    EXPECT_EQ(editing->resizeLabel()->text(), "60 %");
    // The label follows the pointer, 12 pixels to the right and below.
    EXPECT_EQ(editing->resizeLabel()->pos(), to + QPoint(12, 12));
    // The toolbar is hidden while the drag lasts and comes back after the release.
    EXPECT_FALSE(view->findChild<ImageToolbarView *>()->isVisible());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(bytes(view), "# Guide\n\n<img src=\"chart.png\" width=\"60%\">\n\nLast.\n");
    EXPECT_TRUE(waitForCondition([&] { return view->findChild<ImageToolbarView *>()->isVisible(); }));

    // Escape during a drag leaves the page as it was.
    image = imageView(view);
    // The corner is measured again because the picture has grown to 60 % and its handle has moved.
    const QPoint again = (image->contentRect().bottomRight() + QPointF(image->pos())).toPoint();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, again);
    QMouseEvent wider(QEvent::MouseMove, QPointF(again + QPoint(80, 0)),
                      view->viewport()->mapToGlobal(QPointF(again + QPoint(80, 0))), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &wider);
    QTest::keyClick(view, Qt::Key_Escape);
    // The button is still down when Escape is pressed, so this release arrives after the drag was
    // given up and must not write a width.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, again + QPoint(80, 0));
    EXPECT_EQ(bytes(view), "# Guide\n\n<img src=\"chart.png\" width=\"60%\">\n\nLast.\n");
    // No provisional width may remain on the view, or the picture would go on showing a size the
    // page does not have.
    EXPECT_EQ(imageView(view)->liveWidth(), std::nullopt);
}

// In a row of images, a percentage is a share of the page's text column, not of the
// image's own cell: 50 % shows the picture half as wide as the column, and a drag of a
// tenth of the column from there gives 70 %.
TEST_F(ImageGestures, AnImageInARowIsSizedAndDraggedAgainstTheTextColumn)
{
    PageTextView *view = open("# Guide\n\n![One](chart.png) ![Two](chart.png)\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    ImageToolbarView *bar = clickImage(view);
    ASSERT_NE(bar, nullptr);
    // Resizing one image of the row must not swallow its neighbour, hence the check for the second
    // one below.
    chooseSize(bar, Size::half);
    ASSERT_TRUE(bytes(view).contains("width=\"50%\""));
    EXPECT_TRUE(bytes(view).contains("Two"));
    PageImageView *image = nullptr;
    double column = 0;
    // The new layout takes time, so the test waits until the picture is within 2 pixels of half
    // the column. While no image is found the column counts as 0, which keeps the condition false.
    ASSERT_TRUE(waitForCondition([&] {
        image = imageView(view);
        column = image ? image->rowColumn() : 0;
        return column > 0 && std::abs(image->contentRect().width() - column * 0.5) < 2;
    })) << (image ? image->contentRect().width() : -1) << " in " << column;

    // Clicks the picture again after the page was rewritten, so that it is selected and shows its
    // handles.
    ASSERT_NE(clickImage(view), nullptr);
    image = imageView(view);
    ASSERT_TRUE(image->showsHandles());
    const QPoint press = (image->contentRect().bottomRight() + QPointF(image->pos())).toPoint();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, press);
    // With a column of 600 the picture starts 300 wide. Moving 61 pixels adds 122, about 20.3 % of
    // the column, so 50 % becomes 70 % after snapping. Measured against the image's narrower cell,
    // the same movement would give a larger share.
    const QPoint to = press + QPoint(int(std::round(column * 0.1)) + 1, 3);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    auto *editing = view->findChild<ImageEditing *>();
    ASSERT_NE(editing->resizeLabel(), nullptr);
    EXPECT_EQ(editing->resizeLabel()->text(), "70 %");
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    EXPECT_TRUE(bytes(view).contains("width=\"70%\"")) << bytes(view).toStdString();
    // The file on disk must catch up with the document in memory.
    EXPECT_EQ(saved(), bytes(view));
}

TEST_F(ImageGestures, AltTextEditedInTheFormLandsInTheFile)
{
    PageTextView *view = open("# Guide\n\n![Chart](chart.png)\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    ImageToolbarView *bar = clickImage(view);
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar->altButton(), Qt::LeftButton);
    AltTextForm *form = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        form = view->findChild<AltTextForm *>();
        return form && form->isVisible();
    }));
    EXPECT_EQ(form->field()->toPlainText(), "Chart");
    // With the old text selected, the typing replaces "Chart" instead of adding to it.
    form->field()->selectAll();
    QTest::keyClicks(form->field(), QStringLiteral("Sales by"));
    // Return with Shift puts a line break into the field, while Return alone accepts the form.
    QTest::keyClick(form->field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(form->field(), QStringLiteral("quarter"));
    QTest::keyClick(form->field(), Qt::Key_Return);
    // The line break typed becomes a space.
    EXPECT_EQ(saved(), "# Guide\n\n![Sales by quarter](chart.png)\n\nLast.\n");
    // The form has to be gone from the view's children, not merely hidden.
    EXPECT_TRUE(waitForCondition([&] { return !view->findChild<AltTextForm *>(); }));
}

TEST_F(ImageGestures, CopyImagePutsAPngOnTheClipboardAndRemoveKeepsTheFile)
{
    PageTextView *view = open("# Guide\n\n![Chart](chart.png)\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    ImageToolbarView *bar = clickImage(view);
    ASSERT_NE(bar, nullptr);
    QApplication::clipboard()->clear();
    // Items of this menu are taken by position, so a new entry above them would make the test
    // trigger the wrong one.
    bar->moreMenu()->actions().at(2)->trigger(); // Copy Image
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    // The clipboard gets the same bytes as the picture file, together with the file's URL.
    EXPECT_EQ(data->data(QStringLiteral("image/png")), readFile(page(QStringLiteral("chart.png"))));
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(page(QStringLiteral("chart.png")))});

    bar->moreMenu()->actions().at(0)->trigger(); // Remove from Page
    // Removing the image takes its whole paragraph, leaving a single blank line between the
    // heading and the last line.
    EXPECT_EQ(bytes(view), "# Guide\n\nLast.\n");
    EXPECT_FALSE(readFile(page(QStringLiteral("chart.png"))).isEmpty());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(ImageGestures, ReplaceFromTheFormCopiesTheFileInAndKeepsAltAndCaption)
{
    PageTextView *view = open("# Guide\n\n![Chart](chart.png \"Q3\")\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    QTemporaryDir outside;
    const QString chosen = QDir(outside.path()).filePath(QStringLiteral("new.png"));
    writeText(chosen, pngOf(20, 10, Qt::red));
    // Stands in for the file dialog: the callback is stored and the test calls it when it wants to
    // answer, so nothing blocks.
    std::function<void(QList<QUrl>)> answer;
    view->findChild<PageAttachmentAdding *>()->setOpenPanel(
        [&](QWidget *, bool, std::function<void(QList<QUrl>)> done) { answer = std::move(done); });
    ImageToolbarView *bar = clickImage(view);
    ASSERT_NE(bar, nullptr);
    // Plain text on the clipboard offers no picture, so the form's paste button must be disabled.
    QApplication::clipboard()->setText(QStringLiteral("only text"));
    QTest::mouseClick(bar->replaceButton(), Qt::LeftButton);
    ReplaceForm *form = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        form = view->findChild<ReplaceForm *>();
        return form && form->isVisible();
    }));
    EXPECT_FALSE(form->pasteButton()->isEnabled());
    QTest::mouseClick(form->chooseButton(), Qt::LeftButton);
    // A stored callback proves that the button asked for the panel.
    ASSERT_TRUE(answer);
    answer({QUrl::fromLocalFile(chosen)});
    ASSERT_TRUE(waitForCondition([&] { return bytes(view).contains("new.png"); }));
    // The copy lands in a subfolder of assets whose name the test does not know beforehand, so the
    // name is read from disk and put into the expected page.
    const QStringList folders = QDir(page(QStringLiteral("assets"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(bytes(view), "# Guide\n\n![Chart](assets/" + folders.front().toUtf8() + "/new.png \"Q3\")\n\nLast.\n");
    EXPECT_FALSE(readFile(page(QStringLiteral("chart.png"))).isEmpty()); // the old file stays
}

TEST_F(ImageGestures, APageChangedWhileTheLocatePanelIsOpenIsNotOverwritten)
{
    // The fixture writes the picture beside the page and not in this folder, so the image is shown
    // as missing.
    PageTextView *view = open("# Guide\n\n![Chart](old/chart.png)\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    std::function<void(QList<QUrl>)> answer;
    view->findChild<PageAttachmentAdding *>()->setOpenPanel(
        [&](QWidget *, bool, std::function<void(QList<QUrl>)> done) { answer = std::move(done); });
    auto *editing = view->findChild<ImageEditing *>();
    ASSERT_NE(editing, nullptr);
    // The missing image's Locate… button.
    QPushButton *locate = locateButton(view);
    ASSERT_NE(locate, nullptr);
    EXPECT_EQ(locate->text(), "Locate…");
    QTest::mouseClick(locate, Qt::LeftButton);
    ASSERT_TRUE(answer);
    answer({QUrl::fromLocalFile(page(QStringLiteral("chart.png")))});
    // The chosen file already lies in the page's folder, so the page links to it there, with no
    // copy under assets.
    EXPECT_EQ(bytes(view), "# Guide\n\n![Chart](chart.png)\n\nLast.\n");

    // Again, but the image is edited while the panel is open.
    view->setFocus();
    // Undo brings back the broken path, and with it a button to click for the second round.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(bytes(view), initial);
    locate = locateButton(view);
    ASSERT_NE(locate, nullptr);
    // Clearing the callback makes the next assertion prove that the panel was asked for a second
    // time.
    answer = nullptr;
    QTest::mouseClick(locate, Qt::LeftButton);
    ASSERT_TRUE(answer);
    const QByteArray edited = "# Guide\n\n![Chart](elsewhere.png)\n\nLast.\n";
    // Replaces just the path. Heading and blank line take 9 bytes and the image's opening up to
    // the bracket another 9, so the path starts at 18; its 13 bytes end before 31.
    view->cycle().host()->edit({18, 31}, "elsewhere.png", QStringLiteral("Typing"), false);
    ASSERT_EQ(bytes(view), edited);
    // The answer arrives for an image that has changed since the panel was opened, so it is
    // dropped and the newer edit stays.
    answer({QUrl::fromLocalFile(page(QStringLiteral("chart.png")))});
    EXPECT_EQ(bytes(view), edited);
}

TEST_F(ImageGestures, ACaptionTypedUnderTheImageIsItsTitle)
{
    PageTextView *view = open("# Guide\n\n![Chart](chart.png)\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    ImageToolbarView *bar = clickImage(view);
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar->captionButton(), Qt::LeftButton);
    PageImageView *image = imageView(view);
    ASSERT_TRUE(image->editingCaption());
    // The spaces around the word are trimmed before it is written as the image's title.
    QTest::keyClicks(image->captionField(), QStringLiteral("  Sales  "));
    QTest::keyClick(image->captionField(), Qt::Key_Return);
    EXPECT_EQ(bytes(view), "# Guide\n\n![Chart](chart.png \"Sales\")\n\nLast.\n");
    // The image stays the selection, its toolbar showing the caption.
    ASSERT_TRUE(waitForCondition([&] { return bar->isVisible() && bar->state().hasCaption; }));
    // An image takes up one character in the page's text, so a selected image is a selection of
    // length 1.
    EXPECT_EQ(view->textCursor().selectionEnd() - view->textCursor().selectionStart(), 1);
    // Caption again removes it.
    QTest::mouseClick(bar->captionButton(), Qt::LeftButton);
    EXPECT_EQ(bytes(view), initial);
}

// A diagram file's open button offers the outside editors found among the desktop
// entries, then the default application and Other….
TEST_F(ImageGestures, OpenWithListsTheDesktopEntries)
{
    QTemporaryDir xdg;
    // The environment belongs to the whole process, so the old values are kept and put back at the
    // end for the tests that follow.
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    // The temporary folder comes first in the search path, and the user's data folder is pointed
    // at an empty place, so entries installed for the user cannot alter the menu.
    qputenv("XDG_DATA_DIRS", (xdg.path() + QStringLiteral(":/usr/share")).toUtf8());
    qputenv("XDG_DATA_HOME", xdg.filePath(QStringLiteral("home")).toUtf8());
    writeText(xdg.filePath(QStringLiteral("applications/code.desktop")),
              "[Desktop Entry]\nType=Application\nName=Visual Studio Code\nIcon=vscode\nExec=code %F\n");
    writeText(page(QStringLiteral("flow.bpmn")), "<definitions/>");
    PageTextView *view = open("# Guide\n\n![Flow](flow.bpmn)\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    auto *editing = view->findChild<ImageEditing *>();
    ASSERT_NE(editing, nullptr);
    // Separators are listed as dashes, which lets one comparison check the titles, their order and
    // the grouping. An editor with a desktop entry appears under its name, one without as an item
    // for getting it.
    QMenu *menu = editing->openWithMenu(QUrl::fromLocalFile(page(QStringLiteral("flow.bpmn"))));
    QStringList titles;
    for (QAction *item : menu->actions())
        titles.append(item->isSeparator() ? QStringLiteral("—") : item->text());
    EXPECT_EQ(titles, (QStringList{"Get Camunda Modeler…", "Visual Studio Code", "Get IntelliJ IDEA…",
                                   "Get Visual Paradigm…", "Get Cursor…", "—", "Default App", "—", "Other…"}));
    EXPECT_EQ(menu->actions().at(1)->toolTip(), "with the BPMN Editor extension");
    // A "Get" item opens the maker's page in the browser.
    QList<QUrl> opened;
    // The hook is replaced with one that records the URL, so no browser is started.
    editing->openFile = [&](const QUrl &url) { opened.append(url); };
    menu->actions().at(0)->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().scheme(), "https");
    delete menu;
    qputenv("XDG_DATA_DIRS", savedDirs);
    qputenv("XDG_DATA_HOME", savedHome);
}

TEST_F(ImageGestures, TabMovesIntoTheToolbarAndEscapeBackToThePage)
{
    PageTextView *view = open("# Guide\n\n![Chart](chart.png)\n\nLast.\n");
    ASSERT_NE(view, nullptr);
    ImageToolbarView *bar = clickImage(view);
    ASSERT_NE(bar, nullptr);
    // With an image selected, Tab moves into the toolbar instead of editing the text: first to the
    // size button, then to the one for alt text.
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bar->sizeButton());
    EXPECT_EQ(bytes(view), initial); // no indent
    QTest::keyClick(bar->sizeButton(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bar->altButton());
    // Escape in the toolbar gives the focus back to the page but leaves the bar open, since the
    // image is still selected.
    QTest::keyClick(bar->altButton(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_TRUE(bar->isVisible());
}

} // namespace
} // namespace Tarvel
