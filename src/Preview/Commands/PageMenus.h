#pragma once

#include <QList>

// The items of the page's context menus, in order, for each kind of view and what
// lies under the pointer. The view gives them titles and actions.
namespace Tarvel {

enum class PageMenuItem {
    separator,
    // Added to the text menu of the page.
    code,
    insertFootnote,
    // The text edit's own items.
    cut,
    copy,
    paste,
    selectAll,
    // A table cell's editor.
    insertRowAbove,
    insertRowBelow,
    insertColumnLeft,
    insertColumnRight,
    duplicateRow,
    clearContents,
    deleteRow,
    deleteColumn,
    deleteTable,
    selectRow,
    selectColumn,
    sortAscending,
    copyAsSpreadsheetData,
    // A diagram block.
    editSource,
    copySource,
    copyImage,
    openDiagram,
    // A file chip.
    openFile,
    showInFolder,
    copyFile,
    removeFromPage,
};

enum class PageViewKind { page, cellEditor };

struct TextMenuState
{
    PageViewKind kind = PageViewKind::page;
    bool editable = true;
    bool hasSelection = false;
    bool selectionInOneContainer = false; // the selection lies in one text container
    bool inFootnoteDefinition = false;    // the caret's paragraph is a footnote definition
};

// The text menu: the page's own items above the text edit's.
QList<PageMenuItem> textMenuItems(const TextMenuState &state);
// The menu of a diagram block; "Edit Source" only on an editable page.
QList<PageMenuItem> diagramMenuItems(bool editable);
// The menu of a file chip; removing it only on an editable page.
QList<PageMenuItem> fileChipMenuItems(bool editable);

} // namespace Tarvel
