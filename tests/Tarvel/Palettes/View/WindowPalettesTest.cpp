/*
 * Runs the whole application on a temporary folder and works the palettes as a user does, with
 * keys, clicks and toolbar buttons. The presentation says which palette is open; the window's
 * palettes build the matching frame and model, and opening a row closes the palette and passes the
 * page on to the navigation. Indexing, documents and file writes finish later, so the tests poll
 * for them, while palette state and selection are checked directly. Two tests need no window: they
 * call the static functions that collect menu commands and mark up titles.
 */
#include "App/View/GuideWindowTest.h"

#include "Tarvel/Main/Application.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Palettes/View/PaletteFrame.h"
#include "Preview/View/PageTextView.h"
#include "Tarvel/Palettes/View/WindowPalettes.h"
#include "Tarvel/Toolbar/View/WindowToolbar.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// The page is kept as bytes because the offset of a jump is checked against them.
const QByteArray alphaBytes = "# Alpha\n\nFirst topic.\n\nThe old lighthouse keeper trims the lamp.\n";

// Each test launches its own application through launch(), which takes its state location and
// settings from the fixture.
class WindowPalettesTest : public GuideWindowTest
{
protected:
    void SetUp() override
    {
        GuideWindowTest::SetUp();
        // Written before launch(), so the page is already in the folder when the application opens
        // it.
        writeText(page(QStringLiteral("topics/alpha.md")), alphaBytes);
    }

    // Plain columns unless the test asks for the editor's own (its sidebar holds the page flows).
    DocumentationWindow *launch(std::shared_ptr<FolderViewColumns> columns = {})
    {
        Application::Options options;
        options.location = AppStateLocation{home.path(QStringLiteral("data/Tarvel"))};
        options.settings = settings.get();
        options.windowFactory = std::make_unique<DocumentationWindowMaker>(nullptr, std::move(columns));
        app = std::make_unique<Application>(std::move(options));
        app->launch(home.path(QStringLiteral("Guide")));
        DocumentationWindow *window = nullptr;
        // The window can be visible before its document and its palettes exist, so the wait covers
        // all three. On a timeout the caller gets null, which each test asserts against first.
        const bool shown = waitForCondition([&] {
            window = qobject_cast<DocumentationWindow *>(visibleWindow(QStringLiteral("documentationWindow")));
            return window && window->shownDocument() && window->palettes();
        });
        return shown ? window : nullptr;
    }

    // Null while no palette is open. It is looked up again after each opening or closing, since a
    // frame does not outlive its palette.
    static PaletteFrame *frame(DocumentationWindow *window) { return window->palettes()->frame(); }
};

TEST_F(WindowPalettesTest, ShiftCtrlFOpensSearchAndReturnOpensTheHitsPageAtTheHit)
{
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    // Key focus needs an active window, and the test checks that the query field has it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitForCondition([&] { return frame(window) && frame(window)->isVisible(); }));
    EXPECT_EQ(window->presentation()->palette(), WindowPresentation::Palette::search);
    QLineEdit *query = frame(window)->queryField();
    EXPECT_TRUE(query->hasFocus());
    EXPECT_TRUE(query->text().isEmpty());

    QTest::keyClicks(query, QStringLiteral("lighthouse"));
    SearchPanelModel *model = window->palettes()->searchPanel();
    ASSERT_NE(model, nullptr);
    // The folder may still be indexing: the rows come once the page is in the index.
    ASSERT_TRUE(waitForCondition([&] {
        // An empty list or the "h-none" message may only mean that the page was not indexed yet,
        // so the same query is run again. While a search is still going it is left to finish.
        if (!model->isSearching() && (model->rows().isEmpty() || model->rows()[0].id == u"h-none"))
            model->refresh();
        const PaletteRow *row = model->selectedRow();
        return row && row->kind.tag == PaletteRow::Kind::Tag::text;
    }));
    // Copied, because the row is compared again after Return has closed the palette.
    const PaletteRow hit = *model->selectedRow();
    EXPECT_EQ(hit.kind.page, QStringLiteral("topics/alpha.md"));
    EXPECT_EQ(frame(window)->rowLabels().size(), model->rows().size());
    // Saves a picture if the variable names a folder; otherwise this step does nothing.
    if (const QString folder = qEnvironmentVariable("TARVEL_SCREENSHOTS"); !folder.isEmpty()) {
        window->resize(1400, 800);
        QApplication::processEvents();
        window->grab().save(folder + QStringLiteral("/search-palette.png"));
    }

    QTest::keyClick(query, Qt::Key_Return);
    // Return closes the palette, selects the page and sets the jump before keyClick() returns. The
    // document itself arrives later, which is why only that is waited for at the end.
    EXPECT_EQ(window->presentation()->palette(), std::nullopt);
    EXPECT_EQ(window->palettes()->frame(), nullptr);
    EXPECT_EQ(window->navigation()->selection(), QStringLiteral("topics/alpha.md"));
    ASSERT_TRUE(window->navigation()->jumpRequest().has_value());
    const WindowNavigation::JumpRequest jump = *window->navigation()->jumpRequest();
    EXPECT_EQ(jump.page, QStringLiteral("topics/alpha.md"));
    EXPECT_EQ(jump.sourceOffset, hit.kind.offset);
    EXPECT_EQ(alphaBytes.mid(jump.sourceOffset).startsWith("The old lighthouse"), true);
    ASSERT_TRUE(waitForCondition([&] {
        return window->shownDocument() && window->shownDocument()->pageID() == QStringLiteral("topics/alpha.md");
    }));
}

TEST_F(WindowPalettesTest, QuickOpenArrowsAndEscapeAndReopeningStartsEmpty)
{
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    window->palettes()->showQuickOpen();
    ASSERT_NE(frame(window), nullptr);
    QLineEdit *query = frame(window)->queryField();
    QTest::keyClicks(query, QStringLiteral("a"));
    QuickOpenModel *model = window->palettes()->quickOpen();
    // Quick open filters as the keys arrive, so unlike search it needs no wait here. Two rows at
    // least are needed for the arrow keys to have somewhere to go.
    ASSERT_GE(model->rows().size(), 2);
    EXPECT_EQ(model->selection(), 0);
    QTest::keyClick(query, Qt::Key_Down);
    EXPECT_EQ(model->selection(), 1);
    QTest::keyClick(query, Qt::Key_Up);
    QTest::keyClick(query, Qt::Key_Up); // stays on the first row
    EXPECT_EQ(model->selection(), 0);
    // Quick-open rows carry the file path on their second line.
    EXPECT_TRUE(frame(window)->rowLabels()[0]->text().contains(QStringLiteral("<code>")));

    // Search replaces quick open; quick open comes back empty.
    window->presentation()->togglePalette(WindowPresentation::Palette::search);
    // A model lives as long as its palette is the one shown, so pointers such as model and query
    // above must not be used after the switch.
    EXPECT_EQ(window->palettes()->quickOpen(), nullptr);
    ASSERT_NE(window->palettes()->searchPanel(), nullptr);
    window->palettes()->showQuickOpen();
    ASSERT_NE(frame(window), nullptr);
    EXPECT_TRUE(frame(window)->queryField()->text().isEmpty());
    QTest::keyClick(frame(window)->queryField(), Qt::Key_Escape);
    EXPECT_EQ(window->presentation()->palette(), std::nullopt);
}

TEST_F(WindowPalettesTest, SidebarFilterKeepsOnlyTheLastQuerysMatchesAndBlankClears)
{
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    PageFilter *filter = window->palettes()->filter();
    int stored = 0;
    QObject::connect(filter, &PageFilter::matchesChanged, [&] { ++stored; });
    // Set back to back, so the first three queries are overtaken before their results can be
    // delivered.
    for (const char *query : {"i", "in", "ins", "light"})
        filter->setQuery(QString::fromUtf8(query));
    // Indexing may still run: the index's change runs the active filter again.
    ASSERT_TRUE(waitForCondition([&] {
        return filter->matches() && filter->matches()->contains(QStringLiteral("topics/alpha.md"));
    }));
    // The name of install.md begins with each of the three earlier queries but does not contain
    // "light", so finding it here would mean that an overtaken result was stored.
    EXPECT_FALSE(filter->matches()->contains(QStringLiteral("install.md")));
    filter->setQuery(QStringLiteral(" \t "));
    EXPECT_EQ(filter->matches(), std::nullopt);
    // The exact number is open: a change of the index during the test runs the filter again and
    // may announce another result.
    EXPECT_GE(stored, 1);
}

TEST_F(WindowPalettesTest, RowsOpenElsewhereRunCommandsLaterAndStartNewPages)
{
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    WindowPalettes *palettes = window->palettes();
    QList<std::pair<QString, OpenTarget>> elsewhere;
    // Both callbacks write into locals of this test, so what a row asked for can be read right
    // after the key press.
    palettes->setOpenElsewhere([&](const QString &page, OpenTarget target) { elsewhere.append({page, target}); });
    QString newPageTitle;
    palettes->setNewPageFromQuery([&](const QString &title) { newPageTitle = title; });

    // Ctrl+Return opens the page in a new tab, Ctrl+Shift+Return and Alt+Return in a
    // window of its own (Ctrl wins over Alt); this window keeps its page.
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        OpenTarget target;
    } opens[] = {
        {Qt::ControlModifier, OpenTarget::tab},
        {Qt::ControlModifier | Qt::ShiftModifier, OpenTarget::window},
        {Qt::AltModifier, OpenTarget::window},
        {Qt::ControlModifier | Qt::AltModifier, OpenTarget::tab},
    };
    for (const auto &open : opens) {
        SCOPED_TRACE(int(open.modifiers));
        // Emptied each round, so the comparison below also shows that the row was opened exactly
        // once.
        elsewhere.clear();
        palettes->showQuickOpen();
        QTest::keyClicks(palettes->frame()->queryField(), QStringLiteral("install"));
        QTest::keyClick(palettes->frame()->queryField(), Qt::Key_Return, open.modifiers);
        EXPECT_EQ(elsewhere, (QList<std::pair<QString, OpenTarget>>{{QStringLiteral("install.md"), open.target}}));
        // README.md is the page the window started on; opening elsewhere must not move this
        // window's selection, though it does close the palette.
        EXPECT_EQ(window->navigation()->selection(), QStringLiteral("README.md"));
        EXPECT_EQ(window->presentation()->palette(), std::nullopt);
    }

    // Return alone opens the row here.
    palettes->showQuickOpen();
    QTest::keyClicks(palettes->frame()->queryField(), QStringLiteral("install"));
    QTest::keyClick(palettes->frame()->queryField(), Qt::Key_Return);
    EXPECT_EQ(window->navigation()->selection(), QStringLiteral("install.md"));

    // A command runs after the palette has gone.
    std::optional<bool> paletteOpenWhenRun;
    PaletteRow command;
    command.id = QStringLiteral("c-Test");
    command.kind = PaletteRow::Kind::command();
    // Stays empty until the command has run, then records whether a palette was still open at that
    // moment. That tells "not run yet" apart from "run with the palette closed".
    command.perform = [&] { paletteOpenWhenRun = window->presentation()->palette().has_value(); };
    palettes->showSearch();
    palettes->openRow(command, {});
    // openRow() returns before the command has run; it comes later from the event loop, so it can
    // open windows or take the focus without the palette in the way.
    EXPECT_FALSE(paletteOpenWhenRun.has_value());
    ASSERT_TRUE(waitForCondition([&] { return paletteOpenWhenRun.has_value(); }));
    EXPECT_FALSE(*paletteOpenWhenRun);

    // The new-page row takes the trimmed query as the page's title.
    palettes->showSearch();
    QTest::keyClicks(palettes->frame()->queryField(), QStringLiteral("  Release notes "));
    PaletteRow newPage;
    newPage.id = QStringLiteral("new-page");
    newPage.kind = PaletteRow::Kind::newPage();
    // The row made here has no title of its own, so the title can only come from the text in the
    // query field, which must be read before the palette closes.
    palettes->openRow(newPage, {});
    EXPECT_EQ(newPageTitle, QStringLiteral("Release notes"));
}

// The search palette's new-page row for what was typed, in the window's own flows.
TEST_F(WindowPalettesTest, TheNewPageRowFilesAPageTitledByTheQueryInTheSelectedPagesSection)
{
    // The editor's own columns are needed here, because their sidebar holds the flows that create
    // the page.
    DocumentationWindow *window = launch(std::make_shared<EditorColumns>());
    ASSERT_NE(window, nullptr);
    WindowPalettes *palettes = window->palettes();
    OpenFolder *folder = app->model().openFolder(window->route().folder);
    ASSERT_NE(folder, nullptr);
    // The new page goes into the section of the selected page, so this choice is what leads to
    // "topics" below.
    window->navigation()->navigate(QStringLiteral("topics/alpha.md"));

    // Types into a fresh search palette and opens the new-page row once the search has ended. The
    // row is copied out of the model before it is opened. Returns false if the row does not appear
    // in time, so the caller can assert on it.
    const auto openNewPageRow = [&](const QString &typed) {
        palettes->showSearch();
        QTest::keyClicks(palettes->frame()->queryField(), typed);
        SearchPanelModel *model = palettes->searchPanel();
        std::optional<PaletteRow> row;
        const bool offered = waitForCondition([&] {
            for (const PaletteRow &candidate : model->rows())
                if (candidate.kind.tag == PaletteRow::Kind::Tag::newPage)
                    row = candidate;
            return row.has_value() && !model->isSearching();
        });
        if (offered)
            palettes->openRow(*row, {});
        return offered;
    };

    // Without a query the page waits untitled in the section for its title.
    palettes->showSearch();
    PaletteRow untitledRow;
    untitledRow.id = QStringLiteral("new-page");
    untitledRow.kind = PaletteRow::Kind::newPage();
    palettes->openRow(untitledRow, {});
    const std::optional<QString> first = window->navigation()->selection();
    // Until its file exists a new page is selected by a temporary id starting with "new-page:",
    // under which the navigation also keeps its parent section.
    ASSERT_TRUE(first && first->startsWith(u"new-page:")) << first.value_or(QString()).toStdString();
    ASSERT_TRUE(window->navigation()->newPageWithID(first).has_value());
    EXPECT_EQ(window->navigation()->newPageWithID(first)->parent, QStringLiteral("topics"));

    // From a selected untitled page the next one goes into that page's section, and a
    // query becomes its whole text in one "Typing" step and its file at once.
    ASSERT_TRUE(openNewPageRow(QStringLiteral(" \tRelease notes ")));
    const std::optional<QString> second = window->navigation()->selection();
    ASSERT_TRUE(second.has_value());
    // The document is fetched by its temporary id and held on to, so that the test can prove below
    // that the same object goes on under the file's path.
    const std::shared_ptr<PageDocument> document = folder->documents().document(*second);
    ASSERT_NE(document, nullptr);
    // The blanks around the query are gone, and the title has become a level-one heading with a
    // line end.
    EXPECT_EQ(document->bytes(), QByteArray("# Release notes\n"));
    EXPECT_EQ(document->undoManager().undoActionName(), QStringLiteral("Typing"));
    // The file appears under the title's name and the window stays on the page.
    ASSERT_TRUE(waitForCondition([&] {
        const std::optional<QString> shown = window->navigation()->selection();
        return shown && !shown->startsWith(u"new-page:");
    }));
    // The file name is the title in lower case with a hyphen for the space, placed in the section
    // of the untitled page that was selected before.
    EXPECT_EQ(window->navigation()->selection(), QStringLiteral("topics/release-notes.md"));
    // The same object must be found under the new id; a freshly loaded one would lose the undo
    // step and whatever is typed meanwhile.
    EXPECT_EQ(folder->documents().document(QStringLiteral("topics/release-notes.md")), document);
    EXPECT_FALSE(window->navigation()->newPageWithID(first)); // the blank one was dropped on the way
    QFile written(page(*window->navigation()->selection()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("# Release notes\n"));

    // The caret waits after the title, so typing goes on from there.
    auto *area = qobject_cast<PageAreaView *>(window->pageArea()->widget());
    ASSERT_NE(area, nullptr);
    // The visual view leaves out the "# " of the heading, so the end of the title is position 13
    // there, the length of "Release notes", and not 15 as in the file's text.
    ASSERT_TRUE(waitForCondition([&] {
        return area->visualView() && area->visualView()->textCursor().position() == QStringLiteral("Release notes").size();
    })) << "at the end of the title line";
    QTest::keyClicks(area->visualView(), QStringLiteral(" 2"));
    // Return at the end of the heading starts a paragraph, which the source sets off with a blank
    // line.
    QTest::keyClick(area->visualView(), Qt::Key_Return);
    QTest::keyClicks(area->visualView(), QStringLiteral("First"));
    EXPECT_TRUE(waitForCondition([&] { return document->bytes() == QByteArray("# Release notes 2\n\nFirst\n"); }))
        << document->bytes().constData();
}

TEST_F(WindowPalettesTest, AClickBesideThePaletteClosesIt)
{
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    window->palettes()->showSearch();
    ASSERT_NE(window->palettes()->overlay(), nullptr);
    // This point lies by the corner of the overlay, which covers the area around the palette, so
    // the click misses the palette itself.
    QTest::mouseClick(window->palettes()->overlay(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(window->presentation()->palette(), std::nullopt);
}

TEST_F(WindowPalettesTest, CommandRowsSkipDisabledHiddenAndPaletteItemsAndStopAtFour)
{
    QMenuBar bar;
    QMenu *file = bar.addMenu(QStringLiteral("File"));
    QMenu *sub = file->addMenu(QStringLiteral("Export"));
    int exported = 0;
    QObject::connect(sub->addAction(QStringLiteral("Export Page as PDF…")), &QAction::triggered, [&] { ++exported; });
    file->addAction(QStringLiteral("Page Setup"))->setEnabled(false);
    file->addAction(QStringLiteral("Hidden Page"))->setVisible(false);
    // Its text matches the query just as the others do, so it is left out for being a palette's
    // own item and not for want of a match.
    file->addAction(QStringLiteral("Search Documentation… page"));
    for (int i = 1; i <= 5; ++i)
        file->addAction(QStringLiteral("Page %1").arg(i));
    // The query differs from the items in case and has a double space, and neither may keep it
    // from matching.
    const QList<PaletteRow> rows = WindowPalettes::menuCommandRows(&bar, QStringLiteral("PAGE  p"));
    QStringList ids;
    for (const PaletteRow &row : rows)
        ids << row.id;
    // The id is "c-" and the menu path joined by slashes. One item from the submenu and Page 1 to
    // 3 make four rows, so Page 4 and Page 5 fall to the limit.
    EXPECT_EQ(ids, (QStringList{"c-File/Export/Export Page as PDF…", "c-File/Page 1", "c-File/Page 2", "c-File/Page 3"}));
    EXPECT_EQ(rows[0].detail, QStringLiteral("Export"));
    // Ranges leave out their end: in "Export Page as PDF…" the word "Page" takes the characters 7
    // to 10, given as 7 and 11.
    EXPECT_EQ(rows[0].matches, (QList<CharacterRange>{{7, 11}}));
    // The detail names the submenu; an item lying directly in a top-level menu has none.
    EXPECT_EQ(rows[1].detail, QString());
    // The row triggers the real menu action, so whatever is connected to the action runs.
    rows[0].perform();
    EXPECT_EQ(exported, 1);
    EXPECT_TRUE(WindowPalettes::menuCommandRows(&bar, QStringLiteral(" \t")).isEmpty());
}

TEST(PaletteFrameTest, EmphasisSkipsOverlappingAndOverlongRangesAndCountsCharacters)
{
    // One title with the ranges to mark and the exact rich text expected; the name is printed when
    // a case fails.
    struct Case
    {
        const char *name;
        QString title;
        QList<CharacterRange> matches;
        QString expected;
    };
    const QString b = QStringLiteral("<b style=\"color: palette(highlight);\">");
    // Ranges are taken by their start, whatever order they come in, and one that begins inside a
    // range already marked is skipped: with 0 to 3 and 2 to 4, just "Alp" is marked. The range 3
    // to 9 passes the end of the five-letter title and is dropped whole, not cut short. Positions
    // count the title's characters before escaping, so in "a<b" the range 2 to 3 is the "b",
    // although "<" becomes four characters in the output.
    const Case cases[] = {
        {"plain", "Alpha", {{0, 2}}, b + "Al</b>pha"},
        {"unsorted", "Alpha", {{3, 4}, {0, 1}}, b + "A</b>lp" + b + "h</b>a"},
        {"overlapping", "Alpha", {{0, 3}, {2, 4}}, b + "Alp</b>ha"},
        {"past the end", "Alpha", {{3, 9}}, "Alpha"},
        {"escaped", "a<b", {{2, 3}}, "a&lt;" + b + "b</b>"},
        // A flag is one character of two code points.
        {"grapheme", QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "x"), {{1, 2}},
         QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA") + b + "x</b>"},
    };
    for (const Case &c : cases) {
        PaletteRow row;
        row.title = c.title;
        row.matches = c.matches;
        EXPECT_EQ(PaletteFrame::emphasisedTitle(row, false), c.expected) << c.name;
    }
}

TEST_F(WindowPalettesTest, ToolbarSearchButtonTogglesSearchAndShowsTheFormsItems)
{
    DocumentationWindow *window = launch();
    ASSERT_NE(window, nullptr);
    WindowToolbar *toolbar = window->toolbar();
    ASSERT_NE(toolbar, nullptr);
    // Room for the search button.
    window->resize(1800, 900);
    // The width is also handed to the presentation directly, and the layout worked out at once, so
    // the test does not depend on when the resize reaches it.
    window->presentation()->windowWidth = 1800;
    window->presentation()->updateLayout();
    ASSERT_GE(window->presentation()->toolbarForm(), ToolbarForm::tight);
    QAction *search = toolbar->item(QStringLiteral("search"));
    ASSERT_NE(search, nullptr);
    search->trigger();
    EXPECT_EQ(window->presentation()->palette(), WindowPresentation::Palette::search);
    search->trigger();
    EXPECT_EQ(window->presentation()->palette(), std::nullopt);
    window->presentation()->setPalette(WindowPresentation::Palette::quickOpen);
    // The button closes the palette if that is search. With quick open showing it switches to
    // search instead.
    search->trigger();
    EXPECT_EQ(window->presentation()->palette(), WindowPresentation::Palette::search);

    // A read-only page shows "Allow Editing"; pressing it takes the page out of read only.
    window->presentation()->setReadOnly(true, *window->navigation()->selection());
    // The item is there just while the selected page is read only, so it is asked for after the
    // change.
    QAction *allow = toolbar->item(QStringLiteral("allow-editing"));
    ASSERT_NE(allow, nullptr);
    allow->trigger();
    EXPECT_FALSE(window->presentation()->readOnlyPages().contains(*window->navigation()->selection()));
    // Looked up anew, because the toolbar drops the item once editing is allowed and the earlier
    // pointer should not be relied on.
    EXPECT_EQ(toolbar->item(QStringLiteral("allow-editing")), nullptr);
}

} // namespace
} // namespace Tarvel
