#include "PreviewTestSupport.h"
#include "TimeLimits.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Tarvel;
using namespace Tarvel::Testing;
using Tag = RenderBlock::Kind::Tag;

namespace {

const QString hint = QStringLiteral(
    "Press Return to start writing. Type / or use Insert to add a table, callout or image.");

QList<Tag> tags(const QList<RenderBlock> &blocks)
{
    QList<Tag> result;
    for (const RenderBlock &block : blocks)
        result.append(block.kind.tag());
    return result;
}

} // namespace

TEST(RenderModel, EmptyPageGivesUntitledTitleLine)
{
    const QList<RenderBlock> blocks = render("", true);
    ASSERT_EQ(blocks.size(), 1);
    const RenderBlock::TitleLine line = blocks[0].kind.titleLineValue();
    EXPECT_EQ(line.placeholder, QStringLiteral("Untitled"));
    EXPECT_EQ(line.hint, hint);
    EXPECT_FALSE(blocks[0].sourceID);
    EXPECT_EQ(line.container.byteRange, (ByteRange{0, 0}));
    EXPECT_EQ(line.container.pending, TextContainer::Pending::before);
    EXPECT_EQ(line.container.pendingPrefix(), QStringLiteral("# "));
    EXPECT_EQ(line.container.insertPrefix(), QStringLiteral("\n"));
}

TEST(RenderModel, ParagraphPageGetsAddATitleBeforeIt)
{
    const QList<RenderBlock> blocks = render("Some text.\n", true);
    ASSERT_EQ(tags(blocks), (QList<Tag>{Tag::titleLine, Tag::paragraph}));
    const RenderBlock::TitleLine line = blocks[0].kind.titleLineValue();
    EXPECT_EQ(line.placeholder, QStringLiteral("Add a title"));
    EXPECT_FALSE(line.hint);
    EXPECT_EQ(line.container.insertPrefix(), QStringLiteral("\n\n"));
    EXPECT_EQ(blocks[1].sourceOffset, 0);
}

TEST(RenderModel, FrontMatterComesBeforeTheTitleLine)
{
    const QList<RenderBlock> blocks = render("---\na: 1\nb: 2\n# c\n- d\n---\n\nText\n", true);
    ASSERT_EQ(tags(blocks), (QList<Tag>{Tag::labelled, Tag::titleLine, Tag::paragraph}));
    EXPECT_EQ(blocks[0].kind.labelledValue().kind, RenderBlock::Labelled::Kind::frontMatter(2));
    EXPECT_EQ(blocks[0].kind.labelledValue().kind.caption(), QStringLiteral("Page properties · 2 fields"));
}

TEST(RenderModel, PlaceholderReplacesTheDefaultTexts)
{
    const QList<RenderBlock> blocks = render("", true, QStringLiteral("Guide"));
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].kind.titleLineValue().placeholder, QStringLiteral("Guide"));
    EXPECT_EQ(blocks[0].kind.titleLineValue().hint, hint);
}

TEST(RenderModel, EmptyHeadingIsTitleLineAfterItsMarks)
{
    const QList<RenderBlock> blocks = render("#\n", true);
    ASSERT_EQ(blocks.size(), 1);
    const RenderBlock::TitleLine line = blocks[0].kind.titleLineValue();
    EXPECT_EQ(line.placeholder, QStringLiteral("Untitled"));
    EXPECT_EQ(line.container.byteRange, (ByteRange{1, 1}));
    EXPECT_EQ(line.container.insertPrefix(), QStringLiteral(" "));
    EXPECT_EQ(blocks[0].sourceID, 0);
}

TEST(RenderModel, FirstLevelOneHeadingIsTheTitleOnlyBeforeContent)
{
    const QList<RenderBlock> blocks = render("<!-- c -->\n\n# Title\n\n# Second\n\ntext\n\n# Third\n", true);
    ASSERT_EQ(tags(blocks), (QList<Tag>{Tag::labelled, Tag::title, Tag::heading, Tag::paragraph, Tag::heading}));
    const QList<InlineRun> runs = blocks[1].kind.runs();
    ASSERT_EQ(runs.size(), 1);
    ASSERT_TRUE(runs[0].container);
    EXPECT_EQ(runs[0].container->kind.tag, TextContainer::Kind::Tag::title);
    EXPECT_TRUE(runs[0].container->isATX);
}

TEST(RenderModel, FootnotesAreNumberedByFirstReference)
{
    const QList<RenderBlock> blocks = render("x[^b] y[^a]\n\n[^a]: A\n[^b]: B\n[^c]: C\n");
    ASSERT_EQ(tags(blocks).last(), Tag::footnotes);
    const QList<RenderBlock::Footnote> notes = blocks.last().kind.footnoteList();
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes[0].label, QStringLiteral("b"));
    EXPECT_EQ(notes[1].label, QStringLiteral("a"));
    EXPECT_EQ(notes[2].label, QStringLiteral("c"));
    EXPECT_EQ(notes[2].number, 3);
    ASSERT_EQ(notes[1].runs.size(), 1);
    EXPECT_EQ(notes[1].runs[0].text, QStringLiteral("A"));
    ASSERT_TRUE(notes[1].runs[0].container);
    EXPECT_EQ(notes[1].runs[0].container->continuationPrefix, QStringLiteral("    "));
}

TEST(RenderModel, ReferencesWithoutDefinitionsGiveNoFootnotes)
{
    EXPECT_EQ(tags(render("x[^a]\n")), (QList<Tag>{Tag::paragraph}));
}

TEST(RenderModel, EmptyFootnoteDefinitionStaysEditable)
{
    const QList<RenderBlock> blocks = render("x[^a]\n\n[^a]:\n");
    const QList<RenderBlock::Footnote> notes = blocks.last().kind.footnoteList();
    ASSERT_EQ(notes.size(), 1);
    ASSERT_EQ(notes[0].runs.size(), 1);
    EXPECT_TRUE(notes[0].runs[0].text.isEmpty());
    EXPECT_TRUE(notes[0].runs[0].container);
}

TEST(RenderModel, NoteMarkerAloneGivesEmptyEditableCallout)
{
    for (const QByteArray &ending : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        const QList<RenderBlock> blocks = render("> [!NOTE]" + ending);
        ASSERT_EQ(blocks.size(), 1);
        const RenderBlock::Kind kind = blocks[0].kind;
        ASSERT_TRUE(kind.is(Tag::callout));
        EXPECT_EQ(kind.alert(), MarkdownBlock::AlertType::note);
        ASSERT_EQ(kind.content().size(), 1);
        const QList<InlineRun> runs = kind.content()[0].runs();
        ASSERT_EQ(runs.size(), 1);
        ASSERT_TRUE(runs[0].container);
        EXPECT_EQ(runs[0].container->byteRange, (ByteRange{9, 9}));
        EXPECT_EQ(runs[0].container->insertPrefix(), QString::fromLatin1(ending) + QStringLiteral("> "));
    }
}

TEST(RenderModel, CalloutShowsOnlyItsBodyText)
{
    const QByteArray page = "> [!TIP]\n> Body *text*.\n";
    const QList<RenderBlock> blocks = render(page);
    ASSERT_EQ(blocks.size(), 1);
    const RenderBlock::Kind kind = blocks[0].kind;
    ASSERT_TRUE(kind.is(Tag::callout));
    EXPECT_EQ(kind.alert(), MarkdownBlock::AlertType::tip);
    ASSERT_EQ(kind.content().size(), 1);
    EXPECT_EQ(shown(kind.content()[0].runs()), QStringLiteral("Body text."));
    ASSERT_TRUE(kind.content()[0].runs()[0].container);
    EXPECT_EQ(kind.content()[0].runs()[0].container->byteRange, (ByteRange{11, 23}));
}

struct QuoteCase
{
    const char *name;
    QByteArray page;
    bool callout;
    QString firstText;
};

void PrintTo(const QuoteCase &c, std::ostream *out)
{
    *out << c.name;
}

class OrdinaryQuotes : public testing::TestWithParam<QuoteCase>
{
};

TEST_P(OrdinaryQuotes, ShowTheMarkerAsWritten)
{
    const QList<RenderBlock> blocks = render(GetParam().page);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].kind.is(Tag::callout), GetParam().callout);
    ASSERT_FALSE(blocks[0].kind.content().isEmpty());
    EXPECT_EQ(shown(blocks[0].kind.content()[0].runs()), GetParam().firstText);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrdinaryQuotes,
                         testing::Values(QuoteCase{"LowerCase", "> [!note]\n> x\n", false, "[!note] x"},
                                         QuoteCase{"UnknownType", "> [!HINT]\n> x\n", false, "[!HINT] x"},
                                         QuoteCase{"TitleOnMarkerLine", "> [!NOTE] Title\n> x\n", false,
                                                   "[!NOTE] Title x"},
                                         QuoteCase{"Warning", "> [!WARNING]\n> x\n", true, "x"},
                                         QuoteCase{"Caution", "> [!CAUTION]\n> x\n", true, "x"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct EmptyQuoteCase
{
    const char *name;
    QByteArray page;
    QString insertPrefix;
    QString continuationPrefix;
};

void PrintTo(const EmptyQuoteCase &c, std::ostream *out)
{
    *out << c.name;
}

class EmptyQuotes : public testing::TestWithParam<EmptyQuoteCase>
{
};

TEST_P(EmptyQuotes, GetOneEmptyEditableRun)
{
    const QList<RenderBlock> blocks = render(GetParam().page);
    ASSERT_FALSE(blocks.isEmpty());
    RenderBlock::Kind kind = blocks[0].kind;
    if (kind.is(Tag::list))
        kind = kind.items()[0].content[0];
    ASSERT_TRUE(kind.is(Tag::quote));
    ASSERT_EQ(kind.content().size(), 1);
    const QList<InlineRun> runs = kind.content()[0].runs();
    ASSERT_EQ(runs.size(), 1);
    ASSERT_TRUE(runs[0].container);
    EXPECT_EQ(runs[0].container->insertPrefix(), GetParam().insertPrefix);
    EXPECT_EQ(runs[0].container->continuationPrefix, GetParam().continuationPrefix);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyQuotes,
                         testing::Values(EmptyQuoteCase{"Bare", ">\n", " ", "> "},
                                         EmptyQuoteCase{"WithSpace", "> \n", "", "> "},
                                         EmptyQuoteCase{"AfterListMarker", "- >\n", " ", "- > "}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RenderModel, ListsKeepStartAndTaskMarkers)
{
    const QByteArray page = "3. a\n4. b\n\n- [ ] open\n- [x] done\n- plain\n";
    const QList<RenderBlock> blocks = render(page);
    ASSERT_EQ(tags(blocks), (QList<Tag>{Tag::list, Tag::list}));
    EXPECT_TRUE(blocks[0].kind.ordered());
    EXPECT_EQ(blocks[0].kind.start(), 3);
    const QList<RenderBlock::ListItem> items = blocks[1].kind.items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].checked, false);
    EXPECT_EQ(items[0].taskMarker, (ByteRange{14, 15}));
    EXPECT_EQ(items[1].checked, true);
    EXPECT_EQ(items[1].taskMarker, (ByteRange{25, 26}));
    EXPECT_FALSE(items[2].checked);
    ASSERT_TRUE(items[0].content[0].runs()[0].container);
    EXPECT_EQ(items[0].content[0].runs()[0].container->listItem, TextContainer::ListType::task);
    EXPECT_EQ(items[2].content[0].runs()[0].container->listItem, TextContainer::ListType::bulleted);
}

struct TaskLineCase
{
    const char *name;
    QByteArray page;
    ByteRange range;
    QString source;
};

void PrintTo(const TaskLineCase &c, std::ostream *out)
{
    *out << c.name;
}

class TaskContinuationLines : public testing::TestWithParam<TaskLineCase>
{
};

TEST_P(TaskContinuationLines, MapToTheirBytes)
{
    const QList<RenderBlock> blocks = render(GetParam().page);
    ASSERT_EQ(blocks.size(), 1);
    RenderBlock::Kind list = blocks[0].kind;
    if (list.is(Tag::quote))
        list = list.content()[0];
    const QList<InlineRun> runs = list.items()[0].content[0].runs();
    ASSERT_FALSE(runs.isEmpty());
    ASSERT_TRUE(runs[0].container);
    EXPECT_EQ(runs[0].container->byteRange, GetParam().range);
    EXPECT_EQ(sourceForm(runs), GetParam().source);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskContinuationLines,
    testing::Values(TaskLineCase{"Bullet", "- [ ] task\n  more text\n", {6, 22}, "task\n  more text"},
                    TaskLineCase{"Numbered", "1. [x] task\n   more\n", {7, 19}, "task\n   more"},
                    TaskLineCase{"InsideQuote", "> - [ ] task\n>   more\n", {8, 21}, "task\n>   more"}),
    [](const auto &info) { return std::string(info.param.name); });

struct EmptyItemCase
{
    const char *name;
    QByteArray page;
    std::optional<bool> checked;
    qsizetype at;
    QString insertPrefix;
};

void PrintTo(const EmptyItemCase &c, std::ostream *out)
{
    *out << c.name;
}

class EmptyItems : public testing::TestWithParam<EmptyItemCase>
{
};

TEST_P(EmptyItems, GetAnEmptyContainer)
{
    const QList<RenderBlock> blocks = render(GetParam().page);
    ASSERT_EQ(blocks.size(), 1);
    const RenderBlock::ListItem item = blocks[0].kind.items().last();
    EXPECT_EQ(item.checked, GetParam().checked);
    ASSERT_TRUE(item.emptyContainer);
    EXPECT_EQ(item.emptyContainer->byteRange, (ByteRange{GetParam().at, GetParam().at}));
    EXPECT_EQ(item.emptyContainer->insertPrefix(), GetParam().insertPrefix);
    ASSERT_EQ(item.content.size(), 1);
    EXPECT_TRUE(item.content[0].runs().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyItems,
                         testing::Values(EmptyItemCase{"BareBullet", "- a\n-\n", std::nullopt, 5, " "},
                                         EmptyItemCase{"BulletAndSpace", "- a\n- \n", std::nullopt, 6, ""},
                                         EmptyItemCase{"UncheckedBox", "- [ ]\n", false, 5, " "},
                                         EmptyItemCase{"CheckedBox", "- [X]\n", true, 5, " "}),
                         [](const auto &info) { return std::string(info.param.name); });

struct BareCheckboxCase
{
    const char *name;
    QByteArray page;
    bool bare;
};

void PrintTo(const BareCheckboxCase &c, std::ostream *out)
{
    *out << c.name;
}

class BareCheckboxItems : public testing::TestWithParam<BareCheckboxCase>
{
};

// An item whose only text is a checkbox the task list extension left as text shows
// an empty task; text that only starts like one stays text.
TEST_P(BareCheckboxItems, ShowAnEmptyTaskOnlyForTheCheckboxAlone)
{
    const QList<RenderBlock> blocks = render(GetParam().page);
    ASSERT_EQ(blocks.size(), 1);
    const RenderBlock::ListItem item = blocks[0].kind.items().last();
    EXPECT_EQ(item.emptyContainer.has_value(), GetParam().bare);
    EXPECT_EQ(item.checked.has_value(), GetParam().bare);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BareCheckboxItems,
    testing::Values(BareCheckboxCase{"Unchecked", "- [ ]\n", true},
                    BareCheckboxCase{"TrailingTab", "- [x]\t\n", true},
                    BareCheckboxCase{"TrailingNoBreakSpace", "- [x]\u00a0\n", true},
                    BareCheckboxCase{"TextAfter", "- [x]y\n", false},
                    BareCheckboxCase{"CodeAfter", "- [x]`y`\n", false},
                    BareCheckboxCase{"EmphasisAfter", "- [x]*y*\n", false},
                    BareCheckboxCase{"NoBreakSpaceThenText", "- [x]\u00a0y\n", false},
                    BareCheckboxCase{"TabInside", "- [\t]\n", false},
                    BareCheckboxCase{"OtherMark", "- [y]\n", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RenderModel, NestedHeadingsTakeNestedAnchorsInOrder)
{
    const QList<RenderBlock> blocks = render("- # One\n- # Two\n");
    const QList<RenderBlock::ListItem> items = blocks[0].kind.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].content[0].anchor(), QStringLiteral("one"));
    EXPECT_EQ(items[1].content[0].anchor(), QStringLiteral("two"));
    EXPECT_EQ(items[0].content[0].runs()[0].container->kind.tag, TextContainer::Kind::Tag::nested);
}

TEST(RenderModel, HeadingContainers)
{
    const QList<RenderBlock> blocks = render("text\n\n## Title ##  \n\nUnder\n-----\n");
    ASSERT_EQ(tags(blocks), (QList<Tag>{Tag::paragraph, Tag::heading, Tag::heading}));
    const TextContainer atx = *blocks[1].kind.runs()[0].container;
    EXPECT_TRUE(atx.isATX);
    EXPECT_EQ(atx.blockRange, (ByteRange{6, 17}));
    EXPECT_EQ(blocks[1].kind.anchor(), QStringLiteral("title"));
    const TextContainer setext = *blocks[2].kind.runs()[0].container;
    EXPECT_FALSE(setext.isATX);
    EXPECT_EQ(setext.blockRange, (ByteRange{21, 32}));
}

TEST(RenderModel, ReferenceDefinitionLookalikeHasNoContainer)
{
    const QList<RenderBlock> blocks = render("  [x]:\n");
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_FALSE(blocks[0].kind.runs()[0].container);
    const QList<RenderBlock> other = render("  [x] :\n");
    EXPECT_TRUE(other[0].kind.runs()[0].container);
}

TEST(RenderModel, LinkProblemsBecomeBrokenLinksWithMessages)
{
    const auto resolve = [](const QString &destination) -> LinkIndex::Resolution {
        if (destination == QLatin1String("Case.md"))
            return {ResolvedLink::Target::page(QStringLiteral("case.md")), ResolvedLink::Problem::caseMismatch("case.md")};
        if (destination == QLatin1String("../out.md"))
            return {ResolvedLink::Target::outside(destination), {}};
        return fakeResolve(destination);
    };
    const QList<InlineRun> runs =
        render("[a](Case.md) [b](../out.md) [c](missing.pdf) [d](javascript:alert(1))\n", false, {}, resolve)[0]
            .kind.runs();
    QList<RenderLink> links;
    for (const InlineRun &run : runs) {
        if (run.link && (links.isEmpty() || links.last() != *run.link))
            links.append(*run.link);
    }
    ASSERT_EQ(links.size(), 4);
    EXPECT_EQ(links[0].target.tag, RenderLink::Target::Tag::broken);
    EXPECT_EQ(links[0].problem, QStringLiteral("Letter case differs: case.md"));
    EXPECT_EQ(links[1].target.tag, RenderLink::Target::Tag::broken);
    EXPECT_FALSE(links[1].problem);
    EXPECT_EQ(links[2].problem, QStringLiteral("Can’t find “missing.pdf”"));
    EXPECT_EQ(links[3].target.tag, RenderLink::Target::Tag::external);
    EXPECT_FALSE(links[3].isFollowable());
}

TEST(RenderModel, HtmlBlocks)
{
    EXPECT_EQ(render("<!-- x -->\n")[0].kind.labelledValue().kind, RenderBlock::Labelled::Kind::comment());
    const QList<RenderBlock> html = render("<div>\na\n</div>\n");
    EXPECT_EQ(html[0].kind.labelledValue().kind, RenderBlock::Labelled::Kind::html(3));
    const QList<RenderBlock> one = render("<img src=\"a.png\" width=\"50%\">\n");
    ASSERT_TRUE(one[0].kind.is(Tag::image));
    EXPECT_EQ(one[0].kind.imageValue().width, ImageMarkdown::Width::percent(50));
    EXPECT_FALSE(one[0].kind.imageValue().offset);
    const QList<RenderBlock> row = render("<img src=\"a.png\"> <img src=\"b.png\">\n");
    ASSERT_TRUE(row[0].kind.is(Tag::imageRow));
    EXPECT_EQ(row[0].kind.images()[1].offset, 18);
}

TEST(RenderModel, NotUtf8GivesNothing)
{
    EXPECT_TRUE(render("a\xff\n", true).isEmpty());
    EXPECT_TRUE(render(QByteArray("a\0b", 3), true).isEmpty());
}

TEST(RenderModel, UnclosedFenceDoesNotSwallowReferenceDefinitions)
{
    const QList<RenderBlock> blocks = render("[a]: b.md\n\n```\ncode");
    ASSERT_EQ(tags(blocks), (QList<Tag>{Tag::code}));
    EXPECT_EQ(blocks[0].kind.text(), QStringLiteral("code"));
}

TEST(RenderModel, ReferenceLinksResolveThroughThePageDefinitions)
{
    const QList<RenderBlock> blocks = render("See [the guide][g] and ![pic][p].\n\n[g]: guide.md\n[p]: assets/p.png\n");
    ASSERT_EQ(tags(blocks), (QList<Tag>{Tag::paragraph}));
    const QList<InlineRun> runs = blocks[0].kind.runs();
    ASSERT_GE(runs.size(), 3);
    ASSERT_TRUE(runs[1].link);
    EXPECT_EQ(runs[1].link->target, RenderLink::Target::page(QStringLiteral("guide.md")));
    EXPECT_EQ(runs[1].linkSource, (LinkSource{1, QStringLiteral("][g]"), std::nullopt}));
    EXPECT_EQ(runs[3].atom, QStringLiteral("![pic][p]"));
    EXPECT_EQ(runs[3].image, QUrl::fromLocalFile(QStringLiteral("/docs/assets/p.png")));
}

TEST(RenderModel, DeeplyNestedPagesRenderWithoutExhaustingTheStack)
{
    const QByteArray quotes = QByteArray(20000, '>') + " a\n";
    QByteArray lists;
    for (int i = 0; i < 1000; ++i) // a page of about a megabyte
        lists += QByteArray(i * 2, ' ') + "- x\n";
    const QByteArray emphasis = QByteArray(20000, '*') + "a" + QByteArray(20000, '*') + "\n";
    const QByteArray brackets = QByteArray(20000, '[') + "a" + QByteArray(20000, ']') + "\n";
    for (const QByteArray &page : {quotes, lists, emphasis, brackets})
        EXPECT_FALSE(render(page, true).isEmpty());
}

// Blocks below the nesting limit are shown as plain text and take their task markers
// and heading anchors with them: the task after them keeps its own checkbox.
TEST(RenderModel, BlocksBeyondTheNestingLimitKeepTheirTextAndTheirMarkers)
{
    QByteArray page;
    for (int i = 0; i < 140; ++i)
        page += QByteArray(i * 2, ' ') + "- x\n";
    page += QByteArray(280, ' ') + "- [x] deep task\n\n- [ ] top\n";
    const QList<RenderBlock> blocks = render(page);
    ASSERT_FALSE(blocks.isEmpty());
    std::function<void(const RenderBlock::Kind &, QList<RenderBlock::ListItem> &, QString &)> collect =
        [&](const RenderBlock::Kind &kind, QList<RenderBlock::ListItem> &tasks, QString &text) {
            if (kind.is(Tag::paragraph))
                text += shown(kind.runs());
            if (!kind.is(Tag::list))
                return;
            for (const auto &item : kind.items()) {
                if (item.checked)
                    tasks.append(item);
                for (const auto &child : item.content)
                    collect(child, tasks, text);
            }
        };
    QList<RenderBlock::ListItem> tasks;
    QString text;
    for (const RenderBlock &block : blocks)
        collect(block.kind, tasks, text);
    EXPECT_TRUE(text.contains(QStringLiteral("deep task"))) << "text below the limit is shown";
    ASSERT_FALSE(tasks.isEmpty());
    const RenderBlock::ListItem &top = tasks.last();
    EXPECT_EQ(top.checked, false);
    ASSERT_TRUE(top.taskMarker);
    EXPECT_EQ(top.taskMarker->start, page.lastIndexOf("[ ]") + 1);
    for (const auto &task : tasks) {
        ASSERT_TRUE(task.taskMarker);
        EXPECT_EQ(page[task.taskMarker->start - 1], '[');
        EXPECT_EQ(page[task.taskMarker->start], task.checked == true ? 'x' : ' ');
    }
}

TEST(RenderModel, HeadingsAfterOnesBeyondTheNestingLimitKeepTheirAnchors)
{
    const QByteArray page = QByteArray(150, '>') + " # Deep\n>\n> # Shallow\n";
    QList<QString> anchors;
    std::function<void(const RenderBlock::Kind &)> collect = [&](const RenderBlock::Kind &kind) {
        if (kind.is(Tag::heading))
            anchors.append(kind.anchor().value_or(QStringLiteral("none")));
        if (kind.is(Tag::quote) || kind.is(Tag::callout)) {
            for (const auto &child : kind.content())
                collect(child);
        }
    };
    for (const RenderBlock &block : render(page))
        collect(block.kind);
    EXPECT_EQ(anchors, QList<QString>{QStringLiteral("shallow")});
}

TEST(RenderModel, EmptyResolverResolvesNothing)
{
    const QList<RenderBlock> blocks = render("a [x](y.md) b ![i](p.png) [f](f.pdf)\n\n[f](f.pdf)\n", false, {},
                                             LinkResolver());
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_TRUE(blocks[0].kind.is(Tag::paragraph));
    EXPECT_TRUE(blocks[1].kind.is(Tag::paragraph)) << "no file chip without a resolver";
    for (const InlineRun &run : blocks[0].kind.runs())
        EXPECT_FALSE(run.image);
}

// Pages that once took quadratic time render in time near a plain parse of their
// bytes (cmark's pathological tests: a generous limit that only a blow-up passes, with
// room for a machine busy with the other test programs).
TEST(RenderModel, PathologicalPagesRenderInNearLinearTime)
{
    QByteArray brackets, broken, spaceBroken;
    for (int i = 0; i < 20000; ++i)
        brackets += "[x\n\n";
    for (int i = 0; i < 40000; ++i) {
        broken += "line\\\n";
        spaceBroken += "line  \n";
    }
    broken += "end\n";
    spaceBroken += "end\n";
    const struct
    {
        const char *name;
        QByteArray page;
    } cases[] = {
        {"closingParentheses", "http://a.b/" + QByteArray(100000, ')') + "\n"},
        {"openedAddresses", QByteArray("(http://").repeated(12500) + "\n"},
        {"entities", QByteArray("&amp;").repeated(25000) + "\n"},
        {"bracketParagraphs", brackets},
        {"backslashBrokenParagraph", broken},
        {"spaceBrokenParagraph", spaceBroken},
    };
    for (const auto &c : cases) {
        QElapsedTimer timer;
        timer.start();
        const QList<RenderBlock> blocks = render(c.page);
        const qint64 elapsed = timer.elapsed();
        EXPECT_FALSE(blocks.isEmpty()) << c.name;
        EXPECT_LT(elapsed, Testing::timeLimit(6000)) << c.name << " took " << elapsed << " ms";
    }
}

TEST(RenderModel, CodeSpanOverTwoLinesKeepsTheContainer)
{
    const QByteArray page = "a `b\nc` *d* e\n";
    const QList<InlineRun> runs = render(page)[0].kind.runs();
    ASSERT_FALSE(runs.isEmpty());
    ASSERT_TRUE(runs.last().container);
    EXPECT_EQ(runs.last().container->byteRange, (ByteRange{0, 13}));
    // The span keeps its source, which the writer would give on one line.
    const auto span = std::find_if(runs.begin(), runs.end(), [](const InlineRun &run) { return run.atom; });
    ASSERT_NE(span, runs.end());
    EXPECT_EQ(*span->atom, QStringLiteral("`b\nc`"));
    EXPECT_EQ(span->text, QStringLiteral("b c"));
}

TEST(RenderModel, LinkTextOverTwoLinesKeepsItsLinkSource)
{
    const QList<InlineRun> runs = render("a [link\ntext](x.md) b\n")[0].kind.runs();
    ASSERT_EQ(runs.size(), 5);
    EXPECT_EQ(runs[1].linkSource, (LinkSource{1, QStringLiteral("](x.md)"), std::nullopt}));
    ASSERT_TRUE(runs[4].container);
    EXPECT_EQ(runs[4].container->byteRange, (ByteRange{0, 21}));
}

TEST(RenderModel, MisreportedPositionsLeaveTheTextWithoutContainer)
{
    // The library does not count the line ending inside a link title as a line, and
    // its column then runs on past the quote marker of the next line: the text
    // after the link would map two bytes early.
    const QByteArray page = "> a [l](x.md \"t\n> u\") b\n";
    const QList<RenderBlock> blocks = render(page);
    ASSERT_EQ(blocks.size(), 1);
    const QList<InlineRun> runs = blocks[0].kind.content()[0].runs();
    EXPECT_EQ(shown(runs), QStringLiteral("a l b"));
    for (const InlineRun &run : runs)
        EXPECT_FALSE(run.container) << run.container->byteRange;
}

TEST(RenderModel, CalloutHoldingOnlyMediaShowsTheMedia)
{
    const struct
    {
        const char *page;
        Tag shows;
    } cases[] = {
        {"> [!TIP]\n> ![pic](assets/p.png)\n", Tag::image},
        {"> [!TIP]\n> ![a](assets/a.png) ![b](assets/b.png)\n", Tag::imageRow},
        {"> [!TIP]\n> ![pic](assets/p.png) and text\n", Tag::paragraph},
        {"> [!TIP]\n> *a* ![pic](assets/p.png)\n", Tag::paragraph},
    };
    for (const auto &c : cases) {
        const QList<RenderBlock> blocks = render(c.page);
        ASSERT_TRUE(blocks[0].kind.is(Tag::callout)) << c.page;
        ASSERT_EQ(blocks[0].kind.content().size(), 1) << c.page;
        EXPECT_TRUE(blocks[0].kind.content()[0].is(c.shows)) << c.page;
    }
}

TEST(RenderModel, TableAlignmentsAndCells)
{
    const QList<RenderBlock> blocks = render("| a | b | c | d |\n|:--|:-:|--:|---|\n| `x` | [l](o.md) | | z |\n");
    ASSERT_TRUE(blocks[0].kind.is(Tag::table));
    const RenderBlock::Table table = blocks[0].kind.tableValue();
    using Alignment = RenderBlock::Table::Alignment;
    EXPECT_EQ(table.alignments,
              (QList<Alignment>{Alignment::leading, Alignment::center, Alignment::trailing, Alignment::leading}));
    ASSERT_EQ(table.header.size(), 4);
    EXPECT_EQ(shown(table.header[1]), QStringLiteral("b"));
    ASSERT_EQ(table.rows.size(), 1);
    ASSERT_EQ(table.rows[0].size(), 4);
    EXPECT_EQ(table.rows[0][0][0].style.rawValue, InlineRun::Style::code);
    EXPECT_EQ(table.rows[0][1][0].linkSource, (LinkSource{1, QStringLiteral("](o.md)"), std::nullopt}));
    ASSERT_EQ(table.rows[0][2].size(), 1);
    EXPECT_TRUE(table.rows[0][2][0].text.isEmpty());
    EXPECT_TRUE(table.rows[0][2][0].container);
}

TEST(RenderModel, CommentCountsAsContentBesideTheTitle)
{
    const QList<RenderBlock> blocks = render("<!-- note -->\n", true);
    ASSERT_EQ(tags(blocks), (QList<Tag>{Tag::titleLine, Tag::labelled}));
    EXPECT_EQ(blocks[0].kind.titleLineValue().placeholder, QStringLiteral("Add a title"));
    EXPECT_FALSE(blocks[0].kind.titleLineValue().hint);
}
