#pragma once

#include <QStringView>

#include <vector>

namespace Tarvel {

// UTF-8 bytes of a UTF-16 text. A high surrogate counts nothing and its pair's four
// bytes come with the low half, so a prefix that ends inside a pair is as long as
// the text before the pair; a lone low surrogate counts as U+FFFD would.
inline qint64 utf8Width(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c))
        return 0;
    if (QChar::isLowSurrogate(c))
        return i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()) ? 4 : 3;
    return 3;
}

inline qint64 utf8Length(QStringView text)
{
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes += utf8Width(text, i);
    return bytes;
}

// utf8Length of every prefix of text, the empty one first.
inline std::vector<qint64> utf8PrefixLengths(QStringView text)
{
    std::vector<qint64> lengths(size_t(text.size()) + 1, 0);
    for (qsizetype i = 0; i < text.size(); ++i)
        lengths[size_t(i) + 1] = lengths[size_t(i)] + utf8Width(text, i);
    return lengths;
}

} // namespace Tarvel
