/*
 * Exercises adding, changing, renaming and removing links in a page view, both through the
 * editor's popover and through the card shown when the pointer rests on a link. Each test opens a
 * page from bytes, places a caret, selection or pointer by searching the shown text, then acts
 * through keys or buttons. Outcomes are read from the host's bytes and its list of reported edits,
 * from the editor's model, and from the selection. Positions count characters of the shown text,
 * not of the Markdown, so they must be looked up again after an edit moves the text. Popovers and
 * cards may appear or change later, and waitFor covers those steps.
 */
#include "Preview/View/Links/LinkEditor.h"

#include "Preview/Session/MemoryPageHost.h"
#include "Preview/View/Links/LinkEditorView.h"
#include "Preview/View/Links/LinkHoverCard.h"
#include "Preview/View/Links/LinkPopover.h"
#include "Preview/View/Links/PageLinkEdits.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Testing::MemoryPageHost;
using Range = PageEditing::CharacterRange;

// Tests the condition before the clock, so one that already holds returns without waiting. Between
// checks qWait runs the event loop, which lets timers and deferred deletions do their work; a
// plain sleep would not.
bool waitFor(const std::function<bool()> &condition, int milliseconds = 4000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The pages and the heading that searches can find and links can resolve to. The tests rely on
// what is absent too: missing.md is not listed, which makes a link to it broken.
LinkTargets targets()
{
    LinkTargets targets;
    targets.pages = {{u"guide/setup.md"_qs, u"Setup"_qs, u"Guide"_qs, u"guide/setup.md"_qs},
                     {u"install.md"_qs, u"Install"_qs, QString(), u"install.md"_qs}};
    targets.headings = {{u"install.md"_qs, u"Install"_qs, u"Network Settings"_qs, u"network-settings"_qs,
                         u"install.md#network-settings"_qs, 1, 1}};
    return targets;
}

// A page view over a page in memory, on screen with the link targets above, counting
// its beeps.
class LinkEditorTest : public testing::Test
{
protected:
    // Must run first in each test, since the other helpers use the view it creates. Editability is
    // set on both the cycle and the widget, so the two agree. The beep player comes last, so that
    // beeps counts only what the test itself causes.
    void open(const QByteArray &bytes, bool editable = true)
    {
        host = std::make_unique<MemoryPageHost>(bytes);
        view = std::make_unique<PageTextView>();
        view->setHost(host.get());
        const auto snapshot = host->renderCurrent();
        view->cycle().setEditStyle(snapshot->editStyle);
        view->cycle().setEditable(editable);
        view->setReadOnly(!editable);
        view->setLinkTargets(targets());
        view->resize(700, 500);
        view->QWidget::show();
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        view->show(snapshot, PageStyle{}, false);
        QApplication::processEvents();
        PageSound::setPlayer([this] { ++beeps; });
    }

    void TearDown() override
    {
        // The player captures the fixture, so it is cleared before the fixture goes. The view is
        // destroyed before the host that it points to, and the event loop then runs what was still
        // posted.
        PageSound::setPlayer({});
        view.reset();
        QApplication::processEvents();
    }

    qsizetype indexOf(const QString &needle) const
    {
        // Finds the first occurrence only, so a needle should be unique in the page. Styles are
        // not part of this text: "**manual**" is found as "manual". A missing needle records a
        // failure, but the test goes on with -1.
        const qsizetype index = view->cycle().text().string().indexOf(needle);
        EXPECT_GE(index, 0) << needle.toStdString();
        return index;
    }

    void select(const QString &needle, qsizetype length = -1)
    {
        const qsizetype at = indexOf(needle);
        QTextCursor cursor(view->document());
        cursor.setPosition(int(at));
        // A negative length stands for the whole needle. Keeping the anchor at the start leaves
        // the caret at the end of the selection.
        cursor.setPosition(int(at + (length < 0 ? needle.size() : length)), QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }

    Range selection() const
    {
        const QTextCursor cursor = view->textCursor();
        // Start and length, not start and end: a bare caret at 9 gives {9, 0}.
        return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
    }

    // Rests the pointer on the middle of the first character of needle.
    void hoverOver(const QString &needle)
    {
        QTextCursor cursor(view->document());
        cursor.setPosition(int(indexOf(needle)));
        // The caret rectangles before and after the first character mark its two edges, and their
        // mean x is its middle. The two must lie on the same line for this to hold.
        const QRect left = view->cursorRect(cursor);
        cursor.setPosition(int(indexOf(needle) + 1));
        const QRect right = view->cursorRect(cursor);
        const QPoint point((left.center().x() + right.center().x()) / 2, left.center().y());
        QTest::mouseMove(view->viewport(), point);
        QMouseEvent move(QEvent::MouseMove, point, view->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         {});
        // Sent directly, so the viewport has handled a move with no button pressed before the
        // helper returns.
        QApplication::sendEvent(view->viewport(), &move);
    }

    LinkEditor &editor() { return view->linkEditor(); }
    // The hover card on screen, or null.
    LinkPopover *hoverCard() const
    {
        // A card that has closed may still exist as a hidden child of the window, so only a
        // visible one counts.
        for (LinkPopover *card : view->window()->findChildren<LinkPopover *>(u"linkHoverCard"_qs)) {
            if (card->isVisible())
                return card;
        }
        return nullptr;
    }
    LinkEditorView *popoverView() const
    {
        // Looked up afresh on each call, because the popover or its content can be replaced while
        // a test runs. Null when nothing is open.
        LinkPopover *popover = view->linkEditor().popover();
        return popover ? qobject_cast<LinkEditorView *>(popover->content()) : nullptr;
    }

    // Types a query into the open popover's search field.
    void search(const QString &query)
    {
        LinkEditorView *shown = popoverView();
        // These checks end the helper alone; the calling test continues after a failure here.
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->searchField(), nullptr);
        QTest::keyClicks(shown->searchField(), query);
    }

    std::unique_ptr<MemoryPageHost> host;
    std::unique_ptr<PageTextView> view;
    int beeps = 0;
};

TEST_F(LinkEditorTest, ASelectionWrappedWithoutTouchingItsTextKeepsItsStyles)
{
    open("Read the **manual** first.\n");
    select(u"manual"_qs);
    editor().beginEditing();
    ASSERT_NE(popoverView(), nullptr);
    EXPECT_EQ(editor().model()->target(), LinkEditorModel::Target::selection(selection()));
    // "setu" is enough to highlight the Setup page, which Return then chooses.
    search(u"setu"_qs);
    QTest::keyClick(popoverView()->searchField(), Qt::Key_Return);
    // The text field was not touched, so the source is wrapped as it stands and the bold markers
    // stay inside the brackets.
    EXPECT_EQ(host->bytes, "Read the [**manual**](guide/setup.md) first.\n");
    EXPECT_EQ(editor().model(), nullptr);
    // One report means that the whole change arrives as a single edit.
    EXPECT_EQ(host->reported.size(), 1);
    EXPECT_EQ(host->reported.last().actionName, u"Add Link"_qs);
    // The new link is shown as one at once: it has its target and can be hovered.
    const auto made = PageLinkEdits::linkAt(*view, indexOf(u"manual"_qs) + 1);
    ASSERT_TRUE(made && made->resolved);
    // The range covers the six shown letters of "manual", without the asterisks or the
    // destination, which belong to the source around it.
    EXPECT_EQ(made->range, (Range{indexOf(u"manual"_qs), 6}));
    EXPECT_EQ(made->source.suffix, u"](guide/setup.md)"_qs);
    EXPECT_EQ(selection(), (Range{indexOf(u"manual"_qs) + 6, 0})); // the caret right after the link
}

TEST_F(LinkEditorTest, AnEditedTextReplacesTheSelection)
{
    open("Read the manual first.\n");
    select(u"manual"_qs);
    editor().beginEditing();
    search(u"inst"_qs);
    LinkEditorView *shown = popoverView();
    // Tab goes from the search to the text field and keeps the highlighted page, so Return in the
    // text field still links to install.md.
    QTest::keyClick(shown->searchField(), Qt::Key_Tab);
    ASSERT_TRUE(shown->textField()->hasFocus());
    shown->textField()->selectAll();
    QTest::keyClicks(shown->textField(), u"guide"_qs);
    QTest::keyClick(shown->textField(), Qt::Key_Return);
    EXPECT_EQ(host->bytes, "Read the [guide](install.md) first.\n");
}

TEST_F(LinkEditorTest, TypedBracketsAreReplacedByTheChosenPageAndNothingElse)
{
    // With the caret before "here", the typed brackets sit directly in front of existing text.
    // That shows whether exactly those two characters are replaced.
    open("See here.\n");
    QTextCursor cursor(view->document());
    cursor.setPosition(int(indexOf(u"here"_qs)));
    view->setTextCursor(cursor);
    QTest::keyClicks(view.get(), u"[["_qs);
    ASSERT_NE(popoverView(), nullptr);
    EXPECT_EQ(editor().model()->target(), LinkEditorModel::Target::brackets({indexOf(u"[["_qs), 2}));
    search(u"Setup"_qs);
    QTest::keyClick(popoverView()->searchField(), Qt::Key_Return);
    // No text was selected, so the page's title becomes the link text.
    EXPECT_EQ(host->bytes, "See [Setup](guide/setup.md)here.\n");
    ASSERT_FALSE(host->reported.isEmpty());
    EXPECT_EQ(host->reported.last().actionName, u"Add Link"_qs);
    // The reported replacement covers the paragraph, without the line break that ends it.
    EXPECT_EQ(host->reported.last().replacement.bytes, "See [Setup](guide/setup.md)here.");
    // "here" is looked up again after the edit; the caret stands between the link and that word.
    EXPECT_EQ(selection(), (Range{indexOf(u"here"_qs), 0}));
}

TEST_F(LinkEditorTest, BracketsAtTheEndOfAParagraphLeaveTheCaretAfterTheLink)
{
    open("See here.\n\nNext.\n");
    QTextCursor cursor(view->document());
    // "here." has five characters, so + 5 is the end of the paragraph, before the blank line.
    cursor.setPosition(int(indexOf(u"here."_qs) + 5));
    view->setTextCursor(cursor);
    QTest::keyClicks(view.get(), u" [["_qs);
    search(u"Setup"_qs);
    QTest::keyClick(popoverView()->searchField(), Qt::Key_Return);
    EXPECT_EQ(host->bytes, "See here. [Setup](guide/setup.md)\n\nNext.\n");
    // No text follows the link in this paragraph, so the caret must land at its end, five letters
    // after the start of "Setup", and not in "Next."
    EXPECT_EQ(selection(), (Range{indexOf(u"Setup"_qs) + 5, 0}));
}

TEST_F(LinkEditorTest, BracketsInCodeOpenNothing)
{
    open("Text.\n\n```\ncode\n```\n");
    QTextCursor cursor(view->document());
    cursor.setPosition(int(indexOf(u"code"_qs)));
    view->setTextCursor(cursor);
    // Called directly, so the test does not depend on how the view spots typed brackets.
    view->linkEditor().bracketsTyped();
    EXPECT_EQ(editor().popover(), nullptr);
    editor().beginEditing();
    EXPECT_EQ(editor().popover(), nullptr);
    // Counted over both calls: the two refusals together make one beep.
    EXPECT_EQ(beeps, 1);
}

TEST_F(LinkEditorTest, EscapeRestoresTheSelectionAndWritesNothing)
{
    open("Read the manual first.\n");
    select(u"manual"_qs);
    // Kept before the popover opens, as the search field takes the focus from the page.
    const Range selected = selection();
    editor().beginEditing();
    search(u"inst"_qs);
    QTest::keyClick(popoverView()->searchField(), Qt::Key_Escape);
    // The popover may take a moment to go after Escape, so the test waits before it checks what
    // was restored.
    ASSERT_TRUE(waitFor([&] { return !editor().popover(); }));
    EXPECT_EQ(editor().model(), nullptr);
    EXPECT_EQ(selection(), selected);
    EXPECT_EQ(host->bytes, "Read the manual first.\n");
    EXPECT_TRUE(view->hasFocus());
}

TEST_F(LinkEditorTest, ReturnWithoutARowBeepsAndKeepsThePopover)
{
    open("Read the manual first.\n");
    select(u"manual"_qs);
    editor().beginEditing();
    search(u"zzz"_qs);
    QTest::keyClick(popoverView()->searchField(), Qt::Key_Return);
    // No page matches "zzz", so Return has nothing to choose. The popover stays open for another
    // query and the page is left alone.
    EXPECT_EQ(beeps, 1);
    EXPECT_NE(editor().popover(), nullptr);
    EXPECT_EQ(host->bytes, "Read the manual first.\n");
}

TEST_F(LinkEditorTest, TheCaretInsideALinkOpensItsCardAndJustAfterItANewLink)
{
    open("See [Install](install.md) now.\n");
    const qsizetype link = indexOf(u"Install"_qs);
    QTextCursor cursor(view->document());
    // Two letters into the seven of "Install" is inside the link, so its card opens. The position
    // link + 7 is just after the last letter and no longer counts as inside: there the editor
    // starts a search for a new link at the caret.
    cursor.setPosition(int(link + 2));
    view->setTextCursor(cursor);
    editor().beginEditing();
    ASSERT_NE(editor().model(), nullptr);
    EXPECT_EQ(editor().model()->mode(), LinkEditorModel::Mode::card);
    EXPECT_EQ(editor().model()->link()->range, (Range{link, 7}));
    EXPECT_EQ(editor().model()->link()->title, u"Install"_qs);

    cursor.setPosition(int(link + 7));
    view->setTextCursor(cursor);
    // The card from the first half is still open here, and this call replaces it.
    editor().beginEditing();
    EXPECT_EQ(editor().model()->mode(), LinkEditorModel::Mode::search);
    EXPECT_EQ(editor().model()->target(), LinkEditorModel::Target::caret(link + 7));
}

TEST_F(LinkEditorTest, ChangingTheDestinationKeepsTheText)
{
    open("See [Install](install.md \"How\") now.\n");
    QTextCursor cursor(view->document());
    cursor.setPosition(int(indexOf(u"Install"_qs) + 1));
    view->setTextCursor(cursor);
    editor().beginEditing();
    QPushButton *change = popoverView()->button(u"Change Destination…"_qs);
    ASSERT_NE(change, nullptr);
    change->click();
    // The mode changes with the click, but the popover's content may follow later, hence the wait
    // for the search field before typing.
    EXPECT_EQ(editor().model()->mode(), LinkEditorModel::Mode::search);
    ASSERT_TRUE(waitFor([&] { return popoverView() && popoverView()->searchField(); }));
    EXPECT_EQ(popoverView()->textField(), nullptr); // only the destination changes
    search(u"setup"_qs);
    QTest::keyClick(popoverView()->searchField(), Qt::Key_Return);
    // Only the destination is rewritten; the link text and the quoted title keep their source.
    EXPECT_EQ(host->bytes, "See [Install](guide/setup.md \"How\") now.\n");
    EXPECT_EQ(host->reported.last().actionName, u"Change Link"_qs);
}

TEST_F(LinkEditorTest, AReferenceLinkCannotChangeItsDestinationHere)
{
    // A reference link takes its destination from a definition elsewhere in the page, here the
    // last line.
    open("See [Install][i] now.\n\n[i]: install.md\n");
    QTextCursor cursor(view->document());
    cursor.setPosition(int(indexOf(u"Install"_qs) + 1));
    view->setTextCursor(cursor);
    editor().beginEditing();
    ASSERT_TRUE(editor().model() && editor().model()->link());
    EXPECT_TRUE(editor().model()->link()->isReference);
    QPushButton *change = popoverView()->button(u"Change Destination…"_qs);
    ASSERT_NE(change, nullptr);
    EXPECT_FALSE(change->isEnabled());
    EXPECT_FALSE(change->toolTip().isEmpty());
    // Calls the action past the disabled button. The editor refuses by itself, with a beep, and
    // stays on the card.
    editor().changeLink();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(editor().model()->mode(), LinkEditorModel::Mode::card);
}

TEST_F(LinkEditorTest, EditingTheTextToItselfWritesNothingAndRestoresTheSelection)
{
    open("See [Install](install.md) now.\n");
    // A selection of part of the link text is enough to open that link, and gives a range that can
    // be checked afterwards.
    select(u"Ins"_qs);
    const Range selected = selection();
    editor().beginEditing();
    editor().editText();
    ASSERT_TRUE(waitFor([&] { return popoverView() && popoverView()->textField(); }));
    QLineEdit *field = popoverView()->textField();
    field->selectAll();
    // The spaces around the text do not count: " Install " equals the present "Install", so
    // nothing is reported and the popover just closes.
    QTest::keyClicks(field, u" Install "_qs);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(editor().popover(), nullptr);
    EXPECT_EQ(selection(), selected);
    EXPECT_TRUE(host->reported.isEmpty());

    // The restored selection still lies in the link, so the same link opens again. The field must
    // be fetched anew, as the earlier one belonged to the closed popover.
    editor().beginEditing();
    editor().editText();
    ASSERT_TRUE(waitFor([&] { return popoverView() && popoverView()->textField(); }));
    field = popoverView()->textField();
    field->selectAll();
    QTest::keyClicks(field, u"Get it"_qs);
    popoverView()->button(u"Done"_qs)->click();
    EXPECT_EQ(host->bytes, "See [Get it](install.md) now.\n");
    EXPECT_EQ(host->reported.last().actionName, u"Edit Link Text"_qs);
}

TEST_F(LinkEditorTest, RemoveLinkLeavesTheText)
{
    open("See [Install](install.md) now.\n");
    QTextCursor cursor(view->document());
    cursor.setPosition(int(indexOf(u"Install"_qs) + 1));
    view->setTextCursor(cursor);
    editor().beginEditing();
    popoverView()->button(u"Remove Link"_qs)->click();
    EXPECT_EQ(host->bytes, "See Install now.\n");
    EXPECT_EQ(editor().popover(), nullptr);
    // The word is still there, but the position inside it no longer finds a link.
    EXPECT_FALSE(PageLinkEdits::linkAt(*view, indexOf(u"Install"_qs) + 1));
}

TEST_F(LinkEditorTest, ANewPopoverClosesTheOpenOneWithoutRestoringItsSelection)
{
    open("Read the manual first.\n");
    select(u"manual"_qs);
    editor().beginEditing();
    // A QPointer turns null if its widget is deleted, while the raw pointer would dangle.
    QPointer<LinkPopover> first = editor().popover();
    ASSERT_TRUE(first);
    select(u"first"_qs);
    const Range second = selection();
    // Closing the first popover must not put its selection back: "manual" would then replace
    // "first" as the target of the second.
    editor().beginEditing();
    EXPECT_FALSE(first->isVisible());
    EXPECT_NE(editor().popover(), first.data());
    ASSERT_NE(editor().model(), nullptr);
    EXPECT_EQ(editor().model()->target(), LinkEditorModel::Target::selection(second));
    EXPECT_EQ(selection(), second);
}

struct CardRow
{
    const char *name;
    QByteArray page;
    bool editable;
    QStringList buttons;  // offered, in order
    QStringList disabled; // of those, the ones that cannot be pressed
};

class LinkHoverCardButtons : public LinkEditorTest, public testing::WithParamInterface<CardRow>
{
};

TEST_P(LinkHoverCardButtons, OfferWhatTheLinkAndThePageAllow)
{
    const CardRow &row = GetParam();
    open(row.page, row.editable);
    hoverOver(u"link"_qs);
    ASSERT_TRUE(waitFor([&] { return hoverCard() != nullptr; }));
    auto *card = qobject_cast<LinkHoverCard *>(hoverCard()->content());
    ASSERT_NE(card, nullptr);
    QStringList offered;
    QStringList disabled;
    // Collects captions in the order of the card's children, so the comparison checks order as
    // well as presence.
    for (QPushButton *button : card->findChildren<QPushButton *>()) {
        offered.append(button->text());
        if (!button->isEnabled())
            disabled.append(button->text());
    }
    EXPECT_EQ(offered, row.buttons);
    EXPECT_EQ(disabled, row.disabled);
    // The card must not become the active window, or resting the pointer on a link would take the
    // keyboard from the page.
    EXPECT_FALSE(hoverCard()->isActiveWindow());
}

// Two rules combine here. A read-only page loses the buttons that would change it and keeps Open
// and Copy; a destination that is not found keeps Open but disables it. The last row applies both.
// Show as Block is offered for the file link only.
INSTANTIATE_TEST_SUITE_P(
    Rows, LinkHoverCardButtons,
    testing::Values(
        CardRow{"FileLink", "A [link](assets/a.pdf) here.\n", true,
                {u"Open"_qs, u"Edit Link"_qs, u"Copy"_qs, u"Unlink"_qs, u"Show as Block"_qs}, {}},
        CardRow{"PageLink", "A [link](install.md) here.\n", true,
                {u"Open"_qs, u"Edit Link"_qs, u"Copy"_qs, u"Unlink"_qs}, {}},
        CardRow{"BrokenLink", "A [link](missing.md) here.\n", true,
                {u"Open"_qs, u"Edit Link"_qs, u"Copy"_qs, u"Unlink"_qs}, {u"Open"_qs}},
        CardRow{"ReadOnlyPage", "A [link](install.md) here.\n", false, {u"Open"_qs, u"Copy"_qs}, {}},
        CardRow{"ReadOnlyBroken", "A [link](missing.md) here.\n", false, {u"Open"_qs, u"Copy"_qs}, {u"Open"_qs}}),
    [](const testing::TestParamInfo<CardRow> &info) { return std::string(info.param.name); });

TEST_F(LinkEditorTest, CopyPutsTheDestinationAsWritten)
{
    open("A [link](install.md#network-settings) here.\n");
    hoverOver(u"link"_qs);
    ASSERT_TRUE(waitFor([&] { return hoverCard() != nullptr; }));
    qobject_cast<LinkHoverCard *>(hoverCard()->content())->button(u"Copy"_qs)->click();
    // The copied text is the destination from the source, with its fragment, not a resolved path
    // or the whole Markdown link.
    EXPECT_EQ(QApplication::clipboard()->text(), u"install.md#network-settings"_qs);
    EXPECT_EQ(hoverCard(), nullptr);
}

TEST_F(LinkEditorTest, EditLinkOnAWebLinkSearchesItsAddress)
{
    open("A [link](https://example.org/docs) here.\n");
    hoverOver(u"link"_qs);
    ASSERT_TRUE(waitFor([&] { return hoverCard() != nullptr; }));
    qobject_cast<LinkHoverCard *>(hoverCard()->content())->button(u"Edit Link"_qs)->click();
    EXPECT_EQ(hoverCard(), nullptr);
    ASSERT_NE(editor().model(), nullptr);
    EXPECT_EQ(editor().model()->mode(), LinkEditorModel::Mode::search);
    // The search starts from the present address, so Return can keep it or typing can alter it. It
    // matches none of the link targets, and the highlighted item is of the web kind.
    EXPECT_EQ(editor().model()->query(), u"https://example.org/docs"_qs);
    ASSERT_TRUE(editor().model()->highlightedItem());
    EXPECT_EQ(editor().model()->highlightedItem()->kind, LinkEditorModel::Item::Kind::web);
}

TEST_F(LinkEditorTest, NoCardOpensWhileThePopoverIsOpen)
{
    open("A [link](install.md) here.\n");
    select(u"here"_qs);
    editor().beginEditing();
    ASSERT_NE(editor().model(), nullptr);
    hoverOver(u"link"_qs);
    // Waits 200 ms beyond the hover delay, so a card that was going to open would have done so.
    // Checking at once would pass without proving anything.
    QTest::qWait(int(LinkHoverTracking::hoverDelay) + 200);
    EXPECT_EQ(hoverCard(), nullptr);
}

TEST_F(LinkEditorTest, ShowAsBlockMovesAFileLinkOutOfItsParagraph)
{
    open("Read a [link](assets/a.pdf) here.\n\nNext.\n");
    hoverOver(u"link"_qs);
    ASSERT_TRUE(waitFor([&] { return hoverCard() != nullptr; }));
    qobject_cast<LinkHoverCard *>(hoverCard()->content())->button(u"Show as Block"_qs)->click();
    // The link leaves with one of the spaces beside it, so "a" and "here" stay one space apart. It
    // becomes its own paragraph after the one it stood in, ahead of "Next."
    EXPECT_EQ(host->bytes, "Read a here.\n\n[link](assets/a.pdf)\n\nNext.\n");
    EXPECT_EQ(host->reported.last().actionName, u"Show as Block"_qs);
}

} // namespace
} // namespace Tarvel
