/*
 * Holds the typed field, the sections found for it and the highlighted row, and signals their
 * changes. A changed field or diagram setting runs refresh, which asks InsertMenu for new sections
 * and moves the highlight to the first row. The highlight is an index into all sections' items
 * laid end to end.
 */
#include "Preview/Links/InsertMenuModel.h"

#include <algorithm>

namespace Tarvel {

InsertMenuModel::InsertMenuModel(QObject *parent) : QObject(parent)
{
    refresh();
}

void InsertMenuModel::setField(const QString &field)
{
    if (field == m_field)
        return;
    m_field = field;
    refresh();
    // Sent after refresh, so listeners find the new sections in place.
    Q_EMIT fieldChanged();
}

void InsertMenuModel::setDiagrams(bool diagrams)
{
    if (diagrams == m_diagrams)
        return;
    m_diagrams = diagrams;
    refresh();
}

void InsertMenuModel::setHighlighted(int index)
{
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    Q_EMIT highlightedChanged();
}

QString InsertMenuModel::query() const
{
    return m_field.startsWith(u'/') ? m_field.mid(1) : m_field;
}

QList<InsertMenu::Item> InsertMenuModel::items() const
{
    QList<InsertMenu::Item> all;
    for (const InsertMenu::Section &section : m_sections)
        all.append(section.items);
    return all;
}

// setHighlighted takes any index, so the range is checked here; an empty menu gives std::nullopt.
std::optional<InsertMenu::Item> InsertMenuModel::highlightedItem() const
{
    const QList<InsertMenu::Item> all = items();
    if (m_highlighted < 0 || m_highlighted >= all.size())
        return std::nullopt;
    return all.at(m_highlighted);
}

void InsertMenuModel::move(int delta)
{
    const qsizetype count = items().size();
    if (count == 0)
        return;
    // Stops at the first and last row instead of wrapping round.
    setHighlighted(int(std::clamp<qsizetype>(m_highlighted + delta, 0, count - 1)));
}

void InsertMenuModel::refresh()
{
    m_sections = InsertMenu::sections(m_field, m_diagrams);
    Q_EMIT sectionsChanged();
    setHighlighted(0);
}

} // namespace Tarvel
