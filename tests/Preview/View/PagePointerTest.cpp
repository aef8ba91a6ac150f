/*
 * Sends mouse and key events to a page view over a page held in memory and checks what happens to
 * the caret, the selection, the links and the page's bytes. The fixture renders the markdown,
 * shows the view and turns its callbacks into lists, so a test clicks at a point found from the
 * rendered text and then reads what was recorded. Links pass from the view to the link opener,
 * which picks the page list or the desktop list; edits end up in the host's bytes. Geometry is
 * valid after the event loop has run, which is why tests process events before measuring.
 */
#include "Preview/View/PagePointer.h"

#include "Preview/View/PageInput.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/ImageCache.h"
#include "Preview/View/LinkOpener.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
namespace A = PageAttribute;

// A folder with a picture, a document and a program, and a page view over a page in
// memory whose links go through a link opener that records instead of opening.
struct PointerPage
{
    // Sets everything up in dependency order: files on disk, then the root and the opener's
    // folder, then the hooks, then the first render and show. A test can click as soon as this
    // returns.
    explicit PointerPage(const QByteArray &bytes, bool editable = true) : host(bytes), views(cache)
    {
        EXPECT_TRUE(folder.isValid());
        // The picture is twice as wide as it is high. The tests refer to it by its relative name,
        // p.png.
        QImage picture(800, 400, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(folder.filePath(QStringLiteral("p.png")));
        // Both files hold the same single byte, so they differ just in name and in the owner's
        // execute bit, which the link tests rely on to tell a document from a program.
        write(QStringLiteral("report.txt"), QFile::ReadOwner | QFile::WriteOwner);
        write(QStringLiteral("tool.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        host.settings.root = QUrl::fromLocalFile(folder.path());
        opener.setFolder(folder.path());
        // Returning true reports the URL as opened, so the opener sees a success while nothing is
        // launched.
        opener.setDesktopOpener([this](const QUrl &url) {
            desktop.append(url);
            return true;
        });
        opener.setPageOpener([this](const QString &page, const std::optional<QString> &, Qt::KeyboardModifiers) {
            pages.append(page);
        });
        view.setHost(&host);
        view.setAttachmentViewFactory(&views);
        // The view just reports the link and the modifiers; whether it is followed as a page,
        // handed to the desktop or refused is decided in the opener, so these tests cover both
        // together.
        view.hooks().onLink = [this](const RenderLink &link, Qt::KeyboardModifiers modifiers) {
            opener.follow(link, modifiers);
        };
        // The range is recorded and the page is left as it is: a toggle in these tests does not
        // change the host's bytes.
        view.hooks().onToggleTask = [this](const ByteRange &range) { toggled.append(range); };
        // The root has to be set before this render, since the markdown names its pictures and
        // files relative to the folder.
        const auto snapshot = host.renderCurrent();
        view.cycle().setEditStyle(snapshot->editStyle);
        // Editability is held in two places, the cycle and the text edit's own read-only flag;
        // they must agree or the page would be half editable.
        view.cycle().setEditable(editable);
        view.setReadOnly(!editable);
        view.resize(600, 500);
        // The qualified call is needed because the view's own show, which takes a snapshot, hides
        // the one without arguments.
        view.QWidget::show();
        // Key events and the caret depend on focus, and focus needs an active window.
        QApplication::setActiveWindow(&view);
        view.setFocus();
        view.show(snapshot, PageStyle{}, false);
        // The second pass handles work that the first one queues, so that layout and hosted views
        // are in place before a test asks for coordinates.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // The file is closed before its permissions change, so the byte is written whatever
    // permissions are asked for.
    void write(const QString &name, QFile::Permissions permissions)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        file.setPermissions(permissions);
    }

    // Finds the first match in the rendered text, not in the markdown, so link targets and markers
    // can't be searched for. A miss fails the test without stopping it and returns -1, so the
    // needle must be on the page.
    qsizetype indexOf(const QString &needle) const
    {
        const qsizetype index = view.cycle().text().string().indexOf(needle);
        EXPECT_GE(index, 0) << needle.toStdString();
        return index;
    }

    // The middle of the character at an index, in viewport coordinates.
    QPoint pointAt(qsizetype index) const
    {
        // Takes the caret positions on both sides of the character and averages their x: edges at
        // 40 and 48 give 44. Text index and document position are used as the same number. The
        // character must not end a wrapped line, as its right edge would then be measured on
        // another line.
        QTextCursor cursor(view.document());
        cursor.setPosition(int(index));
        const QRect left = view.cursorRect(cursor);
        cursor.setPosition(int(index + 1));
        const QRect right = view.cursorRect(cursor);
        return QPoint((left.center().x() + right.center().x()) / 2, left.center().y());
    }

    // The event goes to the viewport, which is where a scroll area gets its mouse events and what
    // the points are relative to.
    void click(QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, point);
        QApplication::processEvents();
    }

    // The pointer handler is found as a child object of the view. It is dereferenced unchecked, so
    // the view must have one.
    PagePointer &pointer() { return *view.findChild<PagePointer *>(); }

    // Walks the attachment spans in order and returns the first that holds a page attachment, or
    // null. The raw pointer does not keep the attachment alive, so use it before the page's text
    // is replaced.
    PageAttachment *firstAttachment() const
    {
        const AttributedText &text = view.cycle().text();
        for (const AttributedText::Span &span : text.spans(A::attachment)) {
            if (auto attachment = text.object<PageAttachment>(A::attachment, span.start))
                return attachment.get();
        }
        return nullptr;
    }

    // The order of these members matters. The cache comes before the views built on it, and the
    // view comes after the host, factory and opener it uses, so that it is destroyed before them;
    // the folder goes after all of those.
    QTemporaryDir folder;
    MemoryPageHost host;
    ImageCache cache;
    MediaAttachmentViews views;
    LinkOpener opener;
    PageTextView view;
    // What the opener passed on: URLs meant for the desktop here, page targets as written in the
    // markdown in the next list.
    QList<QUrl> desktop;
    QStringList pages;
    QList<ByteRange> toggled;
};

// On an editable page a link needs Ctrl, because a plain click has to be free for placing the
// caret; a read-only page has no such need and follows at once.
TEST(PagePointerTest, CtrlClickFollowsAPageLinkAndAPlainClickPlacesTheCaret)
{
    struct Case
    {
        const char *name;
        bool editable;
        Qt::KeyboardModifiers modifiers;
        bool follows;
    };
    const Case cases[] = {
        {"editablePlain", true, Qt::NoModifier, false},
        {"editableCtrl", true, Qt::ControlModifier, true},
        {"readOnlyPlain", false, Qt::NoModifier, true},
        {"editableShift", true, Qt::ShiftModifier, false},
    };
    // A fresh page for each case, so the recorded lists start empty and no caret is carried over.
    for (const Case &c : cases) {
        PointerPage page("See the guide here.\n\n[Install guide](guide/install.md) now.\n", c.editable);
        // The word "guide" occurs twice, so the search includes "now" to hit the link. It finds
        // the g, character 8 of "Install guide"; minus 4 is the a of "Install", and the click at
        // plus 2 lands on its second l, well inside the link.
        const qsizetype link = page.indexOf(QStringLiteral("guide now")) - 4;
        page.click(page.pointAt(link + 2), c.modifiers);
        EXPECT_EQ(page.pages, c.follows ? QStringList{QStringLiteral("guide/install.md")} : QStringList()) << c.name;
        // The Shift case is left out because a Shift click extends the selection from the old
        // caret, so an empty selection can't be expected there.
        if (c.editable && !c.follows && c.modifiers == Qt::NoModifier) {
            const QTextCursor caret = page.view.textCursor();
            EXPECT_FALSE(caret.hasSelection()) << c.name;
            // A click in the middle of a character may put the caret on either side of it, hence
            // the tolerance of one.
            EXPECT_NEAR(caret.position(), link + 2, 1) << c.name;
        }
    }
}

// Compares a link character with a plain one, so the test would also notice if the whole page took
// the link colour.
TEST(PagePointerTest, LinkTextIsDrawnInTheLinkColour)
{
    PointerPage page("Plain words and [a link](guide/install.md) here.\n");
    const QColor link = QApplication::palette().color(QPalette::Link);
    QTextCursor cursor(page.view.document());
    // A cursor's character format is that of the character before it, so one is added to read the
    // first letter of the link.
    cursor.setPosition(int(page.indexOf(QStringLiteral("a link")) + 1));
    EXPECT_EQ(cursor.charFormat().foreground().color(), link);
    cursor.setPosition(int(page.indexOf(QStringLiteral("Plain")) + 1));
    EXPECT_NE(cursor.charFormat().foreground().color(), link);
}

// Script links, programs, files outside the folder and unlisted schemes must reach neither the
// desktop nor the page opener, while web, mail and a document in the folder reach the desktop
// once.
TEST(PagePointerTest, FollowingObeysTheSafetyRules)
{
    struct Case
    {
        const char *name;
        QByteArray markdown;
        const char *desktop; // the file name or address handed to the desktop, or null
    };
    const Case cases[] = {
        {"javascript", "Try [go](javascript:alert(1)) now.\n", nullptr},
        {"executableInFolder", "Try [go](tool.sh) now.\n", nullptr},
        {"fileSchemeExecutable", "Try [go](file://FOLDER/tool.sh) now.\n", nullptr},
        {"fileSchemeOutside", "Try [go](file:///etc/passwd) now.\n", nullptr},
        {"otherScheme", "Try [go](ssh://host/x) now.\n", nullptr},
        {"web", "Try [go](https://example.org/a) now.\n", "https://example.org/a"},
        {"mail", "Try [go](mailto:team@example.org) now.\n", "mailto:team@example.org"},
        {"documentInFolder", "Try [go](report.txt) now.\n", "report.txt"},
    };
    for (const Case &c : cases) {
        PointerPage page("Intro\n\n" + c.markdown);
        // The folder's path is known only once the page exists, so the placeholder is filled in
        // afterwards and the page is rendered and shown a second time. Rows without the
        // placeholder go through the same steps unchanged.
        page.host.bytes.replace("FOLDER", page.folder.path().toUtf8());
        const auto snapshot = page.host.renderCurrent();
        page.view.show(snapshot, PageStyle{}, true);
        QApplication::processEvents();
        // The page is editable, so Ctrl is needed for the click to count as following; without it
        // the refusals would pass for the wrong reason.
        page.click(page.pointAt(page.indexOf(QStringLiteral("go")) + 1), Qt::ControlModifier);
        if (!c.desktop) {
            EXPECT_TRUE(page.desktop.isEmpty()) << c.name << " opened " << page.desktop.value(0).toString().toStdString();
        } else {
            // Stops the test if nothing was recorded, because first() must not be called on an
            // empty list.
            ASSERT_EQ(page.desktop.size(), 1) << c.name;
            // Only the end is compared, as the temporary folder's path differs on every run:
            // "report.txt" matches the full file URL, while web and mail rows give the whole
            // address.
            EXPECT_TRUE(page.desktop.first().toString().endsWith(QLatin1String(c.desktop)))
                << c.name << " " << page.desktop.first().toString().toStdString();
        }
        EXPECT_TRUE(page.pages.isEmpty()) << c.name;
    }
}

// On an editable page the first click on a chip is for the caret and the second one opens. The
// program row shows that the opener's refusal holds for chips as it does for links in text.
TEST(PagePointerTest, DoubleClickOpensAFileChipWithinTheSafetyRules)
{
    struct Case
    {
        const char *name;
        QByteArray markdown;
        bool opens;
    };
    const Case cases[] = {
        {"document", "[report](report.txt)\n", true},
        {"program", "[tool](tool.sh)\n", false},
    };
    for (const Case &c : cases) {
        PointerPage page("Intro\n\n" + c.markdown);
        PageAttachment *chip = page.firstAttachment();
        ASSERT_NE(chip, nullptr) << c.name;
        // A link standing alone in its paragraph is shown as a chip, unlike the links inside a
        // sentence in the other tests.
        ASSERT_EQ(chip->content.tag, PageAttachment::Content::Tag::fileChip) << c.name;
        QWidget *view = page.view.hostedView(chip);
        ASSERT_TRUE(view && view->isVisible()) << c.name;
        // The hosted view's geometry is used as viewport coordinates, so its centre can be clicked
        // directly.
        const QPoint centre = view->geometry().center();
        // A single click puts the caret after the chip and opens nothing.
        page.click(centre);
        // An attachment takes up one placeholder character in the text; the caret position after
        // the chip is therefore its index plus one.
        const qsizetype index = page.indexOf(QString(QChar(PageAttachment::character)));
        EXPECT_EQ(page.view.textCursor().position(), index + 1) << c.name;
        EXPECT_FALSE(page.view.textCursor().hasSelection()) << c.name;
        EXPECT_TRUE(page.desktop.isEmpty()) << c.name;
        QTest::mouseDClick(page.view.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        EXPECT_EQ(page.desktop.size(), c.opens ? 1 : 0) << c.name;
        // The double click selects the chip's single character in both rows, also when opening is
        // refused.
        EXPECT_EQ(page.view.textCursor().selectionEnd() - page.view.textCursor().selectionStart(), 1) << c.name;
    }
}

// No modifier is needed although the page is editable: a task's box is a link with its own scheme,
// and clicking it reports a toggle.
TEST(PagePointerTest, PlainClickOnATaskToggles)
{
    PointerPage page("- [ ] write the guide\n");
    const AttributedText &text = page.view.cycle().text();
    qsizetype box = -1;
    // Finds the first character carrying a task link. The box is located by its attribute, so the
    // test does not depend on the character it is drawn with.
    for (qsizetype i = 0; i < text.length() && box < 0; ++i) {
        if (const QString *value = text.value<QString>(A::link, i); value && value->startsWith(QLatin1String("tarvel-task:")))
            box = i;
    }
    ASSERT_GE(box, 0);
    page.click(page.pointAt(box));
    ASSERT_EQ(page.toggled.size(), 1);
    // The reported range must be the one the page lists for its first task, since that is what
    // tells the receiver which task to change.
    EXPECT_EQ(page.toggled.first(), page.view.cycle().pageText()->tasks.first());
}

// Follows one image through being selected, having the caret after it, having it before it, and
// losing it to the text. The order matters: each click starts from the state the one before left.
TEST(PagePointerTest, ImagesAreSelectedByTheirPictureAndTheCaretStandsBesideThem)
{
    PointerPage page("Before\n\n<img src=\"p.png\" width=\"75%\">\n\nAfter\n");
    PageAttachment *attachment = page.firstAttachment();
    ASSERT_NE(attachment, nullptr);
    auto *image = qobject_cast<PageImageView *>(page.view.hostedView(attachment));
    ASSERT_NE(image, nullptr);
    // The picture arrives asynchronously, and its rectangle is no use for clicking until the view
    // shows it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->state() == PageImageView::State::shown && image->isVisible(); }));
    QApplication::processEvents();
    // The view spans the column; the picture is three quarters of it, centred.
    EXPECT_NEAR(image->contentRect().width(), image->width() * 0.75, 1);
    EXPECT_NEAR(image->contentRect().center().x(), image->width() / 2.0, 1);

    const qsizetype index = page.indexOf(QString(QChar(PageAttachment::character)));
    // The content rectangle is relative to the image's view; adding the view's position gives the
    // viewport coordinates that clicks need.
    const QRectF picture = image->contentRect().translated(image->pos());
    page.click(picture.center().toPoint());
    EXPECT_EQ(page.view.textCursor().selectionStart(), index);
    EXPECT_EQ(page.view.textCursor().selectionEnd(), index + 1);
    EXPECT_TRUE(image->showsSelection());
    EXPECT_TRUE(image->showsHandles());
    page.pointer().updateCaret();
    EXPECT_EQ(page.view.cursorWidth(), 0); // no caret at the far end of the image's line
    // Two pixels inside the top left corner lies on a resize handle, which is there because the
    // image is selected; the middle gives the arrow.
    EXPECT_EQ(page.pointer().shapeAt(picture.topLeft().toPoint() + QPoint(2, 2), Qt::NoModifier),
              PointerShape::resizeBackward);
    EXPECT_EQ(page.pointer().shapeAt(picture.center().toPoint(), Qt::NoModifier), PointerShape::arrow);

    // Beside the picture, right of its middle: the caret goes after the image.
    page.click(QPoint(int(picture.right()) + 20, int(picture.center().y())));
    EXPECT_FALSE(page.view.textCursor().hasSelection());
    EXPECT_EQ(page.view.textCursor().position(), index + 1);
    EXPECT_FALSE(image->showsSelection());
    page.pointer().updateCaret();
    // Beside an image the caret is a widget of the pointer handler. The text edit's own caret is
    // given width 0 meanwhile, or two carets would show.
    QWidget *caret = page.pointer().caret();
    EXPECT_EQ(page.view.cursorWidth(), 0);
    EXPECT_NEAR(caret->geometry().x(), picture.right() + 6, 1);
    // Grabs the widget itself and reads its left edge at half height, which proves the caret is
    // painted in the text colour and not merely placed.
    EXPECT_EQ(caret->grab().toImage().pixelColor(0, caret->height() / 2), page.view.palette().color(QPalette::Text));
    // Left of the middle: before it, 5 left of the picture.
    page.click(QPoint(int(picture.left()) - 20, int(picture.center().y())));
    EXPECT_EQ(page.view.textCursor().position(), index);
    page.pointer().updateCaret();
    EXPECT_NEAR(caret->geometry().x(), picture.left() - 5, 1);
    // Back in the text the text edit draws its own caret again.
    page.click(page.pointAt(page.indexOf(QStringLiteral("After")) + 2));
    page.pointer().updateCaret();
    EXPECT_FALSE(caret->isVisible());
    EXPECT_GT(page.view.cursorWidth(), 0);

    // Saves a picture for a person to look at when the variable names a folder. Nothing is
    // checked, and an unset or empty variable skips it.
    if (const QByteArray dir = qgetenv("TARVEL_SCREENSHOTS"); !dir.isEmpty())
        page.view.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("page-image-selected.png")));
}

// The frame depends on the selection being exactly one image's character, so moving the selection
// must clear one frame as it sets the other.
TEST(PagePointerTest, OnlyTheImageSelectedAloneIsFramed)
{
    PointerPage page("<img src=\"p.png\" width=\"40%\">\n\nBetween\n\n<img src=\"p.png\" width=\"40%\">\n");
    const QString text = page.view.cycle().text().string();
    const qsizetype first = text.indexOf(QChar(PageAttachment::character));
    // Starting one past the first match finds the next placeholder, as both images are the same
    // character.
    const qsizetype second = text.indexOf(QChar(PageAttachment::character), first + 1);
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    // Gives null both when no attachment stands at the index and when its view is not an image, so
    // the assertions below cover both.
    const auto imageAt = [&](qsizetype index) {
        const auto attachment = page.view.cycle().text().object<PageAttachment>(PageAttribute::attachment, index);
        return attachment ? qobject_cast<PageImageView *>(page.view.hostedView(attachment.get())) : nullptr;
    };
    PageImageView *one = imageAt(first);
    PageImageView *two = imageAt(second);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Sets the anchor at the start, then moves the position to the end. textCursor() returns a
    // copy, so the selection takes effect only through setTextCursor.
    const auto select = [&](qsizetype start, qsizetype end) {
        QTextCursor cursor = page.view.textCursor();
        cursor.setPosition(int(start));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        page.view.setTextCursor(cursor);
    };

    select(first, first + 1);
    EXPECT_TRUE(one->showsSelection());
    EXPECT_FALSE(two->showsSelection());
    select(second, second + 1);
    EXPECT_FALSE(one->showsSelection());
    EXPECT_TRUE(two->showsSelection());
    // A selection that holds text as well frames neither.
    select(first, second + 1);
    EXPECT_FALSE(one->showsSelection());
    EXPECT_FALSE(two->showsSelection());
}

// Qt fills a selected inline object with the highlight at half opacity: the line of
// a selected image keeps the page's background, and the picture its accent frame.
TEST(PagePointerTest, ASelectedImageIsFramedInTheAccentOverAClearLine)
{
    PointerPage page("Before\n\n<img src=\"p.png\" width=\"50%\">\n\nAfter\n");
    PageAttachment *attachment = page.firstAttachment();
    ASSERT_NE(attachment, nullptr);
    auto *image = qobject_cast<PageImageView *>(page.view.hostedView(attachment));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->state() == PageImageView::State::shown && image->isVisible(); }));
    const QRectF picture = image->contentRect().translated(image->pos());
    page.click(picture.center().toPoint());
    ASSERT_TRUE(image->showsSelection());

    // Points in viewport coordinates are used as pixel coordinates in this image, which holds at a
    // device pixel ratio of 1.
    const QImage shot = page.view.viewport()->grab().toImage();
    const int y = int(picture.center().y());
    // The reference colour is taken from the same row near the left edge, so a highlight limited
    // to the area around the picture would stand out against it.
    const QColor background = shot.pixelColor(1, y);
    // Twelve pixels out is clear of the frame but still on the image's line, where the half-opaque
    // highlight would show.
    EXPECT_EQ(shot.pixelColor(int(picture.left()) - 12, y), background);
    EXPECT_EQ(shot.pixelColor(int(picture.right()) + 12, y), background);
    const QColor accent = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // The pixel column just outside the picture: a left edge of 140.5 gives 139. The frame lies
    // around the picture, not over it.
    const QColor ring = shot.pixelColor(int(std::floor(picture.left())) - 1, y);
    // Adds up the differences of the three channels. The limit leaves room for blending at the
    // frame's edge: 10, 10 and 5 make 25, which passes.
    EXPECT_LT(std::abs(ring.red() - accent.red()) + std::abs(ring.green() - accent.green())
                  + std::abs(ring.blue() - accent.blue()),
              60)
        << ring.name().toStdString() << " against " << accent.name().toStdString();
}

// Copies an image by keyboard and pastes it at the end of a paragraph of text; the new copy, not
// the old one, must end up selected.
TEST(PagePointerTest, APastedImageEndsSelectedInItsFrame)
{
    PointerPage page("Before\n\n![P](p.png)\n\nAfter\n");
    // Gives the input the page's folder and file name, set before copying so that both the copy
    // and the paste work with them.
    page.view.input().setAttachmentContext(AttachmentContext{page.folder.path(), QStringLiteral("page.md")});
    const qsizetype first = page.indexOf(QString(QChar(PageAttachment::character)));
    QTextCursor cursor = page.view.textCursor();
    cursor.setPosition(int(first));
    cursor.setPosition(int(first + 1), QTextCursor::KeepAnchor);
    page.view.setTextCursor(cursor);
    QTest::keyClick(&page.view, Qt::Key_C, Qt::ControlModifier);
    // Five is the length of "After", so the caret stands at the end of that paragraph.
    cursor.setPosition(int(page.indexOf(QStringLiteral("After")) + 5));
    page.view.setTextCursor(cursor);
    QTest::keyClick(&page.view, Qt::Key_V, Qt::ControlModifier);
    // The copy becomes a paragraph of its own after a blank line and keeps the short relative name
    // p.png.
    ASSERT_EQ(page.host.bytes, "Before\n\n![P](p.png)\n\nAfter\n\n![P](p.png)\n");
    QApplication::processEvents();

    // The search runs from the end because the original image comes first and has the same
    // character.
    const qsizetype pasted = page.view.cycle().text().string().lastIndexOf(QChar(PageAttachment::character));
    EXPECT_EQ(page.view.textCursor().selectionStart(), pasted);
    EXPECT_EQ(page.view.textCursor().selectionEnd(), pasted + 1);
    const auto attachment = page.view.cycle().text().object<PageAttachment>(A::attachment, pasted);
    ASSERT_TRUE(attachment);
    auto *image = qobject_cast<PageImageView *>(page.view.hostedView(attachment.get()));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->showsSelection());
}

// Backspace in front of an image joins its paragraph to the one before. The two images then share
// a line, and their hosted views must be laid out in a row.
TEST(PagePointerTest, ImagesJoinedIntoARowStandSideBySide)
{
    PointerPage page("Before\n\n![a](p.png)\n\n![b](p.png)\n\nAfter\n");
    const QString &string = page.view.cycle().text().string();
    // The inner search finds the first image, the outer one goes on right after it. This index is
    // used before the edit, which changes the text.
    const qsizetype second = string.indexOf(QChar(PageAttachment::character), string.indexOf(QChar(PageAttachment::character)) + 1);
    QTextCursor cursor = page.view.textCursor();
    cursor.setPosition(int(second));
    page.view.setTextCursor(cursor);
    QTest::keyClick(&page.view, Qt::Key_Backspace);
    // The blank line between the images has become a single space, which keeps them in one
    // paragraph.
    ASSERT_EQ(page.host.bytes, "Before\n\n![a](p.png) ![b](p.png)\n\nAfter\n");
    QApplication::processEvents();
    QApplication::processEvents();

    QList<QWidget *> views;
    const AttributedText &text = page.view.cycle().text();
    for (const AttributedText::Span &span : text.spans(A::attachment)) {
        if (auto attachment = text.object<PageAttachment>(A::attachment, span.start))
            views.append(page.view.hostedView(attachment.get()));
    }
    ASSERT_EQ(views.size(), 2);
    ASSERT_TRUE(views[0] && views[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return views[0]->isVisible() && views[1]->isVisible(); }));
    EXPECT_EQ(views[0]->y(), views[1]->y());
    // QRect::right() is the last column inside the rectangle: a view at 0 that is 200 wide gives
    // 199, so a neighbour starting at 200 passes.
    EXPECT_LE(views[0]->geometry().right(), views[1]->x());
}

// Runs the same drag twice on a fresh page, once dropped and once cancelled, so that both outcomes
// start from the same bytes and the same movement.
TEST(PagePointerTest, DraggingAnImageMovesItsBlockAndEscapeRestoresIt)
{
    const QByteArray bytes = "Intro\n\n![pic](p.png)\n\nMiddle\n\nEnd\n";
    for (bool escape : {false, true}) {
        PointerPage page(bytes);
        PageAttachment *attachment = page.firstAttachment();
        ASSERT_NE(attachment, nullptr);
        QWidget *image = page.view.hostedView(attachment);
        ASSERT_TRUE(QTest::qWaitFor([&] { return image->isVisible(); }));
        const QPoint start = qobject_cast<PageImageView *>(image)->contentRect().translated(image->pos()).center().toPoint();
        // The last argument is the set of buttons held at that moment: left during the press and
        // the moves, none at the release. A move without a held button would not be a drag.
        auto send = [&](QEvent::Type type, QPoint point, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(point), page.view.viewport()->mapToGlobal(QPointF(point)), Qt::LeftButton,
                              buttons, Qt::NoModifier);
            QApplication::sendEvent(page.view.viewport(), &event);
        };
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        // Two across and one down is too small a movement to count as a drag, so the image must
        // not yet look lifted.
        send(QEvent::MouseMove, start + QPoint(2, 1), Qt::LeftButton);
        EXPECT_EQ(image->graphicsEffect(), nullptr);
        // A point 40 below the middle of the last paragraph's line means dropping after everything
        // else.
        const QPoint below(start.x(), page.pointAt(page.indexOf(QStringLiteral("End"))).y() + 40);
        send(QEvent::MouseMove, below, Qt::LeftButton);
        ASSERT_TRUE(page.pointer().draggingMedium());
        ASSERT_NE(image->graphicsEffect(), nullptr);
        // Escape comes while the button is still down. The release that follows must therefore not
        // drop the image, which the comparison of the bytes checks.
        if (escape) {
            QTest::keyClick(&page.view, Qt::Key_Escape);
            EXPECT_FALSE(page.pointer().draggingMedium());
            EXPECT_EQ(image->graphicsEffect(), nullptr);
        }
        send(QEvent::MouseButtonRelease, below, Qt::NoButton);
        QApplication::processEvents();
        // The dropped block leaves the gap between Intro and Middle closed and stands last, with
        // one blank line before it. After Escape the bytes are exactly those at the start.
        EXPECT_EQ(page.host.bytes, escape ? bytes : QByteArray("Intro\n\nMiddle\n\nEnd\n\n![pic](p.png)\n"))
            << page.host.bytes.toStdString();
        if (!escape) {
            // The move is reported to the host under this action name, and the image stays
            // selected at its new place.
            EXPECT_EQ(page.host.reported.last().actionName, QStringLiteral("Move Image"));
            const QTextCursor selected = page.view.textCursor();
            EXPECT_EQ(selected.selectionEnd() - selected.selectionStart(), 1);
        }
    }
}

// The cursor has to promise what a click does, so its rows mirror the click test: the hand appears
// with Ctrl on an editable page and without it on a read-only one.
TEST(PagePointerTest, PointerShowsTheHandWhereAClickFollows)
{
    struct Case
    {
        const char *name;
        bool editable;
        Qt::KeyboardModifiers modifiers;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {"editable", true, Qt::NoModifier, Qt::IBeamCursor},
        {"editableCtrl", true, Qt::ControlModifier, Qt::PointingHandCursor},
        {"readOnly", false, Qt::NoModifier, Qt::PointingHandCursor},
    };
    for (const Case &c : cases) {
        PointerPage page("Read [the guide](guide.md) first.\n", c.editable);
        const QPoint over = page.pointAt(page.indexOf(QStringLiteral("guide")) + 1);
        QTest::mouseMove(page.view.viewport(), over);
        // QTest's mouseMove takes no modifiers, so the event that carries Ctrl is built by hand.
        QMouseEvent move(QEvent::MouseMove, QPointF(over), page.view.viewport()->mapToGlobal(QPointF(over)),
                         Qt::NoButton, Qt::NoButton, c.modifiers);
        QApplication::sendEvent(page.view.viewport(), &move);
        EXPECT_EQ(page.view.viewport()->cursor().shape(), c.shape) << c.name;
        const QPoint plain = page.pointAt(page.indexOf(QStringLiteral("first")) + 1);
        // Beside the link the shape stays the text beam whatever the modifiers, on read-only pages
        // too.
        EXPECT_EQ(page.pointer().shapeAt(plain, c.modifiers), PointerShape::iBeam) << c.name;
    }
}

// The page is read-only, so plain clicks are enough for both the footnote and the chip.
TEST(PagePointerTest, FootnoteLinksScrollToTheirNoteAndReadOnlyChipsOpenOnOneClick)
{
    QByteArray bytes = "Intro with a note[^1] in it.\n\n";
    // Eighty paragraphs push the note and the chip far below a view 500 high, so reaching them
    // must move the scroll bar.
    for (int i = 0; i < 80; ++i)
        bytes += "Filler paragraph " + QByteArray::number(i) + ".\n\n";
    bytes += "[report](report.txt)\n\n[^1]: The note itself.\n";
    PointerPage page(bytes, false);
    ASSERT_EQ(page.view.verticalScrollBar()->value(), 0);
    const QString &text = page.view.cycle().text().string();
    qsizetype reference = -1;
    // Begins at the word "note", right before the reference, and takes the first character that
    // carries a link.
    for (qsizetype i = text.indexOf(QStringLiteral("note")); i < text.size() && reference < 0; ++i) {
        if (page.view.cycle().text().value<QString>(A::link, i))
            reference = i;
    }
    ASSERT_GE(reference, 0);
    page.click(page.pointAt(reference));
    EXPECT_GT(page.view.verticalScrollBar()->value(), 0);
    // A footnote link is handled inside the view by scrolling, so neither opener may hear of it.
    EXPECT_TRUE(page.pages.isEmpty());
    EXPECT_TRUE(page.desktop.isEmpty());

    PageAttachment *chip = page.firstAttachment();
    ASSERT_NE(chip, nullptr);
    QWidget *view = page.view.hostedView(chip);
    // The chip starts out below the visible part; it can be clicked once scrolling has brought it
    // in and its view is shown. A null view makes the wait run out and the test stop here.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QApplication::processEvents();
        return view && view->isVisible();
    }));
    page.click(view->geometry().center());
    ASSERT_EQ(page.desktop.size(), 1);
    EXPECT_EQ(page.desktop.first().fileName(), QStringLiteral("report.txt"));
}

} // namespace
} // namespace Tarvel
