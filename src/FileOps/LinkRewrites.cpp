#include "FileOps/LinkRewrites_p.h"

#include "MarkdownCore/LinkTarget.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/PageLinks.h"

#include <QByteArrayMatcher>

#include <algorithm>

namespace Tarvel::LinkRewrites {

namespace {

// A page that is not itself moved can link to a moved item only by naming it (or
// percent-encoding some of its name), so the rest need no parse.
bool mayLinkTo(const QByteArray &bytes, const QList<QByteArrayMatcher> &names)
{
    if (bytes.contains('%'))
        return true;
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QByteArrayMatcher &name) { return name.indexIn(bytes) >= 0; });
}

} // namespace

QString movedPath(const QString &path, const QList<PageOperation::Move> &moves)
{
    for (const PageOperation::Move &move : moves) {
        if (path == move.from)
            return move.to;
        if (path.size() > move.from.size() && path.startsWith(move.from) && path.at(move.from.size()) == u'/'
            && !move.from.isEmpty())
            return move.to + path.mid(move.from.size());
    }
    return path;
}

Plan plan(const QList<PageOperation::Move> &moves, const PageSnapshot &snapshot)
{
    Plan result;
    QList<QByteArrayMatcher> names;
    for (const PageOperation::Move &move : moves)
        names.append(QByteArrayMatcher(move.from.mid(move.from.lastIndexOf(u'/') + 1).toUtf8()));

    for (auto page = snapshot.cbegin(); page != snapshot.cend(); ++page) {
        const QString &oldPath = page.key();
        const QString newPath = movedPath(oldPath, moves);
        if (newPath != oldPath)
            result.movedFiles.insert(oldPath, newPath);
        else if (!mayLinkTo(page.value(), names))
            continue;

        const QByteArray &bytes = page.value();
        const MarkdownDocument document(bytes, false);
        QList<Edit> edits;
        for (const PageLink &link : PageLinks::extract(document)) {
            if (link.kind == PageLink::Kind::autolink || !link.destinationRange)
                continue;
            const ByteRange range = *link.destinationRange;
            if (std::any_of(edits.cbegin(), edits.cend(), [&](const Edit &edit) { return edit.range == range; }))
                continue; // reference links share their definition's destination
            const QString written = PageLinks::unescaped(bytes, range);
            const LinkTarget target = LinkTarget::classify(written, oldPath);
            if (target.tag != LinkTarget::Tag::documentation || target.path.isEmpty())
                continue;
            const QString newTarget = movedPath(target.path, moves);
            if (newTarget == target.path && newPath == oldPath)
                continue;
            const bool rooted = written.trimmed().startsWith(u'/');
            const QString replacement = rooted
                                            ? LinkTarget::rootedDestination(newTarget, target.anchor, target.query)
                                            : LinkTarget::relativeDestination(newPath, newTarget, target.anchor,
                                                                              target.query);
            if (replacement.toUtf8() == bytes.mid(range.start, range.size()))
                continue;
            edits.append({range, replacement.toUtf8()});
        }
        if (edits.isEmpty())
            continue;
        std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.range.start < b.range.start; });
        result.edits.insert(newPath, edits);
    }
    return result;
}

QByteArray applyEdits(const QList<Edit> &edits, const QByteArray &bytes)
{
    QByteArray result;
    result.reserve(bytes.size());
    qsizetype at = 0;
    for (const Edit &edit : edits) {
        if (edit.range.start < at || edit.range.end > bytes.size())
            continue; // overlapping or out of range: leave that link as it is
        result.append(bytes.constData() + at, edit.range.start - at);
        result.append(edit.replacement);
        at = edit.range.end;
    }
    result.append(bytes.constData() + at, bytes.size() - at);
    return result;
}

} // namespace Tarvel::LinkRewrites
