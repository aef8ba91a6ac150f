#pragma once

#include <QList>

class QWidget;

namespace Tarvel {

// Each widget followed by every widget below it, depth first, in child order: what
// the page input describes when it reports the widgets under the page view.
QList<QWidget *> viewsWithDescendants(const QList<QWidget *> &views);

} // namespace Tarvel
