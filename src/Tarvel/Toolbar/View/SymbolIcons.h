#pragma once

#include <QIcon>
#include <QString>

namespace Tarvel {

// The theme icon standing for one of the toolbar's symbol names ("chevron.left",
// "magnifyingglass", …); a null icon for an unknown name.
QIcon symbolIcon(const QString &symbol);

} // namespace Tarvel
