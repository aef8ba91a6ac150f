#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The "/" insert menu's data: the fixed table of insertable blocks in six groups, the
// filter from a typed query to the sections shown, and the process-wide list of
// recently used blocks. Main thread only.
namespace Tarvel::InsertMenu {

enum class MarkdownCalloutTint { note, tip, important, warning, caution };

struct Item
{
    QString id;    // stable key; identity in the recent list
    QString title; // name in the interface language when the table was built
    QString name;  // English name
    QString group; // English group name
    QString glyph;
    QString hint; // Markdown shorthand shown at the row's end; may be empty
    QStringList aliases;
    QByteArray action; // the page view's command, as performCommand names it
    std::optional<MarkdownCalloutTint> callout;
    friend bool operator==(const Item &, const Item &) = default;
};

struct Section
{
    QString title; // localised
    QList<Item> items;
    friend bool operator==(const Section &, const Section &) = default;
};

// The 30 items in table order, built on first use.
const QList<Item> &items();
// The localised title of a group name; any other text unchanged.
QString groupTitle(const QString &group);
// The sections for the field's whole text (its leading "/" included). Without
// diagrams the Diagrams group is left out everywhere, the recent section included.
QList<Section> sections(const QString &query, bool diagrams);

// Item ids, most recently used first, at most three.
QStringList recentIDs();
void noteUsed(const QString &id);
// Back to the list a process starts with.
void resetRecent();

} // namespace Tarvel::InsertMenu
