#include "CorpusPages.h"
#include "Preview/PageText/PageText.h"
#include "Tarvel/PageArea/LeadingRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

namespace Tarvel {
namespace {

// A page of sections that hold paragraphs, lists, quotes, fences with blank lines
// in them, tables and HTML, each long enough to cross any cut; then tail.
QByteArray generatedPage(int sections, const QByteArray &tail = {})
{
    QByteArray page = "# Generated\n\nIntro with a [reference][ref], a [late] one, a note[^n] and a [link](other.md).\n\n"
                      "[ref]: early.md\n\n";
    for (int n = 0; n < sections; ++n) {
        const QByteArray number = QByteArray::number(n);
        page += "## Section " + number + "\n\nText of section " + number + " with *emphasis* and `code`.\n\n";
        page += "- one\n- two\n\n  still two, loose\n- three\n\n";
        page += "> quoted\n>\n> more quoted\n\n";
        page += "```\nfenced\n\n\nstill fenced " + number + "\n```\n\n";
        page += "| a | b |\n|---|---|\n| " + number + " | x |\n\n";
        page += "<div>\n\nhtml " + number + "\n\n</div>\n\n";
        page += "1. first\n2. second\n   lazy\ncontinued\n\n";
    }
    return page + tail;
}

struct Renders
{
    std::shared_ptr<const PageSnapshot> lead;
    std::shared_ptr<const PageSnapshot> whole;
};

Renders renderCut(const QByteArray &bytes, qsizetype cut)
{
    return {PageSnapshot::render(bytes.first(cut), 0, {}), PageSnapshot::render(bytes, 0, {})};
}

// The lead's blocks before the cut are the whole render's first blocks, and its page
// text the whole's page text up to the last of them.
void expectLeadOfWhole(const Renders &renders, qsizetype cut, const QString &name)
{
    const QList<RenderBlock> &lead = renders.lead->blocks;
    const QList<RenderBlock> &whole = renders.whole->blocks;
    const auto leading = std::count_if(lead.begin(), lead.end(), [cut](const RenderBlock &block) {
        return !block.sourceOffset || *block.sourceOffset < cut;
    });
    ASSERT_GT(leading, 0) << name.toStdString();
    ASSERT_LE(leading, whole.size()) << name.toStdString();
    for (qsizetype i = 0; i < leading; ++i)
        ASSERT_EQ(lead[i], whole[i]) << name.toStdString() << " block " << i;
    const AttributedText &leadText = renders.lead->pageText.string;
    const AttributedText &wholeText = renders.whole->pageText.string;
    // The lead's text ends with its last block, or before the page's closing
    // definitions rendered with it.
    qsizetype shared = leadText.length() - 1;
    for (qsizetype at = 0; at < leadText.length(); ++at) {
        if (const auto offset = sourceOffsetAtCharacter(at, leadText); offset && *offset >= cut) {
            shared = at - 1;
            break;
        }
    }
    ASSERT_GT(shared, 0) << name.toStdString();
    ASSERT_LE(shared, wholeText.length()) << name.toStdString();
    ASSERT_EQ(leadText.string().left(shared), wholeText.string().left(shared)) << name.toStdString();
    // Attribute objects are made anew by each render: only their runs are compared.
    struct Run
    {
        qsizetype start;
        qsizetype length;
        std::optional<AttributeValue> value; // none for an object
        bool operator==(const Run &) const = default;
    };
    const auto runs = [shared](const AttributedText &text, const QString &key) {
        std::vector<Run> found;
        text.enumerate(key, 0, shared, [&](const AttributeValue *value, qsizetype start, qsizetype length) {
            if (!value)
                return;
            const bool object = std::holds_alternative<std::shared_ptr<AttributeObject>>(*value);
            found.push_back({start, length, object ? std::nullopt : std::optional(*value)});
        });
        return found;
    };
    for (const QString &key : wholeText.keys())
        EXPECT_TRUE(runs(leadText, key) == runs(wholeText, key)) << name.toStdString() << " " << key.toStdString();
}

// Text typed before the lead's typing limit changes the same bytes as in the whole
// page: up to it, the lead's characters are the whole render's and stand for the same
// source offsets, all before the cut; at it the lead's last block begins.
void expectTypingLimit(const LeadingRender &lead, const PageSnapshot &whole, const QString &name)
{
    ASSERT_TRUE(lead.typingLimit.has_value()) << name.toStdString();
    const qsizetype limit = *lead.typingLimit;
    const AttributedText &leadText = lead.snapshot->pageText.string;
    const AttributedText &wholeText = whole.pageText.string;
    ASSERT_GT(limit, 0) << name.toStdString();
    ASSERT_LT(limit, leadText.length()) << name.toStdString();
    EXPECT_EQ(leadText.string().left(limit), wholeText.string().left(limit)) << name.toStdString();
    for (qsizetype at = 0; at < limit; ++at) {
        const std::optional<qint64> offset = sourceOffsetAtCharacter(at, leadText);
        ASSERT_EQ(offset, sourceOffsetAtCharacter(at, wholeText)) << name.toStdString() << " at " << at;
        ASSERT_TRUE(!offset || *offset < lead.cut) << name.toStdString() << " at " << at;
    }
    const QList<MarkdownBlock> &blocks = lead.snapshot->document->blocks();
    const auto last = std::find_if(blocks.rbegin(), blocks.rend(),
                                   [&](const MarkdownBlock &block) { return block.range.start < lead.cut; });
    ASSERT_NE(last, blocks.rend()) << name.toStdString();
    EXPECT_GE(sourceOffsetAtCharacter(limit, leadText).value_or(-1), last->range.start) << name.toStdString();
}

TEST(LeadingRender, TypingLimitEndsBeforeTheLastBlockOfTheLead)
{
    const QByteArray bytes = generatedPage(120, "The end.\n");
    for (const qsizetype atLeast : {qsizetype(300), qsizetype(2500), LeadingRender::leadLength}) {
        const std::optional<LeadingRender> lead = LeadingRender::make(bytes, 0, {}, atLeast);
        ASSERT_TRUE(lead.has_value()) << atLeast;
        expectTypingLimit(*lead, *PageSnapshot::render(bytes, 0, {}), QString::number(atLeast));
    }
    int cutPages = 0;
    for (const CorpusPage &page : corpusPages({.maxPageBytes = 120'000, .maxPages = 40, .systemPages = true})) {
        const std::optional<LeadingRender> lead =
            LeadingRender::make(page.bytes, 0, {}, std::max<qsizetype>(256, page.bytes.size() / 6));
        if (!lead || !lead->typingLimit)
            continue;
        ++cutPages;
        expectTypingLimit(*lead, *PageSnapshot::render(page.bytes, 0, {}), page.path);
    }
    EXPECT_GT(cutPages, 0);
}

TEST(LeadingRender, CorpusPagesLeadAsTheirWholeRender)
{
    int cutPages = 0;
    for (const CorpusPage &page : corpusPages({.maxPageBytes = 120'000, .maxPages = 40, .systemPages = true})) {
        // Short pages are cut early so that they are tried as well.
        const std::optional<LeadingRender> lead =
            LeadingRender::make(page.bytes, 0, {}, std::max<qsizetype>(256, page.bytes.size() / 6));
        if (!lead)
            continue;
        ++cutPages;
        expectLeadOfWhole({lead->snapshot, PageSnapshot::render(page.bytes, 0, {})}, lead->cut, page.path);
    }
    EXPECT_GT(cutPages, 0);
}

TEST(LeadingRender, GeneratedPagesLeadAsTheirWholeRender)
{
    for (const qsizetype atLeast : {qsizetype(300), qsizetype(1000), qsizetype(2500), LeadingRender::leadLength}) {
        const QByteArray bytes = generatedPage(120, "The end.\n");
        const std::optional<LeadingRender> lead = LeadingRender::make(bytes, 0, {}, atLeast);
        ASSERT_TRUE(lead.has_value()) << atLeast;
        EXPECT_GE(lead->cut, atLeast);
        expectLeadOfWhole({lead->snapshot, PageSnapshot::render(bytes, 0, {})}, lead->cut, QString::number(atLeast));
    }
}

// Definitions further down can change what the lead shows: only those closing the
// page are taken along, rendered with the lead; with others the page is not cut. A
// cut that did not look further down would show another lead where a row says so.
TEST(LeadingRender, DefinitionsAfterTheCutAreRenderedWithTheLeadOrKeepThePageWhole)
{
    struct Row
    {
        const char *name;
        QByteArray tail;
        bool cut;
        bool changesLead;
    };
    const Row rows[] = {
        {"reference definitions closing the page", "[other]: x.md\n[late]: late.md\n\n", true, true},
        {"reference definition before the last paragraph", "[late]: late.md\n\nThe end.\n", false, true},
        {"reference definition continuing a paragraph", "The end.\n[late]: late.md\n", false, false},
        {"reference definition in a fence", "```\n\n[late]: late.md\n", false, false},
        {"reference definition in a quote", "> [late]: late.md\n", false, false},
        {"reference definition in a list", "- [late]: late.md\n", false, false},
        {"footnote definition", "[^n]: The note.\n", false, false},
    };
    for (const Row &row : rows) {
        const QByteArray bytes = generatedPage(40, row.tail);
        const std::optional<LeadingRender> lead = LeadingRender::make(bytes, 0, {}, 1000);
        EXPECT_EQ(lead.has_value(), row.cut) << row.name;
        EXPECT_EQ(LeadingRender::cutOffset(bytes, 1000).has_value(), row.cut) << row.name;
        if (lead)
            expectLeadOfWhole({lead->snapshot, PageSnapshot::render(bytes, 0, {})}, lead->cut, QString::fromUtf8(row.name));
        const Renders renders = renderCut(bytes, bytes.indexOf("## Section 3\n"));
        const QList<RenderBlock> &naive = renders.lead->blocks;
        EXPECT_EQ(!std::equal(naive.begin(), naive.end(), renders.whole->blocks.begin()), row.changesLead) << row.name;
    }
    // Without the definition the same page is cut.
    EXPECT_TRUE(LeadingRender::make(generatedPage(40), 0, {}, 1000).has_value());
}

TEST(LeadingRender, ShortPagesAndPagesWithoutCutAreNotCut)
{
    EXPECT_FALSE(LeadingRender::make(generatedPage(2), 0, {}).has_value());
    // One fence that runs to the end holds everything after its opening.
    QByteArray fenced = "# Title\n\nIntro.\n\n```\n";
    while (fenced.size() < 4 * LeadingRender::leadLength)
        fenced += "line of code\n\n";
    EXPECT_FALSE(LeadingRender::make(fenced, 0, {}).has_value());
}

} // namespace
} // namespace Tarvel
