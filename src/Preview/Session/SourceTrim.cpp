#include "Preview/Session/SourceTrim.h"

#include <algorithm>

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
    qsizetype prefix = 0;
    while (prefix < shorter && a[prefix] == b[prefix])
        ++prefix;
    qsizetype suffix = 0;
    const qsizetype suffixLimit = shorter - prefix;
    while (suffix < suffixLimit && a[before.size() - 1 - suffix] == b[after.size() - 1 - suffix])
        ++suffix;
    ByteReplacement replacement;
    replacement.range = ByteRange{prefix, before.size() - suffix};
    replacement.bytes = after.mid(prefix, after.size() - suffix - prefix);
    return replacement;
}

} // namespace Tarvel
