#pragma once

#include <QIcon>
#include <QString>

namespace Tarvel {

// A freedesktop icon of the theme, or its symbolic form when the theme has only that.
inline QIcon themeIcon(const QString &name)
{
    const QIcon icon = QIcon::fromTheme(name);
    return icon.isNull() ? QIcon::fromTheme(name + QStringLiteral("-symbolic")) : icon;
}

} // namespace Tarvel
