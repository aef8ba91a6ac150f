/*
 * Lists menu items by appending them in display order, leaving out those that the state does not
 * allow. The text menu puts its own items, which depend on the kind of view, before a shared tail
 * of standard ones.
 */
#include "Preview/Commands/PageMenus.h"

namespace Tarvel {

using Item = PageMenuItem;

QList<PageMenuItem> textMenuItems(const TextMenuState &state)
{
    QList<Item> items;
    // In a cell editor only hasSelection is consulted; the other flags have no effect.
    if (state.kind == PageViewKind::cellEditor) {
        if (state.hasSelection)
            items << Item::code << Item::separator;
        items << Item::insertRowAbove << Item::insertRowBelow << Item::insertColumnLeft << Item::insertColumnRight
              << Item::duplicateRow << Item::clearContents << Item::deleteRow << Item::deleteColumn
              << Item::deleteTable << Item::separator << Item::selectRow << Item::selectColumn
              << Item::sortAscending << Item::copyAsSpreadsheetData << Item::separator;
    } else if (state.editable && !state.inFootnoteDefinition) {
        // Code needs a selection within one container, while the footnote item appears without any
        // selection.
        if (state.hasSelection && state.selectionInOneContainer)
            items << Item::code;
        items << Item::insertFootnote << Item::separator;
    }
    items << Item::cut << Item::copy << Item::paste << Item::separator << Item::selectAll;
    return items;
}

QList<PageMenuItem> diagramMenuItems(bool editable)
{
    QList<Item> items;
    if (editable)
        items << Item::editSource;
    items << Item::copySource << Item::copyImage << Item::openDiagram;
    return items;
}

QList<PageMenuItem> fileChipMenuItems(bool editable)
{
    QList<Item> items{Item::openFile, Item::showInFolder, Item::copyFile};
    // The separator is added together with the removal item, so a read-only menu does not end in a
    // separator.
    if (editable)
        items << Item::separator << Item::removeFromPage;
    return items;
}

} // namespace Tarvel
