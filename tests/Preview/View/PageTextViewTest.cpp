/*
 * Drives a PageTextView as a user would, with keys, input method commits and pastes, and checks
 * three things against each other: the edits reported to the in-memory host, the text shown, and a
 * fresh render of the host's bytes. Further tests cover the views laid over the text, such as
 * pictures and list marker labels, and the boxes drawn around code and callouts. The painting
 * tests compare images: partly repainted decorations or the screen's content on one side, the same
 * area painted whole on the other. They run events before reading the screen, so that pending
 * repaints are done.
 */
#include "Preview/View/PageTextView.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/DocumentMirror.h"
#include "Preview/View/ListMarkerLabels.h"
#include "Preview/View/TextFormats.h"
#include "Preview/View/PageDecorations.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
using Testing::writePicture;
namespace A = PageAttribute;

// A page text view over a page held in memory, shown and laid out.
struct ShownView
{
    explicit ShownView(const QByteArray &bytes, const QUrl &root = {}) : host(bytes)
    {
        // The root goes into the host's settings before the page is shown; without one given, the
        // host keeps the root it has.
        if (!root.isEmpty())
            host.settings.root = root;
        Testing::showHostedPage(view, host);
    }
    void caretAfter(const QString &needle)
    {
        // Finds the first occurrence in the cycle's text and uses that index as a document
        // position, so it relies on both having the same characters at the same places. A needle
        // that isn't found fails the test but ends only this helper: the caret stays put and the
        // calling test goes on.
        const qsizetype index = view.cycle().text().string().indexOf(needle);
        ASSERT_GE(index, 0) << needle.toStdString();
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(int(index + needle.size()));
        view.setTextCursor(cursor);
    }
    // The text as the document holds it after edits, to be compared with rendered(), which renders
    // the host's present bytes anew. Equal strings mean that editing in place led to the same page
    // as a full render.
    QString shown() const { return DocumentMirror::plainText(*view.document()); }
    QString rendered() { return host.renderCurrent()->pageText.string.string(); }

    // The host comes first so that it outlives the view, which is destroyed before it.
    MemoryPageHost host;
    PageTextView view;
};

// Key presses carrying text, one per character, as a keyboard sends them.
void typeKeys(QWidget *widget, const QString &text)
{
    for (QChar character : text) {
        // Qt's codes for Latin letters are those of the capitals, so "d" is sent with the code of
        // "D" (0x44) while the event's text stays "d". Other characters, such as the comma, go by
        // their own code.
        const int key = character.isLetter() ? character.toUpper().unicode() : character.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

// One row of the key table: the page, where the caret goes, what is pressed, and what the host
// must have received and hold afterwards.
struct KeyCase
{
    const char *name;
    QByteArray page;
    QString caretAfter;
    QString typed;                 // typed key by key, unless key is set
    Qt::Key key = Qt::Key_unknown; // pressed when nothing is typed
    // The byte range in the page before the edit and the text put in its place, for the first
    // report alone; a typed word goes on to change the page after it.
    ByteReplacement firstReported;
    QByteArray pageAfter;
};

// GoogleTest finds this by argument lookup and prints the row's name in messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const KeyCase &row, std::ostream *out)
{
    *out << row.name;
}

class PageTextViewKeys : public testing::TestWithParam<KeyCase>
{
};

TEST_P(PageTextViewKeys, ReportsTheEditAndShowsWhatARenderShows)
{
    const KeyCase &row = GetParam();
    ShownView page(row.page);
    page.caretAfter(row.caretAfter);
    if (row.typed.isEmpty())
        QTest::keyClick(&page.view, row.key);
    else
        typeKeys(&page.view, row.typed);
    // Stops here when nothing was reported, since front() on an empty list is undefined.
    ASSERT_FALSE(page.host.reported.isEmpty());
    EXPECT_EQ(page.host.reported.front().replacement, row.firstReported);
    EXPECT_EQ(page.host.bytes, row.pageAfter);
    // The document must equal both a fresh render of the new bytes and the cycle's own text; a
    // document that drifted from either would put later edits at wrong offsets.
    EXPECT_EQ(page.shown(), page.rendered());
    EXPECT_EQ(page.shown(), page.view.cycle().text().string());
}

// Ranges are half open byte offsets. In "- one\n- two\n" the second item's text starts at 8, after
// 6 bytes of the first line and the 2 of "- ", and ends at 11, so typing "!" replaces {8, 11} with
// "two!". For ", dear" the first report holds the comma alone, as it comes from the first key,
// while the last field shows the page after all six. The suite names its cases by the row names,
// which must therefore be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageTextViewKeys,
    testing::Values(
        KeyCase{"TypedWordInParagraph", "Hello world\n", "Hello", ", dear", {}, {{0, 11}, "Hello, world"},
                "Hello, dear world\n"},
        KeyCase{"TypedInListItem", "- one\n- two\n", "two", "!", {}, {{8, 11}, "two!"}, "- one\n- two!\n"},
        KeyCase{"BackspaceInHeading", "## Heading\n", "Head", {}, Qt::Key_Backspace, {{3, 10}, "Heaing"},
                "## Heaing\n"},
        KeyCase{"DeleteInParagraph", "abc\n", "a", {}, Qt::Key_Delete, {{0, 3}, "ac"}, "ac\n"},
        KeyCase{"ReturnSplitsParagraph", "alpha beta\n", "alpha ", {}, Qt::Key_Return,
                {{0, 10}, "alpha \n\nbeta"}, "alpha \n\nbeta\n"},
        KeyCase{"ListReturnSendsTheMinimalRange", "- one\n- two\n\nAfter\n", "two", {}, Qt::Key_Return,
                {{12, 12}, "- \n"}, "- one\n- two\n- \n\nAfter\n"}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(PageTextView, RefusedTypingChangesNothingAndSignals)
{
    ShownView page("```\ncode\n```\n");
    const QString before = page.shown();
    QSignalSpy refused(&page.view, &PageTextView::refused);
    page.caretAfter(QStringLiteral("co"));
    // Shift-Tab on a code line without indentation.
    QTest::keyClick(&page.view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_TRUE(page.host.reported.isEmpty());
    EXPECT_EQ(page.shown(), before);
}

TEST(PageTextView, ListReturnPutsTheCaretInTheNewItem)
{
    ShownView page("- one\n- two\n");
    page.caretAfter(QStringLiteral("one"));
    QTest::keyClick(&page.view, Qt::Key_Return);
    ASSERT_EQ(page.host.reported.size(), 1);
    // The range is what differs between old and new bytes. Both begin with "- one\n- ", 8 bytes,
    // so the new item appears as "\n- " inserted at 8 rather than as "- \n" at 6; the resulting
    // page is the same.
    EXPECT_EQ(page.host.reported.front().replacement, (ByteReplacement{{8, 8}, "\n- "}));
    EXPECT_EQ(page.host.renders, 1);
    typeKeys(&page.view, QStringLiteral("new"));
    // The letters land between the two old items, which proves that the caret was in the new,
    // empty one after the render.
    EXPECT_EQ(page.host.bytes, "- one\n- new\n- two\n");
    EXPECT_EQ(page.shown(), page.rendered());
}

TEST(PageTextView, StaleRevisionIsIgnored)
{
    ShownView page("one\n");
    page.caretAfter(QStringLiteral("one"));
    typeKeys(&page.view, QStringLiteral("s"));
    // Typing must have moved the edited revision above 0, so that edited - 1 below is a valid
    // revision older than the edit.
    const qint64 edited = page.view.cycle().editedRevision();
    ASSERT_GT(edited, 0);
    const QString shown = page.shown();
    // Taken from a separate host with other text, so that if the view accepted it, the comparison
    // of the shown text would fail.
    const PageText older = MemoryPageHost("an older render\n").renderCurrent()->pageText;
    EXPECT_FALSE(page.view.show(older, PageStyle{}, true, edited - 1));
    EXPECT_EQ(page.shown(), shown);
}

TEST(PageTextView, EveryEntryGoesThroughTheEditCycle)
{
    ShownView page("Hello\n");
    page.caretAfter(QStringLiteral("Hello"));
    // Three ways in are covered: a commit from an input method, then a paste from the clipboard,
    // each adding to "Hello" at the caret the former left behind.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral(" there"));
    QApplication::sendEvent(&page.view, &commit);
    QApplication::clipboard()->setText(QStringLiteral(" again"));
    QTest::keyClick(&page.view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(page.host.bytes, "Hello there again\n");
    // One report for each entry, however many characters it brought: " there" is six characters
    // but a single replacement.
    ASSERT_EQ(page.host.reported.size(), 2);
    for (const auto &reported : page.host.reported)
        EXPECT_TRUE(reported.typing);
    EXPECT_EQ(page.shown(), page.rendered());
    // The document keeps no undo steps of its own.
    EXPECT_FALSE(page.view.document()->isUndoAvailable());
}

TEST(PageTextView, ImageViewSurvivesAReShowAsTheSameObject)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writePicture(folder, QStringLiteral("chart.png"), QSize(120, 60));
    // The trailing slash makes the folder itself the base: by the rules of URL resolution, a
    // relative name replaces whatever follows the last slash.
    ShownView page("- one\n- two\n\n![Chart](chart.png)\n\nAfter\n", QUrl::fromLocalFile(folder.path() + u'/'));

    // Reads the cycle's text at the time of the call, so calling it again after an edit gives the
    // attachment the page holds then.
    const auto attachmentOf = [&] {
        const AttributedText &text = page.view.cycle().text();
        const qsizetype at = text.string().indexOf(QChar(PageAttachment::character));
        return at < 0 ? nullptr : text.object<PageAttachment>(A::attachment, at);
    };
    // Kept through the edit below. As this pointer shares ownership, the object can't be freed and
    // its address reused, so an equal pointer later means the same object.
    const auto attachment = attachmentOf();
    ASSERT_TRUE(attachment);
    QWidget *hosted = page.view.hostedView(attachment.get());
    ASSERT_TRUE(hosted);
    EXPECT_EQ(hosted->parentWidget(), page.view.viewport());
    EXPECT_GE(hosted->sizeHint().width(), 120);

    // A structural edit above it renders and shows the page again.
    page.caretAfter(QStringLiteral("two"));
    QTest::keyClick(&page.view, Qt::Key_Return);
    typeKeys(&page.view, QStringLiteral("three"));
    // One render covers the Return and the five letters typed after it; typing inside an item is
    // shown without another.
    ASSERT_EQ(page.host.renders, 1);
    QApplication::processEvents();
    EXPECT_EQ(attachmentOf(), attachment);
    EXPECT_EQ(page.view.hostedView(attachment.get()), hosted);
    EXPECT_TRUE(hosted->isVisible());
    // It sits where the layout put its character: below the list, above "After".
    const QTextBlock after = page.view.document()->findBlock(int(page.shown().indexOf(QStringLiteral("After"))));
    const QRect afterLine = page.view.cursorRect(QTextCursor(after));
    EXPECT_LT(hosted->geometry().bottom(), afterLine.top());
    // A cursor made from the document stands at its start, so this compares the picture's top with
    // the first list line, and the check before it compares its bottom with "After".
    EXPECT_GT(hosted->geometry().top(), page.view.cursorRect(QTextCursor(page.view.document())).bottom());
}

TEST(PageTextView, ABlockAttachmentOpeningAListItemShowsItsMarkerBesideIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writePicture(folder, QStringLiteral("chart.png"), QSize(120, 60));
    ShownView page("1. ![Chart](chart.png)\n2. two\n\n![Alone](chart.png)\n", QUrl::fromLocalFile(folder.path() + u'/'));

    const AttributedText &text = page.view.cycle().text();
    QList<std::shared_ptr<PageAttachment>> images;
    // Gathers the attachments in the order of their spans: the picture in the list item is
    // expected first, the one standing alone second. Spans whose object is not a PageAttachment
    // are passed over.
    for (const AttributedText::Span &span : text.spans(A::attachment)) {
        if (auto attachment = text.object<PageAttachment>(A::attachment, span.start))
            images.append(attachment);
    }
    ASSERT_EQ(images.size(), 2);
    // The picture that opens a list item carries the marker itself, as there is no text line to
    // write it into; the one outside the list has none.
    ASSERT_TRUE(images[0]->listMarker);
    EXPECT_FALSE(images[1]->listMarker);

    const ListMarkerLabels &markers = page.view.listMarkers();
    // One label for two list items: "2." stands before text and needs no widget.
    EXPECT_EQ(markers.count(), 1);
    ListMarkerLabel *label = markers.label(images[0].get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("1."));
    // Drawn like the markers written as text: the marker's colour and font.
    const AttributedText &marker = *images[0]->listMarker;
    ASSERT_TRUE(marker.value<Color>(A::foregroundColor, 0));
    EXPECT_EQ(label->color(), TextFormats::color(*marker.value<Color>(A::foregroundColor, 0)));
    EXPECT_EQ(label->markerFont(), TextFormats::font(*marker.value<FontDescriptor>(A::font, 0)));
    EXPECT_EQ(label->parentWidget(), page.view.viewport());
    EXPECT_TRUE(label->isVisible());
    // The label is placed from the picture's own geometry, 26 pixels to the left of it and level
    // with its top, so it has to follow when the picture moves.
    const QRect image = page.view.hostedView(images[0].get())->geometry();
    EXPECT_EQ(label->geometry().left(), image.left() - 26);
    EXPECT_EQ(label->geometry().top(), image.top());

    // Once the page no longer holds the image, its label goes with it.
    page.host.bytes = "Plain text only.\n";
    ++page.host.currentRevision;
    page.view.show(page.host.renderCurrent(), PageStyle{}, true);
    QApplication::processEvents();
    EXPECT_EQ(markers.count(), 0);
}

TEST(PageTextView, CalloutParagraphsGetBoxEdgesAndOneBox)
{
    ShownView page("Before\n\n> [!NOTE]\n> one\n>\n> two\n\nAfter\n");
    const AttributedText &text = page.view.cycle().text();
    // The decoration is looked up at a character inside the callout, and its padding gives the
    // margins expected below.
    const auto decoration = text.object<BlockDecoration>(A::decoration, text.string().indexOf(QStringLiteral("one")));
    ASSERT_TRUE(decoration);
    const double padding = decoration->padding * 0.7;
    const QTextDocument &document = *page.view.document();
    const QTextBlock one = document.findBlock(int(text.string().indexOf(QStringLiteral("one"))));
    const QTextBlock two = document.findBlock(int(text.string().indexOf(QStringLiteral("two"))));
    // The callout's title is a block of its own, right before "one", so the box runs over three
    // blocks: title, "one" and "two".
    const QTextBlock title = one.previous();
    // The padding is added at the outer edges alone: above the title, and below "two". The blocks
    // between them get none, or gaps would open inside the box.
    EXPECT_NEAR(title.blockFormat().topMargin(), 4 + padding, 0.01);
    EXPECT_EQ(one.blockFormat().topMargin(), 0);
    EXPECT_LE(one.blockFormat().bottomMargin(), 8);
    EXPECT_NEAR(two.blockFormat().bottomMargin(), 16 + padding, 0.01);

    const QList<PageDecorations::Box> &boxes = page.view.decorations().boxes();
    ASSERT_EQ(boxes.size(), 1);
    const QRectF box = boxes.front().rect;
    const auto blockRect = [&](const QTextBlock &block) { return document.documentLayout()->blockBoundingRect(block); };
    // The block rectangles are taken with their margins, so adding the top margin or taking off
    // the bottom one gives the edge of the text. The box must enclose the text from the title to
    // "two", yet end before the text of the block that follows, with one pixel allowed for
    // rounding.
    EXPECT_LE(box.top(), blockRect(title).top() + title.blockFormat().topMargin());
    EXPECT_GE(box.bottom(), blockRect(two).bottom() - two.blockFormat().bottomMargin());
    EXPECT_LT(box.bottom(), blockRect(two.next()).top() + two.next().blockFormat().topMargin() + 1);
}


// A page with a long code block between a paragraph and a callout.
QByteArray longCodePage()
{
    QByteArray bytes = "Intro line\n\n```cpp\n";
    for (int line = 0; line < 200; ++line)
        bytes += "int value" + QByteArray::number(line) + " = compute(" + QByteArray::number(line) + ");\n";
    bytes += "```\n\n> [!NOTE]\n> the note\n\nSee [site](https://example.com) here\n";
    return bytes;
}

// The decorations painted over the document area `exposed`.
QImage paintedDecorations(const PageDecorations &decorations, const QRectF &exposed, const QPalette &palette)
{
    // The image holds the exposed area alone, at its own origin: with exposed starting at y = 100,
    // what lies at y = 130 in the document is painted in row 30. White underneath makes pictures
    // of the same area comparable pixel by pixel.
    QImage image(exposed.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-exposed.topLeft());
    decorations.paintBehind(painter, exposed, palette);
    decorations.paintOver(painter, exposed, palette);
    return image;
}

// Shows the host's page in the view at size, code lines numbered or not.
void showWithLineNumbers(PageTextView &view, MemoryPageHost &host, QSize size, bool numbers)
{
    view.setHost(&host);
    const auto snapshot = host.renderCurrent();
    // The cycle gets the edit style of the very snapshot shown below, before a key can reach it.
    view.cycle().setEditStyle(snapshot->editStyle);
    view.resize(size);
    // Qualified because PageTextView has show() functions of its own, which take a page and hide
    // the one from QWidget.
    view.QWidget::show();
    PageStyle style;
    style.codeLineNumbers = numbers;
    view.show(snapshot, style, false);
    QApplication::processEvents();
}

// Measured over the blocks of a viewport only, the decorations paint that viewport as
// measured over the whole page: a code block running past either edge included.
TEST(PageTextView, DecorationsOfTheViewportPaintAsThoseOfThePage)
{
    for (const bool numbers : {false, true}) {
        MemoryPageHost host(longCodePage());
        PageTextView view;
        showWithLineNumbers(view, host, QSize(600, 300), numbers);
        const QTextDocument &document = *view.document();
        // The whole page laid out, so that the whole measure finds every line.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            document.documentLayout()->blockBoundingRect(block);
        PageDecorations whole;
        whole.measure(document, view.cycle().text());
        const double height = document.documentLayout()->documentSize().height();
        // The top, inside the block, its end with the callout, and the bottom.
        for (const double top : {0.0, height * 0.3, height * 0.5, height - 420, height - 300}) {
            SCOPED_TRACE(testing::Message() << "numbers " << numbers << " top " << top);
            const QRectF exposed(0, top, view.viewport()->width(), 300);
            // FuzzyHit gives the nearest position when the point lies in a margin or beside the
            // text, so a first block is found for a top that falls between lines.
            const QTextBlock first = document.findBlock(
                document.documentLayout()->hitTest(QPointF(30, top), Qt::FuzzyHit));
            QTextBlock last = first;
            // Goes on while the next block starts above the lower edge, so a block that is partly
            // exposed counts as visible.
            while (last.next().isValid()
                   && document.documentLayout()->blockBoundingRect(last.next()).top() < exposed.bottom())
                last = last.next();
            PageDecorations visible;
            // A block's length includes its separator, so the range ends where the next block
            // begins. A code block cut by either end of it must still be painted as if measured
            // whole.
            visible.measure(document, view.cycle().text(), first.position(), last.position() + last.length());
            EXPECT_EQ(paintedDecorations(visible, exposed, view.palette()),
                      paintedDecorations(whole, exposed, view.palette()));
        }
    }
}

// Decorations painted as `before`, then `after` painted again only over the areas
// changedAreas names, as the view repaints them.
QImage repaintedDecorations(const PageDecorations &before, const PageDecorations &after, const QRectF &exposed,
                            const QPalette &palette)
{
    // Starts from the old picture, so that whatever changedAreas() leaves out stays visible as a
    // difference from the new one.
    QImage image = paintedDecorations(before, exposed, palette);
    QRegion changed;
    // toAlignedRect() rounds outwards: an area from 10.3 to 20.6 takes in pixels 10 to 20.
    // Rounding to the nearest could leave out a pixel that the edge partly covers.
    for (const QRectF &area : after.changedAreas(before))
        changed += area.translated(-exposed.topLeft()).toAlignedRect();
    QPainter painter(&image);
    // Set before the translation, because the region is already in image coordinates and a clip
    // follows the transform in force when it is set.
    painter.setClipRegion(changed);
    // Clears the old drawing inside the clip first; painting over it would mix old and new where
    // strokes or fills let the ground through.
    painter.fillRect(image.rect(), Qt::white);
    painter.translate(-exposed.topLeft());
    after.paintBehind(painter, exposed, palette);
    after.paintOver(painter, exposed, palette);
    return image;
}

// Boxes whose edges moved (a measure that runs on further or less far, lines added
// or removed above or inside them) repaint only bands around the moved edges;
// those bands make the old picture into the new one.
TEST(PageTextView, ChangedAreasOfDecorationsRepaintThemAsPaintedAnew)
{
    struct Change
    {
        const char *name;
        std::function<void(ShownView &)> edit; // none: the measured range changes
        // The texts at which a measure begins and ends. An empty pair holds null pointers and
        // stands for the whole document.
        std::pair<const char *, const char *> measuredBefore;
        std::pair<const char *, const char *> measuredAfter;
    };
    // The first three changes leave the text alone and measure another stretch of it: ending at
    // "value43 " instead of "value40 " moves the box's lower edge down by three code lines. The
    // others edit the page and measure it whole both times, to move edges by adding, removing or
    // wrapping a line.
    const Change changes[] = {
        {"a box measured further runs on lower", {}, {"Intro", "value40 "}, {"Intro", "value43 "}},
        {"a box measured less far runs on higher", {}, {"Intro", "value43 "}, {"Intro", "value40 "}},
        {"a box measured to its end", {}, {"value150 ", "value190 "}, {"value150 ", "See"}},
        {"a code line added at the end of the box",
         [](ShownView &page) {
             // This is the last code line, so the new one goes right above the box's lower edge.
             page.caretAfter(QStringLiteral("value199 = compute(199);"));
             QTest::keyClick(&page.view, Qt::Key_Return);
             typeKeys(&page.view, QStringLiteral("next();"));
         },
         {}, {}},
        {"a code line removed from the box",
         [](ShownView &page) {
             page.caretAfter(QStringLiteral("value198 = compute(198);"));
             // "int value198 = compute(198);" has 28 characters; the 29th Backspace takes the line
             // break before it, so the line itself goes and the box gets shorter.
             for (int key = 0; key < 29; ++key)
                 QTest::keyClick(&page.view, Qt::Key_Backspace);
         },
         {}, {}},
        {"the line above wraps and moves every box down",
         [](ShownView &page) {
             page.caretAfter(QStringLiteral("Intro line"));
             typeKeys(&page.view, QStringLiteral(" that goes on and on, past the end of the column, until it wraps"
                                                 " and takes a second line below the first one of the page"));
         },
         {}, {}},
    };
    for (const bool numbers : {false, true}) {
        for (const Change &change : changes) {
            SCOPED_TRACE(testing::Message() << change.name << " numbers " << numbers);
            ShownView page(longCodePage());
            PageStyle style;
            style.codeLineNumbers = numbers;
            page.view.show(page.host.renderCurrent(), style, false);
            QApplication::processEvents();
            const QTextDocument &document = *page.view.document();
            const auto measure = [&](std::pair<const char *, const char *> range) {
                // Asking for each block's rectangle lays the document out to its end. It is done
                // in each measure, because an edit in between changes the layout.
                for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                    document.documentLayout()->blockBoundingRect(block);
                PageDecorations decorations;
                const QString &string = page.view.cycle().text().string();
                if (!range.first) {
                    decorations.measure(document, page.view.cycle().text());
                    return decorations;
                }
                const qsizetype from = string.indexOf(QString::fromUtf8(range.first));
                const qsizetype to = string.indexOf(QString::fromUtf8(range.second));
                // These are not ASSERTs, as those return without a value and this lambda returns
                // the decorations.
                EXPECT_GE(from, 0);
                EXPECT_GT(to, from);
                decorations.measure(document, page.view.cycle().text(), from, to);
                return decorations;
            };
            // Has to be taken before the edit: it keeps the old edges, against which the new ones
            // are compared.
            const PageDecorations before = measure(change.measuredBefore);
            if (change.edit) {
                const QByteArray bytes = page.host.bytes;
                change.edit(page);
                QApplication::processEvents();
                // An edit that was refused or missed its place would leave the two measures alike
                // and prove nothing, so the test stops here.
                ASSERT_NE(page.host.bytes, bytes);
            }
            const PageDecorations after = measure(change.measuredAfter);
            ASSERT_FALSE(after.boxes().isEmpty());
            // Covers the document from its top to 40 pixels past its end, which leaves room for
            // old decorations that reached lower than the new ones.
            const QRectF exposed(0, 0, page.view.viewport()->width(),
                                 std::ceil(document.documentLayout()->documentSize().height()) + 40);
            const QImage repainted = repaintedDecorations(before, after, exposed, page.view.palette());
            const QImage painted = paintedDecorations(after, exposed, page.view.palette());
            EXPECT_TRUE(repainted == painted);
            // Makes sure that the change shows at all; otherwise changedAreas() could return
            // nothing and the comparison above would still hold.
            EXPECT_FALSE(painted == paintedDecorations(before, exposed, page.view.palette()));
        }
    }
}

// Records the region of each paint event of the object it watches.
class PaintRegions : public QObject
{
public:
    // Adds up over paint events until the test empties it.
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // False lets the event go on to the watched object; true would keep it from being painted.
        return false;
    }
};

// Keys that make a line take a row more or a row fewer move what lies below it as it
// was shown: after each key the screen shows the viewport as painted whole, with the
// line at the top, in the middle and at the bottom of the viewport, in code with and
// without line numbers, in a callout above links, and in a paragraph above a picture.
// Where no view stands over what moves and the line's rows are whole pixels high, a
// key that rewraps leaves what lies below unpainted.
TEST(PageTextView, KeysThatRewrapALineShowWhatIsBelowAsPaintedWhole)
{
    QApplication::setCursorFlashTime(0); // the caret stays shown in both pictures
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    writePicture(folder, QStringLiteral("chart.png"), QSize(120, 60));
    const QByteArray pictured = "A paragraph above the picture\n\n![Chart](chart.png)\n\n" + longCodePage();
    QByteArray linked = longCodePage();
    for (int line = 0; line < 20; ++line)
        linked += "\nMore [links](https://example.com/" + QByteArray::number(line) + ") below\n";
    struct Line
    {
        const char *name;
        QByteArray page;
        const char *caretAfter;
        double shownAt; // of the viewport's height, where the line is scrolled to; < 0: as the caret left it
        bool paintsLess;
    };
    // With -1 the line stays where setting the caret left it: value3 is near the top of the page
    // and needs no scrolling, while value90 comes into view at the lower edge. A value such as 0.5
    // scrolls the line to half the viewport's height.
    const Line lines[] = {
        {"code at the top", longCodePage(), "value3 = compute(3);", -1, true},
        {"code in the middle", longCodePage(), "value60 = compute(60);", 0.5, true},
        {"code at the bottom", longCodePage(), "value90 = compute(90);", -1, true},
        // Its lines are not whole pixels high: what lies below is painted again.
        {"a callout above links", linked, "the note", 0.3, false},
        {"a paragraph above a picture", pictured, "above the picture", -1, false},
    };
    for (const bool numbers : {false, true}) {
        for (const Line &line : lines) {
            SCOPED_TRACE(testing::Message() << line.name << " numbers " << numbers);
            MemoryPageHost host(line.page);
            // The root and the style must be set before showWithLineNumbers(), which renders the
            // host's page at once.
            host.settings.root = QUrl::fromLocalFile(folder.path() + u'/');
            host.settings.style.codeLineNumbers = numbers;
            PageTextView view;
            showWithLineNumbers(view, host, QSize(600, 500), numbers);
            const qsizetype at = view.cycle().text().string().indexOf(QString::fromUtf8(line.caretAfter));
            ASSERT_GE(at, 0);
            // qstrlen() counts bytes, which equals the number of characters in the document
            // because these search texts are plain ASCII.
            const int caret = int(at + qstrlen(line.caretAfter));
            QTextCursor cursor = view.textCursor();
            cursor.setPosition(caret);
            view.setTextCursor(cursor);
            QApplication::processEvents();
            if (line.shownAt >= 0) {
                QScrollBar *bar = view.verticalScrollBar();
                // cursorRect() is relative to the viewport. With the bar at 1000, the caret at 400
                // and a viewport 500 high, 0.5 gives 1000 + 400 - 250 = 1150, which leaves the
                // caret at 250. The bar keeps the value within its range.
                bar->setValue(bar->value() + view.cursorRect().top() - int(view.viewport()->height() * line.shownAt));
                QApplication::processEvents();
            }
            PaintRegions regions;
            view.viewport()->installEventFilter(&regions);
            // The number of rows of the line the caret is in, with the block looked up anew on
            // each call, since an edit may replace it.
            const auto rows = [&] {
                const QTextBlock block = view.document()->findBlock(view.textCursor().position());
                return block.layout()->lineCount();
            };
            const int before = rows();
            bool wrapped = false;
            bool rewrapped = false;
            // Types "x" until the line takes another number of rows, then presses Backspace until
            // the number changes again. A line of one row goes to two and back to one. The limit
            // of 200 keys covers both ways and ends the loop if the line doesn't wrap.
            for (int key = 0; key < 200 && !rewrapped; ++key) {
                const int shown = rows();
                // Must be emptied for each key: the grab() that ends the previous round paints the
                // whole viewport through this same filter.
                regions.painted = QRegion();
                if (wrapped)
                    QTest::keyClick(&view, Qt::Key_Backspace);
                else
                    typeKeys(&view, QStringLiteral("x"));
                // Handling events can post new ones, so several turns are run before the painted
                // region and the screen are read.
                for (int turn = 0; turn < 3; ++turn)
                    QApplication::processEvents();
                SCOPED_TRACE(testing::Message() << "key " << key << " rows " << rows());
                if (rows() != shown) {
                    // A strip of the viewport below the line and the one after it (painted
                    // again, as its gap may change), clear of the viewport's bottom (where
                    // what moved up comes into view): it moved, and was not painted.
                    const QTextBlock block = view.document()->findBlock(view.textCursor().position());
                    const QRectF rect = view.document()->documentLayout()->blockBoundingRect(block);
                    // The height of one row, as the block's height shared among its rows; max()
                    // keeps the division from a count of zero.
                    const int height = int(rect.height()) / std::max(rows(), 1);
                    // Document coordinates become viewport coordinates by taking off the scroll
                    // value. A block ending at 1200 with the bar at 1000 and rows 20 high gives
                    // 260, and in a viewport 500 high a strip of 500 - 40 - 260 = 200 is left to
                    // check. For a line near the bottom nothing is left, and the check is passed
                    // over.
                    const int below = int(rect.bottom()) - view.verticalScrollBar()->value() + 3 * height;
                    const QRect strip(0, below, view.viewport()->width(), view.viewport()->height() - 2 * height - below);
                    if (line.paintsLess && strip.height() > 0)
                        EXPECT_FALSE(regions.painted.intersects(strip)) << "painted below the line";
                    // Tested before wrapped is set, so the first change of rows switches to
                    // Backspace and the second one ends the loop.
                    if (wrapped)
                        rewrapped = true;
                    wrapped = true;
                }
                // grabWindow() takes its area relative to the window, so the viewport's place in
                // it is worked out first.
                const QRect area(view.viewport()->mapTo(view.window(), QPoint(0, 0)), view.viewport()->size());
                const QImage shownImage = view.screen()->grabWindow(view.window()->winId(), area.x(), area.y(), area.width(),
                                                                    area.height()).toImage().convertToFormat(QImage::Format_RGB32);
                // grab() paints the viewport afresh, with the views inside it, and so gives the
                // picture to match. Both images are brought to one format, because images of
                // different formats do not compare equal.
                const QImage painted = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                ASSERT_EQ(shownImage.size(), painted.size());
                ASSERT_TRUE(shownImage == painted);
            }
            EXPECT_TRUE(rewrapped);
            // Taking back what was typed must also bring back the number of rows the line began
            // with.
            EXPECT_EQ(rows(), before);
            view.viewport()->removeEventFilter(&regions);
        }
    }
}

// Keys paint the viewport only where the text and its decorations changed; what the
// screen then shows is the viewport painted whole, over a table of edits.
TEST(PageTextView, ScreenAfterKeysEqualsTheWholeViewportPainted)
{
    QApplication::setCursorFlashTime(0); // the caret stays shown in both pictures
    struct Edit
    {
        const char *caretAfter;
        QString typed;
        Qt::Key key = Qt::Key_unknown;
    };
    // The edits follow one another in the same view, so each search runs over a page already
    // changed by those before it. After "value5" the Backspace takes the 5 and leaves "int value =
    // compute(5);", and the Return after "value4 = " moves "compute(4);" to a line of its own.
    const Edit edits[] = {
        {"value3 =", QStringLiteral("x")},
        {"value4 = ", {}, Qt::Key_Return},
        {"value5", {}, Qt::Key_Backspace},
        {"Intro", QStringLiteral(" more")},
        {"value6 = compute(6);", {}, Qt::Key_Return},
        {"value7 = compute(7);", QStringLiteral("   ")},
    };
    for (const bool numbers : {false, true}) {
        MemoryPageHost host(longCodePage());
        PageTextView view;
        showWithLineNumbers(view, host, QSize(600, 300), numbers);
        for (const Edit &edit : edits) {
            SCOPED_TRACE(testing::Message() << "numbers " << numbers << " after " << edit.caretAfter);
            const qsizetype at = view.cycle().text().string().indexOf(QString::fromUtf8(edit.caretAfter));
            ASSERT_GE(at, 0);
            QTextCursor cursor = view.textCursor();
            cursor.setPosition(int(at + qstrlen(edit.caretAfter)));
            view.setTextCursor(cursor);
            // The repaints due to moving the caret are done here, before the key, so that those of
            // the key start from a settled screen.
            QApplication::processEvents();
            const QByteArray before = host.bytes;
            if (edit.key != Qt::Key_unknown)
                QTest::keyClick(&view, edit.key);
            else
                typeKeys(&view, edit.typed);
            for (int turn = 0; turn < 3; ++turn)
                QApplication::processEvents();
            // A key that changed nothing would leave the screen correct without testing a repaint.
            ASSERT_NE(host.bytes, before);
            const QRect area(view.viewport()->mapTo(view.window(), QPoint(0, 0)), view.viewport()->size());
            const QImage shown = view.screen()->grabWindow(view.window()->winId(), area.x(), area.y(), area.width(),
                                                           area.height()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage painted = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), painted.size());
            EXPECT_TRUE(shown == painted);
        }
    }
}

} // namespace
} // namespace Tarvel
