#pragma once

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageTextBuilder.h"

#include <memory>

namespace Tarvel::PageTextSupport {

// The attachment character and attribute value makers the builder's files share.
inline QString objectCharacter()
{
    return QString(QChar(PageAttachment::character));
}

inline AttributeValue object(std::shared_ptr<AttributeObject> value)
{
    return AttributeValue(std::move(value));
}

inline AttributeValue integer(qint64 value)
{
    return AttributeValue(value);
}

// The prefix and the number's decimal digits, as the prefix and QString::number
// give them, in one allocation and without the locale's number formatting.
inline QString numbered(QLatin1String prefix, qint64 number)
{
    if (number < 0)
        return prefix + QString::number(number);
    char digits[20];
    int count = 0;
    for (quint64 rest = quint64(number); count == 0 || rest != 0; rest /= 10)
        digits[count++] = char('0' + rest % 10);
    QString text(prefix.size() + count, Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : prefix)
        *out++ = QLatin1Char(c);
    while (count > 0)
        *out++ = QLatin1Char(digits[--count]);
    return text;
}

// The link values "tarvel-link:<index>" and "tarvel-task:<index>". Their characters
// are made once for the process, a block of indexes at a time, and each value
// refers to them: a page of many links makes no string of its own for each. Any
// thread.
QString linkValue(qint64 index);
QString taskValue(qint64 index);

} // namespace Tarvel::PageTextSupport
