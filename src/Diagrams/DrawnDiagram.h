#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <variant>

namespace Tarvel {

// A drawing: PDF bytes and the size the host page reported, in CSS pixels (one
// pixel is one PDF point of the document).
struct DrawnDiagram
{
    QByteArray pdf;
    QSizeF size;
    friend bool operator==(const DrawnDiagram &, const DrawnDiagram &) = default;
};

// Why nothing was drawn. The caller chooses the words shown for it.
struct DiagramFailure
{
    enum class Kind { engine, host, tooLarge, tooSlow, cancelled };
    Kind kind = Kind::host;
    QString message; // engine and host only

    static DiagramFailure engine(QString text) { return {Kind::engine, std::move(text)}; }
    static DiagramFailure host(QString text) { return {Kind::host, std::move(text)}; }
    static DiagramFailure tooLarge() { return {Kind::tooLarge, {}}; }
    static DiagramFailure tooSlow() { return {Kind::tooSlow, {}}; }
    static DiagramFailure cancelled() { return {Kind::cancelled, {}}; }

    friend bool operator==(const DiagramFailure &, const DiagramFailure &) = default;
};

using DiagramResult = std::variant<DrawnDiagram, DiagramFailure>;

} // namespace Tarvel
