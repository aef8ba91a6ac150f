/*
 * Gives the private clipboard records a fixed text form and reads them back, and brings pasted
 * line breaks to one kind. Writing is done by hand, character by character, while reading goes
 * through Qt's JSON parser and reports failure as an empty optional.
 */
#include "Preview/Clipboard/ClipboardFormats.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace Tarvel::ClipboardFormats {

QString pageLineBreaks(const QString &text, const QString &lineEnding)
{
    QString unified = text;
    // Pairs go first: replacing lone CRs before them would turn one CR LF into two breaks. With a
    // CR LF lineEnding, "a\rb\r\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(u'\r', u'\n');
    if (lineEnding != QLatin1String("\n"))
        unified.replace(u'\n', lineEnding);
    return unified;
}

QString jsonString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar character : text) {
        switch (character.unicode()) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'/': out += QLatin1String("\\/"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            if (character.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(character.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += character;
        }
    }
    out += u'"';
    return out;
}

std::optional<QJsonObject> readObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> stringMember(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    // toString() would turn a number or a missing member into an empty string, so the type is
    // tested first.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace Tarvel::ClipboardFormats
