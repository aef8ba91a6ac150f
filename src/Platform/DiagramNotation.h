#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tarvel {

// The diagram languages that can be drawn, with the words that name them in a
// code fence's info string and the diagram files that carry them. One table,
// shared by the page text (which fences are diagrams) and the diagram engine.
class DiagramNotation
{
public:
    // Declaration order is the order of allCases().
    enum class Case { mermaid, plantuml, graphviz, vegaLite, vega, wavedrom, nomnoml, pikchr, svgbob, d2, math, bpmn,
                      drawio };

    constexpr DiagramNotation(Case value) : m_case(value) {}

    constexpr Case value() const { return m_case; }
    QString rawValue() const;
    // The name shown to the user; product names, the same in every language.
    QString title() const;
    // The first word is the one written when a fenced block is created; empty for
    // the notations that only come from files.
    QStringList fenceWords() const;
    QString engineID() const;
    bool isFile() const;

    static std::optional<DiagramNotation> fromRawValue(QStringView rawValue);
    static const QList<DiagramNotation> &allCases();
    // Every notation that can be written in a code fence, in declaration order.
    static const QList<DiagramNotation> &fenced();
    // The first whitespace-separated word of the info string, in any case, looked up
    // among the fence words.
    static std::optional<DiagramNotation> forInfoString(const std::optional<QString> &info);
    // The fenced notations to offer for a typed query: those whose lower-cased title or
    // a fence word begins with the trimmed, lower-cased query, then those that contain
    // it; every fenced notation for an empty query.
    static QList<DiagramNotation> search(const QString &query);
    // By the name's ending, in any case: ".bpmn", ".drawio", ".dio", ".drawio.svg".
    static std::optional<DiagramNotation> forFileName(const QString &name);

    friend constexpr bool operator==(DiagramNotation, DiagramNotation) = default;

private:
    Case m_case;
};

} // namespace Tarvel
