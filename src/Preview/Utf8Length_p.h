#pragma once

#include <QStringView>

namespace Tarvel {

// UTF-8 bytes of a UTF-16 text. A high surrogate counts nothing and its pair's four
// bytes come with the low half, so a prefix that ends inside a pair is as long as
// the text before the pair; a lone low surrogate counts as U+FFFD would.
inline qint64 utf8Length(QStringView text)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c))
            continue;
        else if (QChar::isLowSurrogate(c))
            bytes += i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()) ? 4 : 3;
        else
            bytes += 3;
    }
    return bytes;
}

} // namespace Tarvel
