/*
 * Drives a PageDocument through edits, undo, autosave, explicit saves and flushes, and checks its
 * bytes, its state and the writes that reach the fake writer. Time moves by hand: an edit starts a
 * countdown, scheduler.advance runs it out, and a write then stays open until the test completes
 * it, so each state in between can be checked. Two tables feed the parameterized tests, one for
 * narrowing a replacement and one for which states let a save start.
 */
#include "Documents/PageDocumentTestSupport.h"


using namespace Tarvel;
using namespace Tarvel::Testing;
using Kind = PageDocument::State::Kind;

namespace {

// Every state the document passes through, in order.
struct StateLog
{
    // The lambda holds the address of this log and the connection has no context object, so the
    // log must stay where it was built and no state may change once it is gone.
    explicit StateLog(PageDocument &document)
    {
        QObject::connect(&document, &PageDocument::stateChanged, [this, &document] { states.push_back(document.state()); });
    }
    std::vector<PageDocument::State> states;
};

// One call of narrowReplacement: the bytes from start up to but not including end are to become
// the replacement, and expected is the same edit without the equal bytes at both ends.
struct NarrowCase
{
    const char *name;
    QByteArray bytes;
    qsizetype start;
    qsizetype end;
    QByteArray replacement;
    PageDocument::Replacement expected;
};

// gtest finds this by argument-dependent lookup and prints the case name instead of a dump of the
// struct's memory.
void PrintTo(const NarrowCase &c, std::ostream *out) { *out << c.name; }

class NarrowReplacement : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowReplacement, ShrinksToTheDifferingBytes)
{
    const NarrowCase &c = GetParam();
    EXPECT_EQ(PageDocument::narrowReplacement(c.bytes, c.start, c.end, c.replacement), c.expected);
}

// The equal start is taken off first, then the equal end. For "middle", "ab" and "ef" match, which
// leaves bytes 2 to 4 to become "XY". An identical text is used up by the prefix, so the empty
// edit lies at 6 and not at 0. In "subRange" the results count from the start of all the bytes,
// not of the range. An end past the bytes gives the edit back as it came.
INSTANTIATE_TEST_SUITE_P(
    PageDocument, NarrowReplacement,
    ::testing::Values(
        NarrowCase{"middle", "abcdef", 0, 6, "abXYef", {2, 4, "XY"}},
        NarrowCase{"identical", "abcdef", 0, 6, "abcdef", {6, 6, ""}},
        NarrowCase{"insertion", "abef", 0, 4, "abcdef", {2, 2, "cd"}},
        NarrowCase{"deletion", "abcdef", 0, 6, "af", {1, 5, ""}},
        // Prefix and suffix never overlap: the repeated letter is taken once.
        NarrowCase{"repeatedLetters", "aaa", 0, 3, "aa", {2, 3, ""}},
        NarrowCase{"subRange", "xxabcxx", 2, 5, "aXc", {3, 4, "X"}},
        NarrowCase{"endBeyondBytes", "abc", 1, 9, "zz", {1, 9, "zz"}}),
    [](const auto &info) { return std::string(info.param.name); });

using Editing = DocumentFixture;

TEST_F(Editing, RangesOutsideTheBytesAreRefused)
{
    // With the five bytes of "hello" these are a negative start, a start after the end, an end
    // past the bytes, and an empty range that lies wholly past them. Each gets a new document, so
    // revision 0 speaks for that attempt alone.
    for (const auto &[start, end] : std::vector<std::pair<qsizetype, qsizetype>>{{-1, 2}, {3, 2}, {2, 7}, {7, 7}}) {
        auto document = makeDocument("hello");
        document->replace(start, end, "X", QStringLiteral("Edit"), false);
        EXPECT_EQ(document->bytes(), "hello") << start << ", " << end;
        EXPECT_EQ(document->revision(), 0);
        EXPECT_FALSE(document->undoManager().canUndo());
        EXPECT_EQ(document->state(), PageDocument::State::rest());
        EXPECT_FALSE(document->lastChangeEnd());
    }
}

// Edits above, at and below the middle of a page, growing, shrinking and keeping its
// size, at its first and last byte, one after another: the bytes are those of the
// plain replacement after each, and undoing every edit gives back the page.
TEST_F(Editing, EditsAnywhereInThePageGiveThePlainReplacement)
{
    struct Step
    {
        qsizetype start;
        qsizetype end;
        QByteArray bytes;
    };
    // Positions refer to the page as the earlier steps left it. The forty letters put in at 6 fill
    // 6 to 45, so the next step, 7 to 47, removes 39 of them and one byte of the text after them.
    const std::vector<Step> steps = {
        {3, 3, "x"},        {4, 4, "yz"},   {0, 0, "#"},         {5, 7, ""},       {2, 6, "ab"},
        {10, 10, "tail?"},  {1, 2, "long"}, {0, 3, ""},          {60, 64, "12345"}, {6, 6, QByteArray(40, 'q')},
        {7, 47, "w"},       {200, 203, "back"}, {2, 3, "Z"},    {0, 0, "\r\n\r\n"}, {5, 5, "^"},       {0, 1, ""},
    };
    QByteArray page;
    for (int line = 0; line < 12; ++line)
        page += "line " + QByteArray::number(line) + " of the page\n";
    auto document = makeDocument(page);
    QByteArray expected = page;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        // replace refuses a range that ends past the bytes, so the end is held to the current size
        // and both sides get the same range.
        const qsizetype end = std::min(step.end, expected.size());
        document->replace(step.start, end, step.bytes, QStringLiteral("Edit"), false);
        expected.replace(step.start, end - step.start, step.bytes);
        ASSERT_EQ(document->bytes(), expected) << "step " << i;
    }
    // An empty range exactly at the size is still inside the bytes and appends.
    document->replace(expected.size(), expected.size(), "end", QStringLiteral("Edit"), false);
    expected += "end";
    ASSERT_EQ(document->bytes(), expected);
    while (document->undoManager().canUndo())
        document->undo();
    EXPECT_EQ(document->bytes(), page);
}

TEST_F(Editing, TypingWithoutPauseIsOneUndoStep)
{
    auto document = makeDocument("ab");
    type(*document, "xyz");
    EXPECT_EQ(document->bytes(), "abxyz");
    // type makes one replace call for each byte, so three letters count as three revisions
    // although they form a single undo step.
    EXPECT_EQ(document->revision(), 3);
    document->undo();
    EXPECT_EQ(document->bytes(), "ab");
    // Undo takes out bytes 2 to 5, so the change now ends at 2; redo puts them back and it ends at
    // 5.
    EXPECT_EQ(document->lastChangeEnd(), 2);
    EXPECT_EQ(document->undoManager().redoActionName(), QStringLiteral("Typing"));
    document->redo();
    EXPECT_EQ(document->bytes(), "abxyz");
    EXPECT_EQ(document->lastChangeEnd(), 5);
    EXPECT_FALSE(document->undoManager().canRedo());
}

TEST_F(Editing, PauseOfOneSecondSplitsTyping)
{
    auto document = makeDocument("");
    type(*document, "ab");
    // A gap of 999 still joins "c" to "ab", while 1000 starts a new step for "d". That makes two
    // steps in all: "abc" and "d".
    scheduler.advance(999);
    type(*document, "c");
    scheduler.advance(1000);
    type(*document, "d");
    document->undo();
    EXPECT_EQ(document->bytes(), "abc");
    document->undo();
    EXPECT_EQ(document->bytes(), "");
    EXPECT_FALSE(document->undoManager().canUndo());
}

TEST_F(Editing, NamedEditInsideTypingIsItsOwnStep)
{
    auto document = makeDocument("");
    type(*document, "ab");
    // No time passes here, so the pause rule alone would join "c" to "ab". The edit with its own
    // name, made with false as the last argument, has to close the typing step before it and keep
    // later typing out of its own.
    document->replace(0, 0, "# ", QStringLiteral("Heading"), false);
    type(*document, "c");
    EXPECT_EQ(document->bytes(), "# abc");
    document->undo();
    EXPECT_EQ(document->bytes(), "# ab");
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Heading"));
    document->undo();
    EXPECT_EQ(document->bytes(), "ab");
    document->undo();
    EXPECT_EQ(document->bytes(), "");
}

TEST_F(Editing, UndoingEveryEditBeforeAutosaveReturnsToRestWithoutWriting)
{
    auto document = makeDocument("base");
    // Moves the clock away from the moment the document was made, so that editedSince can only
    // match the time of the first edit.
    clock.advance(5000);
    const QDateTime firstEdit = clock.now();
    type(*document, "!!");
    EXPECT_EQ(document->state(), PageDocument::State::unsaved());
    // The undo happens at a later time than the typing, so the last check would fail if undoing
    // set editedSince again.
    clock.advance(100);
    document->undo();
    EXPECT_EQ(document->bytes(), "base");
    EXPECT_EQ(document->state(), PageDocument::State::rest());
    // Far longer than the autosave delay: with the bytes equal to the base again, nothing may be
    // written.
    scheduler.advance(5000);
    EXPECT_TRUE(writer->writes.empty());
    EXPECT_EQ(document->editedSince(), firstEdit);
}

using Autosave = DocumentFixture;

TEST_F(Autosave, QuickWriteGoesFromUnsavedStraightToRest)
{
    auto document = makeDocument("base");
    StateLog log(*document);
    type(*document, "!");
    // The autosave starts exactly 1000 after the edit: at 999 there is no write yet, and one more
    // step brings it.
    scheduler.advance(999);
    EXPECT_TRUE(writer->writes.empty());
    scheduler.advance(1);
    ASSERT_EQ(writer->writes.size(), 1u);
    EXPECT_EQ(writer->writes[0].bytes, "base!");
    // The expected hash is that of the base, the content the file should still have, and not that
    // of the edited bytes being written.
    EXPECT_EQ(writer->writes[0].expectedHash, CoordinatedPageWriter::hash("base"));
    EXPECT_FALSE(writer->writes[0].force);
    EXPECT_TRUE(document->isWriting());
    // The write ends 499 after it began, too early for the saving state, so neither saving nor
    // saved shows up in the log.
    scheduler.advance(499);
    writer->completeSaved();
    EXPECT_FALSE(document->isWriting());
    EXPECT_EQ(log.states, (std::vector{PageDocument::State::unsaved(), PageDocument::State::rest()}));
    // A finished save makes the written bytes the new base, and the next write will expect their
    // hash.
    EXPECT_EQ(document->baseBytes(), "base!");
    EXPECT_EQ(document->baseHash(), CoordinatedPageWriter::hash("base!"));
}

TEST_F(Autosave, SlowWriteShowsSavingThenSavedForTwoSeconds)
{
    auto document = makeDocument("base");
    StateLog log(*document);
    type(*document, "!");
    scheduler.advance(1000);
    // Counted from the start of the write, the state is still unsaved at 499 and has become saving
    // by 600.
    scheduler.advance(499);
    EXPECT_EQ(document->state(), PageDocument::State::unsaved());
    scheduler.advance(101);
    EXPECT_EQ(document->state(), PageDocument::State::saving());
    writer->completeSaved();
    EXPECT_EQ(document->state(), PageDocument::State::saved());
    // Saved lasts 2000 from the completion: it still stands at 1999 and turns to rest with the
    // next step.
    scheduler.advance(1999);
    EXPECT_EQ(document->state(), PageDocument::State::saved());
    scheduler.advance(1);
    EXPECT_EQ(log.states, (std::vector{PageDocument::State::unsaved(), PageDocument::State::saving(),
                                       PageDocument::State::saved(), PageDocument::State::rest()}));
}

TEST_F(Autosave, EditsDuringWriteKeepStateThenSaveOneSecondLater)
{
    auto document = makeDocument("base");
    type(*document, "1");
    scheduler.advance(1000);
    ASSERT_TRUE(writer->hasPendingWrite());
    type(*document, "2");
    EXPECT_EQ(document->state(), PageDocument::State::unsaved());
    // A save asked for while a write runs is dropped, not queued.
    waitFor(document->save(true));
    EXPECT_EQ(writer->writes.size(), 1u);
    // The base becomes "base1", the bytes this write was given, and not the current "base12". The
    // two still differ, so the state stays unsaved and another save follows.
    writer->completeSaved();
    EXPECT_EQ(document->state(), PageDocument::State::unsaved());
    EXPECT_EQ(document->baseBytes(), "base1");
    scheduler.advance(999);
    EXPECT_EQ(writer->writes.size(), 1u);
    scheduler.advance(1);
    ASSERT_EQ(writer->writes.size(), 2u);
    EXPECT_EQ(writer->writes[1].bytes, "base12");
    // The second write expects what the first one left in the file.
    EXPECT_EQ(writer->writes[1].expectedHash, CoordinatedPageWriter::hash("base1"));
}

TEST_F(Autosave, WriteResultsBecomeStates)
{
    const FileTimestamp stamp{1'700'000'123, 456'789'012};
    const std::vector<std::pair<WriteResult, PageDocument::State>> cases = {
        {WriteResult::conflict(stamp), PageDocument::State::conflict(stamp)},
        {WriteResult::conflict(std::nullopt), PageDocument::State::conflict(std::nullopt)},
        {WriteResult::failed(SaveFailure::diskFull()), PageDocument::State::failed(SaveFailure::diskFull())},
    };
    // The writer is shared by all cases and its list grows, but complete works on the last write,
    // which is the one of the current document.
    for (const auto &[result, expected] : cases) {
        auto document = makeDocument("base");
        type(*document, "!");
        scheduler.advance(1000);
        writer->complete(result);
        EXPECT_EQ(document->state(), expected);
        // A write that did not succeed leaves the base alone and loses no edit.
        EXPECT_EQ(document->baseBytes(), "base");
        EXPECT_EQ(document->bytes(), "base!");
    }
}

TEST_F(Autosave, StatesThatStopAutosaveSurviveEdits)
{
    for (const PageDocument::State &state : {PageDocument::State::conflict(std::nullopt), PageDocument::State::deleted(),
                                             PageDocument::State::failed(SaveFailure::locked())}) {
        auto document = makeDocument("base");
        document->setState(state);
        type(*document, "!");
        // Brings the bytes back to the base. Even without any difference left to save, the state
        // has to stay as it was set.
        document->replace(0, 5, "base", QStringLiteral("Edit"), false);
        scheduler.advance(10'000);
        EXPECT_EQ(document->state(), state);
        EXPECT_TRUE(writer->writes.empty());
    }
}

// Without a file to write to, neither the autosave delay nor an explicit save starts a write. A
// flush calls the function given to setNameOnFlush and finishes once its future has.
TEST_F(Autosave, UntitledPageNeverWritesAndFlushRunsNameOnFlush)
{
    auto document = PageDocument::untitled(QStringLiteral("untitled-1"), QUrl::fromLocalFile(QStringLiteral("/p/new.md")),
                                           environment());
    int named = 0;
    document->setNameOnFlush([&named] {
        ++named;
        return QtFuture::makeReadyFuture();
    });
    type(*document, "text");
    scheduler.advance(10'000);
    waitFor(document->save(true));
    EXPECT_TRUE(writer->writes.empty());
    EXPECT_TRUE(waitFor(document->flush()));
    EXPECT_EQ(named, 1);
    EXPECT_TRUE(writer->writes.empty());

    // The last argument is the content the file already has. The document holds "text" by now, so
    // it differs from the base "te", counts as unsaved and is saved with the hash of "te".
    document->assignFile(QStringLiteral("new.md"), QUrl::fromLocalFile(QStringLiteral("/p/new.md")), "te");
    EXPECT_FALSE(document->awaitingName());
    EXPECT_EQ(document->state(), PageDocument::State::unsaved());
    scheduler.advance(1000);
    ASSERT_EQ(writer->writes.size(), 1u);
    EXPECT_EQ(writer->writes[0].expectedHash, CoordinatedPageWriter::hash("te"));
}

TEST_F(Autosave, NothingIsWrittenWhileTheFolderIsAway)
{
    auto document = makeDocument("base");
    document->setIsWaitingForFolder(true);
    type(*document, "!");
    scheduler.advance(5000);
    // While the folder is away even a flush writes nothing, and the edit remains unsaved for
    // later.
    waitFor(document->flush());
    EXPECT_TRUE(writer->writes.empty());
    EXPECT_EQ(document->state(), PageDocument::State::unsaved());
    document->setIsWaitingForFolder(false);
    // No time is advanced after the folder returns: the flush itself starts the write, and
    // drainEvents delivers the callbacks it may depend on.
    QFuture<void> flushed = document->flush();
    drainEvents();
    ASSERT_EQ(writer->writes.size(), 1u);
    writer->completeSaved();
    EXPECT_TRUE(flushed.isFinished());
    EXPECT_EQ(document->state(), PageDocument::State::rest());
}

TEST_F(Autosave, FlushWaitsForTheRunningWriteThenSavesLaterEdits)
{
    auto document = makeDocument("base");
    type(*document, "1");
    scheduler.advance(1000);
    type(*document, "2");
    QFuture<void> flushed = document->flush();
    drainEvents();
    EXPECT_FALSE(flushed.isFinished());
    // completeSaved delivers queued callbacks before it returns, so by then the flush has seen the
    // first write end and has started the second, without the autosave delay.
    writer->completeSaved();
    ASSERT_EQ(writer->writes.size(), 2u) << "the flush saves the edits made during the write at once";
    EXPECT_EQ(writer->writes[1].bytes, "base12");
    writer->completeSaved();
    EXPECT_TRUE(flushed.isFinished());
    EXPECT_EQ(document->state(), PageDocument::State::rest());
}

// save(explicit) by state: whether a write starts.
struct SaveCase
{
    const char *name;
    PageDocument::State state;
    bool explicitSave;
    // When set, the bytes become "base!" and differ from the base; otherwise there is nothing new
    // to save.
    bool edited;
    bool writes;
};

void PrintTo(const SaveCase &c, std::ostream *out) { *out << c.name; }

// DocumentFixture is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SaveByState : public DocumentFixture, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveByState, WritesOnlyWhenTheStateAllows)
{
    const SaveCase &c = GetParam();
    auto document = makeDocument("base");
    if (c.edited)
        document->replace(4, 4, "!", QStringLiteral("Edit"), false);
    // Set after the edit, because an edit changes the state by itself. The autosave is then
    // cancelled, so a write can only come from the save below.
    document->setState(c.state);
    document->cancelAutosaveTask();
    const QFuture<void> saved = document->save(c.explicitSave);
    drainEvents();
    // A refused save returns a future that is already finished. A started one stays open, since
    // nothing completes the fake write here.
    EXPECT_EQ(saved.isFinished(), !c.writes);
    EXPECT_EQ(writer->writes.size(), c.writes ? 1u : 0u);
}

const PageDocument::State failedState = PageDocument::State::failed(SaveFailure::permission());

// In these rows an autosave writes from unsaved only. An explicit save also writes from failed,
// even with nothing edited, which makes it a retry. From rest, moved and saved it writes edited
// bytes, while clean bytes in rest or updated cause no write. Conflict, saving and deleted refuse
// it even with edits.
INSTANTIATE_TEST_SUITE_P(
    PageDocument, SaveByState,
    ::testing::Values(SaveCase{"unsavedAutosave", PageDocument::State::unsaved(), false, true, true},
                      SaveCase{"failedAutosave", failedState, false, true, false},
                      SaveCase{"failedExplicit", failedState, true, true, true},
                      SaveCase{"failedExplicitClean", failedState, true, false, true},
                      SaveCase{"restExplicitClean", PageDocument::State::rest(), true, false, false},
                      SaveCase{"restExplicitEdited", PageDocument::State::rest(), true, true, true},
                      SaveCase{"restAutosaveEdited", PageDocument::State::rest(), false, true, false},
                      SaveCase{"movedExplicitEdited", PageDocument::State::moved(QStringLiteral("Guides")), true, true, true},
                      SaveCase{"savedExplicitEdited", PageDocument::State::saved(), true, true, true},
                      SaveCase{"updatedExplicitClean", PageDocument::State::updated(), true, false, false},
                      SaveCase{"conflictExplicit", PageDocument::State::conflict(std::nullopt), true, true, false},
                      SaveCase{"savingExplicit", PageDocument::State::saving(), true, true, false},
                      SaveCase{"deletedExplicit", PageDocument::State::deleted(), true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PageDocumentState, StatusTexts)
{
    // Rest has no text at all, which is not the same as an empty one.
    EXPECT_EQ(PageDocument::State::rest().statusText(), std::nullopt);
    EXPECT_EQ(PageDocument::State::unsaved().statusText(), QStringLiteral("● Unsaved Changes"));
    EXPECT_EQ(PageDocument::State::moved(QStringLiteral("Guides")).statusText(), QStringLiteral("Moved to Guides"));
    EXPECT_EQ(PageDocument::State::conflict(std::nullopt).statusText(),
              QStringLiteral("⚠ Changed on Disk — autosave paused"));
    EXPECT_EQ(failedState.statusText(), QStringLiteral("⚠ Couldn’t Save — changes are kept in this window"));
    EXPECT_EQ(PageDocument::State::deleted().statusText(), QStringLiteral("⚠ Deleted on Disk"));
    // Two states of the same kind are equal only if their details are too; the checks on conflict
    // timestamps above depend on such comparisons.
    EXPECT_NE(PageDocument::State::moved(QStringLiteral("A")), PageDocument::State::moved(QStringLiteral("B")));
}

TEST_F(Editing, ObservedPropertiesNotifyOnlyOnChange)
{
    auto document = makeDocument("base");
    int state = 0, url = 0, bytes = 0;
    QObject::connect(document.get(), &PageDocument::stateChanged, [&] { ++state; });
    QObject::connect(document.get(), &PageDocument::fileURLChanged, [&] { ++url; });
    QObject::connect(document.get(), &PageDocument::bytesChanged, [&] { ++bytes; });
    document->setState(PageDocument::State::rest());
    document->setFileURL(document->fileURL());
    EXPECT_EQ(state, 0);
    EXPECT_EQ(url, 0);
    // Puts the same letter back, so the content does not change, yet bytesChanged is still sent
    // once.
    document->replace(0, 1, "b", QStringLiteral("Edit"), false);
    EXPECT_EQ(bytes, 1) << "an edit always notifies";
}

} // namespace
