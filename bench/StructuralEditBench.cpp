// A structural edit from the key to the new page text ready to show: the key's
// rule on the shown page's parse, the parse of the new bytes, the render model and
// the page text. The incremental rows parse again only the blocks around the edit.

#include "MarkdownCore/HouseStyle.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/MemoryPressure.h"
#include "Preview/Editing/BlockMoves.h"
#include "Preview/Editing/ListKeys.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextUpdate.h"
#include "Preview/Render/RenderModel.h"
#include "Preview/Render/RenderUpdate.h"
#include "Preview/Session/SourceTrim.h"

#include <QUrl>

#include <benchmark/benchmark.h>

using namespace Tarvel;

namespace {

// Sections of a heading, a paragraph and a list until the page holds size bytes;
// each list item names itself ("item-<n>").
QByteArray listPage(qsizetype size)
{
    QByteArray page("# Lists\n\n");
    for (int n = 0; page.size() < size; n += 3) {
        page += "## Section " + QByteArray::number(n) + "\n\nA paragraph with a [link](other.md) and `code`.\n\n";
        for (int i = n; i < n + 3; ++i)
            page += "- item-" + QByteArray::number(i) + " with **some** words\n";
        page += "\n";
    }
    return page;
}

LinkIndex::Resolution resolve(const QString &destination)
{
    return {ResolvedLink::Target::page(destination), {}};
}

QList<RenderBlock> renderBlocks(const MarkdownDocument &document)
{
    return RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true,
                              std::nullopt, resolve, [](const QString &) { return true; });
}

PageText pageText(const MarkdownDocument &document)
{
    return PageTextBuilder::build(renderBlocks(document), PageStyle{});
}

// The bytes that differ between two pages, found as the edit cycle finds them.
RenderModel::Edit editBetween(const QByteArray &before, const QByteArray &after)
{
    const ByteReplacement replacement = trimmedReplacement(before, after);
    return {replacement.range, replacement.bytes.size()};
}

// The new page text from the shown page's blocks and text, building again only what
// the edit touched.
PageText updatedPageText(const MarkdownDocument &shown, const QList<RenderBlock> &shownBlocks,
                         const PageTextBlocks &shownText, const HouseStyle &shownStyle, const MarkdownDocument &document)
{
    const RenderModel::Update update = RenderModel::update(
        shown, shownBlocks, document, editBetween(shown.source().bytes(), document.source().bytes()),
        QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true, std::nullopt, resolve,
        [](const QString &) { return true; }, &shownStyle);
    return PageTextUpdate::update(shownText, update, PageStyle{}).page.text;
}

void setCounters(benchmark::State &state, const QByteArray &bytes)
{
    state.counters["bytes"] = double(bytes.size());
}

// Return at the end of an item in the middle of the page.
void BM_ReturnInList(benchmark::State &state)
{
    const QByteArray bytes = listPage(state.range(0));
    const MarkdownDocument document(bytes);
    const PageText shown = pageText(document);
    const PageEditing::Style style(HouseStyle::infer(document));
    const QString item = QStringLiteral("item-%1 with some words").arg(bytes.count("- item-") / 2);
    const qsizetype caret = shown.string.string().indexOf(item) + item.size();
    for (auto _ : state) {
        const ListEditing::Outcome outcome =
            ListEditing::handleKey(ListEditing::Key::newline, shown.string, caret, 0, document, style);
        if (outcome.tag != ListEditing::Outcome::Tag::edit) {
            state.SkipWithError("Return made no structural edit");
            return;
        }
        const PageText next = pageText(MarkdownDocument(outcome.edit.bytes));
        benchmark::DoNotOptimize(next.string.length());
    }
    setCounters(state, bytes);
}

// The same Return, with the render blocks and the page text updated from the shown ones.
void BM_ReturnInListIncremental(benchmark::State &state)
{
    const QByteArray bytes = listPage(state.range(0));
    const MarkdownDocument document(bytes);
    const QList<RenderBlock> blocks = renderBlocks(document);
    const PageTextBlocks shownText = PageTextUpdate::build(blocks, PageStyle{});
    const PageText &shown = shownText.text;
    const HouseStyle houseStyle = HouseStyle::infer(document);
    const PageEditing::Style style(houseStyle);
    const QString item = QStringLiteral("item-%1 with some words").arg(bytes.count("- item-") / 2);
    const qsizetype caret = shown.string.string().indexOf(item) + item.size();
    for (auto _ : state) {
        const ListEditing::Outcome outcome =
            ListEditing::handleKey(ListEditing::Key::newline, shown.string, caret, 0, document, style);
        if (outcome.tag != ListEditing::Outcome::Tag::edit) {
            state.SkipWithError("Return made no structural edit");
            return;
        }
        const PageText next =
            updatedPageText(document, blocks, shownText, houseStyle, MarkdownDocument::updated(document, outcome.edit.bytes));
        benchmark::DoNotOptimize(next.string.length());
    }
    setCounters(state, bytes);
}

// The section heading in the middle of the page moved down by one block.
void BM_BlockMove(benchmark::State &state)
{
    const QByteArray bytes = listPage(state.range(0));
    const MarkdownDocument document(bytes);
    const qsizetype offset = bytes.indexOf("## Section", bytes.size() / 2);
    for (auto _ : state) {
        const auto edit = BlockMoves::moveBlockBy(offset, 1, document, offset, QStringLiteral("Move Down"));
        if (!edit) {
            state.SkipWithError("the block did not move");
            return;
        }
        const PageText next = pageText(MarkdownDocument(edit->bytes));
        benchmark::DoNotOptimize(next.string.length());
    }
    setCounters(state, bytes);
}

// The same move, with the render blocks and the page text updated from the shown ones.
void BM_BlockMoveIncremental(benchmark::State &state)
{
    const QByteArray bytes = listPage(state.range(0));
    const MarkdownDocument document(bytes);
    const QList<RenderBlock> blocks = renderBlocks(document);
    const PageTextBlocks shownText = PageTextUpdate::build(blocks, PageStyle{});
    const HouseStyle houseStyle = HouseStyle::infer(document);
    const qsizetype offset = bytes.indexOf("## Section", bytes.size() / 2);
    for (auto _ : state) {
        const auto edit = BlockMoves::moveBlockBy(offset, 1, document, offset, QStringLiteral("Move Down"));
        if (!edit) {
            state.SkipWithError("the block did not move");
            return;
        }
        const PageText next =
            updatedPageText(document, blocks, shownText, houseStyle, MarkdownDocument::updated(document, edit->bytes));
        benchmark::DoNotOptimize(next.string.length());
    }
    setCounters(state, bytes);
}

} // namespace

BENCHMARK(BM_ReturnInList)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReturnInListIncremental)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockMove)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockMoveIncremental)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    MemoryPressure::keepFreedMemoryUntilReleased(); // as the application does
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
