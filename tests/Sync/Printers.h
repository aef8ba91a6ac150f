#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Byte arrays and texts print as quoted text in failures, not as lists of bytes.
inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
