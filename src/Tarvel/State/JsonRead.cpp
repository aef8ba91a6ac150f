/*
 * Turns the bytes of a state file into JSON values and those into typed C++ values, with nothing
 * as the answer to whatever does not fit. A caller first runs parse over the whole text, then
 * hands single members to the typed readers. The readers do not convert between types: the text
 * "3" is no number, and 1 is no boolean. They hold no state, and a missing member reaches them as
 * an undefined value, which each of them refuses.
 */
#include "Tarvel/State/JsonRead_p.h"

#include "Platform/Utf8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <cmath>

namespace Tarvel::JsonRead {

bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high unit followed by a low one is a pair, so the extra step skips its second half;
        // otherwise that half would be taken for a lone one in the next round. In D83D DE00 D83D
        // the first two pass and the third gives true.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

namespace {

// The value without the entries that hold a lone surrogate; nothing when the value
// itself is such a text or an array holding one.
std::optional<QJsonValue> withoutLoneSurrogates(const QJsonValue &value)
{
    if (value.isString())
        return hasLoneSurrogate(value.toString()) ? std::nullopt : std::optional<QJsonValue>(value);
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &each : value.toArray()) {
            const auto kept = withoutLoneSurrogates(each);
            // One bad element rejects the whole array, since dropping it would shift the later
            // elements to other positions.
            if (!kept)
                return std::nullopt;
            array.append(*kept);
        }
        return array;
    }
    if (!value.isObject())
        return value;
    const QJsonObject object = value.toObject();
    QJsonObject kept;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (hasLoneSurrogate(it.key()))
            continue;
        // A rejected member is left out while its siblings stay; a nested object is never
        // rejected, it only loses members.
        if (const auto member = withoutLoneSurrogates(it.value()))
            kept.insert(it.key(), *member);
    }
    return kept;
}

} // namespace

std::optional<QJsonValue> parse(const QByteArray &bytes)
{
    // Qt's parser lets some ill-formed UTF-8 through (encoded surrogates).
    if (!Utf8::isValid(bytes))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // Only an escape can make a lone surrogate: the bytes are valid UTF-8.
    const bool escapes = bytes.contains("\\u");
    if (document.isObject())
        return escapes ? withoutLoneSurrogates(document.object()) : QJsonValue(document.object());
    if (document.isArray())
        return escapes ? withoutLoneSurrogates(document.array()) : QJsonValue(document.array());
    // Qt 6 wraps a top-level scalar too; none of our files is one.
    return std::nullopt;
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Integers are held as 64-bit values, and going through double would round those beyond 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        return std::nullopt;
    // The tests above come first because converting a double outside the range of qint64 is
    // undefined behaviour.
    return static_cast<qint64>(number);
}

std::optional<double> number(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<bool> boolean(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QString> string(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> stringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

std::optional<QUuid> uuid(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // QUuid::fromString takes other spellings too, such as one in braces, so the length, the
    // hyphen places and the hex digits are checked first.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hexDigit)
            return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

} // namespace Tarvel::JsonRead
