#pragma once

#include "Diagrams/DiagramHost/DiagramMessage.h"
#include "Diagrams/DiagramHost/DiagramPage.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class QProcess;

namespace Tarvel {

class ProcessDiagramPage;

// The drawing process: the program "tarvel-diagrams" beside this one runs the web
// engine and its drawing pages, so that the program itself never loads it. Started
// with the first page opened, ended a while after the last page closed, when the
// program quits, or at once when it sends anything malformed; pages open then are
// told that it ended. Main thread only.
class DiagramProcess : public QObject
{
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;

    // program runs the drawing pages; it reads frames on its standard input and
    // writes them on its standard output. By default "tarvel-diagrams" beside the
    // running program, else the one of the build.
    explicit DiagramProcess(QString program = helperPath(), QStringList arguments = {}, QObject *parent = nullptr);
    ~DiagramProcess() override;

    // The process of the program's diagram hosts, created on first use.
    static DiagramProcess &shared();

    // A drawing page in the process; it starts the process when it loads.
    std::unique_ptr<DiagramPage> makePage();

    // How long the process is kept with no page open (10 s).
    void setIdleQuit(Duration idle) { m_idleQuit = idle; }
    // Ends the process now; pages open are told.
    void stop();

    bool isRunning() const;
    int starts() const { return m_starts; }

private:
    friend class ProcessDiagramPage;

    static QString helperPath();

    qint64 attach(ProcessDiagramPage *page);
    void detach(qint64 page);
    qint64 nextCall() { return ++m_calls; }
    // Sends a message, starting the process first when needed; false when it could
    // not be started.
    bool send(const DiagramMessage &message);
    bool start();
    void readOutput();
    void dispatch(const DiagramMessage &message);
    void ended(const QString &reason);
    void scheduleIdleQuit();

    QString m_program;
    QStringList m_arguments;
    QProcess *m_process = nullptr;
    DiagramFrameReader m_reader;
    QHash<qint64, ProcessDiagramPage *> m_pages;
    qint64 m_lastPage = 0;
    qint64 m_calls = 0;
    int m_starts = 0;
    Duration m_idleQuit{10000};
    QTimer m_idleTimer;
};

// A drawing page living in the drawing process.
class ProcessDiagramPage : public DiagramPage
{
    Q_OBJECT
public:
    ~ProcessDiagramPage() override;

    void load() override;
    void draw(const QString &notation, const QString &source, bool dark, int page,
              std::function<void(ScriptReply)> done) override;
    void printRectangle(const QRectF &rectangle, std::function<void(std::optional<QByteArray>)> done) override;

private:
    friend class DiagramProcess;
    explicit ProcessDiagramPage(DiagramProcess *process);

    void receive(const DiagramMessage &message);
    void processEnded(const QString &reason);
    void failLoad(const QString &reason);

    QPointer<DiagramProcess> m_process;
    qint64 m_id = 0;
    bool m_loading = false;
    bool m_open = false;
    QTimer m_loadLimit;
    QHash<qint64, std::function<void(ScriptReply)>> m_draws;
    QHash<qint64, std::function<void(std::optional<QByteArray>)>> m_prints;
};

} // namespace Tarvel
