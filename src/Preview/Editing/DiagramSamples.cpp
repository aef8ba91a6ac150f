/*
 * Gives a notation a short, complete source in its own syntax, chosen by one switch over the
 * notation's value. The samples are constant literals, so no state is kept and the same notation
 * gives the same text each time. An empty optional tells the caller that there is no text to start
 * from. The switch has no default, which lets a compiler that checks enum switches name a notation
 * left without a case.
 */
#include "Preview/Editing/DiagramSamples.h"

namespace Tarvel::DiagramSamples {

std::optional<QString> sampleSource(DiagramNotation notation)
{
    using C = DiagramNotation::Case;
    switch (notation.value()) {
    case C::mermaid:
        // The "No" branch leads back to A, so the sample shows a loop as well as labelled arrows.
        return QStringLiteral("flowchart LR\n  A[Start] --> B{Choice}\n  B -->|Yes| C[Done]\n  B -->|No| A");
    case C::plantuml: return QStringLiteral("@startuml\nAlice -> Bob: Hello\nBob --> Alice: Hi\n@enduml");
    case C::graphviz:
        return QStringLiteral("digraph {\n  rankdir=LR\n  Start -> Choice\n  Choice -> Done [label=\"yes\"]\n"
                              "  Choice -> Start [label=\"no\"]\n}");
    case C::vegaLite:
        // The adjacent literals join into one JSON text. The null sort keeps the months in data
        // order; sorted by name they would read Feb, Jan, Mar.
        return QStringLiteral(
            "{\n  \"data\": {\"values\": [{\"month\": \"Jan\", \"sales\": 28}, {\"month\": \"Feb\", \"sales\": 55}, "
            "{\"month\": \"Mar\", \"sales\": 43}]},\n  \"mark\": \"bar\",\n  \"encoding\": {\n"
            "    \"x\": {\"field\": \"month\", \"type\": \"nominal\", \"sort\": null},\n"
            "    \"y\": {\"field\": \"sales\", \"type\": \"quantitative\"}\n  }\n}");
    case C::vega:
        // The data set and both scales are referred to by name, so renaming "table", "x" or "y"
        // means changing the axes and marks too. A bar runs from its value (y) down to zero (y2).
        return QStringLiteral(
            "{\n  \"width\": 240, \"height\": 120, \"padding\": 5,\n"
            "  \"data\": [{\"name\": \"table\", \"values\": [{\"x\": \"Jan\", \"y\": 28}, {\"x\": \"Feb\", \"y\": 55}, "
            "{\"x\": \"Mar\", \"y\": 43}]}],\n  \"scales\": [\n"
            "    {\"name\": \"x\", \"type\": \"band\", \"domain\": {\"data\": \"table\", \"field\": \"x\"}, "
            "\"range\": \"width\", \"padding\": 0.2},\n"
            "    {\"name\": \"y\", \"domain\": {\"data\": \"table\", \"field\": \"y\"}, \"nice\": true, "
            "\"range\": \"height\"}\n  ],\n"
            "  \"axes\": [{\"orient\": \"bottom\", \"scale\": \"x\"}, {\"orient\": \"left\", \"scale\": \"y\"}],\n"
            "  \"marks\": [{\n    \"type\": \"rect\", \"from\": {\"data\": \"table\"},\n"
            "    \"encode\": {\"enter\": {\n"
            "      \"x\": {\"scale\": \"x\", \"field\": \"x\"}, \"width\": {\"scale\": \"x\", \"band\": 1},\n"
            "      \"y\": {\"scale\": \"y\", \"field\": \"y\"}, \"y2\": {\"scale\": \"y\", \"value\": 0},\n"
            "      \"fill\": {\"value\": \"steelblue\"}\n    }}\n  }]\n}");
    case C::wavedrom:
        // The three waves are seven steps long each; the states 3, 4 and 5 take the labels a, b
        // and c in turn.
        return QStringLiteral("{ \"signal\": [\n  { \"name\": \"clk\",  \"wave\": \"p......\" },\n"
                              "  { \"name\": \"data\", \"wave\": \"x.345x.\", \"data\": [\"a\", \"b\", \"c\"] },\n"
                              "  { \"name\": \"req\",  \"wave\": \"0.1..0.\" }\n]}");
    case C::nomnoml: return QStringLiteral("[Customer] -> [Order]\n[Order] +-> 1..* [Line item]\n[Line item] -> [Product]");
    case C::pikchr: return QStringLiteral("box \"Source\" fit\narrow\nbox \"Tarvel\" fit\narrow\nbox \"Picture\" fit");
    case C::svgbob:
        // The picture is read by column, so the spaces must keep the three lines aligned.
        return QStringLiteral("  .--------.     .--------.\n  | Source |---->| Tarvel |\n  '--------'     '--------'");
    case C::d2: return QStringLiteral("source -> tarvel: renders\ntarvel -> picture");
    // Each backslash is doubled for C++ and single in the source.
    case C::math: return QStringLiteral("\\int_0^1 x^2\\,dx = \\frac{1}{3}");
    case C::bpmn:
    case C::drawio: return std::nullopt;
    }
    // Reached by a value outside the cases above.
    return std::nullopt;
}

} // namespace Tarvel::DiagramSamples
