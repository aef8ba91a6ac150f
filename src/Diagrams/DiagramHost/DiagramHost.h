#pragma once

#include "Diagrams/DiagramAppearance.h"
#include "Diagrams/DiagramHost/DiagramPage.h"
#include "Diagrams/DrawnDiagram.h"
#include "Platform/DiagramNotation.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace Tarvel {

// Draws diagram sources one at a time in a drawing page it launches on the first
// request and keeps while requests come. Queued visible requests go first, then
// older ones; each drawing races a watchdog, and one that loses costs the page.
// Main thread only.
class DiagramHost : public QObject
{
    Q_OBJECT
public:
    enum class Priority { background = 0, visible = 1 };
    using Callback = std::function<void(const DiagramResult &)>;
    using Duration = std::chrono::milliseconds;

    // Most characters (grapheme clusters) of a fenced source; most UTF-8 bytes of a file.
    static constexpr qsizetype textLimit = 50000;
    static constexpr qsizetype fileLimit = 50000000;

    DiagramHost(QString name, Duration idleRelease, DiagramPageFactory makePage, QObject *parent = nullptr);
    ~DiagramHost() override;

    // Every notation but d2 (holds its page 20 s after the last drawing), and d2 alone
    // (gives its page up as soon as it is idle). Created on first use; their pages are
    // those of the drawing process (DiagramProcess::shared).
    static DiagramHost &shared();
    static DiagramHost &d2();

    // Queues a request; done is called once, on the main thread, unless context has
    // gone by then. Returns the request's id, 0 when it was refused at once.
    quint64 draw(DiagramNotation notation, const QString &source, DiagramAppearance appearance, int page,
                 Priority priority, QObject *context, Callback done);
    // Withdraws a request that is still queued: it is answered cancelled. A request
    // being drawn goes on.
    void cancel(quint64 id);

    void setWatchdogs(Duration watchdog, Duration fileWatchdog);
    const QString &name() const { return m_name; }
    int drawings() const { return m_drawings; }
    int launches() const { return m_launches; }
    bool hasPage() const { return m_page != nullptr && !m_loading; }
    qsizetype queued() const { return m_queue.size(); }
    bool isDrawing() const { return m_drawing; }

    static bool exceedsLimit(DiagramNotation notation, QStringView source);

private:
    struct Pending
    {
        quint64 id = 0;
        DiagramNotation notation = DiagramNotation::Case::mermaid;
        QString source;
        DiagramAppearance appearance = DiagramAppearance::light;
        int page = 0;
        Priority priority = Priority::background;
        QPointer<QObject> context;
        bool hasContext = false;
        Callback done;
    };
    struct Race;

    void startNext();
    void run(Pending request);
    void withPage(std::function<void(DiagramPage *page, std::optional<QString> error)> next);
    void launch();
    void render(const std::shared_ptr<Race> &race, DiagramPage *page);
    void finishRun(const std::shared_ptr<Race> &race, const DiagramResult &result, bool releasePage);
    void answer(Pending &request, const DiagramResult &result);
    void scheduleIdleRelease();
    void release();

    QString m_name;
    Duration m_idleRelease;
    Duration m_watchdog{10000};
    Duration m_fileWatchdog{30000};
    DiagramPageFactory m_makePage;
    int m_drawings = 0;
    int m_launches = 0;
    std::unique_ptr<DiagramPage> m_page;
    bool m_loading = false;
    QList<std::function<void(DiagramPage *, std::optional<QString>)>> m_pageWaiters;
    QList<Pending> m_queue;
    bool m_drawing = false;
    std::shared_ptr<Race> m_current; // the drawing under way and its watchdog
    quint64 m_sequence = 0;
    QTimer m_idleTimer;
};

} // namespace Tarvel
