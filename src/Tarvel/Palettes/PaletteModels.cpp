/*
 * Produces the rows of two palettes on top of one shared base: a changed query goes through the
 * virtual recompute(), which replaces the rows and then selects the first selectable one. Quick
 * open matches its list of entries at once, while the search panel asks the index and fills its
 * rows in a callback guarded by a generation number and a cancel token. With a blank query both
 * list recent pages instead. Rows are stored before the selection moves, so a listener to the
 * selection finds the new rows in place.
 */
#include "Tarvel/Palettes/PaletteModels.h"

#include "Search/SearchIndex.h"
#include "Tarvel/Documents/FutureSupport_p.h"

#include <QPointer>

namespace Tarvel {

const PaletteRow *PaletteModel::selectedRow() const
{
    // The selection may lie past the end, because setRows() leaves it alone and setSelection()
    // takes any index. The pointer returned goes into m_rows and holds only until the rows are
    // next replaced.
    if (!m_selection || *m_selection < 0 || *m_selection >= m_rows.size())
        return nullptr;
    return &m_rows[*m_selection];
}

void PaletteModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Sent before the rows are recomputed: a listener sees the new query with the rows of the
    // previous one.
    Q_EMIT queryChanged();
    recompute();
}

void PaletteModel::setSelection(std::optional<qsizetype> selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void PaletteModel::selectFirst()
{
    setSelection(firstSelectableRow(m_rows));
}

void PaletteModel::moveSelection(qsizetype count)
{
    setSelection(movedSelection(m_rows, m_selection, count));
}

void PaletteModel::setRows(const QList<PaletteRow> &rows)
{
    const bool changed = !(rows == m_rows);
    m_rows = rows; // stored either way: command rows carry fresh actions
    if (changed)
        Q_EMIT rowsChanged();
}

QString PaletteModel::trimmed(const QString &query)
{
    qsizetype start = 0;
    qsizetype end = query.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(query[start]))
        ++start;
    while (end > start && blank(query[end - 1]))
        --end;
    return query.mid(start, end - start);
}

QuickOpenModel::QuickOpenModel(QList<QuickOpen::Entry> entries, Recent recent, QObject *parent)
    : PaletteModel(parent)
    , m_entries(std::move(entries))
    , m_recent(std::move(recent))
{
    // Runs here and not in the base constructor, where a virtual call would not reach this class.
    // The query is still empty, so this lists the recent pages.
    recompute();
}

void QuickOpenModel::recompute()
{
    const QString query = trimmed(this->query());
    QList<PaletteRow> rows;
    if (!query.isEmpty()) {
        for (const QuickOpen::Match &match : QuickOpen::match(query, m_entries, limit)) {
            rows.append({match.entry.id, PaletteRow::Kind::pageRow(match.entry.id), match.entry.title, match.ranges,
                         match.entry.location, match.entry.file, {}, {}});
        }
    } else {
        const QList<RecentPage> recent = m_recent ? m_recent() : QList<RecentPage>();
        if (!recent.isEmpty()) {
            rows.append({QStringLiteral("h-recent"), PaletteRow::Kind::header(), tr("Recently opened"), {}, {}, {}, {}, {}});
            for (const RecentPage &page : recent) {
                // The prefix sets the row's id apart from the page's own id, which travels in the
                // kind.
                rows.append({QStringLiteral("r-") + page.id, PaletteRow::Kind::pageRow(page.id), page.title, {},
                             page.location, page.file, {}, {}});
            }
        }
    }
    setRows(rows);
    // Runs even when the rows came out equal, so refresh() also takes a moved selection back to
    // the top.
    selectFirst();
}

SearchPanelModel::SearchPanelModel(SearchIndex &index, Recent recent, Commands commands, Section section,
                                   QObject *parent)
    : PaletteModel(parent)
    , m_index(index)
    , m_recent(std::move(recent))
    , m_commands(std::move(commands))
    , m_section(std::move(section))
{
    recompute();
}

SearchPanelModel::~SearchPanelModel()
{
    m_cancel.cancel();
}

void SearchPanelModel::cancelSearch()
{
    m_cancel.cancel();
    // The callback of the running search now returns before it changes anything, so it will not
    // reset m_searching either; that has to happen here.
    ++m_generation;
    m_searching = false;
}

QList<PaletteRow> SearchPanelModel::recentRows() const
{
    QList<PaletteRow> rows;
    const QList<RecentPage> recent = m_recent ? m_recent() : QList<RecentPage>();
    if (recent.isEmpty())
        return rows;
    rows.append({QStringLiteral("h-recent"), PaletteRow::Kind::header(), tr("Recently Opened"), {}, {}, {}, {}, {}});
    for (const RecentPage &page : recent) {
        rows.append({QStringLiteral("r-") + page.id, PaletteRow::Kind::pageRow(page.id), page.title, {}, page.location,
                     {}, QStringLiteral("▤"), {}});
    }
    return rows;
}

QList<PaletteRow> SearchPanelModel::resultRows(const SearchResults &results, const QString &query) const
{
    QList<PaletteRow> rows;
    const auto header = [&](const QString &id, const QString &title) {
        rows.append({id, PaletteRow::Kind::header(), title, {}, {}, {}, {}, {}});
    };
    if (!results.pages.isEmpty()) {
        header(QStringLiteral("h-Pages"), tr("Pages"));
        for (const SearchHit &hit : results.pages)
            rows.append({hit.id(), PaletteRow::Kind::pageRow(hit.pageID), hit.text, hit.matches, hit.detail, {},
                         QStringLiteral("▤"), {}});
    }
    if (!results.headings.isEmpty()) {
        header(QStringLiteral("h-Headings"), tr("Headings"));
        // A heading without an anchor gets an empty one, and a missing offset becomes 0, the start
        // of the page source.
        for (const SearchHit &hit : results.headings)
            rows.append({hit.id(), PaletteRow::Kind::heading(hit.pageID, hit.anchor.value_or(QString()), hit.offset.value_or(0)),
                         hit.text, hit.matches, hit.detail, {}, QStringLiteral("#"), {}});
    }
    if (!results.text.isEmpty()) {
        header(QStringLiteral("h-Text"), tr("Text"));
        for (const SearchHit &hit : results.text)
            rows.append({hit.id(), PaletteRow::Kind::text(hit.pageID, hit.offset.value_or(0)), hit.text, hit.matches,
                         hit.detail, {}, QStringLiteral("¶"), {}});
    }
    // Commands are asked for with every query, whether or not the index found something.
    const QList<PaletteRow> commands = m_commands ? m_commands(query) : QList<PaletteRow>();
    if (!commands.isEmpty()) {
        header(QStringLiteral("h-Commands"), tr("Commands"));
        rows.append(commands);
    }
    // Looks at the index results alone. A query that matches only commands shows those first, then
    // this note and the new-page row, which is then not the first selectable row.
    if (results.isEmpty()) {
        header(QStringLiteral("h-none"), tr("No pages, headings or text match “%1”.").arg(query));
        rows.append({QStringLiteral("new-page"), PaletteRow::Kind::newPage(),
                     tr("New Page “%1” in %2").arg(query, m_section ? m_section() : QString()), {},
                     QStringLiteral("Ctrl+N"), {}, QStringLiteral("+"), {}});
    }
    return rows;
}

void SearchPanelModel::recompute()
{
    // Comes before the blank check, so clearing the query also stops the search for the previous
    // text.
    cancelSearch();
    const QString query = trimmed(this->query());
    if (query.isEmpty()) {
        setRows(recentRows());
        selectFirst();
        return;
    }
    m_cancel = CancelToken();
    const quint64 generation = m_generation;
    const CancelToken cancel = m_cancel;
    // Set before the callback is attached, so the callback's reset comes after it.
    m_searching = true;
    QPointer<SearchPanelModel> self(this);
    whenFinished(this, m_index.search(query, limit, cancel),
                 [self, generation, cancel, query](const std::optional<std::optional<SearchResults>> &results) {
                     // The pointer is tested first because the generation is read through it; the
                     // model may be gone by the time the search ends.
                     if (!self || generation != self->m_generation || cancel.isCancelled())
                         return;
                     // Cleared before the result is examined, so that a run ending without one
                     // does not leave the model searching.
                     self->m_searching = false;
                     if (!results || !*results)
                         return; // cancelled: the rows stay
                     self->setRows(self->resultRows(**results, query));
                     self->selectFirst();
                     // Comes last, with rows and selection in place, and also when the new rows
                     // equal the old ones and rowsChanged() stayed silent. A blank query does not
                     // send it.
                     Q_EMIT self->searchFinished();
                 });
}

} // namespace Tarvel
