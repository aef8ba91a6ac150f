/*
 * Drives a real editor window with keys, pastes and commands and compares what it reports with
 * what it shows. Editor ties an in-memory page and a candidate list to the view; an edit in the
 * text reaches PageHost::replace as a byte range, which changes the page and raises its revision.
 * Changes the other way are made by writing the host's bytes and revision and then calling
 * documentChanged. Caret positions are UTF-16 editor positions in which a line break counts as
 * one, while edits, anchors and caret reports are byte offsets. Delayed work such as highlighting
 * and scroll reports is awaited with QSignalSpy.
 */
#include "SourceEditor/CompletionPopup.h"
#include "SourceEditor/PathCompletion.h"
#include "SourceEditor/SourceEditorHost.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceHighlighter.h"
#include "SourceEditor/SourceTextView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <memory>

namespace Tarvel {
namespace {

// A page document in memory: applies every reported edit to its own bytes.
class PageHost : public SourceEditorHost
{
public:
    explicit PageHost(QByteArray bytes) : bytes(std::move(bytes)) {}

    QByteArray documentBytes() const override { return bytes; }
    qint64 revision() const override { return currentRevision; }
    // The range counts bytes of the page as it was before this edit, so the recorded edits replay
    // correctly only in order. The new revision is returned, which the view has to know afterwards
    // to be in step with the page.
    qint64 replace(ByteRange range, const QByteArray &replacement) override
    {
        edits.append({range, replacement});
        bytes.replace(range.start, range.size(), replacement);
        return ++currentRevision;
    }
    // Undo and redo are only counted; the page stays as it is, so a test that needs an undone page
    // writes the bytes itself.
    void undo() override { ++undos; }
    void redo() override { ++redos; }

    QByteArray bytes;
    qint64 currentRevision = 1;
    QList<SourceEdit> edits;
    int undos = 0;
    int redos = 0;
};

// Hands out whatever list a test has put in place. Tests fill it after the view exists and then
// call documentChanged before typing.
class CandidateList : public CompletionSource
{
public:
    PathCompletion completion() const override { return list; }
    PathCompletion list;
};

// One editor window over a page, shown and focused.
struct Editor
{
    // The default width of 900 is one of the widths the inset test measures; the line ending is
    // what a typed or pasted break becomes in the page.
    explicit Editor(QByteArray bytes, QByteArray lineEnding = "\n", int width = 900)
        : host(std::move(bytes)), view(&host, &candidates)
    {
        SourceEditorConfiguration configuration;
        configuration.lineEnding = lineEnding;
        view.setConfiguration(configuration);
        view.resize(width, 600);
        view.show();
        view.showPage(QStringLiteral("page.md"));
        // Key handling and the focus checks need an active window with the text focused.
        // processEvents lets the pending show and focus events take effect before the test sends
        // its first key.
        view.activateWindow();
        text()->setFocus();
        QApplication::processEvents();
    }

    SourceTextView *text() const { return view.textView(); }
    // Without an anchor the caret is placed with nothing selected. With one, the text between the
    // two is selected and the caret stands at position, so place(2, 1) selects the character at 1
    // and place(0, 3) selects backwards.
    void place(qsizetype position, qsizetype anchor = -1)
    {
        // The cursor is built apart from the view and handed over once, so the view sees one
        // selection change and not one for each setPosition. The jump counts in
        // CaretAndJumpReports rely on this.
        QTextCursor cursor(text()->document());
        cursor.setPosition(int(anchor < 0 ? position : anchor));
        cursor.setPosition(int(position), QTextCursor::KeepAnchor);
        text()->setTextCursor(cursor);
    }
    void type(const QString &keys) { QTest::keyClicks(text(), keys); }
    // One key that produces text, also text QTest has no key for.
    void typeKey(const QString &typed)
    {
        // Tab is sent as its real key; other text travels only in the event's text, under an
        // unknown key code.
        const Qt::Key key = typed == u"\t" ? Qt::Key_Tab : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QApplication::sendEvent(text(), &press);
        QApplication::sendEvent(text(), &release);
    }

    // The view is built with pointers to the host and the candidates, so both must be declared
    // before it: members are built in this order and destroyed in reverse, which keeps the two
    // alive as long as the view.
    PageHost host;
    CandidateList candidates;
    SourceEditorView view;
};

TEST(SourceTextView, ReplacingATwoByteLetterReportsItsBytes)
{
    Editor editor("a\xc3\xa9 b");
    // Selects the accented letter, one editor position but bytes 1 and 2 of the page, which is why
    // the edit covers {1, 3}.
    editor.place(2, 1);
    editor.type(QStringLiteral("e"));
    ASSERT_EQ(editor.host.edits.size(), 1);
    EXPECT_EQ(editor.host.edits[0], (SourceEdit{{1, 3}, "e"}));
    EXPECT_EQ(editor.host.bytes, "ae b");
    EXPECT_EQ(editor.text()->knownRevision(), editor.host.revision());
}

TEST(SourceTextView, ReturnOnACrlfPageReportsCrlf)
{
    Editor editor("ab\r\ncd", "\r\n");
    editor.place(1);
    QTest::keyClick(editor.text(), Qt::Key_Return);
    ASSERT_EQ(editor.host.edits.size(), 1);
    EXPECT_EQ(editor.host.edits[0], (SourceEdit{{1, 1}, "\r\n"}));
    EXPECT_EQ(editor.host.bytes, "a\r\nb\r\ncd");
    // The break is two bytes in the page but one position in the editor, so the caret moves from 1
    // to 2.
    EXPECT_EQ(editor.text()->textCursor().position(), 2);
}

TEST(SourceTextView, PastedCrlfBecomesThePagesBreak)
{
    Editor editor("ab\n");
    editor.place(1);
    QMimeData data;
    data.setText(QStringLiteral("x\r\ny\r\n"));
    QApplication::clipboard()->setMimeData(new QMimeData);
    QApplication::clipboard()->setText(QStringLiteral("x\r\ny\r\n"));
    editor.text()->paste();
    EXPECT_EQ(editor.host.bytes, "ax\ny\nb\n");
    // The blocks are "ax", "y", "b" and the empty one after the last break.
    EXPECT_EQ(editor.text()->document()->blockCount(), 4);
    // Holds for however many edits the paste is reported in: none may carry a CR into a page whose
    // break is LF.
    for (const SourceEdit &edit : editor.host.edits)
        EXPECT_FALSE(edit.bytes.contains('\r')) << edit;
}

// Typing, Return and Backspace anywhere in a page of mixed line endings change only
// the bytes typed: every other byte, every other line's ending included, stays.
TEST(SourceTextView, TypingIntoAMixedEndingPageKeepsEveryOtherByte)
{
    const QByteArray page = "one\r\ntwo\nthree\rfour\r\n\xc3\xa9nd";
    Editor editor(page);
    editor.place(5); // after "t" of two
    editor.type(QStringLiteral("X"));
    editor.place(12); // after "th"
    // Return and Backspace must cancel out, leaving the line and the lone CR that ends it as they
    // were.
    QTest::keyClick(editor.text(), Qt::Key_Return);
    QTest::keyClick(editor.text(), Qt::Key_Backspace);
    // characterCount includes the document's final block separator, so one less is the position at
    // the very end of the text.
    editor.place(editor.text()->document()->characterCount() - 1);
    editor.type(QStringLiteral("!"));
    EXPECT_EQ(editor.host.bytes, "one\r\ntXwo\nthree\rfour\r\n\xc3\xa9nd!");
    // the editor's mirror agrees with the page
    EXPECT_EQ(editor.text()->source().bytes(), editor.host.bytes);
    // The mirror could match the page while the visible text had drifted, so the text is compared
    // as well.
    EXPECT_EQ(editor.text()->document()->toPlainText(), TextOffsets::editorText(editor.host.bytes));
}

// Random keys, pastes and commands on a page of mixed endings: after every step the
// host's bytes are the editor's mirror and show exactly as the editor's text.
TEST(SourceTextView, RandomEditingKeepsPageAndTextInStep)
{
    Editor editor("one\r\ntwo\nthree\rfour\r\n\xc3\xa9 \xf0\x9f\x98\x80 [a](b)\n\n");
    // A fixed seed gives the same sequence in each run, so the step number in a failure message
    // leads back to the same edit.
    QRandomGenerator random(35);
    const QStringList letters{"a", "\u00e9", "*", "(", ")", "[", "]", "`", "_", "~", "\"", " ", "\t"};
    for (int step = 0; step < 300; ++step) {
        const int length = editor.text()->document()->characterCount() - 1;
        // on character boundaries, as the keyboard and the mouse place the caret
        const auto &table = editor.text()->source().table();
        // Going to a byte offset and back snaps the position to a character boundary; a caret
        // between the two UTF-16 halves of the emoji would have no byte offset of its own.
        const auto boundary = [&](int at) { return table.utf16Offset(table.byteOffset(at)); };
        const qsizetype position = boundary(random.bounded(length + 1));
        // About one step in four makes a selection, which may run forwards or backwards; the
        // others place a bare caret.
        const qsizetype anchor = random.bounded(4) == 0 ? boundary(random.bounded(length + 1)) : position;
        editor.place(position, anchor);
        // Cases 0 to 5 take one value each and the default takes 6 and 7, so a typed letter is
        // twice as likely as each other action.
        switch (random.bounded(8)) {
        case 0: QTest::keyClick(editor.text(), Qt::Key_Return); break;
        case 1: QTest::keyClick(editor.text(), Qt::Key_Backspace); break;
        case 2: QTest::keyClick(editor.text(), Qt::Key_Delete); break;
        case 3:
            // The pasted text holds all three kinds of line break and a character outside the
            // 16-bit range, which takes two editor positions and four bytes.
            QApplication::clipboard()->setText(QStringLiteral("p\r\nq\rr\n\U0001F600"));
            editor.text()->paste();
            break;
        case 4: editor.text()->toggleBold(); break;
        case 5: editor.text()->insertLink(); break;
        default: editor.typeKey(letters[random.bounded(int(letters.size()))]); break;
        }
        // An open list takes Return for itself, so it is closed here to let the next step's key
        // reach the text.
        if (editor.text()->isCompletionShown())
            QTest::keyClick(editor.text(), Qt::Key_Escape);
        ASSERT_EQ(editor.text()->source().bytes(), editor.host.bytes) << "step " << step;
        ASSERT_EQ(editor.text()->document()->toPlainText(), TextOffsets::editorText(editor.host.bytes))
            << "step " << step;
    }
}

TEST(SourceTextView, TypingAidsReachThePageAsEdits)
{
    Editor editor("see\n");
    editor.place(3);
    // The star brings its closer along, with the caret left between the two, so the next star only
    // steps over it.
    editor.type(QStringLiteral(" *"));
    EXPECT_EQ(editor.host.bytes, "see **\n");
    editor.type(QStringLiteral("*"));
    EXPECT_EQ(editor.host.bytes, "see **\n"); // stepped over the closer
    // Between the two stars, where Backspace removes the empty pair and not just the star before
    // the caret.
    editor.place(5);
    QTest::keyClick(editor.text(), Qt::Key_Backspace);
    EXPECT_EQ(editor.host.bytes, "see \n");
    // Selects "see". Bold adds two stars on each side and keeps the word itself selected, so a
    // second command would act on the same word.
    editor.place(0, 3);
    editor.text()->toggleBold();
    EXPECT_EQ(editor.host.bytes, "**see** \n");
    EXPECT_EQ(editor.text()->textCursor().selectedText(), QStringLiteral("see"));
}

TEST(SourceTextView, UndoAndRedoGoToTheHost)
{
    Editor editor("abc");
    QTest::keySequence(editor.text(), QKeySequence::Undo);
    QTest::keySequence(editor.text(), QKeySequence::Redo);
    EXPECT_EQ(editor.host.undos, 1);
    EXPECT_EQ(editor.host.redos, 1);
    // The text document must hold no history of its own, as undoing there would change the text
    // without the page.
    EXPECT_FALSE(editor.text()->document()->isUndoAvailable());
}

TEST(SourceTextView, HostChangesReplaceTheTextKeepingTheCaret)
{
    Editor editor("abcdef");
    editor.place(4);
    // Written directly and not through replace, so that an entry in edits could only come from the
    // view reporting the host's own change back to it.
    editor.host.bytes = "ab";
    ++editor.host.currentRevision;
    editor.view.documentChanged();
    EXPECT_EQ(editor.text()->toPlainText(), QStringLiteral("ab"));
    // The caret stood at 4, inside the part that is gone, and ends up at the end of the two
    // letters left.
    EXPECT_EQ(editor.text()->textCursor().position(), 2);
    EXPECT_TRUE(editor.host.edits.isEmpty());
}

// An undo elsewhere on the page replaces only what it changed: the caret after it
// moves along, and the text stays in step with the bytes.
TEST(SourceTextView, HostChangesInTheMiddleMoveTheCaretAlong)
{
    Editor editor("one\r\ntwo\nthree\rfour");
    editor.place(11); // after "thr"
    // "two" becomes "2", two characters fewer before the caret, so it moves from 11 to 9 and still
    // stands after "thr".
    editor.host.bytes = "one\r\n2\nthree\rfour";
    ++editor.host.currentRevision;
    editor.view.documentChanged();
    EXPECT_EQ(editor.text()->toPlainText(), QStringLiteral("one\n2\nthree\nfour"));
    EXPECT_EQ(editor.text()->textCursor().position(), 9);
    EXPECT_EQ(editor.text()->source().bytes(), editor.host.bytes);
    EXPECT_EQ(editor.text()->knownRevision(), editor.host.revision());
    EXPECT_TRUE(editor.host.edits.isEmpty());
    // Typing afterwards shows that the byte offsets moved too: the letter must land inside
    // "three", behind a CR LF that counts as one editor position.
    editor.type(QStringLiteral("X"));
    EXPECT_EQ(editor.host.bytes, "one\r\n2\nthrXee\rfour");
}

TEST(SourceTextView, UnreadableBytesAreEditedOnlyWhereTheUserTypes)
{
    // An unreadable byte takes one editor position, so in "x\xfe\xffy" the caret at 2 stands
    // between the two invalid bytes and Backspace removes just the first.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        qsizetype caret; // editor position
        QString typed;   // Backspace as "\b"
        QByteArray after;
    };
    // The arrays with a NUL byte are given their length, since a plain literal would end at the
    // zero.
    const Case cases[] = {
        {"type after an invalid byte", "bad \xff byte", 5, QStringLiteral("x"), "bad \xffx byte"},
        {"type before an invalid byte", "bad \xff byte", 4, QStringLiteral("x"), "bad x\xff byte"},
        {"Latin-1 word, line break typed", "caf\xe9\r\nmenu", 4, QStringLiteral("\n"), "caf\xe9\r\n\r\nmenu"},
        {"delete next to a NUL byte", QByteArray("a\0bc", 4), 3, QStringLiteral("\b"), QByteArray("a\0c", 3)},
        {"delete the invalid byte itself", "x\xfe\xffy", 2, QStringLiteral("\b"), "x\xffy"},
        {"a truncated sequence stays", "end \xe2\x82", 0, QStringLiteral("# "), "# end \xe2\x82"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The line ending follows the page, so the break typed in the Latin-1 case comes out as CR
        // LF.
        Editor editor(test.bytes, test.bytes.contains("\r\n") ? "\r\n" : "\n");
        EXPECT_TRUE(editor.view.isShowingUnreadableBytes());
        EXPECT_FALSE(editor.text()->isReadOnly());
        editor.place(test.caret);
        // Backspace and Return are sent as keys; the other cases go in as typed text.
        if (test.typed == QStringLiteral("\b"))
            QTest::keyClick(editor.text(), Qt::Key_Backspace);
        else if (test.typed == QStringLiteral("\n"))
            QTest::keyClick(editor.text(), Qt::Key_Return);
        else
            editor.type(test.typed);
        EXPECT_EQ(editor.host.bytes, test.after);
        // The banner stays for the page, though what is left may be text now.
        EXPECT_TRUE(editor.view.isShowingUnreadableBytes());
    }
}

TEST(SourceTextView, HighlightPassColoursWithoutEditing)
{
    Editor editor("# Title\n\nSome `code` here.\n");
    QSignalSpy applied(editor.text(), &SourceTextView::highlightApplied);
    // The pass runs some time after the page is shown. wait runs the event loop until the signal
    // arrives and fails after three seconds.
    ASSERT_TRUE(applied.wait(3000));
    const QTextBlock heading = editor.text()->document()->firstBlock();
    // The colours sit in the block's layout and not in the document's character formats, so
    // colouring changes neither the text nor the page.
    ASSERT_FALSE(heading.layout()->formats().isEmpty());
    EXPECT_TRUE(editor.host.edits.isEmpty());
    EXPECT_EQ(editor.text()->toPlainText(), QStringLiteral("# Title\n\nSome `code` here.\n"));
}

// A long page holds colours only for the blocks in view: a heading far below gets
// its colours once scrolled to, keeps them over a typed key, and the blocks scrolled
// away lose theirs.
TEST(SourceTextView, BlocksGetTheirColoursWhenScrolledIntoView)
{
    QByteArray page;
    for (int section = 0; section < 600; ++section)
        page += "# Heading " + QByteArray::number(section) + "\n\nSome `code` words.\n\n";
    Editor editor(page);
    QSignalSpy applied(editor.text(), &SourceTextView::highlightApplied);
    ASSERT_TRUE(applied.wait(3000));
    QTextDocument *document = editor.text()->document();
    const QColor headingColour = SourceHighlighter::colour(MarkdownHighlighter::Token::heading, QGuiApplication::palette());
    const auto colouredBlocks = [&] {
        int count = 0;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            count += block.layout()->formats().isEmpty() ? 0 : 1;
        return count;
    };
    // The page ends in two breaks, so the last block is empty. Four steps back pass the blank
    // line, the words and another blank line and reach the heading.
    const auto lastHeading = [&] { return document->lastBlock().previous().previous().previous().previous(); };
    // A block's length counts its separator, so length - 1 is where the text ends: "# Heading 599"
    // has 13 characters, and the last run must end at 13 in the heading colour.
    const auto endsInHeadingColour = [&](const QTextBlock &block) {
        const QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        return !formats.isEmpty() && formats.last().start + formats.last().length == block.length() - 1
            && formats.last().format.foreground().color() == headingColour;
    };
    ASSERT_TRUE(lastHeading().text().startsWith(u"# Heading 599"));
    EXPECT_TRUE(endsInHeadingColour(document->firstBlock()));
    EXPECT_TRUE(lastHeading().layout()->formats().isEmpty());
    const int shownAtTop = colouredBlocks();
    EXPECT_GT(shownAtTop, 4);
    // The page has 2401 blocks; the bound is loose so that font and window metrics don't matter,
    // yet fails if the whole page is coloured.
    EXPECT_LT(shownAtTop, 100);

    QScrollBar *bar = editor.text()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // repaint draws at once, so the checks below see the colours that painting itself brings,
    // without waiting for another highlight pass.
    editor.text()->viewport()->repaint();
    EXPECT_TRUE(endsInHeadingColour(lastHeading()));
    EXPECT_TRUE(document->firstBlock().layout()->formats().isEmpty());
    EXPECT_LT(colouredBlocks(), 100);

    // Typed inside the heading: its run grows over the key before the next pass.
    const qsizetype inside = lastHeading().position() + lastHeading().length() - 2;
    // The block's length includes its separator, so two less is the place before the final 9, and
    // typing there gives "59x9".
    editor.place(inside);
    editor.type(QStringLiteral("x"));
    editor.text()->viewport()->repaint();
    EXPECT_TRUE(lastHeading().text().endsWith(u"59x9"));
    EXPECT_TRUE(endsInHeadingColour(lastHeading()));
    // The page is plain ASCII with LF breaks, so here the editor position is also the byte offset.
    EXPECT_EQ(editor.host.edits, (QList<SourceEdit>{{{inside, inside}, "x"}}));

    bar->setValue(0);
    editor.text()->viewport()->repaint();
    EXPECT_TRUE(endsInHeadingColour(document->firstBlock()));
    EXPECT_TRUE(lastHeading().layout()->formats().isEmpty());
}

// Once coloured, typing still reports exactly the typed bytes: the highlighter's
// own change notices must not pass for edits.
TEST(SourceTextView, TypingAfterAHighlightPassReportsOnlyTheTypedBytes)
{
    Editor editor("# Title\n\n- item `x`\n");
    QSignalSpy applied(editor.text(), &SourceTextView::highlightApplied);
    ASSERT_TRUE(applied.wait(3000));
    editor.place(7);
    editor.type(QStringLiteral("s"));
    QTest::keyClick(editor.text(), Qt::Key_Return);
    // The two keys above come without a pause between them, so they share this one pass and the
    // total is two.
    ASSERT_TRUE(applied.wait(3000));
    EXPECT_EQ(applied.size(), 2); // once per pause, not per key
    EXPECT_EQ(editor.host.edits, (QList<SourceEdit>{{{7, 7}, "s"}, {{8, 8}, "\n"}}));
    EXPECT_EQ(editor.host.bytes, "# Titles\n\n\n- item `x`\n");
    // Time for a further pass to show up if applying the colours were itself taken for a change of
    // the text.
    QTest::qWait(200);
    EXPECT_EQ(applied.size(), 2);
}

TEST(SourceTextView, CaretAndJumpReports)
{
    Editor editor("\xc3\xa9tude\nline two\n");
    QList<qsizetype> carets;
    int jumps = 0;
    QObject::connect(&editor.view, &SourceEditorView::caretChanged, [&](qsizetype offset) { carets.append(offset); });
    QObject::connect(&editor.view, &SourceEditorView::selectionJumped, [&] { ++jumps; });
    QTest::keyClick(editor.text(), Qt::Key_Right);
    EXPECT_EQ(carets.value(carets.size() - 1), 2); // after the two bytes of the first letter
    // Moving by an arrow key reports the caret but is no jump; setting the cursor from code, as
    // place does, counts as one.
    EXPECT_EQ(jumps, 0);
    editor.place(8);
    EXPECT_EQ(jumps, 1);
    editor.place(8, 4);
    EXPECT_EQ(jumps, 2);
    // The caret stays at 8, but the offset reported is that of the selection's start: position 4
    // lies after four letters, the first of them two bytes long, so 5.
    EXPECT_EQ(carets.value(carets.size() - 1), 5);
}

TEST(SourceTextView, JumpPlacesTheCaretAtTheStartOfACharacter)
{
    QByteArray page;
    for (int line = 0; line < 200; ++line)
        page += "line\n";
    page += "caf\xc3\xa9\n";
    Editor editor(page);
    // The 200 lines take 1000 bytes and "caf" three more, so the last letter fills bytes 1003 and
    // 1004. Asking for 1004 must give 1003, which is also the editor position, as only ASCII and
    // LF come before it.
    const qsizetype insideLetter = page.size() - 2; // the second byte of the last letter
    editor.view.jump(insideLetter, true);
    EXPECT_EQ(editor.text()->caretByteOffset(), insideLetter - 1);
    EXPECT_EQ(editor.text()->textCursor().position(), 1003);
    EXPECT_TRUE(editor.text()->hasFocus());
    EXPECT_GT(editor.text()->verticalScrollBar()->value(), 0);
}

TEST(SourceTextView, ScrollingReportsTheTopLineAtMostEveryTenthSecond)
{
    QByteArray page;
    for (int line = 0; line < 400; ++line)
        page += "line " + QByteArray::number(line) + "\r\n";
    Editor editor(page);
    SourceEditorConfiguration configuration;
    configuration.wrapsLines = false;
    // Without wrapping one scroll step is one line. This is set before the spy exists, so reports
    // caused by the change of layout up to here are not counted.
    editor.view.setConfiguration(configuration);
    QSignalSpy reports(&editor.view, &SourceEditorView::topOffsetChanged);
    for (int value = 1; value <= 30; ++value)
        editor.text()->verticalScrollBar()->setValue(value);
    EXPECT_TRUE(reports.isEmpty());
    ASSERT_TRUE(reports.wait(1000));
    // Longer than the tenth of a second between reports, so a second one would have arrived by
    // now.
    QTest::qWait(150);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0][0].value<qsizetype>(), page.indexOf("line 30\r\n"));
}

TEST(SourceTextView, ZoomChangesTheFontKeepingTheCaret)
{
    Editor editor("some text");
    editor.place(4);
    // Read at the zoom the window opened with, as the base for the expected 1.5 times.
    const double size = editor.text()->font().pointSizeF();
    SourceEditorConfiguration configuration;
    configuration.zoom = 1.5;
    editor.view.setConfiguration(configuration);
    EXPECT_DOUBLE_EQ(editor.text()->font().pointSizeF(), size * 1.5);
    EXPECT_EQ(editor.text()->textCursor().position(), 4);
    EXPECT_TRUE(editor.host.edits.isEmpty());
}

TEST(SourceTextView, CompletionOpensAfterLinkBracketAndInsertsThePath)
{
    Editor editor("");
    editor.candidates.list.candidates = {{QStringLiteral("guide.md"), QStringLiteral("Guide")},
                                         {QStringLiteral("about.md"), QStringLiteral("About")}};
    // The view was built while the list was still empty; this call comes between filling the list
    // and typing.
    editor.view.documentChanged();
    editor.type(QStringLiteral("[see]("));
    ASSERT_TRUE(editor.text()->isCompletionShown());
    EXPECT_EQ(editor.text()->completionPopup()->items().size(), 2);
    EXPECT_TRUE(editor.text()->hasFocus());
    // "ab" leaves about.md as the choice, though it is second in the list, and Return inserts it
    // in place of the typed letters. The closing bracket was already there from typing the opening
    // one.
    editor.type(QStringLiteral("ab"));
    ASSERT_TRUE(editor.text()->isCompletionShown());
    QTest::keyClick(editor.text(), Qt::Key_Return);
    EXPECT_FALSE(editor.text()->isCompletionShown());
    EXPECT_EQ(editor.host.bytes, "[see](about.md)");
    editor.place(editor.text()->document()->characterCount() - 1);
    editor.type(QStringLiteral(" [x]("));
    ASSERT_TRUE(editor.text()->isCompletionShown());
    // A space ends the completion, and the letter after it must not bring the list back inside the
    // same brackets.
    editor.type(QStringLiteral(" "));
    EXPECT_FALSE(editor.text()->isCompletionShown());
    editor.type(QStringLiteral("a"));
    EXPECT_FALSE(editor.text()->isCompletionShown()); // typing on does not reopen it
}

TEST(SourceTextView, CompletionKeysDriveTheListWhileTheTextKeepsTheFocus)
{
    Editor editor("");
    editor.candidates.list.candidates = {{QStringLiteral("a.md"), QStringLiteral("A")},
                                         {QStringLiteral("b.md"), QStringLiteral("B")},
                                         {QStringLiteral("c.md"), QStringLiteral("C")}};
    editor.view.documentChanged();
    editor.type(QStringLiteral("[x]("));
    // One pointer serves through several closings and reopenings, so the view must keep the same
    // popup and not make a new one each time.
    CompletionPopup *popup = editor.text()->completionPopup();
    ASSERT_TRUE(popup->isVisible());
    // Up on the first row stays there and does not wrap round to the last.
    QTest::keyClick(editor.text(), Qt::Key_Up);
    EXPECT_EQ(popup->selection(), 0);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(editor.text(), Qt::Key_Down);
    EXPECT_EQ(popup->selection(), 2); // stays on the last row
    // The dot occurs in all three paths, so the rows stay and only the selection returns to the
    // first; Tab then inserts a.md.
    editor.type(QStringLiteral("."));
    EXPECT_EQ(popup->selection(), 0); // a new query highlights the first row again
    QTest::keyClick(editor.text(), Qt::Key_Tab);
    EXPECT_EQ(editor.host.bytes, "[x](a.md)");

    QTest::keyClick(editor.text(), Qt::Key_End);
    editor.type(QStringLiteral(" [y]("));
    ASSERT_TRUE(popup->isVisible());
    // The caret moves in front of the opening bracket, out of the range being completed, which
    // closes the list. End then goes past the closing bracket, so "zzz" lands behind "[y]()".
    QTest::keyClick(editor.text(), Qt::Key_Left); // left of the start
    EXPECT_FALSE(popup->isVisible());
    QTest::keyClick(editor.text(), Qt::Key_End);
    editor.type(QStringLiteral("zzz"));
    EXPECT_FALSE(popup->isVisible());

    editor.type(QStringLiteral(" [w]("));
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(editor.text(), Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    QTest::keyClick(editor.text(), Qt::Key_Return); // the usual Return once the list is closed
    // The last break stands between the brackets because Escape left the caret there, and Return
    // inserted no path.
    EXPECT_EQ(editor.host.bytes, "[x](a.md) [y]()zzz [w](\n)");
    EXPECT_TRUE(editor.text()->hasFocus());
}

// The geometry test has a type of the same name; the unnamed namespace keeps the two apart when
// both are linked into one program.
struct InsetCase
{
    const char *name;
    int width;
    double expected;
};

class GutterInsetAtWidth : public testing::TestWithParam<InsetCase> {};

TEST_P(GutterInsetAtWidth, CentresTheTextColumn)
{
    Editor editor("text", "\n", GetParam().width);
    EXPECT_DOUBLE_EQ(editor.text()->horizontalInset(), GetParam().expected);
    // The inset must also show on screen: the viewport starts that many whole pixels inside the
    // frame, the fraction being cut off.
    EXPECT_EQ(editor.text()->viewport()->geometry().left() - editor.text()->contentsRect().left(),
              int(GetParam().expected));
}

// The same results as in the wrapped geometry rows with numbers: (1200 - 880) / 2 = 160, and the
// minimum of 60 where 900 would leave 10.
INSTANTIATE_TEST_SUITE_P(SourceTextView, GutterInsetAtWidth,
                         testing::Values(InsetCase{"wide1200", 1200, 160}, InsetCase{"narrow900", 900, 60}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SourceTextView, VisibleTopAnchorFractions)
{
    QByteArray page;
    for (int line = 0; line < 400; ++line)
        page += "line " + QByteArray::number(line) + "\n";
    Editor editor(page);
    SourceEditorConfiguration configuration;
    // With one scroll step to a line, a scroll value is the number of the top line, which makes
    // the fractions below exact.
    configuration.wrapsLines = false;
    editor.view.setConfiguration(configuration);
    const QList<qsizetype> anchors{0, page.indexOf("line 100\n"), page.indexOf("line 200\n")};
    // With no anchors there is nothing to measure from, so the result is empty and not a zero
    // position.
    EXPECT_EQ(editor.text()->visibleTopAnchor({}), std::nullopt);

    editor.text()->verticalScrollBar()->setValue(0);
    EXPECT_EQ(editor.text()->visibleTopAnchor(anchors), ScrollAnchor(0, 0));
    editor.text()->verticalScrollBar()->setValue(150);
    EXPECT_EQ(editor.text()->visibleTopAnchor(anchors), ScrollAnchor(anchors[1], 0.5));

    // Back to the top first, so that the final value of 150 can only come from scrollToAnchor,
    // which has to undo what visibleTopAnchor computed.
    editor.text()->verticalScrollBar()->setValue(0);
    editor.text()->scrollToAnchor(anchors[1], 0.5, anchors);
    EXPECT_EQ(editor.text()->verticalScrollBar()->value(), 150);
}

} // namespace
} // namespace Tarvel
