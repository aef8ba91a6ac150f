#pragma once

#include "Search/QuickOpen.h"
#include "Tarvel/Palettes/PaletteRow.h"
#include "Workspace/DocumentationTree.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Tarvel {

class WindowNavigation;

// The titles of the sections above a page joined by " › "; the documentation's title
// for a page at the top level.
QString pageLocationText(const QString &pageID, const DocumentationTree &tree);

// Page files of a tree and their titles as the palettes show them: Home under the
// documentation's name, pages under their node's title, else under their file path.
class PalettePages
{
public:
    explicit PalettePages(const DocumentationTree &tree);

    // One entry per page file, Home first, then in the tree's display order.
    QList<QuickOpen::Entry> entries() const;
    // The file of a page, the first one met when several name it; empty when none.
    QString file(const QString &pageID) const { return m_files.value(pageID); }
    QString title(const QString &pageID) const;

private:
    const DocumentationTree &m_tree;
    QHash<QString, QString> m_files; // page id -> file path
};

// The pages the window showed, most recent first: the back stack without the current
// page, each page once at its latest place, pages gone from the tree left out.
QList<RecentPage> recentPages(const WindowNavigation &navigation, const DocumentationTree &tree, int limit);

} // namespace Tarvel
