/*
 * Answers every question about a diagram notation from one static table. The accessors index a row
 * by the enum value, while the lookups by raw value and by fence word, and the lists of cases, are
 * built by walking the same rows. Those derived lists and the word hash are made once, on first
 * use, and then shared by reference. File endings are the exception: forFileName() holds them
 * itself, so a new file notation needs a change there as well as a row.
 */
#include "Platform/DiagramNotation.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace Tarvel {

namespace {

using Case = DiagramNotation::Case;

struct Row
{
    Case notation;
    const char *rawValue;
    const char *title;
    QStringList fenceWords;
    const char *engineID;
    bool isFile;
};

// Fence words are unique across notations.
const QList<Row> &table()
{
    // Rows must stand in the order of the enum's declaration, because row() uses the enum value as
    // the index. A row put in the wrong place would give a notation another one's title and
    // engine. The order also decides what allCases(), fenced() and search() return first.
    static const QList<Row> rows = {
        {Case::mermaid, "mermaid", "Mermaid", {"mermaid"}, "mermaid", false},
        {Case::plantuml, "plantuml", "PlantUML", {"plantuml", "puml"}, "plantuml", false},
        {Case::graphviz, "graphviz", "Graphviz", {"dot", "graphviz"}, "graphviz", false},
        {Case::vegaLite, "vega-lite", "Vega-Lite", {"vega-lite"}, "vega", false},
        {Case::vega, "vega", "Vega", {"vega"}, "vega", false},
        {Case::wavedrom, "wavedrom", "WaveDrom", {"wavedrom"}, "wavedrom", false},
        {Case::nomnoml, "nomnoml", "nomnoml", {"nomnoml"}, "nomnoml", false},
        {Case::pikchr, "pikchr", "Pikchr", {"pikchr"}, "pikchr", false},
        {Case::svgbob, "svgbob", "Svgbob", {"svgbob", "bob"}, "svgbob", false},
        {Case::d2, "d2", "D2", {"d2"}, "d2", false},
        {Case::math, "math", "Formula", {"math"}, "katex", false},
        {Case::bpmn, "bpmn", "BPMN", {}, "bpmn", true},
        {Case::drawio, "drawio", "draw.io", {}, "drawio", true},
    };
    return rows;
}

const Row &row(Case notation) { return table()[qsizetype(notation)]; }

const QHash<QString, Case> &byFenceWord()
{
    static const QHash<QString, Case> words = [] {
        QHash<QString, Case> result;
        for (const Row &entry : table()) {
            // File notations have no words and so add nothing here: a fence marked "bpmn" finds no
            // notation. Words are stored as the table spells them, in lower case, which is why the
            // lookup lowers its input.
            for (const QString &word : entry.fenceWords)
                result.insert(word, entry.notation);
        }
        return result;
    }();
    return words;
}

} // namespace

QString DiagramNotation::rawValue() const { return QString::fromLatin1(row(m_case).rawValue); }
QString DiagramNotation::title() const { return QString::fromLatin1(row(m_case).title); }
QStringList DiagramNotation::fenceWords() const { return row(m_case).fenceWords; }
QString DiagramNotation::engineID() const { return QString::fromLatin1(row(m_case).engineID); }
bool DiagramNotation::isFile() const { return row(m_case).isFile; }

// The match is exact, including case: "vega-lite" is found, "Vega-Lite" is not.
std::optional<DiagramNotation> DiagramNotation::fromRawValue(QStringView rawValue)
{
    for (const Row &entry : table()) {
        if (rawValue == QLatin1String(entry.rawValue))
            return DiagramNotation(entry.notation);
    }
    return std::nullopt;
}

const QList<DiagramNotation> &DiagramNotation::allCases()
{
    static const QList<DiagramNotation> cases = [] {
        QList<DiagramNotation> result;
        for (const Row &entry : table())
            result.append(entry.notation);
        return result;
    }();
    return cases;
}

const QList<DiagramNotation> &DiagramNotation::fenced()
{
    static const QList<DiagramNotation> cases = [] {
        QList<DiagramNotation> result;
        for (const Row &entry : table()) {
            if (!entry.isFile)
                result.append(entry.notation);
        }
        return result;
    }();
    return cases;
}

std::optional<DiagramNotation> DiagramNotation::forInfoString(const std::optional<QString> &info)
{
    // A fence without an info string and one with only white space both end as no notation. For "
    // Dot width=3" start stops at 2 and end at 5, so "dot" is looked up and gives graphviz.
    if (!info)
        return std::nullopt;
    const QString &text = *info;
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    qsizetype end = start;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    if (end == start)
        return std::nullopt;
    const auto found = byFenceWord().constFind(text.mid(start, end - start).toLower());
    if (found == byFenceWord().constEnd())
        return std::nullopt;
    return DiagramNotation(*found);
}

QList<DiagramNotation> DiagramNotation::search(const QString &query)
{
    qsizetype start = 0;
    qsizetype end = query.size();
    // Only spaces and tabs are trimmed; a line break stays part of the needle.
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && isBlank(query[start]))
        ++start;
    while (end > start && isBlank(query[end - 1]))
        --end;
    const QString needle = query.mid(start, end - start).toLower();
    if (needle.isEmpty())
        return fenced();

    const auto candidates = [](DiagramNotation notation) {
        return QStringList{notation.title().toLower()} + notation.fenceWords();
    };
    // Two passes put matches at the start of a word ahead of matches inside one, each group in
    // table order. For "ma" the first pass finds math and the second adds mermaid, although
    // mermaid is declared earlier.
    QList<DiagramNotation> result;
    for (const DiagramNotation notation : fenced()) {
        const QStringList words = candidates(notation);
        if (std::any_of(words.begin(), words.end(), [&](const QString &word) { return word.startsWith(needle); }))
            result.append(notation);
    }
    for (const DiagramNotation notation : fenced()) {
        // Without this check a notation from the first pass would appear twice, since a word that
        // starts with the needle also contains it.
        if (result.contains(notation))
            continue;
        const QStringList words = candidates(notation);
        if (std::any_of(words.begin(), words.end(), [&](const QString &word) { return word.contains(needle); }))
            result.append(notation);
    }
    return result;
}

std::optional<DiagramNotation> DiagramNotation::forFileName(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".bpmn")))
        return DiagramNotation(Case::bpmn);
    // Only the double ending counts for SVG: "plan.drawio.svg" is a draw.io file, "plan.svg" is
    // not.
    if (lower.endsWith(QLatin1String(".drawio")) || lower.endsWith(QLatin1String(".dio"))
        || lower.endsWith(QLatin1String(".drawio.svg")))
        return DiagramNotation(Case::drawio);
    return std::nullopt;
}

} // namespace Tarvel
