#pragma once

#include "Tarvel/Documents/PageDocumentState.h"
#include "Workspace/DocumentationTree.h"

#include <QSet>
#include <QString>

#include <optional>

namespace Tarvel {

// Where a page sits in a tree: its title and the title of the place holding it (the
// nearest containing section, or the documentation's name at the top level and for
// Home). None when the page is not in the tree.
struct PagePlace
{
    QString title;
    QString locationTitle;
    friend bool operator==(const PagePlace &, const PagePlace &) = default;
};
std::optional<PagePlace> pagePlace(const QString &pageID, const DocumentationTree &tree);

// What a documentation window's title and subtitle are read from.
struct WindowTitleInput
{
    std::optional<QString> expandedTableTitle; // set while a table is expanded
    bool folderUnavailable = false;
    std::optional<QString> selection;
    std::optional<QString> newPageSection; // the selection is an untitled page started in this section
    std::optional<PageDocumentState> selectedState; // the selected page's open document
    bool selectionReadOnly = false;
};

struct WindowTitles
{
    QString title;
    QString subtitle;
    friend bool operator==(const WindowTitles &, const WindowTitles &) = default;
};

WindowTitles windowTitles(const WindowTitleInput &input, const DocumentationTree &tree);

} // namespace Tarvel
