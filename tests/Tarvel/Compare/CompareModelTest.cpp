/*
 * Checks CompareModel, which merges a disk version and an edited version of a page against their
 * common base and tracks which changes are included and how conflicts are resolved. A test builds
 * the three versions by replacing words in a small document, applies choices through the setters,
 * and reads back the result bytes, the texts and the primary action. Further tests call update()
 * on a live model to see which choices survive new bytes. Changes and conflicts are addressed by
 * their IDs, which link the choices to the merge.
 */
#include "Tarvel/Compare/CompareModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Kind = CompareModel::Primary::Kind;
using Resolution = BlockMerge::Resolution;

// Intro, Alpha and Beta are separate paragraphs and each word occurs once. Edits to different ones
// merge without a conflict, while different edits to the same one give exactly one conflict.
const QByteArray base = "# Guide\n\nIntro.\n\n## Setup\n\nAlpha.\n\n## Usage\n\nBeta.\n";

// The disk and edit dates stay unset, so a test that needs them sets them itself. The base date is
// the current time, so expected sentences are built with timeText and not with a fixed time.
CompareModel::Initial initial(const QByteArray &baseBytes, const QByteArray &disk, const QByteArray &mine)
{
    CompareModel::Initial values;
    values.title = QStringLiteral("Guide");
    values.base = baseBytes;
    values.disk = disk;
    values.mine = mine;
    values.baseDate = QDateTime::currentDateTime();
    return values;
}

// The bytes are taken by value, so the caller's document stays as it was. A text that does not
// occur leaves the bytes unchanged without an error.
QByteArray replaced(QByteArray bytes, const char *from, const char *to)
{
    return bytes.replace(from, to);
}

// Without a side the IDs of both sides are returned. The set has the same form as included(), so
// the two can be compared directly.
QSet<QString> changeIDs(const CompareModel &model, std::optional<BlockMerge::Side> side = {})
{
    QSet<QString> ids;
    for (const BlockMerge::Change &change : model.merge().changes) {
        if (!side || change.side == *side)
            ids.insert(change.id);
    }
    return ids;
}

// What a case does to a new model before the primary action is read. takeAll needs no step,
// because a new model already includes its changes.
enum class Choice { takeAll, leaveOutMine, leaveOutAll, resolveFirst, resolveAllLeaveOutAll };

struct PrimaryCase
{
    const char *name;
    QByteArray disk;
    QByteArray mine;
    Choice choice;
    CompareModel::Primary expected;
    QString title;
};

TEST(CompareModel, PrimaryActionAndTitleFollowTheChoices)
{
    // These two edits touch different paragraphs, so together they give two changes and no
    // conflict.
    const QByteArray diskEdit = replaced(base, "Beta.", "Beta from disk.");
    const QByteArray mineEdit = replaced(base, "Alpha.", "Alpha of mine.");
    // Given to both sides as identical bytes, this is the case of the same edit made twice, which
    // must not count as a conflict.
    const QByteArray bothEdits = replaced(mineEdit, "Beta.", "Beta from disk.");
    // Both sides now change Alpha and Beta, each in its own words, which gives the two conflicts.
    const QByteArray twoConflictsDisk = replaced(diskEdit, "Alpha.", "Alpha on disk.");
    const QByteArray twoConflictsMine = replaced(mineEdit, "Beta.", "Beta of mine.");
    using P = CompareModel::Primary;
    // Leaving everything out yields the base. If the disk differs from it, nothing is selected; if
    // the disk still equals the base, the same choice means using the disk version. Open conflicts
    // come first: with two of them the action is to resolve, whatever is included.
    const PrimaryCase cases[] = {
        {"only my side changed", base, mineEdit, Choice::takeAll, P::of(Kind::mine), "Save My Version"},
        {"my changes left out", diskEdit, mineEdit, Choice::leaveOutMine, P::of(Kind::disk), "Use Disk Version"},
        {"both sides taken", diskEdit, mineEdit, Choice::takeAll, P::of(Kind::combined), "Save Combined Version"},
        {"everything left out", diskEdit, mineEdit, Choice::leaveOutAll, P::of(Kind::nothing), "Nothing Selected"},
        {"left out, the base is the disk version", base, mineEdit, Choice::leaveOutAll, P::of(Kind::disk),
         "Use Disk Version"},
        {"the same edit on both sides", bothEdits, bothEdits, Choice::takeAll, P::of(Kind::combined),
         "Save Combined Version"},
        {"two open conflicts", twoConflictsDisk, twoConflictsMine, Choice::takeAll, P::resolve(2),
         "Resolve 2 Conflicts"},
        {"one of two resolved", twoConflictsDisk, twoConflictsMine, Choice::resolveFirst, P::resolve(1),
         "Resolve 1 Conflict"},
        {"all resolved, nothing included", twoConflictsDisk, twoConflictsMine, Choice::resolveAllLeaveOutAll,
         P::of(Kind::result), "Save Result"},
    };
    for (const PrimaryCase &test : cases) {
        SCOPED_TRACE(test.name);
        // Each case gets its own model, so choices do not carry over to the next one.
        CompareModel model(initial(base, test.disk, test.mine));
        switch (test.choice) {
        case Choice::takeAll:
            break;
        case Choice::leaveOutMine:
            // changeIDs returns its own set, so the loop does not depend on the model's data while
            // the model changes.
            for (const QString &id : changeIDs(model, BlockMerge::Side::mine))
                model.setChangeIncluded(id, false);
            break;
        case Choice::leaveOutAll:
            model.setIncluded({});
            break;
        case Choice::resolveFirst:
            model.setResolution(model.merge().conflicts.at(0).id, Resolution::makeDisk());
            break;
        case Choice::resolveAllLeaveOutAll:
            // Once both conflicts are resolved, their chosen text is a result of its own, so
            // saving stays possible although no change is included.
            for (const BlockMerge::Conflict &conflict : model.merge().conflicts)
                model.setResolution(conflict.id, Resolution::makeMine());
            model.setIncluded({});
            break;
        }
        EXPECT_EQ(model.primary(), test.expected);
        EXPECT_EQ(model.primaryTitle(), test.title);
        // Only an open conflict or an empty selection disables the action.
        EXPECT_EQ(model.primary().isEnabled(), test.expected.kind != Kind::resolve && test.expected.kind != Kind::nothing);
    }
}

TEST(CompareModel, InitiallyTakesEveryChangeAndTheResultHoldsBothEdits)
{
    CompareModel model(initial(base, replaced(base, "Beta.", "Beta from disk."), replaced(base, "Alpha.", "Alpha of mine.")));
    ASSERT_EQ(model.merge().changes.size(), 2);
    EXPECT_EQ(model.included(), changeIDs(model));
    // The comparison is byte for byte, so the blocks that neither side touched must come through
    // unchanged, blank lines included.
    EXPECT_EQ(model.resultBytes(), replaced(replaced(base, "Alpha.", "Alpha of mine."), "Beta.", "Beta from disk."));
    EXPECT_EQ(model.countText(), QStringLiteral("2")) << "no separator without conflicts";
    EXPECT_FALSE(model.notice());
    EXPECT_FALSE(model.showsMarkdown());
}

TEST(CompareModel, HelpTextNamesTheSectionOfTheOneOpenConflict)
{
    const QByteArray disk = replaced(replaced(base, "Alpha.", "Alpha on disk."), "Beta.", "Beta on disk.");
    const QByteArray mine = replaced(replaced(base, "Alpha.", "Alpha of mine."), "Beta.", "Beta of mine.");
    CompareModel model(initial(base, disk, mine));
    ASSERT_EQ(model.merge().conflicts.size(), 2);
    // With more than one conflict open the help stays general; it names a section only when a
    // single one is left.
    EXPECT_EQ(model.primaryHelp(), QStringLiteral("Choose a version for each conflict, or edit them in Markdown."));
    EXPECT_EQ(model.countText(), QStringLiteral("2 · 2 conflicts"));

    // The custom text carries its own blank line, which keeps it apart from the next heading.
    model.setResolution(model.merge().conflicts.at(0).id, Resolution::makeCustom("Alpha, written.\n\n"));
    const BlockMerge::Conflict open = model.merge().conflicts.at(1);
    // An empty section would leave a gap in the sentence expected below, and that comparison would
    // then prove little.
    ASSERT_FALSE(open.section.isEmpty());
    EXPECT_EQ(model.unresolved(), QList<BlockMerge::Conflict>{open});
    EXPECT_EQ(model.primaryHelp(), QStringLiteral("Choose a version for the %1, or edit both in Markdown.").arg(open.section));

    // The list is kept in a variable because the iterator found below points into it.
    const QList<BlockMerge::Piece> pieces = model.pieces();
    const auto undecided = std::find_if(pieces.begin(), pieces.end(), [](const BlockMerge::Piece &piece) {
        return piece.origin.tag == BlockMerge::Origin::Tag::undecided;
    });
    ASSERT_NE(undecided, pieces.end());
    // An undecided piece carries the ID of its conflict, which ties a place in the text to the
    // choice still to be made.
    EXPECT_EQ(undecided->origin.conflictID, open.id);
    // The result can be read while a conflict is still open, and it already holds the text chosen
    // for the other one.
    EXPECT_TRUE(model.resultBytes().contains("Alpha, written."));
}

struct SentenceCase
{
    const char *name;
    // Each row brings its own base, because the table and code rows need documents with such a
    // block.
    QByteArray base;
    QByteArray disk;
    QByteArray mine;
    QString opening;
};

TEST(CompareModel, ExplanationNamesTheKindOfTheConflictingBlock)
{
    const QByteArray table = "# T\n\n| A | B |\n|---|---|\n| 1 | 2 |\n\nEnd.\n";
    const QByteArray code = "# T\n\n```\nx\n```\n\nEnd.\n";
    // In the last row the disk has no table left, so the kind can only come from the base or from
    // my side.
    const SentenceCase cases[] = {
        {"paragraph", base, replaced(base, "Alpha.", "Alpha on disk."), replaced(base, "Alpha.", "Alpha of mine."),
         "Both versions changed the same paragraph since "},
        {"heading", base, replaced(base, "## Setup", "## Setup on disk"), replaced(base, "## Setup", "## My setup"),
         "Both versions changed the same heading since "},
        {"code", code, replaced(code, "x\n", "y\n"), replaced(code, "x\n", "z\n"),
         "Both versions changed the same code block since "},
        {"deleted on disk, my table", table, replaced(table, "| A | B |\n|---|---|\n| 1 | 2 |\n\n", ""),
         replaced(table, "| 1 | 2 |", "| 1 | 3 |"), "Both versions changed the same table since "},
    };
    for (const SentenceCase &test : cases) {
        SCOPED_TRACE(test.name);
        CompareModel model(initial(test.base, test.disk, test.mine));
        // The sentence names one block kind, so each row must produce exactly one conflict.
        ASSERT_EQ(model.merge().conflicts.size(), 1);
        const QString time = CompareModel::timeText(model.baseDate());
        EXPECT_EQ(model.explanation(), test.opening + time
                      + QStringLiteral(", when this page was last saved. Tarvel compared them with that saved version."));
    }
}

TEST(CompareModel, ExplanationWithoutConflictsNamesTheKnownTimes)
{
    CompareModel::Initial values = initial(base, replaced(base, "Beta.", "B."), replaced(base, "Alpha.", "A."));
    const QString time = CompareModel::timeText(values.baseDate);
    // With neither date known, the sentence drops both time clauses but still names the time of
    // the base.
    EXPECT_EQ(CompareModel(values).explanation(),
              QStringLiteral("The file changed on disk. You have unsaved edits. Both were compared with the version "
                             "saved at %1.")
                  .arg(time));
    // Three days back at the same clock time: the two texts can differ only if the day is shown as
    // well.
    values.diskDate = values.baseDate.addDays(-3);
    // The edit date equals the base date, so one placeholder, %2, serves for both times.
    values.editDate = values.baseDate;
    EXPECT_EQ(CompareModel(values).explanation(),
              QStringLiteral("The file changed on disk at %1. You have unsaved edits since %2. Both were compared with "
                             "the version saved at %2.")
                  .arg(CompareModel::timeText(*values.diskDate), time));
    EXPECT_NE(CompareModel::timeText(*values.diskDate), time) << "another day shows its date";
}

// One conflict reads as one, two as more: the counts take the number's form.
TEST(CompareModel, CountsReadInTheFormOfTheirNumber)
{
    const QByteArray alpha = replaced(base, "Alpha.", "Alpha on disk.");
    const QByteArray both = replaced(alpha, "Beta.", "Beta on disk.");
    const QByteArray mineAlpha = replaced(base, "Alpha.", "Alpha of mine.");
    const QByteArray mineBoth = replaced(mineAlpha, "Beta.", "Beta of mine.");
    const struct
    {
        const char *name;
        QByteArray disk;
        QByteArray mine;
        QString count;
        QString primary;
    } rows[] = {
        {"one", alpha, mineAlpha, QStringLiteral("1 · 1 conflict"), QStringLiteral("Resolve 1 Conflict")},
        {"two", both, mineBoth, QStringLiteral("2 · 2 conflicts"), QStringLiteral("Resolve 2 Conflicts")},
    };
    for (const auto &row : rows) {
        CompareModel model(initial(base, row.disk, row.mine));
        // The first number counts conflicts along with plain changes: a single conflict and no
        // other edit reads "1 · 1 conflict".
        EXPECT_EQ(model.countText(), row.count) << row.name;
        EXPECT_EQ(model.primaryTitle(), row.primary) << row.name;
    }
}

// A base read from disk (the page opened, nothing saved since) is not called saved.
TEST(CompareModel, ExplanationSaysReadWhenNothingWasSaved)
{
    CompareModel::Initial values = initial(base, replaced(base, "Beta.", "B."), replaced(base, "Alpha.", "A."));
    // Only the wording depends on this flag; the merge gets the same three versions.
    values.baseWasSaved = false;
    const QString time = CompareModel::timeText(values.baseDate);
    EXPECT_EQ(CompareModel(values).explanation(),
              QStringLiteral("The file changed on disk. You have unsaved edits. Both were compared with the version "
                             "Tarvel read at %1.")
                  .arg(time));
    CompareModel::Initial conflict =
        initial(base, replaced(base, "Alpha.", "Alpha on disk."), replaced(base, "Alpha.", "Alpha of mine."));
    conflict.baseWasSaved = false;
    const QString sentence = CompareModel(conflict).explanation();
    // This search suits only the conflict sentence. The sentence without conflicts says "unsaved
    // edits" and would match in any case.
    EXPECT_FALSE(sentence.contains(QStringLiteral("saved"))) << sentence.toStdString();
    EXPECT_EQ(sentence, QStringLiteral("Both versions changed the same paragraph since %1, when Tarvel read this page. "
                                       "Tarvel compared them with the version it read then.")
                            .arg(time));
}

// Text added at the end from outside is an addition, and the blocks before it are
// the page as it was.
TEST(CompareModel, AnAppendFromOutsideIsAnAdditionAndLeavesTheRestUntouched)
{
    // The added text starts with a blank line, so it forms a new paragraph and does not extend
    // Beta. Beta, until now the last block, gets a neighbour, yet it must still count as
    // unchanged.
    const QByteArray disk = base + "\nAdded from outside.\n";
    // My edit is in the first section, away from the addition, so both go into the result without
    // a conflict.
    CompareModel model(initial(base, disk, replaced(base, "Intro.", "Intro of mine.")));
    ASSERT_TRUE(model.merge().conflicts.isEmpty());
    // merge() is called once for each end of the range, so both calls must give access to the same
    // list.
    const auto fromDisk = std::find_if(model.merge().changes.cbegin(), model.merge().changes.cend(),
                                       [](const BlockMerge::Change &change) { return change.side == BlockMerge::Side::disk; });
    ASSERT_NE(fromDisk, model.merge().changes.cend());
    EXPECT_TRUE(fromDisk->summary.startsWith(QStringLiteral("Added"))) << fromDisk->summary.toStdString();
    for (const BlockMerge::Piece &piece : model.pieces()) {
        if (piece.bytes.contains("Beta.") || piece.bytes.contains("## Usage"))
            EXPECT_EQ(piece.origin.tag, BlockMerge::Origin::Tag::base) << piece.bytes.toStdString();
    }
    EXPECT_TRUE(model.resultBytes().endsWith("Added from outside.\n"));
    EXPECT_TRUE(model.resultBytes().contains("Intro of mine."));
}

TEST(CompareModel, UpdateKeepsLeftOutChangesAndDropsDeadResolutions)
{
    const QByteArray diskBeta = replaced(base, "Beta.", "Beta on disk.");
    const QByteArray mine = replaced(replaced(base, "Alpha.", "Alpha of mine."), "Beta.", "Beta of mine.");
    // The disk changes Intro and Beta, mine changes Alpha and Beta. That makes one conflict, Beta,
    // and two plain changes, Intro from the disk and Alpha from mine.
    CompareModel model(initial(base, replaced(diskBeta, "Intro.", "Intro on disk."), mine));
    ASSERT_EQ(model.merge().conflicts.size(), 1);
    ASSERT_EQ(model.merge().changes.size(), 2);
    // There is exactly one disk change, so the first element of the unordered set is certain to be
    // the Intro edit.
    const QString leftOut = *changeIDs(model, BlockMerge::Side::disk).begin();
    model.setChangeIncluded(leftOut, false);
    model.setResolution(model.merge().conflicts.at(0).id, Resolution::makeMine());

    // The spy starts after the choices above, so it counts only the signals that update() causes.
    QSignalSpy changed(&model, &CompareModel::changed);
    model.update(base, model.disk(), model.mine(), QDateTime::currentDateTime());
    EXPECT_EQ(changed.count(), 0) << "the same bytes change nothing";
    EXPECT_FALSE(model.notice());

    // The disk now also changes Alpha: the Beta conflict stays, a new Alpha conflict appears.
    const QByteArray disk2 = replaced(replaced(diskBeta, "Intro.", "Intro on disk."), "Alpha.", "Alpha on disk.");
    const QDateTime noticed = QDateTime::currentDateTime();
    model.update(base, disk2, mine, noticed);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(model.merge().conflicts.size(), 2);
    EXPECT_FALSE(model.included().contains(leftOut)) << "a left-out change that still exists stays out";
    // Alpha is now changed on both sides and moves from the changes to the conflicts. The Intro
    // change keeps its ID, and through that ID the model knows it was left out.
    EXPECT_TRUE(model.merge().changes.size() == 1 && model.merge().changes.at(0).id == leftOut);
    EXPECT_EQ(model.resolutions().size(), 1) << "the Beta conflict keeps its choice";
    EXPECT_EQ(model.diskDate(), noticed);
    ASSERT_TRUE(model.notice());
    EXPECT_TRUE(model.notice()->startsWith(
        QStringLiteral("The file changed on disk again at %1.").arg(CompareModel::timeText(noticed))));

    // Mine changes Beta once more: the resolved conflict becomes another one; only mine changed.
    const std::optional<QString> notice = model.notice();
    const QByteArray mine2 = replaced(mine, "Beta of mine.", "Beta, mine again.");
    // A later time is passed although the disk bytes are the same. The notice and the disk date
    // must keep the earlier time, since they describe the disk and not my edits.
    model.update(base, disk2, mine2, noticed.addSecs(60));
    // My side of the Beta conflict has new text, so a choice made for the old text must not be
    // applied to it. Alpha never had a resolution, which leaves the list empty.
    EXPECT_TRUE(model.resolutions().isEmpty()) << "the resolution of a vanished conflict is dropped";
    EXPECT_EQ(model.notice(), notice);
    EXPECT_EQ(model.diskDate(), noticed);
    EXPECT_EQ(model.mine(), mine2);
}

TEST(CompareModel, UpdateTakesNewChanges)
{
    // The disk equals the base, so the only change is mine, and the next line leaves it out.
    CompareModel model(initial(base, base, replaced(base, "Alpha.", "Alpha of mine.")));
    model.setIncluded({});
    model.update(base, replaced(base, "Beta.", "Beta on disk."), model.mine(), QDateTime::currentDateTime());
    // Comparing with the disk IDs alone checks both halves: the new change is in and my change is
    // still out.
    EXPECT_EQ(model.included(), changeIDs(model, BlockMerge::Side::disk))
        << "the new disk change is taken, the left-out one stays out";
}

TEST(CompareModel, SettersNotifyOnlyOnRealChanges)
{
    CompareModel model(initial(base, base, replaced(base, "Alpha.", "A.")));
    QSignalSpy changed(&model, &CompareModel::changed);
    // These three calls set what the model already holds, the last one because a new model has no
    // resolutions.
    model.setIncluded(model.included());
    model.setShowsMarkdown(false);
    model.setResolutions({});
    EXPECT_EQ(changed.count(), 0);
    model.setShowsMarkdown(true);
    // The model has a single change, so this takes it out of the set. Together with the Markdown
    // switch above, that makes two signals.
    model.setChangeIncluded(*model.included().begin(), false);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace Tarvel
