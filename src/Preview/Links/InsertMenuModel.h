#pragma once

#include "Preview/Links/InsertMenu.h"

#include <QObject>

#include <optional>

namespace Tarvel {

// The state of one open insert menu: the field's text (its leading "/" included), the
// sections it gives and the highlighted row, a flat index over the items of all
// sections in order. Setters notify only on change. Main thread only.
class InsertMenuModel final : public QObject
{
    Q_OBJECT
public:
    // Opens with the field "/", diagrams offered and the first row highlighted.
    explicit InsertMenuModel(QObject *parent = nullptr);

    const QString &field() const { return m_field; }
    void setField(const QString &field);
    bool diagrams() const { return m_diagrams; }
    void setDiagrams(bool diagrams);
    const QList<InsertMenu::Section> &sections() const { return m_sections; }
    int highlighted() const { return m_highlighted; }
    void setHighlighted(int index);

    // The field without its leading "/", neither trimmed nor lower-cased.
    QString query() const;
    // The items of all sections in order; a recent item may stand twice.
    QList<InsertMenu::Item> items() const;
    std::optional<InsertMenu::Item> highlightedItem() const;

    // Moves the highlight by delta, stopping at the first and last rows.
    void move(int delta);

Q_SIGNALS:
    void fieldChanged();
    void sectionsChanged();
    void highlightedChanged();

private:
    void refresh();

    QString m_field = QStringLiteral("/");
    bool m_diagrams = true;
    QList<InsertMenu::Section> m_sections;
    int m_highlighted = 0;
};

} // namespace Tarvel
