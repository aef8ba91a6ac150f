// Diagrams in a page: a page of 20 mermaid fences shown in the page text view, timed
// from the show until every fence is drawn. Cold: the first page of the process (the
// web engine starts, nothing cached); warm: another 20 fences with the engine up;
// cached: the first page shown again (the memory cache answers). Then the resident
// memory of this process and of the drawing process with the web engine's processes.
// Run it with an empty cache folder (XDG_CACHE_HOME) for a cold disk cache.
#include "Preview/Session/PageHost.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/View/Diagrams/DiagramAttachmentView.h"
#include "Preview/View/ImageCache.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace Tarvel;

namespace {

constexpr int fences = 20;

class BenchHost : public PageHost
{
public:
    QByteArray bytes;
    PageRenderSettings settings;
    QByteArray documentBytes() const override { return bytes; }
    qint64 revision() const override { return 0; }
    qint64 edit(const ByteRange &, const QByteArray &, const QString &, bool) override { return 0; }
    std::shared_ptr<const PageSnapshot> renderNow(const QByteArray &source) override
    {
        return PageSnapshot::render(source, 0, settings);
    }
    std::shared_ptr<const PageSnapshot> renderFrom(const QByteArray &source, const std::shared_ptr<const PageSnapshot> &) override
    {
        return renderNow(source);
    }
};

QByteArray page(const char *prefix)
{
    QByteArray bytes = "# Diagrams\n\n";
    for (int i = 0; i < fences; ++i)
        bytes += QByteArray("```mermaid\nflowchart LR\n  ") + prefix + QByteArray::number(i) + "A[Start] --> "
               + prefix + QByteArray::number(i) + "B{Choice}\n  " + prefix + QByteArray::number(i) + "B -->|Yes| C[Done]\n```\n\n";
    return bytes;
}

// Milliseconds from the show until every diagram view has its drawing.
double timeToAllDrawn(PageTextView &view, BenchHost &host, const char *prefix)
{
    const QByteArray bytes = page(prefix);
    host.bytes = bytes;
    QElapsedTimer timer;
    timer.start();
    view.show(PageSnapshot::render(bytes, 0, host.settings), PageStyle{}, false);
    // Views are made and drawn as the page lays them out: the whole page is laid out.
    view.resize(900, 40000);
    bool drawn = QTest::qWaitFor(
        [&] {
            const auto views = view.viewport()->findChildren<DiagramAttachmentView *>();
            int count = 0;
            // A view kept from the page before holds its old drawing until the new one comes.
            for (auto *diagram : views)
                count += diagram->isSettled() && diagram->drawn().has_value()
                         && diagram->block().source.contains(QString::fromLatin1(prefix));
            return count >= fences;
        },
        300000);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!drawn)
        std::fprintf(stderr, "not every diagram was drawn\n");
    return ms;
}

qint64 residentKiB(pid_t pid)
{
    qint64 total = 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                total += line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks + u'/' + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            if (!child.trimmed().isEmpty())
                total += residentKiB(pid_t(child.trimmed().toLongLong()));
        }
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const qint64 before = residentKiB(getpid());
    ImageCache images;
    MediaAttachmentViews media(images);
    BenchHost host;
    host.settings.root = QUrl::fromLocalFile(QDir::tempPath());
    host.settings.pageFile = QStringLiteral("page.md");
    host.settings.style.drawsDiagrams = true;
    host.settings.style.diagramChrome = true;
    PageTextView view;
    view.setAttachmentViewFactory(&media);
    view.setHost(&host);
    view.resize(900, 700);
    view.QWidget::show();

    const double cold = timeToAllDrawn(view, host, "cold");
    const double warm = timeToAllDrawn(view, host, "warm");
    const double cached = timeToAllDrawn(view, host, "cold");
    const qint64 after = residentKiB(getpid());
    std::printf("page of %d mermaid fences, time to all drawn:\n", fences);
    std::printf("  cold engine        %8.0f ms\n", cold);
    std::printf("  warm engine        %8.0f ms   (%.2f of cold)\n", warm, warm / cold);
    std::printf("  memory cache       %8.0f ms   (%.3f of cold)\n", cached, cached / cold);
    std::printf("resident memory: %.1f MiB before the first diagram, %.1f MiB with the engine started "
                "(this process and the engine's)\n",
                before / 1024.0, after / 1024.0);
    return 0;
}
