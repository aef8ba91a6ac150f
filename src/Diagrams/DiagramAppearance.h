#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Tarvel {

// Whether a diagram is drawn for a light or a dark background.
enum class DiagramAppearance { light, dark };

inline QString rawValue(DiagramAppearance appearance)
{
    return appearance == DiagramAppearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

inline std::optional<DiagramAppearance> diagramAppearanceFromRawValue(QStringView value)
{
    if (value == u"light")
        return DiagramAppearance::light;
    if (value == u"dark")
        return DiagramAppearance::dark;
    return std::nullopt;
}

} // namespace Tarvel
