/*
 * Checks that the size the text layout reserves for an attachment matches the widget later placed
 * there. Each case puts one block between long runs of filler, asks the layout's object handler
 * for its size while it is out of sight, then scrolls to it and compares again. A mismatch would
 * make the text shift when a view appears. For code headers and tables it also checks that
 * measuring made no view.
 */
#include "ShownPage.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/ImageCache.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/PageTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextObjectInterface>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
namespace A = PageAttribute;
using Tag = PageAttachment::Content::Tag;

// The size the page's layout is given for the object character at position.
QSizeF layoutSizeAt(PageTextView &view, int position)
{
    // A cursor reports the format of the character before it, so it has to stand one past the
    // object. Without a handler the returned default size is invalid, which the caller's isValid()
    // check catches.
    QTextCursor cursor(view.document());
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    QTextObjectInterface *handler = view.document()->documentLayout()->handlerForObject(format.objectType());
    return handler ? handler->intrinsicSize(view.document(), position, format) : QSizeF();
}

// The layout sizes an attachment far below the viewport without making its view
// where it can, and that size is the one of the view placed once it is scrolled to.
TEST(AttachmentSizes, TheLayoutsSizeWithoutAViewIsThePlacedViewsSize)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Testing::writePicture(folder, QStringLiteral("chart.png"), QSize(300, 150));
    QByteArray filler;
    // The filler above keeps the block out of the first viewport, and the same filler below leaves
    // room to scroll it near the top.
    for (int i = 0; i < 60; ++i)
        filler += "Paragraph " + QByteArray::number(i) + " with a few words in it.\n\n";
    const QByteArray wideRow = QByteArray("| a long cell of many words ").repeated(8) + "|\n";
    struct Case
    {
        const char *name;
        QByteArray block;
        Tag tag;
        bool withoutView; // measured before any view of it is made
    };
    const Case cases[] = {
        {"code header with a language", "```cpp\nint main() {}\n```\n", Tag::codeHeader, true},
        {"code header without a language", "```\nplain code\n```\n", Tag::codeHeader, true},
        {"diagram fence", "```mermaid\ngraph TD\n  A --> B\n```\n", Tag::diagram, false},
        {"narrow table", "| a | b |\n|---|---|\n| 1 | 2 |\n", Tag::table, true},
        {"wide table",
         wideRow + QByteArray("|---").repeated(8) + "|\n" + wideRow,
         Tag::table, true},
        {"image", "![Chart](chart.png)\n", Tag::image, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The host, cache and view factory are declared before the view that uses them, so they
        // are destroyed after it.
        MemoryPageHost host(filler + c.block + "\n" + filler);
        host.settings.root = QUrl::fromLocalFile(folder.path() + u'/');
        host.settings.style.drawsDiagrams = true;
        ImageCache images;
        MediaAttachmentViews views(images);
        PageTextView view;
        view.setAttachmentViewFactory(&views);
        Testing::showHostedPage(view, host);

        const AttributedText &text = view.cycle().text();
        std::shared_ptr<PageAttachment> attachment;
        qsizetype at = -1;
        // Takes the first attachment of the wanted kind. The shared pointer keeps it alive, since
        // its address is the key for finding the hosted view.
        for (const AttributedText::Span &span : text.spans(A::attachment)) {
            auto object = text.object<PageAttachment>(A::attachment, span.start);
            if (object && object->content.tag == c.tag) {
                attachment = object;
                at = span.start;
                break;
            }
        }
        ASSERT_TRUE(attachment);
        const QSizeF laidOut = layoutSizeAt(view, int(at));
        ASSERT_TRUE(laidOut.isValid());
        ASSERT_GT(laidOut.height(), 0);
        // Checked after measuring, so a view made by the measuring itself would be noticed too.
        // Images and diagrams are exempt.
        if (c.withoutView)
            EXPECT_EQ(view.hostedView(attachment.get()), nullptr) << "measured without a view";

        // Scrolled to, it gets its view, which the layout then measures itself.
        const QTextBlock block = view.document()->findBlock(int(at));
        const QRectF box = view.document()->documentLayout()->blockBoundingRect(block);
        // Leaves the block about 50 pixels below the viewport's top.
        view.verticalScrollBar()->setValue(int(box.top()) - 50);
        view.placeAttachmentViews();
        QWidget *placed = view.hostedView(attachment.get());
        ASSERT_TRUE(placed);
        EXPECT_TRUE(placed->isVisible());
        // The layout must give exactly the same size as before, while the widget may differ by a
        // pixel because its size is in whole numbers.
        EXPECT_EQ(layoutSizeAt(view, int(at)), laidOut);
        EXPECT_NEAR(placed->height(), laidOut.height(), 1);
        EXPECT_NEAR(placed->width(), laidOut.width(), 1);
    }
}

} // namespace
} // namespace Tarvel
