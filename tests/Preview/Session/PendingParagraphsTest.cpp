/*
 * Checks how lines that exist only in the view are put into a page's text and cut out again. The
 * helpers build the text and the pending lines by hand, and the first tests pass them straight to
 * reinsert and cut. The last test goes through a PageEditCycle on an in-memory host: it opens a
 * line with the newline key, then shows a newer render.
 */
#include "Preview/Session/PendingParagraphs.h"

#include "Preview/Session/MemoryPageHost.h"
#include "Preview/Session/PageEditCycle.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
namespace A = PageAttribute;

AttributeValue object(std::shared_ptr<AttributeObject> value)
{
    return AttributeValue(std::move(value));
}

std::shared_ptr<TextContainerBox> settled(qsizetype start, qsizetype end)
{
    return std::make_shared<TextContainerBox>(TextContainer({start, end}, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), {}, false));
}

PendingParagraphs::Paragraph pendingLine(const QString &characters, qsizetype byte, TextContainer::Pending where,
                                         bool hadCaret = false)
{
    // A pending line has no bytes of its own, so its range is empty: byte 5 gives {5, 5}. The
    // pending side then tells whether it belongs after the block before that byte or before the
    // block that follows.
    TextContainer container({byte, byte}, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), {}, false);
    container.pending = where;
    auto box = std::make_shared<TextContainerBox>(container);
    PendingParagraphs::Paragraph paragraph;
    // The line brings its own line feed, and its container attribute shares one object with
    // paragraph.box.
    paragraph.line = AttributedText(characters + u'\n', {{A::container, object(box)}});
    paragraph.box = box;
    paragraph.hadCaret = hadCaret;
    return paragraph;
}

// "One" at bytes [0, 3) and "Two" at [5, 8), shown without a final line break.
AttributedText twoParagraphs()
{
    AttributedText text;
    // In characters the blocks sit at [0, 4) and [4, 7), the first with its line feed. Bytes 3 and
    // 4 belong to neither.
    text.append(QStringLiteral("One\n"), {{A::sourceOffset, object(std::make_shared<SourceOffsetBox>(0))},
                                          {A::container, object(settled(0, 3))}});
    text.append(QStringLiteral("Two"), {{A::sourceOffset, object(std::make_shared<SourceOffsetBox>(5))},
                                        {A::container, object(settled(5, 8))}});
    return text;
}

TEST(PendingParagraphs, LinesOpenedAfterTheLastBlockKeepTheirOrderAfterAnAddedLineBreak)
{
    AttributedText text = twoParagraphs();
    const QList<PendingParagraphs::Paragraph> lines{pendingLine(QStringLiteral("a"), 8, TextContainer::Pending::after),
                                                    pendingLine(QStringLiteral("b"), 8, TextContainer::Pending::after, true)};
    qsizetype selection = 2;
    // "Two" ends without a line feed, so one is added at 7. Then "a" starts at 8 and "b" at 10,
    // the returned caret. The selection at 2 lies before both insertions and stays.
    const auto caret = PendingParagraphs::reinsert(lines, text, text.length(), selection, {});
    EXPECT_EQ(text.string(), QStringLiteral("One\nTwo\na\nb\n"));
    EXPECT_EQ(caret, 10) << "the line that had the caret keeps it";
    EXPECT_EQ(selection, 2);
}

TEST(PendingParagraphs, PlacesFollowTheSourceOffsets)
{
    // Byte 4 starts no block, as after a deletion, so a line pending before it lands in front of
    // the next block, at 5.
    struct Row
    {
        const char *name;
        qsizetype byte;
        TextContainer::Pending where;
        QString expected;
    } rows[] = {
        {"BeforeTheSecondBlock", 5, TextContainer::Pending::before, QStringLiteral("One\nx\nTwo")},
        {"AfterTheFirstBlock", 3, TextContainer::Pending::after, QStringLiteral("One\nx\nTwo")},
        {"BeforeADeletedBlock", 4, TextContainer::Pending::before, QStringLiteral("One\nx\nTwo")},
        {"BeforeEverything", 0, TextContainer::Pending::before, QStringLiteral("x\nOne\nTwo")},
    };
    for (const Row &row : rows) {
        AttributedText text = twoParagraphs();
        qsizetype selection = 0;
        PendingParagraphs::reinsert({pendingLine(QStringLiteral("x"), row.byte, row.where)}, text, text.length(), selection, {});
        EXPECT_EQ(text.string(), row.expected) << row.name;
    }
    // No block before it any more: the line goes.
    AttributedText text = twoParagraphs();
    qsizetype selection = 0;
    // Both blocks end beyond byte 0, so there is none for the line to follow. It is dropped and no
    // caret comes back, although it had the caret.
    EXPECT_FALSE(PendingParagraphs::reinsert({pendingLine(QStringLiteral("x"), 0, TextContainer::Pending::after, true)},
                                             text, text.length(), selection, {}));
    EXPECT_EQ(text.string(), twoParagraphs().string());
}

TEST(PendingParagraphs, CutTakesEveryPendingLineAndMovesTheSelection)
{
    AttributedText text = twoParagraphs();
    qsizetype selection = 0;
    PendingParagraphs::reinsert({pendingLine(QString(), 3, TextContainer::Pending::after)}, text, text.length(), selection, {});
    ASSERT_EQ(text.string(), QStringLiteral("One\n\nTwo"));
    // The pending line is the single line feed at 4, so "Two" starts at 5 and 6 is its second
    // letter. Removing one character before it lowers the start to 5.
    qsizetype start = 6; // inside "Two"
    QList<std::tuple<qsizetype, qsizetype, qsizetype>> told;
    const auto cut = PendingParagraphs::cut(text, start, 0,
                                            [&](qsizetype at, qsizetype removed, qsizetype inserted) { told.append({at, removed, inserted}); });
    ASSERT_EQ(cut.size(), 1);
    EXPECT_FALSE(cut.front().hadCaret);
    EXPECT_EQ(text.string(), QStringLiteral("One\nTwo"));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(told, (QList<std::tuple<qsizetype, qsizetype, qsizetype>>{{4, 1, 0}}));
}

TEST(PendingParagraphs, AnOpenedEmptyLineSurvivesAReRender)
{
    MemoryPageHost host("First paragraph.\n\nSecond paragraph.\n");
    PageEditCycle cycle(&host);
    const auto snapshot = host.renderCurrent();
    cycle.setEditStyle(snapshot->editStyle);
    cycle.show(snapshot, PageStyle{}, false);
    // The sentence has 16 characters, so this is the place right after its full stop.
    const qsizetype end = cycle.text().string().indexOf(QStringLiteral("First paragraph.")) + 16;
    cycle.setSelection({end, 0});
    ASSERT_TRUE(cycle.perform(cycle.ruleForKey(PageEditCycle::Key::newline)));
    const QString opened = cycle.text().string();
    const qsizetype caret = cycle.selection().location;
    ASSERT_EQ(host.bytes, QByteArray("First paragraph.\n\nSecond paragraph.\n")) << "the source has no line yet";
    ASSERT_NE(opened, snapshot->pageText.string.string());

    // The document changes below the line (another window, a merge): a new render.
    host.bytes.replace("Second", "Other second");
    ++host.currentRevision;
    ASSERT_TRUE(cycle.show(host.renderCurrent(), PageStyle{}, true));
    // Starting from the text with the opened line, not from the new render, makes the comparison
    // fail if that line is lost or moves. The edit lies below it, so the caret's place stays the
    // same.
    QString expected = opened;
    expected.replace(QStringLiteral("Second"), QStringLiteral("Other second"));
    EXPECT_EQ(cycle.text().string(), expected);
    EXPECT_EQ(cycle.selection().location, caret) << "the caret stays in the opened line";
    EXPECT_EQ(cycle.selection().length, 0);
}

} // namespace
} // namespace Tarvel
