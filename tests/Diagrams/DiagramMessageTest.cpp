/*
 * Checks the wire format between the program and the drawing process from both ends. Messages
 * become frames, a length followed by a CBOR map, and DiagramFrameReader collects bytes until a
 * frame is complete, then appends the decoded message to the caller's list. The first tests demand
 * that messages come back equal however the stream is cut. The later ones spoil single payloads
 * for decode() and whole frames for the reader, which stays broken after the first bad one.
 */
#include "Diagrams/DiagramHost/DiagramMessage.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Tarvel;
using Kind = DiagramMessage::Kind;

namespace {

// Samples for the round trip, with several variants where a kind has more than one outcome: a
// drawn answer may hold a value, an engine's error inside the value, a failure text, or none of
// these.
QList<DiagramMessage> everyKind()
{
    DiagramMessage draw = DiagramMessage::of(Kind::draw, 3, 7);
    draw.notation = QStringLiteral("mermaid");
    // Holds Cyrillic, a symbol and an embedded zero character. QStringLiteral takes its length
    // from the literal, so the text goes on past the zero and a reader that stops there would lose
    // the x.
    draw.source = QStringLiteral("graph TD\n  A[Старт ✓] --> B\u0000x");
    draw.dark = true;
    draw.index = 12;
    DiagramMessage print = DiagramMessage::of(Kind::print, 3, 8);
    // A negative, a fractional and a very small number: 1e-3 has no exact binary form, so equality
    // needs the doubles to cross without rounding.
    print.rectangle = QRectF(-2.5, 4, 640.25, 1e-3);
    DiagramMessage loaded = DiagramMessage::of(Kind::loaded, 3);
    DiagramMessage loadFailed = DiagramMessage::of(Kind::loaded, 4);
    loadFailed.failure = QStringLiteral("The drawing page did not load");
    DiagramMessage drawn = DiagramMessage::of(Kind::drawn, 3, 7);
    drawn.value = QVariantMap{{QStringLiteral("x"), 3}, {QStringLiteral("y"), 4.5},
                              {QStringLiteral("width"), 10.25}, {QStringLiteral("height"), 20}};
    DiagramMessage engineError = DiagramMessage::of(Kind::drawn, 3, 9);
    engineError.value = QVariantMap{{QStringLiteral("error"), QStringLiteral("Parse error on line 2")}};
    DiagramMessage thrown = DiagramMessage::of(Kind::drawn, 3, 10);
    thrown.failure = QStringLiteral("ReferenceError: x is not defined");
    DiagramMessage nothing = DiagramMessage::of(Kind::drawn, 3, 11); // a script that gave no value
    DiagramMessage printed = DiagramMessage::of(Kind::printed, 3, 8);
    // The length is given because the bytes hold a zero after the line break; measured as a C
    // string, the data would end after 9 bytes.
    printed.pdf = QByteArray("%PDF-1.4\n\0\xff binary", 19);
    DiagramMessage notPrinted = DiagramMessage::of(Kind::printed, 3, 12);
    DiagramMessage emptyPdf = DiagramMessage::of(Kind::printed, 3, 13);
    emptyPdf.pdf = QByteArray();
    return {DiagramMessage::opening(3), DiagramMessage::closing(4), draw, print, loaded, loadFailed, drawn,
            engineError, thrown, nothing, printed, notPrinted, emptyPdf, DiagramMessage::of(Kind::ended, 5)};
}

// Puts a four-byte big-endian length before any payload, valid or not: "abc" becomes 00 00 00 03
// 61 62 63. The uninitialized bytes are all overwritten by the length.
QByteArray frameOf(const QByteArray &payload)
{
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

QByteArray cbor(const QCborMap &map)
{
    return map.toCborValue().toCbor();
}

} // namespace

// Every kind of message comes back equal, whether the stream arrives whole or one
// byte at a time.
TEST(DiagramMessage, EveryKindSurvivesTheStreamWholeOrByteByByte)
{
    const QList<DiagramMessage> messages = everyKind();
    QByteArray stream;
    for (const DiagramMessage &message : messages)
        stream += message.frame();

    DiagramFrameReader whole;
    QList<DiagramMessage> read;
    ASSERT_TRUE(whole.read(stream, read));
    // Stops the test on a wrong count, since the loop below indexes read by the positions in
    // messages.
    ASSERT_EQ(read.size(), messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
        EXPECT_EQ(read[i], messages[i]) << "message " << i;

    DiagramFrameReader pieces;
    QList<DiagramMessage> trickled;
    // A partial frame is no error: read() returns true and the list grows only when a frame's last
    // byte arrives.
    for (qsizetype i = 0; i < stream.size(); ++i)
        ASSERT_TRUE(pieces.read(QByteArrayView(stream).sliced(i, 1), trickled));
    EXPECT_EQ(trickled, messages);
}

// A large source crosses in many reads and comes out intact.
TEST(DiagramMessage, LargeSourceCrossesInPieces)
{
    DiagramMessage draw = DiagramMessage::of(Kind::draw, 1, 1);
    draw.notation = QStringLiteral("drawio");
    // Each letter takes two bytes in UTF-8, so the frame is a little over 6,000,000 bytes and
    // needs 92 reads of up to 65536.
    draw.source = QString(3'000'000, QChar(u'ж'));
    const QByteArray stream = draw.frame();
    DiagramFrameReader reader;
    QList<DiagramMessage> read;
    // The last piece is shorter, and sliced() must not reach past the end of the stream.
    for (qsizetype at = 0; at < stream.size(); at += 65536)
        ASSERT_TRUE(reader.read(QByteArrayView(stream).sliced(at, std::min<qsizetype>(65536, stream.size() - at)), read));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first(), draw);
}

// Payloads that are not messages: each is refused.
TEST(DiagramMessage, MalformedPayloadsAreRefused)
{
    // The three fields shared by the payloads below: kind, page and call, with page and call set
    // to 1.
    const auto base = [](Kind kind) {
        QCborMap map;
        map.insert(QStringLiteral("k"), int(kind));
        map.insert(QStringLiteral("p"), 1);
        map.insert(QStringLiteral("c"), 1);
        return map;
    };
    QCborMap draw = base(Kind::draw);
    draw.insert(QStringLiteral("n"), QStringLiteral("mermaid"));
    draw.insert(QStringLiteral("s"), QStringLiteral("graph TD"));
    draw.insert(QStringLiteral("d"), false);
    draw.insert(QStringLiteral("i"), 0);
    // Without this check a case could be refused for a fault in the common fields, and the table
    // would prove nothing.
    ASSERT_TRUE(DiagramMessage::decode(cbor(draw))) << "the well-formed draw the cases spoil";

    // Takes the map by value, so each case spoils its own copy and draw stays well-formed.
    // Inserting an existing key replaces its value.
    const auto with = [](QCborMap map, const char *key, const QCborValue &value) {
        map.insert(QString::fromLatin1(key), value);
        return map;
    };
    const auto without = [](QCborMap map, const char *key) {
        map.remove(QString::fromLatin1(key));
        return map;
    };
    // Most draw cases differ from the accepted map in one field, so a refusal points at that
    // field. The index 1 << 40 fits the 64-bit CBOR integer but not an int, so it must be checked
    // before it is narrowed.
    const struct
    {
        const char *name;
        QByteArray payload;
    } cases[] = {
        {"not CBOR", QByteArrayLiteral("\xff\xfe garbage")},
        {"truncated", cbor(draw).chopped(3)},
        {"trailing bytes", cbor(draw) + QByteArrayLiteral("\x01")},
        {"an array", QCborValue(QCborArray{1, 2}).toCbor()},
        {"unknown kind", cbor(with(draw, "k", 99))},
        {"kind as text", cbor(with(draw, "k", QStringLiteral("draw")))},
        {"page zero", cbor(with(draw, "p", 0))},
        {"negative page", cbor(with(draw, "p", -4))},
        {"page as a double", cbor(with(draw, "p", 1.5))},
        {"no call", cbor(without(draw, "c"))},
        {"source as bytes", cbor(with(draw, "s", QByteArray("graph")))},
        {"no source", cbor(without(draw, "s"))},
        {"dark as a number", cbor(with(draw, "d", 1))},
        {"negative index", cbor(with(draw, "i", -1))},
        {"index beyond int", cbor(with(draw, "i", qint64(1) << 40))},
        {"long notation", cbor(with(draw, "n", QString(65, u'm')))},
        {"rectangle of three", cbor(with(base(Kind::print), "r", QCborArray{1, 2, 3}))},
        {"rectangle with text", cbor(with(base(Kind::print), "r", QCborArray{1, 2, 3, QStringLiteral("4")}))},
        {"infinite rectangle", cbor(with(base(Kind::print), "r", QCborArray{1, 2, qInf(), 4}))},
        {"drawn without value or failure", cbor(base(Kind::drawn))},
        {"failure as a number", cbor(with(base(Kind::loaded), "f", 3))},
        {"pdf as text", cbor(with(base(Kind::printed), "b", QStringLiteral("%PDF")))},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(DiagramMessage::decode(c.payload)) << c.name;
}

// An empty frame, one over the limit, or one that is not a message breaks the stream:
// the messages before it are read, nothing after it.
TEST(DiagramMessage, BadFramesBreakTheStream)
{
    const QByteArray good = DiagramMessage::opening(1).frame();
    const QByteArray after = DiagramMessage::closing(1).frame();
    const struct
    {
        const char *name;
        QByteArray frame;
    } cases[] = {
        {"empty frame", QByteArray(4, '\0')},
        {"over the limit", frameOf(QByteArray(4097, 'x'))},
        {"four gigabytes announced", QByteArrayLiteral("\xff\xff\xff\xff")},
        {"not a message", frameOf(QByteArrayLiteral("abc"))},
    };
    for (const auto &c : cases) {
        // The low limit lets a payload of 4097 bytes count as too long. The prefix ff ff ff ff
        // announces 4294967295 bytes and must be refused from the length alone, as no such payload
        // follows.
        DiagramFrameReader reader(4096);
        QList<DiagramMessage> read;
        // Good, bad and good frames arrive in one call: it returns false, yet the message before
        // the bad frame has been appended.
        EXPECT_FALSE(reader.read(good + c.frame + after, read)) << c.name;
        EXPECT_TRUE(reader.broken()) << c.name;
        ASSERT_EQ(read.size(), 1) << c.name;
        EXPECT_EQ(read.first(), DiagramMessage::opening(1)) << c.name;
        // A broken reader refuses even a valid frame, because after a bad length it can't know
        // where the next frame starts.
        EXPECT_FALSE(reader.read(after, read)) << c.name;
        EXPECT_EQ(read.size(), 1) << c.name;
    }
    // Just under the limit is still a frame (and then not a message).
    DiagramFrameReader reader(4096);
    QList<DiagramMessage> read;
    // The length announces 4096 bytes, exactly the limit, and is accepted. With the last byte held
    // back the frame stays incomplete, so its payload is not decoded yet.
    EXPECT_TRUE(reader.read(frameOf(QByteArray(4096, 'x')).chopped(1), read));
}
