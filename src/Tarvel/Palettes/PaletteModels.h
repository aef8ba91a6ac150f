#pragma once

#include "Search/QuickOpen.h"
#include "Search/SearchHit.h"
#include "Tarvel/Palettes/PaletteRow.h"

#include "Platform/CancelToken.h"

#include <QObject>

#include <functional>
#include <optional>

namespace Tarvel {

class SearchIndex;

// The query, rows and selection both palettes share. Rows and selection notify only
// when they change. Main thread.
class PaletteModel : public QObject
{
    Q_OBJECT

public:
    using Recent = std::function<QList<RecentPage>()>;

    const QString &query() const { return m_query; }
    const QList<PaletteRow> &rows() const { return m_rows; }
    std::optional<qsizetype> selection() const { return m_selection; }
    // The selected row, when the selection is inside the rows.
    const PaletteRow *selectedRow() const;

    // A different query recomputes the rows.
    void setQuery(const QString &query);
    void setSelection(std::optional<qsizetype> selection);
    void selectFirst();
    void moveSelection(qsizetype count);
    // Recomputes the rows for the current query.
    void refresh() { recompute(); }

Q_SIGNALS:
    void queryChanged();
    void rowsChanged();
    void selectionChanged();

protected:
    using QObject::QObject;
    virtual void recompute() = 0;
    void setRows(const QList<PaletteRow> &rows);
    static QString trimmed(const QString &query); // spaces and tabs only

private:
    QString m_query;
    QList<PaletteRow> m_rows;
    std::optional<qsizetype> m_selection;
};

// Pages by title or file name, computed at once on every keystroke.
class QuickOpenModel final : public PaletteModel
{
    Q_OBJECT

public:
    static constexpr int limit = 12;

    QuickOpenModel(QList<QuickOpen::Entry> entries, Recent recent, QObject *parent = nullptr);

private:
    void recompute() override;

    QList<QuickOpen::Entry> m_entries;
    Recent m_recent;
};

// Pages, headings and text of the folder's index, plus menu commands. Each query
// starts its search at once; a result arrives only for the latest query, earlier
// ones are cancelled and dropped.
class SearchPanelModel final : public PaletteModel
{
    Q_OBJECT

public:
    using Commands = std::function<QList<PaletteRow>(const QString &query)>;
    using Section = std::function<QString()>;
    static constexpr int limit = 6;

    SearchPanelModel(SearchIndex &index, Recent recent, Commands commands, Section section,
                     QObject *parent = nullptr);
    ~SearchPanelModel() override;

    // Cancels the running search, if any; its result will not be stored.
    void cancelSearch();
    bool isSearching() const { return m_searching; }

    // The rows for finished results of a trimmed query (public for tests).
    QList<PaletteRow> resultRows(const SearchResults &results, const QString &query) const;

Q_SIGNALS:
    // Each finished search that stored its rows.
    void searchFinished();

private:
    void recompute() override;
    QList<PaletteRow> recentRows() const;

    SearchIndex &m_index;
    Recent m_recent;
    Commands m_commands;
    Section m_section;
    CancelToken m_cancel;
    quint64 m_generation = 0;
    bool m_searching = false;
};

} // namespace Tarvel
