/*
 * Answers a drawing request from the first source that can: the memory cache, the list of diagrams
 * that timed out, the disk, then the host. draw() files a Request under its ticket and posts the
 * disk read to a serial queue; the outcome is sent back to this object's thread, where the request
 * is finished or passed to the host. Answers from each source go through finish(), which forgets
 * the request and posts the callback. The memory cache and the tables have no lock, so the disk
 * jobs must not touch them.
 */
#include "Diagrams/DiagramCache/DiagramDrawing.h"

#include "Platform/SerialExecutor.h"

#include <QPointer>

namespace Tarvel {

// Shared by the table of requests, the disk job and the host's callback, so it lives until the
// last of them lets go.
struct DiagramDrawing::Request
{
    quint64 ticket = 0;
    DiagramKey key;
    DiagramNotation notation = DiagramNotation::Case::mermaid;
    QString source;
    DiagramAppearance appearance = DiagramAppearance::light;
    int page = 0;
    DiagramHost::Priority priority = DiagramHost::Priority::background;
    QPointer<QObject> context;
    // A QPointer turns null when its object is destroyed; this flag tells that apart from a
    // request made without a context.
    bool hasContext = false;
    Callback done;
    DiagramHost *host = nullptr;
    // Stays 0 until the host has been asked, which is how cancel() knows whether there is anything
    // to withdraw.
    quint64 hostId = 0;
    bool cancelled = false;
};

// The disk cache is held by shared pointer because each posted job takes its own share and so does
// not reach through this object.
DiagramDrawing::DiagramDrawing(DiagramDiskCache disk, HostFor hostFor, QObject *parent)
    : QObject(parent),
      m_disk(std::make_shared<const DiagramDiskCache>(std::move(disk))),
      m_diskQueue(std::make_unique<SerialExecutor>(QStringLiteral("diagram disk cache"))),
      m_hostFor(std::move(hostFor)),
      m_memory(memoryLimit)
{
}

// Defined here because destroying the unique_ptr needs the complete SerialExecutor, which the
// header only declares.
DiagramDrawing::~DiagramDrawing() = default;

DiagramDrawing &DiagramDrawing::shared()
{
    // Never deleted, so no destructor runs during exit, when the application object may already be
    // gone.
    static DiagramDrawing *drawing = new DiagramDrawing();
    return *drawing;
}

DiagramHost &DiagramDrawing::defaultHost(DiagramNotation notation)
{
    return notation == DiagramNotation::Case::d2 ? DiagramHost::d2() : DiagramHost::shared();
}

DiagramKey DiagramDrawing::keyFor(DiagramNotation notation, const QString &source, DiagramAppearance appearance,
                                  int page) const
{
    if (m_keyVersionText)
        return DiagramKey::withVersionText(*m_keyVersionText, notation, source, appearance, page);
    return DiagramKey(notation, source, appearance, page);
}

std::optional<DrawnDiagram> DiagramDrawing::cachedDrawing(const DiagramKey &key) const
{
    // The cache owns the object and may delete it on a later insert, so a copy is returned.
    if (const DrawnDiagram *found = m_memory.object(key.hex()))
        return *found;
    return std::nullopt;
}

void DiagramDrawing::waitForDisk() { m_diskQueue->waitForIdle(); }

quint64 DiagramDrawing::draw(DiagramNotation notation, const QString &source, DiagramAppearance appearance, int page,
                             DiagramHost::Priority priority, QObject *context, Callback done)
{
    if (!m_trimmed) {
        m_trimmed = true;
        m_diskQueue->post([disk = m_disk] { disk->trim(); });
    }
    auto request = std::make_shared<Request>();
    request->ticket = ++m_nextTicket;
    request->key = keyFor(notation, source, appearance, page);
    request->notation = notation;
    request->source = source;
    request->appearance = appearance;
    request->page = page;
    request->priority = priority;
    request->context = context;
    request->hasContext = context != nullptr;
    request->done = std::move(done);
    m_requests.insert(request->ticket, request);

    // Even a hit in memory is answered through the event loop, so the caller has its ticket before
    // done runs.
    if (const auto cached = cachedDrawing(request->key)) {
        finish(request, *cached);
        return request->ticket;
    }
    // The set holds whole keys, so a changed source is tried afresh.
    if (m_timedOut.contains(request->key.hex())) {
        finish(request, DiagramFailure::tooSlow());
        return request->ticket;
    }
    QPointer<DiagramDrawing> self(this);
    m_diskQueue->post([self, disk = m_disk, request] {
        auto found = disk->read(request->key.hex());
        if (!self)
            return;
        // Back to this object's thread before the memory cache or the tables are used.
        QMetaObject::invokeMethod(self.data(), [self, request, found = std::move(found)] {
            // A drawing found on disk is delivered even if the request was cancelled in the
            // meantime; only the way to the host looks at the flag.
            if (found) {
                self->remember(request->key, *found);
                self->finish(request, *found);
            } else {
                self->askHost(request);
            }
        }, Qt::QueuedConnection);
    });
    return request->ticket;
}

void DiagramDrawing::askHost(const std::shared_ptr<Request> &request)
{
    if (request->cancelled) {
        finish(request, DiagramFailure::cancelled());
        return;
    }
    request->host = &m_hostFor(request->notation);
    request->hostId = request->host->draw(
        request->notation, request->source, request->appearance, request->page, request->priority, this,
        [this, request](const DiagramResult &result) {
            // A drawing goes to memory and to disk. Of the failures only tooSlow is remembered;
            // after another one, the same diagram is asked for again next time.
            if (const auto *drawn = std::get_if<DrawnDiagram>(&result)) {
                remember(request->key, *drawn);
                m_diskQueue->post([disk = m_disk, pdf = drawn->pdf, key = request->key.hex()] { disk->write(pdf, key); });
            } else if (std::get<DiagramFailure>(result).kind == DiagramFailure::Kind::tooSlow) {
                m_timedOut.insert(request->key.hex());
            }
            finish(request, result);
        });
}

// Does not call finish() itself. Before the host is asked it only sets the flag, which askHost()
// turns into a cancelled result; a ticket already finished or unknown does nothing.
void DiagramDrawing::cancel(quint64 ticket)
{
    const auto request = m_requests.value(ticket);
    if (!request)
        return;
    request->cancelled = true;
    if (request->host && request->hostId != 0)
        request->host->cancel(request->hostId);
}

void DiagramDrawing::remember(const DiagramKey &key, const DrawnDiagram &drawing)
{
    // QCache takes ownership of the copy and counts its cost in PDF bytes, at least 1. A drawing
    // that costs more than the whole limit is not kept.
    m_memory.insert(key.hex(), new DrawnDiagram(drawing), std::max<qsizetype>(drawing.pdf.size(), 1));
}

void DiagramDrawing::finish(const std::shared_ptr<Request> &request, const DiagramResult &result)
{
    m_requests.remove(request->ticket);
    // Taking the callback out leaves null behind, so a second finish() of the same request returns
    // below.
    Callback done = std::exchange(request->done, nullptr);
    if (!done || (request->hasContext && !request->context))
        return;
    QObject *receiver = request->hasContext ? request->context.data() : this;
    // Posted to the receiver, so Qt drops the call if the receiver is destroyed before the event
    // is delivered.
    QMetaObject::invokeMethod(receiver, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
}

} // namespace Tarvel
