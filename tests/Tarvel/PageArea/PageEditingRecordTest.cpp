/*
 * Exercises the editing record that the source view and the rendered view share over one document.
 * Edits go in through replace for the source and edit for the rendered page, and come back out as
 * document bytes, undo steps and a changed signal naming the origin. The fixture supplies the
 * documents and a scheduler advanced by hand, so typing pauses need no real waiting. A test has to
 * call setDocument before the record can edit anything.
 */
#include "Documents/PageDocumentTestSupport.h"
#include "Tarvel/PageArea/PageEditingRecord.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Origin = PageEditingRecord::Origin;

class PageEditingRecordTest : public Testing::DocumentFixture
{
protected:
    // Sends one replace per byte at the end of the page, as single keystrokes would arrive, so
    // that joining them into one undo step is left to the record. Meant for ASCII: a multi-byte
    // character would be split over several edits.
    void typeInSource(const QByteArray &text)
    {
        for (char c : text) {
            const qsizetype end = record.documentBytes().size();
            const qint64 revision = record.replace({end, end}, QByteArray(1, c));
            EXPECT_EQ(revision, record.revision());
        }
    }

    QList<Origin> origins(const QSignalSpy &spy) const
    {
        QList<Origin> result;
        for (const QList<QVariant> &arguments : spy)
            result.append(arguments.at(0).value<Origin>());
        return result;
    }

    PageEditingRecord record;
};

TEST_F(PageEditingRecordTest, TypingRunInTheSourceUndoesAsOneStep)
{
    auto document = makeDocument("# Title\n");
    record.setDocument(document);

    typeInSource("abc");
    EXPECT_EQ(document->bytes(), "# Title\nabc");
    // One tick past the pause ends the typing run, so "de" starts a second undo step. Without the
    // advance all five letters would count as one run.
    scheduler.advance(PageDocument::typingPauseDuration + 1);
    typeInSource("de");
    EXPECT_EQ(document->bytes(), "# Title\nabcde");

    record.undo();
    EXPECT_EQ(document->bytes(), "# Title\nabc");
    record.undo();
    EXPECT_EQ(document->bytes(), "# Title\n");
    EXPECT_FALSE(record.canUndo());
    record.redo();
    EXPECT_EQ(document->bytes(), "# Title\nabc");
}

TEST_F(PageEditingRecordTest, TypingInTheOtherViewIsItsOwnStep)
{
    auto document = makeDocument("ab\n");
    record.setDocument(document);

    record.edit({2, 2}, "1", QString(), true);
    record.edit({3, 3}, "2", QString(), true);
    // No time passes between the two views, so the change of view alone has to start a new step.
    // The page is now "ab12\n34"; the first undo takes away "34" and the second takes "12" in one
    // go.
    typeInSource("34");
    record.undo();
    EXPECT_EQ(document->bytes(), "ab12\n");
    record.undo();
    EXPECT_EQ(document->bytes(), "ab\n");
}

TEST_F(PageEditingRecordTest, ChangesNameTheViewThatMadeThem)
{
    auto document = makeDocument("one two\n");
    record.setDocument(document);
    QSignalSpy spy(&record, &PageEditingRecord::changed);

    const qint64 visualRevision = record.edit({0, 3}, "ONE", QStringLiteral("Bold"), false);
    EXPECT_EQ(visualRevision, document->revision());
    // "ONE" is as long as "one", so the page still has 8 bytes and offset 8 is its end.
    record.replace({8, 8}, "x");
    record.undo();
    document->replace(0, 0, "> ", QStringLiteral("Quote"), false);

    // One signal per change, in order. Both an undo and an edit made directly on the document
    // count as other, since neither view made them.
    EXPECT_EQ(origins(spy), (QList<Origin>{Origin::visual, Origin::source, Origin::other, Origin::other}));
}

TEST_F(PageEditingRecordTest, ReadOnlyOrMissingPageTakesNoEdit)
{
    auto document = makeDocument("kept\n");
    document->setReadOnlyReason(QStringLiteral("outside"));
    record.setDocument(document);
    const qint64 before = document->revision();

    // A refused edit returns the revision the page already had; with no document at all the
    // revision is 0.
    EXPECT_EQ(record.replace({0, 4}, "lost"), before);
    EXPECT_EQ(record.edit({0, 4}, "lost", QString(), true), before);
    EXPECT_EQ(document->bytes(), "kept\n");

    record.setDocument(nullptr);
    EXPECT_EQ(record.replace({0, 0}, "x"), 0);
    EXPECT_TRUE(record.documentBytes().isEmpty());
    record.undo();
    // The page that left the record no longer reports through it.
    QSignalSpy spy(&record, &PageEditingRecord::changed);
    // The reason is lifted first so that the page can really change; the silence then shows that
    // the record is disconnected, not that an edit was refused.
    document->setReadOnlyReason(std::nullopt);
    document->replace(0, 0, "x", QStringLiteral("Typing"), true);
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
} // namespace Tarvel

namespace Tarvel {
namespace {

// A task box's mark flips between a space and "x" as one undo step of its own;
// a range that is no mark of the page changes nothing.
TEST_F(PageEditingRecordTest, TogglingATaskFlipsItsMarkAsOneStep)
{
    struct Row
    {
        QByteArray page;
        ByteRange mark;
        QByteArray after; // the page unchanged when the toggle is refused
    };
    // Ranges are half-open byte offsets. In "- [ ] a\n" the mark is byte 3, hence {3, 4}; {7, 9}
    // runs past the 8 bytes, {3, 3} is empty and {2, 5} takes in the brackets. In the last row
    // byte 7 is a space, but one between words, so checking the byte alone is not enough.
    const Row rows[] = {
        {"- [ ] a\n", {3, 4}, "- [x] a\n"},
        {"- [x] a\n", {3, 4}, "- [ ] a\n"},
        {"- [X] a\n", {3, 4}, "- [ ] a\n"},
        {"- [ ] a\n", {7, 9}, "- [ ] a\n"},
        {"- [ ] a\n", {3, 3}, "- [ ] a\n"},
        // Ranges of an older text of the page, now over other bytes.
        {"1. a\n\n- [x] b\n", {5, 6}, "1. a\n\n- [x] b\n"},
        {"- [ ] a\n", {2, 5}, "- [ ] a\n"},
        {"- [ ] a now\n", {7, 8}, "- [ ] a now\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.page.toStdString());
        auto document = makeDocument(row.page);
        record.setDocument(document);
        QSignalSpy changed(&record, &PageEditingRecord::changed);
        const bool toggled = record.toggleTask(row.mark);
        EXPECT_EQ(document->bytes(), row.after);
        EXPECT_EQ(toggled, row.after != row.page);
        if (toggled) {
            // The rendered page did not make this edit: it is told as another's.
            ASSERT_FALSE(changed.isEmpty());
            EXPECT_EQ(changed.back().at(0).value<Origin>(), Origin::other);
            // Undo has to bring back the exact bytes, including a capital X that toggling again
            // would not restore.
            record.undo();
            EXPECT_EQ(document->bytes(), row.page);
        }
    }
}

} // namespace
} // namespace Tarvel
