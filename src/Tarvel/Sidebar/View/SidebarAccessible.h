#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace Tarvel::SidebarAccessible {

// What assistive technologies see of a SidebarView: a tree whose children are the
// rows on screen, in the order shown (as the tree view numbers them in its focus
// events), each row offering its row actions by name (the menu entries, "Move Up",
// "Move Down"). Installed once, by the first sidebar.
void install();
QAccessibleInterface *factory(const QString &className, QObject *object);

} // namespace Tarvel::SidebarAccessible
