#pragma once

#include "Diagrams/DiagramAppearance.h"
#include "Diagrams/DiagramCache/DiagramDiskCache.h"
#include "Diagrams/DiagramHost/DiagramHost.h"
#include "Diagrams/DiagramKey.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace Tarvel {

class SerialExecutor;

// The one way to draw a diagram source: answers from the memory cache (64 MiB of PDF),
// then the disk cache, else asks the notation's host and keeps what it draws. A
// diagram that was too slow is refused at once for the rest of the run. The first
// request trims the disk cache in the background. Main thread only.
class DiagramDrawing : public QObject
{
    Q_OBJECT
public:
    using HostFor = std::function<DiagramHost &(DiagramNotation)>;
    using Callback = DiagramHost::Callback;
    static constexpr qsizetype memoryLimit = 64 * 1024 * 1024;

    explicit DiagramDrawing(DiagramDiskCache disk = DiagramDiskCache(), HostFor hostFor = defaultHost,
                            QObject *parent = nullptr);
    ~DiagramDrawing() override;

    static DiagramDrawing &shared();
    // d2 on its own host, everything else on the shared one.
    static DiagramHost &defaultHost(DiagramNotation notation);

    // done is called once from the event loop, unless context has gone by then.
    // Returns a ticket for cancel().
    quint64 draw(DiagramNotation notation, const QString &source, DiagramAppearance appearance, int page,
                 DiagramHost::Priority priority, QObject *context, Callback done);
    // Withdraws the request from its host's queue when it is still waiting there.
    void cancel(quint64 ticket);
    // The drawing in the memory cache, without touching the disk.
    std::optional<DrawnDiagram> cachedDrawing(const DiagramKey &key) const;

    // For tests: waits until every disk job posted so far has run.
    void waitForDisk();
    // For tests: the key from a given version text instead of the installed engines.
    void setKeyVersionText(std::optional<QString> versionText) { m_keyVersionText = std::move(versionText); }
    DiagramKey keyFor(DiagramNotation notation, const QString &source, DiagramAppearance appearance, int page) const;

private:
    struct Request;
    void askHost(const std::shared_ptr<Request> &request);
    void remember(const DiagramKey &key, const DrawnDiagram &drawing);
    void finish(const std::shared_ptr<Request> &request, const DiagramResult &result);

    std::shared_ptr<const DiagramDiskCache> m_disk;
    std::unique_ptr<SerialExecutor> m_diskQueue;
    HostFor m_hostFor;
    QCache<QString, DrawnDiagram> m_memory;
    QSet<QString> m_timedOut;
    bool m_trimmed = false;
    quint64 m_nextTicket = 0;
    QHash<quint64, std::shared_ptr<Request>> m_requests;
    std::optional<QString> m_keyVersionText;
};

} // namespace Tarvel
