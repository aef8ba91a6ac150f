// The source editor on generated pages of 1 MB and 10 MB, each figure beside an
// anchor of the same bytes:
//   offset table build       vs  QString::fromUtf8 of the page
//   highlight pass           vs  parsing the page alone (the pass reuses the parse)
//   keystroke -> reported edit (p50, p99) vs the same keystroke in a bare QPlainTextEdit
//   keystroke -> caret painted through the page area's Markdown source view (the page
//   document behind it) vs a bare QPlainTextEdit, side by side per page size
//   a page opened in Markdown mode, typed in, then switched to the rendered page:
//   the switch at once, after the page was left alone, and after it was typed in

#include "MarkdownCore/MarkdownDocument.h"
#include "PageGenerator.h"
#include "SourceEditor/MarkdownHighlighter.h"
#include "SourceEditor/SourceHighlighter.h"
#include "SourceEditor/TextOffsets.h"

#include "Preview/View/PageTextView.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceTextView.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowPresentation.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace Tarvel;

namespace {

const QByteArray &page(qsizetype size)
{
    static const QByteArray oneMB = Bench::generatedPage(1 << 20);
    static const QByteArray fourMB = Bench::generatedPage(4 << 20);
    static const QByteArray tenMB = Bench::generatedPage(10 << 20);
    return size == (1 << 20) ? oneMB : size == (4 << 20) ? fourMB : tenMB;
}

void reportSize(benchmark::State &state, qsizetype bytes)
{
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_OffsetTable(benchmark::State &state)
{
    const QByteArray &bytes = page(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TextOffsets::Table::fromBytes(bytes));
    reportSize(state, bytes.size());
}

void BM_DecodeAnchor(benchmark::State &state)
{
    const QByteArray &bytes = page(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromUtf8(bytes));
    reportSize(state, bytes.size());
}

void BM_HighlightPass(benchmark::State &state)
{
    const QByteArray &bytes = page(state.range(0));
    qsizetype spans = 0;
    for (auto _ : state) {
        const auto runs = MarkdownHighlighter::flattened(MarkdownHighlighter::spans(MarkdownDocument(bytes)));
        spans = runs.size();
        benchmark::DoNotOptimize(runs);
    }
    state.counters["runs"] = double(spans);
    reportSize(state, bytes.size());
}

// The highlighter's own share: scanning a parsed page and flattening its spans.
void BM_HighlightScanOnly(benchmark::State &state)
{
    const QByteArray &bytes = page(state.range(0));
    const MarkdownDocument document(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownHighlighter::flattened(MarkdownHighlighter::spans(document)));
    reportSize(state, bytes.size());
}

// Applying the runs of a pass to the editor's document on the GUI thread, with a
// screen of 50 blocks shown: colouring a newly shown screen, the one before dropping
// its colours (arg 1), and a pass that finds the colours already current (0).
void BM_HighlightApply(benchmark::State &state)
{
    const QByteArray &bytes = page(state.range(0));
    const auto table = TextOffsets::Table::fromBytes(bytes);
    std::vector<SourceHighlighter::Run> runs;
    for (const auto &span : MarkdownHighlighter::flattened(MarkdownHighlighter::spans(MarkdownDocument(bytes))))
        runs.push_back({table.utf16Offset(span.range.start), table.utf16Offset(span.range.end), span.token});
    QTextDocument document;
    document.setPlainText(TextOffsets::editorText(bytes));
    SourceHighlighter highlighter(&document);
    const bool first = state.range(1) != 0;
    const int middle = document.blockCount() / 2;
    highlighter.showBlocks(document.firstBlock(), document.findBlockByNumber(49));
    highlighter.setRuns(runs);
    bool atTop = true;
    for (auto _ : state) {
        if (first) {
            atTop = !atTop;
            const int from = atTop ? 0 : middle;
            highlighter.showBlocks(document.findBlockByNumber(from), document.findBlockByNumber(from + 49));
        } else {
            highlighter.setRuns(runs);
        }
    }
    reportSize(state, bytes.size());
}

void BM_ParseAnchor(benchmark::State &state)
{
    const QByteArray &bytes = page(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownDocument(bytes));
    reportSize(state, bytes.size());
}

// Types one letter per iteration in the middle of the page and measures each key from
// its press to the edit reaching the host (or, for the anchor, to the key returning).
template<typename Setup>
void typeKeys(benchmark::State &state, QPlainTextEdit &edit, const Setup &onKeyDone)
{
    edit.resize(1200, 800);
    edit.show();
    QApplication::processEvents();
    QTextCursor cursor(edit.document()->findBlockByNumber(edit.document()->blockCount() / 2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    edit.setTextCursor(cursor);
    edit.setFocus();
    std::vector<double> micros;
    QElapsedTimer timer;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        timer.start();
        QApplication::sendEvent(&edit, &press);
        micros.push_back(onKeyDone(timer));
        QApplication::sendEvent(&edit, &release);
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}

void BM_KeystrokeToReportedEdit(benchmark::State &state)
{
    const QByteArray &bytes = page(state.range(0));
    SourceTextView view;
    double reportedAt = 0;
    QElapsedTimer *running = nullptr;
    qint64 revision = 1;
    view.onEdit = [&](ByteRange, const QByteArray &) {
        if (running)
            reportedAt = double(running->nsecsElapsed()) / 1000.0;
        return ++revision;
    };
    view.applyBytes(bytes, revision, false);
    typeKeys(state, view, [&](QElapsedTimer &timer) {
        running = &timer;
        // The report happens inside the key press; it is read once the press returns.
        return reportedAt;
    });
    state.counters["bytes"] = double(bytes.size());
}

void BM_KeystrokeAnchor(benchmark::State &state)
{
    const QByteArray &bytes = page(state.range(0));
    QPlainTextEdit edit;
    edit.document()->setUndoRedoEnabled(false);
    edit.setPlainText(TextOffsets::editorText(bytes));
    typeKeys(state, edit, [](QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1000.0; });
    state.counters["bytes"] = double(bytes.size());
}

// One letter typed in the middle of the page, timed from the key press until the
// viewport has painted the new text with its caret (and, as press_*, until the press
// returns); the event loop runs between keys, its turn timed as turn_* (what a key
// arriving then waits for).
void keyToPaint(benchmark::State &state, QPlainTextEdit &edit, const std::function<bool()> &reached)
{
    QTextCursor cursor(edit.document()->findBlockByNumber(edit.document()->blockCount() / 2));
    cursor.movePosition(QTextCursor::EndOfBlock);
    edit.setTextCursor(cursor);
    edit.setFocus();
    QApplication::processEvents();
    std::vector<double> times;
    std::vector<double> presses;
    std::vector<double> turns;
    QElapsedTimer timer;
    QElapsedTimer turn;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        timer.start();
        QApplication::sendEvent(&edit, &press);
        presses.push_back(double(timer.nsecsElapsed()) / 1e6);
        edit.viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!reached())
            state.SkipWithError("the keystroke did not reach the page");
        state.PauseTiming();
        QApplication::sendEvent(&edit, &release);
        turn.start();
        QApplication::processEvents();
        turns.push_back(double(turn.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    Bench::reportPercentiles(state, times);
    std::sort(presses.begin(), presses.end());
    if (!presses.empty()) {
        state.counters["press_p50_ms"] = presses[presses.size() / 2];
        state.counters["press_p99_ms"] = presses[std::min(presses.size() - 1, presses.size() * 99 / 100)];
    }
    std::sort(turns.begin(), turns.end());
    if (!turns.empty()) {
        state.counters["turn_p50_ms"] = turns[turns.size() / 2];
        state.counters["turn_max_ms"] = turns.back();
    }
    state.counters["bytes"] = double(edit.document()->characterCount());
}

void BM_SourceViewKey(benchmark::State &state)
{
    QTemporaryDir dir;
    WindowPresentation presentation;
    presentation.setMode(EditorMode::markdown);
    PageAreaView area(presentation);
    area.resize(1100, 800);
    area.show();
    auto document = std::make_shared<PageDocument>(QStringLiteral("page.md"),
                                                   QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.md"))),
                                                   page(state.range(0)));
    // Typed into a coloured page, as a user finds it after the first pause.
    bool coloured = false;
    QObject::connect(area.sourceView()->textView(), &SourceTextView::highlightApplied, [&] { coloured = true; });
    area.showPage(document);
    QElapsedTimer waited;
    waited.start();
    while (!coloured && waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!coloured)
        state.SkipWithError("the page was never coloured");
    qint64 revision = document->revision();
    keyToPaint(state, *area.sourceView()->textView(), [&] {
        const qint64 before = std::exchange(revision, document->revision());
        return revision != before;
    });
}

// A page opened in Markdown mode, then for settleMs either left alone or typed in
// (typed: bursts of eight keys 40 ms apart, 300 ms between bursts, as a user types),
// the event loop running (turn_max_ms: its longest turn meanwhile; key_turn_max_ms:
// the longest within a burst, what a key arriving then waits for), one key typed,
// then the switch to the rendered page, timed until the rendered view holds the
// typed text.
void BM_MarkdownThenVisual(benchmark::State &state)
{
    const qint64 settleMs = state.range(1);
    const bool typing = state.range(2) != 0;
    std::vector<double> switches;
    double longestTurn = 0;
    double longestKeyTurn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        WindowPresentation presentation;
        presentation.setMode(EditorMode::markdown);
        PageAreaView area(presentation);
        area.resize(1100, 800);
        area.show();
        auto document = std::make_shared<PageDocument>(QStringLiteral("page.md"),
                                                       QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.md"))),
                                                       page(state.range(0)));
        area.showPage(document);
        SourceTextView *source = area.sourceView()->textView();
        source->setFocus();
        source->moveCursor(QTextCursor::End);
        const auto type = [&](Qt::Key key, const QString &text) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(source, &press);
        };
        QElapsedTimer settled;
        settled.start();
        QElapsedTimer turn;
        QElapsedTimer sinceKey;
        sinceKey.start();
        int keys = 0;
        while (settled.elapsed() < settleMs) {
            const bool inBurst = typing && keys % 8 != 0;
            if (typing && sinceKey.elapsed() >= (keys % 8 == 0 ? 300 : 40)) {
                type(Qt::Key_X, QStringLiteral("x"));
                ++keys;
                sinceKey.start();
            }
            turn.start();
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            const double took = double(turn.nsecsElapsed()) / 1e6;
            longestTurn = std::max(longestTurn, took);
            if (inBurst)
                longestKeyTurn = std::max(longestKeyTurn, took);
        }
        for (const auto &[key, text] : {std::pair{Qt::Key_Z, QStringLiteral("Z")}, std::pair{Qt::Key_Q, QStringLiteral("q")}})
            type(key, text);
        QElapsedTimer timer;
        timer.start();
        presentation.setMode(EditorMode::visual);
        area.visualView()->completeMirror();
        switches.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!area.visualView()->document()->toPlainText().endsWith(QStringLiteral("Zq")))
            state.SkipWithError("the rendered view does not show the typed text");
        state.ResumeTiming();
    }
    Bench::reportPercentiles(state, switches);
    state.counters["turn_max_ms"] = longestTurn;
    if (typing)
        state.counters["key_turn_max_ms"] = longestKeyTurn;
}

void BM_BareEditKey(benchmark::State &state)
{
    QPlainTextEdit edit;
    edit.document()->setUndoRedoEnabled(false);
    edit.setPlainText(TextOffsets::editorText(page(state.range(0))));
    edit.resize(1100, 800);
    edit.show();
    keyToPaint(state, edit, [] { return true; });
}

} // namespace

BENCHMARK(BM_OffsetTable)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAnchor)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightPass)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightScanOnly)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightApply)->Args({1 << 20, 1})->Args({1 << 20, 0})->Args({10 << 20, 1})->Args({10 << 20, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAnchor)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeToReportedEdit)->Arg(1 << 20)->Arg(10 << 20)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeAnchor)->Arg(1 << 20)->Arg(10 << 20)->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SourceViewKey)->Arg(1 << 20)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEditKey)->Arg(1 << 20)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourceViewKey)->Arg(10 << 20)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownThenVisual)
    ->Args({1 << 20, 500, 0})
    ->Args({1 << 20, 8000, 0})
    ->Args({1 << 20, 8000, 1})
    ->Args({4 << 20, 8000, 1})
    ->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEditKey)->Arg(10 << 20)->Iterations(300)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return Tarvel::Bench::runWithWidgets(argc, argv);
}
