/*
 * Gives the state tests shared helpers: file reading that yields a marker text instead of an
 * error, a UUID from a literal, and printers for Qt text in failure messages.
 */
#pragma once

#include "Platform/FileSystem.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <ostream>

namespace Tarvel::Testing {

inline QByteArray fixture(const QString &name)
{
    auto bytes = FileSystem::readAll(QStringLiteral(TARVEL_FIXTURES "/state/") + name);
    return std::holds_alternative<QByteArray>(bytes) ? std::get<QByteArray>(bytes) : QByteArray("<missing fixture>");
}

inline QByteArray fileContents(const QString &path)
{
    auto bytes = FileSystem::readAll(path);
    return std::holds_alternative<QByteArray>(bytes) ? std::get<QByteArray>(bytes) : QByteArray("<missing>");
}

inline QUuid uuid(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

} // namespace Tarvel::Testing

// The printers sit in Qt's namespace, where it has one, because gtest finds them through
// argument-dependent lookup.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}
QT_END_NAMESPACE
