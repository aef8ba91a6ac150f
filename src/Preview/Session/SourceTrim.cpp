/*
 * Finds the one stretch that differs between two sources by stripping what they share at both
 * ends, and prints such a replacement.
 */
#include "Preview/Session/SourceTrim.h"

#include "Platform/CommonEnds.h"

namespace Tarvel {

void PrintTo(const ByteReplacement &replacement, std::ostream *out)
{
    *out << '[' << replacement.range.start << ", " << replacement.range.end << ") <- \""
         << replacement.bytes.toStdString() << '"';
}

ByteReplacement trimmedReplacement(const QByteArray &before, const QByteArray &after)
{
    const qsizetype prefix = CommonEnds::prefix(QByteArrayView(before), QByteArrayView(after));
    // Passing prefix keeps shared bytes from counting twice: "aa" to "aaa" gives prefix 2, suffix
    // 0 and so [2, 2) <- "a".
    const qsizetype suffix = CommonEnds::suffix(QByteArrayView(before), QByteArrayView(after), prefix);
    ByteReplacement replacement;
    replacement.range = ByteRange{prefix, before.size() - suffix};
    replacement.bytes = after.mid(prefix, after.size() - suffix - prefix);
    return replacement;
}

} // namespace Tarvel
