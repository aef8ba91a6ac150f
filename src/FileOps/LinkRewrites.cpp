#include "FileOps/LinkRewrites_p.h"

#include "Workspace/LinkRewritePlanner.h"

#include <QByteArrayMatcher>

#include <algorithm>

namespace Tarvel::LinkRewrites {

namespace {

QList<LinkRewritePlanner::Move> plannerMoves(const QList<PageOperation::Move> &moves)
{
    QList<LinkRewritePlanner::Move> result;
    result.reserve(moves.size());
    for (const PageOperation::Move &move : moves)
        result.append({move.from, move.to});
    return result;
}

// A page that does not move can link to a moved item only by naming it: its last
// component (in either normal form), or some of it percent-encoded. Only such pages
// need parsing, which keeps a rename plan of a large folder fast.
class NameFilter
{
public:
    explicit NameFilter(const QList<PageOperation::Move> &moves)
    {
        for (const PageOperation::Move &move : moves) {
            const QString name = move.from.mid(move.from.lastIndexOf(u'/') + 1);
            for (const auto form : {QString::NormalizationForm_C, QString::NormalizationForm_D})
                m_names.append(QByteArrayMatcher(name.normalized(form).toUtf8()));
        }
    }

    bool mayLink(const QByteArray &bytes) const
    {
        if (bytes.contains('%'))
            return true;
        return std::any_of(m_names.cbegin(), m_names.cend(),
                           [&](const QByteArrayMatcher &name) { return name.indexIn(bytes) >= 0; });
    }

private:
    QList<QByteArrayMatcher> m_names;
};

} // namespace

QString movedPath(const QString &path, const QList<PageOperation::Move> &moves)
{
    return LinkRewritePlanner::movedPath(path, plannerMoves(moves));
}

Plan plan(const QList<PageOperation::Move> &moves, const PageSnapshot &snapshot)
{
    const QList<LinkRewritePlanner::Move> planned = plannerMoves(moves);
    const NameFilter filter(moves);
    QMap<QString, QByteArray> pages;
    for (auto page = snapshot.cbegin(); page != snapshot.cend(); ++page) {
        if (LinkRewritePlanner::movedPath(page.key(), planned) != page.key() || filter.mayLink(page.value()))
            pages.insert(page.key(), page.value());
    }
    const LinkRewritePlanner::Plan rewrites = LinkRewritePlanner::plan(planned, pages);

    Plan result;
    for (auto it = rewrites.edits.cbegin(); it != rewrites.edits.cend(); ++it) {
        QList<Edit> edits;
        edits.reserve(it.value().size());
        for (const LinkRewritePlanner::Edit &edit : it.value())
            edits.append({edit.range, edit.replacement.toUtf8()});
        result.edits.insert(it.key(), edits);
    }
    for (auto it = rewrites.movedFiles.cbegin(); it != rewrites.movedFiles.cend(); ++it)
        result.movedFiles.insert(it.key(), it.value());
    return result;
}

std::optional<QByteArray> applyEdits(const QList<Edit> &edits, const QByteArray &bytes)
{
    QList<LinkRewritePlanner::Edit> planned;
    planned.reserve(edits.size());
    for (const Edit &edit : edits)
        planned.append({edit.range, QString::fromUtf8(edit.replacement)});
    return LinkRewritePlanner::applyEdits(planned, bytes);
}

} // namespace Tarvel::LinkRewrites
