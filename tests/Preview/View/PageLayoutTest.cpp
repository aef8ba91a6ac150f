#include "Preview/View/PageLayout.h"

#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/LayoutCompletion.h"
#include "Preview/View/PageDecorations.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/TextFormats.h"
#include "ShownPage.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;

// Headings, paragraphs, lists, a quote, a callout, code and a table: every kind of
// block format the page uses.
QByteArray mixedPage()
{
    QByteArray bytes;
    for (int section = 0; section < 6; ++section) {
        bytes += "# Section " + QByteArray::number(section) + "\n\nA paragraph with **strong** and *emphasised* words"
                 " that runs long enough to wrap over more than one line of the column, twice or more.\n\n"
                 "- first item\n- second item that is a little longer than the first\n  - nested item\n\n"
                 "1. one\n2. two\n\n> A quoted line\n> and another one.\n\n"
                 "> [!NOTE]\n> A note callout with some text.\n\n"
                 "```\ncode line one\n    indented code\n```\n\n"
                 "| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                 "## Subsection\n\nClosing text\twith a tab.\n\n";
    }
    return bytes;
}

// The same text laid out afresh by Qt's own layout, at the same width.
std::unique_ptr<QTextDocument> freshCopy(const QTextDocument &document)
{
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setDefaultFont(document.defaultFont());
    copy->setDefaultTextOption(document.defaultTextOption());
    copy->setIndentWidth(document.indentWidth());
    copy->rootFrame()->setFrameFormat(document.rootFrame()->frameFormat());
    for (const int type : {TextFormats::pageAttachmentObject, TextFormats::symbolObject}) {
        if (auto *handler = document.documentLayout()->handlerForObject(type))
            copy->documentLayout()->registerHandler(type, dynamic_cast<QObject *>(handler));
    }
    copy->setPageSize(document.pageSize());
    copy->documentLayout()->documentSize(); // laid out to the end
    return copy;
}

// Every block's rectangle and lines in the view's layout equal those of a fresh one.
void expectSameGeometry(QTextDocument &document, const char *step)
{
    auto fresh = freshCopy(document);
    ASSERT_EQ(fresh->blockCount(), document.blockCount()) << step;
    QAbstractTextDocumentLayout *ours = document.documentLayout();
    QAbstractTextDocumentLayout *theirs = fresh->documentLayout();
    QTextBlock b = fresh->begin();
    for (QTextBlock a = document.begin(); a.isValid(); a = a.next(), b = b.next()) {
        const QRectF rect = ours->blockBoundingRect(a);
        ASSERT_EQ(rect, theirs->blockBoundingRect(b)) << step << ": block " << a.blockNumber() << " " << a.text().toStdString();
        ASSERT_EQ(a.layout()->lineCount(), b.layout()->lineCount()) << step << ": block " << a.blockNumber();
        for (int i = 0; i < a.layout()->lineCount(); ++i) {
            ASSERT_EQ(a.layout()->lineAt(i).rect(), b.layout()->lineAt(i).rect()) << step << ": block " << a.blockNumber();
            // Where the text inside the line ends (tab stops move it).
            ASSERT_EQ(a.layout()->lineAt(i).naturalTextWidth(), b.layout()->lineAt(i).naturalTextWidth())
                << step << ": block " << a.blockNumber();
        }
    }
    EXPECT_EQ(ours->documentSize().height(), theirs->documentSize().height()) << step;
}

// Inline objects of one size, whatever the text model says about them: the edits
// below change the document alone.
class FixedObjects final : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        return format.objectType() == TextFormats::symbolObject ? QSizeF(14, 14) : QSizeF(120, 40);
    }
    void drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) override {}
};

struct ShownMixedPage : ::testing::Test
{
    void SetUp() override { Testing::showHostedPage(view, host, QSize(700, 500)); }
    QTextDocument &document() { return *view.document(); }

    MemoryPageHost host{mixedPage()};
    PageTextView view;
};

TEST_F(ShownMixedPage, TheViewLaysItsPageOutWithItsOwnLayout)
{
    EXPECT_NE(qobject_cast<PageLayout *>(document().documentLayout()), nullptr);
    expectSameGeometry(document(), "shown");
}

TEST_F(ShownMixedPage, BlocksAfterAnEditStandWhereAFreshLayoutPutsThem)
{
    FixedObjects objects;
    for (const int type : {TextFormats::pageAttachmentObject, TextFormats::symbolObject})
        document().documentLayout()->registerHandler(type, &objects);
    document().setPageSize(document().pageSize());
    // The whole page laid out first: edits then move the later blocks.
    document().documentLayout()->blockBoundingRect(document().lastBlock());
    struct Edit
    {
        const char *name;
        std::function<void(QTextDocument &)> apply;
    };
    const auto at = [](QTextDocument &document, int block, int offset = 0) {
        QTextCursor cursor(document.findBlockByNumber(block));
        cursor.setPosition(cursor.position() + offset);
        return cursor;
    };
    const Edit edits[] = {
        {"a character", [&](QTextDocument &d) { at(d, 2, 3).insertText(QStringLiteral("x")); }},
        {"a wrapping run", [&](QTextDocument &d) { at(d, 2).insertText(QString(300, QLatin1Char('w'))); }},
        {"a paragraph break", [&](QTextDocument &d) { at(d, 4, 2).insertBlock(); }},
        {"blocks joined", [&](QTextDocument &d) {
             QTextCursor cursor = at(d, 5);
             cursor.setPosition(d.findBlockByNumber(8).position() + 1, QTextCursor::KeepAnchor);
             cursor.removeSelectedText();
         }},
        {"a new margin", [&](QTextDocument &d) {
             QTextCursor cursor = at(d, 10);
             QTextBlockFormat format = cursor.blockFormat();
             format.setTopMargin(31);
             format.setBottomMargin(17);
             cursor.setBlockFormat(format);
         }},
        {"tab stops of two neighbours", [&](QTextDocument &d) {
             for (const auto &[block, stop] : {std::pair{6, 60.0}, std::pair{7, 130.0}}) {
                 QTextCursor cursor = at(d, block);
                 cursor.insertText(QStringLiteral("a\tb\tc"));
                 QTextBlockFormat format = cursor.blockFormat();
                 format.setTabPositions({QTextOption::Tab(stop, QTextOption::LeftTab)});
                 cursor.setBlockFormat(format);
             }
         }},
        {"text at the end", [&](QTextDocument &d) {
             QTextCursor cursor(&d);
             cursor.movePosition(QTextCursor::End);
             cursor.insertText(QStringLiteral("\nlast words"));
         }},
        {"the first block removed", [&](QTextDocument &d) {
             QTextCursor cursor(&d);
             cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
             cursor.removeSelectedText();
         }},
        {"many blocks at once", [&](QTextDocument &d) {
             QTextCursor cursor = at(d, 3);
             for (int i = 0; i < 100; ++i)
                 cursor.insertText(QStringLiteral("line %1\n").arg(i));
         }},
    };
    for (const Edit &edit : edits) {
        edit.apply(document());
        expectSameGeometry(document(), edit.name);
    }
}

TEST_F(ShownMixedPage, AHitOnACursorRectangleGivesItsPosition)
{
    QAbstractTextDocumentLayout *layout = document().documentLayout();
    layout->blockBoundingRect(document().lastBlock());
    auto fresh = freshCopy(document());
    int checked = 0;
    for (QTextBlock block = document().begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            // Positions inside the line, so that none is the end of the line above.
            for (int at = line.textStart() + 1; at < line.textStart() + line.textLength(); at += 5) {
                QTextCursor cursor(&document());
                cursor.setPosition(block.position() + at);
                const QRect rect = view.cursorRect(cursor);
                const QPointF point(rect.left() + view.horizontalScrollBar()->value(),
                                    rect.center().y() + view.verticalScrollBar()->value());
                ASSERT_EQ(layout->hitTest(point, Qt::FuzzyHit), block.position() + at) << block.text().toStdString();
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 100);
    // Points anywhere, also in the gaps between blocks and the margins, hit where
    // Qt's own layout hits.
    const QSizeF size = layout->documentSize();
    for (double y = -10; y < size.height() + 20; y += 7) {
        for (double x = -5; x < size.width() + 10; x += 41) {
            for (const Qt::HitTestAccuracy accuracy : {Qt::FuzzyHit, Qt::ExactHit})
                ASSERT_EQ(layout->hitTest(QPointF(x, y), accuracy), fresh->documentLayout()->hitTest(QPointF(x, y), accuracy))
                    << x << ", " << y << (accuracy == Qt::ExactHit ? " exact" : " fuzzy");
        }
    }
}

// The background pass measures blocks on a scratch layout: a block far from the view
// gets lines of its own only when asked for, and the page's size, the blocks' places
// and their lines are those of Qt's own layout.
TEST(PageLayoutInTheBackground, MeasuredBlocksGetTheirOwnLinesWhenAskedFor)
{
    MemoryPageHost host(mixedPage() + mixedPage() + mixedPage());
    PageTextView view;
    Testing::showHostedPage(view, host, QSize(700, 500));
    auto *layout = qobject_cast<PageLayout *>(view.document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    while (layout->layOutNextBlock()) {
    }
    QTextDocument &document = *view.document();
    ASSERT_EQ(layout->laidOutBlocks(), document.blockCount());
    // Far from the view and from the ends (a cursor moved there lays a block out).
    QTextBlock far = document.findBlockByNumber(document.blockCount() * 2 / 3);
    EXPECT_EQ(far.layout()->lineCount(), 0) << "measured only";
    const QSizeF measured = layout->documentSize();
    auto fresh = freshCopy(document);
    EXPECT_EQ(measured, fresh->documentLayout()->documentSize());
    const QTextLayout *lines = PageLayout::ownLines(far);
    ASSERT_NE(lines, nullptr);
    const QTextBlock freshFar = fresh->findBlockByNumber(far.blockNumber());
    fresh->documentLayout()->blockBoundingRect(freshFar);
    ASSERT_GT(freshFar.layout()->lineCount(), 0);
    EXPECT_EQ(lines->lineCount(), freshFar.layout()->lineCount());
    expectSameGeometry(document, "measured in the background");
}

// A jump far down a page measured in the background gives lines of their own to the
// blocks shown only: the blocks passed over stay measured, and what the view places
// and decorates is what lies in the viewport.
TEST(PageLayoutInTheBackground, AJumpDownThePageLaysOutOnlyTheBlocksShown)
{
    MemoryPageHost host(mixedPage() + mixedPage() + mixedPage() + mixedPage());
    PageTextView view;
    Testing::showHostedPage(view, host, QSize(700, 500));
    auto *layout = qobject_cast<PageLayout *>(view.document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    while (layout->layOutNextBlock()) {
    }
    QApplication::processEvents();
    QTextDocument &document = *view.document();
    const QTextBlock passed = document.findBlockByNumber(document.blockCount() / 3);
    ASSERT_EQ(passed.layout()->lineCount(), 0);
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->maximum() * 3 / 4);
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
    EXPECT_EQ(passed.layout()->lineCount(), 0) << "passed over, still measured only";
    const QRectF shown(0, bar->value(), view.viewport()->width(), view.viewport()->height());
    const QList<PageDecorations::Box> &boxes = view.decorations().boxes();
    ASSERT_FALSE(boxes.isEmpty());
    for (const PageDecorations::Box &box : boxes)
        EXPECT_TRUE(box.rect.intersects(shown.adjusted(0, -60, 0, 60))) << box.rect.top() << " in " << shown.top();
}

// Decorations measured over a whole page laid out in the background stand where they
// stand measured over blocks that hold lines of their own, and measuring leaves the
// blocks far from the view without lines of their own.
TEST(PageLayoutInTheBackground, DecorationsOfTheWholePageKeepNoLinesOfBlocksFarAway)
{
    MemoryPageHost host(mixedPage() + mixedPage() + "A far [linked site](https://example.com) here.\n\n" + mixedPage());
    PageTextView view;
    Testing::showHostedPage(view, host, QSize(700, 500));
    auto *layout = qobject_cast<PageLayout *>(view.document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    while (layout->layOutNextBlock()) {
    }
    QApplication::processEvents();
    QTextDocument &document = *view.document();
    const QTextBlock far = document.findBlock(int(document.toPlainText().indexOf(u"linked site")));
    const QTextBlock farCode = document.findBlock(int(document.toPlainText().lastIndexOf(u"indented code")));
    ASSERT_EQ(far.layout()->lineCount(), 0);
    ASSERT_EQ(farCode.layout()->lineCount(), 0);
    PageDecorations ours;
    ours.measure(document, view.cycle().text());
    EXPECT_EQ(far.layout()->lineCount(), 0) << "a link's block keeps no lines";
    EXPECT_EQ(farCode.layout()->lineCount(), 0) << "a code block's line keeps no lines";
    EXPECT_EQ(ours.linkMarks().size(), 1);
    EXPECT_GE(ours.boxes().size(), 18);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        ASSERT_GT(PageLayout::ownLines(block)->lineCount(), 0);
    PageDecorations theirs;
    theirs.measure(document, view.cycle().text());
    EXPECT_EQ(ours.changedAreas(theirs), QList<QRectF>());
    EXPECT_EQ(ours.boxes().size(), theirs.boxes().size());
}

// A placeholder stands on its line's baseline, also with room kept above the first
// block's lines (rows placed there): the room is counted once.
TEST(PageLayoutRoom, APlaceholderInTheFirstBlockStandsOnItsLine)
{
    MemoryPageHost host("A line of text.\n");
    host.settings.offersTitleLine = true;
    PageTextView view;
    Testing::showHostedPage(view, host, QSize(700, 500));
    auto *layout = qobject_cast<PageLayout *>(view.document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    for (const double room : {0.0, 40.0}) {
        layout->setRoom({{-1, room}});
        PageDecorations decorations;
        decorations.measure(*view.document(), view.cycle().text());
        ASSERT_FALSE(decorations.placeholders().isEmpty()) << "room " << room;
        const QTextLayout *lines = PageLayout::ownLines(view.document()->firstBlock());
        ASSERT_NE(lines, nullptr);
        ASSERT_GT(lines->lineCount(), 0);
        const QTextLine line = lines->lineAt(0);
        EXPECT_EQ(decorations.placeholders().first().origin.y(), lines->position().y() + line.y() + line.ascent())
            << "room " << room;
    }
}

// A page written into the view in slices is laid out by the layout's own slices as
// the writing goes on, not by the writing itself; laid out to its end, its blocks stand
// where Qt's layout puts them, and the scroll bar's range is that of the whole page.
TEST(PageLayoutInTheBackground, APageWrittenInSlicesEndsLaidOutAsAFreshLayout)
{
    QByteArray bytes;
    for (int copy = 0; copy < 12; ++copy)
        bytes += mixedPage();
    MemoryPageHost host(bytes);
    PageTextView view;
    view.setMirrorsInSlices(true);
    LayoutCompletion &completion = LayoutCompletion::of(&view);
    Testing::showHostedPage(view, host, QSize(700, 500));
    auto *layout = qobject_cast<PageLayout *>(view.document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    ASSERT_FALSE(view.isMirrorComplete());
    for (int turn = 0; turn < 100000 && (!view.isMirrorComplete() || completion.isRunning()); ++turn)
        QApplication::processEvents();
    ASSERT_TRUE(view.isMirrorComplete());
    EXPECT_FALSE(completion.isRunning());
    EXPECT_EQ(layout->laidOutBlocks(), view.document()->blockCount()) << "the layout stopped before the end";
    expectSameGeometry(*view.document(), "written in slices");
    QTest::qWait(PageLayout::estimateReportMilliseconds + 50);
    EXPECT_NEAR(view.verticalScrollBar()->maximum(), layout->documentSize().height() - view.viewport()->height(), 1);
}

// Text written at the end of a page laid out to its end waits, while the writing is
// marked, for the layout asked for later; laid out then, it stands as in a fresh layout.
TEST(PageLayoutInTheBackground, TextWrittenAtTheEndIsLaidOutWhenAskedFor)
{
    MemoryPageHost host(mixedPage());
    PageTextView view;
    Testing::showHostedPage(view, host, QSize(700, 500));
    auto *layout = qobject_cast<PageLayout *>(view.document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    while (layout->layOutNextBlock()) {
    }
    const int before = view.document()->blockCount();
    ASSERT_EQ(layout->laidOutBlocks(), before);
    const auto append = [&](bool marked) {
        layout->setWritingAtEnd(marked);
        QTextCursor cursor(view.document());
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("Written later, a paragraph long enough to wrap in the column of the page once."));
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("And one more."));
        cursor.insertBlock();
        cursor.endEditBlock();
        layout->setWritingAtEnd(false);
    };
    append(true);
    EXPECT_LT(layout->laidOutBlocks(), before) << "the written text was laid out at once";
    // Written again wholly below the laid-out part, it asks for no repaint of that part.
    const double laidOutBottom = layout->blockBoundingRect(view.document()->findBlockByNumber(layout->laidOutBlocks() - 1)).bottom();
    QList<QRectF> updates;
    const QMetaObject::Connection watching = QObject::connect(
        layout, &QAbstractTextDocumentLayout::update, &view, [&](const QRectF &rect) { updates.append(rect); });
    append(true);
    QObject::disconnect(watching);
    ASSERT_FALSE(updates.isEmpty());
    for (const QRectF &rect : std::as_const(updates))
        EXPECT_GE(rect.top(), laidOutBottom) << "the shown text was painted anew";
    expectSameGeometry(*view.document(), "written at the end, laid out when asked for");
    append(false);
    EXPECT_EQ(layout->laidOutBlocks(), view.document()->blockCount()) << "an edit at the end waits for the layout";
    expectSameGeometry(*view.document(), "written at the end, laid out at once");
}

// While the layout has not reached the end, the page's estimated size goes to the scroll
// bars at most every estimateReportMilliseconds, however many blocks are laid out in
// between; the size once the end is reached goes at once.
TEST(PageLayoutInTheBackground, AnEstimatedSizeIsReportedAtMostEveryFewTurns)
{
    MemoryPageHost host(mixedPage() + mixedPage() + mixedPage() + mixedPage());
    PageTextView view;
    Testing::showHostedPage(view, host, QSize(700, 500));
    auto *layout = qobject_cast<PageLayout *>(view.document()->documentLayout());
    ASSERT_NE(layout, nullptr);
    std::vector<qint64> reports;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, &view,
                     [&] { reports.push_back(clock.elapsed()); });
    int blocks = 0;
    while (layout->layOutNextBlock()) {
        ++blocks;
        QApplication::processEvents();
        if (blocks % 4 == 0)
            QTest::qWait(5);
    }
    ASSERT_GT(clock.elapsed(), 2 * PageLayout::estimateReportMilliseconds) << "too few blocks to tell";
    const size_t during = reports.size();
    for (size_t i = 1; i < during; ++i)
        EXPECT_GE(reports[i] - reports[i - 1], PageLayout::estimateReportMilliseconds - 2) << i;
    EXPECT_GE(during, size_t(1));
    QApplication::processEvents();
    ASSERT_EQ(reports.size(), during + 1) << "the final size waited";
    EXPECT_NEAR(view.verticalScrollBar()->maximum(), layout->documentSize().height() - view.viewport()->height(), 1);
}

// Attachments' formats hold no font: a large one in them moves no line.
TEST_F(ShownMixedPage, AnAttachmentsFontMovesNothing)
{
    document().documentLayout()->blockBoundingRect(document().lastBlock());
    auto plain = freshCopy(document());
    std::unique_ptr<QTextDocument> fonted(document().clone());
    QList<std::pair<int, int>> attachments;
    for (QTextBlock block = fonted->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().objectType() == TextFormats::pageAttachmentObject)
                attachments.append({it.fragment().position(), it.fragment().length()});
        }
    }
    ASSERT_FALSE(attachments.isEmpty());
    QTextCharFormat large;
    large.setFont(TextFormats::font(FontDescriptor{QStringLiteral("system"), 28, 0.4, 0}), QTextCharFormat::FontPropertiesAll);
    for (const auto &[position, length] : attachments) {
        QTextCursor cursor(fonted.get());
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(large);
    }
    for (const int type : {TextFormats::pageAttachmentObject, TextFormats::symbolObject})
        fonted->documentLayout()->registerHandler(type, dynamic_cast<QObject *>(document().documentLayout()->handlerForObject(type)));
    auto withFont = freshCopy(*fonted);
    ASSERT_EQ(withFont->blockCount(), plain->blockCount());
    QTextBlock b = withFont->begin();
    for (QTextBlock a = plain->begin(); a.isValid(); a = a.next(), b = b.next()) {
        ASSERT_EQ(plain->documentLayout()->blockBoundingRect(a), withFont->documentLayout()->blockBoundingRect(b))
            << "block " << a.blockNumber();
        ASSERT_EQ(a.layout()->lineCount(), b.layout()->lineCount()) << "block " << a.blockNumber();
        for (int i = 0; i < a.layout()->lineCount(); ++i)
            ASSERT_EQ(a.layout()->lineAt(i).rect(), b.layout()->lineAt(i).rect()) << "block " << a.blockNumber();
    }
}

} // namespace
} // namespace Tarvel

#include "PageLayoutTest.moc"
