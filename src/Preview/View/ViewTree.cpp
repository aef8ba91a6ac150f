/*
 * Flattens widget trees by recursion, each parent before its children; null entries are skipped,
 * and a widget listed beside its own ancestor appears twice.
 */
#include "Preview/View/ViewTree.h"

#include <QWidget>

namespace Tarvel {

namespace {

void appendWithDescendants(QWidget *view, QList<QWidget *> &out)
{
    out.append(view);
    for (QObject *child : view->children()) {
        // Children include layouts and other plain objects, which the cast drops.
        if (auto *widget = qobject_cast<QWidget *>(child))
            appendWithDescendants(widget, out);
    }
}

} // namespace

QList<QWidget *> viewsWithDescendants(const QList<QWidget *> &views)
{
    QList<QWidget *> out;
    for (QWidget *view : views) {
        if (view)
            appendWithDescendants(view, out);
    }
    return out;
}

} // namespace Tarvel
