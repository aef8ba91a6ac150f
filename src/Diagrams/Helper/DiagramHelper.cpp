/*
 * Serves the program's requests in the drawing process. The notifier calls readInput(), which
 * turns bytes into messages and passes them to handle(); that opens, closes or uses the page with
 * the message's id. Pages answer later through signals and callbacks, which end in send().
 * Everything runs from the event loop, and once quit() has been called nothing more is read,
 * handled or sent.
 */
#include "Diagrams/Helper/DiagramHelper.h"

#include "Diagrams/DiagramHost/WebEngineDiagramPage.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Tarvel {

namespace {

using Kind = DiagramMessage::Kind;

constexpr qsizetype readChunk = 256 * 1024;

} // namespace

DiagramHelper::DiagramHelper(int input, int output, QObject *parent) : QObject(parent), m_input(input), m_output(output)
{
    ::fcntl(m_input, F_SETFL, ::fcntl(m_input, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_input, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DiagramHelper::readInput);
}

DiagramHelper::~DiagramHelper() = default;

// The first exit code wins: a failed write during shutdown cannot replace the code already given.
void DiagramHelper::quit(int code)
{
    if (m_quitting)
        return;
    m_quitting = true;
    m_notifier->setEnabled(false);
    QCoreApplication::exit(code);
}

void DiagramHelper::readInput()
{
    if (m_quitting)
        return;
    // One read per activation is enough: the notifier fires again while bytes are left in the
    // input.
    QByteArray chunk(readChunk, Qt::Uninitialized);
    const ssize_t count = ::read(m_input, chunk.data(), chunk.size());
    if (count < 0) {
        // An empty or interrupted read is no error; the next activation tries again.
        if (errno != EAGAIN && errno != EINTR)
            quit(1);
        return;
    }
    if (count == 0) { // the program closed its end or ended
        quit(0);
        return;
    }
    QList<DiagramMessage> messages;
    // The reader keeps state between calls, since a chunk may end in the middle of a frame.
    // Messages it hands over along with a malformed frame are still handled before the process
    // quits.
    const bool wellFormed = m_reader.read(QByteArrayView(chunk.constData(), count), messages);
    for (const DiagramMessage &message : messages) {
        // handle() may have quit, for instance over a page opened twice; the messages behind it
        // are then dropped.
        if (m_quitting)
            return;
        handle(message);
    }
    if (!wellFormed) {
        std::fprintf(stderr, "tarvel-diagrams: malformed message from the program\n");
        quit(2);
    }
}

void DiagramHelper::handle(const DiagramMessage &message)
{
    const qint64 id = message.page;
    switch (message.kind) {
    case Kind::open: {
        // A second page under the same id would push the first out of the table, and answers of
        // both would carry one id.
        if (m_pages.contains(id)) {
            std::fprintf(stderr, "tarvel-diagrams: page %lld opened twice\n", static_cast<long long>(id));
            quit(2);
            return;
        }
        auto *page = new WebEngineDiagramPage(this);
        m_pages.insert(id, page);
        connect(page, &DiagramPage::loadFinished, this, [this, id](std::optional<QString> error) {
            DiagramMessage loaded = DiagramMessage::of(Kind::loaded, id);
            loaded.failure = std::move(error);
            send(loaded);
        });
        connect(page, &DiagramPage::ended, this, [this, id] { send(DiagramMessage::of(Kind::ended, id)); });
        page->load();
        return;
    }
    case Kind::close:
        // An id that is not open is ignored. deleteLater() leaves the deletion to the event loop.
        if (WebEngineDiagramPage *page = m_pages.take(id))
            page->deleteLater();
        return;
    case Kind::draw: {
        WebEngineDiagramPage *page = m_pages.value(id);
        // The answer is made now, with the id and call number of the request, and kept in the
        // callback; drawings may finish in a different order from their requests.
        DiagramMessage drawn = DiagramMessage::of(Kind::drawn, id, message.call);
        if (!page) {
            drawn.failure = QCoreApplication::translate("Tarvel::WebEngineDiagramPage", "The drawing page is not open");
            send(drawn);
            return;
        }
        page->draw(message.notation, message.source, message.dark, message.index,
                   [this, drawn](const DiagramPage::ScriptReply &reply) mutable {
                       if (const auto *error = std::get_if<DiagramPage::ScriptError>(&reply))
                           drawn.failure = error->message;
                       else
                           drawn.value = std::get<QVariant>(reply);
                       send(drawn);
                   });
        return;
    }
    case Kind::print: {
        WebEngineDiagramPage *page = m_pages.value(id);
        DiagramMessage printed = DiagramMessage::of(Kind::printed, id, message.call);
        if (!page) {
            // With no page the answer goes out without a PDF, so the program is not left waiting
            // for this call.
            send(printed);
            return;
        }
        page->printRectangle(message.rectangle, [this, printed](std::optional<QByteArray> pdf) mutable {
            printed.pdf = std::move(pdf);
            send(printed);
        });
        return;
    }
    case Kind::loaded:
    case Kind::drawn:
    case Kind::printed:
    case Kind::ended:
        // Answers go the other way only.
        std::fprintf(stderr, "tarvel-diagrams: malformed message from the program\n");
        quit(2);
        return;
    }
}

void DiagramHelper::send(const DiagramMessage &message)
{
    if (m_quitting)
        return;
    // write() may take only part of a frame. Of 100000 bytes it might accept 65536; the loop then
    // goes on at that offset with the remaining 34464, as a frame cut short would garble all that
    // follow.
    const QByteArray frame = message.frame();
    qsizetype written = 0;
    while (written < frame.size()) {
        const ssize_t count = ::write(m_output, frame.constData() + written, size_t(frame.size() - written));
        if (count > 0) {
            written += count;
        } else if (count < 0 && errno == EAGAIN) {
            // Waits without a time limit until the output has room, and no other event is handled
            // meanwhile.
            pollfd ready{m_output, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            quit(1); // the program is gone
            return;
        }
    }
}

} // namespace Tarvel
