/*
 * Carries drawing pages over to a child process: a ProcessDiagramPage turns its calls into
 * messages, which DiagramProcess writes to the child's standard input. makePage() registers a page
 * under an id, load() has the child started if none runs, and draw() and printRectangle() store
 * their callback under a call number before sending. Replies come in through readOutput(), which
 * hands them to the page by id, and the page takes its callback by call number. When the child is
 * lost with pages open, m_process is cleared first and ended() then fails whatever those pages
 * still wait for. Callbacks run inside these loops and may delete pages or stop the process.
 */
#include "Diagrams/DiagramHost/DiagramProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

#ifndef TARVEL_DIAGRAMS_HELPER_BUILD
#define TARVEL_DIAGRAMS_HELPER_BUILD ""
#endif

namespace Tarvel {

namespace {

using Kind = DiagramMessage::Kind;

// Beyond the drawing page's own load limit in the process: the process itself hangs.
constexpr int loadLimitMs = 70000;
// The start and quit waits block the calling thread. stop() can use the quit limit twice, 2000 ms
// in all: once after closing the input and once after the kill.
constexpr int startLimitMs = 10000;
constexpr int quitLimitMs = 1000;

// Kept at namespace scope because qAddPostRoutine() takes a plain function, which has no other way
// to reach the object.
DiagramProcess *sharedProcess = nullptr;

// The drawing process has no translations: its drawing page's texts are translated
// here; any other text (a script's own) stays as it came.
std::optional<QString> translated(const std::optional<QString> &text)
{
    // In a loaded message no text means success, so it has to stay empty rather than become a
    // failure with an empty text.
    if (!text)
        return std::nullopt;
    const QByteArray source = text->toUtf8();
    return QCoreApplication::translate("Tarvel::WebEngineDiagramPage", source.constData());
}

void stopSharedProcess()
{
    if (sharedProcess)
        sharedProcess->stop();
}

// Lets a process go: asks it to end (end of input), or kills it, and deletes it once
// it has ended.
void retire(QProcess *process, bool kill)
{
    // This also cuts the finished handler made in start(), so a caller that still has pages open
    // must call ended() itself.
    process->disconnect();
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (kill) {
        process->kill();
    } else {
        process->closeWriteChannel();
        // With the process as context, the timer is dropped when the process ends and is deleted
        // within the three seconds.
        QTimer::singleShot(3000, process, &QProcess::kill);
    }
}

} // namespace

DiagramProcess::DiagramProcess(QString program, QStringList arguments, QObject *parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments))
{
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        // m_process is cleared while the old process may still be ending, so a load() in that time
        // starts a fresh one instead of writing to a closed channel.
        if (m_pages.isEmpty() && m_process)
            retire(std::exchange(m_process, nullptr), false);
    });
}

DiagramProcess::~DiagramProcess()
{
    // Runs while the object is still whole, so pages of a live process get their failures.
    // Afterwards their QPointer is null and they answer new calls with an error themselves.
    stop();
}

DiagramProcess &DiagramProcess::shared()
{
    if (!sharedProcess) {
        sharedProcess = new DiagramProcess();
        // Ends with the program: when it quits, or when the application object goes.
        if (auto *application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, sharedProcess, &DiagramProcess::stop);
        // Both hooks can run; the second finds m_process null and does nothing, unless a process
        // was started in between.
        qAddPostRoutine(stopSharedProcess);
    }
    return *sharedProcess;
}

QString DiagramProcess::helperPath()
{
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvel-diagrams");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    return QString::fromUtf8(TARVEL_DIAGRAMS_HELPER_BUILD);
}

std::unique_ptr<DiagramPage> DiagramProcess::makePage()
{
    // std::make_unique could not call the private constructor, which is open to this class as a
    // friend. The page is attached from here on, before load(), so it already holds off the idle
    // quit.
    std::unique_ptr<ProcessDiagramPage> page(new ProcessDiagramPage(this));
    page->m_id = attach(page.get());
    return page;
}

bool DiagramProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void DiagramProcess::stop()
{
    m_idleTimer.stop();
    if (!m_process)
        return;
    QProcess *process = std::exchange(m_process, nullptr);
    // With m_process null and the signals cut, nothing that arrives during the waits reaches a
    // page; the call to ended() below is the one report.
    process->disconnect(this);
    process->closeWriteChannel();
    if (!process->waitForFinished(quitLimitMs)) {
        process->kill();
        process->waitForFinished(quitLimitMs);
    }
    process->deleteLater();
    ended(tr("The drawing process ended"));
}

qint64 DiagramProcess::attach(ProcessDiagramPage *page)
{
    m_idleTimer.stop();
    // Ids only grow, also across restarts, so a late answer for a deleted page cannot reach a
    // newer one.
    m_pages.insert(++m_lastPage, page);
    return m_lastPage;
}

void DiagramProcess::detach(qint64 page)
{
    ProcessDiagramPage *detached = m_pages.take(page);
    // Written directly, since send() would start a process just to close a page. m_open is false
    // once the page's process is gone, so a successor is not told about a page it never had.
    if (detached && detached->m_open && m_process)
        m_process->write(DiagramMessage::closing(page).frame());
    scheduleIdleQuit();
}

void DiagramProcess::scheduleIdleQuit()
{
    if (m_pages.isEmpty() && m_process)
        m_idleTimer.start(m_idleQuit);
}

bool DiagramProcess::send(const DiagramMessage &message)
{
    if (!m_process && !start())
        return false;
    m_process->write(message.frame());
    return true;
}

bool DiagramProcess::start()
{
    if (m_program.isEmpty())
        return false;
    auto *process = new QProcess(this);
    // What the web engine says goes where this program's own messages go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(m_program, m_arguments);
    if (!process->waitForStarted(startLimitMs)) {
        std::fprintf(stderr, "tarvel: the drawing process %s did not start: %s\n", qPrintable(m_program),
                     qPrintable(process->errorString()));
        delete process;
        return false;
    }
    connect(process, &QProcess::readyReadStandardOutput, this, &DiagramProcess::readOutput);
    connect(process, &QProcess::finished, this, [this, process] {
        if (process != m_process)
            return;
        // Cleared before ended(), so that a callback which loads a page again starts a new process
        // rather than writing to the finished one.
        m_process = nullptr;
        process->deleteLater();
        ended(tr("The drawing process ended"));
    });
    m_process = process;
    // Part of a frame left by the previous process must not be joined to the new stream.
    m_reader.reset();
    ++m_starts;
    return true;
}

void DiagramProcess::readOutput()
{
    // Answers run page callbacks, which may stop or replace the process. Comparing with this copy
    // on each turn drops the messages left over from the old one.
    QProcess *process = m_process;
    if (!process)
        return;
    QList<DiagramMessage> messages;
    bool wellFormed = m_reader.read(process->readAllStandardOutput(), messages);
    for (const DiagramMessage &message : messages) {
        if (process != m_process)
            return;
        // These kinds only travel towards the process, so one coming back counts as malformed.
        // Messages ahead of it in the batch have been delivered by then.
        if (message.kind == Kind::open || message.kind == Kind::close || message.kind == Kind::draw
            || message.kind == Kind::print) {
            wellFormed = false;
            break;
        }
        if (ProcessDiagramPage *page = m_pages.value(message.page))
            page->receive(message);
    }
    if (wellFormed || process != m_process)
        return;
    std::fprintf(stderr, "tarvel: the drawing process sent a malformed message and was ended\n");
    retire(std::exchange(m_process, nullptr), true);
    ended(tr("The drawing process sent a malformed message"));
}

void DiagramProcess::ended(const QString &reason)
{
    m_reader.reset();
    // Iterates over a copy, as callbacks may add or remove pages. If pages 1 and 2 are open and 1,
    // told first, deletes 2, the lookup of 2 gives null, which differs from the copied pointer,
    // and the deleted page is not touched.
    const auto pages = m_pages;
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        // A page deleted by another's answer has left the table.
        if (m_pages.value(it.key()) == it.value())
            it.value()->processEnded(reason);
    }
}

ProcessDiagramPage::ProcessDiagramPage(DiagramProcess *process) : m_process(process)
{
    m_loadLimit.setSingleShot(true);
    connect(&m_loadLimit, &QTimer::timeout, this, [this] {
        if (!m_loading || !m_process)
            return;
        // The process does not answer at all: it is ended, with every page in it.
        std::fprintf(stderr, "tarvel: the drawing process did not answer and was ended\n");
        if (m_process->m_process)
            retire(std::exchange(m_process->m_process, nullptr), true);
        m_process->ended(tr("The drawing page did not load in time"));
    });
}

ProcessDiagramPage::~ProcessDiagramPage()
{
    if (m_process)
        m_process->detach(m_id);
}

void ProcessDiagramPage::load()
{
    m_loading = true;
    if (!m_process || !m_process->send(DiagramMessage::opening(m_id))) {
        // Reported from the event loop, so loadFinished does not fire inside load(); nothing is
        // reported if the page is deleted first.
        QTimer::singleShot(0, this, [this] { failLoad(tr("The drawing process did not start")); });
        return;
    }
    m_open = true;
    m_loadLimit.start(loadLimitMs);
}

void ProcessDiagramPage::failLoad(const QString &reason)
{
    // Lets a load end once only: after a success or an earlier failure this does nothing.
    if (!m_loading)
        return;
    m_loading = false;
    m_loadLimit.stop();
    Q_EMIT loadFinished(reason);
}

void ProcessDiagramPage::draw(const QString &notation, const QString &source, bool dark, int page,
                              std::function<void(ScriptReply)> done)
{
    if (!m_open || !m_process) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(ScriptError{tr("The drawing process ended")}); });
        return;
    }
    DiagramMessage message;
    message.kind = DiagramMessage::Kind::draw;
    message.page = m_id;
    // The counter is shared by the pages and not reset on a restart, so a call number is not used
    // twice.
    message.call = m_process->nextCall();
    message.notation = notation;
    message.source = source;
    message.dark = dark;
    message.index = page;
    m_draws.insert(message.call, std::move(done));
    m_process->send(message);
}

void ProcessDiagramPage::printRectangle(const QRectF &rectangle, std::function<void(std::optional<QByteArray>)> done)
{
    if (!m_open || !m_process) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    DiagramMessage message;
    message.kind = DiagramMessage::Kind::print;
    message.page = m_id;
    message.call = m_process->nextCall();
    message.rectangle = rectangle;
    m_prints.insert(message.call, std::move(done));
    m_process->send(message);
}

void ProcessDiagramPage::receive(const DiagramMessage &message)
{
    switch (message.kind) {
    case DiagramMessage::Kind::loaded:
        if (!m_loading)
            return;
        m_loading = false;
        m_loadLimit.stop();
        Q_EMIT loadFinished(translated(message.failure));
        return;
    case DiagramMessage::Kind::drawn:
        // take() removes the callback before it runs. For an unknown or repeated call number it
        // gives an empty function, which is skipped.
        if (auto done = m_draws.take(message.call)) {
            if (message.failure)
                done(ScriptError{*translated(message.failure)});
            else
                done(message.value);
        }
        return;
    case DiagramMessage::Kind::printed:
        if (auto done = m_prints.take(message.call))
            done(message.pdf);
        return;
    case DiagramMessage::Kind::ended:
        // The page's web content process ended; the page in the process stays open
        // until this one is closed.
        {
            // Emptied before the callbacks run, because one of them may call draw() and insert
            // into m_draws during the loop.
            const auto draws = std::exchange(m_draws, {});
            for (const auto &done : draws)
                done(ScriptError{tr("The drawing process ended")});
            const auto prints = std::exchange(m_prints, {});
            for (const auto &done : prints)
                done(std::nullopt);
            failLoad(tr("The drawing process ended"));
            Q_EMIT ended();
        }
        return;
    default:
        return;
    }
}

void ProcessDiagramPage::processEnded(const QString &reason)
{
    // Cleared before any callback runs, so a draw() made from one gets a delayed error instead of
    // starting a new process through send().
    m_open = false;
    const auto draws = std::exchange(m_draws, {});
    for (const auto &done : draws)
        done(ScriptError{reason});
    const auto prints = std::exchange(m_prints, {});
    for (const auto &done : prints)
        done(std::nullopt);
    failLoad(reason);
    Q_EMIT ended();
}

} // namespace Tarvel
