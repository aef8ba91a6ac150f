#pragma once

#include <QByteArrayView>

#include <cstring>

namespace Tarvel {

// Whether bytes hold first immediately followed by second. A byte search for first,
// far cheaper on a whole page than a two-byte pattern search; safe on empty bytes.
inline bool holdsPair(QByteArrayView bytes, char first, char second)
{
    if (bytes.isEmpty())
        return false;
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while ((at = static_cast<const char *>(std::memchr(at, first, size_t(end - at))))) {
        if (++at < end && *at == second)
            return true;
    }
    return false;
}

} // namespace Tarvel
