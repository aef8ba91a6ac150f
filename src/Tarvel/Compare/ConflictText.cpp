/*
 * Turns a conflict into the editor's starting text, and the written text back into page bytes that
 * keep the blank line parting the passage from the next.
 */
#include "Tarvel/Compare/ConflictText.h"

namespace Tarvel::ConflictText {

namespace {

QString joined(const QList<BlockMerge::Unit> &units)
{
    QString text;
    for (const BlockMerge::Unit &unit : units)
        text += QString::fromUtf8(unit.bytes);
    return text;
}

} // namespace

QString prefill(const BlockMerge::Conflict &conflict)
{
    const QString disk = joined(conflict.disk);
    const QString mine = joined(conflict.mine);
    return disk + (disk.endsWith(QLatin1String("\n\n")) ? QString() : QStringLiteral("\n")) + mine;
}

QByteArray accepted(const BlockMerge::Conflict &conflict, const QString &text)
{
    QByteArray bytes = text.toUtf8();
    const QList<BlockMerge::Unit> &replaced = conflict.mine.isEmpty() ? conflict.disk : conflict.mine;
    // Both sides are empty, so there is no ending to match.
    if (replaced.isEmpty())
        return bytes;
    const QString last = QString::fromUtf8(replaced.constLast().bytes);
    const QLatin1String blank("\n\n");
    // Whether the user wrote "New" or "New\n", the stored bytes become "New\n\n".
    if (last.endsWith(blank) && !text.endsWith(blank))
        bytes += text.endsWith(u'\n') ? QByteArray("\n") : QByteArray("\n\n");
    return bytes;
}

} // namespace Tarvel::ConflictText
