/*
 * Takes diagram requests from a queue through a single page to a queued answer. draw() queues,
 * startNext() picks, run() gets the page and arms the watchdog, render() asks for the drawing and
 * then its PDF, and finishRun() settles the request and moves on. m_drawing is the gate:
 * startNext() sets it and only finishRun() clears it, so a run that never reached finishRun()
 * would stall the queue. Host failures and timeouts discard the page, while errors reported by the
 * engine keep it.
 */
#include "Diagrams/DiagramHost/DiagramHost.h"

#include "Diagrams/DiagramHost/DiagramProcess.h"

#include <QTextBoundaryFinder>

namespace Tarvel {

// One drawing against its watchdog: the first outcome wins, later ones are dropped.
struct DiagramHost::Race
{
    Pending request;
    QTimer watchdog;
    // Set once, in finishRun(). Page callbacks test it because they may still arrive after the
    // watchdog has won.
    bool settled = false;
};

DiagramHost::DiagramHost(QString name, Duration idleRelease, DiagramPageFactory makePage, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_idleRelease(idleRelease), m_makePage(std::move(makePage))
{
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (m_queue.isEmpty() && !m_drawing)
            release();
    });
}

DiagramHost::~DiagramHost() = default;

DiagramHost &DiagramHost::shared()
{
    // Allocated once and never deleted, so the host and its timer are not torn down during static
    // destruction.
    static DiagramHost *host = new DiagramHost(QStringLiteral("shared"), std::chrono::seconds(20),
                                               [] { return DiagramProcess::shared().makePage(); });
    return *host;
}

DiagramHost &DiagramHost::d2()
{
    // With a zero interval the idle timer fires on a coming turn of the event loop, so the page is
    // given up soon after finishRun() rather than within it.
    static DiagramHost *host = new DiagramHost(QStringLiteral("d2"), Duration(0),
                                               [] { return DiagramProcess::shared().makePage(); });
    return *host;
}

void DiagramHost::setWatchdogs(Duration watchdog, Duration fileWatchdog)
{
    m_watchdog = watchdog;
    m_fileWatchdog = fileWatchdog;
}

bool DiagramHost::exceedsLimit(DiagramNotation notation, QStringView source)
{
    if (notation.isFile()) {
        // UTF-8 takes at least one byte per UTF-16 unit and at most three.
        if (source.size() * 3 <= fileLimit)
            return false;
        return source.toUtf8().size() > fileLimit;
    }
    // A grapheme cluster takes at least one UTF-16 unit, so a source this short cannot exceed the
    // limit and needs no counting.
    if (source.size() <= textLimit)
        return false;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, source.data(), source.size());
    qsizetype count = 0;
    while (graphemes.toNextBoundary() != -1) {
        if (++count > textLimit)
            return true;
    }
    return false;
}

quint64 DiagramHost::draw(DiagramNotation notation, const QString &source, DiagramAppearance appearance, int page,
                          Priority priority, QObject *context, Callback done)
{
    // hasContext remembers whether a context was given, since a null QPointer alone cannot tell
    // "none given" from "destroyed since".
    Pending request{0, notation, source, appearance, page, priority, context, context != nullptr, std::move(done)};
    if (exceedsLimit(notation, source)) {
        answer(request, DiagramFailure::tooLarge());
        return 0;
    }
    // Incremented before use, so ids start at 1 and 0 stays free to mean a refusal.
    request.id = ++m_sequence;
    m_idleTimer.stop();
    m_queue.append(std::move(request));
    startNext();
    return m_sequence;
}

// An id that is not in the queue, such as 0 or that of the request being drawn, has no effect.
void DiagramHost::cancel(quint64 id)
{
    for (qsizetype index = 0; index < m_queue.size(); ++index) {
        if (m_queue[index].id != id)
            continue;
        Pending request = m_queue.takeAt(index);
        answer(request, DiagramFailure::cancelled());
        // Between finishRun() and the startNext() it posts, requests can wait while nothing is
        // drawn. Withdrawing the last of them leaves no run to start the idle countdown, so it
        // starts here.
        if (m_queue.isEmpty() && !m_drawing)
            scheduleIdleRelease();
        return;
    }
}

void DiagramHost::answer(Pending &request, const DiagramResult &result)
{
    // Taking the callback out makes a second answer to the same request do nothing.
    Callback done = std::exchange(request.done, nullptr);
    if (!done || (request.hasContext && !request.context))
        return;
    // Answers always arrive from the event loop, never inside the caller's own call.
    QObject *receiver = request.hasContext ? request.context.data() : this;
    QMetaObject::invokeMethod(receiver, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
}

void DiagramHost::startNext()
{
    // Nobody is left to receive these answers.
    m_queue.removeIf([](const Pending &request) { return request.hasContext && !request.context; });
    if (m_drawing || m_queue.isEmpty())
        return;
    // Highest priority first, then lowest id: with 4 in the background and 5 and 6 visible, 5 is
    // chosen.
    qsizetype chosen = 0;
    for (qsizetype index = 1; index < m_queue.size(); ++index) {
        const Pending &candidate = m_queue[index];
        const Pending &best = m_queue[chosen];
        if (candidate.priority > best.priority || (candidate.priority == best.priority && candidate.id < best.id))
            chosen = index;
    }
    // Set before run(), because a ready page is used within this very call and a run that ended at
    // once would otherwise have its cleared flag overwritten.
    m_drawing = true;
    run(m_queue.takeAt(chosen));
}

void DiagramHost::run(Pending request)
{
    auto race = std::make_shared<Race>();
    race->request = std::move(request);
    m_current = race;
    withPage([this, race](DiagramPage *page, std::optional<QString> error) {
        if (!page) {
            finishRun(race, DiagramFailure::host(error.value_or(tr("The drawing page did not load"))), true);
            return;
        }
        // The watchdog counts from a ready page: launching has its own limit.
        race->watchdog.setSingleShot(true);
        race->watchdog.setInterval(race->request.notation.isFile() ? m_fileWatchdog : m_watchdog);
        // The timer is a member of Race, so capturing a strong pointer here would make the race
        // own itself and never be freed. m_current and the page callbacks hold it instead.
        connect(&race->watchdog, &QTimer::timeout, this, [this, weak = std::weak_ptr<Race>(race)] {
            if (auto timedOut = weak.lock())
                finishRun(timedOut, DiagramFailure::tooSlow(), true);
        });
        // Runs until finishRun() stops it, so one interval covers both drawing and printing.
        race->watchdog.start();
        render(race, page);
    });
}

void DiagramHost::render(const std::shared_ptr<Race> &race, DiagramPage *page)
{
    const Pending &request = race->request;
    QPointer<DiagramPage> alive(page);
    page->draw(request.notation.rawValue(), request.source, request.appearance == DiagramAppearance::dark, request.page,
               [this, race, alive](const DiagramPage::ScriptReply &reply) {
                   if (race->settled)
                       return;
                   if (const auto *error = std::get_if<DiagramPage::ScriptError>(&reply)) {
                       finishRun(race, DiagramFailure::host(error->message), true);
                       return;
                   }
                   const QVariant value = std::get<QVariant>(reply);
                   if (value.typeId() != QMetaType::QVariantMap) {
                       finishRun(race, DiagramFailure::host(tr("No reply from the drawing page")), true);
                       return;
                   }
                   const QVariantMap map = value.toMap();
                   const QVariant engineError = map.value(QStringLiteral("error"));
                   if (engineError.typeId() == QMetaType::QString) {
                       // The page did reply properly and only the engine refused the source, so
                       // the page is kept for the next request.
                       finishRun(race, DiagramFailure::engine(engineError.toString()), false);
                       return;
                   }
                   const auto number = [&map](const char *key) {
                       const QVariant entry = map.value(QLatin1String(key));
                       bool ok = false;
                       const double result = entry.toDouble(&ok);
                       const bool numeric = entry.typeId() == QMetaType::Double || entry.typeId() == QMetaType::Int
                                            || entry.typeId() == QMetaType::LongLong;
                       return ok && numeric ? result : 0.0;
                   };
                   const QRectF rectangle(number("x"), number("y"), number("width"), number("height"));
                   if (!alive) {
                       finishRun(race, DiagramFailure::host(tr("The drawing process ended")), true);
                       return;
                   }
                   alive->printRectangle(rectangle, [this, race, size = rectangle.size()](std::optional<QByteArray> pdf) {
                       if (race->settled)
                           return;
                       if (!pdf) {
                           finishRun(race, DiagramFailure::host(tr("The drawing could not be made into a PDF")), true);
                           return;
                       }
                       ++m_drawings;
                       finishRun(race, DrawnDiagram{*pdf, size}, false);
                   });
               });
}

// The single exit of a run. Callers must pass a shared_ptr of their own, not m_current, which is
// reset here while race is still needed for the answer.
void DiagramHost::finishRun(const std::shared_ptr<Race> &race, const DiagramResult &result, bool releasePage)
{
    if (race->settled)
        return;
    race->settled = true;
    race->watchdog.stop();
    if (m_current == race)
        m_current.reset();
    // Done before the next drawing is posted, so that one finds no page and launches a new one.
    if (releasePage)
        release();
    answer(race->request, result);
    m_drawing = false;
    if (!m_queue.isEmpty()) {
        // Not inside the page's callback: the next drawing starts from the event loop.
        QMetaObject::invokeMethod(this, &DiagramHost::startNext, Qt::QueuedConnection);
    } else {
        scheduleIdleRelease();
    }
}

// Calls next at once with a ready page; otherwise next waits for the load, and requests made
// during a load share it. A null page means that the load failed.
void DiagramHost::withPage(std::function<void(DiagramPage *, std::optional<QString>)> next)
{
    if (m_page && !m_loading) {
        next(m_page.get(), std::nullopt);
        return;
    }
    m_pageWaiters.append(std::move(next));
    if (!m_loading)
        launch();
}

void DiagramHost::launch()
{
    ++m_launches;
    m_loading = true;
    m_page = m_makePage();
    DiagramPage *page = m_page.get();
    connect(page, &DiagramPage::loadFinished, this, [this, page](std::optional<QString> error) {
        // Ignores a signal from a page that has been replaced, or a second one after loading has
        // ended.
        if (page != m_page.get() || !m_loading)
            return;
        m_loading = false;
        if (error)
            release();
        // The list is emptied before the waiters run, so one that calls withPage() again joins a
        // fresh list instead of changing the one being walked.
        const auto waiters = std::exchange(m_pageWaiters, {});
        for (const auto &waiter : waiters)
            waiter(error ? nullptr : m_page.get(), error);
    });
    // Dropping an ended page makes the next withPage() launch another. An end during loading
    // changes nothing here.
    connect(page, &DiagramPage::ended, this, [this, page] {
        if (page == m_page.get() && !m_loading)
            release();
    });
    page->load();
}

void DiagramHost::scheduleIdleRelease()
{
    m_idleTimer.stop();
    if (!m_page || m_loading)
        return;
    m_idleTimer.start(m_idleRelease);
}

void DiagramHost::release()
{
    m_idleTimer.stop();
    if (!m_page)
        return;
    std::unique_ptr<DiagramPage> page = std::move(m_page);
    // Cuts the page's signals to this host first, since the object lives on until the event loop
    // deletes it.
    page->disconnect(this);
    m_loading = false;
    // It may be inside one of its own callbacks.
    page.release()->deleteLater();
}

} // namespace Tarvel
