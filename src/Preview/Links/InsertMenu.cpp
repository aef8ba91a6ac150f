/*
 * Turns a constant table of rows into menu items and filters them by what the user has typed.
 * sections strips the query and then either lists the recent items followed by all groups, or
 * searches twice, first strictly and then loosely. Both ways end in grouped, which sets the order
 * of the sections. The recent ids are a mutable variable of this namespace, changed by noteUsed
 * and resetRecent and read by sections without a lock.
 */
#include "Preview/Links/InsertMenu.h"

#include <QCoreApplication>

#include <algorithm>

namespace Tarvel::InsertMenu {

namespace {

// Must equal the first argument of the QT_TRANSLATE_NOOP macros below. These only mark the strings
// for extraction; the lookup happens later under this context.
const char *const context = "Tarvel::InsertMenu";
const QString fence = QStringLiteral("```");

// One line of the source table. Names are untranslated literals, and callout has a default so that
// only the callout rows need to give a tint.
struct Row
{
    const char *id;
    const char *name;
    const char *group;
    const char16_t *glyph;
    QString hint;
    QStringList aliases;
    const char *action;
    std::optional<MarkdownCalloutTint> callout = std::nullopt;
};

// The order here is the order of the sections in the menu. A row's group must be spelled exactly
// like one of these names, or grouped would leave the item out.
const char *const groupNames[] = {
    QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Basic"),    QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Lists"),
    QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Content"),  QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Media"),
    QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Diagrams"), QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Callouts"),
};
const QString diagramsGroup = QStringLiteral("Diagrams");

// Converts the rows into items and looks up each title once. Titles therefore keep the language of
// that moment, while group titles are translated anew on each call.
QList<Item> buildItems()
{
    using T = MarkdownCalloutTint;
    // Ids must be unique, since the recent list finds items by them. Aliases and hints must be in
    // lower case, because matches compares them as they are with a lower-case query.
    const QList<Row> rows = {
        {"text", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Text"), "Basic", u"Aa", {}, {"paragraph", "p"}, "formatParagraph"},
        {"h1", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Heading 1"), "Basic", u"H1", "#", {"h1", "title"}, "formatHeading1"},
        {"h2", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Heading 2"), "Basic", u"H2", "##", {"h2"}, "formatHeading2"},
        {"h3", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Heading 3"), "Basic", u"H3", "###", {"h3"}, "formatHeading3"},
        {"bulleted", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Bulleted list"), "Lists", u"\u2022", "-", {"ul", "bullet"},
         "formatBulletedList"},
        {"numbered", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Numbered list"), "Lists", u"1.", "1.", {"ol"},
         "formatNumberedList"},
        {"task", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Task list"), "Lists", u"\u2610", "[ ]",
         {"todo", "checkbox", "checklist"}, "formatTaskList"},
        {"table", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Table"), "Content", u"\u25A6", {}, {"grid"}, "insertTable"},
        {"code", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Code block"), "Content", u"{}", fence, {"snippet"},
         "insertCodeBlock"},
        {"quote", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Quote"), "Content", u"\u275D", ">", {"blockquote"},
         "insertQuote"},
        {"divider", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Divider"), "Content", u"\u2014", "---",
         {"hr", "rule", "line", "separator"}, "insertDivider"},
        {"footnote", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Footnote"), "Content", u"\u00B9", "[^1]",
         {"reference", "citation", "fn"}, "insertFootnote"},
        {"image", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Image…"), "Media", u"\u25A3", {},
         {"img", "picture", "screenshot"}, "insertImage"},
        {"file", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "File…"), "Media", u"\u2398", {}, {"attachment", "pdf"},
         "insertFile"},
        {"mermaid", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Mermaid diagram"), "Diagrams", u"\u25C7",
         fence + "mermaid", {"flowchart", "chart", "graph", "sequence"}, "insertMermaidDiagram"},
        {"plantuml", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "PlantUML diagram"), "Diagrams", u"\u29C9",
         fence + "plantuml", {"puml", "uml"}, "insertPlantUMLDiagram"},
        {"formula", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Formula"), "Diagrams", u"\u2211", fence + "math",
         {"math", "equation", "latex", "katex"}, "insertFormula"},
        {"graphviz", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Graphviz diagram"), "Diagrams", u"\u22B6",
         fence + "dot", {"dot", "digraph"}, "insertGraphvizDiagram"},
        {"d2", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "D2 diagram"), "Diagrams", u"\u21C4", fence + "d2",
         {"terrastruct"}, "insertD2Diagram"},
        {"nomnoml", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "nomnoml diagram"), "Diagrams", u"\u229F",
         fence + "nomnoml", {"class"}, "insertNomnomlDiagram"},
        {"pikchr", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Pikchr diagram"), "Diagrams", u"\u2B1A",
         fence + "pikchr", {"pic"}, "insertPikchrDiagram"},
        {"svgbob", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Svgbob diagram"), "Diagrams", u"\u2317",
         fence + "svgbob", {"bob", "ascii"}, "insertSvgbobDiagram"},
        {"wavedrom", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "WaveDrom timing diagram"), "Diagrams", u"\u238D",
         fence + "wavedrom", {"timing", "signal", "wave"}, "insertWaveDromDiagram"},
        {"vegalite", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Vega-Lite chart"), "Diagrams", u"\u25A5",
         fence + "vega-lite", {"chart", "plot", "bar"}, "insertVegaLiteChart"},
        {"vega", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Vega chart"), "Diagrams", u"\u25E9", fence + "vega",
         {"chart", "plot"}, "insertVegaChart"},
        {"note", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Note callout"), "Callouts", u"i", {}, {"info"},
         "insertNoteCallout", T::note},
        {"tip", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Tip callout"), "Callouts", u"i", {}, {"hint"},
         "insertTipCallout", T::tip},
        {"important", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Important callout"), "Callouts", u"i", {}, {},
         "insertImportantCallout", T::important},
        {"warning", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Warning callout"), "Callouts", u"!", {}, {"warn"},
         "insertWarningCallout", T::warning},
        {"caution", QT_TRANSLATE_NOOP("Tarvel::InsertMenu", "Caution callout"), "Callouts", u"!", {}, {"danger"},
         "insertCautionCallout", T::caution},
    };
    QList<Item> items;
    items.reserve(rows.size());
    for (const Row &row : rows) {
        // Ids, groups and actions are plain ASCII, but some names contain "…", so the name has to
        // be read as UTF-8.
        items.append(Item{QString::fromLatin1(row.id), QCoreApplication::translate(context, row.name),
                      QString::fromUtf8(row.name), QString::fromLatin1(row.group), QString::fromUtf16(row.glyph),
                      row.hint, row.aliases, QByteArray(row.action), row.callout});
    }
    return items;
}

// Ids from the table above. This must stay before recent, which is initialised from it, as
// variables in one file are set up in the order of their definition.
const QStringList startingRecent = {QStringLiteral("table"), QStringLiteral("note"), QStringLiteral("code")};
QStringList recent = startingRecent;

// Spaces and tabs only: line breaks stay in the query.
QString trimmedOfBlanks(QString text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    // Stopping at start keeps the two ends from crossing, so a text of blanks alone gives an empty
    // string.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Expects q in lower case and not empty. Words are split at spaces only, so "Vega-Lite chart" has
// the words "vega-lite" and "chart".
bool anyWordBegins(const QString &text, const QString &q)
{
    for (const QString &word : text.toLower().split(u' ', Qt::SkipEmptyParts)) {
        if (word.startsWith(q))
            return true;
    }
    return false;
}

// Tests one item against a lower-case query. A hint must match in full, so "#" finds Heading 1 but
// not Heading 2 with its "##", while an alias matches from its beginning. The title and the
// English name are both tried, so English words work in any interface language.
bool matches(const Item &item, const QString &q, bool substring)
{
    if (!item.hint.isEmpty() && item.hint == q)
        return true;
    for (const QString &alias : item.aliases) {
        if (alias.startsWith(q))
            return true;
    }
    if (substring)
        return item.title.toLower().contains(q) || item.name.toLower().contains(q);
    return anyWordBegins(item.title, q) || anyWordBegins(item.name, q);
}

// Sorts items into sections in the order of groupNames, keeping the given order inside each one
// and leaving out empty groups.
QList<Section> grouped(const QList<Item> &available)
{
    QList<Section> result;
    for (const char *group : groupNames) {
        Section section{groupTitle(QString::fromLatin1(group)), {}};
        for (const Item &item : available) {
            if (item.group == QLatin1String(group))
                section.items.append(item);
        }
        if (!section.items.isEmpty())
            result.append(section);
    }
    return result;
}

} // namespace

// The function-local static is built once and lives until the process ends, so references to it
// and its items can be kept.
const QList<Item> &items()
{
    static const QList<Item> table = buildItems();
    return table;
}

QString groupTitle(const QString &group)
{
    for (const char *name : groupNames) {
        if (group == QLatin1String(name))
            return QCoreApplication::translate(context, name);
    }
    return group;
}

QList<Section> sections(const QString &query, bool diagrams)
{
    QList<Item> available;
    for (const Item &item : items()) {
        if (diagrams || item.group != diagramsGroup)
            available.append(item);
    }
    // Removes one leading slash, then the blanks around the rest: "/ Head " becomes "head", and
    // "/" alone becomes the empty query.
    const QString q = trimmedOfBlanks(query.startsWith(u'/') ? query.mid(1) : query).toLower();
    if (q.isEmpty()) {
        // The Recent section comes first even if none of its items is available, so callers must
        // cope with an empty one. Its items also appear again in their own groups.
        Section recentSection{QCoreApplication::translate(context, "Recent"), {}};
        for (const QString &id : std::as_const(recent)) {
            // noteUsed accepts any id, so one that is not in the table is skipped here. The test
            // against available keeps diagrams out when they are turned off.
            const auto found = std::find_if(items().cbegin(), items().cend(),
                                            [&id](const Item &item) { return item.id == id; });
            if (found != items().cend() && available.contains(*found))
                recentSection.items.append(*found);
        }
        QList<Section> result{recentSection};
        result.append(grouped(available));
        return result;
    }
    // The loose pass runs only if the strict one finds nothing, so weak matches do not crowd out
    // good ones. With English titles "lite" begins no word or alias, and the second pass then
    // finds "Vega-Lite chart".
    for (const bool substring : {false, true}) {
        QList<Item> matched;
        for (const Item &item : std::as_const(available)) {
            if (matches(item, q, substring))
                matched.append(item);
        }
        if (!matched.isEmpty())
            return grouped(matched);
    }
    return {};
}

QStringList recentIDs()
{
    return recent;
}

// Moves the id to the front, and removing it first prevents duplicates. From table, note, code,
// using "h1" gives h1, table, note; using "note" after that gives note, h1, table.
void noteUsed(const QString &id)
{
    recent.removeAll(id);
    recent.prepend(id);
    if (recent.size() > 3)
        recent = recent.mid(0, 3);
}

void resetRecent()
{
    recent = startingRecent;
}

} // namespace Tarvel::InsertMenu
