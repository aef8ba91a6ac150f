#include "Platform/DiagramNotation.h"

#include <QHash>

#include <iterator>

namespace Tarvel {

namespace {

using Case = DiagramNotation::Case;

struct Row
{
    Case notation;
    const char *rawValue;
    QStringList fenceWords;
    const char *engineID;
    bool isFile;
};

// Fence words are unique across notations.
const QList<Row> &table()
{
    static const QList<Row> rows = {
        {Case::mermaid, "mermaid", {"mermaid"}, "mermaid", false},
        {Case::plantuml, "plantuml", {"plantuml", "puml"}, "plantuml", false},
        {Case::graphviz, "graphviz", {"dot", "graphviz"}, "plantuml", false},
        {Case::vegaLite, "vega-lite", {"vega-lite"}, "vega", false},
        {Case::vega, "vega", {"vega"}, "vega", false},
        {Case::wavedrom, "wavedrom", {"wavedrom"}, "wavedrom", false},
        {Case::nomnoml, "nomnoml", {"nomnoml"}, "nomnoml", false},
        {Case::pikchr, "pikchr", {"pikchr"}, "pikchr", false},
        {Case::svgbob, "svgbob", {"svgbob", "bob"}, "svgbob", false},
        {Case::d2, "d2", {"d2"}, "d2", false},
        {Case::math, "math", {"math"}, "katex", false},
        {Case::bpmn, "bpmn", {}, "bpmn", true},
        {Case::drawio, "drawio", {}, "drawio", true},
    };
    return rows;
}

const Row &row(Case notation) { return table()[qsizetype(notation)]; }

const QHash<QString, Case> &byFenceWord()
{
    static const QHash<QString, Case> words = [] {
        QHash<QString, Case> result;
        for (const Row &entry : table()) {
            for (const QString &word : entry.fenceWords)
                result.insert(word, entry.notation);
        }
        return result;
    }();
    return words;
}

} // namespace

QString DiagramNotation::rawValue() const { return QString::fromLatin1(row(m_case).rawValue); }
QStringList DiagramNotation::fenceWords() const { return row(m_case).fenceWords; }
QString DiagramNotation::engineID() const { return QString::fromLatin1(row(m_case).engineID); }
bool DiagramNotation::isFile() const { return row(m_case).isFile; }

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

std::optional<DiagramNotation> DiagramNotation::forFileName(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".bpmn")))
        return DiagramNotation(Case::bpmn);
    if (lower.endsWith(QLatin1String(".drawio")) || lower.endsWith(QLatin1String(".dio"))
        || lower.endsWith(QLatin1String(".drawio.svg")))
        return DiagramNotation(Case::drawio);
    return std::nullopt;
}

} // namespace Tarvel
