#include "Preview/Session/SourceTrim.h"

#include <algorithm>
#include <cstring>

namespace Tarvel {

void PrintTo(const ByteReplacement &replacement, std::ostream *out)
{
    *out << '[' << replacement.range.start << ", " << replacement.range.end << ") <- \""
         << replacement.bytes.toStdString() << '"';
}

ByteReplacement trimmedReplacement(const QByteArray &before, const QByteArray &after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    const char *a = before.constData();
    const char *b = after.constData();
    // Whole blocks are compared first, then the bytes of the block that differs.
    constexpr qsizetype block = 64;
    qsizetype prefix = 0;
    while (prefix + block <= shorter && std::memcmp(a + prefix, b + prefix, block) == 0)
        prefix += block;
    while (prefix < shorter && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    const qsizetype suffixLimit = shorter - prefix;
    while (suffix + block <= suffixLimit
           && std::memcmp(a + before.size() - suffix - block, b + after.size() - suffix - block, block) == 0)
        suffix += block;
    while (suffix < suffixLimit && a[before.size() - 1 - suffix] == b[after.size() - 1 - suffix])
        ++suffix;
    ByteReplacement replacement;
    replacement.range = ByteRange{prefix, before.size() - suffix};
    replacement.bytes = after.mid(prefix, after.size() - suffix - prefix);
    return replacement;
}

} // namespace Tarvel
