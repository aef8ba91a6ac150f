#include "FuzzCheck.h"

#include "Diagrams/DiagramHost/DiagramMessage.h"

using namespace Tarvel;

// Bytes from a drawing process (or the program), read whole and in two pieces split
// where the first byte says: the same messages and the same verdict either way, and
// every message read is framed again into one that reads back as the same kind, page
// and call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    constexpr qsizetype limit = 4096;

    DiagramFrameReader whole(limit);
    QList<DiagramMessage> wholeMessages;
    const bool wholeRead = whole.read(input, wholeMessages);

    const qsizetype split = size == 0 ? 0 : qsizetype(data[0]) % (qsizetype(size) + 1);
    DiagramFrameReader pieces(limit);
    QList<DiagramMessage> pieceMessages;
    const bool firstRead = pieces.read(input.first(split), pieceMessages);
    const bool secondRead = pieces.read(input.sliced(split), pieceMessages);
    FUZZ_CHECK(wholeRead == (firstRead && secondRead), QStringLiteral("verdict"));
    FUZZ_CHECK(wholeRead == !whole.broken(), QStringLiteral("broken"));
    FUZZ_CHECK(wholeMessages.size() == pieceMessages.size(), QStringLiteral("message count"));

    for (const DiagramMessage &message : std::as_const(wholeMessages)) {
        const QByteArray frame = message.frame();
        const auto again = DiagramMessage::decode(QByteArrayView(frame).sliced(4));
        FUZZ_CHECK(again.has_value(), QStringLiteral("a message read is framed again"));
        FUZZ_CHECK(again->kind == message.kind && again->page == message.page && again->call == message.call,
                   QStringLiteral("kind, page and call"));
        FUZZ_CHECK(again->source == message.source && again->failure == message.failure && again->pdf == message.pdf,
                   QStringLiteral("source, failure and PDF"));
    }
    return 0;
}
