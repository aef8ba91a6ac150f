/*
 * Checks the model behind the link editor, which starts either as a search for a place in the page
 * or as a card for an existing link. A query turns the link targets into titled sections of rows
 * and puts the highlight on the first row; the chosen link then joins the highlighted row's
 * destination with the typed text, or with the row's own text when none was typed. Existing links
 * first pass through describe, whose result opens the card. Nearly all tests draw on the same
 * small set of targets from guide, so a change there shifts many expectations.
 */
#include "Preview/Links/LinkEditorModel.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Item = LinkEditorModel::Item;
using Target = LinkEditorModel::Target;

// Pages, headings and files as seen from README.md, which is why its own headings have a bare
// "#notes" as destination while the one in install.md carries the file name. README.md is not
// among the pages, so a query for "notes" finds headings and a file but no page.
LinkTargets guide()
{
    LinkTargets targets;
    targets.pages = {
        {u"install.md"_qs, u"Install"_qs, QString(), u"install.md"_qs},
        {u"admin/setup.md"_qs, u"Setup"_qs, u"Admin"_qs, u"admin/setup.md"_qs},
    };
    // The two headings with the same text differ in their anchor and in the last two numbers,
    // first and second of 2, which the rows show as "1st of 2" and "2nd of 2".
    targets.headings = {
        {u"README.md"_qs, u"Guide"_qs, u"Notes"_qs, u"notes"_qs, u"#notes"_qs, 1, 2},
        {u"README.md"_qs, u"Guide"_qs, u"Notes"_qs, u"notes-1"_qs, u"#notes-1"_qs, 2, 2},
        {u"install.md"_qs, u"Install"_qs, u"Requirements"_qs, u"requirements"_qs, u"install.md#requirements"_qs, 1, 1},
    };
    targets.files = {{u"assets/guide/shot.png"_qs, u"shot.png"_qs, u"assets/guide/shot.png"_qs},
                     {u"notes.txt"_qs, u"notes.txt"_qs, u"notes.txt"_qs}};
    // No page has the location gone.md, so the recent list must skip it and show two rows from
    // these three entries.
    targets.recent = {u"admin/setup.md"_qs, u"gone.md"_qs, u"install.md"_qs};
    return targets;
}

// Gives the section titles in order, so one comparison covers both which sections exist and how
// they are arranged.
QStringList titles(const QList<LinkEditorModel::Section> &sections)
{
    QStringList shown;
    for (const auto &section : sections)
        shown.append(section.title);
    return shown;
}

TEST(LinkEditorModelTest, EmptyQueryShowsOnlyTheRecentPages)
{
    LinkEditorModel model(Target::caret(4), guide(), QString());
    EXPECT_EQ(model.mode(), LinkEditorModel::Mode::search);
    ASSERT_EQ(titles(model.sections()), QStringList{u"Recent Pages"_qs});
    const QList<Item> items = model.items();
    ASSERT_EQ(items.size(), 2);
    // The values are kind, identifier, title, subtitle, destination, the linksTo line and the
    // default text, in that order. A page inside a section shows the section as subtitle and as
    // the first part of linksTo.
    EXPECT_EQ(items[0], (Item{Item::Kind::page, u"admin/setup.md"_qs, u"Setup"_qs, u"Admin"_qs, u"admin/setup.md"_qs,
                              u"Admin › Setup"_qs, u"Setup"_qs}));
    // A page at the top level links to its title alone.
    EXPECT_EQ(items[1].linksTo, u"Install"_qs);
    EXPECT_EQ(model.highlightedItem(), items[0]);

    // Without recent pages an empty query has nothing to list, so both the highlighted item and
    // the chosen link must come back empty rather than point at a row.
    LinkTargets noHistory = guide();
    noHistory.recent.clear();
    LinkEditorModel empty(Target::caret(0), noHistory, QString());
    EXPECT_TRUE(empty.sections().isEmpty());
    EXPECT_FALSE(empty.highlightedItem());
    EXPECT_FALSE(empty.chosenLink());
}

TEST(LinkEditorModelTest, RowsOfEachKindCarryTheirDestinationAndDefaultText)
{
    LinkEditorModel model(Target::caret(0), guide(), QString());
    model.setQuery(u"notes"_qs);
    // Pages has no match here and therefore gets no section at all, not an empty one.
    ASSERT_EQ(titles(model.sections()), (QStringList{u"Headings"_qs, u"Files"_qs}));
    const QList<Item> items = model.items();
    ASSERT_EQ(items.size(), 3);
    // The identifier names the page, "README.md#notes", while the destination that gets written is
    // the short "#notes".
    EXPECT_EQ(items[0], (Item{Item::Kind::heading, u"README.md#notes"_qs, u"Notes"_qs, u"in Guide · 1st of 2"_qs,
                              u"#notes"_qs, u"Guide › Notes"_qs, u"Notes"_qs}));
    EXPECT_EQ(items[1].subtitle, u"in Guide · 2nd of 2"_qs);
    // A file's default text drops the extension, so notes.txt is written as "notes". At the top
    // level there is no folder to show, which leaves the subtitle empty; shot.png below shows
    // "assets/guide".
    EXPECT_EQ(items[2], (Item{Item::Kind::file, u"notes.txt"_qs, u"notes.txt"_qs, QString(), u"notes.txt"_qs,
                              u"notes.txt"_qs, u"notes"_qs}));

    model.setQuery(u"shot"_qs);
    ASSERT_EQ(model.items().size(), 1);
    EXPECT_EQ(model.items()[0].subtitle, u"assets/guide"_qs);
    // Typed spaces are no text: the row's own text is written.
    model.setText(u" \n "_qs);
    EXPECT_EQ(model.chosenLink(), (std::pair{u"assets/guide/shot.png"_qs, u"shot"_qs}));
    // Spaces around typed text are cut before it replaces the row's own "shot".
    model.setText(u" Screen "_qs);
    EXPECT_EQ(model.chosenLink(), (std::pair{u"assets/guide/shot.png"_qs, u"Screen"_qs}));
}

TEST(LinkEditorModelTest, WebAddressIsOneUntitledRowAtTheEnd)
{
    LinkEditorModel model(Target::selection({0, 4}), guide(), u"docs"_qs);
    // The path ends in the title of an existing page, yet the web row stands alone: an address is
    // not searched for among the targets.
    model.setQuery(u"www.example.org/Install"_qs);
    ASSERT_EQ(model.sections().size(), 1);
    EXPECT_TRUE(model.sections()[0].title.isEmpty());
    ASSERT_EQ(model.items().size(), 1);
    const Item web = model.items()[0];
    // The missing scheme is filled in as https, and the full address serves as destination and
    // default text. The title and linksTo name the host alone. The selected "docs" does not change
    // the row.
    EXPECT_EQ(web, (Item{Item::Kind::web, u"https://www.example.org/Install"_qs,
                         u"Link to web address www.example.org"_qs, u"Opens in the default browser"_qs,
                         u"https://www.example.org/Install"_qs, u"www.example.org"_qs,
                         u"https://www.example.org/Install"_qs}));
}

TEST(LinkEditorModelTest, OnlyADifferentQueryResetsTheHighlight)
{
    LinkEditorModel model(Target::caret(0), guide(), QString());
    model.setQuery(u"n"_qs);
    const qsizetype rows = model.items().size();
    // At least three rows are needed for the step of 2 below to land on index 2 instead of being
    // cut short.
    ASSERT_GE(rows, 3);
    int rebuilt = 0;
    // Connected after the first query, so the count covers just what follows and stays 0 when the
    // same query is set again.
    QObject::connect(&model, &LinkEditorModel::sectionsChanged, [&rebuilt] { ++rebuilt; });
    model.moveHighlight(-1);
    EXPECT_EQ(model.highlighted(), 0);
    model.moveHighlight(2);
    EXPECT_EQ(model.highlighted(), 2);
    // Setting an unchanged query must neither rebuild the rows nor lose the row the user moved to.
    model.setQuery(u"n"_qs);
    EXPECT_EQ(model.highlighted(), 2);
    EXPECT_EQ(rebuilt, 0);
    model.moveHighlight(100);
    EXPECT_EQ(model.highlighted(), rows - 1);
    model.setQuery(u"no"_qs);
    EXPECT_EQ(model.highlighted(), 0);

    model.setQuery(u"zzz"_qs);
    EXPECT_TRUE(model.items().isEmpty());
    // With no rows a move has nowhere to go, and the index must stay 0 instead of becoming 1 or
    // -1.
    model.moveHighlight(1);
    EXPECT_EQ(model.highlighted(), 0);
}

TEST(LinkEditorModelTest, PlaceholderAndHintsFollowTheTarget)
{
    // A selection is the one target here whose hints offer editing the text. Caret and brackets
    // read alike, and a destination says "Change Link" because a link is already there.
    const struct
    {
        Target target;
        const char *placeholder;
        QStringList hints;
    } rows[] = {
        {Target::selection({0, 3}), "Pages, headings or a URL",
         {u"↵ Insert Link"_qs, u"⇥ Edit text"_qs, u"esc Cancel — selection stays"_qs}},
        {Target::caret(3), "Search pages or paste a link", {u"↵ Insert"_qs, u"esc Cancel"_qs}},
        {Target::brackets({3, 2}), "Search pages or paste a link", {u"↵ Insert"_qs, u"esc Cancel"_qs}},
        {Target::destination({3, 5}), "Pages, headings or a URL", {u"↵ Change Link"_qs, u"esc Cancel"_qs}},
    };
    for (const auto &row : rows) {
        // Empty targets are enough, since the placeholder and hints expected here depend on the
        // kind of target alone.
        LinkEditorModel model(row.target, {}, QString());
        EXPECT_EQ(model.placeholder(), QString::fromUtf8(row.placeholder)) << int(row.target.kind);
        EXPECT_EQ(model.hints(), row.hints) << int(row.target.kind);
    }
}

TEST(LinkEditorModelTest, AnExistingLinkOpensOnItsCardWithoutSections)
{
    // The link's range, text, following source and resolved target go in; the card's description
    // comes out and is handed to the model as it is.
    const LinkEditorModel::LinkInfo info = LinkEditorModel::describe(
        {7, 4}, u"docs"_qs, u"](install.md)"_qs, RenderLink{u"install.md"_qs, RenderLink::Target::page(u"install.md"_qs)},
        guide());
    LinkEditorModel model(info, guide());
    EXPECT_EQ(model.mode(), LinkEditorModel::Mode::card);
    // The card keeps the link's range but as a destination target, so a change made from it
    // replaces that link's address. The guide has recent pages, yet none are listed while the card
    // is up.
    EXPECT_EQ(model.target(), Target::destination({7, 4}));
    EXPECT_EQ(model.text(), u"docs"_qs);
    EXPECT_EQ(model.originalText(), u"docs"_qs);
    EXPECT_TRUE(model.sections().isEmpty());
}

struct DescribeRow
{
    const char *name;
    std::optional<RenderLink> link;
    // The source right after the link's text, from the closing bracket on. Its form decides
    // isReference: "](" starts an inline link, while "][install]" and a lone "]" are references.
    QString suffix;
    QString title;
    QString subtitle;
    // Expected for a link that is absent, for a broken target, and for a target that resolves but
    // carries a problem message.
    bool broken;
    bool reference;
};

class LinkEditorModelDescribe : public testing::TestWithParam<DescribeRow>
{
};

TEST_P(LinkEditorModelDescribe, NamesWhatTheLinkPointsTo)
{
    const DescribeRow &row = GetParam();
    const LinkEditorModel::LinkInfo info = LinkEditorModel::describe({3, 4}, u"text"_qs, row.suffix, row.link, guide());
    EXPECT_EQ(info.title, row.title);
    EXPECT_EQ(info.subtitle, row.subtitle);
    EXPECT_EQ(info.isBroken, row.broken);
    EXPECT_EQ(info.isReference, row.reference);
    // The range and the resolved link must come through unchanged, whatever title was found for
    // them.
    EXPECT_EQ(info.range, (PageEditing::CharacterRange{3, 4}));
    EXPECT_EQ(info.target, row.link);
}

using T = RenderLink::Target;
// Names a destination unlike those of the links it is paired with, so a title read from this
// source instead of from the link would fail the rows.
const QString inline_ = u"](x)"_qs;

// Titles fall back step by step. A page that is not offered shows its location, an anchor unknown
// on another page shows that page's title, an unknown one on this page shows "#gone", and an
// address without a host shows itself in full. The host comes from the resolved address, so
// "exa%6Dple.org" reads example.org. A problem keeps the page's title but takes the place of the
// subtitle.
INSTANTIATE_TEST_SUITE_P(
    Rows, LinkEditorModelDescribe,
    testing::Values(
        DescribeRow{"NoLink", std::nullopt, inline_, u"text"_qs, QString(), true, false},
        DescribeRow{"Broken", RenderLink{u"gone.md"_qs, T::broken()}, inline_, u"text"_qs, QString(), true, false},
        DescribeRow{"PageWithLocation", RenderLink{u"admin/setup.md"_qs, T::page(u"admin/setup.md"_qs)}, inline_,
                    u"Setup"_qs, u"Admin · page"_qs, false, false},
        DescribeRow{"TopLevelPage", RenderLink{u"install.md"_qs, T::page(u"install.md"_qs)}, inline_, u"Install"_qs,
                    u"page"_qs, false, false},
        DescribeRow{"PageNotOffered", RenderLink{u"other.md"_qs, T::page(u"other.md"_qs)}, inline_, u"other.md"_qs,
                    u"page"_qs, false, false},
        DescribeRow{"HeadingOfAnotherPage",
                    RenderLink{u"install.md#requirements"_qs, T::page(u"install.md"_qs, u"requirements"_qs)}, inline_,
                    u"Requirements"_qs, u"in Install · heading"_qs, false, false},
        DescribeRow{"UnknownAnchorNamesThePage",
                    RenderLink{u"install.md#nowhere"_qs, T::page(u"install.md"_qs, u"nowhere"_qs)}, inline_,
                    u"Install"_qs, u"page"_qs, false, false},
        DescribeRow{"Section", RenderLink{u"admin/"_qs, T::section(u"admin"_qs)}, inline_, u"admin"_qs, u"section"_qs,
                    false, false},
        DescribeRow{"File", RenderLink{u"assets/a b.png"_qs, T::file(QUrl::fromLocalFile(u"/d/assets/a b.png"_qs))},
                    inline_, u"a b.png"_qs, u"File"_qs, false, false},
        DescribeRow{"WebHost", RenderLink{u"https://exa%6Dple.org/x"_qs, T::external(QUrl(u"https://example.org/x"_qs))},
                    inline_, u"example.org"_qs, u"Web address"_qs, false, false},
        DescribeRow{"MailHasNoHost", RenderLink{u"mailto:a@b.org"_qs, T::external(QUrl(u"mailto:a@b.org"_qs))},
                    inline_, u"mailto:a@b.org"_qs, u"Web address"_qs, false, false},
        DescribeRow{"HeadingOnThisPage", RenderLink{u"#notes-1"_qs, T::sameDocument(u"notes-1"_qs)}, inline_,
                    u"Notes"_qs, u"on this page"_qs, false, false},
        DescribeRow{"AnchorNoHeadingHas", RenderLink{u"#gone"_qs, T::sameDocument(u"gone"_qs)}, inline_, u"#gone"_qs,
                    u"on this page"_qs, false, false},
        DescribeRow{"Footnote", RenderLink{u"^1"_qs, T::footnoteNumber(1)}, inline_, u"text"_qs, u"footnote"_qs,
                    false, false},
        DescribeRow{"ProblemMakesItBroken",
                    RenderLink{u"install.md"_qs, T::page(u"install.md"_qs), u"The page is outside the folder."_qs},
                    inline_, u"Install"_qs, u"The page is outside the folder."_qs, true, false},
        DescribeRow{"ReferenceLink", RenderLink{u"install.md"_qs, T::page(u"install.md"_qs)}, u"][install]"_qs,
                    u"Install"_qs, u"page"_qs, false, true},
        DescribeRow{"ShortcutLink", RenderLink{u"install.md"_qs, T::page(u"install.md"_qs)}, u"]"_qs, u"Install"_qs,
                    u"page"_qs, false, true},
        DescribeRow{"InlineWithTitle", RenderLink{u"install.md"_qs, T::page(u"install.md"_qs)},
                    u"](install.md \"Install it\")"_qs, u"Install"_qs, u"page"_qs, false, false}),
    [](const testing::TestParamInfo<DescribeRow> &info) { return std::string(info.param.name); });

} // namespace
} // namespace Tarvel
