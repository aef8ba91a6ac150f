/*
 * Sends keys, input method events and clipboard contents to a page view over an in-memory host,
 * then compares the source bytes, the recorded edits, the shown text and the beeps with what is
 * expected. Two coordinate systems meet here: carets and selections count characters of the shown
 * text, where an attachment is one character, while reported edits count bytes of the Markdown
 * source. Key cases run from a table through one parameterised test, and media, paste, copy and
 * undo have tests of their own. The clipboard is shared by the whole application, so a paste test
 * must fill it before it pastes.
 */
#include "Preview/View/PageInput.h"

#include "Preview/Clipboard/ClipboardFormats.h"
#include "Preview/Clipboard/MarkdownClipboard.h"
#include "Preview/Clipboard/MediaPasteboard.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/ShownPage.h"
#include "Preview/View/DocumentMirror.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/QuickLookWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
namespace A = PageAttribute;

// Counts the page's beeps instead of sounding them.
struct BeepCounter
{
    BeepCounter()
    {
        PageSound::setPlayer([this] { ++beeps; });
    }
    // The player holds a pointer to this counter, so it has to be cleared before the counter dies.
    // Keep one counter alive at a time, since the end of either one clears the player.
    ~BeepCounter() { PageSound::setPlayer({}); }
    int beeps = 0;
};

// A page text view over a page held in memory, shown and laid out.
struct Page
{
    explicit Page(const QByteArray &bytes, const QString &root = {}) : host(bytes)
    {
        if (!root.isEmpty()) {
            // The trailing slash makes the root a folder URL: a relative address such as
            // img/chart.png then resolves inside the folder, not beside it. Root and attachment
            // context are set before the page is shown, so the first render already has them.
            host.settings.root = QUrl::fromLocalFile(root + u'/');
            view.input().setAttachmentContext(AttachmentContext{root, host.settings.pageFile});
        }
        Testing::showHostedPage(view, host);
    }
    // Finds the first occurrence in the shown text, so Markdown markers cannot be part of the
    // needle. A missing needle fails the test but still returns -1, because the ASSERT macros work
    // only in functions that return void.
    qsizetype indexOf(const QString &needle) const
    {
        const qsizetype index = view.cycle().text().string().indexOf(needle);
        EXPECT_GE(index, 0) << needle.toStdString();
        return index;
    }
    // The anchor goes to the location and the caret to the end of the range, so a length of 0 just
    // places the caret. Positions found in the cycle's text are used on the view's document, which
    // works only while the two texts are equal; several tests check that they are.
    void select(qsizetype location, qsizetype length = 0)
    {
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(int(location));
        cursor.setPosition(int(location + length), QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    void caretAfter(const QString &needle) { select(indexOf(needle) + needle.size()); }
    // Selects from the start of one text to the end of the other, which must occur at or after it.
    // The second search begins at the first hit, so passing the same word twice selects that word:
    // "bold" in "Some bold words" gives start 5 and length 4.
    void selectText(const QString &from, const QString &to)
    {
        const qsizetype start = indexOf(from);
        const qsizetype end = view.cycle().text().string().indexOf(to, start) + to.size();
        select(start, end - start);
    }
    // Gives -1 when the page holds no attachment.
    qsizetype firstAttachment() const
    {
        return view.cycle().text().string().indexOf(QChar(PageAttachment::character));
    }
    QString shown() const { return DocumentMirror::plainText(*view.document()); }
    // Renders the host's current source afresh. Comparing this with the shown text tells whether
    // editing in place left the view where a full render would put it.
    QString rendered() { return host.renderCurrent()->pageText.string.string(); }

    // Declared before the view, so it outlives the view that shows it.
    MemoryPageHost host;
    PageTextView view;
};

// One step of a key or input method case.
struct Act
{
    enum class Kind { type, key, preedit, commit };
    Kind kind;
    QString text;
    // Read only for the key kind; the other kinds carry their input in the text.
    Qt::Key key = Qt::Key_unknown;
};

Act type(const char *text) { return {Act::Kind::type, QString::fromUtf8(text)}; }
Act key(Qt::Key key) { return {Act::Kind::key, {}, key}; }
Act preedit(const char *text) { return {Act::Kind::preedit, QString::fromUtf8(text)}; }
Act commitText(const char *text) { return {Act::Kind::commit, QString::fromUtf8(text)}; }

// Events are sent, not posted, so the view has handled each one by the time this returns and the
// host's record can be read at once.
void perform(QWidget *widget, const Act &act)
{
    switch (act.kind) {
    case Act::Kind::type:
        for (QChar character : act.text) {
            // Qt's codes for Latin letters are those of the capitals, so "a" goes out with the
            // code of "A" while the event's text stays "a".
            QKeyEvent press(QEvent::KeyPress, character.isLetter() ? character.toUpper().unicode() : character.unicode(),
                            Qt::NoModifier, QString(character));
            QApplication::sendEvent(widget, &press);
        }
        break;
    case Act::Kind::key: QTest::keyClick(widget, act.key); break;
    case Act::Kind::preedit: {
        // Carries composing text and no commit string, as while an input method is still offering
        // candidates.
        QInputMethodEvent event(act.text, {});
        QApplication::sendEvent(widget, &event);
        break;
    }
    case Act::Kind::commit: {
        // The composing text is empty here, so the event ends the composition and delivers only
        // the committed text.
        QInputMethodEvent event;
        event.setCommitString(act.text);
        QApplication::sendEvent(widget, &event);
        break;
    }
    }
}

struct InputCase
{
    const char *name;
    QByteArray page;
    QString caretAfter;
    QList<Act> acts;
    // The expected edits in order. A range is a start and an exclusive end in bytes, counted in
    // the source as the edits before it left it. Typing "ab" after "one" first replaces 0 to 3
    // with "onea", then 0 to 4 with "oneab".
    QList<MemoryPageHost::Reported> reported;
    QByteArray pageAfter;
    int beeps = 0;
    // A paragraph opened in the view at the page's end keeps its own line break
    // until the next render.
    bool endsWithViewOnlyBreak = false;
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure, not a dump of
// its bytes.
void PrintTo(const InputCase &row, std::ostream *out)
{
    *out << row.name;
}

class PageInputKeys : public testing::TestWithParam<InputCase>
{
};

TEST_P(PageInputKeys, ReportsRangesAndUndoNamesAndShowsWhatARenderShows)
{
    const InputCase &row = GetParam();
    BeepCounter counter;
    Page page(row.page);
    page.caretAfter(row.caretAfter);
    // The acts run one after another on the same view, so a later act starts from the caret and
    // the composition the earlier ones left.
    for (const Act &act : row.acts)
        perform(&page.view, act);
    // The sizes must agree before the loop indexes both lists, so a mismatch ends the test here.
    ASSERT_EQ(page.host.reported.size(), row.reported.size());
    for (qsizetype i = 0; i < row.reported.size(); ++i) {
        EXPECT_EQ(page.host.reported[i].replacement, row.reported[i].replacement) << i;
        EXPECT_EQ(page.host.reported[i].actionName, row.reported[i].actionName) << i;
        EXPECT_EQ(page.host.reported[i].typing, row.reported[i].typing) << i;
    }
    EXPECT_EQ(page.host.bytes, row.pageAfter);
    EXPECT_EQ(counter.beeps, row.beeps);
    // A view-only break exists in the view but not in the source, so a fresh render lacks it and
    // the expected text gets it added.
    EXPECT_EQ(page.shown(), row.endsWithViewOnlyBreak ? page.rendered() + u'\n' : page.rendered());
    EXPECT_EQ(page.shown(), page.view.cycle().text().string());
}

// In prose an edit rewrites the bytes of the whole paragraph, as in 0 to 13 for "Text[^1] more",
// while in code only the typed byte is inserted. Deleting the footnote reference reports two
// edits: the first leaves "Text more", and the second removes bytes 10 to 22, the blank line and
// the definition, from the shortened source. Return alone reports nothing: the new paragraph lives
// in the view until a letter is typed, and that letter's edit at byte 5 brings the two line breaks
// with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageInputKeys,
    testing::Values(
        InputCase{"TypedLettersAreTypingSteps", "one\n", "one", {type("ab")},
                  {{{{0, 3}, "onea"}, "Typing", true}, {{{0, 4}, "oneab"}, "Typing", true}}, "oneab\n"},
        InputCase{"PreeditIsRecordedOnlyAtCommit", "Hello\n", "Hello",
                  {preedit("n"), preedit("ni"), commitText(" \xE4\xBD\xA0")},
                  {{{{0, 5}, "Hello \xE4\xBD\xA0"}, "Typing", true}}, "Hello \xE4\xBD\xA0\n"},
        InputCase{"CommitReplacesTheSelectionOnce", "Hello world\n", "Hello",
                  {key(Qt::Key_Right), preedit("w"), commitText("W")},
                  {{{{0, 11}, "Hello Wworld"}, "Typing", true}}, "Hello Wworld\n"},
        InputCase{"DeletingTheLastFootnoteReferenceRemovesItsDefinition", "Text[^1] more\n\n[^1]: Note\n", "Text",
                  {key(Qt::Key_Delete)},
                  {{{{0, 13}, "Text more"}, "Typing", true}, {{{10, 22}, ""}, "Typing", true}}, "Text more\n"},
        InputCase{"TypingBeforeAFootnoteReferenceLeavesTheFootnote", "Text[^1] more\n\n[^1]: Note\n", "Te",
                  {type("x")}, {{{{0, 13}, "Texxt[^1] more"}, "Typing", true}}, "Texxt[^1] more\n\n[^1]: Note\n"},
        InputCase{"BackspaceRemovesAViewOnlyParagraph", "Hello\n", "Hello", {key(Qt::Key_Return), key(Qt::Key_Backspace)},
                  {}, "Hello\n"},
        InputCase{"DeleteOnAViewOnlyLineRemovesIt", "Hello\n\nNext\n", "Hello",
                  {key(Qt::Key_Return), key(Qt::Key_Delete)}, {}, "Hello\n\nNext\n"},
        InputCase{"TypingIntoAViewOnlyParagraphWritesIt", "Hello\n", "Hello", {key(Qt::Key_Return), type("x")},
                  {{{{5, 5}, "\n\nx"}, "Typing", true}}, "Hello\n\nx\n", 0, true},
        InputCase{"TypingInCodeWritesOnlyItsBytes", "```\ncode\n```\n", "co", {type("x")},
                  {{{{6, 6}, "x"}, "Typing", true}}, "```\ncoxde\n```\n"},
        InputCase{"ShiftTabOnAnUnindentedCodeLineBeepsOnce", "```\ncode\n```\n", "co", {key(Qt::Key_Backtab)}, {},
                  "```\ncode\n```\n", 1}),
    [](const testing::TestParamInfo<InputCase> &info) { return std::string(info.param.name); });

// A folder with a picture and a text file, for media cases.
struct Folder
{
    Folder()
    {
        QImage picture(80, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // Checked with EXPECT because the ASSERT macros cannot be used in a constructor. A failed
        // setup is reported and the test goes on.
        EXPECT_TRUE(dir.isValid());
        EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("img")));
        EXPECT_TRUE(picture.save(path("img/chart.png")));
        // The file is closed and flushed when this local goes out of scope, so the text is on disk
        // once the folder is built.
        QFile notes(path("notes.txt"));
        EXPECT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("plain notes\n");
    }
    QString path(const QString &relative) const { return dir.path() + u'/' + relative; }
    QTemporaryDir dir;
};

TEST(PageInput, BackspaceAfterAnImageSelectsItThenDeletesIt)
{
    Folder folder;
    BeepCounter counter;
    Page page("Intro\n\n![Chart](img/chart.png)\n\nAfter text\n", folder.dir.path());
    const qsizetype image = page.firstAttachment();
    ASSERT_GE(image, 0);
    // The caret stands at the start of the paragraph after the image, so the first Backspace meets
    // the image across the break. It only selects it and reports nothing; the second one deletes.
    page.select(page.indexOf(QStringLiteral("After")));
    QTest::keyClick(&page.view, Qt::Key_Backspace);
    EXPECT_TRUE(page.host.reported.isEmpty());
    EXPECT_EQ(page.view.cycle().selection(), (PageEditing::CharacterRange{image, 1}));
    QTest::keyClick(&page.view, Qt::Key_Backspace);
    ASSERT_EQ(page.host.reported.size(), 1);
    EXPECT_EQ(page.host.reported.front().actionName, QStringLiteral("Delete Image"));
    // Deleting the image is a named step of its own, not part of a typing run.
    EXPECT_FALSE(page.host.reported.front().typing);
    EXPECT_EQ(page.host.bytes, "Intro\n\nAfter text\n");
    EXPECT_EQ(page.shown(), page.rendered());
    EXPECT_EQ(counter.beeps, 0);
}

// Keys at the break between media: two images in blocks of their own join one row,
// and Return between two images of a row splits it into two paragraphs.
TEST(PageInput, ImageRowsJoinAndSplitAtTheBreakBetweenTheirMedia)
{
    struct Case
    {
        const char *name;
        QByteArray page;
        int attachment; // the caret stands before this attachment, counted from 0
        Qt::Key key;
        QByteArray pageAfter;
    };
    // A join writes one space between the images. A split takes away whatever spaces stood there,
    // two of them in the last row, and puts in a blank line using the page's own line ending.
    const Case cases[] = {
        {"backspaceJoins", "![a](img/chart.png)\n\n![b](img/chart.png)\n", 1, Qt::Key_Backspace,
         "![a](img/chart.png) ![b](img/chart.png)\n"},
        {"deleteJoinsARowAndTheImageAfterIt", "![a](img/chart.png) ![b](img/chart.png)\n\n![c](img/chart.png)\n\nEnd\n", 2,
         Qt::Key_Delete, "![a](img/chart.png) ![b](img/chart.png) ![c](img/chart.png)\n\nEnd\n"},
        {"returnSplits", "![a](img/chart.png) ![b](img/chart.png)\n", 1, Qt::Key_Return,
         "![a](img/chart.png)\n\n![b](img/chart.png)\n"},
        {"returnSplitsInThePagesLineEnding", "![a](img/chart.png)  ![b](img/chart.png)\r\n", 1, Qt::Key_Return,
         "![a](img/chart.png)\r\n\r\n![b](img/chart.png)\r\n"},
    };
    for (const Case &c : cases) {
        Folder folder;
        BeepCounter counter;
        Page page(c.page, folder.dir.path());
        qsizetype at = -1;
        // Starting from -1, the first search begins at 0 and each later one just past the previous
        // hit, so attachment 1 takes two rounds.
        for (int i = 0; i <= c.attachment; ++i)
            at = page.view.cycle().text().string().indexOf(QChar(PageAttachment::character), at + 1);
        ASSERT_GE(at, 0) << c.name;
        // Delete works forward, so the caret goes before the break, at the end of the row above.
        // Backspace and Return act with the caret right before the attachment.
        page.select(c.key == Qt::Key_Delete ? at - 1 : at);
        QTest::keyClick(&page.view, c.key);
        EXPECT_EQ(page.host.bytes, c.pageAfter) << c.name;
        ASSERT_EQ(page.host.reported.size(), 1) << c.name;
        EXPECT_EQ(page.host.reported.front().actionName, QStringLiteral("Typing")) << c.name;
        EXPECT_EQ(counter.beeps, 0) << c.name;
        EXPECT_EQ(page.shown(), page.rendered()) << c.name;
    }
    // An image and a file across the break do not join: the image is selected first.
    Folder folder;
    Page mixed("![a](img/chart.png)\n\n[notes](notes.txt)\n", folder.dir.path());
    const qsizetype chip = mixed.view.cycle().text().string().lastIndexOf(QChar(PageAttachment::character));
    mixed.select(chip);
    QTest::keyClick(&mixed.view, Qt::Key_Backspace);
    EXPECT_TRUE(mixed.host.reported.isEmpty());
    // The image is at 0, the break at 1 and the file at 2, so two back from the file is the image.
    EXPECT_EQ(mixed.view.cycle().selection(), (PageEditing::CharacterRange{chip - 2, 1}));
}

TEST(PageInput, TypingAfterAClosingImageOpensALineForTheText)
{
    Folder folder;
    BeepCounter counter;
    Page page("Intro\n\n![Chart](img/chart.png)\n", folder.dir.path());
    // One past the attachment is the end of its line, where the image's own paragraph cannot take
    // the letters.
    page.select(page.firstAttachment() + 1);
    QTest::keyClick(&page.view, Qt::Key_N);
    QTest::keyClick(&page.view, Qt::Key_O);
    EXPECT_EQ(page.host.bytes, "Intro\n\n![Chart](img/chart.png)\n\nno\n");
    // How many edits the two letters make is left open; only the last one's name is checked.
    ASSERT_FALSE(page.host.reported.isEmpty());
    EXPECT_EQ(page.host.reported.back().actionName, QStringLiteral("Typing"));
    // The new line stays in step with the source: typing goes on in it.
    QTest::keyClick(&page.view, Qt::Key_W);
    EXPECT_EQ(page.host.bytes, "Intro\n\n![Chart](img/chart.png)\n\nnow\n");
    EXPECT_EQ(counter.beeps, 0);
    // Compared with the cycle's text and not with a render, since a paragraph opened at the page's
    // end may still have a line break that no render shows.
    EXPECT_EQ(page.shown(), page.view.cycle().text().string());
}

TEST(PageInput, TypingAtTheEndOfAPageThatEndsInATableOpensALine)
{
    BeepCounter counter;
    Page page("Intro\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    page.select(page.view.cycle().text().length());
    QTest::keyClick(&page.view, Qt::Key_Z);
    // The blank line before the letter matters: in Markdown tables, text directly under the last
    // row would be read as one more row.
    EXPECT_EQ(page.host.bytes, "Intro\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nz\n");
    EXPECT_EQ(counter.beeps, 0);
}

TEST(PageInput, LetterOnASelectedImageBeepsAndSpaceTogglesQuickLook)
{
    Folder folder;
    BeepCounter counter;
    Page page("![Chart](img/chart.png)\n\nAfter\n", folder.dir.path());
    page.select(page.firstAttachment(), 1);
    // Typing over a selected image does not replace it. The letter is refused with one beep, and
    // the source stays as it was.
    QTest::keyClick(&page.view, Qt::Key_X);
    EXPECT_EQ(counter.beeps, 1);
    EXPECT_TRUE(page.host.reported.isEmpty());
    QTest::keyClick(&page.view, Qt::Key_Space);
    QuickLookWindow *window = page.view.input().quickLookWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->shown(), QuickLookWindow::Shown::picture);
    EXPECT_EQ(window->url(), QUrl::fromLocalFile(folder.path("img/chart.png")));
    // Writes a picture of the window only when this variable names a folder; otherwise the test
    // leaves no file behind.
    if (const QString pictures = qEnvironmentVariable("TARVEL_SCREENSHOTS"); !pictures.isEmpty())
        window->grab().save(pictures + QStringLiteral("/quick-look.png"));
    // The second Space hides the window but does not destroy it, so the pointer taken above is
    // still good for the check.
    QTest::keyClick(&page.view, Qt::Key_Space);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(page.host.reported.isEmpty());
    EXPECT_EQ(counter.beeps, 1);
}

TEST(PageInput, ASelectedMediumHidesTheTextHighlightUntilTextIsSelectedAgain)
{
    Folder folder;
    Page page("Intro words\n\n![Chart](img/chart.png)\n\nAfter\n", folder.dir.path());
    // Copied before anything is selected, to serve as the reference for the restored highlight.
    const QPalette before = page.view.palette();
    page.select(page.firstAttachment(), 1);
    EXPECT_TRUE(page.view.input().highlightHidden());
    // Both the active and the inactive group must lose the brush, or the highlight would come back
    // when the view loses focus.
    EXPECT_EQ(page.view.palette().brush(QPalette::Active, QPalette::Highlight).style(), Qt::NoBrush);
    EXPECT_EQ(page.view.palette().brush(QPalette::Inactive, QPalette::Highlight).style(), Qt::NoBrush);
    page.selectText(QStringLiteral("Intro"), QStringLiteral("words"));
    EXPECT_FALSE(page.view.input().highlightHidden());
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(page.view.palette().brush(group, QPalette::Highlight), before.brush(group, QPalette::Highlight));
}

TEST(QuickLookWindow, ReadsPicturesAndTextAndNeverOpensOthers)
{
    Folder folder;
    QuickLookWindow window;
    EXPECT_TRUE(window.preview(QUrl::fromLocalFile(folder.path("notes.txt"))));
    EXPECT_EQ(window.shown(), QuickLookWindow::Shown::text);
    QFile binary(folder.path("tool.sh"));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // The explicit size keeps the zero byte in: ten characters of the script line, the zero and
    // one control byte make 12. Without it the array would end at the zero.
    binary.write(QByteArray("#!/bin/sh\n\0\x01", 12));
    binary.close();
    binary.setPermissions(binary.permissions() | QFileDevice::ExeOwner);
    // The preview still succeeds for a file that is neither picture nor text; it shows a summary
    // in place of the content.
    EXPECT_TRUE(window.preview(QUrl::fromLocalFile(folder.path("tool.sh"))));
    EXPECT_EQ(window.shown(), QuickLookWindow::Shown::summary);
    // A folder and a web address are both refused, and the refusal also clears the summary shown
    // before them.
    EXPECT_FALSE(window.preview(QUrl::fromLocalFile(folder.path("img"))));
    EXPECT_FALSE(window.preview(QUrl(QStringLiteral("https://example.com/a.png"))));
    EXPECT_EQ(window.shown(), QuickLookWindow::Shown::nothing);
}

// Records what the page hands to the attachment adder.
struct RecordingAdder : AttachmentReceiver
{
    bool add(const QList<AttachmentSource> &sources, qsizetype offset, bool inCell) override
    {
        added = sources;
        addedAt = offset;
        addedInCell = inCell;
        return true;
    }
    QList<AttachmentSource> added;
    // This default and the one below differ from what the test expects, so an add that never
    // happened cannot pass for one at offset 11 outside a cell.
    qsizetype addedAt = -1;
    bool addedInCell = true;
};

struct PasteCase
{
    const char *name;
    // Builds the clipboard data when the row runs, because the paths depend on a folder made anew
    // for each row and the clipboard takes ownership of the data it is given.
    std::function<QMimeData *(const Folder &)> clipboard;
    QByteArray pageAfter;
    int beeps = 0;
    QString actionName = QStringLiteral("Paste");
};

QMimeData *plain(const char *text)
{
    auto *data = new QMimeData;
    data->setText(QString::fromUtf8(text));
    return data;
}

// Hands back the same object, so formats can be stacked on one set of clipboard data.
QMimeData *withData(QMimeData *data, const char *type, const QByteArray &bytes)
{
    data->setData(QString::fromLatin1(type), bytes);
    return data;
}

// The caret splits "Hello" from " world", which shows what each kind of content does to the
// paragraph. A single line is typed in place. Several lines become blocks, with the outer line
// breaks dropped and the inner ones turned into the page's own, and the rest of the paragraph
// follows after them.
TEST(PageInput, PasteReadsTheClipboardInItsOrder)
{
    // The page is guide/page.md in the folder; the caret stands after "Hello".
    const PasteCase cases[] = {
        {"one-line text is typed", [](const Folder &) { return plain(" there"); }, "Hello there world\n", 0,
         QStringLiteral("Typing")},
        {"multi-line text becomes blocks", [](const Folder &) { return plain("\r\nA\r\n\r\nB\r\n"); },
         "Hello\n\nA\n\nB\n\n world\n"},
        {"a web address becomes a link", [](const Folder &) { return plain("www.example.com"); },
         "Hello[https://www.example.com](https://www.example.com) world\n"},
        {"a page link is relative to this page",
         [](const Folder &) {
             // The record holds the path from the root and, on the next line, the title. The page
             // is itself in guide, so guide/setup.md shortens to setup.md, and the brackets in the
             // title are escaped to keep the link whole. The plain text beside it goes unused.
             return withData(plain("[Setup](setup.md)"), ClipboardFormats::pageLinkType, "guide/setup.md\nSet [up]");
         },
         "Hello[Set \\[up\\]](setup.md) world\n"},
        {"the Markdown record wins over its text",
         [](const Folder &) {
             return withData(plain("bold"), ClipboardFormats::markdownType,
                             MarkdownClipboard::encode({" **bold**", false}));
         },
         "Hello **bold** world\n"},
        {"a copied image is rewritten for this page",
         [](const Folder &folder) {
             // The same image is offered as text, as a file URL and as a media record. Its path
             // counts from the root, and this page lies one folder down, so the link becomes
             // ../img/chart.png. It lands as a block after the paragraph and does not split it.
             auto *data = plain("![Chart](img/chart.png)");
             data->setUrls({QUrl::fromLocalFile(folder.path("img/chart.png"))});
             return withData(data, ClipboardFormats::mediaType,
                             MediaPasteboard::encode({folder.path("img/chart.png"), "![Chart](img/chart.png)"}));
         },
         "Hello world\n\n![Chart](../img/chart.png)\n"},
        {"HTML alone is refused",
         [](const Folder &) {
             // With no other format beside it the paste is refused with a beep, so nothing the
             // HTML refers to reaches the page.
             auto *data = new QMimeData;
             data->setHtml(QStringLiteral("<img src=\"https://tracker.example.com/p.png\">"));
             return data;
         },
         "Hello world\n", 1},
        {"a bad media record falls through to its text",
         [](const Folder &) { return withData(plain(" x"), ClipboardFormats::mediaType, "{\"file\":1}"); },
         "Hello x world\n", 0, QStringLiteral("Typing")},
    };
    for (const PasteCase &row : cases) {
        SCOPED_TRACE(row.name);
        Folder folder;
        ASSERT_TRUE(QDir(folder.dir.path()).mkpath(QStringLiteral("guide")));
        BeepCounter counter;
        Page page("Hello world\n", folder.dir.path());
        // The page was built with the default file name, so both the host's settings and the
        // input's context are moved to guide/page.md; links are worked out from where the page
        // lies.
        page.host.settings.pageFile = QStringLiteral("guide/page.md");
        page.view.input().setAttachmentContext(AttachmentContext{folder.dir.path(), QStringLiteral("guide/page.md")});
        page.caretAfter(QStringLiteral("Hello"));
        QApplication::clipboard()->setMimeData(row.clipboard(folder));
        QTest::keyClick(&page.view, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(page.host.bytes, row.pageAfter);
        EXPECT_EQ(counter.beeps, row.beeps);
        // When nothing was reported there is no name to check, so the row itself must expect an
        // unchanged page. A paste that was wrongly dropped fails here.
        if (!page.host.reported.isEmpty())
            EXPECT_EQ(page.host.reported.back().actionName, row.actionName);
        else
            EXPECT_EQ(row.pageAfter, "Hello world\n");
        EXPECT_EQ(page.shown(), page.view.cycle().text().string());
    }
}

TEST(PageInput, PastedFilesGoToTheAdderAndWithoutOneAreRefused)
{
    Folder folder;
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QUrl file = QUrl::fromLocalFile(outside.path() + QStringLiteral("/report.pdf"));
    // Makes new data for each paste, since the clipboard owns and later deletes what it was given.
    // The file itself is never created; only its URL matters here.
    const auto clipboard = [&] {
        auto *data = plain("report.pdf");
        data->setUrls({file});
        return data;
    };
    BeepCounter counter;
    Page page("Hello world\n\nNext\n", folder.dir.path());
    page.caretAfter(QStringLiteral("Hello"));
    QApplication::clipboard()->setMimeData(clipboard());
    QTest::keyClick(&page.view, Qt::Key_V, Qt::ControlModifier);
    // Without an adder the file is refused, and its name, which is also on the clipboard as text,
    // is not typed in its place.
    EXPECT_EQ(counter.beeps, 1);
    EXPECT_TRUE(page.host.reported.isEmpty());

    RecordingAdder adder;
    page.view.input().setAttachmentAdder(&adder);
    QApplication::clipboard()->setMimeData(clipboard());
    QTest::keyClick(&page.view, Qt::Key_V, Qt::ControlModifier);
    // Still 1 from the first paste: an adder that returns true has taken the files, so there is no
    // second beep.
    EXPECT_EQ(counter.beeps, 1);
    ASSERT_EQ(adder.added.size(), 1);
    EXPECT_EQ(adder.added.front(), (AttachmentSource{AttachmentSource::Tag::file, file, {}}));
    EXPECT_EQ(adder.addedAt, 11); // after the caret's paragraph
    EXPECT_FALSE(adder.addedInCell);
    // The page does not link the outside file itself.
    EXPECT_EQ(page.host.bytes, "Hello world\n\nNext\n");
}

TEST(PageInput, ReadOnlyPageIgnoresPasteAndCut)
{
    BeepCounter counter;
    Page page("Hello world\n");
    page.view.cycle().setEditable(false);
    page.caretAfter(QStringLiteral("Hello"));
    QApplication::clipboard()->setText(QStringLiteral(" there"));
    QTest::keyClick(&page.view, Qt::Key_V, Qt::ControlModifier);
    page.selectText(QStringLiteral("Hello"), QStringLiteral("Hello"));
    QTest::keyClick(&page.view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(page.host.bytes, "Hello world\n");
    EXPECT_TRUE(page.host.reported.isEmpty());
    // One beep for the paste and one for the cut.
    EXPECT_EQ(counter.beeps, 2);
}

TEST(PageInput, CopiedInOnePagePastedInAnotherGivesTheSameMarkdown)
{
    Page source("# Guide\n\nFirst **bold** line\n\n- item one\n- item `two`\n\nEnd\n");
    source.selectText(QStringLiteral("First"), QStringLiteral("two"));
    QTest::keyClick(&source.view, Qt::Key_C, Qt::ControlModifier);
    // The clipboard owns this object, so it is read before anything else is put on the clipboard.
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    // The selection covers shown text only, yet the copy brings back the bold markers, the list
    // dashes and the backticks, even though it ends inside the last item.
    const QString markdown = QStringLiteral("First **bold** line\n\n- item one\n- item `two`");
    EXPECT_EQ(copied->text(), markdown);
    EXPECT_EQ(MarkdownClipboard::decode(copied->data(QString::fromLatin1(ClipboardFormats::markdownType))),
              (MarkdownClipboard::Copied{markdown, true}));
    EXPECT_TRUE(source.host.reported.isEmpty());

    Page target("Before\n\nAfter\n");
    target.caretAfter(QStringLiteral("Before"));
    QTest::keyClick(&target.view, Qt::Key_V, Qt::ControlModifier);
    // The pasted blocks go between the two paragraphs, with a blank line on either side, all in a
    // single edit.
    EXPECT_EQ(target.host.bytes, "Before\n\n" + markdown.toUtf8() + "\n\nAfter\n");
    ASSERT_EQ(target.host.reported.size(), 1);
    EXPECT_EQ(target.host.reported.front().actionName, QStringLiteral("Paste"));
    EXPECT_EQ(target.shown(), target.rendered());
}

TEST(PageInput, CopyOfAnImageWritesTheMediaRecordAndCutRemovesIt)
{
    Folder folder;
    Page page("Intro\n\n![Chart](img/chart.png)\n\nAfter\n", folder.dir.path());
    page.select(page.firstAttachment(), 1);
    QTest::keyClick(&page.view, Qt::Key_X, Qt::ControlModifier);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text(), QStringLiteral("![Chart](img/chart.png)"));
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(folder.path("img/chart.png"))});
    // The record keeps the absolute path next to the Markdown, which lets a page in another folder
    // write its own relative link.
    EXPECT_EQ(MediaPasteboard::decode(copied->data(QString::fromLatin1(ClipboardFormats::mediaType))),
              (MediaPasteboard::Media{folder.path("img/chart.png"), QStringLiteral("![Chart](img/chart.png)")}));
    EXPECT_EQ(page.host.bytes, "Intro\n\nAfter\n");
}

TEST(PageInput, ACopiedImagePastedAfterAnotherJoinsItsRowAndEndsSelected)
{
    Folder folder;
    Page page("Intro\n\n![Chart](img/chart.png)\n\nAfter\n", folder.dir.path());
    page.select(page.firstAttachment(), 1);
    QTest::keyClick(&page.view, Qt::Key_C, Qt::ControlModifier);
    // The caret stands right behind the first image, so the pasted one joins its row after a
    // space.
    page.select(page.firstAttachment() + 1);
    QTest::keyClick(&page.view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(page.host.bytes, "Intro\n\n![Chart](img/chart.png) ![Chart](img/chart.png)\n\nAfter\n");
    ASSERT_EQ(page.host.reported.size(), 1);
    EXPECT_EQ(page.host.reported.front().actionName, QStringLiteral("Paste"));
    const PageEditing::CharacterRange selection = page.view.cycle().selection();
    EXPECT_EQ(selection.length, 1);
    // The selected image lies after the first one, so it is the pasted copy and not the original.
    EXPECT_GT(selection.location, page.firstAttachment());
    // Pasted on an empty line instead, it is a block of its own.
    page.select(page.indexOf(QStringLiteral("After")) + 5);
    // The clipboard still holds the image from the first copy. The caret is behind the last letter
    // of "After", so the image goes below that paragraph.
    QTest::keyClick(&page.view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(page.host.bytes,
              "Intro\n\n![Chart](img/chart.png) ![Chart](img/chart.png)\n\nAfter\n\n![Chart](img/chart.png)\n");
}

TEST(PageInput, CutOfTextWritesItsMarkdownAndRemovesIt)
{
    Page page("Some **bold** words\n");
    page.selectText(QStringLiteral("bold"), QStringLiteral("bold"));
    QTest::keyClick(&page.view, Qt::Key_X, Qt::ControlModifier);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->text(), QStringLiteral("**bold**"));
    // The bold markers go with the word, and the spaces on both sides of it stay.
    EXPECT_EQ(page.host.bytes, "Some  words\n");
    EXPECT_EQ(page.shown(), page.rendered());
}

TEST(PageInput, UndoAndRedoGoToTheHost)
{
    BeepCounter counter;
    Page page("Hello\n");
    // No undo hook is set yet, so the shortcut has nowhere to go and beeps.
    QTest::keyClick(&page.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(counter.beeps, 1);
    int undone = 0;
    int redone = 0;
    // The hook returns the source offset where the caret should go. It only counts the call and
    // changes no bytes, so offset 2 can be told apart from where the typing left the caret.
    page.view.hooks().onUndo = [&]() -> std::optional<qsizetype> {
        ++undone;
        return 2;
    };
    // Returning no offset is also an accepted answer: the final beep count shows that it does not
    // beep.
    page.view.hooks().onRedo = [&]() -> std::optional<qsizetype> {
        ++redone;
        return std::nullopt;
    };
    page.caretAfter(QStringLiteral("Hello"));
    QTest::keyClick(&page.view, Qt::Key_A);
    QTest::keyClick(&page.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(page.view.cycle().caretSourceOffset(), std::optional<qsizetype>(2));
    QTest::keyClick(&page.view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(redone, 1);
    // The view's document keeps no undo steps of its own even after typing, so the host's history
    // is the only one.
    EXPECT_FALSE(page.view.document()->isUndoAvailable());
    EXPECT_EQ(counter.beeps, 1);
}

} // namespace
} // namespace Tarvel
