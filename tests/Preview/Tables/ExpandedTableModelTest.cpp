/*
 * Checks the model behind an expanded table: which rows a filter shows, which rows stay shown
 * although they don't match, and the zoom and view flags with their signals. Tables are built from
 * plain strings, and most row tests use the same eight rows, where "match" finds rows 0 and 3.
 * Kept rows depend on the filter that is set, so the tests set it before they keep or carry rows.
 */
#include "Preview/Tables/ExpandedTableModel.h"


#include <gtest/gtest.h>

#include <vector>

#include <algorithm>

using namespace Tarvel;

namespace {

using Rows = QList<QList<QList<InlineRun>>>;

// Counts the emissions of one signal.
struct Emissions
{
    template<class Signal>
    Emissions(ExpandedTableModel *model, Signal signal)
    {
        // The context object is the receiver, so the connection ends with this counter and the
        // lambda can't run on a destroyed one.
        QObject::connect(model, signal, &context, [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

Rows rowsOf(const QList<QStringList> &texts)
{
    Rows rows;
    for (const QStringList &row : texts) {
        QList<QList<InlineRun>> cells;
        // Each cell becomes a single run; a test that needs several runs replaces the cell
        // afterwards.
        for (const QString &text : row)
            cells.append({InlineRun(text, {})});
        rows.append(cells);
    }
    return rows;
}

RenderBlock::Table tableOf(const QList<QStringList> &texts)
{
    RenderBlock::Table table;
    table.header = {{InlineRun(QStringLiteral("Name"), {})}, {InlineRun(QStringLiteral("Note"), {})}};
    table.rows = rowsOf(texts);
    return table;
}

QList<qint64> sorted(const QSet<qint64> &set)
{
    // A QSet has no fixed order, so its values are sorted before they are compared.
    QList<qint64> list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end());
    return list;
}

// Eight distinct rows; the filter "match" finds rows 0 and 3.
QList<QStringList> eightRows()
{
    return {{"alpha", "a match"}, {"bravo", "b"}, {"charlie", "c"}, {"delta", "match d"},
            {"echo", "e"},        {"fox", "f"},   {"golf", "g"},     {"hotel", "h"}};
}

TEST(ExpandedTableModel, MatchingRows_ShownTextCaseInsensitive)
{
    // Row 2 has no cells and can match only a blank filter. Row 3 spells its accent as a separate
    // combining character.
    Rows rows = rowsOf({{"Alpha", "x"}, {"beta", "Gamma-Ray"}, {}, {QStringLiteral("Cafe\u0301"), "x"}});
    // Markup exists only in the source: a link shows its text.
    rows[0][1] = {InlineRun(QStringLiteral("see "), {}), InlineRun(QStringLiteral("docs"), {})};
    struct Row
    {
        QString filter;
        QList<qint64> rows;
    };
    // The filter is trimmed and compared without case. "see docs" spans two runs, so a cell's runs
    // are searched as one text. The composed "CAFÉ" finds the decomposed spelling in row 3, but
    // "cafe" does not, so the accent still counts.
    const Row cases[] = {
        {QString(), {0, 1, 2, 3}},
        {QStringLiteral(" \t "), {0, 1, 2, 3}},
        {QStringLiteral("RAY"), {1}},
        {QStringLiteral("  alp "), {0}},
        {QStringLiteral("see docs"), {0}},
        {QStringLiteral("docs.md"), {}},
        {QStringLiteral("CAF\u00c9"), {3}},
        {QStringLiteral("cafe"), {}},
        {QStringLiteral("nothing"), {}},
    };
    for (const Row &row : cases)
    {
        // Compared as vectors: Qt's equality of two empty lists passes memcmp a null pointer.
        const auto matched = ExpandedTableModel::matchingRows(rows, row.filter);
        EXPECT_EQ(std::vector(matched.begin(), matched.end()), std::vector(row.rows.begin(), row.rows.end()))
            << row.filter.toStdString();
    }
}

// The model's shown rows are the matching rows of the table it is given at each
// keystroke, also when the table changes under the same filter.
TEST(ExpandedTableModel, VisibleRowsFollowTheFilterAndTheTable)
{
    // Under "match" the first table shows rows 0 and 3 and the second rows 0 and 1, so an answer
    // kept from the other table would be wrong.
    const RenderBlock::Table first = tableOf(eightRows());
    QList<QStringList> edited = eightRows();
    edited[1][1] = QStringLiteral("a MATCH now");
    edited[3][1] = QStringLiteral("d");
    const RenderBlock::Table second = tableOf(edited);
    RenderBlock::Table copy = first; // the same rows, held elsewhere
    copy.rows[0][0] = {InlineRun(QStringLiteral("matched alpha"), {})};
    struct Step
    {
        const RenderBlock::Table *table;
        QString filter;
    };
    // The filter first narrows, then the table changes under the same filter, then the filter
    // widens. Widening must bring rows back: "e" at the end finds rows 2, 3, 4 and 7, none of
    // which a result narrowed from "match" holds except 3.
    const Step steps[] = {{&first, QStringLiteral("m")},   {&first, QStringLiteral("ma")},
                          {&first, QStringLiteral("match")}, {&second, QStringLiteral("match")},
                          {&second, QStringLiteral("matc")}, {&copy, QStringLiteral("matc")},
                          {&first, QStringLiteral("")},      {&first, QStringLiteral("e")}};
    // One model serves all steps, so whatever it remembers from one step is put to the test in the
    // next.
    ExpandedTableModel model;
    for (const Step &step : steps) {
        model.setFilter(step.filter);
        const auto shown = model.visibleRows(*step.table);
        const auto matching = ExpandedTableModel::matchingRows(step.table->rows, step.filter);
        EXPECT_EQ(std::vector(shown.begin(), shown.end()), std::vector(matching.begin(), matching.end()))
            << step.filter.toStdString();
    }
}

TEST(ExpandedTableModel, KeptRowsFollowEdits)
{
    const RenderBlock::Table table = tableOf(eightRows());
    struct Row
    {
        const char *name;
        QList<QStringList> newRows;
        // Touched rows are numbered as in the new rows, while the rows kept beforehand are
        // numbered as in the old table.
        QList<qint64> touched;
        QList<qint64> kept;
    };
    QList<QStringList> deleted = eightRows();
    deleted.removeAt(0);
    QList<QStringList> inserted = eightRows();
    inserted.insert(2, {"new", ""});
    QList<QStringList> changed = eightRows();
    changed[3] = {"delta", "no longer"};
    // Kept rows 2 and 5 move with their content: without row 0 they become 1 and 4, and with a new
    // row at 2 they become 3 and 6, joined by the touched row 2. Touched row 8 lies past the last
    // of eight rows and is dropped.
    const Row rows[] = {
        {"DeleteRowZero", deleted, {}, {1, 4}},
        {"InsertAfterRowOne", inserted, {2}, {2, 3, 6}},
        {"ChangedRowStaysShown", changed, {3}, {2, 3, 5}},
        {"Unchanged_TouchedKept", eightRows(), {7, 8}, {2, 5, 7}},
    };
    for (const Row &row : rows) {
        ExpandedTableModel model;
        // The filter has to come before keepRows, because a different filter empties the kept
        // rows.
        model.setFilter(QStringLiteral("match"));
        model.keepRows({2, 5}, table.rows);
        model.carryKeptRows(table, rowsOf(row.newRows), row.touched);
        EXPECT_EQ(sorted(model.keptRows()), row.kept) << row.name;
    }
}

TEST(ExpandedTableModel, VisibleRows_MatchingPlusKeptWithinTheTable)
{
    ExpandedTableModel model;
    const RenderBlock::Table table = tableOf(eightRows());
    model.setFilter(QStringLiteral("match"));
    EXPECT_EQ(model.visibleRows(table), (QList<qint64>{0, 3}));
    // Row -1 and row 8 are outside the table's 0 to 7 and are not kept. Row 3 matches anyway and
    // is shown once.
    model.keepRows({5, 3, -1, 8}, table.rows);
    EXPECT_EQ(sorted(model.keptRows()), (QList<qint64>{3, 5}));
    EXPECT_EQ(model.visibleRows(table), (QList<qint64>{0, 3, 5}));
    // Kept row 5 doesn't exist in a table of four rows, so it is left out here.
    EXPECT_EQ(model.visibleRows(tableOf(eightRows().mid(0, 4))), (QList<qint64>{0, 3}));

    Emissions filter(&model, &ExpandedTableModel::filterChanged);
    model.setFilter(QStringLiteral("match"));
    EXPECT_EQ(filter.count, 0);
    EXPECT_EQ(model.keptRows().size(), 2) << "the same filter keeps the kept rows";
    model.setFilter(QStringLiteral("nothing"));
    EXPECT_EQ(filter.count, 1);
    EXPECT_TRUE(model.keptRows().isEmpty());
    EXPECT_TRUE(model.visibleRows(table).isEmpty());
}

TEST(ExpandedTableModel, EmptyFilter_CarriesNothing)
{
    ExpandedTableModel model;
    const RenderBlock::Table table = tableOf(eightRows());
    // Blanks alone count as no filter. All rows are shown then, so the touched row 0 need not be
    // kept.
    model.setFilter(QStringLiteral("  "));
    model.carryKeptRows(table, rowsOf(eightRows().mid(1)), {0});
    EXPECT_TRUE(model.keptRows().isEmpty());
    EXPECT_EQ(model.visibleRows(table).size(), 8);
}

TEST(ExpandedTableModel, Zoom_StepsByTenthsWithinBounds)
{
    struct Row
    {
        double from;
        bool in;
        double to;
    };
    // Steps land on whole tenths, counted from the nearest one: 1.04 goes to 1.1, but 1.06 goes to
    // 1.2.
    const Row rows[] = {{1.0, true, 1.1}, {1.04, true, 1.1}, {1.06, true, 1.2}, {1.45, true, 1.5},
                        {1.0, false, 0.9}, {0.75, false, 0.7}};
    for (const Row &row : rows) {
        ExpandedTableModel model;
        model.setZoom(row.from);
        row.in ? model.zoomIn() : model.zoomOut();
        EXPECT_NEAR(model.zoom(), row.to, 1e-9) << row.from;
    }

    ExpandedTableModel model;
    Emissions zoom(&model, &ExpandedTableModel::zoomChanged);
    for (int i = 0; i < 3; ++i)
        model.zoomOut();
    EXPECT_EQ(zoom.count, 3);
    EXPECT_FALSE(model.canZoomOut());
    EXPECT_EQ(model.zoomLabel(), QStringLiteral("70 %"));
    // Tenths are not exact in binary, so the zoom is still slightly above the bound although
    // canZoomOut is already false. The fourth step lands on 0.7 itself and counts as a change; the
    // fifth changes nothing.
    EXPECT_GT(model.zoom(), 0.7) << "three steps down end a hair above 0.7";
    model.zoomOut();
    EXPECT_EQ(model.zoom(), 0.7);
    EXPECT_EQ(zoom.count, 4);
    model.zoomOut();
    EXPECT_EQ(zoom.count, 4) << "no step below 0.7";
    for (int i = 0; i < 10; ++i)
        model.zoomIn();
    EXPECT_EQ(model.zoom(), 1.5);
    EXPECT_FALSE(model.canZoomIn());
    EXPECT_EQ(model.zoomLabel(), QStringLiteral("150 %"));
    // From 0.7 to 1.5 takes eight steps, so the last two of the ten calls send no signal.
    EXPECT_EQ(zoom.count, 4 + 8);
    model.resetZoom();
    EXPECT_EQ(model.zoomLabel(), QStringLiteral("100 %"));
}

TEST(ExpandedTableModel, Flags_NotifyOnlyOnChange)
{
    ExpandedTableModel model;
    EXPECT_TRUE(model.fitsToWindow());
    EXPECT_TRUE(model.freezesFirstColumn());
    Emissions fits(&model, &ExpandedTableModel::fitsToWindowChanged);
    Emissions frozen(&model, &ExpandedTableModel::freezesFirstColumnChanged);
    Emissions revision(&model, &ExpandedTableModel::rowsRevisionChanged);
    // Both flags start out true, so this call changes nothing, while the first of the next two
    // does.
    model.setFitsToWindow(true);
    model.setFreezesFirstColumn(false);
    model.setFreezesFirstColumn(false);
    model.noteRowsChanged();
    EXPECT_EQ(fits.count, 0);
    EXPECT_EQ(frozen.count, 1);
    EXPECT_EQ(revision.count, 1);
    EXPECT_EQ(model.rowsRevision(), 1);
}

} // namespace
