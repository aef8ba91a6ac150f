/*
 * Converts messages to and from frames made of a 4-byte big-endian length and one CBOR map.
 * frame() writes the fields that belong to the message's kind, and decode() accepts a payload only
 * if the fields that kind requires are present with the right type and range.
 * DiagramFrameReader::read() gathers bytes as they arrive, cuts them into payloads and passes each
 * to decode(). After one bad frame the reader refuses all input until reset(), since the start of
 * the next frame can no longer be relied on.
 */
#include "Diagrams/DiagramHost/DiagramMessage.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace Tarvel {

namespace {

using Kind = DiagramMessage::Kind;

// Keys of the CBOR map.
const QString kindKey = QStringLiteral("k");
const QString pageKey = QStringLiteral("p");
const QString callKey = QStringLiteral("c");
const QString notationKey = QStringLiteral("n");
const QString sourceKey = QStringLiteral("s");
const QString darkKey = QStringLiteral("d");
const QString indexKey = QStringLiteral("i");
const QString rectangleKey = QStringLiteral("r");
const QString failureKey = QStringLiteral("f");
const QString valueKey = QStringLiteral("v");
const QString pdfKey = QStringLiteral("b");

// Requests and their replies carry a call number; the other kinds concern the page as a whole.
// frame() and decode() both ask here, so the two directions agree on when the key is present.
bool hasCall(Kind kind)
{
    return kind == Kind::draw || kind == Kind::print || kind == Kind::drawn || kind == Kind::printed;
}

// A missing key yields an undefined value, which is not an integer, so absent, wrongly typed, zero
// and negative numbers are all refused alike.
std::optional<qint64> positive(const QCborMap &map, const QString &key)
{
    const QCborValue value = map.value(key);
    if (!value.isInteger() || value.toInteger() < 1)
        return std::nullopt;
    return value.toInteger();
}

// Integers are accepted beside doubles; NaN and the infinities are not.
std::optional<double> finite(const QCborValue &value)
{
    if (!value.isInteger() && !value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

} // namespace

// Nothing is checked while writing: page, and call where the kind has one, must be at least 1 or
// decode() will refuse the frame.
QByteArray DiagramMessage::frame() const
{
    QCborMap map;
    map.insert(kindKey, int(kind));
    map.insert(pageKey, page);
    if (hasCall(kind))
        map.insert(callKey, call);
    switch (kind) {
    case Kind::draw:
        map.insert(notationKey, notation);
        map.insert(sourceKey, source);
        map.insert(darkKey, dark);
        map.insert(indexKey, index);
        break;
    case Kind::print:
        map.insert(rectangleKey, QCborArray{rectangle.x(), rectangle.y(), rectangle.width(), rectangle.height()});
        break;
    case Kind::loaded:
    case Kind::drawn:
        // A failure excludes a value. For loaded, success is simply the absence of this key; for
        // drawn, success must bring a value, which decode() insists on.
        if (failure)
            map.insert(failureKey, *failure);
        else if (kind == Kind::drawn)
            map.insert(valueKey, QCborValue::fromVariant(value));
        break;
    case Kind::printed:
        // An unset pdf leaves the key out, and decode() turns that back into an unset pdf, while
        // an empty byte array is still sent as a value.
        if (pdf)
            map.insert(pdfKey, *pdf);
        break;
    case Kind::open:
    case Kind::close:
    case Kind::ended:
        break;
    }
    const QByteArray payload = map.toCborValue().toCbor();
    QByteArray frame(4, Qt::Uninitialized);
    // The length counts the payload without these four bytes: 300 bytes of CBOR are preceded by 00
    // 00 01 2C.
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

std::optional<DiagramMessage> DiagramMessage::decode(QByteArrayView payload)
{
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(payload.toByteArray(), &error);
    if (error.error != QCborError::NoError || !root.isMap())
        return std::nullopt;
    // One value, nothing after it.
    if (error.offset != payload.size())
        return std::nullopt;
    const QCborMap map = root.toMap();
    const QCborValue kindValue = map.value(kindKey);
    // The range is tested before the cast to Kind, and the test holds only while open is the
    // lowest enumerator and ended the highest.
    if (!kindValue.isInteger() || kindValue.toInteger() < int(Kind::open) || kindValue.toInteger() > int(Kind::ended))
        return std::nullopt;

    DiagramMessage message;
    message.kind = Kind(kindValue.toInteger());
    const auto page = positive(map, pageKey);
    if (!page)
        return std::nullopt;
    message.page = *page;
    if (hasCall(message.kind)) {
        const auto call = positive(map, callKey);
        if (!call)
            return std::nullopt;
        message.call = *call;
    }
    // Returns whether the field is acceptable, not whether it is there: an absent key is fine and
    // leaves the target unset, a value that is not a string fails the whole message.
    const auto optionalText = [&map](const QString &key, std::optional<QString> &into) {
        if (!map.contains(key))
            return true;
        const QCborValue text = map.value(key);
        if (!text.isString())
            return false;
        into = text.toString();
        return true;
    };
    switch (message.kind) {
    case Kind::draw: {
        const QCborValue notation = map.value(notationKey);
        const QCborValue source = map.value(sourceKey);
        const QCborValue dark = map.value(darkKey);
        const QCborValue index = map.value(indexKey);
        // The index is compared as a 64-bit number, so a value too large for int is refused here
        // instead of being cut short by the conversion below.
        if (!notation.isString() || notation.toString().size() > notationLimit || !source.isString() || !dark.isBool()
            || !index.isInteger() || index.toInteger() < 0 || index.toInteger() > std::numeric_limits<int>::max())
            return std::nullopt;
        message.notation = notation.toString();
        message.source = source.toString();
        message.dark = dark.toBool();
        message.index = int(index.toInteger());
        break;
    }
    case Kind::print: {
        const QCborValue rectangle = map.value(rectangleKey);
        if (!rectangle.isArray() || rectangle.toArray().size() != 4)
            return std::nullopt;
        double numbers[4];
        for (int i = 0; i < 4; ++i) {
            // Only finiteness is required; negative positions and sizes pass through unchanged.
            const auto number = finite(rectangle.toArray().at(i));
            if (!number)
                return std::nullopt;
            numbers[i] = *number;
        }
        message.rectangle = QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
        break;
    }
    case Kind::loaded:
        if (!optionalText(failureKey, message.failure))
            return std::nullopt;
        break;
    case Kind::drawn:
        if (!optionalText(failureKey, message.failure))
            return std::nullopt;
        if (!message.failure) {
            // Tests for the key rather than a type, so an explicit null is a valid value while a
            // missing one is an error.
            if (!map.contains(valueKey))
                return std::nullopt;
            message.value = map.value(valueKey).toVariant();
        }
        break;
    case Kind::printed:
        if (map.contains(pdfKey)) {
            const QCborValue pdf = map.value(pdfKey);
            if (!pdf.isByteArray())
                return std::nullopt;
            message.pdf = pdf.toByteArray();
        }
        break;
    case Kind::open:
    case Kind::close:
    case Kind::ended:
        break;
    }
    return message;
}

// Messages completed before a fault stay appended even when the result is false, so a caller can
// receive both from one call.
bool DiagramFrameReader::read(QByteArrayView bytes, QList<DiagramMessage> &messages)
{
    if (m_broken)
        return false;
    m_buffer.append(bytes.data(), bytes.size());
    while (m_buffer.size() - m_start >= 4) {
        const qsizetype length = qFromBigEndian<quint32>(m_buffer.constData() + m_start);
        // Judged as soon as the four length bytes are in, so an excessive length is refused
        // without first buffering its body.
        if (length == 0 || length > m_limit) {
            m_broken = true;
            break;
        }
        // An incomplete frame is no error. m_start stays at its length, which is read again when
        // more bytes come.
        if (m_buffer.size() - m_start - 4 < length)
            break;
        auto message = DiagramMessage::decode(QByteArrayView(m_buffer).sliced(m_start + 4, length));
        if (!message) {
            m_broken = true;
            break;
        }
        messages.append(std::move(*message));
        // With 306 bytes buffered and a payload of 300, m_start moves to 304; the 2 bytes left are
        // too few for a length, so the loop ends and they wait.
        m_start += 4 + length;
    }
    if (m_broken) {
        m_buffer.clear();
        m_start = 0;
        return false;
    }
    // Keeps the unread tail only: a large frame arriving in pieces is not copied over
    // and over.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 65536 && m_start * 2 > m_buffer.size()) {
        // Moves the tail only when the bytes already read exceed 64 KiB and half the buffer:
        // 70,000 read of 100,000 are removed, 70,000 of 200,000 stay for now.
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    return true;
}

// Needed before a new stream, as leftover bytes or the broken state would otherwise carry over
// into it. The size limit is kept.
void DiagramFrameReader::reset()
{
    m_buffer.clear();
    m_start = 0;
    m_broken = false;
}

} // namespace Tarvel
