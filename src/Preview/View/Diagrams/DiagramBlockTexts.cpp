/*
 * Turns a notation and a failed drawing into words for the reader. diagramFailureText picks the
 * sentence by the kind of failure and, for engine and host failures, fills in one short line that
 * diagramFailureDetail cuts from the raw message. The functions keep no state between calls, so
 * their order does not matter.
 */
#include "Preview/View/Diagrams/DiagramBlockTexts.h"

#include <QCoreApplication>
#include <QStringList>

namespace Tarvel {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029: return true;
    default: return false;
    }
}

// Unicode white space other than line breaks, from both ends.
QString trimSpaces(const QString &piece)
{
    qsizetype start = 0;
    qsizetype end = piece.size();
    while (start < end && piece.at(start).isSpace() && !isLineBreak(piece.at(start)))
        ++start;
    while (end > start && piece.at(end - 1).isSpace() && !isLineBreak(piece.at(end - 1)))
        --end;
    return piece.mid(start, end - start);
}

} // namespace

QString diagramDisplayName(DiagramNotation notation)
{
    if (notation == DiagramNotation::Case::math)
        return QCoreApplication::translate("Preview", "Formula");
    return notation.title();
}

QString diagramDescription(DiagramNotation notation)
{
    if (notation == DiagramNotation::Case::math)
        return diagramDisplayName(notation);
    return QCoreApplication::translate("Preview", "%1 diagram").arg(diagramDisplayName(notation));
}

QString diagramFailureDetail(const QString &message)
{
    QStringList pieces;
    QString current;
    // Blank pieces are dropped, so the empty piece between a CR and its LF adds nothing.
    const auto flush = [&] {
        const QString trimmed = trimSpaces(current);
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
        current.clear();
    };
    for (QChar c : message) {
        if (isLineBreak(c))
            flush();
        else
            current.append(c);
    }
    flush();
    // A message of nothing but blanks and line breaks comes back as it is.
    if (pieces.isEmpty())
        return message;
    QString detail = pieces.first();
    if (detail.endsWith(u':') && pieces.size() >= 2)
        detail += u' ' + pieces.last();
    // 200 characters stay whole; 201 become 199 and the ellipsis, so the result never exceeds 200.
    if (detail.size() >= 201)
        detail = detail.left(199) + QChar(0x2026);
    return detail;
}

std::optional<QString> diagramFailureText(const DiagramFailure &failure, DiagramNotation notation)
{
    using Kind = DiagramFailure::Kind;
    switch (failure.kind) {
    case Kind::engine:
    case Kind::host: {
        const QString detail = diagramFailureDetail(failure.message);
        if (notation == DiagramNotation::Case::math)
            return QCoreApplication::translate("Preview", "Can’t draw this formula: %1").arg(detail);
        return QCoreApplication::translate("Preview", "Can’t draw this %1 diagram: %2")
            .arg(diagramDisplayName(notation), detail);
    }
    case Kind::tooLarge: return QCoreApplication::translate("Preview", "This diagram is too large to draw.");
    case Kind::tooSlow: return QCoreApplication::translate("Preview", "This diagram took too long to draw.");
    // Callers must expect no value here; DiagramFiles puts a general sentence in its place.
    case Kind::cancelled: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace Tarvel
