/*
 * Validates, decodes and steps through UTF-8 bytes. The validator skips ASCII a word at a time and
 * judges other sequences by the lead byte, which fixes the length and the allowed range of the
 * second byte. The step function uses the same lead ranges, and decoding is left to Qt.
 */
#include "Platform/Utf8.h"

#include <cstdint>
#include <cstring>

namespace Tarvel::Utf8 {

bool isValid(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            // Copied because p + i may not be aligned for a 64-bit read. The mask finds a set top
            // bit in any of the eight bytes, whatever the byte order.
            std::memcpy(&word, p + i, sizeof word);
            if (word & 0x8080808080808080u)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // overlong
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90; // overlong
            else if (c == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        // Must come before the continuation bytes are read: E2 82 at the end of a view makes i + 3
        // exceed n and fails here.
        if (i + length > n)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

QString decodeRepairing(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes);
}

int sequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 1;
}

} // namespace Tarvel::Utf8
