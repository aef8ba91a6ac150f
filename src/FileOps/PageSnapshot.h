#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace Tarvel {

// The bytes of every page file of a documentation folder, by root-relative path.
using PageSnapshot = QHash<QString, QByteArray>;

} // namespace Tarvel
