// The link editor's search, once per keystroke, over 10k pages, 100k headings and 10k
// files (a fifth of the titles in Cyrillic), prepared as the page area prepares them in
// the background. Each run types a few queries letter by letter and reports the median
// and 99th percentile of one search, beside a floor that only lower-cases every field
// and looks for the query in it, and the one-time preparation of the targets.

#include "Preview/Links/LinkSearch.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace Tarvel;

namespace {

// The generated titles depend on the length and order of this list as well as on the seed, because
// phrase draws an index below its size. Changing a word list changes the data behind every figure.
const QStringList latinWords = {
    u"Install"_qs, u"setup"_qs,   u"Guide"_qs,   u"reference"_qs, u"API"_qs,     u"getting"_qs, u"started"_qs,
    u"Release"_qs, u"notes"_qs,   u"Config"_qs,  u"options"_qs,   u"Network"_qs, u"storage"_qs, u"Users"_qs,
    u"admin"_qs,   u"Security"_qs, u"tokens"_qs, u"Backup"_qs,    u"restore"_qs, u"Upgrade"_qs, u"Linux"_qs,
    u"macOS"_qs,   u"Windows"_qs, u"errors"_qs,  u"FAQ"_qs,       u"Overview"_qs, u"design"_qs, u"Plugins"_qs,
    u"events"_qs,  u"Logging"_qs, u"metrics"_qs, u"Testing"_qs,   u"deploy"_qs,  u"Cluster"_qs, u"nodes"_qs};
const QStringList cyrillicWords = {
    QString::fromUtf8("Установка"), QString::fromUtf8("настройка"), QString::fromUtf8("Руководство"),
    QString::fromUtf8("справка"),   QString::fromUtf8("Заметки"),   QString::fromUtf8("выпуска"),
    QString::fromUtf8("Сеть"),      QString::fromUtf8("хранилище"), QString::fromUtf8("Пользователи"),
    QString::fromUtf8("ошибки"),    QString::fromUtf8("Обзор"),     QString::fromUtf8("журнал")};

// Draws one random number per word, with replacement, so a phrase may repeat a word. Every call
// advances the shared generator, which makes the order of calls part of the generated data.
QString phrase(QRandomGenerator &random, int words, bool cyrillic)
{
    const QStringList &from = cyrillic ? cyrillicWords : latinWords;
    QStringList picked;
    for (int i = 0; i < words; ++i)
        picked.append(from[random.bounded(from.size())]);
    return picked.join(u' ');
}

// The fixed seed makes each call return the same targets, so separate runs search the same data.
// The lists are only filled here; LinkSearch::prepare is left to the caller.
LinkTargets makeTargets()
{
    QRandomGenerator random(72);
    LinkTargets made;
    constexpr int pages = 10'000;
    for (int p = 0; p < pages; ++p) {
        // Every fifth page, 2,000 of the 10,000, has a Cyrillic title, and its headings follow the
        // same choice.
        const bool cyrillic = p % 5 == 0;
        const QString section = QStringLiteral("section-%1").arg(p % 100);
        // One to four words, then the page number, which keeps titles distinct and gives the typed
        // query "notes 12" digits to match.
        const QString title = phrase(random, 1 + random.bounded(4), cyrillic) + QStringLiteral(" %1").arg(p);
        const QString id = QStringLiteral("%1/page-%2.md").arg(section).arg(p);
        made.pages.append({id, title, phrase(random, 1, cyrillic), QStringLiteral("../") + id});
        for (int h = 0; h < 10; ++h) {
            const QString text = phrase(random, 1 + random.bounded(3), cyrillic);
            // Lower-casing works on a temporary, so text keeps its capitals while the slug is
            // derived: "Release notes" gives "release-notes". The link itself ends in the
            // heading's index, such as #h3.
            made.headings.append({id, title, text, text.toLower().replace(u' ', u'-'),
                                  QStringLiteral("../%1#h%2").arg(id).arg(h), 1, 1});
        }
        // File names use Latin words even for Cyrillic pages, and the page number keeps them
        // unique.
        const QString fileName = phrase(random, 2, false).toLower().replace(u' ', u'-') + QStringLiteral("-%1.png").arg(p);
        made.files.append({QStringLiteral("assets/") + fileName, fileName, QStringLiteral("../assets/") + fileName});
    }
    // Picks pages 0, 37, 74 and so on up to 703, so the page count must stay above 703.
    for (int r = 0; r < 20; ++r)
        made.recent.append(made.pages[r * 37].id);
    return made;
}

// Built and prepared once, on the first call, then shared by reference. The benchmarks call it
// before their loops, which keeps the build out of the timings.
const LinkTargets &generatedTargets()
{
    static const LinkTargets targets = [] {
        LinkTargets made = makeTargets();
        LinkSearch::prepare(made);
        return made;
    }();
    return targets;
}

// Every prefix of the typed queries, as the editor sees them keystroke by keystroke.
QStringList keystrokes()
{
    // The five queries give 10, 7, 8, 5 and 1 prefixes, 31 in all, so 400 iterations go through
    // the list almost 13 times.
    QStringList typed;
    for (const QString &query : {u"getting st"_qs, u"install"_qs, u"notes 12"_qs, QString::fromUtf8("настр"), u"e"_qs}) {
        for (qsizetype length = 1; length <= query.size(); ++length)
            typed.append(query.left(length));
    }
    return typed;
}

// Sorts the caller's samples in place, so their order in time is lost. At least one sample is
// required, because size() - 1 would wrap around on an empty vector.
void reportPercentiles(benchmark::State &state, std::vector<double> &milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double fraction) {
        // With 400 samples the median is index 200 and the 99th percentile index 396, the fourth
        // slowest. The minimum keeps a fraction of 1.0 inside the vector.
        return milliseconds[std::min(milliseconds.size() - 1, size_t(fraction * double(milliseconds.size())))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["pages"] = double(generatedTargets().pages.size());
    state.counters["headings"] = double(generatedTargets().headings.size());
    state.counters["files"] = double(generatedTargets().files.size());
}

void BM_LinkSearchPerKeystroke(benchmark::State &state)
{
    const LinkTargets &targets = generatedTargets();
    const QStringList typed = keystrokes();
    std::vector<double> milliseconds;
    qsizetype next = 0;
    for (auto _ : state) {
        const QString &query = typed[next++ % typed.size()];
        QElapsedTimer timer;
        timer.start();
        LinkSearch::Results results = LinkSearch::search(query, targets);
        // The clock is read before the vector grows and before the results are released, so
        // neither is part of the sample, though both count in the library's own time.
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(results);
    }
    reportPercentiles(state, milliseconds);
}

// The floor: lower-case every searched field and look for the query, nothing more.
void BM_LowerCaseAndContainsFloor(benchmark::State &state)
{
    const LinkTargets &targets = generatedTargets();
    const QStringList typed = keystrokes();
    std::vector<double> milliseconds;
    qsizetype next = 0;
    for (auto _ : state) {
        // The query is lower-cased before the timer starts, so the sample covers only the work on
        // the fields.
        const QString query = typed[next++ % typed.size()].toLower();
        QElapsedTimer timer;
        timer.start();
        qsizetype found = 0;
        for (const LinkTargets::Page &page : targets.pages)
            found += page.title.toLower().contains(query);
        for (const LinkTargets::Heading &heading : targets.headings)
            found += heading.text.toLower().contains(query);
        for (const LinkTargets::File &file : targets.files)
            found += file.name.toLower().contains(query);
        milliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(found);
    }
    reportPercentiles(state, milliseconds);
}

// What the page area does once in the background when the targets are built.
void BM_PrepareTargets(benchmark::State &state)
{
    const LinkTargets made = makeTargets();
    for (auto _ : state) {
        // Every iteration prepares a fresh copy, since made has to stay unprepared for the next
        // one. The copying is inside the timed loop and so belongs to the reported time.
        LinkTargets targets = made;
        LinkSearch::prepare(targets);
        benchmark::DoNotOptimize(targets.searchIndex);
    }
    state.counters["fields"] = double(made.pages.size() + made.headings.size() + made.files.size());
}

} // namespace

// The fixed count gives this benchmark and the floor the same 400 samples over the same sequence
// of prefixes, so their percentiles can be compared directly.
BENCHMARK(BM_LinkSearchPerKeystroke)->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowerCaseAndContainsFloor)->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareTargets)->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
