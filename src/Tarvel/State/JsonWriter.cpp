/*
 * Turns a JSON value into text by walking it depth first and appending to one shared byte array.
 * writeValue picks the branch by type, and the array and object writers call it back for their
 * contents with the depth raised by one. A false from writeNumber travels up through all the
 * callers and leaves the byte array half written; write then discards it.
 */
#include "Tarvel/State/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace Tarvel::JsonWriter {
namespace {

void writeString(QByteArray &out, const QString &text)
{
    static const char hexDigits[] = "0123456789abcdef";
    out += '"';
    const QByteArray bytes = text.toUtf8();
    for (const char c : bytes) {
        // The unsigned copy keeps bytes from 0x80 up positive; as a signed char they would fall
        // below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hexDigits[byte >> 4];
                out += hexDigits[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

bool writeNumber(QByteArray &out, const QJsonValue &value)
{
    // Stored integers are written from their 64-bit form, as the double below would lose digits
    // beyond 2^53.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        out += QByteArray::number(variant.toLongLong());
        return true;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return false;
    if (number == 0.0) {
        out += std::signbit(number) ? "-0" : "0";
        return true;
    }
    // The shortest digits that read back as the same double, so 0.1 stays 0.1 and does not grow to
    // seventeen digits.
    out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    return true;
}

void newline(QByteArray &out, Layout layout, int depth)
{
    if (layout == Layout::compact)
        return;
    out += '\n';
    out += QByteArray(2 * depth, ' ');
}

bool writeValue(QByteArray &out, const QJsonValue &value, Layout layout, int depth);

bool writeObject(QByteArray &out, const QJsonObject &object, Layout layout, int depth)
{
    if (object.isEmpty()) {
        out += "{}";
        return true;
    }
    // Unicode scalar order: UTF-8 bytes, not UTF-16 units.
    QList<QPair<QByteArray, QString>> keys;
    keys.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append({it.key().toUtf8(), it.key()});
    // U+FFFD starts with byte EF and U+1F600 with F0, so U+FFFD comes first; by UTF-16 units the
    // order would be reversed, D83D being below FFFD.
    std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    out += '{';
    bool first = true;
    for (const auto &[utf8, key] : keys) {
        if (!first)
            out += ',';
        first = false;
        // Contents sit one level deeper than their brackets: for an object at depth 1 the members
        // get four spaces and the closing brace two.
        newline(out, layout, depth + 1);
        writeString(out, key);
        out += layout == Layout::pretty ? " : " : ":";
        if (!writeValue(out, object.value(key), layout, depth + 1))
            return false;
    }
    newline(out, layout, depth);
    out += '}';
    return true;
}

bool writeArray(QByteArray &out, const QJsonArray &array, Layout layout, int depth)
{
    if (array.isEmpty()) {
        out += "[]";
        return true;
    }
    out += '[';
    bool first = true;
    for (const QJsonValue &element : array) {
        if (!first)
            out += ',';
        first = false;
        newline(out, layout, depth + 1);
        if (!writeValue(out, element, layout, depth + 1))
            return false;
    }
    newline(out, layout, depth);
    out += ']';
    return true;
}

bool writeValue(QByteArray &out, const QJsonValue &value, Layout layout, int depth)
{
    // JSON has no undefined value, so one is written as null.
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += "null"; return true;
    case QJsonValue::Bool: out += value.toBool() ? "true" : "false"; return true;
    case QJsonValue::Double: return writeNumber(out, value);
    case QJsonValue::String: writeString(out, value.toString()); return true;
    case QJsonValue::Array: return writeArray(out, value.toArray(), layout, depth);
    case QJsonValue::Object: return writeObject(out, value.toObject(), layout, depth);
    }
    return false;
}

} // namespace

std::optional<QByteArray> write(const QJsonValue &value, Layout layout)
{
    QByteArray out;
    if (!writeValue(out, value, layout, 0))
        return std::nullopt;
    return out;
}

} // namespace Tarvel::JsonWriter
