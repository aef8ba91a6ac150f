#include "FileOps/LinkRewrites_p.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Workspace/LinkRewritePlanner.h"
#include "Platform/UnicodeText.h"


#include <algorithm>
#include <cstring>
#include <mutex>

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
            for (const auto form : {QString::NormalizationForm_C, QString::NormalizationForm_D}) {
                const QByteArray bytes = name.normalized(form).toUtf8();
                if (!bytes.isEmpty() && !m_names.contains(bytes))
                    m_names.append(bytes);
            }
        }
    }

    bool mayLink(const QByteArray &bytes) const
    {
        if (std::memchr(bytes.constData(), '%', size_t(bytes.size())))
            return true;
        return std::any_of(m_names.cbegin(), m_names.cend(), [&](const QByteArray &name) {
            return ::memmem(bytes.constData(), size_t(bytes.size()), name.constData(), size_t(name.size()));
        });
    }

private:
    QList<QByteArray> m_names;
};

// The links of recently planned pages by path, kept with the bytes they came from
// (holding those bytes keeps their address unique): the rename sheet plans again on
// every keystroke over the same snapshot, and parsing dominates a plan.
class LinkCache
{
public:
    QList<PageLink> links(const QString &path, const QByteArray &bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_entries.constFind(path);
            if (found != m_entries.constEnd() && found->bytes.constData() == bytes.constData()
                && found->bytes.size() == bytes.size())
                return found->links;
        }
        const QList<PageLink> links = LinkRewritePlanner::rewritableLinks(MarkdownDocument(bytes, false));
        std::lock_guard lock(m_mutex);
        if (m_entries.size() >= maximumEntries)
            m_entries.clear();
        m_entries.insert(path, {bytes, links});
        return links;
    }

private:
    static constexpr qsizetype maximumEntries = 20000;
    struct Entry
    {
        QByteArray bytes;
        QList<PageLink> links;
    };
    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
};

QList<PageLink> cachedLinks(const QString &path, const QByteArray &bytes)
{
    static LinkCache cache;
    return cache.links(path, bytes);
}

} // namespace

QString movedPath(const QString &path, const QList<PageOperation::Move> &moves)
{
    return LinkRewritePlanner::movedPath(path, plannerMoves(moves));
}

Plan plan(const QList<PageOperation::Move> &moves, const PageSnapshot &snapshot)
{
    const QList<LinkRewritePlanner::Move> planned = plannerMoves(moves);
    const NameFilter filter(moves);
    Plan result;
    for (auto page = snapshot.cbegin(); page != snapshot.cend(); ++page) {
        const QString &path = page.key();
        const QString movedPage = LinkRewritePlanner::movedPath(path, planned);
        const bool pageMoves = !UnicodeText::same(movedPage, path);
        if (pageMoves)
            result.movedFiles.insert(path, movedPage);
        else if (!filter.mayLink(page.value()))
            continue;

        QList<Edit> edits;
        QList<LinkRewritePlanner::Unresolved> unresolved;
        for (const LinkRewritePlanner::Edit &edit :
             LinkRewritePlanner::editsForPage(path, movedPage, cachedLinks(path, page.value()), planned, &unresolved))
            edits.append({edit.range, edit.replacement.toUtf8()});
        for (const LinkRewritePlanner::Unresolved &link : std::as_const(unresolved))
            result.unresolved[path].append(link.destination);
        if (!edits.isEmpty())
            result.edits.insert(movedPage, edits);
    }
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
