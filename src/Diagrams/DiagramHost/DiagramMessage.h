#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <optional>

namespace Tarvel {

// One message between the program and its drawing process. On the wire each is a
// frame: a 4-byte big-endian length, then that many bytes of a CBOR map.
//   program → process: open, close (page), draw (page, call, notation, source, dark,
//                      index), print (page, call, rectangle)
//   process → program: loaded (page, failure?), drawn (page, call, value | failure),
//                      printed (page, call, pdf?), ended (page)
// Pages and calls are numbered by the program, from 1.
struct DiagramMessage
{
    enum class Kind { open = 1, close, draw, print, loaded, drawn, printed, ended };

    Kind kind = Kind::open;
    qint64 page = 0;
    qint64 call = 0;
    QString notation;
    QString source;
    bool dark = false;
    int index = 0; // the diagram file's page
    QRectF rectangle;
    std::optional<QString> failure;
    QVariant value; // the script's value of a drawing
    std::optional<QByteArray> pdf;

    // The largest frame either side accepts: a diagram file of the host's limit, or a
    // PDF drawn from one, with room to spare.
    static constexpr qsizetype frameLimit = 128 * 1024 * 1024;
    static constexpr qsizetype notationLimit = 64;

    static DiagramMessage of(Kind kind, qint64 page, qint64 call = 0)
    {
        DiagramMessage message;
        message.kind = kind;
        message.page = page;
        message.call = call;
        return message;
    }
    static DiagramMessage opening(qint64 page) { return of(Kind::open, page); }
    static DiagramMessage closing(qint64 page) { return of(Kind::close, page); }

    // The frame of this message: length and payload.
    QByteArray frame() const;
    // The message of one payload, or nothing when it is not a well-formed message.
    static std::optional<DiagramMessage> decode(QByteArrayView payload);

    friend bool operator==(const DiagramMessage &, const DiagramMessage &) = default;
};

// Splits a byte stream into messages. Once a frame is empty, over the limit or not a
// message, the stream is broken for good: nothing further is read from it.
class DiagramFrameReader
{
public:
    explicit DiagramFrameReader(qsizetype limit = DiagramMessage::frameLimit) : m_limit(limit) {}

    // Appends the whole messages the bytes complete; false once the stream is broken.
    bool read(QByteArrayView bytes, QList<DiagramMessage> &messages);
    bool broken() const { return m_broken; }
    void reset();

private:
    qsizetype m_limit;
    QByteArray m_buffer;
    qsizetype m_start = 0; // bytes of m_buffer already taken
    bool m_broken = false;
};

} // namespace Tarvel
