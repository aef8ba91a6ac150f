/*
 * Times what one key press costs in the quick open and search palettes over 10000 made-up pages.
 * Quick open is measured in three layers, through the frame with its rows, on the model alone and
 * on the match alone, so that the differences show where the time goes. Search runs through the
 * frame only and includes waiting for its asynchronous result. Each benchmark builds its data and
 * first query before the timed loop, then alternates between two queries one letter apart.
 */
#include "PageGenerator.h"

#include "Search/SearchIndex.h"
#include "Tarvel/Palettes/PaletteModels.h"
#include "Tarvel/Palettes/View/PaletteFrame.h"
#include "WidgetBench.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <benchmark/benchmark.h>

using namespace Tarvel;

namespace {

constexpr int pageCount = 10000;

// The last two digits of the number pick the words and the number itself keeps titles distinct: 21
// gives "Guide Release 21". The word pairs repeat after 100 pages.
QString pageTitle(int i)
{
    static const char *const words[] = {"Install", "Guide", "Release", "Network", "Storage", "Lighthouse",
                                        "Deploy", "Backup", "Monitor", "Keeper"};
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(words[i % 10]), QLatin1String(words[(i / 10) % 10])).arg(i);
}

// Groups the pages by hundreds: page 250 becomes s2/page-250.md in "Section 2". The file path
// serves as both the first and the last field.
QList<QuickOpen::Entry> entries()
{
    QList<QuickOpen::Entry> out;
    for (int i = 0; i < pageCount; ++i) {
        const QString file = QStringLiteral("s%1/page-%2.md").arg(i / 100).arg(i);
        out.append({file, pageTitle(i), QStringLiteral("Section %1").arg(i / 100), file});
    }
    return out;
}

// Types one character into the query field and waits until the frame shows the rows.
void typeKey(QLineEdit *field, QChar character)
{
    // The line edit inserts the event's text, so the key code can stay 0.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
    QApplication::sendEvent(field, &press);
}

void backspace(QLineEdit *field)
{
    // Backspace carries no text; the field acts on the key code.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
}

void BM_QuickOpenKeystroke(benchmark::State &state)
{
    QuickOpenModel model(entries(), [] { return QList<RecentPage>(); });
    PaletteFrame frame(&model, QStringLiteral("Quick Open"), {QStringLiteral("hints")}, true);
    frame.show();
    QLineEdit *field = frame.queryField();
    for (QChar c : QStringLiteral("gui"))
        typeKey(field, c);
    // Handles what the three setup keys left queued, so that it does not fall into the first timed
    // pass.
    QApplication::processEvents();
    bool forward = true;
    for (auto _ : state) {
        // Alternating a fourth character and its removal keeps every key a real change.
        if (forward)
            typeKey(field, u'd');
        else
            backspace(field);
        forward = !forward;
        QApplication::processEvents(); // layout and paint of the rows
        benchmark::DoNotOptimize(frame.rowLabels().size());
    }
    // Read after the loop, so it is the row count of whichever query came last.
    state.counters["rows"] = double(model.rows().size());
}
BENCHMARK(BM_QuickOpenKeystroke)->Unit(benchmark::kMillisecond);

// The same keystrokes on the model alone: the share of the scoring in the figure above.
void BM_QuickOpenModelKeystroke(benchmark::State &state)
{
    // No frame is attached, so a pass holds the query change without widget layout or painting.
    QuickOpenModel model(entries(), [] { return QList<RecentPage>(); });
    model.setQuery(QStringLiteral("gui"));
    bool forward = true;
    for (auto _ : state) {
        model.setQuery(forward ? QStringLiteral("guid") : QStringLiteral("gui"));
        forward = !forward;
        benchmark::DoNotOptimize(model.rows().size());
    }
}
BENCHMARK(BM_QuickOpenModelKeystroke)->Unit(benchmark::kMillisecond);

// The index's match alone, without rows.
void BM_QuickOpenMatchOnly(benchmark::State &state)
{
    // Built once outside the loop, so making the titles and paths is not timed.
    const QList<QuickOpen::Entry> all = entries();
    bool forward = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuickOpen::match(forward ? QStringLiteral("guid") : QStringLiteral("gui"), all, 12));
        forward = !forward;
    }
}
BENCHMARK(BM_QuickOpenMatchOnly)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State &state)
{
    // Declared before the model and the frame that use it, so it is destroyed after them.
    SearchIndex index;
    QList<PageEntry> pages;
    const QByteArray body = Bench::generatedPage(2000);
    for (int i = 0; i < pageCount; ++i) {
        const QString id = QStringLiteral("s%1/page-%2.md").arg(i / 100).arg(i);
        QByteArray bytes = "# " + pageTitle(i).toUtf8() + "\n\n" + body;
        // Puts the sentence into 104 of the 10000 pages (0, 97, up to 9991). "Lighthouse" also
        // stands in the titles whose number has a 5 as its last or last but one digit, so the
        // query meets titles as well as text.
        if (i % 97 == 0)
            bytes += "\nThe lighthouse keeper trims the lamp.\n";
        pages.append(PageEntry::fromBytes(id, id, pageTitle(i), QStringLiteral("Docs"), bytes));
    }
    // The update is asynchronous; without the wait the searches below could run before the pages
    // are in.
    index.update(pages).waitForFinished();
    // One whole search ahead of the loop keeps any work done only by a first search out of the
    // figures.
    index.search(QStringLiteral("warm"), 6).waitForFinished();

    SearchPanelModel model(index, [] { return QList<RecentPage>(); }, nullptr, nullptr);
    PaletteFrame frame(&model, QStringLiteral("Search documentation"), {QStringLiteral("hints")}, false);
    frame.show();
    QLineEdit *field = frame.queryField();
    // Stops one letter short, so the loop switches between "lighthous" and "lighthouse".
    for (QChar c : QStringLiteral("lighthous"))
        typeKey(field, c);
    while (model.isSearching())
        QApplication::processEvents();
    bool forward = true;
    for (auto _ : state) {
        if (forward)
            typeKey(field, u'e');
        else
            backspace(field);
        forward = !forward;
        // The result arrives through the event loop, so events are turned until the model is done.
        // This wait is part of the timed pass: the figure runs from the key to the painted result.
        while (model.isSearching())
            QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::processEvents(); // layout and paint of the rows
        benchmark::DoNotOptimize(frame.rowLabels().size());
    }
    state.counters["rows"] = double(model.rows().size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return Tarvel::Bench::runWithWidgets(argc, argv);
}
