#pragma once

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

// The unchanged ends of two versions of a text or list: what an edit or a diff trims
// before it compares the rest.
namespace Tarvel::CommonEnds {

// The length of the longest common prefix of a and b (anything with size() and []).
template<class A, class B>
qsizetype prefix(const A &a, const B &b)
{
    const qsizetype shorter = std::min<qsizetype>(qsizetype(a.size()), qsizetype(b.size()));
    qsizetype length = 0;
    while (length < shorter && a[length] == b[length])
        ++length;
    return length;
}

// The length of the longest common suffix of a and b that leaves their first kept
// elements out (kept: a common prefix, which the suffix never overlaps).
template<class A, class B>
qsizetype suffix(const A &a, const B &b, qsizetype kept)
{
    const qsizetype n = qsizetype(a.size());
    const qsizetype m = qsizetype(b.size());
    const qsizetype limit = std::min(n, m) - kept;
    qsizetype length = 0;
    while (length < limit && a[n - 1 - length] == b[m - 1 - length])
        ++length;
    return length;
}

// Bytes are compared a block at a time first, then one by one in the block that differs.
inline constexpr qsizetype byteBlock = 256;

inline qsizetype prefix(QByteArrayView a, QByteArrayView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype length = 0;
    while (length + byteBlock <= shorter && std::memcmp(a.data() + length, b.data() + length, byteBlock) == 0)
        length += byteBlock;
    while (length < shorter && a[length] == b[length])
        ++length;
    return length;
}

inline qsizetype suffix(QByteArrayView a, QByteArrayView b, qsizetype kept)
{
    const qsizetype limit = std::min(a.size(), b.size()) - kept;
    const char *const aEnd = a.data() + a.size();
    const char *const bEnd = b.data() + b.size();
    qsizetype length = 0;
    while (length + byteBlock <= limit
           && std::memcmp(aEnd - length - byteBlock, bEnd - length - byteBlock, byteBlock) == 0)
        length += byteBlock;
    while (length < limit && aEnd[-1 - length] == bEnd[-1 - length])
        ++length;
    return length;
}

} // namespace Tarvel::CommonEnds
