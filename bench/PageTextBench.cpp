/*
 * Times the building of a page's text from Markdown and the lookup of a character index from a
 * source offset. Each benchmark generates a page and parses it before its timed loop, so neither
 * step counts in the result. Two of them time the build, with and without the render model, and
 * two time the same lookup done in different ways. All four report the same counters, so their
 * results can be set side by side.
 */
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextLookups_p.h"
#include "Preview/Render/RenderModel.h"

#include <QUrl>

#include <benchmark/benchmark.h>

using namespace Tarvel;

namespace {

// A page of `blocks` top-level blocks cycling through the block kinds, with links,
// footnote references, tasks, callouts, tables and highlighted code.
QByteArray pageOfBlocks(int blocks)
{
    static const char *const kinds[] = {
        "## Heading with `code`\n\n",
        "A paragraph with *emphasis*, **strong**, a [link](other.md#part) and &amp; entity,\n"
        "a second line with https://example.org/x and a note[^n].\n\n",
        "- first item\n- [ ] a task with [a **bold** link](https://example.org)\n  - nested item\n- [x] done\n\n",
        "> A quote that spans\n> two lines.\n\n",
        "> [!NOTE]\n> A callout with **text**.\n\n",
        "| a | b |\n|---|--:|\n| `x` | y |\n\n",
        "```cpp\nint main() { return 0; } // entry\nconst char *s = \"text\";\n```\n\n",
        "Text ending in a break\\\nand more ![pic](assets/pic.png) text.\n\n",
    };
    QByteArray page("# Generated page\n\n");
    // The eight kinds take turns, so 1000 blocks make 125 full rounds. The title and the note come
    // on top of the count asked for.
    for (int i = 0; i < blocks; ++i)
        page += kinds[i % std::size(kinds)];
    // The paragraph kind refers to this note in every round, and one definition at the end serves
    // them all.
    page += "\n[^n]: The note.\n";
    return page;
}

// Stands in for a real link index: the prefix alone decides, with no search for the page. So
// other.md#part becomes a page target with its fragment still in the string.
LinkIndex::Resolution resolve(const QString &destination)
{
    if (destination.startsWith(QLatin1String("http")))
        return {ResolvedLink::Target::external(destination), {}};
    return {ResolvedLink::Target::page(destination), {}};
}

QList<RenderBlock> renderBlocks(const MarkdownDocument &document)
{
    // The last function reports every file as present, so the result does not depend on what is on
    // the disk.
    return RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true,
                              std::nullopt, resolve, [](const QString &) { return true; });
}

void setCounters(benchmark::State &state, qsizetype blocks, qsizetype bytes, qsizetype characters)
{
    state.counters["blocks"] = double(blocks);
    state.counters["bytes"] = double(bytes);
    state.counters["characters"] = double(characters);
    // A rate divides by the elapsed time and the inversion turns it over, giving seconds per
    // block. With 1000 blocks and 10 iterations in 2 s, that is 0.0002 s.
    state.counters["perBlock"] = benchmark::Counter(double(blocks) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Render model and page text together, as a render of the page does.
void BM_WholeBuild(benchmark::State &state)
{
    const QByteArray page = pageOfBlocks(int(state.range(0)));
    const MarkdownDocument document(page);
    qsizetype characters = 0;
    for (auto _ : state) {
        const PageText text = PageTextBuilder::build(renderBlocks(document), PageStyle{});
        characters = text.string.length();
        // Keeps the compiler from dropping a build whose result is otherwise unused.
        benchmark::DoNotOptimize(characters);
    }
    setCounters(state, document.blocks().size(), page.size(), characters);
}

// The page text alone, from render blocks built once.
void BM_PageTextBuild(benchmark::State &state)
{
    const QByteArray page = pageOfBlocks(int(state.range(0)));
    const MarkdownDocument document(page);
    // Built outside the loop, so the difference from BM_WholeBuild is roughly the cost of the
    // render model.
    const QList<RenderBlock> blocks = renderBlocks(document);
    qsizetype characters = 0;
    for (auto _ : state) {
        const PageText text = PageTextBuilder::build(blocks, PageStyle{});
        characters = text.string.length();
        benchmark::DoNotOptimize(characters);
    }
    setCounters(state, document.blocks().size(), page.size(), characters);
}

// Caret restore after a render: one offset lookup in the middle of the page.
void BM_CharacterIndexForSourceOffset(benchmark::State &state)
{
    const QByteArray page = pageOfBlocks(int(state.range(0)));
    const MarkdownDocument document(page);
    const PageText text = PageTextBuilder::build(renderBlocks(document), PageStyle{});
    // Counted in bytes of the Markdown source, not in characters of the built text.
    const qint64 offset = page.size() / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(characterIndexForSourceOffset(offset, {}, text.string));
    setCounters(state, document.blocks().size(), page.size(), text.string.length());
}

// The same lookup by the walk over every container run, for comparison.
void BM_CharacterIndexForSourceOffsetByWalk(benchmark::State &state)
{
    const QByteArray page = pageOfBlocks(int(state.range(0)));
    const MarkdownDocument document(page);
    const PageText text = PageTextBuilder::build(renderBlocks(document), PageStyle{});
    const qint64 offset = page.size() / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(characterIndexForSourceOffsetScanning(offset, {}, text.string));
    setCounters(state, document.blocks().size(), page.size(), text.string.length());
}

} // namespace

// Two sizes show how the cost grows: work proportional to the blocks takes about five times as
// long at 5000.
BENCHMARK(BM_WholeBuild)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTextBuild)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
// An iteration here is a single lookup, hence the finer unit.
BENCHMARK(BM_CharacterIndexForSourceOffset)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharacterIndexForSourceOffsetByWalk)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
