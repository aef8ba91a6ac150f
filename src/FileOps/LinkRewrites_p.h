#pragma once

#include "FileOps/PageOperation.h"
#include "FileOps/PageSnapshot.h"
#include "MarkdownCore/ByteRange.h"

#include <QHash>
#include <QList>

#include <optional>

// The page planner's view of the folder's link rewrite planner: plan values and page
// snapshots as this module holds them.
namespace Tarvel::LinkRewrites {

struct Edit
{
    ByteRange range;
    QByteArray replacement;
    friend bool operator==(const Edit &, const Edit &) = default;
};

struct Plan
{
    QHash<QString, QList<Edit>> edits;    // by page path after the moves, ordered by range
    QHash<QString, QString> movedFiles;   // old path -> new path of relocated snapshot files
    // Links the moves break that have no destination to rewrite in place: page path
    // before the moves -> their destinations, in link order.
    QHash<QString, QStringList> unresolved;
};

// The `to` of the first move whose `from` is the path, or the path re-rooted under a
// moved folder that holds it; else the path.
QString movedPath(const QString &path, const QList<PageOperation::Move> &moves);

// Edits that make every link into or out of a moved file reach its old target from
// its new place, fragments and queries kept. Reads only the snapshot.
Plan plan(const QList<PageOperation::Move> &moves, const PageSnapshot &snapshot);

// None when the edits overlap or leave the bytes.
std::optional<QByteArray> applyEdits(const QList<Edit> &edits, const QByteArray &bytes);

} // namespace Tarvel::LinkRewrites
