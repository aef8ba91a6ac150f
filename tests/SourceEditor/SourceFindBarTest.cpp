/*
 * Drives the find bar as a user would, with key presses and clicks, on a real editor view over a
 * page in memory. An Editor sets up the host, the view and the bar; the tests then look at the
 * selection in the text, the bar's status and the edits that reached the host. The host's bytes
 * show what a replacement did to the page, while the view's positions show which match is current.
 * Focus is part of what is checked, so the view has to be shown before the bar is used.
 */
#include "SourceEditor/FindBar.h"
#include "SourceEditor/SourceEditorHost.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceFindBar.h"
#include "SourceEditor/SourceTextView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace Tarvel {
namespace {

// A page in memory that takes every reported edit.
class MemoryHost : public SourceEditorHost
{
public:
    // Inside the initializer's parentheses, bytes means the parameter, which hides the member of
    // the same name.
    explicit MemoryHost(QByteArray bytes) : bytes(std::move(bytes)) {}
    QByteArray documentBytes() const override { return bytes; }
    qint64 revision() const override { return currentRevision; }
    qint64 replace(ByteRange range, const QByteArray &replacement) override
    {
        // Each edit is logged with its range in the bytes as they were just before it, so ranges
        // of later edits already take earlier ones into account.
        edits.append({range, replacement});
        bytes.replace(range.start, range.size(), replacement);
        return ++currentRevision;
    }
    void undo() override {}
    void redo() override {}

    QByteArray bytes;
    qint64 currentRevision = 1;
    QList<SourceEdit> edits;
};

// Offers no link candidates, so completion has nothing to suggest while the tests type.
class NoCandidates : public CompletionSource
{
public:
    PathCompletion completion() const override { return {}; }
};

// The host and the candidates are declared before the view because the view is given pointers to
// them and must be destroyed first.
struct Editor
{
    // The line ending is configured before the page is shown. Events are then processed so that
    // showing and focusing take effect before the bar is attached to the text view.
    explicit Editor(QByteArray page, QByteArray lineEnding = "\n") : host(std::move(page)), view(&host, &candidates)
    {
        SourceEditorConfiguration configuration;
        configuration.lineEnding = lineEnding;
        view.setConfiguration(configuration);
        view.resize(800, 500);
        view.show();
        view.showPage(QStringLiteral("page.md"));
        text()->setFocus();
        QApplication::processEvents();
        bar = SourceFindBar::attach(text());
    }
    SourceTextView *text() const { return view.textView(); }
    QString selected() const { return text()->textCursor().selectedText(); }
    qsizetype selectionStart() const { return text()->textCursor().selectionStart(); }
    // Looks the button up by its object name; an unknown name gives a null pointer.
    QPushButton *button(const char *name) const { return bar->findChild<QPushButton *>(QString::fromLatin1(name)); }

    MemoryHost host;
    NoCandidates candidates;
    SourceEditorView view;
    FindBar *bar = nullptr;
};

TEST(SourceFindBar, FindsAsTheUserTypesAndStepsThroughTheMatchesBothWays)
{
    Editor editor("# Tea\n\nGreen tea, black TEA and tea cakes.\n");
    ASSERT_NE(editor.bar, nullptr);
    EXPECT_EQ(SourceFindBar::attach(editor.text()), editor.bar) << "one bar per view";
    editor.bar->showFind();
    ASSERT_TRUE(editor.bar->isVisible());
    EXPECT_TRUE(editor.bar->queryField()->hasFocus());

    // Case is ignored, so "Tea" in the heading at 2 is the first of four matches, followed by 13,
    // 24 and 32.
    QTest::keyClicks(editor.bar->queryField(), QStringLiteral("tea"));
    EXPECT_EQ(editor.selectionStart(), 2);
    EXPECT_EQ(editor.bar->statusText(), QStringLiteral("1 of 4"));
    const qsizetype starts[] = {13, 24, 32, 2}; // Return steps on and wraps around
    for (qsizetype start : starts) {
        QTest::keyClick(editor.bar->queryField(), Qt::Key_Return);
        EXPECT_EQ(editor.selectionStart(), start);
    }
    // The loop ended back at the first match, so one step backwards has to wrap to the last.
    QTest::keyClick(editor.bar->queryField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(editor.selectionStart(), 32) << "Shift+Return goes back over the start";
    EXPECT_EQ(editor.bar->statusText(), QStringLiteral("4 of 4"));

    // The query is now "teax", which the page does not contain.
    QTest::keyClicks(editor.bar->queryField(), QStringLiteral("x"));
    EXPECT_EQ(editor.bar->statusText(), QStringLiteral("No matches"));
    QTest::keyClick(editor.bar->queryField(), Qt::Key_Escape);
    EXPECT_FALSE(editor.bar->isVisible());
    EXPECT_TRUE(editor.text()->hasFocus());
    EXPECT_TRUE(editor.host.edits.isEmpty()) << "finding changes nothing";
}

// The count and the marks follow the text while the bar is open: what the user types
// or deletes in the view is searched again, and a match still selected stays current.
TEST(SourceFindBar, TheCountFollowsEditsMadeInTheView)
{
    Editor editor("tea and tea\n");
    editor.bar->showFind();
    QTest::keyClicks(editor.bar->queryField(), QStringLiteral("tea"));
    ASSERT_EQ(editor.bar->statusText(), QStringLiteral("1 of 2"));

    QTextCursor caret = editor.text()->textCursor();
    caret.movePosition(QTextCursor::End);
    editor.text()->setTextCursor(caret);
    editor.text()->setFocus();
    // The caret sits behind the typed text with nothing selected, so the status gives a plain
    // count instead of a position such as "1 of 3".
    QTest::keyClicks(editor.text(), QStringLiteral(" tea"));
    // Pending events run before the status is read, so an update that was queued by the typing is
    // included.
    QApplication::processEvents();
    EXPECT_EQ(editor.bar->statusText(), QStringLiteral("3 matches"));
    EXPECT_EQ(editor.text()->extraSelections().size(), 3);

    editor.bar->findNext(); // wraps round to the first
    ASSERT_EQ(editor.selectionStart(), 0);
    // Delete removes the selected match, which leaves two and again no current one.
    QTest::keyClick(editor.text(), Qt::Key_Delete); // the first match goes
    QApplication::processEvents();
    EXPECT_EQ(editor.bar->statusText(), QStringLiteral("2 matches"));
    EXPECT_EQ(editor.text()->extraSelections().size(), 2);

    editor.bar->findNext();
    ASSERT_EQ(editor.bar->statusText(), QStringLiteral("1 of 2"));
    // The insertion goes through a copy of the cursor, and the original with its selected match is
    // kept aside. The new text lands behind that match, so the saved positions still cover it.
    QTextCursor elsewhere = editor.text()->textCursor();
    const QTextCursor current = elsewhere;
    elsewhere.movePosition(QTextCursor::End);
    elsewhere.insertText(QStringLiteral(" tea"));
    editor.text()->setTextCursor(current);
    QApplication::processEvents();
    // The match is still selected, so its position stays in the status while the total grows to 3.
    EXPECT_EQ(editor.bar->statusText(), QStringLiteral("1 of 3"));
}

// Tab and Shift+Tab move among the bar's own controls and round again: they never reach
// the text underneath, where a tab would type over the selected match.
TEST(SourceFindBar, TabMovesAmongTheBarsControlsAndNeverTypesIntoTheText)
{
    Editor editor("tea and tea\n");
    editor.bar->showFindAndReplace();
    QTest::keyClicks(editor.bar->queryField(), QStringLiteral("tea"));
    ASSERT_EQ(editor.selected(), QStringLiteral("tea"));
    QList<QWidget *> visited;
    for (int i = 0; i < 10; ++i) {
        // The key goes to whichever widget has the focus at that moment, as real typing would. Ten
        // steps must be enough for a full round, since the query field has to turn up among the
        // widgets visited.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && editor.bar->isAncestorOf(focus)) << "Tab left the bar at step " << i;
        if (!visited.contains(focus))
            visited.append(focus);
    }
    EXPECT_TRUE(visited.contains(editor.bar->replacementField()));
    EXPECT_TRUE(visited.contains(editor.bar->queryField())) << "Tab comes round to the start";
    // Qt reports Shift+Tab as a key of its own, Backtab, with the Shift modifier.
    QTest::keyClick(editor.bar->queryField(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(editor.bar->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(editor.host.edits.isEmpty());
    EXPECT_EQ(editor.host.bytes, QByteArray("tea and tea\n"));
}

// The page and the expected result are bytes, so line endings are compared exactly; the query and
// the replacement are text, as typed into the fields.
struct ReplaceAllCase
{
    const char *name;
    QByteArray page;
    QByteArray lineEnding;
    QString query;
    QString replacement;
    QByteArray expected;
};

class SourceReplaceAll : public testing::TestWithParam<ReplaceAllCase>
{
};

// Each replacement is an edit of its match's bytes only: line endings and the text
// between the matches stay as they were.
TEST_P(SourceReplaceAll, ReplacesEveryMatchThroughByteEditsOfTheMatchesOnly)
{
    const ReplaceAllCase &test = GetParam();
    Editor editor(test.page, test.lineEnding);
    editor.bar->showFindAndReplace();
    ASSERT_TRUE(editor.bar->showsReplace());
    editor.bar->queryField()->setText(test.query);
    editor.bar->replacementField()->setText(test.replacement);
    QTest::mouseClick(editor.button("replaceAllButton"), Qt::LeftButton);
    EXPECT_EQ(editor.host.bytes, test.expected);
    // The sizes can be compared because upper and lower case take equally many UTF-8 bytes in
    // these rows: a match of "Кот" is 6 bytes long, just like the query "кот".
    const QByteArray query = test.query.toUtf8();
    for (const SourceEdit &edit : editor.host.edits)
        EXPECT_EQ(edit.range.size(), query.size()) << "an edit reached past its match";
    // One edit is reported per match, so the number of edits is also the number the bar shows.
    EXPECT_EQ(editor.bar->statusText(), QStringLiteral("%1 replaced").arg(editor.host.edits.size()));
}

// The rows with Windows line endings and Cyrillic make text positions and byte positions differ.
// After "cat\r\nx " the second match is at byte 7, but at position 6 if the line break counts as
// one character; each Cyrillic letter takes two bytes. The empty replacement deletes its matches,
// turning "a--b--c" into "abc".
INSTANTIATE_TEST_SUITE_P(
    Pages, SourceReplaceAll,
    testing::Values(
        ReplaceAllCase{"IgnoringCase", "one cat, two Cat\ncat\n", "\n", QStringLiteral("cat"), QStringLiteral("dog"),
                       "one dog, two dog\ndog\n"},
        ReplaceAllCase{"WindowsLineEndings", "cat\r\nx cat\r\n\r\nend\r\n", "\r\n", QStringLiteral("cat"),
                       QStringLiteral("lion"), "lion\r\nx lion\r\n\r\nend\r\n"},
        ReplaceAllCase{"WithNothing", "a--b--c\n", "\n", QStringLiteral("--"), QString(), "abc\n"},
        ReplaceAllCase{"Cyrillic", "Кот и кот\n", "\n", QStringLiteral("кот"), QStringLiteral("пёс"),
                       "пёс и пёс\n"}),
    [](const testing::TestParamInfo<ReplaceAllCase> &info) { return std::string(info.param.name); });

TEST(SourceFindBar, ReplaceChangesOnlyTheSelectedMatchThenSelectsTheNext)
{
    Editor editor("red, red, red\n");
    editor.bar->showFindAndReplace();
    editor.bar->queryField()->setText(QStringLiteral("red"));
    editor.bar->replacementField()->setText(QStringLiteral("blue"));
    ASSERT_EQ(editor.selectionStart(), 0);
    QTest::mouseClick(editor.button("replaceButton"), Qt::LeftButton);
    EXPECT_EQ(editor.host.bytes, QByteArray("blue, red, red\n"));
    EXPECT_EQ(editor.selected(), QStringLiteral("red"));
    // "blue" is one byte longer than "red", so the second match has moved from 5 to 6.
    EXPECT_EQ(editor.selectionStart(), 6);
    ASSERT_EQ(editor.host.edits.size(), 1);
    EXPECT_EQ(editor.host.edits.first().range, (ByteRange{0, 3}));

    // With no match selected, Replace only finds the next one.
    QTextCursor caret = editor.text()->textCursor();
    // Setting the position also drops the selection, so the click below has no match to replace.
    // The first "red" is gone, which makes the one at 6 the next match again.
    caret.setPosition(0);
    editor.text()->setTextCursor(caret);
    QTest::mouseClick(editor.button("replaceButton"), Qt::LeftButton);
    EXPECT_EQ(editor.host.bytes, QByteArray("blue, red, red\n"));
    EXPECT_EQ(editor.selectionStart(), 6);

    // Escape closes the bar from its buttons too.
    editor.button("replaceAllButton")->setFocus();
    QTest::keyClick(editor.button("replaceAllButton"), Qt::Key_Escape);
    EXPECT_FALSE(editor.bar->isVisible());
    EXPECT_TRUE(editor.text()->hasFocus());
}

TEST(SourceFindBar, AReadOnlyViewFindsButReplacesNothing)
{
    Editor editor("alpha beta alpha\n");
    // The view is made read-only before the bar opens, so the bar's controls are checked in the
    // state they open with.
    editor.text()->setReadOnly(true);
    editor.bar->showFindAndReplace();
    editor.bar->queryField()->setText(QStringLiteral("alpha"));
    EXPECT_EQ(editor.bar->statusText(), QStringLiteral("1 of 2"));
    EXPECT_FALSE(editor.button("replaceAllButton")->isEnabled());
    EXPECT_FALSE(editor.bar->replacementField()->isEnabled());
    // A disabled button cannot be clicked, so the method is called directly to check that it
    // leaves the page alone by itself.
    editor.bar->replaceAllMatches();
    EXPECT_EQ(editor.host.bytes, QByteArray("alpha beta alpha\n"));
}

} // namespace
} // namespace Tarvel
