#pragma once

#include "MarkdownCore/ByteRange.h"
#include "MarkdownCore/PageLink.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <ostream>

namespace Tarvel {

class MarkdownDocument;

// Keeps the links of a documentation folder reaching the same files when files move:
// plans the byte edits of link destinations without reading or writing any file.
// Paths are documentation paths; canonically equivalent spellings are one path.
namespace LinkRewritePlanner {

// A move of `from` to `to`; a folder moves everything beneath it.
struct Move
{
    QString from;
    QString to;
    friend bool operator==(const Move &, const Move &) = default;
};

struct Edit
{
    ByteRange range;     // UTF-8 byte offsets into the page as passed in, half-open
    QString replacement; // written as UTF-8
    friend bool operator==(const Edit &, const Edit &) = default;
};

struct Unresolved
{
    QString file;        // the page that holds the link, as it was before the moves
    QString destination; // as PageLink::destination gives it
    friend bool operator==(const Unresolved &, const Unresolved &) = default;
};

struct Plan
{
    // Page path after the moves -> its edits, ascending and disjoint. The ranges are
    // offsets into the bytes passed in under the page's path before the moves.
    QMap<QString, QList<Edit>> edits;
    // Path before -> path after, for every given page whose path changes.
    QMap<QString, QString> movedFiles;
    // By page path ascending, then in link order.
    QList<Unresolved> unresolved;
    friend bool operator==(const Plan &, const Plan &) = default;
};

// The links a move must keep reaching their files: every link of the page
// (PageLinks::extract) and, after them, each reference definition no link uses
// (a label used only inside code, or not at all), as a link with the definition's
// destination. A definition is rewritten once however many links use it.
QList<PageLink> rewritableLinks(const MarkdownDocument &document);

// pages: page path before the moves -> the page's bytes. Parses each page once.
Plan plan(const QList<Move> &moves, const QMap<QString, QByteArray> &pages);

// The edits of one page whose links are already extracted: `page` is its path
// before the moves, `movedPage` after. Links that cannot be rewritten are appended
// to `unresolved` when it is given. Ascending and disjoint.
QList<Edit> editsForPage(const QString &page, const QString &movedPage, const QList<PageLink> &links,
                         const QList<Move> &moves, QList<Unresolved> *unresolved = nullptr);

// The path after the moves; the first move that matches decides.
QString movedPath(const QString &path, const QList<Move> &moves);

// The bytes with the edits applied. None when an edit lies outside the bytes or is
// reversed, or when two edits overlap or start at the same offset.
std::optional<QByteArray> applyEdits(const QList<Edit> &edits, const QByteArray &bytes);

// The destination of a link of page `pagePath` that now leads to `targetPath`, in the
// style of the old destination (rooted or relative, trailing "/", query and fragment
// text kept as written). An angle-bracketed destination is written unencoded where
// that reads back the same and keeps the brackets valid.
QString rewrittenDestination(const QString &oldDestination, bool isAngleBracketed, const QString &pagePath,
                             const QString &targetPath, const std::optional<QString> &anchor,
                             const std::optional<QString> &query);

std::ostream &operator<<(std::ostream &out, const Move &move);
std::ostream &operator<<(std::ostream &out, const Edit &edit);
std::ostream &operator<<(std::ostream &out, const Unresolved &unresolved);
std::ostream &operator<<(std::ostream &out, const Plan &plan);

} // namespace LinkRewritePlanner
} // namespace Tarvel
